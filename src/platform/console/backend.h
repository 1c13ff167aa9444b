#ifndef PLATFORM_CONSOLE_BACKEND_H
#define PLATFORM_CONSOLE_BACKEND_H

// A back end shows the Screen and delivers keys: the terminal (terminal.h) or the headless
// one of the tests (headless.h).

#include <cstdint>

#include "platform/console/keyboard.h"
#include "platform/console/screen.h"

namespace console {

struct TermSize {
  int rows = kRows;
  int cols = kCols;
};

class Backend : public KeySource {
 public:
  // Tells the back end which screen it shows (the Console does this once).
  virtual void attach(const Screen& screen) { (void)screen; }
  // Shows what changed on the screen since the last call (cells, cursor, visibility).
  virtual void present(const Screen& screen) = 0;
  // The size of the terminal (80x25 for the headless back end).
  virtual TermSize size() const = 0;
  // Hands the terminal to an outside program and takes it back afterwards (the screen is
  // redrawn in full by the next present()).
  virtual void suspend() {}
  virtual void resume() {}
  virtual void bell() {}
  // Bytes written to the terminal so far (0 for back ends that write none).
  virtual std::uint64_t bytes_written() const { return 0; }
  // Whether a user watches the screen while the program works, so that the console shows
  // work in progress (console.h); the headless back end of the tests does only when told.
  virtual bool watched() const { return false; }
};

}  // namespace console

#endif
