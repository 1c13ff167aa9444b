#ifndef SALES_LINE_EDITOR_H
#define SALES_LINE_EDITOR_H

// The line editor of a document screen: it edits the lines in dtemp (document_lines.h) on a
// window of screen rows inside the lines box (lines_box.h).  Keys: Up/Down line before/after
// (Down and Enter on the last field check the line first), PgUp/PgDn a window back/on,
// Home/End first/last line, Tab on the price the next of the article's three prices, F1 the
// article list, F4 deletes the line, F5/F6 back to the header (the caller decides), F10
// ends, Esc asks to cancel the document.  Nothing is written to DESGLOSE: the document's save
// does that.

#include <array>
#include <cstdint>
#include <string>

#include "platform/base/value.h"
#include "sales/document_work.h"
#include "sales/lines_box.h"

namespace sales {

// How the last line read ended (EVENTO), and so what the editor does next.
enum class LineEvent : int {
  kLastField = 0,  // Enter on the last field: as Down
  kEscape = 1,     // asks to cancel the document
  kUp = 2,
  kDown = 3,
  kPageUp = 4,
  kPageDown = 5,
  kHome = 6,
  kEnd = 7,
  kDeleteLine = 8,  // F4
  kFinish = 9,      // F10
  kHeader = 15,     // F5
  kLines = 16,      // F6
};

// The editor's state, private to one run of ACT_DESG: the window, the line being read (the
// form's variables) and the article's alternative prices.
struct LineEditor : LineWindow {
  uint32_t XREGACT = 1;        // dtemp record on the first row
  int XPOSBAR = 1;             // row of the bar, 1..X_NLINS
  uint32_t P_MOVIM = 1;        // record being edited
  LineEvent EVENTO = LineEvent::kLastField;
  int P_LIN = 0;               // screen row of the line being read
  base::Value XNUMREF, XDESCRI, XCANTIDAD, XPUNIT, XDESCUEN, XRECIB;
  std::string ONUMREF;         // the reference when the line was entered
  std::array<double, 3> P_PRE{};  // P_PRE1..P_PRE3: the alternative prices
  int P_QUEPRE = 1;            // the next one Tab offers
};

// Runs the editor on screen rows first_row..last_row: kCancel (the cancel confirmed),
// kHeader (F5), kLines (F6) or kFinish (F10).  The selected work area is put back.
EditEnd ACT_DESG(ui::Session& s, DocumentWork& doc, int first_row, int last_row);
// Reads window row `row` (the current dtemp record) as one form and sets EVENTO.
void GET_DESG(ui::Session& s, DocumentWork& doc, LineEditor& ed, int row);
// The keys bound during a line read (Up, Down, PgUp, PgDn, Home, End, Tab).
void TECLASEDI(ui::Session& s, LineEditor& ed, int key);
// The reference field's check.
bool VDESGNUMRE(ui::Session& s, DocumentWork& doc, LineEditor& ed);
// Shows the line net at (P_LIN, 71); accepts.
bool VNETO(ui::Session& s, LineEditor& ed);
// The check before moving down: a description without reference is refused.
bool VALLINASI(ui::Session& s, const LineEditor& ed);
// The line variables into the current dtemp record, XBRUTO following.
void GRB_DESG(ui::Session& s, DocumentWork& doc, LineEditor& ed);
// Deletes the current dtemp record (no confirmation), packs dtemp, keeps one empty line.
void ELI_DESG(ui::Session& s, DocumentWork& doc);

}  // namespace sales

#endif
