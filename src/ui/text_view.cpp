/*
 * Shows or edits a text in a window of the screen. TextEditor keeps the text as lines with the
 * tabs expanded and repeats a cycle of drawing, waiting for a key and acting on it. A key routine
 * from the options is called at the start, when no key is waiting and for keys the widget does not
 * handle, and its reply may name a key to act on. ZOLSHOW and ZOLEDIT try an outside program of
 * the data directory first and otherwise use this widget, with SHOWCTRL and EDITCTRL as key
 * routines. The insert mode lives in the Session, so it outlasts each editor.
 */
#include "ui/text_view.h"

#include <algorithm>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/console/keyboard.h"
#include "platform/os/os.h"
#include "ui/dialogs.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace ui {

using namespace base::literals;
namespace key = console::key;

// Splits at line feeds and drops one carriage return before each. The result has at least one
// line, which TextEditor relies on when it indexes the current line: "" gives one empty line, and
// "a\r\n" gives "a" and "".
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    // The test lf > start keeps the look-back inside this line and, for a line feed at position 0,
    // inside the text.
    std::size_t end = (lf > start && text[lf - 1] == '\r') ? lf - 1 : lf;
    lines.emplace_back(text.substr(start, end - start));
    start = lf + 1;
  }
}

// The separator goes between lines and not after the last one, so a final line end survives as the
// empty last line made by split_lines. Lines that were split at a lone line feed are joined with
// CR LF.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// Stops are counted on the expanded output, not on the input: with a width of 8, the tab in
// "ab\tc" becomes 6 blanks, and a tab standing on a stop becomes 8.
std::string expand_tabs(std::string_view line, int tab_width) {
  if (tab_width < 1) tab_width = 1;
  std::string out;
  for (char c : line) {
    if (c == '\t') {
      out.append(tab_width - out.size() % tab_width, ' ');
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

constexpr char kFormFeed = '\f';  // a page ends in a print file

bool is_word_char(char c) { return c != ' '; }

// The widget's state and its keys.  Positions are 0-based in the text; the window shows
// lines first_line_.. and columns first_col_.. of it.
class TextEditor {
 public:
  // The window is clipped to the screen and keeps at least one row and one column even when the
  // corners are crossed. original_ only views the caller's text, so that text must outlive the
  // editor.
  TextEditor(Session& s, std::string_view text, int top, int left, int bottom, int right,
             const TextViewOptions& o)
      : s_(s),
        original_(text),
        top_(std::max(0, top)),
        left_(std::max(0, left)),
        bottom_(std::min(console::kRows - 1, bottom)),
        right_(std::min(console::kCols - 1, right)),
        height_(std::max(1, bottom_ - top_ + 1)),
        width_(std::max(1, right_ - left_ + 1)),
        o_(o) {
    // The last cursor column is line_length - 1 and tab() divides by tab_width, so neither may
    // fall below 1.
    if (o_.line_length < 1) o_.line_length = 1;
    if (o_.tab_width < 1) o_.tab_width = 1;
    for (auto& line : split_lines(text)) {
      lines_.push_back(expand_tabs(line, o_.tab_width));
      widest_ = std::max(widest_, static_cast<int>(lines_.back().size()));
    }
  }

  TextViewResult run() {
    CursorGuard cursor(s_.screen());
    s_.screen().set_cursor_visible(o_.editable);
    draw();
    // A reply of Esc here ends the widget before it reads a key.
    apply_reply(call(kModeStart));
    while (!done_) {
      draw();
      // The idle call comes once before the blocking wait, and the second draw shows whatever its
      // reply moved.
      if (s_.keyboard().next_key() == key::kNone) {
        apply_reply(call(kModeIdle));
        if (done_) break;
        draw();
      }
      int k = s_.keyboard().wait_key();
      // A key that handle() takes is not passed to the key routine. For the others, kReplyData
      // puts the key itself into the text, provided it is a character.
      if (!handle(k)) {
        int reply = call(changed_ ? kModeKeyChanged : kModeKey);
        if (reply == kReplyData && key::is_character(k)) {
          type_char(static_cast<char>(k));
        } else {
          apply_reply(reply);
        }
      }
    }
    TextViewResult r;
    r.saved = saved_;
    // Leaving without saving drops the edits. Saving an untouched text returns the original, so
    // its tabs and line ends stay as they were instead of being rebuilt from the expanded lines.
    r.text = (saved_ && changed_) ? join_lines(lines_) : std::string(original_);
    return r;
  }

 private:
  int call(int mode) {
    if (!o_.key_routine) return kReplyDefault;
    // The line is reported from 1 and the column from 0, so the start of the text is (1, 0).
    return o_.key_routine(mode, line_ + 1, col_);
  }

  // A reply that names a key makes the widget act on that key.
  void apply_reply(int reply) {
    // The result of handle() is ignored, so a named key that the widget does not know has no
    // effect and is not sent back to the key routine, which could otherwise go round in a loop.
    if (reply != kReplyDefault && reply != kReplyIgnore && reply != kReplyData) handle(reply);
  }

  int last_line() const { return static_cast<int>(lines_.size()) - 1; }
  std::string& cur() { return lines_[line_]; }
  int cur_len() const { return static_cast<int>(lines_[line_].size()); }
  int max_col() const { return o_.line_length - 1; }

  // Handles a key the widget knows; false for any other.
  bool handle(int k) {
    if (k == key::kEsc) {
      done_ = true;
      return true;
    }
    return o_.editable ? edit_key(k) : view_key(k);
  }

  // These keys move the window and leave line_ and col_ alone.
  bool view_key(int k) {
    const int last_first = std::max(0, last_line() - height_ + 1);
    switch (k) {
      case key::kUp: first_line_ = std::max(0, first_line_ - 1); break;
      case key::kDown: first_line_ = std::min(last_first, first_line_ + 1); break;
      case key::kLeft: first_col_ = std::max(0, first_col_ - 1); break;
      case key::kRight: first_col_ = std::min(max_first_col(), first_col_ + 1); break;
      case key::kHome: first_col_ = 0; break;
      // End goes by the longest line now in the window, not the current one: with 100 characters
      // and a width of 78 the first column becomes 22.
      case key::kEnd: first_col_ = std::min(max_first_col(), std::max(0, widest_shown() - width_)); break;
      case key::kPgUp: first_line_ = std::max(0, first_line_ - height_); break;
      case key::kPgDn: first_line_ = std::min(last_first, first_line_ + height_); break;
      case key::kCtrlPgUp:
      case key::kCtrlHome: first_line_ = 0; first_col_ = 0; break;
      case key::kCtrlPgDn:
      case key::kCtrlEnd: first_line_ = last_first; first_col_ = 0; break;
      default: return false;
    }
    return true;
  }

  // The viewer scrolls right as far as the longest line (and the line length) need.
  int max_first_col() const { return std::max(0, std::max(widest_, o_.line_length) - width_); }
  int widest_shown() const {
    int widest = 0;
    for (int i = first_line_; i <= std::min(last_line(), first_line_ + height_ - 1); ++i)
      widest = std::max(widest, static_cast<int>(lines_[i].size()));
    return widest;
  }

  bool edit_key(int k) {
    switch (k) {
      // Ctrl-W is the one key that sets saved_; Esc ends the loop with it still false.
      case key::kCtrlW: done_ = saved_ = true; break;
      case key::kUp: line_ = std::max(0, line_ - 1); break;
      // Moving up or down keeps the column, so the cursor may stand past the end of a shorter
      // line; pad_to_cursor() fills the gap if something is typed there.
      case key::kDown: line_ = std::min(last_line(), line_ + 1); break;
      case key::kLeft: col_ = std::max(0, col_ - 1); break;
      case key::kRight: col_ = std::min(max_col(), col_ + 1); break;
      case key::kHome: col_ = 0; break;
      case key::kEnd: col_ = std::min(max_col(), cur_len()); break;
      case key::kPgUp:
        // The cursor and the window move by the same height, so the cursor keeps its row in the
        // window unless an end of the text stops one of them.
        line_ = std::max(0, line_ - height_);
        first_line_ = std::max(0, first_line_ - height_);
        break;
      case key::kPgDn:
        line_ = std::min(last_line(), line_ + height_);
        first_line_ = std::min(std::max(0, last_line() - height_ + 1), first_line_ + height_);
        break;
      case key::kCtrlPgUp: line_ = 0; col_ = 0; break;
      case key::kCtrlPgDn: line_ = last_line(); col_ = std::min(max_col(), cur_len()); break;
      // Goes to the first line shown in the window, while Ctrl-PgUp goes to the start of the text.
      case key::kCtrlHome: line_ = first_line_; col_ = 0; break;
      case key::kCtrlLeft: word_left(); break;
      case key::kCtrlRight: word_right(); break;
      case key::kIns: s_.text_view.insert_mode = !s_.text_view.insert_mode; break;
      case key::kEnter: split_line(); break;
      case key::kBackspace: backspace(); break;
      case key::kDel: del(); break;
      case key::kTab: tab(); break;
      case key::kCtrlY: delete_line(); break;
      default:
        if (key::is_character(k)) {
          type_char(static_cast<char>(k));
          break;
        }
        return false;
    }
    return true;
  }

  void refuse() { s_.backend().bell(); }

  // With 3 characters in the line and the cursor at column 5, two blanks are added, which makes
  // column 5 a valid place to insert or join.
  void pad_to_cursor() {
    if (col_ > cur_len()) cur().append(col_ - cur_len(), ' ');
  }

  void type_char(char c) {
    const bool insert = s_.text_view.insert_mode;
    // Insert mode refuses a full line because the character would lengthen it, while overwrite may
    // still replace one there. The test comes before the padding, so a refused key leaves the line
    // unchanged.
    if (col_ > max_col() || (insert && cur_len() >= o_.line_length)) return refuse();
    pad_to_cursor();
    if (insert || col_ == cur_len()) {
      cur().insert(cur().begin() + col_, c);
    } else {
      cur()[col_] = c;
    }
    changed_ = true;
    // In the last column the cursor stays put, so in overwrite mode the next character replaces
    // the one just typed.
    col_ = std::min(max_col(), col_ + 1);
  }

  // Enter splits the line in both insert and overwrite mode. With the cursor at or past the end,
  // nothing is cut and an empty line is added below.
  void split_line() {
    std::string rest;
    if (col_ < cur_len()) {
      rest = cur().substr(col_);
      cur().erase(col_);
    }
    lines_.insert(lines_.begin() + line_ + 1, rest);
    ++line_;
    col_ = 0;
    changed_ = true;
  }

  void backspace() {
    if (col_ > 0) {
      --col_;
      // Past the end of the line only the cursor moves; no character is removed and the text does
      // not count as changed.
      if (col_ < cur_len()) {
        cur().erase(col_, 1);
        changed_ = true;
      }
    } else if (line_ > 0) {
      // The column is taken before the lines are joined, while the upper line still has its old
      // length: "abc" and "def" leave the cursor at 3, on the "d".
      col_ = std::min(max_col(), static_cast<int>(lines_[line_ - 1].size()));
      lines_[line_ - 1] += cur();
      lines_.erase(lines_.begin() + line_);
      --line_;
      changed_ = true;
    }
  }

  void del() {
    if (col_ < cur_len()) {
      cur().erase(col_, 1);
      changed_ = true;
    } else if (line_ < last_line()) {
      // Padding first joins the next line at the cursor and not at the end of the text: "abc" with
      // the cursor at column 5 and "def" below become "abc  def".
      pad_to_cursor();
      cur() += lines_[line_ + 1];
      lines_.erase(lines_.begin() + line_ + 1);
      changed_ = true;
    }
  }

  void tab() {
    // The next stop is strictly to the right: with a tab width of 4, column 5 goes to 8 and column
    // 8 to 12, capped at the last column.
    const int stop = std::min(max_col(), (col_ / o_.tab_width + 1) * o_.tab_width);
    // Blanks are inserted only in insert mode and inside the line; otherwise Tab just moves the
    // cursor. If they do not all fit, none goes in.
    if (s_.text_view.insert_mode && col_ < cur_len()) {
      if (cur_len() + (stop - col_) > o_.line_length) return refuse();
      cur().insert(col_, stop - col_, ' ');
      changed_ = true;
    }
    col_ = stop;
  }

  void delete_line() {
    // The last remaining line is emptied instead of erased, because cur() needs a line to refer
    // to.
    if (lines_.size() == 1) {
      cur().clear();
    } else {
      lines_.erase(lines_.begin() + line_);
      line_ = std::min(line_, last_line());
    }
    col_ = 0;
    changed_ = true;
  }

  // Columns past the end of a line read as blanks, so drawing and the word search need no length
  // test of their own.
  char at(int line, int col) const {
    const auto& l = lines_[line];
    return col < static_cast<int>(l.size()) ? l[col] : ' ';
  }

  // To the start of the previous word, across line starts.
  void word_left() {
    // A cursor past the end starts from the end of its line. In "uno dos" the search goes from
    // column 7 to 4 and from there to 0; with no word before it, it stops at the start of the
    // text.
    int l = line_, c = std::min(col_, static_cast<int>(lines_[line_].size()));
    for (;;) {
      if (c == 0) {
        if (l == 0) break;
        --l;
        c = static_cast<int>(lines_[l].size());
        continue;
      }
      --c;
      if (is_word_char(at(l, c)) && (c == 0 || !is_word_char(at(l, c - 1)))) break;
    }
    line_ = l;
    col_ = std::min(max_col(), c);
  }

  // To the start of the next word, across line ends; at the end of the text, its end.
  void word_right() {
    int l = line_, c = col_;
    for (;;) {
      const int len = static_cast<int>(lines_[l].size());
      if (c >= len) {
        if (l == last_line()) {
          c = len;
          break;
        }
        ++l;
        c = 0;
        // A word at column 0 has no blank before it, so it is tested here; the test below finds
        // only words that follow a blank. Empty lines are passed over.
        if (!lines_[l].empty() && is_word_char(at(l, 0))) break;
        continue;
      }
      ++c;
      if (c < len && is_word_char(at(l, c)) && !is_word_char(at(l, c - 1))) break;
    }
    line_ = l;
    col_ = std::min(max_col(), c);
  }

  void follow_cursor() {
    if (line_ < first_line_) first_line_ = line_;
    if (line_ >= first_line_ + height_) first_line_ = line_ - height_ + 1;
    if (col_ < first_col_) first_col_ = col_;
    if (col_ >= first_col_ + width_) first_col_ = col_ - width_ + 1;
  }

  void draw() {
    auto& screen = s_.screen();
    // The viewer moves the window without the cursor, so following the cursor there would pull the
    // window back.
    if (o_.editable) follow_cursor();
    const console::Attr attr = screen.standard_attr();
    for (int r = 0; r < height_; ++r) {
      const int line = first_line_ + r;
      for (int c = 0; c < width_; ++c) {
        const char ch = line <= last_line() ? at(line, first_col_ + c) : ' ';
        // The cast keeps character codes above 127 from becoming negative where char is signed.
        screen.put(top_ + r, left_ + c, static_cast<unsigned char>(ch), attr);
      }
    }
    if (o_.editable) screen.set_cursor(top_ + line_ - first_line_, left_ + col_ - first_col_);
  }

  Session& s_;
  std::string_view original_;
  int top_, left_, bottom_, right_, height_, width_;
  TextViewOptions o_;
  std::vector<std::string> lines_;
  int line_ = 0, col_ = 0;
  int first_line_ = 0, first_col_ = 0;
  int widest_ = 0;  // the longest line as read (the viewer does not change it)
  bool done_ = false, saved_ = false, changed_ = false;
};


// Runs the outside program `name` of the data directory, when there is one, with `file` as
// its only argument and the data directory as its working directory; the terminal is handed
// over meanwhile.  False when there is no such program or it could not be started.
// A print file as the viewer shows it: a form feed (with the carriage return that follows
// it) starts a new line, as the next page starts on a new sheet, instead of showing as a
// glyph glued to the last line of the page before.
std::string as_viewed(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kFormFeed) {
      out += text[i];
      continue;
    }
    out += "\r\n";
    // The carriage return after a form feed is dropped because the line break is already written.
    // One that begins a CR LF is kept, as that pair is a line end of its own: "A\f\rB" shows two
    // lines, "A\f\r\nB" three with an empty one between.
    if (i + 1 < text.size() && text[i + 1] == '\r' && (i + 2 >= text.size() || text[i + 2] != '\n')) ++i;
  }
  return out;
}

bool run_helper(Session& s, std::string_view name, std::string_view file) {
  auto program = os::find_file(s.data_dir(), name);
  if (!program) return false;
  os::TerminalHandover handover{[&s] { s.backend().suspend(); },
                                [&s] { s.backend().resume(); }};
  // The result says only that the program started, not how it ended.
  return os::run_command({program->string(), std::string(file)}, handover, s.data_dir())
      .started;
}

}  // namespace

