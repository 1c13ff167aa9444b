// The article listings.  Tables: ARTIC (area 33), DESGLOSE (area 37, read only).  Owns the
// listing state of one use (ArticleListing); the listing variables are the session's.

#include "masters/article_listings.h"

#include <algorithm>
#include <array>
#include <vector>

#include "data/catalogue.h"
#include "data/records.h"
#include "masters/article_batches.h"
#include "masters/listing_support.h"
#include "masters/lookups.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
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
using data::ArticRecord;
using data::DesgloseRecord;

// Width of the reference part of DESGLOSE's order 2 key; the date part follows right after it, so
// a shorter text would put the date in the wrong place.
constexpr int kRefWidth = 15;

// The values are the numbers of the LISTIPO menu and, less one, the positions in kLayouts. Their
// order counts too: LISPARAMS takes every type from kValued up as one that offers the summary.
enum Type : int { kArticles = 1, kPrices = 2, kValued = 3, kSales = 4, kWarehouse = 5 };

struct TypeLayout {
  const char* title;
  const char* legend;  // UTF-8
  const char* mask;
};

// In the order of Type. Legend and mask share their column widths, and the columns after the
// description must match in number and order the values CAR_ARTIC sends for that type.
const std::array<TypeLayout, 5> kLayouts = {{
    {"LISTADO DE ARTICULOS DE ALMACEN",
     "| Nº REFERENCIA |                 DESCRIPCION            | P.UNIT.1 | P.UNIT.2 | P.UNIT.3 "
     "| P.COMP.1 | P.COMP.2 | P.COMP.3 |",
     "|X              |X                                       |9999999.99|9999999.99|9999999.99"
     "|9999999.99|9999999.99|9999999.99|"},
    {"LISTA DE PRECIOS",
     "| Nº REFERENCIA |                 DESCRIPCION            | P.UNIT.1 | P.UNIT.2 | P.UNIT.3 |",
     "|X              |X                                       |9999999.99|9999999.99|9999999.99|"},
    {"INVENTARIO VALORADO DE ALMACEN",
     "| Nº REFERENCIA |                 DESCRIPCION            |STOCK ACT|  PMV    |   PMC   "
     "|   VALOR   |",
     "|X              |X                                       |9,999,999|999999.99|999999.99"
     "|###,###,###|"},
    {"ESTADISTICAS DE VENTAS",
     "| Nº REFERENCIA |                 DESCRIPCION            |STOCK ACT|SAL.PER.|SAL. AÑO"
     "|  VTAS.PER.|  VTAS.AÑO |",
     "|X              |X                                       |9,999,999|########|########"
     "|###,###,###|###,###,###|"},
    {"ESTADISTICAS DE ALMACEN",
     "| Nº REFERENCIA |                 DESCRIPCION            |STOCK ACT| ENTRADAS | SALIDAS "
     "|PEND.E.|PEND.S.|",
     "|X              |X                                       |9,999,999|##########|#########"
     "|#######|#######|"},
}};

// Decides three things together: whether the form asks for dates, whether the heading names them
// and whether CAR_ARTIC scans the movement lines.
bool with_period(const ArticleListing& l) { return l.P_TIPO == kSales || l.P_TIPO == kWarehouse; }

// The range of the order chosen, as the articles' batch operations take it.
ArticleRange range_of(const ArticleListing& l) {
  ArticleRange r;
  r.P_ORDEN = l.P_ORDEN;
  r.P_VAL1 = l.P_ORDEN == 2 ? l.P_NOM1 : l.P_REF1;
  r.P_VAL2 = l.P_ORDEN == 2 ? l.P_NOM2 : l.P_REF2;
  return r;
}

table::WorkArea& artic(ui::Session& s) {
  return listed_area<ArticRecord>(s.tables(), data::kAreaArtic);
}

}  // namespace

