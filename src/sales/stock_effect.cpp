// The stock effect of document lines.  Tables: ARTIC (area 33, order 1), DESGLOSE (area 37,
// order 2 for the rebuild).

#include "sales/stock_effect.h"

#include <string>

#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "sales/document_work.h"
#include "sales/totals.h"
#include "ui/session.h"

namespace sales {
namespace {

using data::ArticRecord;
using data::DesgloseRecord;

// Keeps the article figures in step with document lines. A line is applied with factor 1 and
// undone with -1, both through AJU_DESG, which adds signed amounts to the ARTIC record. Inventory
// lines are the exception: AJUARTREAL recalculates the article's figures from its lines. Work on
// ARTIC is done under a guard that restores its place, and an unknown article or a closed table
// changes nothing.
constexpr int kReferenceWidth = 15;

// Seeks the article `reference` in ARTIC order 1: the area on it, or nullptr when there is
// none.  The caller keeps ARTIC's place.
table::WorkArea* find_article(ui::Session& s, std::string_view reference) {
  table::WorkArea* artic = artic_area_if(s);
  if (artic == nullptr) return nullptr;
  artic->set_order(1);
  if (!artic->seek(base::padr(reference, kReferenceWidth))) return nullptr;
  return artic;
}

// Adds to the stored value, so the same amount with the opposite sign takes it back.
void add(table::WorkArea& a, double ArticRecord::*figure, double amount) {
  data::put(a, figure, data::get(a, figure) + amount);
}

}  // namespace

// The stored text's first character is the kind's value; an empty text counts as a blank.
data::DocumentKind kind_of(std::string_view stored) {
  return static_cast<data::DocumentKind>(stored.empty() ? ' ' : stored[0]);
}

void AJU_DESG(ui::Session& s, int factor, data::DocumentKind kind, std::string_view reference,
              std::string_view received, double quantity, double amount, base::Date date,
              double unit_price) {
  // A count is not a movement to add, so factor, quantity and amount play no part here.
  if (kind == DocumentKind::kInventory) {
    AJUARTREAL(s, reference);
    return;
  }
  table::WorkArea* artic = artic_area_if(s);
  if (artic == nullptr) return;
  // Must stand before the search, which changes ARTIC's order and record.
  table::AreaGuard keep(s.tables(), *artic);
  if (find_article(s, reference) == nullptr) return;
  const double q = quantity * factor;
  const double v = amount * factor;
  // A line dated before the last inventory count is already inside the counted stock.
  const bool counts = data::get(*artic, &ArticRecord::FECHA) <= date;
  switch (kind) {
    case DocumentKind::kSupplierNote:
      // Goods not yet received move the pending quantity only: no entry, value, stock or purchase
      // price.
      if (received == "N") {
        add(*artic, &ArticRecord::PENDENT, q);
        return;
      }
      add(*artic, &ArticRecord::ENTRADAS, q);
      add(*artic, &ArticRecord::VALENT, v);
      if (counts) add(*artic, &ArticRecord::STOCKREAL, q);
      // A new purchase price pushes the older ones down, last first so none is overwritten: 100,
      // 90, 80 with a price of 120 become 120, 100, 90. Undoing a line leaves the prices as they
      // are.
      if (factor == 1 && data::get(*artic, &ArticRecord::PRECOM1) != unit_price) {
        data::put(*artic, &ArticRecord::PRECOM3, data::get(*artic, &ArticRecord::PRECOM2));
        data::put(*artic, &ArticRecord::PRECOM2, data::get(*artic, &ArticRecord::PRECOM1));
        data::put(*artic, &ArticRecord::PRECOM1, unit_price);
      }
      return;
    case DocumentKind::kCustomerNote:
    case DocumentKind::kInvoice:
      // The flag holds back customer notes only; an invoice line goes out whatever its flag.
      if (kind == DocumentKind::kCustomerNote && received == "N") {
        add(*artic, &ArticRecord::PENDSAL, q);
        return;
      }
      add(*artic, &ArticRecord::SALIDAS, q);
      add(*artic, &ArticRecord::VALSAL, v);
      // Outgoing goods lower the stock: 3 units applied give SALIDAS +3 and STOCKREAL -3, and
      // undoing them reverses both.
      if (counts) add(*artic, &ArticRecord::STOCKREAL, -q);
      return;
    default:
      return;
  }
}

// The value is worked out again from the line's own quantity, price and discount, so undoing an
// unchanged line removes the value it added.
void adjust_line(ui::Session& s, const DesgloseRecord& line, int factor) {
  AJU_DESG(s, factor, kind_of(line.TIPO), line.NUMREF, line.RECIBIDO, line.CANTIDAD,
           FDESGNETO(line.CANTIDAD, line.PUNIT, line.DESCUEN), line.FECHA, line.PUNIT);
}

void AJUSTA(ui::Session& s) {
  table::WorkArea* d = desglose_area_if(s);
  if (d != nullptr && !d->eof()) adjust_line(s, data::read<DesgloseRecord>(*d), 1);
}

// Works from the record as stored, so it has to run while that still holds the old values.
void DESAJUSTA(ui::Session& s) {
  table::WorkArea* d = desglose_area_if(s);
  if (d != nullptr && !d->eof()) adjust_line(s, data::read<DesgloseRecord>(*d), -1);
}

ArticleFigures article_figures_from_lines(ui::Session& s, std::string_view reference) {
  return masters::figures_from_lines(s, reference);
}

// An article not found gives the default figures, the same as a closed table.
ArticleFigures stored_article_figures(ui::Session& s, std::string_view reference) {
  ArticleFigures f;
  table::WorkArea* artic = artic_area_if(s);
  if (artic == nullptr) return f;
  table::AreaGuard keep(s.tables(), *artic);
  if (find_article(s, reference) == nullptr) return f;
  const ArticRecord a = data::read<ArticRecord>(*artic);
  f.ENTRADAS = a.ENTRADAS;
  f.SALIDAS = a.SALIDAS;
  f.PENDENT = a.PENDENT;
  f.PENDSAL = a.PENDSAL;
  f.INICIAL = a.INICIAL;
  f.VALSAL = a.VALSAL;
  f.VALENT = a.VALENT;
  f.STOCKREAL = a.STOCKREAL;
  f.FECHA = a.FECHA;
  return f;
}

void AJUARTREAL(ui::Session& s, std::string_view reference) {
  table::WorkArea* artic = artic_area_if(s);
  if (artic == nullptr) return;
  table::AreaGuard keep(s.tables(), *artic);
  if (find_article(s, reference) == nullptr) return;
  // The figures go into ARTIC's current record, so the recalculation must leave ARTIC on the
  // article found above.
  masters::put_figures(*artic, article_figures_from_lines(s, reference));
}

}  // namespace sales
