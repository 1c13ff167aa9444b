#include "masters/screen_support.h"

#include "platform/base/cp850.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/workarea.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace masters {

table::WorkArea& select_area(ui::Session& s, int area) {
  s.tables().select(area);
  return s.tables().current();
}

void write_labels(ui::Session& s, std::span<const Label> labels) {
  for (const Label& l : labels) s.screen().write(l.row, l.col, base::utf8_to_cp850(l.text));
}

std::string confirm_lines(ui::Session& s, const std::vector<std::string>& lines,
                          std::string_view keys) {
  if (keys.empty()) return {};
  ui::WAITON(s, lines, false, s.palette(6));
  std::string answer;
  {
    ui::CursorGuard cursor(s.screen());
    s.screen().set_cursor_visible(false);
    while (answer.empty()) {
      const int k = s.keyboard().inkey(console::Wait::forever());
      if (k < 1 || k > 255) continue;
      const char c = base::upper_char(static_cast<char>(k));
      if (keys.find(c) != std::string_view::npos) answer.assign(1, c);
    }
  }
  ui::WAITON(s, false);
  return answer;
}

int command_key(ui::Session& s) {
  ui::CursorGuard cursor(s.screen());
  s.screen().set_cursor_visible(false);
  return s.keyboard().inkey(console::Wait::forever());
}

bool esc_waiting(ui::Session& s) {
  console::Keyboard& kb = s.keyboard();
  if (kb.next_key() != console::key::kEsc) return false;
  kb.inkey();
  return true;
}

}  // namespace masters