// One ArticleListing serves the whole chain: the steps share it by reference, so each sees the
// earlier choices, and a repeated form shows the values of the listing before. Both dates start as
// the session's S_FECHAHOY.
void LIS_ARTI(ui::Session& s) {
  ui::RoutineFrame frame(s, "LIS_ARTI");
  ArticleListing l;
  l.P_FEC1 = base::Value(s.g.S_FECHAHOY);
  l.P_FEC2 = base::Value(s.g.S_FECHAHOY);
  run_listing_chain(s, "LISTADOS DE ARTICULOS",
                    {[&] { return LISTIPO(s, l); }, [&] { return LISORDEN(s, l); },
                     [&] { return LISPARAMS(s, l); }, [&] { LISEJEC(s, l); }});
  s.tables().select(data::kAreaArtic);
}

int LISTIPO(ui::Session& s, ArticleListing& l) {
  ui::RoutineFrame frame(s, "LISTIPO");
  const std::vector<ui::MenuPrompt> prompts = {
      {4, 15, "1. Listado de Artículos (Informativo)"_cp, ""},
      {5, 15, "2. Lista de Precios                  ", ""},
      {6, 15, "3. Inventario Valorado de Almacén    "_cp, ""},
      {7, 15, "4. Estadísticas de Ventas            "_cp, ""},
      {8, 15, "5. Estadística de almacén            "_cp, ""},
  };
  return listing_menu_step(s, "<Flechas> o <Número> Selecciona Opción.  <ESC> Cancela Operación",
                           "Seleccione el tipo de listado. <ESC> Anula operación", 9, prompts,
                           l.P_TIPO);
}

int LISORDEN(ui::Session& s, ArticleListing& l) {
  ui::RoutineFrame frame(s, "LISORDEN");
  const std::vector<ui::MenuPrompt> prompts = {
      {11, 15, "1. Listado ordenado por Nº Referencia"_cp, ""},
      {12, 15, "2. Listado ordenado alfabéticamente  "_cp, ""},
  };
  return listing_menu_step(s, "<Flechas> o <Número> Selecciona Opción.  <ESC> Menú anterior",
                           "Seleccione el tipo de ordenación. <ESC> Vuelve al menú anterior.", 14,
                           prompts, l.P_ORDEN);
}

bool LISPARAMS(ui::Session& s, ArticleListing& l) {
  ui::RoutineFrame frame(s, "LISPARAMS");
  listing_help(s, "<F10> Confirma parámetros y Comienza listado  <ESC> Menú anterior",
               "Seleccione parámetros. <ESC> Vuelve al menú anterior.");
  ui::CLEAR_GETS(s);
  if (with_period(l)) {
    range_fields(s, 14, 5, "Rango de fechas: [", l.P_FEC1, "P_FEC1", l.P_FEC2, "P_FEC2");
  } else if (l.P_TIPO == kValued) {
    ui::SAY_GET(s, 14, 5, "Incluir sólo artículos con stock > 0 (S/N) "_cp, l.P_CERO, "P_CERO",
                "!", one_of("SN"));
  }
  ui::SAY_GET(s, 15, 5, "Incluir sólo artículos bajo mínimo (S/N)"_cp, l.P_MINIMO, "P_MINIMO",
              "!", one_of("SN"));
  const int order = l.P_ORDEN;
  const ui::Validation bound = [&s, order](const base::Value& v, bool) {
    return VARTIC(s, v.text_or_empty(), false, order);
  };
  if (order == 2) {
    s.screen().write(17, 15, "Rango de artículos: [                                        ]"_cp);
    s.screen().write(18, 15, "                    [                                        ]");
    ui::GET(s, 17, 36, l.P_NOM1, "P_NOM1", "@!", bound);
    ui::GET(s, 18, 36, l.P_NOM2, "P_NOM2", "@!", bound);
  } else {
    // The trailing blanks wipe the end of the 40-wide brackets that the other order may have left
    // on these rows. The fields start at column 36: 15 plus the 21 characters up to the bracket.
    s.screen().write(17, 15, "Rango de artículos: [               ]                         "_cp);
    s.screen().write(18, 15, "                    [               ]                         ");
    ui::GET(s, 17, 36, l.P_REF1, "P_REF1", "@!", bound);
    ui::GET(s, 18, 36, l.P_REF2, "P_REF2", "@!", bound);
  }
  if (l.P_TIPO >= kValued) {
    ui::SAY_GET(s, 19, 15, "[R]esumido o [D]esglosado ", l.P_DESG, "P_DESG", "!", one_of("RD"));
  } else {
    // No field asks for it here, so an "R" left by an earlier listing of types 3 to 5 would
    // otherwise suppress the lines.
    l.P_DESG = "D";
  }
  return read_listing_form(s);
}

