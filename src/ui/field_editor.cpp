/*
 * Edits one value as text under a picture. start() and reload() first derive kind_ and mask_ from
 * the value and the template, then fill buffer_ to the length of the mask, so one index serves
 * both. edit_key() sorts keys into cursor moves, deletions and type_char(), which look at mask_ to
 * find the positions that take a character. Edits end in touch(), which marks the field changed
 * and ends the pending clearing. value() and bad_date() read buffer_ back. start() has to come
 * before any key.
 */
#include "ui/field_editor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"

namespace ui {

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// Letters of the "A" and "N" template positions: ASCII letters and the CP850 letters above
// 127.
bool is_letter(unsigned char c) { return std::isalpha(c) != 0 || c >= 128; }

// The template of a number field without one: 10 digits, or 2 decimals more for a number
// with a fraction (as TRANSFORM shows a number without template).
std::string number_mask(double x) {
  // 8.5 differs from its whole part 8 and gets the mask with decimals; 8.0 gets the ten digits.
  return x != std::trunc(x) ? "9999999999.99" : "9999999999";
}

}  // namespace

FieldEditor::FieldEditor(base::Picture picture) : picture_(std::move(picture)) {}

std::string FieldEditor::display_text(const base::Value& value) const {
  if (value.is_number() && picture_.tmpl.empty()) {
    // The mask goes into a copy, so picture_ keeps its empty template and the next value can get a
    // different one.
    base::Picture p = picture_;
    p.tmpl = number_mask(value.number());
    return base::transform_number(value.number(), p);
  }
  return base::transform(value, picture_);
}

// Has to run before fill_from(), which relies on the kind_ and mask_ set here.
void FieldEditor::layout_for(const base::Value& v) {
  const std::string& tmpl = picture_.tmpl;
  dec_point_ = -1;
  switch (v.type()) {
    case base::ValueType::kNumber: {
      kind_ = Kind::kNumber;
      mask_ = !tmpl.empty() ? tmpl : number_mask(v.number());
      const std::size_t dot = mask_.find('.');
      dec_point_ = dot == std::string::npos ? -1 : static_cast<int>(dot);
      break;
    }
    case base::ValueType::kDate:
      kind_ = Kind::kDate;
      mask_ = base::dtoc(base::Date{});
      // The empty date shows blanks where digits belong. Turning them into '9' makes those the
      // positions to type in, while the separators stay fixed.
      for (char& c : mask_) c = c == ' ' ? '9' : c;
      break;
    case base::ValueType::kLogical:
      kind_ = Kind::kLogical;
      mask_ = !tmpl.empty() && base::upper_char(tmpl[0]) == 'Y' ? "Y" : "L";
      break;
    default:
      kind_ = Kind::kText;
      // Without a template the mask is as long as the text, so the text cannot grow and an empty
      // one has no position to type into.
      mask_ = !tmpl.empty() ? tmpl
                            : std::string(v.text_or_empty().size(), picture_.upper() ? '!' : 'X');
      break;
  }
}

void FieldEditor::fill_from(const base::Value& v) {
  switch (kind_) {
    case Kind::kNumber: {
      base::Picture digits;
      digits.tmpl = mask_;
      buffer_ = base::transform_number(v.number_or_zero(), digits);
      // The index functions count by the mask, so the buffer must have exactly its length.
      buffer_.resize(mask_.size(), ' ');
      return;
    }
    case Kind::kDate:
      buffer_ = base::dtoc(v.date_or_empty());
      return;
    case Kind::kLogical:
      if (mask_ == "Y") {
        buffer_ = v.logical_or_false() ? "Y" : "N";
      } else {
        buffer_ = v.logical_or_false() ? "T" : "F";
      }
      return;
    case Kind::kText:
      break;
  }
  // The whole text, also of a scrolling field (only its window is shown).
  base::Picture whole = picture_;
  whole.width_limit = -1;
  buffer_ = base::transform_text(v.text_or_empty(), whole);
  buffer_.resize(mask_.size(), ' ');
}

void FieldEditor::start(const base::Value& value) {
  layout_for(value);
  fill_from(value);
  changed_ = false;
  clear_armed_ = picture_.clear_first() || kind_ == Kind::kNumber;
  // With nothing editable first_editable() gives -1; the cursor then rests on 0.
  pos_ = std::max(first_editable(), 0);
}

