/*
 * Lets the user pick one of several entries by key, either prompts at fixed screen positions or a
 * list scrolled through a window, and answers with a 1-based number, 0 meaning no choice. Both
 * choosers loop over drawing, waiting for a key and updating a 0-based position. The scrolling
 * list leaves its position arithmetic to ListCursor, which draws nothing. Characters go through
 * one shared circular search, but a match ends the menu at once while in the list it only moves
 * the bar.
 */
#include "ui/widgets.h"

#include <algorithm>

#include "platform/base/text.h"
#include "ui/session.h"

namespace ui {
namespace key = console::key;

ListCursor::ListCursor(int count, int height, int current)
    : count_(std::max(count, 0)), height_(std::max(height, 1)) {
  go(current);
}

// Keeps first_ <= current_ < first_ + height_ for a non-empty list. With height 3 and the window
// at 0, go(5) sets first_ to 3, so entries 3 to 5 show.
void ListCursor::go(int index) {
  if (count_ == 0) {
    current_ = first_ = 0;
    return;
  }
  current_ = std::clamp(index, 0, count_ - 1);
  if (current_ < first_) first_ = current_;
  if (current_ >= first_ + height_) first_ = current_ - height_ + 1;
  // Stops the window running past the last entry; a list shorter than the window stays at 0.
  first_ = std::clamp(first_, 0, std::max(count_ - height_, 0));
}

bool ListCursor::move(int k) {
  switch (k) {
    case key::kUp: go(current_ - 1); return true;
    case key::kDown: go(current_ + 1); return true;
    case key::kHome:
    case key::kCtrlPgUp: go(0); return true;
    case key::kEnd:
    case key::kCtrlPgDn: go(count_ - 1); return true;
    case key::kPgUp:
      // A page back: the window and the bar move together.
      first_ = std::max(first_ - height_, 0);
      current_ = std::max(current_ - height_, 0);
      go(current_);
      return true;
    case key::kPgDn:
      // The window stops at the last full page while the bar may go on to the last entry. With 12
      // entries, height 5, first_ 0 and current_ 2, one page gives 5 and 7, the next 7 and 11.
      first_ = std::min(first_ + height_, std::max(count_ - height_, 0));
      current_ = std::min(current_ + height_, std::max(count_ - 1, 0));
      go(current_);
      return true;
    default: return false;
  }
}

int next_by_letter(std::span<const std::string> texts, int from, int k, bool skip_blanks) {
  if (k < 32 || k > 255 || texts.empty()) return -1;
  const char wanted = base::upper_char_cp850(static_cast<char>(k));
  const int n = static_cast<int>(texts.size());
  for (int step = 1; step <= n; ++step) {
    // The second modulo keeps the index non-negative when `from` is -1. Step n comes back to
    // `from` itself, so it is tested last.
    int i = ((from + step) % n + n) % n;
    std::string_view t = texts[static_cast<std::size_t>(i)];
    if (skip_blanks) {
      std::size_t p = t.find_first_not_of(' ');
      t = p == std::string_view::npos ? std::string_view{} : t.substr(p);
    }
    if (!t.empty() && base::upper_char_cp850(t.front()) == wanted) return i;
  }
  return -1;
}

int light_bar_menu(Session& s, std::span<const MenuPrompt> prompts, int start,
                   const MenuOptions& options) {
  if (prompts.empty()) return 0;
  console::Screen& screen = s.screen();
  const int n = static_cast<int>(prompts.size());
  std::vector<std::string> texts;
  for (const MenuPrompt& p : prompts) texts.push_back(p.text);

  int message_col = 0;
  int message_len = 0;
  auto show_message = [&](std::string_view text) {
    if (options.message_row < 0) return;
    // The old message goes first, since a shorter or differently centred one would leave parts of
    // it behind.
    if (message_len > 0)
      screen.fill(options.message_row, message_col, options.message_row,
                  message_col + message_len - 1, ' ', screen.standard_attr());
    int len = static_cast<int>(std::min<std::size_t>(text.size(), console::kCols));
    message_col = options.centre_message ? (console::kCols - len) / 2 : 0;
    message_len = len;
    if (len > 0) screen.write(options.message_row, message_col, text.substr(0, len));
  };
  auto draw = [&](int i, bool bar) {
    const MenuPrompt& p = prompts[static_cast<std::size_t>(i)];
    screen.write(p.row, p.col, p.text, bar ? console::ColorUse::kEnhanced : console::ColorUse::kStandard);
  };

  for (int i = 0; i < n; ++i) draw(i, false);
  // A start outside 1 to n falls on the nearest prompt, so 0 highlights the first.
  int current = std::clamp(start - 1, 0, n - 1);
  int chosen = 0;
  for (;;) {
    draw(current, true);
    show_message(prompts[static_cast<std::size_t>(current)].message);
    const MenuPrompt& p = prompts[static_cast<std::size_t>(current)];
    screen.set_cursor(p.row, p.col);
    int k = s.keyboard().wait_key(options.context);
    int next = current;
    if (k == key::kEnter) {
      chosen = current + 1;
      break;
    }
    if (k == key::kEsc) break;
    if (k == key::kUp || k == key::kLeft) {
      next = current > 0 ? current - 1 : (options.wrap ? n - 1 : 0);
    } else if (k == key::kDown || k == key::kRight) {
      next = current < n - 1 ? current + 1 : (options.wrap ? 0 : n - 1);
    } else if (k == key::kHome) {
      next = 0;
    } else if (k == key::kEnd) {
      next = n - 1;
    } else {
      // Searching from current - 1 tests the highlighted prompt first, so its own letter chooses
      // it even if another prompt shares that letter.
      int i = next_by_letter(texts, current - 1, k, true);
      if (i >= 0) {
        draw(current, false);
        current = i;
        draw(current, true);
        chosen = current + 1;
        break;
      }
    }
    if (next != current) {
      draw(current, false);
      current = next;
    }
  }
  // An empty text erases the last message and writes nothing.
  show_message({});
  return chosen;
}

int list_chooser(Session& s, int top, int left, int bottom, int right,
                 std::span<const std::string> items, const ListOptions& options) {
  if (items.empty() || bottom < top || right < left) return 0;
  console::Screen& screen = s.screen();
  const int width = right - left + 1;
  ListCursor bar(static_cast<int>(items.size()), bottom - top + 1, options.first - 1);

  auto draw = [&] {
    for (int r = 0; r < bar.height(); ++r) {
      int i = bar.first() + r;
      if (i < bar.count()) {
        // Padding to the full width overwrites whatever longer entry the row held before
        // scrolling.
        std::string text = base::padr(items[static_cast<std::size_t>(i)], width);
        screen.write(top + r, left, text,
                     i == bar.current() ? console::ColorUse::kEnhanced : console::ColorUse::kStandard);
      } else {
        screen.fill(top + r, left, top + r, right, ' ', screen.standard_attr());
      }
    }
    screen.set_cursor(top + bar.current() - bar.first(), left);
  };

  for (;;) {
    draw();
    int k = s.keyboard().wait_key(options.context);
    if (k == key::kEnter) return bar.current() + 1;
    if (k == key::kEsc) return 0;
    if (k == key::kLeft || k == key::kRight) {
      if (options.side == SideKeys::kLeave) return 0;
      continue;
    }
    if (bar.move(k)) continue;
    // Starting after the bar makes a repeated letter cycle: in Ana, Beto, Alba, pressing A on Ana
    // goes to Alba, then back to Ana.
    int i = next_by_letter(items, bar.current(), k);
    if (i >= 0) bar.go(i);
  }
}

}  // namespace ui
