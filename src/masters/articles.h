#ifndef MASTERS_ARTICLES_H
#define MASTERS_ARTICLES_H

// The article file ("FICHERO DE ARTICULOS DE " + company name): one maintenance screen over
// ARTIC (work area 33, order 1 REFEREN, order 2 UPPER(DESCRIP)).  Its three batch operations
// (the price update and the recomputation of the statistics) are in article_batches.h.
//
// Keys of the command loop: PgUp/PgDn previous/next record, Enter edit, F2 listings
// (LIS_ARTI), F3 add, F4 delete, F5 recompute the article shown, F7 search, F8 percentage
// update of sale prices over a range, F9 recompute a range, F10 back to the menu.  The form:
// F1 the supplier list, F10 accepts, Esc abandons; a save checks the reference again, and a
// refused value or a write that fails brings the form back with what was typed.
//
// The statistics fields are never typed: the document lines keep them up to date as they
// are saved, and AJU_ARTI rebuilds them from the lines.
//
// The routines of the screen select area 33 and leave it selected; ARTTIENEMO puts back the
// area that was selected.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/records.h"
#include "platform/base/value.h"

namespace ui {
class Session;
}

namespace masters {

// The edit buffer: one value per field of ARTIC, named "X" + field name, of the field's type
// (the supplier codes hold their first S_MAXNIVEL characters), with the supplier names and
// the expected stock, which are only shown.
struct ArticleWork {
  base::Value XREFEREN, XDESCRIP, XPROVEE_1, XPROVEE_2, XUBICACION, XUNIDAD, XPRECIO1, XPRECIO2,
      XPRECIO3, XPRECOM1, XPRECOM2, XPRECOM3, XSTOCKMI, XSTOCKREAL, XENTRADAS, XSALIDAS,
      XVALENT, XVALSAL, XPENDENT, XPENDSAL, XINICIAL, XFECHA;
  base::Value XDESPRO_1, XDESPRO_2;  // the suppliers' names
  base::Value XSTOCKPREV;            // STOCKREAL + PENDENT - PENDSAL
};

// The state of the article screen, private to it and its routines.
struct ArticleScreen {
  ArticleWork x;
  bool NUEVO = false;
  uint32_t NUMREC = 0;
  int INDICE = 1;
  int ULTTECLA = 0;
  int P_TECLA = 0;       // the key that ended the last form
  int last_order = 1;    // the option of the order menu chosen the previous time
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
// The reference typed is still a valid one (VART_REF1) and each supplier is blank or a
// supplier on file; false (the refusal shown) when not.
bool VAL_ARTI(ui::Session& s, ArticleScreen& scr);
// The typed fields into the record NUMREC (never the statistics), or a new record appended
// whole when NUEVO, in one transaction.  False when a write failed (shown; nothing stays).
bool GRB_ARTI(ui::Session& s, ArticleScreen& scr);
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

}  // namespace masters

#endif
