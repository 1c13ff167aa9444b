#include "ui/form_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/base/dates.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/screen.h"
#include "ui/call_stack.h"
#include "ui/edit_buffer.h"
#include "ui/session.h"

namespace ui {

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// Letters of the pictures ("@!" and "!" upper-case them): ASCII letters and the CP850
// letters above 127.
bool is_letter(unsigned char c) { return std::isalpha(c) != 0 || c >= 128; }

// Template characters that take a typed character in a text field.
bool is_text_slot(char m) {
  switch (m) {
    case '!': case '9': case '#': case 'A': case 'N': case 'X': case 'L': case 'Y':
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- the field --------------------------------------------------------------------------

GetField::GetField(int row, int col, base::Value& var, std::string name, std::string picture,
                   Validation validation, PreCondition pre_condition, console::Attr standard,
                   console::Attr enhanced)
    : row_(row),
      col_(col),
      var_(&var),
      name_(std::move(name)),
      picture_(std::move(picture)),
      validation_(std::move(validation)),
      pre_condition_(std::move(pre_condition)),
      standard_(standard),
      enhanced_(enhanced) {
  if (var.is_nil()) {
    throw base::RuntimeError("BASE", 1003, "Campo de entrada sin valor", name_);
  }
  // "@" + functions up to the first blank, then the template.
  std::string_view pic = picture_;
  if (!pic.empty() && pic.front() == '@') {
    std::size_t blank = pic.find(' ');
    std::string_view functions = pic.substr(1, blank == std::string_view::npos ? pic.npos : blank - 1);
    template_ = blank == std::string_view::npos ? std::string() : std::string(pic.substr(blank + 1));
    for (std::size_t i = 0; i < functions.size(); ++i) {
      char f = base::upper_char(functions[i]);
      if (f == '!') upper_ = true;
      if (f == 'K') clear_first_ = true;
      if (f == 'S') {
        int n = 0;
        while (i + 1 < functions.size() && is_digit(static_cast<unsigned char>(functions[i + 1]))) {
          n = std::min(n * 10 + (functions[++i] - '0'), 255);
        }
        scroll_width_ = n;
      }
    }
  } else {
    template_ = picture_;
  }
}

GetField::Layout GetField::layout_for(const base::Value& v) const {
  Layout l;
  switch (v.type()) {
    case base::ValueType::kNumber: {
      l.kind = Kind::kNumber;
      if (!template_.empty()) {
        l.mask = template_;
      } else {
        // As the run time shows a number without picture: 10 digits, 2 decimals for a
        // number with a fraction.
        bool fraction = v.number() != std::trunc(v.number());
        l.mask = fraction ? "9999999999.99" : "9999999999";
      }
      std::size_t dot = l.mask.find('.');
      l.dec_point = dot == std::string::npos ? -1 : static_cast<int>(dot);
      break;
    }
    case base::ValueType::kDate: {
      l.kind = Kind::kDate;
      l.mask = base::dtoc(base::Date{});
      for (char& c : l.mask) c = c == ' ' ? '9' : c;
      break;
    }
    case base::ValueType::kLogical:
      l.kind = Kind::kLogical;
      l.mask = !template_.empty() && base::upper_char(template_[0]) == 'Y' ? "Y" : "L";
      break;
    default:
      l.kind = Kind::kText;
      l.mask = !template_.empty() ? template_
                                  : std::string(v.text_or_empty().size(), upper_ ? '!' : 'X');
      break;
  }
  return l;
}

std::string GetField::buffer_for(const base::Value& v, const Layout& l) const {
  switch (l.kind) {
    case Kind::kNumber: {
      std::string b = base::transform_number(v.number_or_zero(), l.mask);
      b.resize(l.mask.size(), ' ');
      return b;
    }
    case Kind::kDate:
      return base::dtoc(v.date_or_empty());
    case Kind::kLogical:
      if (l.mask == "Y") return v.logical_or_false() ? "Y" : "N";
      return v.logical_or_false() ? "T" : "F";
    case Kind::kText:
      break;
  }
  const std::string text = v.text_or_empty();
  std::string b(l.mask.size(), ' ');
  for (std::size_t i = 0; i < l.mask.size(); ++i) {
    char m = l.mask[i];
    if (!is_text_slot(m)) {
      b[i] = m;
      continue;
    }
    char c = i < text.size() ? text[i] : ' ';
    b[i] = (upper_ || m == '!') ? base::upper_char(c) : c;
  }
  return b;
}

bool GetField::editable(int i) const {
  if (i < 0 || i >= static_cast<int>(layout_.mask.size())) return false;
  char m = layout_.mask[static_cast<std::size_t>(i)];
  switch (layout_.kind) {
    case Kind::kNumber: return m == '9' || m == '#';
    case Kind::kDate: return m == '9';
    case Kind::kLogical: return true;
    case Kind::kText: return is_text_slot(m);
  }
  return false;
}

int GetField::first_editable() const { return next_editable(-1); }

int GetField::last_editable() const {
  return prev_editable(static_cast<int>(layout_.mask.size()));
}

int GetField::next_editable(int i) const {
  for (int j = i + 1; j < static_cast<int>(layout_.mask.size()); ++j) {
    if (editable(j)) return j;
  }
  return -1;
}

int GetField::prev_editable(int i) const {
  for (int j = i - 1; j >= 0; --j) {
    if (editable(j)) return j;
  }
  return -1;
}

int GetField::run_end(int i) const {
  while (editable(i + 1)) ++i;
  return i;
}

std::optional<char> GetField::accepted(unsigned char c, int i) const {
  if (!editable(i)) return std::nullopt;
  char m = layout_.mask[static_cast<std::size_t>(i)];
  const char ch = static_cast<char>(c);
  const char up = base::upper_char(ch);
  switch (layout_.kind) {
    case Kind::kNumber:
      if (is_digit(c) || ch == '-' || (m == '#' && (ch == ' ' || ch == '+'))) return ch;
      return std::nullopt;
    case Kind::kDate:
      if (is_digit(c)) return ch;
      return std::nullopt;
    case Kind::kLogical:
      if (m == 'Y' ? (up == 'Y' || up == 'N') : (up == 'T' || up == 'F' || up == 'Y' || up == 'N')) {
        return up;
      }
      return std::nullopt;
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
  if (!ok) return std::nullopt;
  const bool to_upper = upper_ || m == '!' || m == 'L' || m == 'Y';
  return to_upper ? up : ch;
}

int GetField::width() const {
  if (scroll_width_ > 0) return scroll_width_;
  if (focused_) return static_cast<int>(buffer_.size());
  return static_cast<int>(buffer_for(*var_, layout_for(*var_)).size());
}

std::string GetField::display_text() const {
  std::string b = buffer_for(*var_, layout_for(*var_));
  if (scroll_width_ > 0 && static_cast<int>(b.size()) > scroll_width_) {
    b.resize(static_cast<std::size_t>(scroll_width_));
  }
  return b;
}

int GetField::scroll_offset() const {
  if (scroll_width_ <= 0 || !focused_) return 0;
  const int len = static_cast<int>(buffer_.size());
  if (pos_ < offset_) offset_ = pos_;
  if (pos_ >= offset_ + scroll_width_) offset_ = pos_ - scroll_width_ + 1;
  offset_ = std::clamp(offset_, 0, std::max(0, len - scroll_width_));
  return offset_;
}

void GetField::show(console::Screen& screen) const {
  if (!focused_) {
    screen.write(row_, col_, display_text(), standard_);
    return;
  }
  const int offset = scroll_offset();
  std::string visible = buffer_.substr(static_cast<std::size_t>(offset));
  if (scroll_width_ > 0 && static_cast<int>(visible.size()) > scroll_width_) {
    visible.resize(static_cast<std::size_t>(scroll_width_));
  }
  screen.write(row_, col_, visible, enhanced_);
  screen.set_cursor(row_, col_ + pos_ - offset);
}

void GetField::focus() {
  focused_ = true;
  layout_ = layout_for(*var_);
  buffer_ = buffer_for(*var_, layout_);
  original_ = *var_;
  changed_ = false;
  clear_pending_ = clear_first_ || layout_.kind == Kind::kNumber;
  pos_ = std::max(first_editable(), 0);
  offset_ = 0;
}

bool GetField::bad_date() const {
  if (layout_.kind != Kind::kDate) return false;
  bool digits = std::any_of(buffer_.begin(), buffer_.end(),
                            [](char c) { return is_digit(static_cast<unsigned char>(c)); });
  return digits && base::ctod(buffer_).empty();
}

void GetField::assign() {
  switch (layout_.kind) {
    case Kind::kNumber: {
      bool minus = false;
      std::string digits;
      for (int i = 0; i < static_cast<int>(buffer_.size()); ++i) {
        char c = buffer_[static_cast<std::size_t>(i)];
        if (i == layout_.dec_point) {
          digits += '.';
        } else if (editable(i)) {
          if (is_digit(static_cast<unsigned char>(c))) digits += c;
          if (c == '-') minus = true;
        }
      }
      double n = base::val(digits);
      *var_ = base::Value(minus ? -n : n);
      break;
    }
    case Kind::kDate:
      *var_ = base::Value(base::ctod(buffer_));
      break;
    case Kind::kLogical:
      *var_ = base::Value(!buffer_.empty() && (buffer_[0] == 'T' || buffer_[0] == 'Y'));
      break;
    case Kind::kText: {
      // A template narrower than the value edits its first characters; the rest stays.
      std::string text = buffer_;
      const std::string old = var_->text_or_empty();
      if (old.size() > text.size()) text += old.substr(text.size());
      *var_ = base::Value(std::move(text));
      break;
    }
  }
}

void GetField::update_buffer() {
  layout_ = layout_for(*var_);
  buffer_ = buffer_for(*var_, layout_);
  if (!editable(pos_)) pos_ = std::max(first_editable(), 0);
}

void GetField::undo() {
  *var_ = original_;
  update_buffer();
  changed_ = false;
  clear_pending_ = clear_first_ || layout_.kind == Kind::kNumber;
  pos_ = std::max(first_editable(), 0);
}

void GetField::touch() {
  changed_ = true;
  clear_pending_ = false;
}

void GetField::blank_all() {
  for (int i = 0; i < static_cast<int>(buffer_.size()); ++i) {
    if (editable(i)) buffer_[static_cast<std::size_t>(i)] = ' ';
  }
}

void GetField::home() { pos_ = std::max(first_editable(), 0); }

void GetField::end() {
  const int last = last_editable();
  if (last < 0) return;
  // First press: just after the last character typed; again: the last position.
  int target = std::min(static_cast<int>(base::rtrim(buffer_).size()), last);
  if (!editable(target)) target = std::max(prev_editable(target), first_editable());
  pos_ = pos_ != target ? target : last;
}

void GetField::right() {
  int n = next_editable(pos_);
  if (n >= 0) pos_ = n;
}

void GetField::left() {
  int p = prev_editable(pos_);
  if (p >= 0) pos_ = p;
}

void GetField::delete_at(int i) {
  if (!editable(i)) return;
  const int e = run_end(i);
  for (int j = i; j < e; ++j) {
    buffer_[static_cast<std::size_t>(j)] = buffer_[static_cast<std::size_t>(j + 1)];
  }
  buffer_[static_cast<std::size_t>(e)] = ' ';
  touch();
}

void GetField::del() { delete_at(pos_); }

void GetField::backspace() {
  int p = prev_editable(pos_);
  if (p < 0) return;
  pos_ = p;
  delete_at(p);
}

void GetField::del_word_right() {
  if (!editable(pos_)) return;
  const int e = run_end(pos_);
  int n = 0;
  while (pos_ + n <= e && buffer_[static_cast<std::size_t>(pos_ + n)] != ' ') ++n;
  while (pos_ + n <= e && buffer_[static_cast<std::size_t>(pos_ + n)] == ' ') ++n;
  for (int k = 0; k < n; ++k) delete_at(pos_);
}

void GetField::del_end() {
  for (int i = pos_; i < static_cast<int>(buffer_.size()); ++i) {
    if (editable(i)) buffer_[static_cast<std::size_t>(i)] = ' ';
  }
  touch();
}

void GetField::to_decimals() {
  if (layout_.kind != Kind::kNumber) return;
  if (clear_pending_ && !changed_) blank_all();
  // The integer part typed so far, right-aligned in its positions.
  const int int_end = layout_.dec_point >= 0 ? layout_.dec_point : static_cast<int>(buffer_.size());
  std::string part;
  std::vector<int> slots;
  for (int i = 0; i < int_end; ++i) {
    if (!editable(i)) continue;
    slots.push_back(i);
    char c = buffer_[static_cast<std::size_t>(i)];
    if (c != ' ') part += c;
  }
  const std::size_t pad = slots.size() - part.size();
  for (std::size_t k = 0; k < slots.size(); ++k) {
    buffer_[static_cast<std::size_t>(slots[k])] = k < pad ? ' ' : part[k - pad];
  }
  int target = layout_.dec_point >= 0 ? next_editable(layout_.dec_point) : -1;
  pos_ = target >= 0 ? target : std::max(last_editable(), 0);
  touch();
}

GetField::Typed GetField::type_char(unsigned char c, bool insert) {
  if (layout_.kind == Kind::kNumber && (c == '.' || c == ',')) {
    to_decimals();
    return Typed::kTyped;
  }
  if (!has_positions()) return Typed::kRefused;
  const bool clearing = clear_pending_ && !changed_ &&
                        (layout_.kind == Kind::kNumber || pos_ == first_editable());
  if (clearing) pos_ = first_editable();
  std::optional<char> ch = accepted(c, pos_);
  if (!ch) return Typed::kRefused;
  if (clearing) blank_all();
  if (insert) {
    for (int j = run_end(pos_); j > pos_; --j) {
      buffer_[static_cast<std::size_t>(j)] = buffer_[static_cast<std::size_t>(j - 1)];
    }
  }
  buffer_[static_cast<std::size_t>(pos_)] = *ch;
  touch();
  int n = next_editable(pos_);
  if (n < 0) return Typed::kPastEnd;
  pos_ = n;
  return Typed::kTyped;
}

// --- placing fields ---------------------------------------------------------------------

void SAY(Session& s, int row, int col, std::string_view text) { s.screen().write(row, col, text); }

GetField& GET(Session& s, int row, int col, base::Value& var, std::string_view name,
              std::string_view picture, Validation validation, PreCondition pre_condition) {
  console::Screen& screen = s.screen();
  GetField& f = s.form.GETLIST.emplace_back(row, col, var, std::string(name), std::string(picture),
                                            std::move(validation), std::move(pre_condition),
                                            screen.standard_attr(), screen.enhanced_attr());
  f.show(screen);
  return f;
}

GetField& GET(Session& s, int row, int col, EditBuffer& buffer, std::string_view name,
              std::string_view picture, Validation validation, PreCondition pre_condition) {
  return GET(s, row, col, buffer[name], name, picture, std::move(validation),
             std::move(pre_condition));
}

GetField& SAY_GET(Session& s, int row, int col, std::string_view label, base::Value& var,
                  std::string_view name, std::string_view picture, Validation validation,
                  PreCondition pre_condition) {
  SAY(s, row, col, label);
  return GET(s, row, col + static_cast<int>(label.size()) + 1, var, name, picture,
             std::move(validation), std::move(pre_condition));
}

GetField& SAY_GET(Session& s, int row, int col, std::string_view label, EditBuffer& buffer,
                  std::string_view name, std::string_view picture, Validation validation,
                  PreCondition pre_condition) {
  return SAY_GET(s, row, col, label, buffer[name], name, picture, std::move(validation),
                 std::move(pre_condition));
}

// --- reading ----------------------------------------------------------------------------

namespace {

// How a field was left.
enum class Exit { kUp, kPrevious, kDown, kEnter, kTop, kWrite, kEscape, kKill };

bool hot_key_fires(Session& s, int k) {
  const console::Keyboard& kb = s.keyboard();
  if (!kb.binding(k) || kb.is_firing(k)) return false;
  const auto& firing = s.form.firing;
  return std::find(firing.begin(), firing.end(), k) == firing.end();
}

void run_hot_key(Session& s, GetField& f, int k) {
  ReaderState& st = s.form;
  if (f.changed()) {
    f.assign();
    st.updated = true;
  }
  // The caller of the screen routine that started the form: two frames out from the
  // reader's own.
  console::HotKeyContext context{PROCNAME(s, 2), PROCLINE(s, 2), st.read_var, k};
  console::HotKeyHandler handler = s.keyboard().binding(k);
  st.firing.push_back(k);
  struct Done {
    std::vector<int>& firing;
    ~Done() { firing.pop_back(); }
  } done{st.firing};
  handler(context);
}

// Reads keys in the focused field until one leaves it or ends the form.
Exit edit_field(Session& s, GetField& f) {
  console::Keyboard& kb = s.keyboard();
  ReaderState& st = s.form;
  for (;;) {
    f.show(s.screen());
    const int k = kb.inkey(console::Wait::forever());
    if (hot_key_fires(s, k)) {
      run_hot_key(s, f, k);
      f.update_buffer();
      if (st.end_requested) return Exit::kKill;
      continue;
    }
    switch (k) {
      case 5: return Exit::kUp;
      case 26: return Exit::kPrevious;
      case 24: case 2: return Exit::kDown;
      case 13: return Exit::kEnter;
      case 29: return Exit::kTop;
      case 18: case 3: case 23: return Exit::kWrite;
      case 27: return Exit::kEscape;
      case 21: f.undo(); break;
      case 22: st.insert_mode = !st.insert_mode; break;
      case 1: f.home(); break;
      case 6: f.end(); break;
      case 4: f.right(); break;
      case 19: f.left(); break;
      case 8: f.backspace(); break;
      case 7: f.del(); break;
      case 20: f.del_word_right(); break;
      case 25: f.del_end(); break;
      default:
        if (k >= 32 && k <= 255 &&
            f.type_char(static_cast<unsigned char>(k), st.insert_mode) == GetField::Typed::kPastEnd) {
          return Exit::kEnter;
        }
        break;
    }
  }
}

// Edits one field until it is left; returns how.
Exit visit_field(Session& s, GetField& f) {
  ReaderState& st = s.form;
  f.focus();
  // A field with no position to type into is passed as if typed to its end.
  Exit how = f.has_positions() ? edit_field(s, f) : Exit::kEnter;
  for (;;) {
    if (how == Exit::kEscape) {
      f.undo();
      break;
    }
    if (how == Exit::kKill) break;
    if (f.bad_date()) {
      f.home();
      how = edit_field(s, f);
      continue;
    }
    if (f.changed()) {
      f.assign();
      st.updated = true;
    }
    f.update_buffer();
    f.home();
    if (f.validation() && how != Exit::kUp) {
      const bool updated = st.updated;
      f.show(s.screen());
      const bool ok = f.validation()(f.var(), f.changed());
      st.updated = updated;
      f.update_buffer();
      if (!ok) {
        how = edit_field(s, f);
        continue;
      }
    }
    break;
  }
  f.blur();
  f.show(s.screen());
  return how;
}

bool run_form(Session& s, FieldList& fields) {
  ReaderState& st = s.form;
  const int n = static_cast<int>(fields.size());
  int pos = 0;
  int dir = 1;
  bool by_enter = false;  // moving on with Enter or by typing past the end
  for (;;) {
    // Skip the fields whose pre-condition says no: past the last, back from the last;
    // before the first, on from the first.  Enter past the last field that can be
    // entered ends the form; a form where no field can be entered ends at once.
    bool bumped_top = false, bumped_bottom = false;
    for (;;) {
      if (pos >= n) {
        if (by_enter) return st.updated;
        pos = n - 1;
        dir = -1;
        bumped_bottom = true;
      } else if (pos < 0) {
        pos = 0;
        dir = 1;
        bumped_top = true;
      }
      if (bumped_top && bumped_bottom) return st.updated;
      GetField& f = fields[static_cast<std::size_t>(pos)];
      st.read_var = f.name();
      if (!f.pre_condition() || f.pre_condition()()) break;
      pos += dir;
    }
    switch (visit_field(s, fields[static_cast<std::size_t>(pos)])) {
      case Exit::kUp:
      case Exit::kPrevious:
        pos -= 1, dir = -1, by_enter = false;
        break;
      case Exit::kDown:
        pos += 1, dir = 1, by_enter = false;
        break;
      case Exit::kEnter:
        pos += 1, dir = 1, by_enter = true;
        break;
      case Exit::kTop:
        pos = 0, dir = 1, by_enter = false;
        break;
      case Exit::kWrite:
      case Exit::kEscape:
      case Exit::kKill:
        return st.updated;
    }
  }
}

}  // namespace

bool READMODAL(Session& s, FieldList& fields) {
  RoutineFrame frame(s, "READMODAL");
  ReaderState& st = s.form;
  // A form started from inside another (by a hot key or a validation) leaves the outer
  // form's state as it found it.
  struct Restore {
    ReaderState& st;
    std::string read_var;
    bool updated, end_requested;
    ~Restore() {
      st.read_var = std::move(read_var);
      st.updated = updated;
      st.end_requested = end_requested;
    }
  } restore{st, st.read_var, st.updated, st.end_requested};
  st.updated = false;
  st.end_requested = false;
  const bool result = fields.empty() ? false : run_form(s, fields);
  s.screen().set_cursor(23, 0);
  return result;
}

namespace {

// Runs the form on GETLIST taken out of the Session, so that a form started while it runs
// (by a hot key or a validation) places and reads its own fields.  Moving the list keeps
// its fields where they are.  `keep` puts it back afterwards.
bool read_getlist(Session& s, bool keep) {
  struct Taken {
    Session& s;
    bool keep;
    FieldList fields;
    ~Taken() {
      if (keep) s.form.GETLIST = std::move(fields);
    }
  } taken{s, keep, std::move(s.form.GETLIST)};
  s.form.GETLIST.clear();
  return READMODAL(s, taken.fields);
}

}  // namespace

bool READMODAL(Session& s) { return read_getlist(s, true); }

bool READ(Session& s) { return read_getlist(s, false); }

void CLEAR_GETS(Session& s) { s.form.GETLIST.clear(); }

std::string READVAR(const Session& s) { return s.form.read_var; }

void request_form_end(Session& s) { s.form.end_requested = true; }

bool RANGECHECK(const base::Value& value, bool /*changed*/, const base::Value& low,
                const base::Value& high) {
  if (value.type() != low.type() || value.type() != high.type() || value.is_nil()) return false;
  return base::compare_values(low, value) <= 0 && base::compare_values(value, high) <= 0;
}

Validation range_check(base::Value low, base::Value high) {
  return [low = std::move(low), high = std::move(high)](const base::Value& v, bool changed) {
    return RANGECHECK(v, changed, low, high);
  };
}

}  // namespace ui
