#ifndef SALES_INVOICE_NOTE_LIST_H
#define SALES_INVOICE_NOTE_LIST_H

// The note-list editor of an invoice of delivery notes: the notes on the invoice (XALBSSEL)
// in a box of five columns (number, date, gross, discounts, base) on a window of screen rows,
// with a bar.  Keys: Up/Down the note before/after, PgUp/PgDn a window back/on, Home/End the
// first/last note, F3 adds notes from the pick list of the customer's invoiceable notes
// (Enter or Space chooses one, F3 all, F4 none, F10 takes them, Esc leaves the list), F4
// takes the note under the bar off the invoice (it goes back to the pick list), F5 the
// instalments, F6 the invoice's data, F10 ends, Esc asks to cancel.  In the generation run F8
// and F9 (here and in the pick list) go to the previous and next customer.  With no note on
// the invoice the pick list opens by itself.
//
// Nothing is written: the invoice's save links the notes (invoice_links.h).  XBRUTO follows
// every change and the totals row is redrawn.

#include "sales/invoice_links.h"
#include "sales/invoice_work.h"
#include "sales/lines_box.h"

namespace sales {

// Where the generation run goes after the editor was left with Esc: nowhere (Esc alone ends
// the run), or to the previous or next customer (F8, F9).
enum class CustomerMove { kNone, kPrevious, kNext };

// The editor's state, private to one run of ACT_DFAC.
struct NoteListEditor : LineWindow {
  int XREGACT = 1;  // entry of XALBSSEL on the first row (1-based)
  int XPOSBAR = 1;  // row of the bar, 1..X_NLINS
  bool auto_open = false;
  PendingNotes pending;  // XALBSPEND and XALBSTITU
  // In the generation run: where F8/F9 ask to go (null outside the run).
  CustomerMove* move = nullptr;
};

// Runs the editor on rows first_row..last_row: kCancel (cancel confirmed, or a customer move
// of the run), kHeader (F5), kLines (F6) or kFinish (F10).  `move` is given by the
// generation run: F8/F9 are armed and say there where to go.  The selected area is kept.
EditEnd ACT_DFAC(ui::Session& s, InvoiceWork& doc, int first_row, int last_row,
                 CustomerMove* move = nullptr);
// The box from row `top` to row `bottom`, at column 1.
void PAN_DFAC(ui::Session& s, int top, int bottom);
// Entry `entry` (1-based) of XALBSSEL on window row `row`, in the current colour.
void LIN_DFAC(ui::Session& s, const InvoiceWork& doc, const LineWindow& w, int entry, int row);
// The empty row on window row `row`.
void BLA_DFAC(ui::Session& s, const LineWindow& w, int row);
// The window from entry `first` on.
void VER_DFAC(ui::Session& s, const InvoiceWork& doc, const LineWindow& w, int first);
// The box (8-18) and the first notes on rows first_row..last_row, for viewing.
void VERPANFAC(ui::Session& s, const InvoiceWork& doc, int first_row, int last_row);
// Adds the notes chosen in the pick list; false when the list was left with Esc.
bool ADD_DFAC(ui::Session& s, InvoiceWork& doc, NoteListEditor& ed);
// Takes the note under the bar off the invoice; it becomes choosable again.
void ELI_DFAC(ui::Session& s, InvoiceWork& doc, NoteListEditor& ed);

}  // namespace sales

#endif
