/*
 * Exercises the operating system helpers on real files and real child processes. Each OsTest case
 * works in its own temporary directory, fills it through touch() and script(), and compares what
 * is left with names(). The pattern cases need no files and run from a table. The command tests
 * use small shell scripts, so that arguments, working directory, exit status and signals can be
 * seen from outside.
 */
#include "platform/os/os.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/test_support.h"

namespace {

namespace fs = std::filesystem;

class OsTest : public ::testing::Test {
 protected:
  OsTest() : dir_(tmp_.path()) {}

  // Goes through write_text_file, so nearly every test here also depends on that function working.
  void touch(const std::string& name, std::string_view text = "x") {
    os::write_text_file(dir_ / name, text);
  }
  // A set, because directory order is arbitrary. Subdirectories are listed too, but not their
  // contents.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  }
  // An executable shell script in the test directory.
  fs::path script(const std::string& name, const std::string& body) {
    // write_text_file creates files without execute permission, so the chmod is needed before the
    // script can be run.
    auto p = dir_ / name;
    os::write_text_file(p, "#!/bin/sh\n" + body);
    ::chmod(p.c_str(), 0755);
    return p;
  }

  // Must stay declared before dir_, whose initialiser reads tmp_.path(): members are initialised
  // in declaration order.
  base::testing::TempDir tmp_{"velmora_os"};
  fs::path dir_;
};

TEST(PatternTest, OldWildcardsIgnoreCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  // "nada" matches "nada.*" through the rule for names without a dot, while "nadab" does not, as
  // the rest must still match whole. "temp.dbf" fails against "temp.db" because one character of
  // the name is left over.
  const Case cases[] = {
      {"TMP.0", "tmp.0", true},      {"tmp.0", "TMP.?", true},    {"tmp.10", "TMP.?", false},
      {"CLIENTES.NT1", "clientes.nt?", true}, {"CLIENTES.DBF", "*.NT?", false},
      {"a.nt1", "*.nt?", true},      {"nada", "*.*", true},       {"nada", "nada.*", true},
      {"nada.txt", "nada.*", true},  {"nadab", "nada.*", false},  {"", "*", true},
      {"x", "", false},              {"abcabd", "*abd", true},    {"abc", "a*b*c*", true},
      {"abc", "a?", false},          {"A*B", "a*b", true},        {"temp.dbf", "temp.db", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(os::matches_pattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST_F(OsTest, DeleteByPatternStaysInItsDirectory) {
  for (const char* n : {"TMP.0", "tmp.1", "Tmp.22", "keep.dbf", "tmp"}) touch(n);
  fs::create_directory(dir_ / "tmp.sub");
  touch("tmp.sub/tmp.3");
  // Only TMP.0 and tmp.1 go: Tmp.22 has two characters after the dot, "tmp" has no dot, and
  // tmp.sub is a directory.
  EXPECT_EQ(os::delete_matching(dir_, "TMP.?"), 2);
  EXPECT_EQ(names(), (std::set<std::string>{"Tmp.22", "keep.dbf", "tmp", "tmp.sub"}));
  EXPECT_TRUE(fs::exists(dir_ / "tmp.sub/tmp.3"));
  // "*.*" takes the three remaining files, "tmp" included, and still leaves the subdirectory.
  EXPECT_EQ(os::delete_matching(dir_, "*.*"), 3);
  EXPECT_EQ(names(), (std::set<std::string>{"tmp.sub"}));
  EXPECT_EQ(os::delete_matching(dir_ / "missing", "*"), 0);
  EXPECT_THROW(os::delete_matching(dir_, "../*"), base::RuntimeError);
}

TEST_F(OsTest, FindFileIgnoresCaseAndPrefersTheExactName) {
  touch("Codigos.EXT");
  EXPECT_EQ(os::find_file(dir_, "codigos.ext"), dir_ / "Codigos.EXT");
  EXPECT_EQ(os::find_file(dir_, "CODIGOS.EXT"), dir_ / "Codigos.EXT");
  // Needs a file system that tells letter case apart; otherwise this would write over the first
  // file.
  touch("codigos.ext");
  EXPECT_EQ(os::find_file(dir_, "codigos.ext"), dir_ / "codigos.ext");
  EXPECT_EQ(os::find_file(dir_, "CODIGOS.EXT"), dir_ / "Codigos.EXT");  // first in name order
  EXPECT_FALSE(os::find_file(dir_, "verf"));
  EXPECT_FALSE(os::find_file(dir_, ""));
  EXPECT_FALSE(os::find_file(dir_, "../x"));
  EXPECT_FALSE(os::find_file(dir_ / "missing", "x"));
}

TEST_F(OsTest, WholeFilesCopyAndRename) {
  // The explicit length carries the string past its embedded NUL, where a plain C string would
  // stop. The high byte and the CR LF pairs must come back unchanged.
  const std::string bytes("L\xA1nea 1\r\nTab\there\r\n\0end", 22);
  os::write_text_file(dir_ / "a.txt", bytes);
  EXPECT_EQ(os::read_text_file(dir_ / "a.txt"), bytes);
  // Shorter than what it replaces, so a leftover tail of the old contents would show.
  os::write_text_file(dir_ / "a.txt", "short");
  EXPECT_EQ(os::read_text_file(dir_ / "a.txt"), "short");
  os::write_text_file(dir_ / "empty", "");
  EXPECT_EQ(os::read_text_file(dir_ / "empty"), "");

  os::copy_file(dir_ / "a.txt", dir_ / "b.txt");
  os::copy_file(dir_ / "empty", dir_ / "b.txt");  // replaces
  EXPECT_EQ(os::read_text_file(dir_ / "b.txt"), "");
  os::rename_file(dir_ / "a.txt", dir_ / "b.txt");
  EXPECT_EQ(os::read_text_file(dir_ / "b.txt"), "short");
  EXPECT_EQ(names(), (std::set<std::string>{"b.txt", "empty"}));  // no scratch files left
}

TEST_F(OsTest, FileFailuresCarryTheSystemError) {
  try {
    os::read_text_file(dir_ / "missing");
    FAIL() << "no error";
  } catch (const base::OpenError& e) {
    EXPECT_EQ(e.os_code(), ENOENT);
    EXPECT_EQ(e.filename(), (dir_ / "missing").string());
  }
  // A directory can be opened for reading, so this covers the separate check for it.
  EXPECT_THROW(os::read_text_file(dir_), base::OpenError);
  EXPECT_THROW(os::write_text_file(dir_ / "no/such/dir/f", "x"), base::OpenError);
  EXPECT_THROW(os::copy_file(dir_ / "missing", dir_ / "x"), base::OpenError);
  EXPECT_THROW(os::rename_file(dir_ / "missing", dir_ / "x"), base::OpenError);
  // None of the failed calls may leave a target or a scratch file behind.
  EXPECT_EQ(names(), std::set<std::string>{});
}

TEST_F(OsTest, CommandGetsItsArgumentsWithoutAShell) {
  // Prints each argument in brackets, then the working directory, and ends with 3. It finds the
  // output file through OUT, which the child inherits from this process.
  auto prog = script("show", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$OUT\"\n"
                             "pwd >> \"$OUT\"\nexit 3\n");
  const auto out = dir_ / "out.txt";
  ::setenv("OUT", out.c_str(), 1);
  fs::create_directory(dir_ / "work");
  // A shell would split "a b", expand "$HOME" and "*", and end the command at ";", so any shell in
  // between would change the output.
  auto r = os::run_command({prog.string(), "TMP.0", "a b", "$HOME;*", "'q'"}, {}, dir_ / "work");
  ::unsetenv("OUT");
  EXPECT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(os::read_text_file(out),
            "[TMP.0]\n[a b]\n[$HOME;*]\n['q']\n" + (dir_ / "work").string() + "\n");
}

TEST_F(OsTest, CommandHandsTheTerminalOverAroundIt) {
  std::vector<std::string> calls;
  os::TerminalHandover h{[&] { calls.push_back("suspend"); }, [&] { calls.push_back("resume"); }};
  auto ok = os::run_command({"true"}, h);
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(calls, (std::vector<std::string>{"suspend", "resume"}));

  calls.clear();
  // The failure only shows after the fork, when the terminal has been handed over, so both calls
  // are still expected.
  auto missing = os::run_command({(dir_ / "no-such-program").string(), "x"}, h);
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;
  EXPECT_EQ(calls, (std::vector<std::string>{"suspend", "resume"}));

  // A failed chdir in the child is reported like a failed exec, so "true" never runs.
  auto bad_dir = os::run_command({"true"}, {}, dir_ / "missing");
  EXPECT_FALSE(bad_dir.started);

  // The shell kills itself: the program did start, and the result carries the signal in place of
  // an exit status.
  auto killed = os::run_command({script("die", "kill -TERM $$\n").string()});
  EXPECT_TRUE(killed.started);
  EXPECT_EQ(killed.signal, SIGTERM);

  EXPECT_THROW(os::run_command({}), base::RuntimeError);
}

}  // namespace
