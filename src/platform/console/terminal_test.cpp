#include "platform/console/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <string>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/console/console.h"

namespace console {
namespace {

using namespace base::literals;

// A small terminal of its own, enough to read back what render_changes writes: CUP, SGR
// with explicit colours, cursor show/hide and UTF-8 glyphs.  Fails the test on anything
// else, and on writing outside 80x25.
class TinyTerminal {
 public:
  explicit TinyTerminal(const Screen& start) : screen_(start) {
    for (int b = 0; b < 256; ++b) byte_of_[base::cp850_glyph(static_cast<unsigned char>(b))] = b;
  }
  void feed(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
      if (s[i] == '\x1b') {
        ASSERT_LT(i + 1, s.size());
        ASSERT_EQ(s[i + 1], '[');
        std::size_t j = i + 2;
        while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
        ASSERT_LT(j, s.size());
        csi(s.substr(i + 2, j - i - 2), s[j]);
        i = j + 1;
        continue;
      }
      char32_t cp = 0;
      std::size_t n = base::decode_utf8(s.substr(i), cp);
      ASSERT_GT(n, 0u);
      ASSERT_TRUE(byte_of_.count(cp)) << "glyph U+" << std::hex << static_cast<int>(cp);
      ASSERT_LT(row_, kRows);
      ASSERT_LT(col_, kCols) << "wrote past the right edge on row " << row_;
      screen_.put(row_, col_, static_cast<unsigned char>(byte_of_[cp]), attr_);
      ++col_;
      i += n;
    }
    screen_.set_cursor(row_, std::min(col_, kCols - 1));
  }
  const Screen& screen() const { return screen_; }
  bool cursor_visible() const { return visible_; }

 private:
  void csi(std::string_view params, char final_byte) {
    if (params == "?25" && final_byte == 'h') {
      visible_ = true;
      return;
    }
    if (params == "?25" && final_byte == 'l') {
      visible_ = false;
      return;
    }
    std::vector<int> p;
    int cur = 0;
    for (char c : params) {
      if (c == ';') {
        p.push_back(cur);
        cur = 0;
      } else {
        cur = cur * 10 + (c - '0');
      }
    }
    p.push_back(cur);
    if (final_byte == 'H') {
      ASSERT_EQ(p.size(), 2u);
      row_ = p[0] - 1;
      col_ = p[1] - 1;
      ASSERT_TRUE(row_ >= 0 && row_ < kRows && col_ >= 0 && col_ < kCols);
      return;
    }
    ASSERT_EQ(final_byte, 'm');
    constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI -> PC colour
    int fg = -1, bg = -1;
    for (int v : p) {
      if (v >= 30 && v <= 37) fg = kPc[v - 30];
      else if (v >= 90 && v <= 97) fg = kPc[v - 90] | 8;
      else if (v >= 40 && v <= 47) bg = kPc[v - 40];
      else if (v >= 100 && v <= 107) bg = kPc[v - 100] | 8;
      else ASSERT_EQ(v, 0) << "unexpected SGR " << v;
    }
    ASSERT_TRUE(fg >= 0 && bg >= 0) << "colours must always be explicit";
    attr_ = make_attr(fg, bg);
  }

