// The print device: print-position rules, destinations and the settings file, print
// commands, and what a failed write does.

#include "printing/print_device.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/base/test_support.h"

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/console/keyboard.h"
#include "printing/test_support.h"
#include "ui/dialogs.h"
#include "ui/kit.h"

namespace printing {
namespace {

using testing::PrintTest;
using testing::read_bytes;

struct Write {
  int row, col;
  std::string text;
  bool control = false;  // through ZOLPRCONT
};

struct PositionCase {
  const char* what;
  std::vector<Write> writes;
  std::string bytes;
  int row, col;  // the position afterwards
};

class PrintDeviceTest : public PrintTest {
 protected:
  // Opens a job on the file "out.prn" through the settings file.
  void open_file_job() {
    settings("lpt1 = file out.prn\n");
    open_destination(s(), "lpt1");
  }
};

TEST_F(PrintDeviceTest, PositionRules) {
  const std::vector<PositionCase> cases = {
      {"same row, later column: blanks up to it", {{0, 3, "ab"}, {0, 7, "c"}}, "   ab  c", 0, 8},
      {"later rows: CR LF each, column back to 0", {{0, 2, "x"}, {2, 1, "y"}}, "  x\r\n\r\n y", 2,
       2},
      {"smaller column: CR then blanks", {{1, 5, "abc"}, {1, 2, "z"}}, "\r\n     abc\r  z", 1, 3},
      {"smaller row: form feed and CR, then down again",
       {{3, 0, "a"}, {1, 1, "b"}},
       "\r\n\r\n\r\na\f\r\r\n b",
       1,
       2},
      {"a control string counts as no columns",
       {{0, 0, "\x1b(s5B", true}, {0, 2, "t"}},
       "\x1b(s5B  t",
       0,
       3},
      {"control string on a smaller row ends the page",
       {{2, 0, "x"}, {0, 0, "\x12", true}},
       "\r\n\r\nx\f\r\x12",
       0,
       0},
      {"empty control at (0, 0) on row 0 writes nothing", {{0, 0, "", true}}, "", 0, 0},
      {"negative places count as 0", {{-1, -4, "n"}}, "n", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open_file_job();
    for (const auto& w : c.writes) {
      if (w.control) {
        ZOLPRCONT(s(), w.row, w.col, w.text);
      } else {
        ZOLPRINT(s(), w.row, w.col, w.text);
      }
    }
    EXPECT_EQ(print_state(s()).row, c.row);
    EXPECT_EQ(print_state(s()).col, c.col);
    close_output(s());
    EXPECT_EQ(read_bytes(file("out.prn")), c.bytes);
  }
}

TEST_F(PrintDeviceTest, ValuesWithAndWithoutPicture) {
  open_file_job();
  ZOLPRINT(s(), 0, 0, base::Value(12));                      // default form: width 10
  ZOLPRINT(s(), 1, 0, base::Value(1234.5), "@E 99,999.99");  // European picture
  set_position(s(), 5, 0);  // moves without writing
  ZOLPRINT(s(), 5, 1, base::Value("t"));
  close_output(s());
  EXPECT_EQ(read_bytes(file("out.prn")), "        12\r\n 1.234,50 t");
}

TEST_F(PrintDeviceTest, WritesWithoutAJobAreDropped) {
  EXPECT_FALSE(job_open(s()));
  ZOLPRINT(s(), 3, 3, base::Value("x"));
  EXPECT_EQ(print_state(s()).row, 0);
  close_output(s());  // nothing open: nothing happens
}

TEST_F(PrintDeviceTest, SettingsFile) {
  settings(
      "# printers of the office\n"
      "\n"
      "  LPT1 = file   salida/lpt1.prn  \r\n"
      "lpt2=command lp -d office -o raw\n"
      "com1 = command /usr/local/bin/send \"a b\" c\"d e\"f\n"
      "com2 = file /dev/ttyS1\n");
  auto got = read_settings(dir());
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got["lpt1"], (Destination{Destination::Kind::kFile, "salida/lpt1.prn", {}}));
  EXPECT_EQ(got["lpt2"].argv, (std::vector<std::string>{"lp", "-d", "office", "-o", "raw"}));
  EXPECT_EQ(got["com1"].argv,
            (std::vector<std::string>{"/usr/local/bin/send", "a b", "cd ef"}));
  EXPECT_EQ(got["com2"].file, "/dev/ttyS1");

  for (const char* bad : {"lpt1 file x\n", "lpt1 = printer x\n", "= file x\n",
                          "lpt1 = file\n", "lpt1 = command\n", "lpt1 = command \"lp\n"}) {
    SCOPED_TRACE(bad);
    settings(bad);
    EXPECT_THROW(read_settings(dir()), base::RuntimeError);
  }
  // The error screen shows the description as it is: CP850 text naming the line.
  settings("# printers\nlpt1 = printer x\n");
  try {
    read_settings(dir());
    ADD_FAILURE() << "a bad line was accepted";
  } catch (const base::RuntimeError& e) {
    EXPECT_EQ(e.description(), base::utf8_to_cp850("Se esperaba file o command (línea 2)"));
  }
  std::filesystem::remove(file(kSettingsFile));
  EXPECT_TRUE(read_settings(dir()).empty());
}

TEST_F(PrintDeviceTest, DestinationsWithoutSettings) {
  // lp not installed: the first port goes to a file of the data directory.
  EXPECT_EQ(resolve_destination(s(), "lpt1").file, file("lpt1.prn"));
  EXPECT_EQ(resolve_destination(s(), "LPT2").file, file("lpt2.prn"));
  EXPECT_EQ(resolve_destination(s(), "fichero").file, file("fichero"));
  // With lp installed the first port goes to the default queue through it.
  std::filesystem::path lp = file("lp");
  testing::write_bytes(lp, "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(lp, std::filesystem::perms::owner_all);
  print_state(s()).default_lpt1 = {lp.string(), "-o", "raw"};
  Destination d = resolve_destination(s(), "lpt1");
  EXPECT_EQ(d.kind, Destination::Kind::kCommand);
  EXPECT_EQ(d.argv, (std::vector<std::string>{lp.string(), "-o", "raw"}));
  // A setting wins; relative paths are in the data directory, absolute ones stay.
  settings("lpt1 = file a.prn\nfichero = file /tmp/x.prn\ncom1 = command ./send -q\n");
  EXPECT_EQ(resolve_destination(s(), "lpt1").file, file("a.prn"));
  EXPECT_EQ(resolve_destination(s(), "fichero").file, "/tmp/x.prn");
  EXPECT_EQ(resolve_destination(s(), "com1").argv,
            (std::vector<std::string>{(dir() / "./send").string(), "-q"}));
}

TEST_F(PrintDeviceTest, JobToAFileIsAnnounced) {
  open_file_job();
  // In the data directory: by its name (a full path would not fit the row).
  const std::string row = now(24);
  EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), "La impresión va al fichero out.prn");
  s().g.I_DISPO = 2;
  std::unique_ptr<Output> closed = close_output(s());
  ASSERT_NE(closed, nullptr);
  EXPECT_FALSE(job_open(s()));
  // The closed job names its file (in the data directory: by its name) in a box that waits.
  term().key(console::key::kEnter);
  closed->announce(s());
  EXPECT_EQ(term().keys_left(), 0u);
  EXPECT_EQ(term().times_seen(-1, "Impresión guardada en el fichero"), 1);
  EXPECT_EQ(term().times_seen(-1, " out.prn "), 1);

