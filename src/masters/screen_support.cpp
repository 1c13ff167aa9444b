/*
 * Writes UTF-8 labels to a CP850 screen and reads command keys, either by waiting or by checking
 * the type-ahead.
 */
#include "masters/screen_support.h"

#include "platform/base/cp850.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace masters {

void write_labels(ui::Session& s, std::span<const Label> labels) {
  for (const Label& l : labels) s.screen().write(l.row, l.col, base::utf8_to_cp850(l.text));
}

int command_key(ui::Session& s) {
  ui::CursorGuard cursor(s.screen());
  s.screen().set_cursor_visible(false);
  return s.keyboard().inkey(console::Wait::forever());
}

bool esc_waiting(ui::Session& s) {
  console::Keyboard& kb = s.keyboard();
  // next_key only looks, so any other key stays queued; the inkey below removes the Esc.
  if (kb.next_key() != console::key::kEsc) return false;
  kb.inkey();
  return true;
}

}  // namespace masters