// Unlike start(), this leaves clear_armed_ alone: a clearing still pending after cursor keys stays
// pending, and one spent by an edit stays spent.
void FieldEditor::reload(const base::Value& value) {
  layout_for(value);
  fill_from(value);
  changed_ = false;
  if (!editable(pos_)) pos_ = std::max(first_editable(), 0);
}

// An index outside the mask is simply not editable, so callers may probe -1 or one past the end
// without a check of their own.
bool FieldEditor::editable(int i) const {
  if (i < 0 || i >= static_cast<int>(mask_.size())) return false;
  const char m = mask_[static_cast<std::size_t>(i)];
  switch (kind_) {
    case Kind::kNumber: return base::is_digit_slot(m);
    case Kind::kDate: return m == '9';
    case Kind::kLogical: return true;
    case Kind::kText: return base::is_text_slot(m);
  }
  return false;
}

int FieldEditor::first_editable() const { return next_editable(-1); }

int FieldEditor::last_editable() const { return prev_editable(static_cast<int>(mask_.size())); }

int FieldEditor::next_editable(int i) const {
  for (int j = i + 1; j < static_cast<int>(mask_.size()); ++j) {
    if (editable(j)) return j;
  }
  return -1;
}

int FieldEditor::prev_editable(int i) const {
  for (int j = i - 1; j >= 0; --j) {
    if (editable(j)) return j;
  }
  return -1;
}

// The run ends at the first fixed character: in "99-99" position 0 gives 1. Deleting and inserting
// shift within one run, so characters do not move across the separator.
int FieldEditor::run_end(int i) const {
  while (editable(i + 1)) ++i;
  return i;
}

// Tells whether position i takes c, and puts the form to write into `stored`, upper-cased where
// the kind, the template or the picture asks for it. `stored` means something only when the result
// is true.
bool FieldEditor::accepts(unsigned char c, int i, char& stored) const {
  if (!editable(i)) return false;
  const char m = base::upper_char(mask_[static_cast<std::size_t>(i)]);
  const char ch = static_cast<char>(c);
  const char up = base::upper_char(ch);
  stored = ch;
  switch (kind_) {
    case Kind::kNumber:
      // The minus is taken at any digit position, not just the first; number_value() decides what
      // counts as a sign.
      return is_digit(c) || ch == '-' || (m == '#' && (ch == ' ' || ch == '+'));
    case Kind::kDate:
      return is_digit(c);
    case Kind::kLogical:
      stored = up;
      return m == 'Y' ? (up == 'Y' || up == 'N')
                      : (up == 'T' || up == 'F' || up == 'Y' || up == 'N');
    case Kind::kText:
      break;
  }
  bool ok = true;
  switch (m) {
    case '9': ok = is_digit(c); break;
    case '#': ok = is_digit(c) || ch == ' ' || ch == '+' || ch == '-'; break;
    case 'A': ok = is_letter(c); break;
    case 'N': ok = is_letter(c) || is_digit(c); break;
    case 'L': ok = up == 'T' || up == 'F' || up == 'Y' || up == 'N'; break;
    case 'Y': ok = up == 'Y' || up == 'N'; break;
    default: break;
  }
  if (picture_.upper() || m == '!' || m == 'L' || m == 'Y') stored = up;
  return ok;
}

bool FieldEditor::bad_date() const {
  if (kind_ != Kind::kDate) return false;
  const bool digits = std::any_of(buffer_.begin(), buffer_.end(),
                                  [](char c) { return is_digit(static_cast<unsigned char>(c)); });
  // A buffer without digits is the empty date and passes; only one with digits that ctod() turns
  // into an empty date is bad.
  return digits && base::ctod(buffer_).empty();
}

