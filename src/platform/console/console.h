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
//
// Work in progress: between two waits for a key the program works, and what it writes
// meanwhile (the message line, a routine's own progress fields, a wait box) is shown as it
// changes, at most every kProgressEvery: after each change of the screen the console looks
// at a coarse clock (a few nanoseconds) and shows the screen when that long has passed since
// it last did, or since the key that started the work.  A change followed by a stretch of
// work that writes nothing would wait for the next change or wait, so a routine about to
// start such a stretch (a wait box, an index build) calls show_progress() after its message.
// Back ends that nobody watches (the tests' headless one) show progress only after
// set_progress(true).

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/console/backend.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen.h"

namespace console {

class Console {
 public:
  static constexpr std::chrono::milliseconds kProgressEvery{100};
  using TimePoint = std::chrono::steady_clock::time_point;
  using Clock = std::function<TimePoint()>;

  explicit Console(Backend& backend);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  Backend& backend() { return backend_; }
  // Shows what changed now (the keyboard also does it before waiting).
  void present();

  // --- work in progress -----------------------------------------------------------------
  void set_progress(bool on) { progress_ = on; }
  bool progress() const { return progress_; }
  // The clock of the progress (for tests; empty: the system's coarse monotonic clock).
  void set_clock(Clock clock);
  // Shows the screen now when progress is shown: for a routine that has written what it is
  // about to do and then works without writing.
  void show_progress();
  // Screens shown for work in progress so far.
  std::uint64_t progress_shows() const { return progress_shows_; }

 private:
  static void screen_changed(void* console);
  TimePoint now() const;

  Backend& backend_;
  Screen screen_;
  Keyboard keyboard_;
  bool progress_ = false;
  Clock clock_;
  TimePoint last_shown_{};
  std::uint64_t progress_shows_ = 0;
};

}  // namespace console

#endif
