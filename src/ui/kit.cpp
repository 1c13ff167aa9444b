/*
 * Boxes, questions, pick lists and screen wipes are drawn here straight on the session's screen. A
 * box saves the region under it before drawing, and its owner puts that region back: YES_NO2 and
 * APICK do so before they return, while WAITON leaves its box up and keeps the region on a stack
 * in the Session. Both dialogs redraw the current choice and then wait for one key, until a key
 * ends the loop. Guards bring back the colour or cursor that a routine changes.
 */
#include "ui/kit.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/base/text.h"
#include "ui/session.h"
#include "ui/widgets.h"

namespace ui {
namespace key = console::key;
namespace {

// A signed length, so that layout differences can go below zero instead of wrapping round.
int length(std::string_view t) { return static_cast<int>(t.size()); }

int longest(const std::vector<std::string>& lines) {
  int n = 0;
  for (const std::string& l : lines) n = std::max(n, length(l));
  return n;
}

// The first non-blank character of an answer, upper-cased; 0 for a blank answer.
char answer_letter(std::string_view answer) {
  std::size_t p = answer.find_first_not_of(' ');
  return p == std::string_view::npos ? '\0' : base::upper_char_cp850(answer[p]);
}

}  // namespace

// The shadow is set off from the box by one row and two columns. For a box from row 5, column 10
// to row 8, column 30, it paints rows 6 to 9 in columns 31 and 32, and row 9 from column 12 to 32.
void shadow(Session& s, int top, int left, int bottom, int right) {
  console::Screen& screen = s.screen();
  screen.paint(top + 1, right + 1, bottom + 1, right + 2, kShadowAttr);
  screen.paint(bottom + 1, left + 2, bottom + 1, right + 2, kShadowAttr);
}

console::SavedRegion SHADOWBOX(Session& s, int top, int left, int bottom, int right, int frame,
                               std::string_view title) {
  console::Screen& screen = s.screen();
  // Saved before anything is drawn, and one row and two columns larger than the box, so that
  // restoring it removes the shadow too.
  console::SavedRegion saved = screen.save(top, left, bottom + 1, right + 2);
  screen.box(top, left, bottom, right, frame == 1 ? console::kFrameDouble : console::kFrameSingle,
             ' ');
  shadow(s, top, left, bottom, right);
  if (!title.empty()) {
    // The title is cut to leave both corners of the frame visible. In a box 20 columns wide
    // starting at column 10, a title of 7 characters begins at column 16.
    int width = right - left + 1;
    std::string_view t = title.substr(0, static_cast<std::size_t>(std::max(width - 2, 0)));
    screen.write(top, left + (width - length(t)) / 2, t);
  }
  return saved;
}

bool WAITON(Session& s, const std::vector<std::string>& lines, bool sound,
            std::optional<std::string_view> colour) {
  console::Screen& screen = s.screen();
  ColorGuard keep_colour(screen);
  if (colour) screen.set_color(*colour);
  // The 4 columns are the frame and one blank on each side; longer lines are cut to fit, and lines
  // beyond the screen height are left out.
  const int inner = std::min(longest(lines), console::kCols - 4);
  const int width = inner + 4;
  const int height = static_cast<int>(std::min<std::size_t>(lines.size(), console::kRows - 2)) + 2;
  const int top = (console::kRows - height) / 2;
  const int left = (console::kCols - width) / 2;
  // The box outlives this call, so its region goes on the stack. Boxes have to close in reverse
  // order, because each region holds what the earlier ones had drawn.
  s.kit.waits.push_back(SHADOWBOX(s, top, left, top + height - 1, left + width - 1, 1));
  for (int i = 0; i < height - 2; ++i) {
    std::string_view line = lines[static_cast<std::size_t>(i)];
    line = line.substr(0, static_cast<std::size_t>(inner));
    screen.write(top + 1 + i, left + 2 + (inner - length(line)) / 2, line);
  }
  if (sound) s.backend().bell();
  // A wait box tells of work about to start: it is on the screen at once.
  s.console().show_progress();
  return true;
}

bool WAITON(Session& s, std::string_view line, bool sound, std::optional<std::string_view> colour) {
  return WAITON(s, std::vector<std::string>{std::string(line)}, sound, colour);
}

// Without this overload, a string literal passed alone would convert to bool rather than to
// string_view and end up in the overload that closes boxes.
bool WAITON(Session& s, const char* line, bool sound, std::optional<std::string_view> colour) {
  return WAITON(s, std::string_view(line), sound, colour);
}

// Closes the newest wait box. Passing true, or having no box open, changes nothing.
bool WAITON(Session& s, bool show) {
  if (show || s.kit.waits.empty()) return true;
  s.screen().restore(s.kit.waits.back());
  s.kit.waits.pop_back();
  return true;
}

bool YES_NO2(Session& s, const std::vector<std::string>& question, std::optional<int> row,
             std::string_view yes, std::string_view no) {
  console::Screen& screen = s.screen();
  CursorGuard keep_cursor(screen);
  const int gap = 3;
  const int answers = length(yes) + gap + length(no);
  // The box fits the wider of the question and the answer row. A 20-character question with "SI"
  // and "NO" gives answers of 7 columns, an inner width of 22 and a box of 24.
  const int inner = std::min(std::max(longest(question), answers) + 2, console::kCols - 2);
  const int width = inner + 2;
  // Three rows are kept back for the frame and the answers.
  const int lines = static_cast<int>(std::min<std::size_t>(question.size(), console::kRows - 3));
  const int height = lines + 3;
  const int top = row ? *row : (console::kRows - height) / 2;
  const int left = (console::kCols - width) / 2;
  const int bottom = top + height - 1;
  console::SavedRegion saved = SHADOWBOX(s, top, left, bottom, left + width - 1, 2);
  for (int i = 0; i < lines; ++i) {
    std::string_view line = question[static_cast<std::size_t>(i)];
    line = line.substr(0, static_cast<std::size_t>(inner));
    screen.write(top + 1 + i, left + 1 + (inner - length(line)) / 2, line);
  }
  const int answer_row = top + 1 + lines;
  const int yes_col = left + 1 + (inner - answers) / 2;
  const int no_col = yes_col + length(yes) + gap;
  const char yes_letter = answer_letter(yes);
  const char no_letter = answer_letter(no);
  screen.set_cursor_visible(false);

  // The bar starts on yes, so Enter alone accepts; Esc answers no wherever the bar stands.
  bool current = true;
  bool answer = false;
  for (;;) {
    screen.write(answer_row, yes_col, yes, current ? console::ColorUse::kEnhanced : console::ColorUse::kStandard);
    screen.write(answer_row, no_col, no, current ? console::ColorUse::kStandard : console::ColorUse::kEnhanced);
    int k = s.keyboard().wait_key();
    if (k == key::kLeft || k == key::kRight) {
      current = !current;
    } else if (k == key::kEnter) {
      answer = current;
      break;
    } else if (k == key::kEsc) {
      answer = false;
      break;
    } else if (key::is_character(k)) {
      // A first letter answers at once, without Enter and in either case. If both answers begin
      // with the same letter, yes wins.
      char c = base::upper_char_cp850(static_cast<char>(k));
      if (c == yes_letter || c == no_letter) {
        answer = c == yes_letter;
        break;
      }
    }
  }
  screen.restore(saved);
  return answer;
}

// Returns the texts in their given order, each with its mark appended at the end. Marks made
// before Esc are returned as well, so the caller tells the two exits apart by the ended flag,
// which F10 sets.
ApickResult APICK(Session& s, int top, int left, int bottom, int right,
                  const std::vector<std::string>& texts, std::string_view title) {
  ApickResult result;
  result.texts = texts;
  if (bottom - top < 2 || right - left < 2) {  // no room for a single row: nothing chosen
    for (std::string& t : result.texts) t.push_back(kNotChosenMark);
    return result;
  }
  const int count = static_cast<int>(texts.size());
  std::vector<bool> chosen(texts.size(), false);
  std::vector<std::string> shown;
  std::vector<bool> fixed;
  for (const std::string& t : texts) {
    // A leading "~" locks a row: it is shown without the "~" and cannot be chosen, but the
    // returned text keeps it.
    bool locked = !t.empty() && t.front() == '~';
    fixed.push_back(locked);
    shown.push_back(locked ? t.substr(1) : t);
  }

  console::Screen& screen = s.screen();
  CursorGuard keep_cursor(screen);
  console::SavedRegion saved = SHADOWBOX(s, top, left, bottom, right, 1, title);
  const int width = right - left - 1;
  // The rows inside the frame: top 5 and bottom 10 leave 4.
  ListCursor bar(count, bottom - top - 1);
  screen.set_cursor_visible(false);

  auto draw = [&] {
    for (int r = 0; r < bar.height(); ++r) {
      int i = bar.first() + r;
      int row = top + 1 + r;
      if (i >= count) {
        screen.fill(row, left + 1, row, right - 1, ' ', screen.standard_attr());
        continue;
      }
      std::size_t u = static_cast<std::size_t>(i);
      // The bar takes precedence over the locked colour, so it stays visible while it passes over
      // locked rows.
      console::Attr attr = i == bar.current() ? screen.enhanced_attr()
                           : fixed[u]         ? screen.color().unselected()
                                              : screen.standard_attr();
      // The mark uses the first of the width columns, which leaves one fewer for the text.
      std::string line(1, chosen[u] ? kChosenMark : kNotChosenMark);
      line += shown[u];
      screen.write(row, left + 1, base::padr(line, width), attr);
    }
  };
  auto set_all = [&](bool value) {
    for (int i = 0; i < count; ++i)
      if (!fixed[static_cast<std::size_t>(i)]) chosen[static_cast<std::size_t>(i)] = value;
  };

  for (;;) {
    draw();
    // A function key bound by FUNCION would arrive here as Ctrl-W or Enter, so F3, F4 and F10 work
    // only while they are unbound.
    int k = s.keyboard().wait_key();
    if (k == key::kF10) {
      result.ended = true;
      break;
    }
    if (k == key::kEsc) break;
    // An empty list still waits for F10 or Esc, but has no row for the code below to index.
    if (count == 0) continue;
    std::size_t cur = static_cast<std::size_t>(bar.current());
    if (k == key::kSpace || k == key::kEnter) {
      if (!fixed[cur]) chosen[cur] = !chosen[cur];
    } else if (k == key::kF3) {
      set_all(true);
    } else if (k == key::kF4) {
      set_all(false);
    } else if (!bar.move(k)) {
      // Keys that do not move the bar are tried as a letter search over the shown texts, so the
      // "~" of a locked row does not count as its first letter.
      int i = next_by_letter(shown, bar.current(), k);
      if (i >= 0) bar.go(i);
    }
  }
  screen.restore(saved);
  for (std::size_t i = 0; i < result.texts.size(); ++i)
    result.texts[i].push_back(chosen[i] ? kChosenMark : kNotChosenMark);
  return result;
}

// The wipe clears one column from each side per step and presents it, until the two sides meet.
// Other effects go straight to the full clear.
bool CLRSCR(Session& s, int effect, int delay) {
  console::Screen& screen = s.screen();
  if (effect == kWipeToMiddle) {
    for (int l = 0, r = console::kCols - 1; l <= r; ++l, --r) {
      screen.clear(0, l, console::kRows - 1, l);
      screen.clear(0, r, console::kRows - 1, r);
      s.console().present();
      // A pause set in the Session replaces the real sleep and receives the delay unchanged. The
      // sleep counts in tenths of a millisecond, so 20 waits 2 ms per step, and a negative delay
      // does not wait.
      if (s.kit.wipe_pause) {
        s.kit.wipe_pause(delay);
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(100) * std::max(delay, 0));
      }
    }
  }
  screen.clear();
  return true;
}

// Zero seconds waits until a key comes, as in ZOLINKEY.
int GINKEY(Session& s, double seconds) {
  return s.keyboard().wait_key({}, console::Wait::seconds(seconds));
}

}  // namespace ui
