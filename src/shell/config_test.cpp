/*
 * Checks the rewriting of a configuration text on plain strings, then the whole start-up check on
 * a directory that stands for drive C:. The directory cases put files there where needed, queue
 * the user's keys and run the check through the harness, which tells whether it returned or ended
 * the program. Afterwards they compare the bytes left on disk and the text on the screen. Keys
 * must be queued before the run, because the check reads them while it runs.
 */
#include "shell/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/os/os.h"
#include "shell/test_support.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using testing::Ended;
using testing::ShellHarness;

TEST(RewriteConfig, BringsFilesAndBuffersToTheirMinimums) {
  struct Case {
    const char* text;
    const char* expected;
    bool changed;
  };
  // With minimums of 35 and 10, FILES=20 becomes FILES=35 while BUFFERS=30 stays. A line equal to
  // its minimum is kept as typed, lower case and blanks included, and adding only the last CR LF
  // and the end mark does not count as a change. A line without a number, or with "abc" for one,
  // is replaced like one that is too low.
  const Case cases[] = {
      {"DEVICE=HIMEM.SYS\r\nFILES=20\r\nBUFFERS=30\r\n",
       "DEVICE=HIMEM.SYS\r\nFILES=35\r\nBUFFERS=30\r\n\x1a", true},
      {"FILES=40\r\n", "FILES=40\r\nBUFFERS=10\r\n\x1a", true},
      {"files = 35\r\nBuffers =10", "files = 35\r\nBuffers =10\r\n\x1a", false},
      {"", "FILES=35\r\nBUFFERS=10\r\n\x1a", true},
      // Unix line ends are lines too; a line beginning with the end mark ends the file, and
      // the part of a line from the mark on is dropped.
      {"FILES=50\nBUFFERS=5\n\x1a" "FILES=1\r\n", "FILES=50\r\nBUFFERS=10\r\n\x1a", true},
      {"BUFFERS=12\x1a junk\r\nFILES=99", "BUFFERS=12\r\nFILES=99\r\n\x1a", false},
      {"FILES\r\nBUFFERS=abc\r\n", "FILES=35\r\nBUFFERS=10\r\n\x1a", true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a call that never sets `changed` fails the
    // case.
    bool changed = !c.changed;
    EXPECT_EQ(rewrite_config(c.text, 35, 10, changed), c.expected) << c.text;
    EXPECT_EQ(changed, c.changed) << c.text;
  }
}

// The boot drive C: as a directory of the test's own.
class ConfigCheck : public ::testing::Test {
 protected:
  ConfigCheck() {
    root_ = h_.dir / "drive_c";
    fs::create_directory(root_);
    ::setenv("COMSPEC", "C:\\COMMAND.COM", 1);
    ::setenv("TAKU_DRIVE_C", root_.c_str(), 1);
  }
  // The environment belongs to the whole process: left set, both variables would give later tests
  // this test's drive.
  ~ConfigCheck() override {
    ::unsetenv("COMSPEC");
    ::unsetenv("TAKU_DRIVE_C");
  }
  std::string read(const char* name) { return os::read_text_file(root_ / name); }
  void write(const char* name, const std::string& text) { os::write_text_file(root_ / name, text); }

  ShellHarness h_;
  fs::path root_;
};

TEST_F(ConfigCheck, NothingToCheckWithoutComspecOrWithoutADirectoryForItsDrive) {
  ::unsetenv("COMSPEC");
  EXPECT_EQ(h_.run([&] { ZOLCONFIG(h_.s, "CONFIG.SYS", 35, 10); }), Ended::kReturned);
  ::setenv("COMSPEC", "D:\\COMMAND.COM", 1);
  EXPECT_EQ(h_.run([&] { ZOLCONFIG(h_.s, "CONFIG.SYS", 35, 10); }), Ended::kReturned);
  // The directory of C: has no CONFIG.SYS, so a check that wrongly went on would have made one
  // here.
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(ConfigCheck, ASufficientFileIsLeftAsItWasAndTheScreenRestored) {
  write("CONFIG.SYS", "FILES=40\r\nBUFFERS=20\r\n");
  h_.s.screen().write(3, 3, "antes");
  h_.s.screen().set_cursor(7, 9);
  EXPECT_EQ(h_.run([&] { ZOLCONFIG(h_.s, "CONFIG.SYS", 35, 10); }), Ended::kReturned);
  EXPECT_EQ(read("CONFIG.SYS"), "FILES=40\r\nBUFFERS=20\r\n");
  EXPECT_EQ(h_.term.text_at(3, 3, 5), "antes");
  EXPECT_EQ(h_.s.screen().cursor_row(), 7);
  EXPECT_EQ(h_.s.screen().cursor_col(), 9);
  // One entry means that neither a backup nor a temporary file was left beside the untouched
  // CONFIG.SYS.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

TEST_F(ConfigCheck, YesRewritesKeepingTheBackupAndAsksForARestart) {
  // Both names are in lower case although the check is asked for "CONFIG.SYS": the files already
  // there must be found and replaced under their own names, the older backup included.
  write("config.sys", "FILES=20\r\nBUFFERS=30\r\n");
  write("config.bak", "older backup");
  h_.term.key('s');
  ASSERT_EQ(h_.run([&] { ZOLCONFIG(h_.s, "CONFIG.SYS", 35, 10); }), Ended::kProgramEnd);
  EXPECT_EQ(read("config.sys"), "FILES=35\r\nBUFFERS=30\r\n\x1a");
  EXPECT_EQ(read("config.bak"), "FILES=20\r\nBUFFERS=30\r\n");
  EXPECT_FALSE(fs::exists(root_ / "TEMP.CFG"));
  EXPECT_EQ(h_.term.keys_left(), 0u);
  // The restart screen, each line centred.
  EXPECT_EQ(h_.seen(10, 14, 52), "Los cambios se han grabado en el fichero CONFIG.SYS.");
  EXPECT_EQ(h_.seen(11, 14, 52), "Por favor, apague el ordenador y vuelva a encenderlo");
  // The line takes 45 of the 80 columns; half of the 35 left over, rounded down, puts its start at
  // column 17.
  EXPECT_EQ(h_.seen(12, 17, 45), "o pulse Ctrl-Alt-Supr para ejecutar un Reset.");
  EXPECT_EQ(h_.seen(13, 22, 35), "Luego ejecute de nuevo el programa.");
  EXPECT_EQ(h_.seen(14, 0, 1), "╚");
  EXPECT_EQ(h_.term.presented().cursor_row(), 23);
}

TEST_F(ConfigCheck, NoLeavesTheFileAndListsTheLinesRequired) {
  // FILES is sufficient here; the missing BUFFERS line alone is enough to raise the question.
  write("CONFIG.SYS", "FILES=40\r\n");
  write("CONFIG.bak", "older backup");
  // The 'x' is no answer: the question must stay until the 'n'.
  h_.term.keys({'x', 'n'});
  ASSERT_EQ(h_.run([&] { ZOLCONFIG(h_.s, "CONFIG.SYS", 35, 10); }), Ended::kProgramEnd);
  EXPECT_EQ(read("CONFIG.SYS"), "FILES=40\r\n");
  EXPECT_EQ(read("CONFIG.bak"), "older backup");
  EXPECT_FALSE(fs::exists(root_ / "TEMP.CFG"));
  EXPECT_NE(h_.seen(11).find("El fichero CONFIG.SYS debe contener las siguientes líneas:"),
            std::string::npos);
  // Both minimums are listed, even though the file already has a sufficient FILES line.
  EXPECT_NE(h_.seen(12).find("'FILES=35'"), std::string::npos);
  EXPECT_NE(h_.seen(13).find("'BUFFERS=10'"), std::string::npos);
  EXPECT_EQ(h_.term.presented().cursor_row(), 23);
}

TEST_F(ConfigCheck, AMissingFileIsMadeAndARestartAskedFor) {
  h_.s.g.S_COLOR = true;
  // No key is queued, since a missing file is made without asking for consent.
  ASSERT_EQ(h_.run([&] { ZOLCONFIG(h_.s, "CONFIG.SYS", 35, 10); }), Ended::kProgramEnd);
  EXPECT_EQ(read("CONFIG.SYS"), "FILES=35\r\nBUFFERS=10\r\n\x1a");
  EXPECT_NE(h_.seen(11).find("Por favor, apague el ordenador"), std::string::npos);
  EXPECT_EQ(h_.seen_attr(11, 14), testing::pair("G/N"));   // entry 6
  EXPECT_EQ(h_.seen_attr(0, 0), testing::pair("W/B"));     // entry 1
}

}  // namespace
}  // namespace shell