// Walks the articles from the lower bound in the chosen order. For each, CAR_ARTIC fills the
// columns and XSTOCK, the filters decide, LIN_GENE prints the line and SUM_GENE adds it to the
// totals. Filling comes first because the stock filters read XSTOCK, so a period type scans the
// lines even of articles then left out.
long LISEJEC(ui::Session& s, ArticleListing& l) {
  ui::RoutineFrame frame(s, "LISEJEC");
  const TypeLayout& layout = kLayouts[static_cast<size_t>(std::clamp(l.P_TIPO, 1, 5) - 1)];
  const ArticleRange range = range_of(l);
  std::array<std::string, 4> titles;
  titles[0] = std::string(layout.title) + (l.P_ORDEN == 2 ? " (ORDENADO ALFABETICAMENTE)"
                                                          : " (ORDENADO POR NUMERO DE REFERENCIA)");
  titles[1] = "DESDE [" + base::alltrim(range.P_VAL1.text_or_empty()) + "] HASTA [" +
              base::alltrim(range.P_VAL2.text_or_empty()) + "]";
  if (with_period(l)) {
    titles[3] = "ESTADISTICA DEL " + base::dtoc(l.P_FEC1.date_or_empty()) + " AL " +
                base::dtoc(l.P_FEC2.date_or_empty());
  }
  set_layout(s, titles, base::utf8_to_cp850(layout.legend), layout.mask);
  l.P_FACTOR = 1;
  table::WorkArea& a = artic(s);
  s.tables().select(data::kAreaArtic);
  a.set_order(l.P_ORDEN == 2 ? 2 : 1);
  // The order has to be set before the seek, and the bound need not exist: "A" padded to 15 starts
  // at "A-001".
  a.seek(range.P_VAL1.text_or_empty(), true);
  s.g.NOPAG = 1;
  s.g.NOLIN = 0;
  printing::CABECERA(s);
  const bool detailed = l.P_DESG.text_or_empty() == "D";
  const bool below_minimum_only = l.P_MINIMO.text_or_empty() != "N";
  const bool without_stock_left_out = l.P_TIPO == kValued && l.P_CERO.text_or_empty() == "S";
  long listed = 0;
  // The articles come sorted by the key the bounds refer to, so the first one outside ends the
  // walk; a blank upper bound therefore lists nothing.
  while (!a.eof() && in_range(s, range)) {
    if (listing_esc(s)) break;
    l.XSTOCK = 0;
    CAR_ARTIC(s, l);
    bool printed = false;
    // The minimum is strict: a stock of 0 with a minimum of 0 is not below it, -2 is. In type 3
    // with P_CERO "S" that -2 is left out all the same.
    if (!(without_stock_left_out && l.XSTOCK <= 0) &&
        (l.XSTOCK < data::get(a, &ArticRecord::STOCKMI) || !below_minimum_only)) {
      if (detailed) {
        printing::LIN_GENE(s);
        printed = true;
      }
      // Outside the test of detailed, so that a summary reaches the same totals as the full
      // listing.
      printing::SUM_GENE(s);
      ++listed;
    }
    if (!printed) show_progress(s);
    a.skip(1);
  }
  // Reached after Esc too; the totals then cover the articles added up to there.
  printing::TOT_GENE(s);
  return listed;
}

