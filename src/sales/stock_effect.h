#ifndef SALES_STOCK_EFFECT_H
#define SALES_STOCK_EFFECT_H

// The stock bookkeeping of the article file: every document line that is written into or
// removed from DESGLOSE (work area 37) adjusts the figures of its article in ARTIC (work
// area 33, order 1 REFEREN) at once, and AJUARTREAL rebuilds one article from all its lines
// (DESGLOSE order 2 "numref+dtoi(fecha)", by date).
//
// By kind of document (the line's TIPO):
//   "1" supplier note   received: ENTRADAS, VALENT, and STOCKREAL when the line is not older
//                       than the last inventory (FECHA); the purchase prices shift when the
//                       line's price is new.  Not received: PENDENT.
//   "2" customer note   delivered: SALIDAS, VALSAL, and STOCKREAL (down) when not older than
//                       the last inventory.  Not delivered: PENDSAL.
//   "4" invoice         as a delivered customer line, whatever its flag.
//   "7" inventory       the article is rebuilt from its lines.
// A line whose reference is no article ("*" text lines) changes nothing.  None of these
// changes the selected work area or the place of ARTIC and DESGLOSE.

#include <string_view>

#include "data/records.h"
#include "masters/article_figures.h"
#include "platform/base/dates.h"

namespace ui {
class Session;
}

namespace sales {

// The nine figures AJUARTREAL rebuilds (computed by the articles' recomputation).
using masters::ArticleFigures;

// The kind of a stored TIPOALB / TIPO (an unknown letter is a kind no routine acts on).
data::DocumentKind kind_of(std::string_view stored);

// Applies (factor +1) or undoes (-1) the stock effect of one line on the article
// `reference`.  Nothing happens when no article has that reference.
void AJU_DESG(ui::Session& s, int factor, data::DocumentKind kind, std::string_view reference,
              std::string_view received, double quantity, double amount, base::Date date,
              double unit_price);
// AJU_DESG of the line `line` (its net from its quantity, price and discount).
void adjust_line(ui::Session& s, const data::DesgloseRecord& line, int factor);

// AJU_DESG of the current DESGLOSE record with factor +1 / -1.
void AJUSTA(ui::Session& s);
void DESAJUSTA(ui::Session& s);

// The figures of the article `reference` computed from its lines (to the two decimals of
// their fields), without writing them.
ArticleFigures article_figures_from_lines(ui::Session& s, std::string_view reference);
// The figures stored in the article `reference` (all zero when there is none).
ArticleFigures stored_article_figures(ui::Session& s, std::string_view reference);

// Rebuilds the nine figures of the article `reference` from its lines and writes them.
// Nothing happens when no article has that reference.
void AJUARTREAL(ui::Session& s, std::string_view reference);

}  // namespace sales

#endif
