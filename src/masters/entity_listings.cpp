// The entity listings.  Tables: CLIENTES (area 6), ALBARAN (area 34, read only).  Owns the
// listing state of one use (EntityListing); the listing variables are the session's.

#include "masters/entity_listings.h"

#include <array>
#include <vector>

#include "data/catalogue.h"
#include "data/records.h"
#include "masters/customers.h"
#include "masters/listing_support.h"
#include "masters/lookups.h"
#include "platform/base/cp850.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "printing/printers.h"
#include "printing/report_engine.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/session.h"
#include "ui/text_utils.h"
#include "ui/widgets.h"

namespace masters {
namespace {

using namespace base::literals;
using data::AlbaranRecord;
using data::ClientesRecord;
using data::DocumentKind;

// The values are the positions of the prompts in LISTIPO, whose choice is kept in P_TIPO; the
// prompts and these numbers have to change together.
enum Type : int { kInformative = 1, kStatistics = 2 };

constexpr int kAccountKey = 8;  // an account in the keys of ALBARAN

// Asked both when LISEJEC chooses the layout and when CAR_CLIE fills the columns, so the two agree
// on how many columns there are.
bool on_screen(const ui::Session& s) { return s.g.I_DISPO == 1; }

table::WorkArea& clientes(ui::Session& s) {
  return listed_area<ClientesRecord>(s.tables(), data::kAreaClientes);
}

// The code of `cuenta` begins with the account group `group`.
bool in_group(std::string_view cuenta, std::string_view group) {
  // The group is trimmed because trailing blanks in the setting would otherwise have to match
  // characters of the account.
  return base::compare_text(cuenta, base::rtrim(group)) == 0;
}

// The TOTAL of the documents of kind `kind` of the account, in the period and in all; with
// `cash_only` only the cash invoices.
void add_documents(ui::Session& s, const EntityListing& l, DocumentKind kind,
                   std::string_view cuenta, bool cash_only, double& period, double& all) {
  // Adds to `period` and `all` without clearing them, so the caller sets them to zero once and may
  // call this for several kinds of document.
  table::WorkArea& a = listed_area<AlbaranRecord>(s.tables(), data::kAreaAlbaran);
  const table::AreaGuard place(s.tables(), a);
  a.set_order(2);
  // The account is padded to its full width in the key. Without the blank after "4300001", longer
  // accounts that begin with those digits would match as well.
  const std::string key = data::stored(kind) + base::padr(base::left(cuenta, kAccountKey), kAccountKey);
  const base::Date from = l.XFEC1.date_or_empty();
  const base::Date to = l.XFEC2.date_or_empty();
  // Documents of one kind and account stand together in order 2, so the loop ends at the first key
  // with another beginning; only the length of `key` is compared, and what follows it may vary.
  for (a.seek(key); !a.eof() && a.key(2).compare(0, key.size(), key) == 0; a.skip(1)) {
    // An invoice that is not cash is left out of both sums.
    if (cash_only && data::get(a, &AlbaranRecord::TIPOFAC) != data::stored(data::InvoiceType::kCash))
      continue;
    const double total = data::get(a, &AlbaranRecord::TOTAL);
    all += total;
    // `all` takes each document and `period` only those dated within the range: 1000 inside and
    // 500 outside give 1000 and 1500.
    if (ui::BETWEEN(data::get(a, &AlbaranRecord::FECHA), from, to)) period += total;
  }
}

}  // namespace

// The four steps share `l` by reference: each menu or form leaves its choices there for the later
// ones, and LISEJEC reads them all.
void LIS_CLIE(ui::Session& s) {
  ui::RoutineFrame frame(s, "LIS_CLIE");
  EntityListing l;
  // Blanks of the full account width, so the form has fields of that size to type into.
  l.P_NUM1 = base::space(s.g.S_MAXNIVEL);
  l.P_NUM2 = base::space(s.g.S_MAXNIVEL);
  // Both ends of the period start at today's date; only the statistics ask for them.
  l.XFEC1 = base::Value(s.g.S_FECHAHOY);
  l.XFEC2 = base::Value(s.g.S_FECHAHOY);
  run_listing_chain(s, "LISTADOS DE ENTIDADES",
                    {[&] { return LISTIPO(s, l); }, [&] { return LISORDEN(s, l); },
                     [&] { return LISPARAMS(s, l); }, [&] { LISEJEC(s, l); }});
  // The steps may leave another area selected, ALBARAN for one, so CLIENTES is selected again on
  // leaving.
  s.tables().select(data::kAreaClientes);
}

// The choice goes to P_TIPO, which decides whether dates are asked for, which layout is used and
// what CAR_CLIE puts in the line.
int LISTIPO(ui::Session& s, EntityListing& l) {
  ui::RoutineFrame frame(s, "LISTIPO");
  const std::vector<ui::MenuPrompt> prompts = {
      {6, 15, "1. Listado informativo            ", ""},
      {7, 15, "2. Estadística de Ventas          "_cp, ""},
  };
  return listing_menu_step(s, "<Flechas> o <Número> Selecciona Opción.  <ESC> Cancela Operación",
                           "Seleccione el tipo de listado. <ESC> Anula operación", 9, prompts,
                           l.P_TIPO);
}

// The choice goes to P_ORDEN, where 2 means by name; the later steps treat any other value as by
// code.
int LISORDEN(ui::Session& s, EntityListing& l) {
  ui::RoutineFrame frame(s, "LISORDEN");
  ui::CENTRAR(s, "ORDENACION DEL LISTADO", 10);
  const std::vector<ui::MenuPrompt> prompts = {
      {12, 15, "1. Listado ordenado por Código de Entidad"_cp, ""},
      {13, 15, "2. Listado ordenado alfabéticamente      "_cp, ""},
  };
  return listing_menu_step(s, "<Flechas> o <Número> Selecciona Opción.  <ESC> Menú anterior",
                           "Seleccione el tipo de orednación. <ESC> Vuelve al menú anterior.", 14,
                           prompts, l.P_ORDEN);
}

// The fields offered depend on the two menus before it. The account range is asked for in both
// orders, because it also filters a listing by name.
bool LISPARAMS(ui::Session& s, EntityListing& l) {
  ui::RoutineFrame frame(s, "LISPARAMS");
  listing_help(s, "<F10> Confirma parámetros y Comienza listado  <ESC> Menú anterior",
               "Seleccione parámetros. <ESC> Vuelve al menú anterior.");
  // Drops any fields still pending, so that the form read at the end holds just the ones added
  // here.
  ui::CLEAR_GETS(s);
  const ui::Validation code = [&s](const base::Value& v, bool) {
    return VENTIDAD(s, v.text_or_empty(), EntityCheck().unchecked());
  };
  s.screen().write(15, 15, "Rango de Cuentas : [               ,               ]");
  ui::GET(s, 15, 35, l.P_NUM1, "P_NUM1", "@!S15", code);
  ui::GET(s, 15, 51, l.P_NUM2, "P_NUM2", "@!S15", code);
  // The names limit the listing only when it runs in name order, so they are asked for only then.
  if (l.P_ORDEN == 2) {
    const ui::Validation name = [&s](const base::Value& v, bool) {
      return VENTIDAD(s, v.text_or_empty(), EntityCheck().unchecked().typing(Typed::kName));
    };
    s.screen().write(16, 15, "Rango de Nombres : [                                   ]");
    s.screen().write(17, 15, "                   [                                   ]");
    ui::GET(s, 16, 35, l.P_NOM1, "P_NOM1", "", name);
    ui::GET(s, 17, 35, l.P_NOM2, "P_NOM2", "", name);
  }
  if (l.P_TIPO == kStatistics)
    range_fields(s, 19, 5, "Rango de fechas: [", l.XFEC1, "XFEC1", l.XFEC2, "XFEC2");
  return read_listing_form(s);
}

// Walks CLIENTES in the chosen order, prints the entities within the ranges and returns how many
// were printed. The layout, the index order and the limits must all follow the same choices in
// `l`.
long LISEJEC(ui::Session& s, EntityListing& l) {
  ui::RoutineFrame frame(s, "LISEJEC");
  const bool screen = on_screen(s);
  std::array<std::string, 4> titles;
  std::string legend, mask;
  // Each mask needs the columns that the CAR_ functions fill: code and name, then two sums, or the
  // address, or on paper address, telephone and payment. The statistics differ between screen and
  // paper only in the title.
  if (l.P_TIPO == kStatistics) {
    titles[0] = screen ? "ESTADISTICA DE VENTAS DE ALMACEN" : "ESTADISTICA DE COMPRAS/VENTAS DE ALMACEN";
    legend = "| CODIGO |             NOMBRE                |  VTAS.PER.|  VTAS.AÑO |"_cp;
    mask = "|X       |X                                  |###,###,###|###,###,###|";
  } else if (screen) {
    titles[0] = "LISTADO DE ENTIDADES DE ALMACEN";
    legend = "| CODIGO |             NOMBRE                |           DIRECCION             |";
    mask = "|X       |X                                  |X                                |";
  } else {
    titles[0] = "LISTADO DE ENTIDADES DE ALMACEN";
    legend =
        "| CODIGO |             NOMBRE                |              DIRECCION               "
        "|      TELEFONO      |       FORMA DE PAGO     |";
    mask =
        "|X       |X                                  |X                                     "
        "|X                   |X                        |";
  }
  titles[1] = "CUENTAS [" + base::alltrim(l.P_NUM1.text_or_empty()) + "] A [" +
              base::alltrim(l.P_NUM2.text_or_empty()) + "]";
  if (l.P_ORDEN == 2) {
    titles[0] += " (ORDENADO ALFABETICAMENTE)";
    titles[2] = "NOMBRES [" + base::alltrim(l.P_NOM1.text_or_empty()) + "] A [" +
                base::alltrim(l.P_NOM2.text_or_empty()) + "]";
    // P_VAL1 and P_VAL2 hold the limits for whichever field the listing is ordered by, so the loop
    // below needs no separate case.
    l.P_VAL1 = l.P_NOM1;
    l.P_VAL2 = l.P_NOM2;
  } else {
    titles[0] += " (ORDENADO POR CODIGO)";
    l.P_VAL1 = l.P_NUM1;
    l.P_VAL2 = l.P_NUM2;
  }
  set_layout(s, titles, legend, mask);
  table::WorkArea& a = clientes(s);
  s.tables().select(data::kAreaClientes);
  // Must be set before the seek, and must match the field taken as `ordered` in the loop, or the
  // early exit there would cut the listing short.
  a.set_order(l.P_ORDEN == 2 ? 2 : 1);
  a.seek(l.P_VAL1.text_or_empty(), true);
  s.g.NOPAG = 1;
  s.g.NOLIN = 0;
  printing::CABECERA(s);
  const std::string low = l.P_VAL1.text_or_empty(), high = l.P_VAL2.text_or_empty();
  const std::string num1 = l.P_NUM1.text_or_empty(), num2 = l.P_NUM2.text_or_empty();
  // On paper an informative entry takes four lines; on screen, and in the statistics, one.
  const bool four_lines = l.P_TIPO != kStatistics && !screen;
  long listed = 0;
  while (!a.eof()) {
    const std::string cuenta = data::get(a, &ClientesRecord::CUENTA);
    const std::string ordered = l.P_ORDEN == 2 ? data::get(a, &ClientesRecord::NOMBRE) : cuenta;
    // Records come in order, so the first one outside the limits ends the walk. The account test
    // below only skips a record: in name order, an account out of range may be followed by one
    // within it. In code order both tests use the same limits.
    if (!ui::BETWEEN(std::string_view(ordered), low, high)) break;
    if (ui::BETWEEN(std::string_view(cuenta), num1, num2)) {
      // Each CAR_ function fills the columns and LIN_GENE then prints them, so the calls have to
      // stay in pairs.
      CAR_CLIE(s, l);
      printing::LIN_GENE(s);
      if (four_lines) {
        CAR_CLI2(s);
        printing::LIN_GENE(s);
        CAR_CLI3(s);
        printing::LIN_GENE(s);
        CAR_CLI4(s);
        printing::LIN_GENE(s);
      }
      // Once for each entity, whether it took one line or four.
      printing::SUM_GENE(s);
      ++listed;
    } else {
      // CAR_CLIE sets this message for the printed entities; here it is set for the skipped ones,
      // so progress still shows.
      s.g.LIS_MENS = "Entidad " + cuenta;
      show_progress(s);
    }
    a.skip(1);
  }
  printing::TOT_GENE(s);
  return listed;
}

// Fills the first or only line of the current entity from the record CLIENTES stands on, so it
// must run before the loop skips on.
void CAR_CLIE(ui::Session& s, const EntityListing& l) {
  const ClientesRecord c = data::read<ClientesRecord>(clientes(s));
  s.g.LIS_MENS = "Entidad " + c.CUENTA;
  data_columns(s, 2, {c.CUENTA, c.NOMBRE});
  if (l.P_TIPO != kStatistics) {
    INFO(s, 6) = base::left(c.DIREC, 35);
    if (!on_screen(s)) data_columns(s, 8, {c.TELEF, base::left(c.FORMPAGO, 29)});
    return;
  }
  double period = 0, all = 0;
  // An account in neither group is still listed, with both sums at zero.
  if (in_group(c.CUENTA, s.g.S_GRPPROV)) {
    add_documents(s, l, DocumentKind::kSupplierNote, c.CUENTA, false, period, all);
  } else if (in_group(c.CUENTA, s.g.S_GRPCLIE)) {
    add_documents(s, l, DocumentKind::kCustomerNote, c.CUENTA, false, period, all);
    // Added to the same two sums as the delivery notes above; `true` keeps the invoices down to
    // the cash ones.
    add_documents(s, l, DocumentKind::kInvoice, c.CUENTA, true, period, all);
  }
  data_columns(s, 6, {period, all});
  // The sums were read from ALBARAN, and the listing goes on in CLIENTES.
  s.tables().select(data::kAreaClientes);
}

// The second printed line. The code column is left empty, and the other four hold what belongs
// under name, address, telephone and payment.
void CAR_CLI2(ui::Session& s) {
  const ClientesRecord c = data::read<ClientesRecord>(clientes(s));
  data_columns(s, 2, {"", c.RASOCIAL, base::left(FPROVINCIA(c.CODPOST, c.MUNICIPIO, c.PROVIN), 35),
                      c.TELEX, ui::ZOLSTRIM(c.DPAGO_1) + "/" + ui::ZOLSTRIM(c.DPAGO_2)});
}

// The third printed line. The percentages are joined in the order cash, 30, 60 and 90 days, so a
// 100 in third place means everything is paid at 60 days.
void CAR_CLI3(ui::Session& s) {
  const ClientesRecord c = data::read<ClientesRecord>(clientes(s));
  data_columns(s, 2, {" ", c.CIF, " ", c.FAX,
                      ui::ZOLSTRIM(c.PCONTADO) + "-" + ui::ZOLSTRIM(c.P30DIAS) + "-" +
                          ui::ZOLSTRIM(c.P60DIAS) + "-" + ui::ZOLSTRIM(c.P90DIAS)});
}

// A blank line between entities: all five columns of the printed layout are overwritten, so
// nothing from the third line is printed again.
void CAR_CLI4(ui::Session& s) { data_columns(s, 2, {" ", " ", " ", " ", " "}); }

}  // namespace masters
