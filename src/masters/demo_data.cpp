/*
 * Fills the CLIENTES and ARTIC tables of a data directory from rows compiled into the program.
 * write_demo_records opens a workspace of its own, lets open_for_writing prepare each table and
 * its indexes, turns each row into a record and appends it, then commits and closes everything.
 * The lists are tied together by account code: contacts are joined to entities while the customers
 * are written, and articles name their suppliers by code. Accented texts are UTF-8 in the source
 * and go through cp on their way into a record, while codes, telephones and other plain ASCII
 * texts are copied as they are.
 */
#include "masters/demo_data.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/records.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/value.h"
#include "platform/table/dbf.h"
#include "platform/table/workarea.h"

namespace masters {
namespace {

namespace fs = std::filesystem;

// One row of CLIENTES, customer or supplier alike; the first two digits of the account tell them
// apart. Rows are filled by position, and so many neighbouring members share a type that a changed
// order here would still compile and put values in the wrong fields.
struct Entity {
  // Seven characters, 43 for customers and 40 for suppliers. Contact::cuenta and
  // Article::proveedor refer to this code, so a code changed here has to be changed there too.
  const char* cuenta;
  // Goes to NOMBRE, the field the alphabetical listing orders and limits by; it must not be blank,
  // which the test checks for each record.
  const char* nombre;
  const char* rasocial;
  const char* direc;
  const char* municipio;
  const char* codpost;
  const char* provin;
  // Copied without conversion, so it has to stay plain ASCII, as do codpost and cif.
  const char* telef;
  const char* cif;
  // Text only: the split it describes is held separately in the four percentages. "GIRO 30/60
  // DÍAS" goes with p30 = 50 and p60 = 50.
  const char* formpago;
  // Zero where a row has no such day; account 4300002 has both, 5 and 20.
  int dpago_1, dpago_2;
  // Percentages paid in cash and at 30, 60 and 90 days. They add up to 100 in each row, which is
  // why 4300006 has 34, 33 and 33 for its three terms.
  double pcontado, p30, p60, p90;
  // Zero in the four supplier rows; fractions are allowed, as in the 2.5 of 4300003.
  double dtolinea, dtopie, dtofac;
};

// The list is a local static, built at the first call and then shared, so the reference stays
// valid for the rest of the program.
const std::vector<Entity>& entities() {
  // The last nine numbers of a row are two payment days, four percentages and three discounts. In
  // 4300002 they read 5 and 20, then 0, 50, 50, 0, then 3, 0, 1. The test wants at least twelve
  // accounts beginning with 43, at least three with 40, and no code twice.
  static const std::vector<Entity> list = {
      {"4300000", "CLIENTES CONTADO", "Ventas al contado", "", "MADRID", "28013", "MADRID", "",
       "", "CONTADO", 0, 0, 100, 0, 0, 0, 0, 0, 0},
      {"4300001", "FERRETERÍA NÚÑEZ", "Ferretería Núñez e Hijos, S.L.", "Calle del Carmen, 12",
       "Alcalá de Henares", "28801", "MADRID", "91 888 10 20", "B28999111", "GIRO 30 DÍAS", 10,
       0, 0, 100, 0, 0, 2, 0, 0},
      {"4300002", "CONSTRUCCIONES ARANDA", "Construcciones Aranda, S.A.",
       "Avda. de la Constitución, 45", "Aranda de Duero", "09400", "BURGOS", "947 50 12 34",
       "A09123456", "GIRO 30/60 DÍAS", 5, 20, 0, 50, 50, 0, 3, 0, 1},
      {"4300003", "BRICOLAJE LA MANCHA", "Bricolaje La Mancha, S.L.", "Calle Toledo, 8",
       "Ciudad Real", "13001", "CIUDAD REAL", "926 21 43 65", "B13456789", "TRANSFERENCIA", 0,
       0, 0, 100, 0, 0, 0, 2.5, 0},
      {"4300004", "HIJOS DE RAMÓN GARCÍA", "Hijos de Ramón García, S.C.", "Plaza Mayor, 3",
       "Segovia", "40001", "SEGOVIA", "921 46 22 10", "G40111222", "CONTADO", 0, 0, 100, 0, 0, 0,
       0, 0, 0},
      {"4300005", "MONTAJES ELÉCTRICOS DEL SUR", "Montajes Eléctricos del Sur, S.L.",
       "Polígono El Pino, nave 14", "Sevilla", "41016", "SEVILLA", "954 25 36 47", "B41987654",
       "GIRO 60 DÍAS", 15, 0, 0, 0, 100, 0, 5, 0, 0},
      {"4300006", "FONTANERÍA BILBAÍNA", "Fontanería Bilbaína, S.A.", "Calle Iparraguirre, 27",
       "Bilbao", "48011", "VIZCAYA", "94 423 11 00", "A48222333", "GIRO 30/60/90 DÍAS", 25, 0, 0,
       34, 33, 33, 3, 1, 0},
      {"4300007", "PINTURAS LEVANTE", "Pinturas Levante, S.L.", "Avda. del Puerto, 102",
       "Valencia", "46023", "VALENCIA", "96 330 44 55", "B46333444", "GIRO 30 DÍAS", 0, 0, 0, 100,
       0, 0, 2, 0, 0},
      {"4300008", "TALLERES MECÁNICOS PÉREZ", "Talleres Mecánicos Pérez, S.L.",
       "Carretera de Logroño, km 3", "Zaragoza", "50011", "ZARAGOZA", "976 31 20 20", "B50444555",
       "CONTADO", 0, 0, 100, 0, 0, 0, 0, 0, 0},
      {"4300009", "REFORMAS CASTILLA", "Reformas Castilla, S.C.", "Calle Santiago, 19",
       "Valladolid", "47001", "VALLADOLID", "983 35 66 77", "J47555666", "GIRO 60 DÍAS", 10, 0,
       0, 0, 100, 0, 0, 2, 0},
      {"4300010", "COOPERATIVA AGRÍCOLA SAN ISIDRO", "Coop. Agrícola San Isidro",
       "Camino del Molino, s/n", "Daimiel", "13250", "CIUDAD REAL", "926 85 00 11", "F13666777",
       "GIRO 90 DÍAS", 30, 0, 0, 0, 0, 100, 4, 0, 2},
      {"4300011", "ALMACENES GALICIA", "Almacenes Galicia, S.A.", "Rúa do Vilar, 40",
       "Santiago de Compostela", "15705", "LA CORUÑA", "981 58 77 88", "A15777888",
       "TRANSFERENCIA", 0, 0, 0, 100, 0, 0, 2, 1, 0},
      {"4000001", "TORNILLERÍA VASCA", "Tornillería Vasca, S.A.", "Polígono Júndiz, parcela 7",
       "Vitoria", "01015", "ÁLAVA", "945 29 10 10", "A01123123", "GIRO 60 DÍAS", 10, 0, 0, 0,
       100, 0, 0, 0, 0},
      {"4000002", "HERRAMIENTAS DEL NORTE", "Herramientas del Norte, S.L.",
       "Calle Industria, 33", "Eibar", "20600", "GUIPÚZCOA", "943 20 30 40", "B20234234",
       "GIRO 30/60 DÍAS", 5, 0, 0, 50, 50, 0, 0, 0, 0},
      {"4000003", "MATERIAL ELÉCTRICO IBERIA", "Material Eléctrico Iberia, S.A.",
       "Avda. de América, 60", "Madrid", "28028", "MADRID", "91 356 70 80", "A28345345",
       "GIRO 90 DÍAS", 0, 0, 0, 0, 0, 100, 0, 0, 0},
      {"4000004", "QUÍMICAS Y PINTURAS MEDITERRÁNEO", "Químicas y Pinturas del Med., S.L.",
       "Polígono Fuente del Jarro, 21", "Paterna", "46988", "VALENCIA", "96 134 50 60",
       "B46456456", "GIRO 60 DÍAS", 15, 0, 0, 0, 100, 0, 0, 0, 0},
  };
  return list;
}

// One row of ARTIC. Only the list price and the purchase price are kept here; the other prices are
// worked out from them in write_demo_records.
struct Article {
  // Unique within the list. Its prefix up to the hyphen also decides the second supplier, so
  // renaming an article can change PROVEE_2.
  const char* referen;
  const char* descrip;
  // Must not be blank, and the same goes for unidad; both are stored without conversion and so
  // stay ASCII.
  const char* ubicacion;
  const char* unidad;
  // Has to be the account of one of the suppliers in entities(), since the test looks its name up
  // and expects to find one.
  const char* proveedor;
  double precio1;  // list price; prices 2 and 3 are the trade and the large-order prices
  // Must stay below precio1 in each row, which the test checks.
  double precom1;  // purchase price
  double stockmi;
};

// Built once and shared, in the same way as entities().
const std::vector<Article>& articles() {
  // The test expects exactly fifty records with fifty different references, so adding or removing
  // a row means changing those two figures as well.
  static const std::vector<Article> list = {
      {"TOR-M6X30", "Tornillo hexagonal M6 x 30 zincado", "A-01-1", "caja 100", "4000001", 950, 520, 20},
      {"TOR-M8X40", "Tornillo hexagonal M8 x 40 zincado", "A-01-2", "caja 100", "4000001", 1450, 790, 20},
      {"TOR-M10X50", "Tornillo hexagonal M10 x 50 zincado", "A-01-3", "caja 50", "4000001", 1680, 910, 10},
      {"TUE-M6", "Tuerca hexagonal M6 zincada", "A-02-1", "caja 200", "4000001", 620, 330, 20},
      {"TUE-M8", "Tuerca hexagonal M8 zincada", "A-02-2", "caja 200", "4000001", 840, 450, 20},
      {"ARA-6", "Arandela plana 6 mm", "A-02-3", "caja 500", "4000001", 480, 250, 10},
      {"ARA-8", "Arandela plana 8 mm", "A-02-4", "caja 500", "4000001", 560, 290, 10},
      {"TAC-6", "Taco de nailon 6 mm", "A-03-1", "caja 100", "4000001", 390, 190, 30},
      {"TAC-8", "Taco de nailon 8 mm", "A-03-2", "caja 100", "4000001", 470, 230, 30},
      {"CLA-40", "Clavo de acero 40 mm", "A-03-3", "kg", "4000001", 520, 280, 25},
      {"MAR-500", "Martillo de carpintero 500 g", "B-01-1", "unidad", "4000002", 1850, 1050, 5},
      {"DES-PH2", "Destornillador Phillips PH2", "B-01-2", "unidad", "4000002", 690, 360, 10},
      {"DES-PL6", "Destornillador plano 6 mm", "B-01-3", "unidad", "4000002", 640, 330, 10},
      {"ALI-200", "Alicate universal 200 mm", "B-01-4", "unidad", "4000002", 1390, 780, 5},
      {"LLA-INGL", "Llave inglesa 250 mm", "B-02-1", "unidad", "4000002", 2250, 1290, 4},
      {"JLL-COMB", "Juego de llaves combinadas 8-19", "B-02-2", "juego", "4000002", 5900, 3400, 2},
      {"SIE-ARCO", "Sierra de arco 300 mm", "B-02-3", "unidad", "4000002", 1750, 980, 3},
      {"CIN-5M", "Cinta métrica 5 m", "B-03-1", "unidad", "4000002", 890, 470, 10},
      {"NIV-40", "Nivel de burbuja 40 cm", "B-03-2", "unidad", "4000002", 1290, 690, 4},
      {"BRO-6", "Broca para metal 6 mm", "B-03-3", "unidad", "4000002", 320, 160, 20},
      {"BRO-8", "Broca para metal 8 mm", "B-03-4", "unidad", "4000002", 450, 230, 20},
      {"BRO-HOR8", "Broca para hormigón 8 mm", "B-03-5", "unidad", "4000002", 520, 270, 20},
      {"TAL-500", "Taladro percutor 500 W", "B-04-1", "unidad", "4000003", 8900, 5600, 2},
      {"CAB-1.5", "Cable eléctrico 1,5 mm2", "C-01-1", "rollo 100 m", "4000003", 4600, 2900, 3},
      {"CAB-2.5", "Cable eléctrico 2,5 mm2", "C-01-2", "rollo 100 m", "4000003", 6900, 4300, 3},
      {"ENC-SIMP", "Interruptor sencillo empotrable", "C-02-1", "unidad", "4000003", 420, 220, 20},
      {"ENC-CONM", "Conmutador empotrable", "C-02-2", "unidad", "4000003", 530, 280, 20},
      {"BAS-SCHU", "Base de enchufe con toma de tierra", "C-02-3", "unidad", "4000003", 480, 250, 20},
      {"LAM-60", "Lámpara incandescente 60 W", "C-03-1", "unidad", "4000003", 150, 70, 50},
      {"LAM-100", "Lámpara incandescente 100 W", "C-03-2", "unidad", "4000003", 180, 85, 50},
      {"FLU-36", "Tubo fluorescente 36 W", "C-03-3", "unidad", "4000003", 620, 330, 20},
      {"REG-4", "Regleta de cuatro tomas", "C-04-1", "unidad", "4000003", 1150, 610, 10},
      {"CIN-AISL", "Cinta aislante 20 m", "C-04-2", "unidad", "4000003", 210, 100, 40},
      {"TUB-CU15", "Tubo de cobre 15 mm", "D-01-1", "barra 5 m", "4000002", 2400, 1500, 10},
      {"COD-CU15", "Codo de cobre 15 mm", "D-01-2", "unidad", "4000002", 120, 60, 50},
      {"GRI-MONO", "Grifo monomando de lavabo", "D-02-1", "unidad", "4000002", 7500, 4700, 2},
      {"LLA-PASO", "Llave de paso 1/2\"", "D-02-2", "unidad", "4000002", 980, 540, 10},
      {"TEF-12", "Cinta de teflón 12 mm", "D-02-3", "unidad", "4000002", 90, 40, 50},
      {"SIL-BLAN", "Silicona blanca 300 ml", "D-03-1", "cartucho", "4000004", 540, 290, 24},
      {"PIS-SIL", "Pistola para silicona", "D-03-2", "unidad", "4000002", 760, 400, 5},
      {"PIN-BL15", "Pintura plástica blanca 15 l", "E-01-1", "bote", "4000004", 6200, 3800, 4},
      {"PIN-BL4", "Pintura plástica blanca 4 l", "E-01-2", "bote", "4000004", 1950, 1150, 8},
      {"ESM-NEG", "Esmalte sintético negro 750 ml", "E-01-3", "bote", "4000004", 1250, 720, 6},
      {"BAR-INC", "Barniz incoloro 750 ml", "E-01-4", "bote", "4000004", 1390, 800, 6},
      {"DIS-UNIV", "Disolvente universal 1 l", "E-02-1", "botella", "4000004", 480, 250, 12},
      {"BRO-PIN50", "Brocha plana 50 mm", "E-02-2", "unidad", "4000004", 390, 190, 12},
      {"ROD-22", "Rodillo de pintura 22 cm", "E-02-3", "unidad", "4000004", 650, 340, 10},
      {"CIN-CARR", "Cinta de carrocero 36 mm", "E-02-4", "rollo", "4000004", 260, 130, 24},
      {"LIJ-120", "Papel de lija grano 120", "E-03-1", "hoja", "4000004", 60, 28, 100},
      {"ESC-5", "Escalera de aluminio 5 peldaños", "F-01-1", "unidad", "4000002", 9800, 6300, 1},
  };
  return list;
}

// The person to ask for and the fax of the companies that have them.
struct Contact {
  // Matched against Entity::cuenta; the order of the rows therefore has no effect.
  const char* cuenta;
  const char* contacto;
  // An empty text where only the person is known.
  const char* fax;
};
// Accounts 4300000, 4300004 and 4300009 have no row here, so their records keep the initial
// CONTACTO and FAX.
const std::vector<Contact>& contacts() {
  static const std::vector<Contact> list = {
      {"4300001", "Andrés Núñez", "91 888 10 21"},
      {"4300002", "Luis Aranda (compras)", "947 50 12 35"},
      {"4300003", "Pilar Sánchez", ""},
      {"4300005", "Manuel Ortega", "954 25 36 48"},
      {"4300006", "Iñaki Etxeberria", "94 423 11 01"},
      {"4300007", "Rosa Ferrer", "96 330 44 56"},
      {"4300008", "Javier Pérez", ""},
      {"4300010", "Antonio Ruiz (gerente)", "926 85 00 12"},
      {"4300011", "María Castro", "981 58 77 89"},
      {"4000001", "Departamento comercial", "945 29 10 11"},
      {"4000002", "Jon Azkue", "943 20 30 41"},
      {"4000003", "Pedidos", "91 356 70 81"},
      {"4000004", "Vicente Martí", "96 134 50 61"},
  };
  return list;
}

// The second supplier of the articles that have one.
const char* second_supplier(std::string_view reference) {
  // The prefix is compared with its hyphen and only at the start: PIN-BL4 matches below, BRO-PIN50
  // does not. The articles matched here have 4000001 as first supplier and those matched below
  // 4000004, so the second supplier always differs from the first.
  if (reference.starts_with("TOR-") || reference.starts_with("TUE-")) return "4000002";
  if (reference.starts_with("PIN-") || reference.starts_with("ESM-")) return "4000002";
  return "";
}

// Opens `base` in its area with its index files built from the records it holds, making the
// table in its layout first when it is missing.
template <class R>
table::WorkArea& open_for_writing(table::Workspace& ws, std::string_view base) {
  // The layout and the index list come from the catalogue, so a name it does not know is a
  // programming error and stops here, before any file is touched.
  const data::TableDef* def = data::find_table(base);
  if (def == nullptr) throw std::logic_error("no table " + std::string(base));
  const std::string file = std::string(base) + ".dbf";
  if (table::DbfFile::find(ws.dir(), file).empty()) {
    // Closed at once, because the table is opened again below through the workspace, in the area
    // the catalogue gives it.
    table::DbfFile::create(ws.dir(), file, def->fields)->close();
  }
  table::WorkArea& a = ws.use(def->area, file);
  // Checks the table against the record type R before any index is built or record written; this
  // matters for a table that was already there.
  data::check_layout<R>(a);
  // Built from the records already in the table and left open, so the appends that follow are made
  // with the indexes in use.
  for (const data::IndexDef& index : def->indexes) a.create_index(index.file, index.key);
  // Order 1 is the first index of the catalogue entry; 0 is for a table that has none.
  a.set_order(def->indexes.empty() ? 0 : 1);
  return a;
}

// CP850 uses one byte for each character where UTF-8 needs two for an Ñ or an Á, so the conversion
// also keeps text lengths equal to the widths of the table fields.
std::string cp(const char* utf8) { return base::utf8_to_cp850(utf8); }

}  // namespace

// Both tables stay open until the end, each in its own area, and are committed and closed
// together. The workspace is separate from that of any session, so a session has to close its
// tables first, as the test does.
void write_demo_records(const fs::path& dir) {
  table::Workspace ws(dir);
  table::WorkArea& c = open_for_writing<data::ClientesRecord>(ws, "clientes");
  for (const Entity& e : entities()) {
    data::ClientesRecord r;
    // Account codes are ASCII and are stored as they stand.
    r.CUENTA = e.cuenta;
    r.NOMBRE = cp(e.nombre);
    r.RASOCIAL = cp(e.rasocial);
    r.DIREC = cp(e.direc);
    r.MUNICIPIO = cp(e.municipio);
    r.CODPOST = e.codpost;
    r.PROVIN = cp(e.provin);
    r.TELEF = e.telef;
    r.CIF = e.cif;
    r.FORMPAGO = cp(e.formpago);
    r.DPAGO_1 = e.dpago_1;
    r.DPAGO_2 = e.dpago_2;
    r.PCONTADO = e.pcontado;
    r.P30DIAS = e.p30;
    r.P60DIAS = e.p60;
    r.P90DIAS = e.p90;
    r.DTOLINEA = e.dtolinea;
    r.DTOPIE = e.dtopie;
    r.DTOFAC = e.dtofac;
    for (const Contact& k : contacts()) {
      // The string_view makes this a comparison of characters; two bare const char* would compare
      // addresses. The search runs on after a match, so with two rows for one account the later
      // one would win.
      if (std::string_view(k.cuenta) != e.cuenta) continue;
      r.CONTACTO = cp(k.contacto);
      r.FAX = k.fax;
    }
    data::append(c, r);
  }
  table::WorkArea& a = open_for_writing<data::ArticRecord>(ws, "artic");
  for (const Article& art : articles()) {
    data::ArticRecord r;
    // The loops append without looking a code up first.
    r.REFEREN = art.referen;
    r.DESCRIP = cp(art.descrip);
    r.UBICACION = art.ubicacion;
    r.UNIDAD = art.unidad;
    r.PROVEE_1 = art.proveedor;
    // Empty for the articles that have no second supplier.
    r.PROVEE_2 = second_supplier(art.referen);
    // Trade and large-order prices, in whole pesetas; the purchase before the last one was
    // a little cheaper.
    r.PRECIO1 = art.precio1;
    r.PRECIO2 = base::round(art.precio1 * 0.9, 0);
    r.PRECIO3 = base::round(art.precio1 * 0.85, 0);
    r.PRECOM1 = art.precom1;
    r.PRECOM2 = base::round(art.precom1 * 0.96, 0);
    r.STOCKMI = art.stockmi;
    data::append(a, r);
  }
  // Commits while both areas are still open, then closes them, so the directory can be opened by a
  // session afterwards.
  ws.commit_all();
  ws.close_all();
}

}  // namespace masters
