#ifndef MASTERS_ARTICLES_H
#define MASTERS_ARTICLES_H

// The article file ("FICHERO DE ARTICULOS DE " + company name): one maintenance screen over
// ARTIC (work area 33, order 1 REFEREN, order 2 UPPER(DESCRIP)) with its three batch
// operations, and the recomputation of an article's warehouse statistics from its movement
// lines (DESGLOSE, work area 37, order 2 "numref+dtoi(fecha)").
//
// Keys of the command loop: PgUp/PgDn previous/next record, Enter edit, F2 listings
// (article_listings.h), F3 add, F4 delete, F5 recompute the article shown, F7
// search, F8 percentage update of sale prices over a range, F9 recompute a range, F10 back
// to the menu.  The form: F1 the supplier list, F10 accepts, Esc abandons.
//
// The statistics fields are never typed: the document lines keep them up to date as they
// are saved, and AJU_ARTI rebuilds them from the lines.  Both batch operations check for Esc
// between articles and stop after the current one; the price update commits the tables when
// it ends or stops.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/value.h"
#include "ui/edit_buffer.h"

namespace ui {
class Session;
}

namespace masters {

// The state of the article screen, private to it and its routines.
struct ArticleScreen {
  ui::EditBuffer x;      // XREFEREN ... XSTOCKPREV, XDESPRO_1, XDESPRO_2
  bool NUEVO = false;
  uint32_t NUMREC = 0;
  int INDICE = 1;
  int ULTTECLA = 0;
  int P_TECLA = 0;       // the key that ended the last form
  int last_order = 1;    // the option of the order menu chosen the previous time
};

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

// Entry from the main menu: area 33, order 1, on the first record when at the end.
void ACT_ARTI(ui::Session& s);
void CON_ARTI(ui::Session& s, ArticleScreen& scr);
void PAN_ARTI(ui::Session& s);
// The current record into the buffer, with the supplier names and the expected stock.
void LEE_ARTI(ui::Session& s, ArticleScreen& scr);
// Shows the buffer; with `edit` runs the form.  Either way area 33 ends on order INDICE and
// record NUMREC.
void GET_ARTI(ui::Session& s, ArticleScreen& scr, bool edit = true);
// The typed fields into the current record (never the statistics), then a commit.
void GRB_ARTI(ui::Session& s, ArticleScreen& scr);
// The blank buffer of a new article; NUEVO := true.  The record position stays.
void BOR_ARTI(ui::Session& s, ArticleScreen& scr);
// Deletes the current article after the confirmation (two lines when it has movements).
void DEL_ARTI(ui::Session& s, ArticleScreen& scr);
// The record browser by reference and description; true when it was shown.
bool BUS_ARTI(ui::Session& s, ArticleScreen& scr);

// Validation of the reference field.
bool VART_REF1(ui::Session& s, ArticleScreen& scr, std::string_view reference);
// True when a movement line has this reference.  The selected work area is put back.
bool ARTTIENEMO(ui::Session& s, std::string_view reference);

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
