#ifndef UI_FORM_READER_H
#define UI_FORM_READER_H

// The form reader that runs every data-entry screen.
//
// A screen places its labelled input fields ("@ row, col SAY ... GET ...": SAY, GET,
// SAY_GET) into the Session's GETLIST and hands them to READMODAL, which lets the user move
// between them and edit them until the form ends.  Each field edits one value bound by
// reference (a variable of the screen's working set) through a picture:
//
//   "@!" letters upper case          "!" one upper-case character
//   "99999" digits / number width    "999.9", "999.99%": fixed decimals, "%" shown after
//   "##", "#": digits, blanks, signs "@S22": shown in 22 columns, scrolls inside them
//   "@!S15": upper case in 15 cols   "@K 999999", "@K@!", "@K!": the first key typed into
//                                    the unchanged field clears it first
//
// What each picture position accepts and how a value is read back from the text is the
// field editor's (field_editor.h).  A text field without template takes the width of its
// value; a number field types its digits from the left and shows the value right-aligned
// once left ("." or "," jumps to the decimals); a date field types "dd-mm-yy" and cannot be
// left holding an impossible date.  A field whose validation refuses its value is edited
// again as on entry: the first digit typed into a number field replaces the refused number.
// The field being edited shows in the enhanced colour of the colour current when it was
// placed, the others in its standard colour.
//
// Keys: Up (previous, no validation), Ctrl-Z (previous), Down / Ctrl-B (next), Enter (next;
// from the last field ends the form), Ctrl-Home (first field), PgUp / PgDn / Ctrl-W (end
// the form), Esc (undo the field and end at once), Ctrl-U (undo), Ins (insert/overwrite,
// kept for the whole program), Home, End, Left, Right, Backspace, Del, Ctrl-T (word),
// Ctrl-Y (to the end); typing past the last position leaves the field as Enter does.
// A hot key bound on the keyboard fires before the reader interprets its key: the changed
// field is stored first, the handler gets (caller of the screen routine that started the
// form, its line, the variable being read), the field is shown again from its value, and
// the form ends if the handler called request_form_end().

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/value.h"
#include "platform/console/color.h"
#include "ui/field_editor.h"

namespace console {
class Screen;
}

namespace ui {

class Session;

// Called with the field's value when it is left, and whether the user changed it; true
// accepts.  A false result keeps the cursor in the field (the routine shows any message).
using Validation = std::function<bool(const base::Value& value, bool changed)>;
// Called before the field is entered; false skips it.
using PreCondition = std::function<bool()>;

class GetField {
 public:
  // A nil value has no type to edit: RuntimeError.
  GetField(int row, int col, base::Value& var, std::string name, std::string picture,
           Validation validation, PreCondition pre_condition, console::Attr standard,
           console::Attr enhanced);

  int row() const { return row_; }
  int col() const { return col_; }
  const std::string& name() const { return name_; }
  const std::string& picture() const { return picture_; }
  base::Value& var() const { return *var_; }
  const Validation& validation() const { return validation_; }
  const PreCondition& pre_condition() const { return pre_condition_; }
  console::Attr standard_attr() const { return standard_; }
  console::Attr enhanced_attr() const { return enhanced_; }

  // Columns the field takes on the screen.
  int width() const;
  // What the field shows when it is not being edited (from its value).
  std::string display_text() const;
  // Shows the field: being edited, the visible part of the buffer in the enhanced colour
  // with the cursor on its position; otherwise display_text() in the standard colour.
  void show(console::Screen& screen) const;

  // --- edit state -----------------------------------------------------------------------
  // Takes the focus: the value remembered for undo and edited afresh (field_editor.h).
  void focus();
  void blur() { focused_ = false; }
  bool has_focus() const { return focused_; }
  FieldEditor& editor() { return editor_; }
  const FieldEditor& editor() const { return editor_; }
  // The user changed the field since it took the focus (stored or still in the buffer).
  bool changed() const { return stored_ || editor_.changed(); }
  // Stores the buffer into the value when it was edited; true when it stored.
  bool store();
  // Buffer from the value again (after a hot key); the cursor stays where it was.
  void update_buffer();
  // After a refused value: the field edited again as on entry, from the value it holds
  // (the first key typed into a number field clears it).  Undo still goes back to the
  // value the field had on entry.
  void edit_afresh();
  // Value back to what it was on focus, edited afresh from it, unchanged.
  void undo();

 private:
  int scroll_offset() const;

  int row_, col_;
  base::Value* var_;
  std::string name_;
  std::string picture_;
  FieldEditor editor_;  // holds the parsed picture
  Validation validation_;
  PreCondition pre_condition_;
  console::Attr standard_, enhanced_;

  bool focused_ = false;
  bool stored_ = false;  // a changed buffer was stored since the focus
  mutable int offset_ = 0;  // first buffer position shown in a scrolling field
  base::Value original_;
};

using FieldList = std::deque<GetField>;

// The reader's program-wide state (held by the Session).
struct ReaderState {
  FieldList GETLIST;          // the pending fields
  bool insert_mode = false;   // Ins; overwrite at program start
  std::string read_var;       // the variable being read
  bool updated = false;       // a field of the running form stored a changed value
  bool end_requested = false;  // a hot key asked the running form to end
  std::vector<int> firing;    // keys whose hot-key handler is running
};

// "@ row, col SAY text": writes text in the current standard colour.
void SAY(Session& s, int row, int col, std::string_view text);
// "@ row, col GET": adds a field to GETLIST, shows it and returns it (valid until GETLIST
// changes other than by adding).
GetField& GET(Session& s, int row, int col, base::Value& var, std::string_view name,
              std::string_view picture = {}, Validation validation = {},
              PreCondition pre_condition = {});
// "@ row, col SAY label GET ...": the label, and the field one column after its end.
GetField& SAY_GET(Session& s, int row, int col, std::string_view label, base::Value& var,
                  std::string_view name, std::string_view picture = {},
                  Validation validation = {}, PreCondition pre_condition = {});

// Runs the form; true when at least one field stored a changed value.  The cursor is left
// at row 23, column 0.
bool READMODAL(Session& s, FieldList& fields);
// On GETLIST, which stays as it is.  While the form runs GETLIST is empty, so a form started
// inside it (by a hot key or a validation) places and reads its own fields.
bool READMODAL(Session& s);
// READMODAL on GETLIST, which ends empty.
bool READ(Session& s);
// Empties GETLIST.
void CLEAR_GETS(Session& s);

// The name of the variable being read ("" outside a form).
std::string READVAR(const Session& s);
// For hot-key handlers: end the running form once the handler returns.
void request_form_end(Session& s);

// A validation with bounds: true when low <= value <= high (values of one type), no message.
bool RANGECHECK(const base::Value& value, bool changed, const base::Value& low,
                const base::Value& high);
// As a validation routine for a field.
Validation range_check(base::Value low, base::Value high);

}  // namespace ui

#endif