TextViewResult edit_text(Session& s, std::string_view text, int top, int left, int bottom,
                         int right, const TextViewOptions& options) {
  return TextEditor(s, text, top, left, bottom, right, options).run();
}

bool ZOLSHOW(Session& s, std::string_view file) {
  if (run_helper(s, "verf", file)) return true;
  auto& screen = s.screen();
  BORRAPAN(s);
  MENSAJE(s, "Consulte listado con teclas de edición. Pulse <ESC> para salir."_cp, s.palette(6));
  BORFINAL(s);
  screen.write(23, 0, "<Flechas> Desplaza texto  <Inicio>/<Fin> Inicio o Fin de línea   <ESC> Termina"_cp);
  screen.write(24, 0, " <RePág>/<AvPág> Página Ant/Sig   <F1> Ayuda"_cp);
  screen.set_color(s.palette(1));
  std::string text;
  try {
    text = as_viewed(os::read_text_file(s.data_dir() / std::string(file)));
  } catch (const base::OpenError&) {
    // A listing that is not there shows as an empty text.
  }
  TextViewOptions options;
  options.key_routine = [&s](int mode, int line, int column) {
    return SHOWCTRL(s, mode, line, column);
  };
  // Rows 2 to 21 and columns 1 to 78 give a window of 20 lines by 78 characters, clear of the help
  // on rows 23 and 24.
  edit_text(s, text, 2, 1, 21, 78, options);
  return true;
}