  // A port that is a device is the printer itself: no word of a file.
  settings("lpt1 = file /dev/null\n");
  s().screen().clear(24, 0, 24, 79);
  open_destination(s(), "lpt1");
  EXPECT_EQ(now(24).find("La impresión va al fichero"), std::string::npos);
  close_output(s())->announce(s());  // no key wanted
  EXPECT_EQ(term().times_seen(-1, "Impresión guardada en el fichero"), 1);
}

TEST_F(PrintDeviceTest, CommandGetsTheJobOnItsStandardInput) {
  const std::string got = file("got bin").string();
  settings("lpt2 = command tee \"" + got + "\"\n");
  open_destination(s(), "lpt2");
  ZOLPRCONT(s(), 0, 0, "\x1b" "E");
  ZOLPRINT(s(), 1, 2, base::Value("hola"));
  EXPECT_FALSE(std::filesystem::exists(got));  // handed over when the job ends
  close_output(s());
  EXPECT_EQ(read_bytes(got), "\x1b" "E\r\n  hola");
}

TEST_F(PrintDeviceTest, FailingCommandIsAPrinterFailure) {
  settings("lpt2 = command sh -c \"echo sin papel >&2; exit 3\"\n");
  open_destination(s(), "lpt2");
  ZOLPRINT(s(), 0, 0, base::Value("x"));
  try {
    close_output(s());
    FAIL() << "no printer failure";
  } catch (const base::PrinterError& e) {
    EXPECT_EQ(e.description(), "sin papel");
  }
  EXPECT_FALSE(job_open(s()));
  settings("lpt2 = command /nonexistent/program\n");
  open_destination(s(), "lpt2");
  EXPECT_THROW(close_output(s()), base::PrinterError);
}

// The retry question answered by a script: each failure runs `on_failure` and the answer
// says whether to retry; "No" throws Abandoned.
struct Abandoned {};

class RetryTest : public PrintDeviceTest {
 protected:
  void answer(std::vector<bool> answers, std::function<void()> on_failure = {}) {
    answers_ = std::move(answers);
    s().hooks.printer_retry.set([this, on_failure](const std::function<void()>& op) {
      for (size_t i = 0;; ++i) {
        try {
          op();
          return;
        } catch (const base::PrinterError&) {
          ++failures_;
          if (on_failure) on_failure();
          if (i >= answers_.size() || !answers_[i]) throw Abandoned{};
        }
      }
    });
  }
  std::vector<bool> answers_;
  int failures_ = 0;
};

TEST_F(RetryTest, YesRetriesTheFailedOpen) {
  settings("lpt1 = file sub/out.prn\n");
  answer({true}, [&] { std::filesystem::create_directory(file("sub")); });
  open_destination(s(), "lpt1");
  ZOLPRINT(s(), 0, 1, base::Value("ok"));
  close_output(s());
  EXPECT_EQ(failures_, 1);
  EXPECT_EQ(read_bytes(file("sub/out.prn")), " ok");
}

TEST_F(RetryTest, YesRetriesTheFailedWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  settings("lpt1 = file /dev/full\n");
  answer({true, true});
  open_destination(s(), "lpt1");
  EXPECT_THROW(ZOLPRINT(s(), 0, 0, base::Value("x")), Abandoned);
  EXPECT_EQ(failures_, 3);  // the write, then the two retries
  EXPECT_FALSE(job_open(s()));
}

TEST_F(RetryTest, AFileThatFillsUpIsRetriedWithNothingLostOrTwice) {
  settings("lpt1 = file out.prn\n");
  std::optional<base::testing::FileSizeLimit> full(std::in_place, 100);  // the disk fills up
  answer({true}, [&] { full.reset(); });                                // space is freed
  open_destination(s(), "lpt1");
  std::string expected;
  for (int row = 0; row < 40; ++row) {
    ZOLPRINT(s(), row, 0, base::Value("linea " + std::to_string(row)));
    expected += (row == 0 ? "" : "\r\n") + ("linea " + std::to_string(row));
  }
  close_output(s());
  EXPECT_EQ(failures_, 1);
  EXPECT_EQ(read_bytes(file("out.prn")), expected);
}

TEST_F(RetryTest, NoDropsTheOutputAndAbandons) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  settings("lpt1 = file /dev/full\n");
  answer({false});
  open_destination(s(), "lpt1");
  EXPECT_THROW(ZOLPRINT(s(), 2, 0, base::Value("")), Abandoned);  // its two CR LF fail
  EXPECT_FALSE(job_open(s()));
  EXPECT_EQ(failures_, 1);
  EXPECT_EQ(print_state(s()).row, 0);
  EXPECT_EQ(print_state(s()).col, 0);
  ZOLPRINT(s(), 1, 1, base::Value("after"));  // dropped, no second question
  EXPECT_EQ(failures_, 1);
}

TEST_F(RetryTest, WithoutTheQuestionTheFailureGoesUp) {
  settings("lpt1 = file no/such/dir/out.prn\n");
  EXPECT_THROW(open_destination(s(), "lpt1"), base::PrinterError);
  EXPECT_FALSE(job_open(s()));
}

}  // namespace
}  // namespace printing
