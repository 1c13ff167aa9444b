// The movement listings and their screen.  Tables: DESGLOSE (area 37, orders 1 to 4, read
// only; its order and record are put back), ARTIC (area 33, order 1: the article of a
// reference), CLIENTES (area 6: the account of a group).  Owns the listing conditions of
// one visit of the screen (ListingConditions); fills the report engine's listing variables.

#include "stock/movement_listings.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "data/catalogue.h"
#include "masters/lookups.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/scope.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/workarea.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "printing/report_engine.h"
#include "sales/document_work.h"
#include "sales/stock_effect.h"
#include "sales/totals.h"
#include "stock/journal.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/session.h"
#include "ui/text_utils.h"
#include "ui/widgets.h"

namespace stock {
namespace {

using namespace base::literals;
namespace key = console::key;
using data::DesgloseRecord;
using data::DocumentKind;

// Both ends of the reference range and the ARTIC look-up are padded to this width, so a short
// reference compares and seeks as the full field.
constexpr int kReferenceWidth = 15;
constexpr int kAccountKeyWidth = 8;
// Movements read between two looks at the keyboard (and at the message line) while no line
// prints.
constexpr uint64_t kCheckEvery = 256;

// --- legends and masks ----------------------------------------------------------------------

// Listing 1: by reference.
constexpr const char* kWide1 =
    "| DOCUMENTO|T| FECHA  | UNID.ENTR.| PEND.ENTR.| UNID.SAL. | PEND.SAL. |IMP.ENTRADA|"
    "IMP.PEN.REC|IMP.SALIDA |IMP.PEN.SAL|";
constexpr const char* kWideMask1 =
    "|X         |X|X       |#,###,###.#|#,###,###.#|#,###,###.#|#,###,###.#|###,###,###|"
    "###,###,###|###,###,###|###,###,###|";
constexpr const char* kNarrow1 =
    "| DOCUMENTO|T| FECHA  |UNI.ENTR|PEN.ENTR|UNID.SAL|PEND.SAL|IMP.ENT|IMP.SAL |";
constexpr const char* kNarrowMask1 =
    "|X         |X|X       |######.#|######.#|######.#|######.#|#######|########|";
// Listings 2, 3 and 4.
constexpr const char* kWide =
    "|DOCUMENT|T| FECHA  | Nº REFERENCIA |               DESCRIPCION              | UNID.ENTR.|"
    " UNID.SAL. |IMP.ENTRADA| IMP.SALIDA|";
constexpr const char* kWideMask =
    "|X       |X|X       |X              |X                                       |#,###,###.#|"
    "#,###,###.#|###,###,###|###,###,###|";
constexpr const char* kNarrow =
    "|DOCUMENT|T| FECHA  | Nº REFERENCIA |         DESCRIPCION       |ENTRAD|SALIDA|";
constexpr const char* kNarrow4 =
    "|DOCUMENT|T| FECHA  | Nº REFERENCIA |       DESCRIPCION         |ENTRAD|SALIDA|";
constexpr const char* kNarrowMask =
    "|X       |X|X       |X              |X                          |######|######|";

// The data columns (INFO entries) of the listings.
enum Column : int {
  // The numbers count from 1 and the data columns are the even ones, which is why common_columns
  // steps by two and info() takes one off.
  kDocument = 2,
  kType = 4,
  kDate = 6,
  // Listings 2 to 4.
  kReference = 8,
  kDescription = 10,
  kUnitsIn = 12,
  kUnitsOut = 14,
  kAmountIn = 16,
  kAmountOut = 18,
};
// Listing 1.
enum Column1 : int {
  // From column 8 on, these numbers mean something else than in Column: 8 is units in here and the
  // reference there, so the two sets must not be mixed within a listing.
  kUnitsIn1 = 8,
  kPendingIn1 = 10,
  kUnitsOut1 = 12,
  kPendingOut1 = 14,
  kAmountIn1 = 16,
  kAmountPendingIn1 = 18,
  kAmountOut1 = 20,
  kAmountPendingOut1 = 22,
  kAmountOutNarrow1 = 18,  // the screen's layout has no pending amounts
};

bool on_screen(const ui::Session& s) { return s.g.I_DISPO == 1; }

// Turns a column number counted from 1 into an index from 0: kDocument, 2, is INFO[1].
base::Value& info(ui::Session& s, int column) {
  return s.g.INFO[static_cast<std::size_t>(column - 1)];
}

// The legend and mask of the listing: the narrow pair on the screen.
void columns(ui::Session& s, const char* wide, const char* wide_mask, const char* narrow,
             const char* narrow_mask) {
  // The legends are UTF-8 in the source and are converted first, so that a character such as "º"
  // takes one byte and one column and the legend stays in line with its mask.
  const bool screen = on_screen(s);
  s.g.LEYENDA = {base::utf8_to_cp850(screen ? narrow : wide), ""};
  printing::RELLENACOL(s, base::utf8_to_cp850(screen ? narrow_mask : wide_mask));
}

// Blanks TITULO[1] to TITULO[3] as well as setting the main title, so it must run before a listing
// writes its range and filter titles.
void start_listing(ui::Session& s, const char* title) {
  s.g.NOPAG = 1;
  s.g.NOLIN = 0;
  s.g.TITULO = {base::utf8_to_cp850(title), "", "", ""};
}

// Run at the start of each group, so that the sums of one article or account do not carry over
// into the total block of the next.
void zero_totals(ui::Session& s) { s.g.VALTOT.fill(base::Value(0.0)); }

std::string date_range_title(const ListingConditions& c) {
  return "DEL DIA [" + base::dtoc(c.P_FEC1) + "] AL [" + base::dtoc(c.P_FEC2) + "]";
}
std::string filter_title(const ListingConditions& c) {
  return "FILTRO DE TIPOS [" + c.XFILTRO + "]";
}

// A number as the message line and the document column write it: no blanks.
std::string number_text(double n) { return base::alltrim(base::str(n, 6)); }
// Series "B" and number 42 give "B/42"; a blank series leaves just "/42". The progress messages
// join the two without the slash.
std::string document_text(const DesgloseRecord& l) {
  return base::rtrim(l.SERIE) + "/" + number_text(l.NUMALB);
}

double net_of(const DesgloseRecord& l) {
  return sales::FDESGNETO(l.CANTIDAD, l.PUNIT, l.DESCUEN);
}

DocumentKind kind_of(const DesgloseRecord& l) { return sales::kind_of(l.TIPO); }
// Only an exact "N" is pending. Another value, a blank included, goes to the received columns of
// listing 1.
bool pending(const DesgloseRecord& l) { return l.RECIBIDO == "N"; }

// The document, type and date columns, every data column from `first_number` on at 0.
void common_columns(ui::Session& s, const DesgloseRecord& l, int first_number, int last) {
  info(s, kDocument) = base::Value(document_text(l));
  info(s, kType) = base::Value(l.TIPO);
  info(s, kDate) = base::Value(l.FECHA);
  // INFO keeps its values from one line to the next, so the number columns are cleared before the
  // caller fills the few that apply; otherwise the previous movement's figures would show again
  // and be summed again.
  for (int col = first_number; col <= last; col += 2) info(s, col) = base::Value(0.0);
}

// Listings 2 to 4: reference, description, and the units and amount in or out.
void movement_columns(ui::Session& s, const DesgloseRecord& l, bool goods_in, bool amounts) {
  common_columns(s, l, kUnitsIn, kAmountOut);
  info(s, kReference) = base::Value(l.NUMREF);
  info(s, kDescription) = base::Value(l.DESCRI);
  // Leaving here keeps the zeros set by common_columns, so the line still prints with its
  // document, reference and description but adds nothing to the totals.
  if (!amounts) return;
  // Just one side is written and the other stays at 0: a supplier note of 10 units puts 10 in
  // column 12 and its net amount in column 16, with 14 and 18 at 0.
  info(s, goods_in ? kUnitsIn : kUnitsOut) = base::Value(l.CANTIDAD);
  info(s, goods_in ? kAmountIn : kAmountOut) = base::Value(net_of(l));
}

// Listing 1: received and pending units and amounts apart.  The screen's narrow layout has
// its amounts out in column 18 and no column for the amounts pending.
void reference_columns(ui::Session& s, const DesgloseRecord& l) {
  common_columns(s, l, kUnitsIn1, kAmountPendingOut1);
  const bool screen = on_screen(s);
  const auto put = [&s](int units_col, double units, int amount_col, double amount) {
    info(s, units_col) = base::Value(units);
    // Column 0 means the layout has no place for this amount. On the screen, column 18 is the
    // amounts out, so a pending supplier amount written there would be shown as goods sold.
    if (amount_col != 0) info(s, amount_col) = base::Value(amount);
  };
  const double q = l.CANTIDAD;
  const double v = net_of(l);
  // A pending customer note of 10 units with a net of 950 puts 10 in column 14 and, on paper, 950
  // in column 22; once received, the same note fills 12 and 20, or 12 and 18 on the screen.
  // Invoices and inventory counts do not look at RECIBIDO.
  switch (kind_of(l)) {
    case DocumentKind::kSupplierNote:
      if (pending(l)) put(kPendingIn1, q, screen ? 0 : kAmountPendingIn1, v);
      else put(kUnitsIn1, q, kAmountIn1, v);
      break;
    case DocumentKind::kCustomerNote:
      if (pending(l)) {
        put(kPendingOut1, q, screen ? 0 : kAmountPendingOut1, v);
        break;
      }
      // A customer note that is not pending has left the store, so it is entered just as an
      // invoice is.
      [[fallthrough]];
    case DocumentKind::kInvoice:
      put(kUnitsOut1, q, screen ? kAmountOutNarrow1 : kAmountOut1, v);
      break;
    case DocumentKind::kInventory:
      put(kUnitsIn1, q, kAmountIn1, v);
      break;
    default:
      break;
  }
}

// The walk of a listing: movements read, lines printed, and Esc between lines.
class Walk {
 public:
  explicit Walk(ui::Session& s) : s_(s) {}
  // A movement was read; every so many, Esc is looked for and the message line shows
  // `progress` (the listing's message for the movement).
  template <class Progress>
  void read(Progress progress) {
    // Movements that the filters later reject are counted too, so a long stretch without printed
    // lines can still be stopped. The first look comes at movement 256, not at the first one.
    ++run_.read;
    if (run_.read % kCheckEvery != 0) return;
    ui::PRINTMENS(s_, progress());
    look_for_esc();
  }
  // One line of the listing: its message, LIN_GENE and SUM_GENE; then Esc is looked for.
  void print(std::string message) {
    // Only the message is passed in: the caller must have filled the INFO columns for this
    // movement before calling.
    s_.g.LIS_MENS = base::Value(std::move(message));
    printing::LIN_GENE(s_);
    printing::SUM_GENE(s_);
    ++run_.printed;
    look_for_esc();
  }
  bool stopped() const { return run_.stopped; }
  const ListingRun& run() const { return run_; }

