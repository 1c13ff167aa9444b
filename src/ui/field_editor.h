#ifndef UI_FIELD_EDITOR_H
#define UI_FIELD_EDITOR_H

// The edit buffer of one input field: the text being edited, the cursor, what each position
// of the picture accepts, and the value read back from the text.  It knows no screen and no
// keyboard: the form reader (form_reader.h) feeds it keys and shows its text.
//
// The buffer of a value is what TRANSFORM shows for it (one picture parse for both), except
// that a scrolling field ("@Sn") holds its whole text and a number field its template alone.
//   - text: one buffer position per template character; the slot characters of the picture
//     take a character ("9" digits, "A" letters, "N" letters and digits, "!" any, upper
//     case, "#" digits, blanks and signs, "L"/"Y" the logical letters, "X" any); the other
//     template characters are shown and skipped.  Without template the whole text.
//   - number: the template's digit positions ("9", "#") take digits and "-" ("#" blanks and
//     "+" too); "." or "," typed anywhere moves to the decimals.  The number is read from
//     the text as it stands: the integer positions as VAL reads them (leading blanks, a
//     sign, digits up to the first blank or other character), then the decimals up to the
//     first blank.  "12   0" is 12, never 120.
//   - date: "dd-mm-yy", digits only; a buffer holding digits that make no date is a bad date.
//   - logical: one position, "T"/"F" ("Y"/"N" with a "Y" template).
// Starting the edit (start) puts the cursor on the first position and arms the clearing: in
// a number field, and in a text field with "@K" when the cursor is on its first position,
// the first character typed blanks the field first.  Cursor keys keep the clearing armed;
// any edit disarms it.

#include <string>

#include "platform/base/numbers.h"
#include "platform/base/value.h"

namespace ui {

class FieldEditor {
 public:
  enum class Kind { kText, kNumber, kDate, kLogical };
  enum class Typed { kRefused, kTyped, kPastEnd };

  explicit FieldEditor(base::Picture picture = {});

  const base::Picture& picture() const { return picture_; }
  // What a value shows with this picture when it is not being edited.
  std::string display_text(const base::Value& value) const;

  // Edits `value` afresh: buffer from it, cursor on the first position, unchanged, the
  // clearing armed.
  void start(const base::Value& value);
  // Buffer from `value` again (after the value was stored or changed by a hot key); the
  // cursor stays on its position when that still takes a character; unchanged.
  void reload(const base::Value& value);

  Kind kind() const { return kind_; }
  const std::string& text() const { return buffer_; }
  int pos() const { return pos_; }
  // The buffer was edited since start() or reload().
  bool changed() const { return changed_; }
  // A date buffer holding digits that make no date ("31-02-96", "12-  -  ").
  bool bad_date() const;
  // False for a buffer with no position to type into (an empty text).
  bool has_positions() const { return first_editable() >= 0; }
  // The value the buffer holds, of the type of the value edited.  `old` is the value before
  // (a text longer than the template keeps its characters past the template).
  base::Value value(const base::Value& old) const;

  // Cursor keys.
  void home();
  // First press: just after the last character typed; again: the last position.
  void end();
  void left();
  void right();
  // Editing keys.
  void backspace();
  void del();
  void del_word_right();
  void del_end();
  // A number field: the integer part typed so far right-aligned, the cursor on the first
  // decimal (on the last position when there are none).
  void to_decimals();
  // A printable character, inserted or overwriting as `insert` says ("." and "," in a number
  // field go to the decimals).  kPastEnd: it filled the last position.
  Typed type_char(unsigned char c, bool insert);
  // An editing key of the form reader (console::key codes): Home, End, Left, Right,
  // Backspace, Del, Ctrl-T (the word right of the cursor), Ctrl-Y (to the end) and the
  // printable characters.  kRefused for any other key and for a character the position
  // does not take.
  Typed edit_key(int code, bool insert);

 private:
  void layout_for(const base::Value& v);
  void fill_from(const base::Value& v);
  bool editable(int i) const;
  int first_editable() const;
  int last_editable() const;
  int next_editable(int i) const;
  int prev_editable(int i) const;
  // Last position of the run of editable positions that holds i.
  int run_end(int i) const;
  bool accepts(unsigned char c, int i, char& stored) const;
  void blank_all();
  void delete_at(int i);
  void touch();
  double number_value() const;

  base::Picture picture_;
  Kind kind_ = Kind::kText;
  std::string mask_;    // one template character per buffer position
  int dec_point_ = -1;  // position of the decimal point in a number mask
  std::string buffer_;
  int pos_ = 0;
  bool changed_ = false;
  bool clear_armed_ = false;
};

}  // namespace ui

#endif
