#ifndef UI_FIN_ERROR_H
#define UI_FIN_ERROR_H

// The fatal end with a message: a routine that must end the program through FINERROR throws
// FinError with the lines of its message, and the program's entry catches it and runs
// FINERROR with them (curtain wipe, the box with its tones, exit).  Like ProgramEnd it is no
// std::exception, so no protected block takes it for a run-time error and it always reaches
// the entry.

#include <string>
#include <utility>
#include <vector>

namespace ui {

struct FinError {
  explicit FinError(std::vector<std::string> message) : lines(std::move(message)) {}
  std::vector<std::string> lines;  // one per screen line, CP850
};

}  // namespace ui

#endif
