// taku: the program.  It runs in the current directory, where every data file lives, on the
// terminal it was started from, and takes one argument (any text; without it the program
// only says how it is started).
//
// Settings read from the environment:
//   TERM=dumb or TAKU_MONO (set, not "0")  the display shows no colour: the first start does
//                                           not ask for colour and the program runs in
//                                           monochrome
//   COMSPEC, TAKU_DRIVE_<letter>            the boot drive whose CONFIG.SYS is checked at
//                                           start (see shell/config.h)

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/terminal.h"
#include "shell/parts.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "ui/dialogs.h"
#include "ui/session.h"

namespace {

bool colour_display() {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string_view(term) == "dumb") return false;
  const char* mono = std::getenv("TAKU_MONO");
  return mono == nullptr || *mono == '\0' || std::string_view(mono) == "0";
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> argument;
  if (argc >= 2) argument = argv[1];
  try {
    console::TerminalBackend terminal;
    console::Console con(terminal);
    ui::Session session(con, std::filesystem::current_path());
    // The error report goes to the screen; a copy goes to the standard-error stream only
    // when that is not the terminal the screen is on.
    if (::isatty(STDERR_FILENO) == 0) shell::shell_state(session).error_copy = &std::cerr;
    shell::shell_state(session).colour_adapter = colour_display();
    shell::install_parts(session);
    int code = 0;
    try {
      shell::MAIN(session, argument);
    } catch (const ui::ProgramEnd& end) {
      code = end.exit_code;
    }
    con.present();
    return code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "taku: %s\n", e.what());
    return 1;
  }
}
