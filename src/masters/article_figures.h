#ifndef MASTERS_ARTICLE_FIGURES_H
#define MASTERS_ARTICLE_FIGURES_H

// An article's stock figures as its document lines give them: the one computation behind the
// statistics recomputation of the articles screen and the rebuild of an article when lines
// are saved.  Tables: DESGLOSE (area 37, order 2 "numref+dtoi(fecha)": by date), ARTIC.
//
// By the line's kind (TIPO):
//   "1" received: ENTRADAS, VALENT and STOCKREAL grow; not received: PENDENT grows;
//   "2" delivered, or "4": SALIDAS, VALSAL grow and STOCKREAL falls; "2" not delivered:
//       PENDSAL grows;
//   "7" an inventory count: FECHA and INICIAL take the line's date and quantity, and
//       STOCKREAL restarts at the count (later lines go on from it).
// The values are the lines' net amounts (quantity x price less the discount, to whole units).

#include <cstdint>
#include <functional>
#include <string_view>

#include "data/store.h"
#include "platform/base/dates.h"
#include "platform/table/workarea.h"

namespace masters {

struct ArticleFigures {
  double ENTRADAS = 0, SALIDAS = 0, PENDENT = 0, PENDSAL = 0, INICIAL = 0, VALSAL = 0,
         VALENT = 0, STOCKREAL = 0;
  base::Date FECHA;
  friend bool operator==(const ArticleFigures&, const ArticleFigures&) = default;
};

// The figures of the article `reference` from its lines, each line read once through the
// index, rounded to the two decimals of the article's fields.  `on_line(recno)` is called for
// every line read.  DESGLOSE keeps its order and record; all zero when it is not open.
ArticleFigures figures_from_lines(data::Store& s, std::string_view reference,
                                  const std::function<void(uint32_t recno)>& on_line = {});

// Writes the nine figures into the current record of `artic` (opened as ARTIC).
void put_figures(table::WorkArea& artic, const ArticleFigures& f);

}  // namespace masters

#endif
