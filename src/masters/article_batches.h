#ifndef MASTERS_ARTICLE_BATCHES_H
#define MASTERS_ARTICLE_BATCHES_H

// The batch operations of the article screen over a range of articles (ARTIC, area 33, by
// reference or by description): F8 the percentage update of sale prices, F5 and F9 the
// recomputation of the warehouse statistics of one article or of a range from its movement
// lines (DESGLOSE, area 37, order 2 "numref+dtoi(fecha)").
//
// Both check for Esc between articles and stop after the current one.  Each commits what it
// changed in one transaction per kBatchArticles articles and at its end: an operation cut
// short (Esc, a crash, a full disk) leaves whole batches done and the rest as it was.  The
// recomputation can simply be run again; the price update shows the reference of each
// article on the message line as it goes, so that it can be started again from the article
// after the last batch done.  They select area 33 and leave it selected.

#include <string_view>

#include "masters/articles.h"
#include "platform/base/value.h"

namespace ui {
class Session;
}

namespace masters {

// How many articles a batch operation changes between two commits.
inline constexpr int kBatchArticles = 100;

// The range of articles of a batch operation.
struct ArticleRange {
  int P_ORDEN = 0;        // 1 by reference, 2 by description, 0 none (Esc)
  base::Value P_VAL1;     // lower and upper bound: texts of 15 (order 1) or 40 (order 2)
  base::Value P_VAL2;
};

// The parameters of the price update.
struct PriceUpdate {
  base::Value XINCREMEN{0.0};     // percentage
  base::Value P_PRECIOS{"123"};   // which sale prices: the digits 1, 2, 3 it holds
  base::Value P_DECIM{0.0};       // decimals of the new prices, 0 to 2
};

// The order menu of the batch operations: 1, 2, or 0 after Esc.
int AJUORDEN(ui::Session& s, ArticleScreen& scr);
// Blank bounds of the width of the order, their labels and their two input fields (placed on
// GETLIST, not read).
void RANGOARTIC(ui::Session& s, ArticleRange& range);
// True when the current article of area 33 lies inside the range (its key in the range's
// order between the bounds, as texts of the same width).
bool in_range(ui::Session& s, const ArticleRange& range);

// F8: the percentage price update.
void PRE_ARTI(ui::Session& s, ArticleScreen& scr);
// Its parameter form; false after Esc.
bool AJUPARAMS(ui::Session& s, ArticleRange& range, PriceUpdate& prices);
// The update over the range; returns the number of articles changed.
int AJUEJEC(ui::Session& s, const ArticleRange& range, const PriceUpdate& prices);

// Rebuilds the statistics of the current article of area 33 from the movement lines of
// `reference`; returns the number of lines read.
long AJU_ARTI(ui::Session& s, std::string_view reference);
// F5: AJU_ARTI of the current article.
void AJU_UNO(ui::Session& s);
// F9: the recomputation over a range.
void AJU_ALMA(ui::Session& s, ArticleScreen& scr);
// Its parameter form (the range only); false after Esc.
bool AJUPAR2(ui::Session& s, ArticleRange& range);
// The recomputation over the range; returns the number of movement lines read.
long EJEAJU2(ui::Session& s, const ArticleRange& range);

}  // namespace masters

#endif
