#ifndef UI_WIDGETS_H
#define UI_WIDGETS_H

// The two choosers the screens lean on: the light-bar menu of prompts placed on the screen
// (the main bar, small option rows) and the scrolling list chooser over a window (pull-down
// lists, pick lists).  Both draw in the current colour: standard for the entries, enhanced
// for the bar; both read keys in a wait state that honours hot keys.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/keyboard.h"

namespace ui {

class Session;

// The bar of a list shown `height` rows at a time: the current entry and the first one in
// the window, both 0-based.  The window always holds the current entry.
class ListCursor {
 public:
  ListCursor(int count, int height, int current = 0);
  int count() const { return count_; }
  int height() const { return height_; }
  int current() const { return current_; }
  int first() const { return first_; }
  // Moves to entry `index` (clamped), scrolling as little as needed.
  void go(int index);
  // Up, Down, PgUp, PgDn, Home, End, Ctrl-PgUp, Ctrl-PgDn; false (and no move) for other keys.
  bool move(int key);

 private:
  int count_;
  int height_;
  int current_ = 0;
  int first_ = 0;
};

// The 0-based index of the next text after `from` (searching round to the start) whose first
// character, or first non-blank one when `skip_blanks`, is `key` regardless of case; -1 when
// none is, or when `key` is not a character.
int next_by_letter(std::span<const std::string> texts, int from, int key, bool skip_blanks = false);

// One prompt of the light-bar menu: its place, its text and the message shown while it is
// highlighted (none when empty).
struct MenuPrompt {
  int row = 0;
  int col = 0;
  std::string text;
  std::string message;
};

struct MenuOptions {
  int message_row = -1;         // where the messages go; -1: nowhere
  bool centre_message = false;  // centred on that row instead of at column 0
  bool wrap = true;             // moving past the last prompt reaches the first and back
  console::HotKeyContext context;  // handed to the hot keys fired while waiting
};

// Shows the prompts, highlights prompt `start` (1-based) and lets the user choose: every
// arrow moves to the previous (Up, Left) or next (Down, Right) prompt, Home and End to the
// first and last, the first letter of a prompt chooses it at once, Enter chooses the
// highlighted one.  Returns its 1-based number, or 0 after Esc or with no prompts.  The
// chosen prompt stays highlighted; a message shown is erased at the end.
int light_bar_menu(Session& s, std::span<const MenuPrompt> prompts, int start = 1,
                   const MenuOptions& options = {});

// What Left and Right do in the list chooser.
enum class SideKeys {
  kIgnore,  // nothing
  kLeave,   // leave without a choice (0); the caller reads the last key
};

struct ListOptions {
  int first = 1;  // the entry the bar starts on (1-based)
  SideKeys side = SideKeys::kIgnore;
  console::HotKeyContext context;
};

// The scrolling list chooser over the window (top, left)-(bottom, right): one entry a row,
// cut or padded to the window's width.  Up, Down, PgUp, PgDn, Home, End move; a character
// moves to the next entry beginning with it; Enter chooses; Esc leaves.  Returns the chosen
// 1-based number, or 0 after Esc, a leaving Left/Right, or for an empty list (nothing
// drawn).
int list_chooser(Session& s, int top, int left, int bottom, int right,
                 std::span<const std::string> items, const ListOptions& options = {});

}  // namespace ui

#endif