  Screen screen_;
  std::map<char32_t, int> byte_of_;
  int row_ = 0, col_ = 0;
  Attr attr_ = 0;
  bool visible_ = true;
};

// A screen that uses every colour and glyph, like a maintenance screen with a box.
Screen busy_screen() {
  Screen s;
  s.set_color("W/B,W/R,,,R/W");
  s.clear();
  s.box(1, 0, 22, 79, kFrameDouble, ' ');
  // Every byte, except the three whose PC glyph is also another byte's (0x00 and blank,
  // 0x14 and 0xF4, 0x15 and 0xF5), which cannot be told apart on the terminal.
  for (int r = 2; r < 22; ++r)
    for (int c = 1; c < 79; ++c) {
      int b = (r * 80 + c) % 256;
      if (b == 0x00 || b == 0x14 || b == 0x15) b = '.';
      s.put(r, c, static_cast<unsigned char>(b), static_cast<Attr>((r * 3 + c) % 256));
    }
  s.write(24, 70, "última fila"_cp, 0x4E);
  return s;
}

TEST(RenderChanges, FullRedrawReproducesEveryCellAndTheCursor) {
  Screen s = busy_screen();
  s.set_cursor(24, 79);
  s.set_cursor_visible(false);
  TinyTerminal t{Screen{}};
  t.feed(render_changes(nullptr, s, ColorDepth::kSixteen, true));
  EXPECT_EQ(t.screen().cells(), s.cells());
  EXPECT_EQ(t.screen().cursor_row(), 24);
  EXPECT_EQ(t.screen().cursor_col(), 79);
  EXPECT_FALSE(t.cursor_visible());
}

TEST(RenderChanges, OnlyChangedRunsAreWrittenAndTheResultIsExact) {
  Screen before = busy_screen();
  std::string full = render_changes(nullptr, before, ColorDepth::kSixteen, true);

  // One field of 30 characters changes, as after a keystroke in a form.
  Screen after = before;
  after.write(10, 20, "Juan Ruiz Ibáñez              "_cp, 0x74);
  after.set_cursor(10, 30);
  std::string delta = render_changes(&before, after, ColorDepth::kSixteen, false);
  std::printf("bytes for a full redraw: %zu, for a one-field change: %zu\n", full.size(),
              delta.size());
  EXPECT_LT(delta.size() * 10, full.size());
  TinyTerminal t{before};
  t.feed(delta);
  EXPECT_EQ(t.screen().cells(), after.cells());
  EXPECT_EQ(t.screen().cursor_col(), 30);

  // Scattered changes and a scrolled region also come out exact.
  Screen third = after;
  third.scroll(3, 2, 20, 60, 2);
  third.put(0, 0, 'x', 0x07);
  third.put(24, 79, 0xDB, 0x1F);
  TinyTerminal t2{after};
  t2.feed(render_changes(&after, third, ColorDepth::kSixteen, false));
  EXPECT_EQ(t2.screen().cells(), third.cells());

  // Nothing changed: nothing written.
  EXPECT_EQ(render_changes(&third, third, ColorDepth::kSixteen, false), "");
}

TEST(RenderChanges, ColoursAreExplicitSgr) {
  Screen s;
  s.put(0, 0, 'a', 0x1F);  // W+/B
  s.put(0, 1, 'b', 0xC7);  // W/R*
  s.put(0, 2, 'c', 0x07);  // W/N
  Screen blank;
  std::string out = render_changes(&blank, s, ColorDepth::kSixteen, false);
  EXPECT_NE(out.find("\x1b[0;97;44ma"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[0;37;101mb"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[0;37;40mc"), std::string::npos) << out;
  std::string eight = render_changes(&blank, s, ColorDepth::kEight, false);
  EXPECT_NE(eight.find("\x1b[0;1;37;44ma"), std::string::npos) << eight;
  EXPECT_NE(eight.find("\x1b[0;5;37;41mb"), std::string::npos) << eight;
  EXPECT_EQ(out.find("39"), std::string::npos);
  EXPECT_EQ(out.find("49"), std::string::npos);
}

TEST(RenderChanges, ColorDepthByTerminalName) {
  EXPECT_EQ(color_depth_for("linux"), ColorDepth::kEight);
  EXPECT_EQ(color_depth_for("screen"), ColorDepth::kEight);
  EXPECT_EQ(color_depth_for("screen-256color"), ColorDepth::kEight);
  EXPECT_EQ(color_depth_for("vt100"), ColorDepth::kEight);
  EXPECT_EQ(color_depth_for("xterm-256color"), ColorDepth::kSixteen);
  EXPECT_EQ(color_depth_for("tmux-256color"), ColorDepth::kSixteen);
  EXPECT_EQ(color_depth_for("rxvt-unicode"), ColorDepth::kSixteen);
}

// The back end on a pseudo-terminal.
class Pty : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    tcgetattr(slave_, &original_);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  // What the back end wrote so far.
  std::string output() {
    std::string out;
    char buf[4096];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) break;
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  // The terminal made rows x cols; `tell` sends the program the resize signal.
  void resize(int rows, int cols, bool tell = true) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
    if (tell) raise(SIGWINCH);
  }
  void type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int master_ = -1, slave_ = -1;
  termios original_{};
};