// Works on a copy of the record, so the values hold while LISACPER moves through another area. The
// period columns come from the movement lines, the others from figures stored in the article.
void CAR_ARTIC(ui::Session& s, ArticleListing& l) {
  table::WorkArea& a = artic(s);
  const ArticRecord r = data::read<ArticRecord>(a);
  s.g.LIS_MENS = "Artículo "_cp + r.REFEREN;
  l.XSTOCK = r.STOCKREAL;
  // An article never issued gets 0. The average is rounded to whole units: 1000 / 80 = 12.5 gives
  // 13.
  const double average_issue = base::round(ui::DIVID(r.VALSAL, r.SALIDAS), 0);
  const double average_cost = base::round(ui::DIVID(r.VALENT, r.ENTRADAS), 0);
  PeriodFigures period;
  if (with_period(l)) period = LISACPER(s, l, r.REFEREN);
  data_columns(s, 2, {r.REFEREN, r.DESCRIP});
  switch (l.P_TIPO) {
    case kArticles:
      data_columns(s, 6, {r.PRECIO1, r.PRECIO2, r.PRECIO3, r.PRECOM1, r.PRECOM2, r.PRECOM3});
      break;
    case kPrices:
      data_columns(s, 6, {r.PRECIO1, r.PRECIO2, r.PRECIO3});
      break;
    case kValued: {
      // The rounding above counts here: an average of 0.4 becomes 0 and also falls back to
      // PRECOM1. That price is not rounded, so 30 units at 2.75 are worth 82.5.
      const double cost = average_cost == 0 ? r.PRECOM1 : average_cost;
      data_columns(s, 6, {l.XSTOCK * l.P_FACTOR, average_issue, cost,
                          l.XSTOCK * cost * l.P_FACTOR});
      break;
    }
    case kSales:
      data_columns(s, 6, {l.XSTOCK, period.issued, r.SALIDAS, period.issued_value, r.VALSAL});
      break;
    case kWarehouse:
      data_columns(s, 6, {l.XSTOCK, period.received, period.issued, r.PENDENT, r.PENDSAL});
      break;
    default:
      break;
  }
}

PeriodFigures LISACPER(ui::Session& s, const ArticleListing& l, std::string_view reference) {
  PeriodFigures f;
  table::WorkArea& lines = listed_area<DesgloseRecord>(s.tables(), data::kAreaDesglose);
  const table::AreaGuard place(s.tables(), lines);
  s.tables().select(data::kAreaDesglose);
  const base::Date from = l.P_FEC1.date_or_empty();
  const base::Date to = l.P_FEC2.date_or_empty();
  const std::string ref = base::padr(reference, kRefWidth);
  lines.set_order(2);
  // Starts at the first line of the article dated on or after the lower date, so earlier movements
  // are not read. For March 1997 a line of 20 February is passed over and one of 2 April ends the
  // loop.
  lines.seek(ref + ui::DTOI(from), true);
  for (; !lines.eof(); lines.skip(1)) {
    const DesgloseRecord d = data::read<DesgloseRecord>(lines);
    if (d.NUMREF != ref || !ui::BETWEEN(d.FECHA, from, to)) break;
    const double net =
        base::round(d.CANTIDAD * d.PUNIT - d.CANTIDAD * d.PUNIT * d.DESCUEN / 100, 0);
    const data::DocumentKind kind = static_cast<data::DocumentKind>(d.TIPO.empty() ? ' ' : d.TIPO[0]);
    // RECIBIDO is not consulted here, unlike in figures_from_lines; inventory counts match neither
    // branch and add nothing.
    if (kind == data::DocumentKind::kCustomerNote || kind == data::DocumentKind::kInvoice) {
      f.issued += d.CANTIDAD;
      f.issued_value += net;
    } else if (kind == data::DocumentKind::kSupplierNote) {
      f.received += d.CANTIDAD;
      f.received_value += net;
    }
  }
  s.tables().select(data::kAreaArtic);
  return f;
}

}  // namespace masters
