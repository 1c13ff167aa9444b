#ifndef PLATFORM_CONSOLE_TERMINAL_H
#define PLATFORM_CONSOLE_TERMINAL_H

// The terminal back end: raw mode on the controlling terminal, ANSI output of the Screen
// through a shadow buffer (only the runs of cells that changed are written), keys through
// the decoder (decoder.h).
//
// - Raw mode: no ISIG, IXON, IEXTEN, ICRNL, ECHO, ICANON, so Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-Z
//   are plain keys and Enter arrives as CR.  Keypad application mode (ESC =) so that keypad
//   Enter is told from Ctrl-J.
// - Colours are always explicit SGR: foreground 30-37 / 90-97 (bright), background 40-47 /
//   100-107 (blink = bright background).  On 8-colour terminals (TERM linux, screen*,
//   vt100*) bright foreground is bold and bright background blink.
// - The program's screen is drawn on the main screen of the terminal (no alternate screen),
//   so what it shows last stays visible after it ends; the cursor is left where the program
//   put it.
// - A terminal smaller than 80x25 shows a message asking for a bigger one until it is
//   resized (SIGWINCH); then the screen is drawn in full.  Meanwhile every key typed is
//   dropped with a beep (the user cannot see what it would act on): reads wait on as if
//   nothing had been typed, and input resumes once the screen is back.
// - The terminal settings are restored at exit, on destruction and on SIGSEGV, SIGABRT,
//   SIGTERM, SIGHUP, SIGINT (restored, then the signal is raised again).

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/backend.h"
#include "platform/console/decoder.h"

namespace console {

// How the back end writes colours.
enum class ColorDepth { kSixteen, kEight };

// The ANSI bytes that turn `from` (what the terminal shows) into `to`: cursor moves, SGR and
// UTF-8 glyphs of the changed runs of cells only, then the cursor position and visibility.
// `full` redraws every cell.  A pure function, for the back end and its tests.
std::string render_changes(const Screen* from, const Screen& to, ColorDepth depth, bool full);

// The depth for a TERM value: kEight for linux, screen*, vt100*, vt220*; else kSixteen.
ColorDepth color_depth_for(std::string_view term);

class TerminalBackend : public Backend {
 public:
  // Takes over the terminal on fd `in` / `out` (the standard ones by default).  Throws
  // base::Error when `in` is not a terminal.
  explicit TerminalBackend(int in = 0, int out = 1);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  int read_key(std::optional<std::chrono::milliseconds> timeout) override;
  void discard_typeahead() override;
  void attach(const Screen& screen) override { attached_ = &screen; }
  void present(const Screen& screen) override;
  TermSize size() const override { return size_; }
  void suspend() override;
  void resume() override;
  void bell() override;
  std::uint64_t bytes_written() const override { return bytes_written_; }
  bool watched() const override { return true; }

  // Puts the terminal back as it was (also done by the destructor; safe to call twice).
  void restore();

 private:
  void enter_raw();
  void write_out(std::string_view bytes);
  void check_resize();
  bool too_small() const;
  // Keys decoded from the terminal: kept for the reads, or dropped while it is too small.
  void take_keys(const std::vector<int>& keys);
  bool wait_readable(std::optional<std::chrono::milliseconds> timeout);

  int in_;
  int out_;
  ColorDepth depth_;
  TermSize size_;
  bool active_ = false;
  bool too_small_ = false;
  bool need_full_ = true;
  std::optional<Screen> shown_;           // what the terminal shows
  const Screen* shown_from_ = nullptr;
  std::uint64_t shown_change_count_ = 0;
  const Screen* attached_ = nullptr;
  std::chrono::steady_clock::time_point last_byte_{};
  KeyDecoder decoder_;
  std::deque<int> ready_;
  std::uint64_t bytes_written_ = 0;
};

}  // namespace console

#endif
