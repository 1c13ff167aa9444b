#include "ui/form_reader.h"

#include <algorithm>

#include "platform/base/dates.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen.h"
#include "ui/call_stack.h"
#include "ui/session.h"

namespace ui {

namespace key = console::key;

// --- the field --------------------------------------------------------------------------

GetField::GetField(int row, int col, base::Value& var, std::string name, std::string picture,
                   Validation validation, PreCondition pre_condition, console::Attr standard,
                   console::Attr enhanced)
    : row_(row),
      col_(col),
      var_(&var),
      name_(std::move(name)),
      picture_(std::move(picture)),
      editor_(base::parse_picture(picture_)),
      validation_(std::move(validation)),
      pre_condition_(std::move(pre_condition)),
      standard_(standard),
      enhanced_(enhanced) {
  if (var.is_nil()) {
    throw base::RuntimeError("BASE", 1003, "Campo de entrada sin valor", name_);
  }
}

int GetField::width() const {
  const int limit = editor_.picture().width_limit;
  if (limit > 0) return limit;
  if (focused_) return static_cast<int>(editor_.text().size());
  FieldEditor shown(editor_.picture());
  shown.start(*var_);
  return static_cast<int>(shown.text().size());
}

std::string GetField::display_text() const { return editor_.display_text(*var_); }

int GetField::scroll_offset() const {
  const int width = editor_.picture().width_limit;
  if (width <= 0 || !focused_) return 0;
  const int len = static_cast<int>(editor_.text().size());
  const int pos = editor_.pos();
  if (pos < offset_) offset_ = pos;
  if (pos >= offset_ + width) offset_ = pos - width + 1;
  offset_ = std::clamp(offset_, 0, std::max(0, len - width));
  return offset_;
}

void GetField::show(console::Screen& screen) const {
  if (!focused_) {
    screen.write(row_, col_, display_text(), standard_);
    return;
  }
  const int offset = scroll_offset();
  const int width = editor_.picture().width_limit;
  std::string visible = editor_.text().substr(static_cast<std::size_t>(offset));
  if (width > 0 && static_cast<int>(visible.size()) > width) {
    visible.resize(static_cast<std::size_t>(width));
  }
  screen.write(row_, col_, visible, enhanced_);
  screen.set_cursor(row_, col_ + editor_.pos() - offset);
}

void GetField::focus() {
  focused_ = true;
  original_ = *var_;
  stored_ = false;
  offset_ = 0;
  editor_.start(*var_);
}

bool GetField::store() {
  if (!editor_.changed()) return false;
  *var_ = editor_.value(*var_);
  stored_ = true;
  editor_.reload(*var_);
  return true;
}

void GetField::update_buffer() { editor_.reload(*var_); }

void GetField::edit_afresh() { editor_.start(*var_); }

void GetField::undo() {
  *var_ = original_;
  stored_ = false;
  editor_.start(*var_);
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

GetField& SAY_GET(Session& s, int row, int col, std::string_view label, base::Value& var,
                  std::string_view name, std::string_view picture, Validation validation,
                  PreCondition pre_condition) {
  SAY(s, row, col, label);
  return GET(s, row, col + static_cast<int>(label.size()) + 1, var, name, picture,
             std::move(validation), std::move(pre_condition));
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
  if (f.store()) st.updated = true;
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
  FieldEditor& ed = f.editor();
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
      case key::kUp: return Exit::kUp;
      case key::kCtrlZ: return Exit::kPrevious;
      case key::kDown: case key::kCtrlB: return Exit::kDown;
      case key::kEnter: return Exit::kEnter;
      case key::kCtrlHome: return Exit::kTop;
      case key::kPgUp: case key::kPgDn: case key::kCtrlW: return Exit::kWrite;
      case key::kEsc: return Exit::kEscape;
      case key::kCtrlU: f.undo(); break;
      case key::kIns: st.insert_mode = !st.insert_mode; break;
      default:
        if (ed.edit_key(k, st.insert_mode) == FieldEditor::Typed::kPastEnd) return Exit::kEnter;
        break;
    }
  }
}

// Edits one field until it is left; returns how.
Exit visit_field(Session& s, GetField& f) {
  ReaderState& st = s.form;
  f.focus();
  // A field with no position to type into is passed as if typed to its end.
  Exit how = f.editor().has_positions() ? edit_field(s, f) : Exit::kEnter;
  for (;;) {
    if (how == Exit::kEscape) {
      f.undo();
      break;
    }
    if (how == Exit::kKill) break;
    if (f.editor().bad_date()) {
      f.editor().home();
      how = edit_field(s, f);
      continue;
    }
    if (f.store()) st.updated = true;
    f.update_buffer();
    f.editor().home();
    if (f.validation() && how != Exit::kUp) {
      const bool updated = st.updated;
      f.show(s.screen());
      const bool ok = f.validation()(f.var(), f.changed());
      st.updated = updated;
      if (!ok) {
        // A refused value is edited afresh, as on entry, from what the variable now holds.
        f.edit_afresh();
        how = edit_field(s, f);
        continue;
      }
      f.update_buffer();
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
