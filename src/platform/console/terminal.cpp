/*
 * Drives a real terminal: it puts the input in raw mode, turns Screen contents into escape
 * sequences and turns input bytes into keys. present() compares the screen with shown_, the copy
 * of what was last drawn, and sends the difference made by render_changes(). read_key() waits with
 * poll(), passes bytes through the decoder and queues the keys in ready_. A resize signal only
 * sets g_resized; check_resize(), called from both paths, then measures the terminal and redraws.
 * The original settings are kept in g_saved, outside the class, so that signal handlers and atexit
 * can reach them.
 */
#include "platform/console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"

namespace console {
namespace {

// ANSI colour number of each PC colour (N B G BG R RB GR W).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Sent at start: keypad application mode, autowrap off (so the bottom-right cell can be
// written without scrolling).  Sent at the end: the opposite, default colours, cursor shown.
constexpr std::string_view kEnterSeq = "\x1b=\x1b[?7l";
constexpr std::string_view kLeaveSeq = "\x1b[0m\x1b>\x1b[?7h\x1b[?25h";

// What a signal handler and atexit need to put the terminal back.  Set only while a
// TerminalBackend has the terminal.
struct SavedTerminal {
  // The settings belong to the input descriptor, while the leaving sequence goes to the output
  // one.
  int fd = -1;
  int out = -1;
  termios original{};
  bool active = false;
};
SavedTerminal g_saved;
volatile sig_atomic_t g_resized = 0;
bool g_handlers_installed = false;

void restore_saved() {
  if (!g_saved.active) return;
  // Cleared first, so that a later call, such as the one from atexit after the destructor, does
  // nothing.
  g_saved.active = false;
  tcsetattr(g_saved.fd, TCSANOW, &g_saved.original);
  ssize_t ignored = write(g_saved.out, kLeaveSeq.data(), kLeaveSeq.size());
  (void)ignored;
}

void on_fatal_signal(int sig) {
  restore_saved();
  // With the default action back in place, raise() ends the process with the signal's own status.
  // The signal is blocked while its handler runs, so it is delivered on return.
  signal(sig, SIG_DFL);
  raise(sig);
}

// Only sets a flag; measuring and drawing are left to check_resize(), outside the handler.
void on_winch(int) { g_resized = 1; }

void install_handlers() {
  // Handlers are installed once per process and stay through suspend(). While g_saved is not
  // active they restore nothing and just let the signal take its default course.
  if (g_handlers_installed) return;
  g_handlers_installed = true;
  std::atexit(restore_saved);
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGABRT, SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(sig, &sa, nullptr);
  struct sigaction winch {};
  winch.sa_handler = on_winch;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, nullptr);  // no SA_RESTART: a waiting poll() wakes up
}

TermSize query_size(int fd) {
  winsize ws{};
  // A terminal may answer with a size of zero, which is treated like a failed call: the default
  // TermSize is used.
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    return TermSize{ws.ws_row, ws.ws_col};
  return TermSize{};
}

void append_number(std::string& out, int n) { out += std::to_string(n); }

// Screen coordinates start at 0 and the terminal's at 1: (3, 75) becomes ESC[4;76H.
void append_cup(std::string& out, int row, int col) {
  out += "\x1b[";
  append_number(out, row + 1);
  out += ';';
  append_number(out, col + 1);
  out += 'H';
}

void append_sgr(std::string& out, Attr attr, ColorDepth depth) {
  int fg = foreground_of(attr);
  int bg = background_of(attr);
  // The leading 0 resets bold and blink left by the previous attribute. For W+/B the result is
  // 0;1;37;44 with eight colours and 0;97;44 with sixteen.
  out += "\x1b[0;";
  if (depth == ColorDepth::kEight) {
    if (fg & color::kBright) out += "1;";
    if (bg & color::kBright) out += "5;";
    append_number(out, 30 + kAnsi[fg & 7]);
    out += ';';
    append_number(out, 40 + kAnsi[bg & 7]);
  } else {
    append_number(out, ((fg & color::kBright) ? 90 : 30) + kAnsi[fg & 7]);
    out += ';';
    append_number(out, ((bg & color::kBright) ? 100 : 40) + kAnsi[bg & 7]);
  }
  out += 'm';
}

// Unchanged cells between two changed ones that are still written over, because a cursor
// move costs about as much.
constexpr int kJoinGap = 4;

// Already UTF-8, because it goes straight to the terminal without the CP850 conversion that cells
// get.
const std::string_view kTooSmall =
    "La pantalla debe tener al menos 80 columnas y 25 l\xC3\xADneas.";

}  // namespace