int SHOWCTRL(Session& s, int mode, int /*line*/, int /*column*/) {
  // Start and idle calls follow no new key, so last_key() could still hold an earlier F1 and open
  // the help again.
  if (mode != kModeKey && mode != kModeKeyChanged) return kReplyDefault;
  if (s.keyboard().last_key() != key::kF1) return kReplyDefault;
  WAITON(s,
         std::vector<std::string>{
             "Utilice las siguientes teclas para moverse por el texto:"_cp,
             "<Flechas> Desplazan el texto en el sentido indicado por éstas."_cp,
             "<RePág>/<AvPág> Avanza o retrocede páginas del texto."_cp,
             "<Ctrl><RePág>/<Ctrl><AvPág> Inicio o Fin de texto."_cp,
             "<Inicio>/<Fin> Inicio o Final de línea"_cp,
             "<Ctrl><Inicio>/<Ctrl><Fin> Inicio o Fin de pantalla"_cp,
             "<ESC> Termina visualización."_cp},
         false, s.palette(6));
  // The destructor takes the box down on every way out, including an exception from the key wait.
  struct BoxRemover {
    Session& s;
    ~BoxRemover() { WAITON(s, false); }
  } remover{s};
  s.keyboard().inkey(console::Wait::forever());
  return kReplyIgnore;
}

