#ifndef SHELL_SHELL_STATE_H
#define SHELL_SHELL_STATE_H

// The shell's own state for the run (a slot of the Session, opaque to the layers below):
// where a copy of the error report goes besides the screen (main points it at the
// standard-error stream when that is not the terminal; null: the screen only); whether the
// display can show colour (main decides it from the terminal; the first-run colour question
// is asked only when it can); and the menu's FIN_MENU and FIN_FLAG.

#include <iosfwd>

#include "ui/session.h"

namespace shell {

struct ShellState {
  std::ostream* error_copy = nullptr;
  bool colour_adapter = true;
  bool FIN_MENU = false;
  bool FIN_FLAG = false;
};

inline ShellState& shell_state(ui::Session& s) { return s.state<ShellState>(); }

}  // namespace shell

#endif
