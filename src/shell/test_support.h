#ifndef SHELL_TEST_SUPPORT_H
#define SHELL_TEST_SUPPORT_H

// For the shell's tests: a Session on the headless console over a fresh delivered data
// directory of its own (also the drive root, so no marker file of the machine counts), the
// error report's copy kept, and runners that turn the program's end into a value.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "data/test_support.h"
#include "platform/base/cp850.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "shell/parts.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "ui/dialogs.h"
#include "ui/test_support.h"

namespace shell::testing {

// What ended a run.
enum class Ended { kReturned, kProgramEnd };

struct ShellHarness {
  data::testing::DataDir dir;
  console::HeadlessBackend term;
  console::Console con{term};
  ui::Session s{con, dir.path()};
  std::ostringstream report;
  ~ShellHarness() { ui::testing::expect_cp850_screens(term); }
  ShellHarness() {
    s.kit.wipe_pause = [](int) {};
    term.keep_shots();
    install_parts(s);
    s.set_drive_root(dir.path());
    shell_state(s).error_copy = &report;
  }
  // Runs `body`; kProgramEnd when it ended the program (exit code 0 expected).
  Ended run(const std::function<void()>& body) {
    try {
      body();
    } catch (const ui::ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 0);
      return Ended::kProgramEnd;
    }
    return Ended::kReturned;
  }
  Ended run_main(std::optional<std::string> argument = std::string("TAKU")) {
    return run([&] { MAIN(s, argument); });
  }
  // A row as shown at the last wait for a key (or at the end), UTF-8.
  std::string seen(int r) const { return base::cp850_glyphs_to_utf8(term.presented().row_text(r)); }
  std::string seen(int r, int c, int len) const {
    return base::cp850_glyphs_to_utf8(term.presented().text_at(r, c, len));
  }
  console::Attr seen_attr(int r, int c) const { return term.presented().cell(r, c).attr; }
};

inline console::Attr pair(const char* text) { return *console::parse_color_pair(text); }

// Holds the data directory as a running program does.
class HeldDirectory {
 public:
  explicit HeldDirectory(const std::filesystem::path& dir)
      : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldDirectory() { ::close(fd_); }
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;

 private:
  int fd_;
};

}  // namespace shell::testing

#endif