TEST_F(Pty, RawModeKeysAndRestore) {
  {
    TerminalBackend term(slave_, slave_);
    termios raw{};
    tcgetattr(slave_, &raw);
    EXPECT_EQ(raw.c_lflag & (ISIG | ICANON | ECHO | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_NE(output().find("\x1b="), std::string::npos);

    type("\x1b[1;2R\x1bOM\x03\xc3\xb1");
    EXPECT_EQ(term.read_key(std::nullopt), key::kShiftF3);
    EXPECT_EQ(term.read_key(std::nullopt), key::kEnter);
    EXPECT_EQ(term.read_key(std::nullopt), key::kPgDn);  // Ctrl-C is a plain key
    EXPECT_EQ(term.read_key(std::nullopt), 0xA4);
    type("\x1b");  // Esc alone comes back once no more bytes follow
    EXPECT_EQ(term.read_key(std::nullopt), key::kEsc);
    type("\x1b[");  // a sequence in two pieces is one key
    type("6~");
    EXPECT_EQ(term.read_key(std::nullopt), key::kPgDn);
    EXPECT_EQ(term.read_key(std::chrono::milliseconds(0)), 0);
  }
  termios after{};
  tcgetattr(slave_, &after);
  EXPECT_EQ(after.c_lflag, original_.c_lflag);
  EXPECT_EQ(after.c_iflag, original_.c_iflag);
  EXPECT_NE(output().find("\x1b[?25h"), std::string::npos);
}

TEST_F(Pty, CrashSignalRestoresTheTerminalThenEndsTheProgram) {
  for (int sig : {SIGTERM, SIGSEGV}) {
    EXPECT_EXIT(
        {
          TerminalBackend term(slave_, slave_);
          raise(sig);
        },
        ::testing::KilledBySignal(sig), "");
    termios after{};
    tcgetattr(slave_, &after);
    EXPECT_EQ(after.c_lflag, original_.c_lflag) << "signal " << sig;
    EXPECT_EQ(after.c_iflag, original_.c_iflag) << "signal " << sig;
  }
}

TEST_F(Pty, OneFieldChangeWritesFewBytes) {
  TerminalBackend term(slave_, slave_);
  Console con(term);
  Screen& s = con.screen();
  s.set_color("W/B,R/W");
  s.clear();
  s.box(1, 0, 22, 79, kFrameDouble, ' ');
  s.write(5, 5, "Nombre:");
  s.write(5, 14, std::string(40, ' '), ColorUse::kEnhanced);
  con.present();
  std::uint64_t first = term.bytes_written();
  output();
  s.write(5, 14, "J", ColorUse::kEnhanced);  // one keystroke in the field
  con.present();
  std::uint64_t keystroke = term.bytes_written() - first;
  std::printf("bytes for the first screen: %llu, for one keystroke in a field: %llu\n",
              static_cast<unsigned long long>(first), static_cast<unsigned long long>(keystroke));
  EXPECT_GT(keystroke, 0u);
  EXPECT_LT(keystroke * 20, first);
  con.present();  // nothing changed: nothing written
  EXPECT_EQ(term.bytes_written() - first, keystroke);
}

TEST_F(Pty, SmallTerminalGetsAMessage) {
  resize(24, 80, false);
  TerminalBackend term(slave_, slave_);
  Console con(term);
  con.screen().write(0, 0, "contenido");
  con.present();
  std::string out = output();
  EXPECT_NE(out.find("La pantalla debe tener al menos 80 columnas y 25 l\xC3\xADneas"),
            std::string::npos);
  EXPECT_EQ(out.find("contenido"), std::string::npos);

  // Made big enough: the resize brings the whole screen back.
  resize(30, 100);
  EXPECT_EQ(term.read_key(std::chrono::milliseconds(0)), 0);
  out = output();
  EXPECT_NE(out.find("contenido"), std::string::npos);
  EXPECT_EQ(term.size().rows, 30);
}

// While the terminal is too small no key reaches the program: each is dropped with a beep;
// once it is big enough the screen comes back and keys are read again.
TEST_F(Pty, NoKeyReachesTheProgramWhileTheTerminalIsTooSmall) {
  resize(20, 70, false);
  TerminalBackend term(slave_, slave_);
  Console con(term);
  con.screen().write(0, 0, "contenido");
  con.present();
  output();
  type("S\r\x1bOR");  // S, Enter, F3
  EXPECT_EQ(term.read_key(std::chrono::milliseconds(100)), 0);
  EXPECT_EQ(term.read_key(std::chrono::milliseconds(0)), 0);
  std::string out = output();
  EXPECT_NE(out.find('\a'), std::string::npos);
  EXPECT_EQ(out.find("contenido"), std::string::npos);

  // Big enough: the screen is drawn again and keys are read.
  resize(25, 80);
  EXPECT_EQ(term.read_key(std::chrono::milliseconds(0)), 0);
  EXPECT_NE(output().find("contenido"), std::string::npos);
  type("N");
  EXPECT_EQ(term.read_key(std::nullopt), 'N');
  // Shrunk again: an Esc alone, decided only after its wait, is dropped too.
  resize(24, 80);
  type("\x1b");
  EXPECT_EQ(term.read_key(std::chrono::milliseconds(100)), 0);
  resize(25, 80);
  type("x");
  EXPECT_EQ(term.read_key(std::nullopt), 'x');
}

TEST(TerminalBackendErrors, NotATerminalIsAClearError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_THROW(TerminalBackend(fds[0], fds[1]), base::Error);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace console