ColorDepth color_depth_for(std::string_view term) {
  // A term shorter than the prefix simply compares unequal. An empty one, which the constructor
  // passes when TERM is unset, ends up as kSixteen.
  auto starts = [&](std::string_view p) { return term.substr(0, p.size()) == p; };
  if (term == "linux" || starts("screen") || starts("vt100") || starts("vt220") || term == "dumb")
    return ColorDepth::kEight;
  return ColorDepth::kSixteen;
}

std::string render_changes(const Screen* from, const Screen& to, ColorDepth depth, bool full) {
  std::string out;
  // With no previous screen everything is drawn. The tests below check full before they use from,
  // so a null from is not dereferenced.
  if (from == nullptr) full = true;
  bool have_attr = false;
  Attr current = 0;
  int at_row = -1;
  int at_col = -1;
  for (int r = 0; r < kRows; ++r) {
    int c = 0;
    while (c < kCols) {
      auto changed = [&](int col) { return full || from->cell(r, col) != to.cell(r, col); };
      if (!changed(c)) {
        ++c;
        continue;
      }
      // A run: changed cells, joined across short unchanged gaps.
      int end = c;
      int last_changed = c;
      // The distance is measured from the last changed cell: changes in columns 10 and 14 form one
      // run, those in 10 and 15 two.
      while (end + 1 < kCols && end + 1 - last_changed <= kJoinGap) {
        ++end;
        if (changed(end)) last_changed = end;
      }
      // Drops the unchanged cells that were looked at after the last change.
      end = last_changed;
      if (at_row != r || at_col != c) append_cup(out, r, c);
      for (int k = c; k <= end; ++k) {
        Cell cell = to.cell(r, k);
        // The attribute carries over from run to run and row to row, so a colour sequence is sent
        // only when it differs. The first cell drawn always sends one, as the terminal's colour is
        // unknown.
        if (!have_attr || cell.attr != current) {
          append_sgr(out, cell.attr, depth);
          current = cell.attr;
          have_attr = true;
        }
        base::append_utf8(out, base::cp850_glyph(cell.ch));
      }
      at_row = r;
      // After a run that reaches the right edge this is 80, which matches no cursor column, so the
      // cursor is then positioned explicitly.
      at_col = end + 1;
      c = end + 1;
    }
  }
  bool cursor_moved = full || from->cursor_row() != to.cursor_row() ||
                      from->cursor_col() != to.cursor_col();
  // Drawing cells moves the terminal's cursor, so it has to be put back even when the screen's own
  // cursor stayed where it was.
  if (cursor_moved || !out.empty()) {
    if (at_row != to.cursor_row() || at_col != to.cursor_col())
      append_cup(out, to.cursor_row(), to.cursor_col());
  }
  if (full || from->cursor_visible() != to.cursor_visible())
    out += to.cursor_visible() ? "\x1b[?25h" : "\x1b[?25l";
  return out;
}

TerminalBackend::TerminalBackend(int in, int out) : in_(in), out_(out) {
  if (!isatty(in_)) throw base::Error("CONSOLA", 1, "La entrada no es un terminal");
  const char* term = std::getenv("TERM");
  depth_ = color_depth_for(term ? term : "");
  size_ = query_size(out_);
  enter_raw();
}

TerminalBackend::~TerminalBackend() { restore(); }

void TerminalBackend::enter_raw() {
  termios original{};
  if (tcgetattr(in_, &original) != 0)
    throw base::Error("CONSOLA", 2, "No se puede preparar el terminal", "tcgetattr", {}, errno);
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ISIG | IEXTEN | ECHO | ICANON);
  // read() returns as soon as one byte is there; time limits come from poll() instead.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // The original settings are recorded and the handlers installed before raw mode is set, so that
  // a fatal signal from then on finds what it has to restore.
  g_saved.fd = in_;
  g_saved.out = out_;
  g_saved.original = original;
  g_saved.active = true;
  install_handlers();
  tcsetattr(in_, TCSANOW, &raw);
  active_ = true;
  write_out(kEnterSeq);
  need_full_ = true;
}

void TerminalBackend::restore() {
  if (!active_) return;
  active_ = false;
  restore_saved();
}

void TerminalBackend::suspend() {
  restore();
  // Other output may cover the screen while suspended, so the copy no longer describes the
  // terminal.
  shown_.reset();
}

void TerminalBackend::resume() {
  // Reads the terminal settings afresh, so a later restore() returns to those in force at this
  // point.
  enter_raw();
  need_full_ = true;
}

void TerminalBackend::bell() { write_out("\a"); }

