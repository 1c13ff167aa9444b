#ifndef PLATFORM_CONSOLE_HEADLESS_H
#define PLATFORM_CONSOLE_HEADLESS_H

// The headless back end for tests: keys come from a script, the screen is read back as
// text and attributes.
//
//   console::HeadlessBackend term;
//   console::Console con(term);
//   term.keys({console::key::kDown, console::key::kEnter});
//   term.text("Juan");                      // UTF-8, typed as CP850 codes
//   run_the_screen(con);
//   EXPECT_EQ(term.text_at(0, 0, 7), "Listado");
//
// A read that would wait while the script is empty throws ScriptExhausted, so a test whose
// program wants more keys fails instead of hanging.  A no-wait read (inkey()) on an empty
// script returns 0.

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/backend.h"

namespace console {

class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the key script ran out: the program waits for a key") {}
};

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend() = default;

  // --- the script -----------------------------------------------------------------------
  void key(int code);
  void keys(std::initializer_list<int> codes);
  // UTF-8 text, each character typed as its CP850 code.
  void text(std::string_view utf8);
  // Raw terminal bytes, decoded as the terminal back end would ("\x1b[1;2R" = Shift-F3).
  void bytes(std::string_view raw);
  // A timed read (wait at most n seconds) at this point ends without a key.
  void timeout();
  std::size_t keys_left() const { return script_.size(); }

  // --- Backend --------------------------------------------------------------------------
  int read_key(std::optional<std::chrono::milliseconds> timeout) override;
  void attach(const Screen& screen) override { screen_ = &screen; }
  void present(const Screen& screen) override;
  TermSize size() const override { return {}; }
  void suspend() override { ++suspends_; }

  // --- reading the screen (the attached screen as it is now; else the last presented) ---
  // UTF-8 text of the glyphs of `len` cells from (row, col), clipped.
  std::string text_at(int row, int col, int len) const;
  std::string row_text(int row) const;
  // All 25 rows as UTF-8 text.
  std::vector<std::string> screen_text() const;
  Attr attr_at(int row, int col) const;
  Cell cell_at(int row, int col) const;
  // The screen as it was at the last present().
  const Screen& presented() const { return presented_; }
  // --- the screens of every wait (kept only when asked) ---------------------------------
  // Keeps a copy of every presented screen, in order: what the user saw at each wait for
  // a key, for tests that look back past the last one.
  void keep_shots(bool keep = true) { keep_shots_ = keep; }
  std::vector<Screen>& shots() { return shots_; }
  const std::vector<Screen>& shots() const { return shots_; }
  // The n-th kept screen (0 the first; -1 the last).  A std::logic_error when none is kept,
  // std::out_of_range past the ends.
  const Screen& shot(int n) const;
  // How many kept screens show `utf8` on `row` (row -1: anywhere on the screen).
  int times_seen(int row, std::string_view utf8) const;
  bool ever_seen(int row, std::string_view utf8) const { return times_seen(row, utf8) > 0; }
  int presents() const { return presents_; }
  int suspends() const { return suspends_; }

 private:
  const Screen& current() const { return screen_ ? *screen_ : presented_; }

  static constexpr int kTimeoutMark = 0x7FFFFFFF;
  std::deque<int> script_;
  const Screen* screen_ = nullptr;
  Screen presented_;
  int presents_ = 0;
  bool keep_shots_ = false;
  std::vector<Screen> shots_;
  int suspends_ = 0;
};

}  // namespace console

#endif
