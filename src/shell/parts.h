#ifndef SHELL_PARTS_H
#define SHELL_PARTS_H

// The parts of the program that plug into the shared routines before MAIN runs: the
// printer list loaded with the tables, and F1 in the format editor listing the control
// codes.  The program's entry and the guide's picture capture both call it, so that both
// run the same program.

namespace ui {
class Session;
}

namespace shell {

void install_parts(ui::Session& s);

}  // namespace shell

#endif
