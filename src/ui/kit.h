#ifndef UI_KIT_H
#define UI_KIT_H

// The screen kit: stacked message boxes, shadowed boxes, the yes/no question, the
// multiple-choice pick list, the closing-curtain wipe and the key wait.  Everything draws
// on the Session's Screen and reads its Keyboard.
//
// Shadows: the cells one row below and two columns right of a box keep their characters and
// take the shadow colour (dark grey on black).  A box's saved region covers the shadow too.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console/screen.h"

namespace ui {

class Session;

// Put the screen's colour / the cursor's visibility back as they were when they go out of
// scope, also when a dialog is left by an exception.
class ColorGuard {
 public:
  explicit ColorGuard(console::Screen& screen) : screen_(screen), saved_(screen.color()) {}
  ~ColorGuard() { screen_.set_color(saved_); }
  ColorGuard(const ColorGuard&) = delete;
  ColorGuard& operator=(const ColorGuard&) = delete;

 private:
  console::Screen& screen_;
  console::ColorSpec saved_;
};

class CursorGuard {
 public:
  explicit CursorGuard(console::Screen& screen)
      : screen_(screen), visible_(screen.cursor_visible()) {}
  ~CursorGuard() { screen_.set_cursor_visible(visible_); }
  CursorGuard(const CursorGuard&) = delete;
  CursorGuard& operator=(const CursorGuard&) = delete;

 private:
  console::Screen& screen_;
  bool visible_;
};

// Puts a saved region of the screen back when it goes out of scope.
class RestoreGuard {
 public:
  RestoreGuard(console::Screen& screen, console::SavedRegion region)
      : screen_(screen), region_(std::move(region)) {}
  ~RestoreGuard() { screen_.restore(region_); }
  RestoreGuard(const RestoreGuard&) = delete;
  RestoreGuard& operator=(const RestoreGuard&) = delete;

 private:
  console::Screen& screen_;
  console::SavedRegion region_;
};

// Attribute of the shadow cells (N+/N).
inline constexpr console::Attr kShadowAttr = 0x08;
// The mark APICK appends to a chosen text ("¹" in CP850) and to one not chosen.
inline constexpr char kChosenMark = '\xFB';
inline constexpr char kNotChosenMark = ' ';

// Gives the shadow colour to the cells right of and below the box (top, left)-(bottom,
// right): rows top+1..bottom+1 of the two columns after `right`, and columns left+2..right+2
// of the row after `bottom`.
void shadow(Session& s, int top, int left, int bottom, int right);

// Draws a box with frame type 1 (double line) or 2 (single line; any other type too), blank
// interior, shadow, and `title` centred on the top border, all in the current standard
// colour.  Returns the region it covered, shadow included, for Screen::restore.
console::SavedRegion SHADOWBOX(Session& s, int top, int left, int bottom, int right,
                               int frame = 1, std::string_view title = {});

// A centred message box with a double frame and shadow, each line centred, in `colour`
// (applied over the current colour, "" being the default colour; none: the current colour);
// the current colour is left as it was.  `sound` rings the terminal bell (two
// tones).  The box is shown at once while work goes on (console.h).  Boxes stack:
// WAITON(s, false) removes the most recent one and restores the screen under it (nothing
// when none is shown).  Returns true.
bool WAITON(Session& s, const std::vector<std::string>& lines, bool sound = true,
            std::optional<std::string_view> colour = std::nullopt);
bool WAITON(Session& s, std::string_view line, bool sound = true,
            std::optional<std::string_view> colour = std::nullopt);
bool WAITON(Session& s, const char* line, bool sound = true,
            std::optional<std::string_view> colour = std::nullopt);
bool WAITON(Session& s, bool show);

// The yes/no question: a shadowed single-line box whose top is at `row` (centred vertically
// when omitted), the question lines centred, the two answers side by side on the line below
// with the current one in the enhanced colour, starting on `yes`.  Left and Right switch,
// Enter takes the current answer, Esc is no, the first letter of an answer takes it at once.
// The screen under the box is restored.  True = yes.
bool YES_NO2(Session& s, const std::vector<std::string>& question,
             std::optional<int> row = std::nullopt, std::string_view yes = " YES ",
             std::string_view no = " NO ");

// The outcome of APICK: `ended` is true after F10 and false after Esc; `texts` are the
// texts given, each with one extra last character: kChosenMark when chosen, else a blank.
struct ApickResult {
  bool ended = false;
  std::vector<std::string> texts;
};

// Multiple choice over `texts` in a shadowed double box (top, left)-(bottom, right) with
// `title` on its top border, in the current colour.  A text beginning with "~" is shown
// without it, in the unselected colour, and cannot be chosen.  The interior shows one text
// a row, the chosen mark in its first column; the bar is in the enhanced colour.  Space or
// Enter toggles the text under the bar, F3 chooses every choosable text, F4 clears all, a
// letter moves to the next text beginning with it, the arrows, Home, End, PgUp and PgDn
// move, F10 ends, Esc abandons.  The screen under the box is restored.
ApickResult APICK(Session& s, int top, int left, int bottom, int right,
                  const std::vector<std::string>& texts, std::string_view title = {});

// The effect of CLRSCR that the program uses: the closing curtain.
inline constexpr int kWipeToMiddle = 6;
// The pause CLRSCR makes after each step of the curtain.
inline constexpr int kWipeDelay = 50;
// Clears the whole screen in the current colour.  kWipeToMiddle: the closing curtain, the
// leftmost and rightmost remaining columns cleared over the full height one pair per step
// towards the middle, with a pause of `delay` after each step.  Other effects clear at once.
// Leaves the cursor at (0, 0).
bool CLRSCR(Session& s, int effect = kWipeToMiddle, int delay = kWipeDelay);

// Waits for a key in a wait state that honours hot keys and returns it.  0 waits as long as
// it takes; n > 0 waits at most n seconds (0 when none came).
int GINKEY(Session& s, double seconds = 0);

}  // namespace ui

#endif