std::string ZOLEDIT(Session& s, std::string_view text, int top, int left, int bottom,
                    int right) {
  auto& screen = s.screen();
  // The rows are saved before the messages below overwrite them, and come back on each return.
  RestoreGuard help_rows(screen, screen.save(22, 0, 24, console::kCols - 1));
  MENSAJE(s, "Edite el texto con teclas de edición. Pulse <ESC> para salir."_cp, s.palette(6));
  BORFINAL(s);
  screen.write(23, 0, " <Flechas> Desplaza texto  <Ctrl-Izda>/<Ctrl-Dcha> Desplaza rápido"_cp);
  screen.write(24, 0, " <RePág>/<AvPág> Página Ant/Sig       <ESC> Termina"_cp);
  screen.write(22, 10, "Línea: "_cp);
  screen.write(22, 25, "Columna:");
  screen.set_color(s.palette(5, "N/W"));

  if (os::find_file(s.data_dir(), "ed")) {
    const auto scratch = s.data_dir() / "nada";
    os::write_text_file(scratch, text);
    bool edited;
    {
      // The outside program may draw over the whole screen, so all of it is saved; the block ends
      // before the file is read, so the screen is back by then.
      RestoreGuard whole(screen, screen.save());
      edited = run_helper(s, "ed", "nada");
    }
    // If the program could not be started, control falls through to the built-in editor.
    if (edited) {
      try {
        return os::read_text_file(scratch);
      } catch (const base::OpenError&) {
        return std::string(text);  // the program took the file away: nothing was edited
      }
    }
  }

  TextViewOptions options;
  options.editable = true;
  options.key_routine = [&s](int mode, int line, int column) {
    return EDITCTRL(s, mode, line, column);
  };
  // Only the text is returned, so a caller cannot tell leaving with Esc from saving without a
  // change.
  return edit_text(s, text, top, left, bottom, right, options).text;
}

// Runs on each call, including start and idle ones, so the line and column shown on row 22 keep up
// with the cursor. The line counts from 1 and the column from 0.
int EDITCTRL(Session& s, int mode, int line, int column) {
  {
    ColorGuard colour(s.screen());
    s.screen().set_color(s.palette(6));
    s.screen().write(22, 17, base::transform_number(line, "9999"));
    s.screen().write(22, 34, base::transform_number(column, "9999"));
  }
  // editor_help is tested because calling an empty std::function throws. The colour block has
  // ended by now, so the help starts with the editor's own colour.
  if ((mode == kModeKey || mode == kModeKeyChanged) && s.keyboard().last_key() == key::kF1 &&
      s.text_view.editor_help)
    s.text_view.editor_help(s);
  return kReplyDefault;
}

}  // namespace ui
