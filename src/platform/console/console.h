#ifndef PLATFORM_CONSOLE_CONSOLE_H
#define PLATFORM_CONSOLE_CONSOLE_H

// The console as a program uses it: one Screen, one Keyboard, one back end.  Before every
// read that may wait, the keyboard has the back end show the screen, so a program only
// draws and reads.
//
//   console::TerminalBackend term;        // or console::HeadlessBackend in tests
//   console::Console con(term);
//   con.screen().write(0, 0, "Hola");
//   int k = con.keyboard().inkey(console::Wait::forever());

#include "platform/console/backend.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen.h"

namespace console {

class Console {
 public:
  explicit Console(Backend& backend) : backend_(backend), keyboard_(backend) {
    backend_.attach(screen_);
    keyboard_.set_before_wait([this] { present(); });
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  Backend& backend() { return backend_; }
  // Shows what changed now (the keyboard also does it before waiting).
  void present() { backend_.present(screen_); }

 private:
  Backend& backend_;
  Screen screen_;
  Keyboard keyboard_;
};

}  // namespace console

#endif
