#ifndef UI_BROWSER_H
#define UI_BROWSER_H

// The record browser: the one pick-list over a table that the maintenance screens and the
// look-up fields use.  It shows two columns of the selected table (a code and a name) in a
// centred window of ten lines (rows 1-17), pages, jumps, positions by typed first letters and
// searches by a typed text (F7), and leaves the table on the chosen record.
//
//   int INDICE = 1;                          // the screen's own search order
//   ACT_BROW(s, INDICE, "referen", "descrip", "REFERENCIA       DESCRIPCION", 1, 2);
//   if (s.keyboard().last_key() != console::key::kEsc) ...   // a record was chosen
//
// Column expressions are compiled through the browsed work area (fields of the table and the
// Session's named values such as S_MAXNIVEL); they must give texts.  The condition of the
// range form is a predicate over the current record of the browsed area: nothing typed by
// the user is ever evaluated.
//
// Keys: Up, Down, Home, End, PgUp, PgDn, F7 (search; only with a column-1 order), Esc (leave),
// Enter (choose the line under the bar; nothing on a blank line), and the characters 32-176
// (type-ahead: the typed text, in capitals, is soft-sought in the current order; a browse
// with no order scans the table in record order for the first record whose column-1 value is
// not below the typed text).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/value.h"
#include "platform/console/screen.h"
#include "platform/expr/expr.h"

namespace table {
class WorkArea;
}

namespace ui {

class Session;

// A condition over the current record of the browsed table (true: shown and reachable).
using RecordCondition = std::function<bool()>;

// The state of one browse, shared by the browser's routines.
struct BrowseState {
  BrowseState(Session& session, table::WorkArea& work_area, int& indice,
              std::string_view varcol1, std::string_view varcol2, std::string_view titulo,
              int ind1, int ind2)
      : s(session), area(work_area), INDICE(indice), P_VARCOL1(varcol1), P_VARCOL2(varcol2),
        P_TITULO(titulo), IND_1(ind1), IND_2(ind2) {}

  Session& s;
  table::WorkArea& area;  // the browsed table
  int& INDICE;            // the caller's search order: which index the user searched on last

  std::string P_VARCOL1, P_VARCOL2;  // column expressions, upper case
  std::string P_TITULO;
  int IND_1 = 0, IND_2 = 0;          // orders searched for column 1 / 2; 0 = not searchable
  RecordCondition P_COND;            // empty: every record (the plain form)
  uint32_t P_TOP = 0, P_BOTT = 0;    // first and last record of the range
  int P_TIPOBRO = 0;                 // 0 whole table, 1 range form
  std::string P_VALCOL1, P_VALCOL2;  // the columns on the record current on entry
  int P_L1 = 0, P_L2 = 0;            // column widths
  int P_LIN = 0;                     // window width
  int P_X1 = 0, P_X2 = 0;            // window columns
  int P_C1 = 0, P_C2 = 0;            // screen columns of the two columns
  int P_Y1 = 1, P_Y2 = 17;           // window rows
  console::SavedRegion P_PAN;        // the screen under the window
  uint32_t P_REC = 0;                // record on the first data line
  int P_POSBAR = 1;                  // line of the bar, 1-10
  int ULTTECLA = 0;
  base::Value P_RESP;                // text read for an F7 search
  std::string P_CHAR;                // last typed character
  std::string XCADBUS;               // accumulated type-ahead text

  std::optional<expr::Expression> col1, col2;
  console::Attr normal = console::kDefaultAttr;
  console::Attr reverse = console::kInverseAttr;

  // The condition on the current record (always true in the plain form).
  bool cond() const { return !P_COND || P_COND(); }
  // The column values of the current record as texts.
  std::string value1();
  std::string value2();
};

// What a browse did: `shown` is false when the table had no record to show (nothing was
// drawn); `empty_value` is then the column-1 value evaluated on entry (a blank text).
struct BrowseOutcome {
  bool shown = false;
  std::string empty_value;
  int last_key = 0;  // the key that ended the browse (27 Esc, 13 Enter)
  // A record was chosen: the window was shown and not left with Esc.
  bool chosen() const { return shown && last_key != 27; }
};

// The plain form: the whole table in the order IND_1.
BrowseOutcome ACT_BROW(Session& s, int& INDICE, std::string_view P_VARCOL1,
                       std::string_view P_VARCOL2, std::string_view P_TITULO, int IND_1,
                       int IND_2);
// The range form: P_COND tells the records shown (empty: all), Home and End go to the
// records P_TOP and P_BOTT.
BrowseOutcome ACT_BROW(Session& s, int& INDICE, std::string_view P_VARCOL1,
                       std::string_view P_VARCOL2, std::string_view P_TITULO, int IND_1,
                       int IND_2, RecordCondition P_COND, uint32_t P_TOP, uint32_t P_BOTT);

// The browser as the validation of an input field.  When the field was left by F1 (last key
// Enter and code 1 waiting) or P_BUSCA is true: takes one key (the code 1), browses the table
// of area P_ZONA in order P_IND1 (only the block of keys beginning with P_SCOPE when that is
// given and not empty; no window when there is no such key), and unless P_BUSCA types the
// column-1 value of the chosen record into the keyboard; returns false (the field stays
// active).  Otherwise returns true.  The selected work area is put back either way.  A range
// without a condition shows the records whose key begins with P_SCOPE.
bool ZOLBROW(Session& s, int& INDICE, bool P_BUSCA, int P_ZONA, std::string_view P_CAMPO1,
             std::string_view P_CAMPO2, std::string_view P_TITULO, int P_IND1, int P_IND2,
             std::string_view P_SCOPE = {}, RecordCondition P_COND = {});

// The block of records whose key in the current order begins with `prefix`: false (first and
// last 0) when there is none.
bool TOPYBOT(Session& s, std::string_view prefix, uint32_t& first, uint32_t& last);

// B_PREFIX followed by the text (B_PREFIX is never set, so the text itself).
std::string B_TRANSFOR(const Session& s, std::string_view text);

// The first / last record of the browse: of the table, or P_TOP / P_BOTT in the range form.
void GOTOP(BrowseState& b);
void GOBOTT(BrowseState& b);

// Reads a search text in reverse colour at (row, col): type "D" a date (empty at first), "N"
// a number (0, picture of `width` nines), otherwise `width` blanks with picture "@!".  Puts
// the normal colour back and returns the value entered.
base::Value LEECAD(BrowseState& b, int width, int row, int col, std::string_view type);

// The window and its frame, the title, the search line and the legend.
void PAN_BROW(BrowseState& b);
// The ten data lines from record `rec`.
void PAG_BROW(BrowseState& b, uint32_t rec);
// The line under the bar, in reverse / normal colour (the table is left on its record).
void SEL_BROW(BrowseState& b);
void DSEL_BROW(BrowseState& b);

}  // namespace ui

#endif
