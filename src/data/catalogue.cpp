#include "data/catalogue.h"

namespace data {
namespace {

using table::FieldDef;

FieldDef c(std::string_view name, int width) { return {std::string(name), 'C', width, 0, 0}; }
FieldDef n(std::string_view name, int width, int decimals = 0) {
  return {std::string(name), 'N', width, decimals, 0};
}
FieldDef d(std::string_view name) { return {std::string(name), 'D', 8, 0, 0}; }
FieldDef l(std::string_view name) { return {std::string(name), 'L', 1, 0, 0}; }
FieldDef m(std::string_view name) { return {std::string(name), 'M', 10, 0, 0}; }

std::vector<TableDef> make_tables() {
  std::vector<TableDef> t;
  t.push_back({"artic", "ARTIC.DBF", kAreaArtic,
               {c("REFEREN", 15), c("DESCRIP", 40), c("PROVEE_1", 8), c("PROVEE_2", 8),
                c("UBICACION", 20), c("UNIDAD", 10), n("PRECIO1", 10, 2), n("PRECIO2", 10, 2),
                n("PRECIO3", 10, 2), n("PRECOM1", 10, 2), n("PRECOM2", 10, 2),
                n("PRECOM3", 10, 2), n("STOCKMI", 8), n("STOCKREAL", 12, 2),
                n("ENTRADAS", 12, 2), n("SALIDAS", 12, 2), n("VALENT", 12, 2),
                n("VALSAL", 12, 2), n("PENDENT", 12, 2), n("PENDSAL", 12, 2),
                n("INICIAL", 12, 2), d("FECHA")},
               {{"ARTIC.NT1", "REFEREN"}, {"ARTIC.NT2", "UPPER(DESCRIP)"}}});
  t.push_back({"albaran", "ALBARAN.DBF", kAreaAlbaran,
               {c("TIPOALB", 1), c("SERIE", 1), n("NUMALB", 6), d("FECHA"), c("ENTIDAD", 8),
                c("RECIBIDO", 1), c("FACTURA", 10), n("BRUTO", 12), n("TOTAL", 12),
                n("DTO", 5, 1), n("PIVA", 5, 1), n("PREC", 5, 1), c("TIPOFAC", 1),
                c("IVAINC", 1), c("VARIOS", 136)},
               {{"ALBARAN.NT1", "tipoalb+serie+str(numalb,6)"},
                {"ALBARAN.NT2", "tipoalb+entidad+serie+str(numalb,6)"},
                {"ALBARAN.NT3", "tipoalb+dtoi(fecha)"},
                {"ALBARAN.NT4", "tipoalb+entidad+dtoi(fecha)"},
                {"ALBARAN.NT5", "tipoalb+entidad+factura+dtoi(fecha)"}}});
  t.push_back({"desglose", "DESGLOSE.DBF", kAreaDesglose,
               {c("TIPO", 1), c("SERIE", 1), n("NUMALB", 6), d("FECHA"), c("ENTIDAD", 8),
                c("RECIBIDO", 1), c("NUMREF", 15), c("DESCRI", 40), n("CANTIDAD", 8, 2),
                n("PUNIT", 10, 2), n("DESCUEN", 6, 2)},
               {{"DESGLOSE.NT1", "tipo+serie+str(numalb,6)"},
                {"DESGLOSE.NT2", "numref+dtoi(fecha)"},
                {"DESGLOSE.NT3", "fecha"},
                {"DESGLOSE.NT4", "entidad+dtoi(fecha)"}}});
  t.push_back({"clientes", "CLIENTES.DBF", kAreaClientes,
               {c("CUENTA", 8), c("NOMBRE", 35), c("RASOCIAL", 40), c("CONTACTO", 30),
                c("DIREC", 40), c("MUNICIPIO", 30), c("CODPOST", 5), c("PROVIN", 20),
                c("TELEF", 15), c("FAX", 15), c("TELEX", 15), c("CIF", 15),
                c("FORMPAGO", 30), n("DPAGO_1", 2), n("DPAGO_2", 2), n("PCONTADO", 5, 1),
                n("P30DIAS", 5, 1), n("P60DIAS", 5, 1), n("P90DIAS", 5, 1),
                n("DTOLINEA", 5, 1), n("DTOPIE", 5, 1), n("DTOFAC", 5, 1)},
               {{"CLIENTES.NT1", "CUENTA"}, {"CLIENTES.NT2", "NOMBRE"}}});
  t.push_back({"dtemp", "dtemp", kAreaDtemp,
               {c("NUMREF", 15), c("DESCRI", 40), n("CANTIDAD", 8, 2), n("PUNIT", 10, 2),
                n("DESCUEN", 6, 2), c("RECIBIDO", 1)},
               {}});
  t.push_back({"paramsa", "paramsa", kAreaParamsa,
               {n("MAXNIVEL", 1), c("NOMEMP", 40), c("DIREMP", 40), c("LOCEMP", 30),
                c("CPEMP", 5), c("PROEMP", 20), c("CIFEMP", 15), c("TLFEMP", 15),
                c("GRPCLIE", 8), c("GRPPROV", 8), n("DEFIVA", 2), n("DEFREC", 5, 1),
                c("DEFTIPO", 1), c("IVAINC", 1), c("SFACT", 1), c("SPCLI", 1), c("SPPRO", 1),
                c("SINVE", 1), c("DEFCLI", 8), l("COLOR")},
               {}});
  t.push_back({"formul", "FORMUL.DBF", kAreaFormul,
               {c("NOMBRE", 20), c("TIPO", 1), m("FORMUL"), n("LINEAS", 2)},
               {{"FORMUL.NT1", "TIPO+NOMBRE"}}});
  t.push_back({"impres", "impres", kAreaImpres,
               {n("NUMERO", 2), c("NOMBRE", 20), n("TIPO", 2), c("CONECTOR", 1),
                n("COLUMNAS", 3), n("LINEAS", 3), c("COLA", 40)},
               {{"IMPRES.NT1", "NUMERO"}}});
  return t;
}

// File names are compared without regard to letter case (ASCII).
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const TableDef> upgradable_tables() {
  static const std::vector<TableDef> tables = make_tables();
  return tables;
}

const TableDef* find_table(std::string_view base) {
  for (const TableDef& t : upgradable_tables()) {
    if (t.base == base) return &t;
  }
  return nullptr;
}

const IndexDef* find_index(std::string_view file) {
  for (const TableDef& t : upgradable_tables()) {
    for (const IndexDef& i : t.indexes) {
      if (same_name(i.file, file)) return &i;
    }
  }
  return nullptr;
}

const TableDef* find_table_file(std::string_view file) {
  for (const TableDef& t : upgradable_tables()) {
    if (same_name(t.file, file)) return &t;
  }
  return nullptr;
}

const TableDef& codigos_table() {
  static const TableDef def{"codigos", "codigos.ext", kAreaCodigos,
                            {c("CODIGO", 12), c("NOMBRE", 60)}, {}};
  return def;
}

}  // namespace data
