#ifndef SHELL_PARTS_H
#define SHELL_PARTS_H

// The parts of the program that plug into the shared routines before MAIN runs: the
// printer list loaded with the tables, F1 in the format editor listing the control codes,
// and the day's copy of the data directory when the user leaves through "Salir".  The
// program's entry and the guide's picture capture both call it, so that both run the same
// program.

namespace ui {
class Session;
}

namespace shell {

void install_parts(ui::Session& s);

}  // namespace shell

#endif