// Builds a plain number text and hands it to val(). Fixed characters are left out, so " 1,234"
// under "99,999" is read as 1234.
double FieldEditor::number_value() const {
  const int int_end = dec_point_ >= 0 ? dec_point_ : static_cast<int>(buffer_.size());
  // The integer positions as VAL reads them: blanks, a sign, digits up to the first other
  // character.
  std::string integer;
  for (int i = 0; i < int_end; ++i) {
    if (editable(i)) integer += buffer_[static_cast<std::size_t>(i)];
  }
  // An all-blank integer part gives npos, which skips the sign and the digits below, and "0"
  // stands in for it: "   .3" becomes "0.3".
  std::size_t k = integer.find_first_not_of(' ');
  bool minus = false;
  if (k != std::string::npos && (integer[k] == '-' || integer[k] == '+')) {
    minus = integer[k] == '-';
    ++k;
  }
  std::string digits;
  while (k < integer.size() && is_digit(static_cast<unsigned char>(integer[k]))) digits += integer[k++];
  // The decimals from the first one up to the first blank.
  std::string fraction;
  if (dec_point_ >= 0) {
    // The walk goes from slot to slot and ends at the first non-digit, so "8. 5" has no decimals.
    for (int i = next_editable(dec_point_); i >= 0; i = next_editable(i)) {
      const char c = buffer_[static_cast<std::size_t>(i)];
      if (!is_digit(static_cast<unsigned char>(c))) break;
      fraction += c;
    }
  }
  std::string number = minus ? "-" : "";
  number += digits.empty() ? "0" : digits;
  if (!fraction.empty()) number += "." + fraction;
  return base::val(number);
}

base::Value FieldEditor::value(const base::Value& old) const {
  switch (kind_) {
    case Kind::kNumber:
      return base::Value(number_value());
    case Kind::kDate:
      return base::Value(base::ctod(buffer_));
    case Kind::kLogical:
      return base::Value(!buffer_.empty() && (buffer_[0] == 'T' || buffer_[0] == 'Y'));
    case Kind::kText:
      break;
  }
  // The characters of the slots (the template's other characters are only shown); a
  // template narrower than the value edits its first characters and the rest stays.
  std::string text;
  for (int i = 0; i < static_cast<int>(buffer_.size()); ++i) {
    if (editable(i)) text += buffer_[static_cast<std::size_t>(i)];
  }
  const std::string before = old.text_or_empty();
  // Under "XX" the old value "abcd" edited to "zb" comes back as "zbcd".
  if (before.size() > text.size()) text += before.substr(text.size());
  return base::Value(std::move(text));
}

void FieldEditor::touch() {
  changed_ = true;
  clear_armed_ = false;
}

void FieldEditor::blank_all() {
  for (int i = 0; i < static_cast<int>(buffer_.size()); ++i) {
    if (editable(i)) buffer_[static_cast<std::size_t>(i)] = ' ';
  }
}

void FieldEditor::home() { pos_ = std::max(first_editable(), 0); }

// The target is the position after the last non-blank character, held to the last slot. With "12
// " under "999999" the first press goes to 2; a second finds the cursor already there and goes to
// 5.
void FieldEditor::end() {
  const int last = last_editable();
  if (last < 0) return;
  int target = std::min(static_cast<int>(base::rtrim(buffer_).size()), last);
  // The target can fall on a fixed character; the slot before it is taken, or the first slot when
  // there is none before.
  if (!editable(target)) target = std::max(prev_editable(target), first_editable());
  pos_ = pos_ != target ? target : last;
}

void FieldEditor::right() {
  const int n = next_editable(pos_);
  if (n >= 0) pos_ = n;
}

void FieldEditor::left() {
  const int p = prev_editable(pos_);
  if (p >= 0) pos_ = p;
}

// Closes the gap inside the run and blanks its last position: deleting position 0 of "123-45"
// gives "23 -45".
void FieldEditor::delete_at(int i) {
  if (!editable(i)) return;
  const int e = run_end(i);
  for (int j = i; j < e; ++j) {
    buffer_[static_cast<std::size_t>(j)] = buffer_[static_cast<std::size_t>(j + 1)];
  }
  buffer_[static_cast<std::size_t>(e)] = ' ';
  touch();
}

void FieldEditor::del() { delete_at(pos_); }

// The previous slot may lie before a fixed character; the deletion then works in that earlier run.
void FieldEditor::backspace() {
  const int p = prev_editable(pos_);
  if (p < 0) return;
  pos_ = p;
  delete_at(p);
}

// The length is counted before anything is deleted, because each deletion shifts the text and
// brings in blanks. In "ab cd" from position 0 it is 3, two letters and a blank, which leaves "cd
// ".
void FieldEditor::del_word_right() {
  if (!editable(pos_)) return;
  const int e = run_end(pos_);
  int n = 0;
  while (pos_ + n <= e && buffer_[static_cast<std::size_t>(pos_ + n)] != ' ') ++n;
  while (pos_ + n <= e && buffer_[static_cast<std::size_t>(pos_ + n)] == ' ') ++n;
  for (int k = 0; k < n; ++k) delete_at(pos_);
}