void TerminalBackend::write_out(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(out_, bytes.data(), bytes.size());
    if (n < 0) {
      // A signal such as a resize can interrupt the write; the remaining bytes are sent again.
      // Partial writes also go round the loop, and only bytes really written are counted.
      if (errno == EINTR) continue;
      return;  // the terminal went away; the next read reports it
    }
    bytes_written_ += static_cast<std::uint64_t>(n);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TerminalBackend::check_resize() {
  if (!g_resized) return;
  // Cleared before measuring, so a resize that arrives later is seen next time. It also ends the
  // recursion, since present() calls back here.
  g_resized = 0;
  size_ = query_size(out_);
  need_full_ = true;
  if (attached_) present(*attached_);
}

void TerminalBackend::present(const Screen& screen) {
  check_resize();
  if (too_small()) {
    // The message is written once, on becoming too small, and not for each present() or key that
    // follows.
    if (!too_small_) {
      std::string msg = "\x1b[0m\x1b[2J\x1b[H";
      msg += kTooSmall;
      write_out(msg);
    }
    too_small_ = true;
    shown_.reset();
    return;
  }
  if (too_small_) {
    write_out("\x1b[0m\x1b[2J");
    too_small_ = false;
    need_full_ = true;
  }
  // The address is compared as well as the counter, because two different screens can have the
  // same count.
  if (!need_full_ && shown_ && shown_change_count_ == screen.change_count() && shown_from_ == &screen)
    return;
  std::string bytes = render_changes(shown_ ? &*shown_ : nullptr, screen, depth_, need_full_);
  write_out(bytes);
  shown_ = screen;
  shown_from_ = &screen;
  shown_change_count_ = screen.change_count();
  need_full_ = false;
}

bool TerminalBackend::too_small() const { return size_.rows < kRows || size_.cols < kCols; }

void TerminalBackend::take_keys(const std::vector<int>& keys) {
  if (keys.empty()) return;
  if (too_small()) {
    // The user cannot see what a key would act on: it is dropped, with a beep.
    bell();
    return;
  }
  ready_.insert(ready_.end(), keys.begin(), keys.end());
}

bool TerminalBackend::wait_readable(std::optional<std::chrono::milliseconds> timeout) {
  pollfd p{in_, POLLIN, 0};
  // Without a timeout, -1 waits indefinitely. Longer timeouts are capped at 2^30 ms, about 12
  // days, to fit an int; read_key() then goes round again for the rest.
  int ms = timeout ? static_cast<int>(std::min<long long>(timeout->count(), 1 << 30)) : -1;
  int r = poll(&p, 1, ms);
  // False means either that time ran out or that a signal interrupted the wait; read_key() tells
  // them apart by its own clock.
  return r > 0;
}

void TerminalBackend::discard_typeahead() {
  // Input can be waiting in three places: the kernel's queue, the decoded keys and a half-received
  // sequence in the decoder.
  tcflush(in_, TCIFLUSH);
  ready_.clear();
  decoder_ = KeyDecoder{};
}

int TerminalBackend::read_key(std::optional<std::chrono::milliseconds> timeout) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kEscTime = std::chrono::milliseconds(25);
  const auto start = Clock::now();
  auto take_ready = [&] {
    int k = ready_.front();
    ready_.pop_front();
    return k;
  };
  for (;;) {
    // One read can decode to several keys; the later ones are handed out here by the next calls,
    // before any waiting.
    if (!ready_.empty()) return take_ready();
    check_resize();
    auto now = Clock::now();
    std::optional<std::chrono::milliseconds> left;
    if (timeout) {
      auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
      left = passed >= *timeout ? std::chrono::milliseconds(0) : *timeout - passed;
    }
    if (decoder_.pending()) {
      auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_byte_);
      // An Esc may be a key or the start of a sequence. After 25 ms without another byte, the
      // decoder is told that nothing more is coming.
      if (since >= kEscTime) {
        take_keys(decoder_.idle());
        continue;
      }
      // Wakes up in time to settle the pending Esc: with 1000 ms left and the last byte 10 ms old,
      // the wait is 15 ms.
      if (!left || *left > kEscTime - since) left = kEscTime - since;
    }
    if (wait_readable(left)) {
      char buf[256];
      ssize_t n = read(in_, buf, sizeof buf);
      if (n > 0) {
        last_byte_ = Clock::now();
        // A resize during the wait is handled first, so that take_keys() keeps or drops the keys
        // by the current size.
        check_resize();
        take_keys(decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n))));
        continue;
      }
      // Zero bytes means the end of the input. An interrupted or empty read is just tried again.
      if (n == 0 || (errno != EINTR && errno != EAGAIN))
        throw base::Error("CONSOLA", 3, "Se ha perdido el terminal", "read", {}, n == 0 ? 0 : errno);
      continue;
    }
    // Reached also after an interrupted wait, so the elapsed time decides. A timeout of 0 still
    // polls once before giving up, and an unfinished sequence stays in the decoder for the next
    // call.
    if (timeout && Clock::now() - start >= *timeout) {
      // An Esc whose time is up is still taken by this read.
      if (decoder_.pending() && Clock::now() - last_byte_ >= kEscTime) continue;
      return key::kNone;
    }
  }
}

}  // namespace console