 private:
  // One key, as between the lines of a listing: Esc stops it.
  void look_for_esc() {
    // Once set, the stop stays and no more keys are read. The loops test it in their conditions
    // and end normally, so the totals of what was already printed still come out.
    if (!run_.stopped && ui::ZOLINKEY(s_) == key::kEsc) run_.stopped = true;
  }
  ui::Session& s_;
  ListingRun run_;
};

// DESGLOSE on `order`, put back (order and record) when the listing ends.
class LinesInOrder {
 public:
  // The guard is built before set_order runs, so it notes the caller's order and record and not
  // the listing's. It is also built from area_, which must therefore stay declared ahead of it.
  LinesInOrder(ui::Session& s, int order)
      : area_(sales::desglose_area(s)), place_(s.tables(), area_) {
    area_.set_order(order);
  }
  table::WorkArea& operator*() { return area_; }
  table::WorkArea* operator->() { return &area_; }

 private:
  table::WorkArea& area_;
  table::AreaGuard place_;
};

DesgloseRecord line_of(table::WorkArea& d) { return data::read<DesgloseRecord>(d); }

// Both end dates belong to the range.
bool in_dates(const ListingConditions& c, base::Date d) { return d >= c.P_FEC1 && d <= c.P_FEC2; }

// The description of a reference for the group title: a text line's own, else the
// article's (blank when no article has it).
std::string reference_description(ui::Session& s, const DesgloseRecord& l) {
  // References starting with "?" or "*" mark text lines, which carry their own description and are
  // not looked up among the articles.
  if (!l.NUMREF.empty() && (l.NUMREF[0] == '?' || l.NUMREF[0] == '*')) return l.DESCRI;
  table::WorkArea* artic = sales::artic_area_if(s);
  if (artic == nullptr) return {};
  // The guard comes before the change of order and the seek, so ARTIC gets its place back on each
  // return below and the title look-up leaves no trace.
  table::AreaGuard place(s.tables(), *artic);
  artic->set_order(1);
  if (!artic->seek(base::padr(l.NUMREF, kReferenceWidth))) return {};
  return data::get(*artic, &data::ArticRecord::DESCRIP);
}

// A listing in groups (by article, by account): the groups whose key is from `first` on
// and not `past`, each with a page of its own and its total block when it has lines of the
// date range that pass the type filter (its lines read in date order, from the first date).
struct Groups {
  // Must be an order of DESGLOSE whose index key is the group's field followed by the date, since
  // the walk seeks on the two joined together: 2 for references, 4 for accounts.
  int order = 0;
  // A pointer to the grouping field, NUMREF or ENTIDAD, which lets one walk serve both listings.
  std::string DesgloseRecord::*key = nullptr;
  std::string first;
  // True ends the whole listing, not just the group, so it must also hold for the keys that follow
  // in the index.
  std::function<bool(const std::string& key)> past;
  std::function<std::string(const DesgloseRecord& first_line)> title;  // TITULO[2]
  // Called for each movement read inside a group, before the filters, and so also for those that
  // do not print.
  std::function<std::string(const DesgloseRecord&)> message;
  std::function<void(const DesgloseRecord&)> columns;
};

// Goes through the index in jumps: a soft seek to the first group, another to the group's first
// date, a step-by-step read up to the last date, then a seek past the group. Movements outside the
// dates are thus mostly not read, however many a reference or account has.
ListingRun grouped_listing(ui::Session& s, const ListingConditions& c, const Groups& g) {
  s.g.TITULO[2] = date_range_title(c);
  s.g.TITULO[3] = filter_title(c);
  LinesInOrder d(s, g.order);
  Walk walk(s);
  d->seek(g.first, true);
  while (!d->eof() && !walk.stopped()) {
    // Kept as a copy because the seeks and skips below move DESGLOSE off the record it came from.
    const std::string key = line_of(*d).*g.key;
    if (g.past(key)) break;
    bool printed = false;
    zero_totals(s);
    // If the group has nothing from this date on, the soft seek lands in a later group or at the
    // end of the table; the loop then ends at once and nothing is printed for the group.
    d->seek(key + ui::DTOI(c.P_FEC1), true);
    for (; !d->eof() && !walk.stopped(); d->skip(1)) {
      const DesgloseRecord l = line_of(*d);
      if (l.*g.key != key || l.FECHA > c.P_FEC2) break;
      const std::string message = g.message(l);
      walk.read([&] { return message; });
      if (!in_dates(c, l.FECHA) || !FALM_TIPO(c, l)) continue;
      // The heading waits for the first movement that passes the filters, so a group with none of
      // them gets neither a page nor a total block.
      if (!printed) {
        s.g.TITULO[1] = g.title(l);
        printing::CABECERA(s);
        printing::group_title(s, s.g.TITULO[1]);
        printed = true;
      }
      g.columns(l);
      walk.print(message);
    }
    if (printed) printing::TOT_GENE(s);
    // The date test can end the inner loop with DESGLOSE still inside this group. Without a seek
    // to a key beyond it, the outer loop would read the same key again and repeat the group
    // without end.
    d->seek(ui::SIGCOD(key), true);
  }
  return walk.run();
}

// --- the screen -------------------------------------------------------------------------------

// The edited copies of the conditions.
struct ConditionsForm {
  // The fields are edited here and not in ListingConditions, so leaving with Esc drops what was
  // typed. The object must live until READ returns, as the fields refer to its members.
  base::Value P_REF1, P_REF2, P_FEC1, P_FEC2, P_NUM1, P_NUM2, P_SER1, P_SER2, P_CLI1, P_CLI2,
      P_FILTROTI, XTIPO, P_SOLOPEND, P_FECHABAL, P_RESU;
  explicit ConditionsForm(const ListingConditions& c)
      : P_REF1(c.P_REF1), P_REF2(c.P_REF2), P_FEC1(c.P_FEC1), P_FEC2(c.P_FEC2),
        P_NUM1(c.P_NUM1), P_NUM2(c.P_NUM2), P_SER1(c.P_SER1), P_SER2(c.P_SER2),
        P_CLI1(c.P_CLI1), P_CLI2(c.P_CLI2), P_FILTROTI(c.P_FILTROTI), XTIPO(c.XTIPO),
        P_SOLOPEND(c.P_SOLOPEND), P_FECHABAL(c.P_FECHABAL), P_RESU(c.P_RESU) {}
  void store(ListingConditions& c) const {
    c.P_REF1 = P_REF1.text_or_empty();
    c.P_REF2 = P_REF2.text_or_empty();
    c.P_FEC1 = P_FEC1.date_or_empty();
    c.P_FEC2 = P_FEC2.date_or_empty();
    c.P_NUM1 = P_NUM1.number_or_zero();
    c.P_NUM2 = P_NUM2.number_or_zero();
    c.P_SER1 = P_SER1.text_or_empty();
    c.P_SER2 = P_SER2.text_or_empty();
    c.P_CLI1 = P_CLI1.text_or_empty();
    c.P_CLI2 = P_CLI2.text_or_empty();
    c.P_FILTROTI = P_FILTROTI.text_or_empty();
    c.XTIPO = XTIPO.text_or_empty();
    c.P_SOLOPEND = P_SOLOPEND.text_or_empty();
    c.P_FECHABAL = P_FECHABAL.date_or_empty();
    c.P_RESU = P_RESU.text_or_empty();
  }
};

// A one-letter field that takes one of `letters`.
ui::Validation one_of(const char* letters) {
  // The lambda keeps the pointer and not a copy of the letters, so callers must pass text that
  // outlives the form, such as a literal. An empty field or a blank is refused.
  return [letters](const base::Value& v, bool) {
    const std::string t = v.text_or_empty();
    return t.size() == 1 && std::string_view(letters).find(t[0]) != std::string_view::npos;
  };
}

// The position in this list plus one is P_ORDEN, the listing number. It is not the DESGLOSE order:
// listings 1, 2, 3 and 4 read orders 2, 3, 1 and 4.
const std::array<const char*, 4> kOrders = {
    "1. Por Nº Referencia-Fecha ", "2. Por Fecha               ", "3. Por Nº Documento        ",
    "4. Por Entidad-Fecha       "};

}  // namespace

// Expands all hundred two-digit years and keeps the earliest, so the default range opens at the
// oldest date that can be typed. If the window ran from 1950 to 2049, the result would be 1
// January 1950.
base::Date first_window_date() {
  const int year = base::current_year();
  int first = base::expand_two_digit_year(0, year);
  for (int yy = 1; yy < 100; ++yy) first = std::min(first, base::expand_two_digit_year(yy, year));
  return base::make_date(first, 1, 1);
}

// The counterpart for the end of the range: the latest year of the same window, up to 31 December.
base::Date last_window_date() {
  const int year = base::current_year();
  int last = base::expand_two_digit_year(0, year);
  for (int yy = 1; yy < 100; ++yy) last = std::max(last, base::expand_two_digit_year(yy, year));
  return base::make_date(last, 12, 31);
}

ListingConditions default_conditions(ui::Session& s) {
  ListingConditions c;
  c.P_REF1 = base::space(kReferenceWidth);
  c.P_REF2 = std::string(kReferenceWidth, 'Z');
  c.P_FEC1 = first_window_date();
  c.P_FEC2 = last_window_date();
  c.P_CLI1 = base::space(s.g.S_MAXNIVEL);
  // With a level of 7 the range ends at "9999999". The max keeps a negative level from turning
  // into a huge length when converted to size_t.
  c.P_CLI2 = std::string(static_cast<std::size_t>(std::max(s.g.S_MAXNIVEL, 0)), '9');
  c.P_FECHABAL = s.g.S_FECHAHOY;
  return c;
}

bool FILTROREC(const ListingConditions& c, const DesgloseRecord& l) {
  const DocumentKind k = kind_of(l);
  // The pending or received choice applies only to supplier and customer notes; movements of other
  // kinds pass whatever was chosen.
  if (k != DocumentKind::kSupplierNote && k != DocumentKind::kCustomerNote) return true;
  const char choice = c.P_SOLOPEND.empty() ? 'T' : c.P_SOLOPEND[0];
  // Each choice rejects the opposite letter instead of asking for its own, so a note whose
  // RECIBIDO is neither "S" nor "N" passes under both.
  if (choice == static_cast<char>(PendingChoice::kPending)) return l.RECIBIDO != "S";
  if (choice == static_cast<char>(PendingChoice::kReceived)) return l.RECIBIDO != "N";
  return true;
}

bool FALM_TIPO(const ListingConditions& c, const DesgloseRecord& l) {
  if (l.TIPO.size() != 1) return false;
  const char t = l.TIPO[0];
  // The type must be in the typed filter and also be one of the movement types, so a stray
  // character in the filter lets nothing extra through.
  return FILTROREC(c, l) && c.XFILTRO.find(t) != std::string::npos &&
         std::string_view(kMovementTypes).find(t) != std::string_view::npos;
}

// --- the listings -------------------------------------------------------------------------------

ListingRun LIS_MOV1(ui::Session& s, const ListingConditions& c) {
  ui::RoutineFrame frame(s, "LIS_MOV1");
  start_listing(s, "LISTADO DE MOVIMIENTOS DE ALMACEN (POR Nº REFERENCIA)");
  columns(s, kWide1, kWideMask1, kNarrow1, kNarrowMask1);
  Groups by_article;
  by_article.order = 2;
  by_article.key = &DesgloseRecord::NUMREF;
  // Padded like the keys it is compared with. The end of the range is padded too, so the last
  // reference itself is still included.
  by_article.first = base::padr(c.P_REF1, kReferenceWidth);
  const std::string last = base::padr(c.P_REF2, kReferenceWidth);
  by_article.past = [last](const std::string& ref) { return ref > last; };
  by_article.title = [&s](const DesgloseRecord& l) {
    return "ARTICULO [" + l.NUMREF + "] :" + reference_description(s, l);
  };
  by_article.message = [](const DesgloseRecord& l) {
    return "Artículo "_cp + l.NUMREF + "  Alb. " + l.SERIE + number_text(l.NUMALB);
  };
  by_article.columns = [&s](const DesgloseRecord& l) { reference_columns(s, l); };
  return grouped_listing(s, c, by_article);
}

// One run through the date order without groups: the heading and the total block print even when
// no movement passes. Supplier notes and inventory counts go to the in columns, the other kinds to
// the out columns.
ListingRun LIS_MOV2(ui::Session& s, const ListingConditions& c) {
  ui::RoutineFrame frame(s, "LIS_MOV2");
  start_listing(s, "LISTADO DE MOVIMIENTOS DE ALMACEN (POR FECHA)");
  s.g.TITULO[1] = date_range_title(c);
  s.g.TITULO[2] = filter_title(c);
  columns(s, kWide, kWideMask, kNarrow, kNarrowMask);
  printing::CABECERA(s);
  LinesInOrder d(s, 3);
  Walk walk(s);
  for (d->seek(base::dtos(c.P_FEC1), true); !d->eof() && !walk.stopped(); d->skip(1)) {
    const DesgloseRecord l = line_of(*d);
    // The order is by date, so the first movement after the range ends the listing.
    if (l.FECHA > c.P_FEC2) break;
    const std::string message = "Albarán "_cp + l.SERIE + number_text(l.NUMALB) +
                                " de fecha: " + base::dtoc(l.FECHA);
    walk.read([&] { return message; });
    if (!in_dates(c, l.FECHA) || !FALM_TIPO(c, l)) continue;
    const DocumentKind k = kind_of(l);
    movement_columns(s, l,
                     k == DocumentKind::kSupplierNote || k == DocumentKind::kInventory, true);
    walk.print(message);
  }
  printing::TOT_GENE(s);
  return walk.run();
}

ListingRun LIS_MOV3(ui::Session& s, const ListingConditions& c) {
  ui::RoutineFrame frame(s, "LIS_MOV3");
  start_listing(s, "LISTADO DE MOVIMIENTOS DE ALMACEN (POR Nº DOCUMENTO)");
  s.g.TITULO[1] =
      "DEL ALBARAN [" + base::rtrim(c.P_ALB1) + "] AL [" + base::rtrim(c.P_ALB2) + "]";
  s.g.TITULO[2] = "TIPO DE MOVIMIENTOS: " + c.XTIPO;
  columns(s, kWide, kWideMask, kNarrow, kNarrowMask);
  printing::CABECERA(s);
  LinesInOrder d(s, 1);
  Walk walk(s);
  const std::string type = base::padr(c.XTIPO, 1);
  const std::string last_series = base::padr(c.P_SER2, 1);
  const auto of_type = [&](const DesgloseRecord& l) { return base::padr(l.TIPO, 1) == type; };
  // Order 1 is sought as type, series and then the number in six right-aligned columns, where 42
  // is "    42" and sorts before "   100". The type comes first, which is why this listing takes a
  // single one.
  d->seek(type + base::padr(c.P_SER1, 1), true);
  while (!d->eof() && !walk.stopped()) {
    const DesgloseRecord first = line_of(*d);
    const std::string series = base::padr(first.SERIE, 1);
    if (!of_type(first) || series > last_series) break;
    // The series' documents of the number range, in number order.
    d->seek(type + series + base::str(c.P_NUM1, 6), true);
    for (; !d->eof() && !walk.stopped(); d->skip(1)) {
      const DesgloseRecord l = line_of(*d);
      if (!of_type(l) || base::padr(l.SERIE, 1) != series || l.NUMALB > c.P_NUM2) break;
      const std::string message = "Albarán "_cp + l.SERIE + number_text(l.NUMALB);
      walk.read([&] { return message; });
      // The index key has already fixed the type, so only the pending or received choice is left
      // to test.
      if (!FILTROREC(c, l)) continue;
      movement_columns(s, l, kind_of(l) == DocumentKind::kSupplierNote, true);
      walk.print(message);
    }
    // Jumps over the series' documents above P_NUM2. Staying on them would make the outer loop
    // find the same series again and never move on.
    d->seek(ui::SIGCOD(type + series), true);
  }
  printing::TOT_GENE(s);
  return walk.run();
}

ListingRun LIS_MOV4(ui::Session& s, const ListingConditions& c) {
  ui::RoutineFrame frame(s, "LIS_MOV4");
  start_listing(s, "LISTADO DE MOVIMIENTOS DE ALMACEN (POR Nº ENTIDAD / FECHA)");
  columns(s, kWide, kWideMask, kNarrow4, kNarrowMask);
  Groups by_account;
  by_account.order = 4;
  by_account.key = &DesgloseRecord::ENTIDAD;
  by_account.first = base::padr(c.P_CLI1, kAccountKeyWidth);
  by_account.past = [last = c.P_CLI2](const std::string& account) {
    return base::compare_text(account, last) > 0;
  };
  by_account.title = [&s](const DesgloseRecord& l) {
    // NOMCLIMOV returns with DESGLOSE selected, so the walk goes on undisturbed. An account that
    // is not in CLIENTES gives a blank name.
    const std::string name = NOMCLIMOV(s, l.ENTIDAD);
    return "ENTIDAD [" + base::rtrim(l.ENTIDAD) + "] :" + name;
  };
  by_account.message = [](const DesgloseRecord& l) {
    return "Entidad " + l.ENTIDAD + "  Alb. " + l.SERIE + number_text(l.NUMALB);
  };
  by_account.columns = [&s](const DesgloseRecord& l) {
    const DocumentKind k = kind_of(l);
    // An inventory count has no account: its lines show no quantities or amounts.
    movement_columns(s, l, k == DocumentKind::kSupplierNote, k != DocumentKind::kInventory);
  };
  return grouped_listing(s, c, by_account);
}

// --- the screen --------------------------------------------------------------------------------

void PAN_LIST(ui::Session& s) {
  console::Screen& screen = s.screen();
  ui::ColorGuard colour(screen);
  screen.set_color(s.palette(1));
  screen.clear();
  screen.box(2, 0, 22, 79, base::utf8_to_cp850("╔═╗║╝═╚║"), ' ');
  // One joint, 78 dashes and the other joint make the 80 columns of the box. The row parts the
  // order menu above from the conditions below, which SEL_COND clears and redraws on its own.
  screen.write(10, 0, base::utf8_to_cp850("╠") + base::replicate(base::utf8_to_cp850("═"), 78) +
                          base::utf8_to_cp850("╣"));
  screen.set_color(s.palette(8, "W+/N"));
  ui::CENTRAR(s, "LISTADOS DE ALMACEN", 1);
  ui::CENTRAR(s, "TIPO DE ORDENAMIENTO", 3);
  ui::CENTRAR(s, "CONDICIONES DE IMPRESION", 11);
}

bool SEL_TIPO(ui::Session& s, ListingConditions& c) {
  ui::PRINTMENS(
      s, "Especifique el tipo de ordenamiento con ayuda de las flechas y la tecla <INTRO>");
  std::vector<ui::MenuPrompt> prompts;
  for (std::size_t k = 0; k < kOrders.size(); ++k)
    prompts.push_back({5 + static_cast<int>(k), 10, base::utf8_to_cp850(kOrders[k]), ""});
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(s.palette(1));
  // The bar starts on the order chosen last time. Leaving the menu gives 0, and P_ORDEN is then
  // kept as it was.
  const int chosen = ui::light_bar_menu(s, prompts, c.P_ORDEN);
  if (chosen == 0) return false;
  c.P_ORDEN = chosen;
  return true;
}

// False means Esc was pressed in the form and the caller goes back to the order menu. True means
// the form should be shown again, whether a listing was printed or no device was chosen.
bool SEL_COND(ui::Session& s, ListingConditions& c) {
  ui::RoutineFrame frame(s, "SEL_COND");
  console::Screen& screen = s.screen();
  ui::PRINTMENS(s, "Especifique las condiciones del listado.");
  ConditionsForm f(c);
  const int order = c.P_ORDEN;
  ui::ColorGuard colour(screen);
  screen.set_color(s.palette(1));
  screen.clear(12, 1, 21, 78);
  ui::CLEAR_GETS(s);
  // A label at column 7; returns the column after it and a blank, where a field follows.
  const auto label = [&](int row, const char* text) {
    // Puts the field colour back after each label, since labels and fields alternate below.
    ui::ColorGuard keep(screen);
    screen.set_color(s.palette(1));
    const std::string cp = base::utf8_to_cp850(text);
    screen.write(row, 7, cp);
    // The converted text has one byte per column, so its size is its width: "Listado Resumido
    // (S/N) " has 23 characters and its field starts at 7 + 23 + 1 = 31.
    return 7 + static_cast<int>(cp.size()) + 1;
  };
  screen.set_color(s.palette(5, "N/W"));
  const ui::Validation article = [&s](const base::Value& v, bool) {
    return masters::VARTIC(s, v.text_or_empty(), false, 1);
  };
  const ui::Validation account = [&s](const base::Value& v, bool) {
    return masters::VENTIDAD(s, v.text_or_empty(), masters::EntityCheck().unchecked());
  };
  // On F1 the look-up types the chosen code and returns false, so the field is not yet accepted;
  // without F1 it lets the field pass.
  const ui::Validation types = [&s](const base::Value&, bool) { return VFIL_MOVI(s); };
  switch (order) {
    case 1:
      label(14, "Rango de Artículos [               ,               ]");
      // The field columns are fixed to fall inside the label's brackets: 7 plus the 20 characters
      // up to "[" is 27, and 15 columns and a comma later the second field starts at 43. Changing
      // the label means moving both.
      ui::GET(s, 14, 27, f.P_REF1, "P_REF1", "@!", article);
      ui::GET(s, 14, 43, f.P_REF2, "P_REF2", "@!", article);
      break;
    case 3:
      label(14, "Rango de Albaranes [        ,        ]   Series [ - ]");
      ui::GET(s, 14, 27, f.P_NUM1, "P_NUM1", "999999");
      ui::GET(s, 14, 36, f.P_NUM2, "P_NUM2", "999999");
      ui::GET(s, 14, 56, f.P_SER1, "P_SER1", "!");
      ui::GET(s, 14, 58, f.P_SER2, "P_SER2", "!");
      break;
    case 4:
      label(14, "Rango de Entidades [        ,        ]");
      ui::GET(s, 14, 27, f.P_CLI1, "P_CLI1", "@!", account);
      ui::GET(s, 14, 36, f.P_CLI2, "P_CLI2", "@!", account);
      break;
    default:
      break;
  }
  // Listing 3 goes by document number within one type, so it asks for no dates and for one type
  // letter, where the others take a string of several.
  if (order != 3) {
    label(15, "Rango de Fechas    [        ,        ]");
    ui::GET(s, 15, 27, f.P_FEC1, "P_FEC1");
    ui::GET(s, 15, 36, f.P_FEC2, "P_FEC2");
    const int col = label(16, "Tipos de Movimientos (-1247- <F1> muestra lista) ");
    ui::GET(s, 16, col, f.P_FILTROTI, "P_FILTROTI", "@!", types);
  } else {
    const int col = label(16, "Tipo de Movimientos (-1247- <F1> muestra lista) ");
    ui::GET(s, 16, col, f.XTIPO, "XTIPO", "!", types);
  }
  label(18, "Fecha del listado:");
  ui::GET(s, 18, 26, f.P_FECHABAL, "P_FECHABAL");
  const int pending_col = label(19, "Incluir (P)endientes (R)ecibidos o (T)odos (PRT)");
  ui::GET(s, 19, pending_col, f.P_SOLOPEND, "P_SOLOPEND", "!", one_of("PRT"));
  if (order == 2 || order == 3) {
    const int summary_col = label(20, "Listado Resumido (S/N) ");
    ui::GET(s, 20, summary_col, f.P_RESU, "P_RESU", "!", one_of("SN"));
  }
  ui::FUNCION(s, {1});
  ui::READ(s);
  ui::FUNCION(s);
  // Tested before store, so that Esc leaves the conditions of the previous round as they were.
  if (s.keyboard().last_key() == key::kEsc) return false;
  f.store(c);
  if (order == 3) {
    // XFILTRO, P_ALB1 and P_ALB2 are not typed but worked out from the stored fields, so this must
    // follow store. Series "A" and number 42 give "A/    42" for the title.
    c.XFILTRO = c.XTIPO;
    c.P_ALB1 = base::padr(c.P_SER1, 1) + "/" + base::str(c.P_NUM1, 6);
    c.P_ALB2 = base::padr(c.P_SER2, 1) + "/" + base::str(c.P_NUM2, 6);
  } else {
    c.XFILTRO = base::rtrim(c.P_FILTROTI);
  }
  // With no device chosen nothing is printed, but the conditions are already stored, so the form
  // comes back with them filled in.
  if (!printing::ACTIVAIMP(s, printing::JobStart{printing::JobKind::kListing, 0, ""})) {
    ui::BOR2FINAL(s);  // the device list's help goes with it
    return true;
  }
  {
    // A listing cut short by an error is not delivered.
    const base::ScopeFail drop([&s] { printing::drop_output(s); });
    switch (order) {
      case 1: LIS_MOV1(s, c); break;
      case 2: LIS_MOV2(s, c); break;
      case 3: LIS_MOV3(s, c); break;
      default: LIS_MOV4(s, c); break;
    }
  }
  // Reached when the listing returns, also after an Esc, so a stopped listing is closed like a
  // complete one; an exception skips it.
  printing::APAGAIMP(s);
  ui::BOR2FINAL(s);  // the device list's help, which the listing on the screen brings back
  return true;
}

void LIS_MOVI(ui::Session& s) {
  ui::RoutineFrame frame(s, "LIS_MOVI");
  // Made once per visit, outside both loops, so that the ranges and filters typed for one listing
  // are offered again for the next, even under another order.
  ListingConditions c = default_conditions(s);
  for (;;) {
    PAN_LIST(s);
    if (!SEL_TIPO(s, c)) break;
    // The work is done in the condition: the form repeats after each listing until Esc, and then
    // the frame and the order menu are drawn again.
    while (SEL_COND(s, c)) {
    }
  }
  // The look-ups may have left another area selected, while the journal that opens this screen
  // needs DESGLOSE selected for its next key.
  s.tables().select(data::kAreaDesglose);
}

}  // namespace stock