// Blanks slots up to the end of the buffer, across fixed characters, where del_word_right() stops
// at the end of its run.
void FieldEditor::del_end() {
  for (int i = pos_; i < static_cast<int>(buffer_.size()); ++i) {
    if (editable(i)) buffer_[static_cast<std::size_t>(i)] = ' ';
  }
  touch();
}

void FieldEditor::to_decimals() {
  if (kind_ != Kind::kNumber) return;
  // A decimal key as the first edit counts as typing afresh, so the old digits must go before the
  // integer part is collected.
  if (clear_armed_) blank_all();
  // The integer part as it would be read (a sign and the digits before any blank),
  // right-aligned in its positions: what is shown is what is read.
  const int int_end = dec_point_ >= 0 ? dec_point_ : static_cast<int>(buffer_.size());
  std::vector<int> slots;
  std::string typed;
  for (int i = 0; i < int_end; ++i) {
    if (!editable(i)) continue;
    slots.push_back(i);
    typed += buffer_[static_cast<std::size_t>(i)];
  }
  std::string part;
  std::size_t k = typed.find_first_not_of(' ');
  if (k != std::string::npos && (typed[k] == '-' || typed[k] == '+')) part += typed[k++];
  while (k < typed.size() && is_digit(static_cast<unsigned char>(typed[k]))) part += typed[k++];
  if (part.size() > slots.size()) part.resize(slots.size());
  // With "7  8 " in five slots the part read is "7", so four blanks go before it and the 8 is
  // dropped.
  const std::size_t pad = slots.size() - part.size();
  for (std::size_t j = 0; j < slots.size(); ++j) {
    buffer_[static_cast<std::size_t>(slots[j])] = j < pad ? ' ' : part[j - pad];
  }
  const int target = dec_point_ >= 0 ? next_editable(dec_point_) : -1;
  pos_ = target >= 0 ? target : std::max(last_editable(), 0);
  touch();
}

FieldEditor::Typed FieldEditor::type_char(unsigned char c, bool insert) {
  if (kind_ == Kind::kNumber && (c == '.' || c == ',')) {
    to_decimals();
    return Typed::kTyped;
  }
  if (!has_positions()) return Typed::kRefused;
  // In a number field the clearing works wherever the cursor stands; in other kinds only on the
  // first position.
  const bool clearing = clear_armed_ && (kind_ == Kind::kNumber || pos_ == first_editable());
  if (clearing) pos_ = first_editable();
  char stored = 0;
  // Tested before the field is blanked, so a refused character does not wipe the old text.
  if (!accepts(c, pos_, stored)) return Typed::kRefused;
  if (clearing) blank_all();
  if (insert) {
    // Runs from the end of the run backwards so that no character is overwritten before it is
    // copied. The last one of the run falls out: 9 inserted at position 1 of "1234" gives "1923".
    for (int j = run_end(pos_); j > pos_; --j) {
      buffer_[static_cast<std::size_t>(j)] = buffer_[static_cast<std::size_t>(j - 1)];
    }
  }
  buffer_[static_cast<std::size_t>(pos_)] = stored;
  touch();
  const int n = next_editable(pos_);
  // The character is already stored here; the cursor stays on the last slot.
  if (n < 0) return Typed::kPastEnd;
  pos_ = n;
  return Typed::kTyped;
}

// Cursor and deleting keys report kTyped even when they had nothing to move or delete.
FieldEditor::Typed FieldEditor::edit_key(int code, bool insert) {
  namespace key = console::key;
  switch (code) {
    case key::kHome: home(); break;
    case key::kEnd: end(); break;
    case key::kRight: right(); break;
    case key::kLeft: left(); break;
    case key::kBackspace: backspace(); break;
    case key::kDel: del(); break;
    case key::kCtrlT: del_word_right(); break;
    case key::kCtrlY: del_end(); break;
    default:
      if (!key::is_character(code)) return Typed::kRefused;
      return type_char(static_cast<unsigned char>(code), insert);
  }
  return Typed::kTyped;
}

}  // namespace ui
