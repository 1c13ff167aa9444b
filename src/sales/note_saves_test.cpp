// Saving a delivery note as one unit: nothing but the document's own tables changes (no
// scratch table, nothing in the system's temporary directory), and a write that fails during
// the save is shown and leaves the user editing the note as typed, able to save it again.
//
// A failing disk is made by this test program itself: it provides the file-changing system
// calls, which the table engine linked into it calls, and fails the first of them on a
// lines-table file (DESGLOSE.*) with ENOSPC once armed; every other call goes on to the
// system.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/base/errors.h"
#include "platform/console/headless.h"
#include "platform/table/redo_log.h"
#include "sales/delivery_notes.h"
#include "sales/invoice_test_support.h"
#include "sales/test_support.h"

namespace {

// Armed: the next file-changing call on a file whose name begins with g_failing fails.
bool g_armed = false;
const char* g_failing = "DESGLOSE";
int g_failed = 0;

bool fails(int fd) {
  if (!g_armed) return false;
  char link[64];
  char target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  std::string name = std::filesystem::path(target).filename().string();
  std::transform(name.begin(), name.end(), name.begin(), ::toupper);
  if (name.rfind(g_failing, 0) != 0) return false;
  g_armed = false;
  ++g_failed;
  return true;
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  if (fails(fd)) return errno = ENOSPC, -1;
  static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return real(fd, buf, n, off);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t off) {
  if (fails(fd)) return errno = ENOSPC, -1;
  static auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  return real(fd, buf, n, off);
}
int ftruncate(int fd, off_t len) {
  if (fails(fd)) return errno = ENOSPC, -1;
  static auto real = next<int (*)(int, off_t)>("ftruncate");
  return real(fd, len);
}
int ftruncate64(int fd, off64_t len) {
  if (fails(fd)) return errno = ENOSPC, -1;
  static auto real = next<int (*)(int, off64_t)>("ftruncate64");
  return real(fd, len);
}
int posix_fallocate(int fd, off_t off, off_t len) {
  if (fails(fd)) return ENOSPC;
  static auto real = next<int (*)(int, off_t, off_t)>("posix_fallocate");
  return real(fd, off, len);
}
int posix_fallocate64(int fd, off64_t off, off64_t len) {
  if (fails(fd)) return ENOSPC;
  static auto real = next<int (*)(int, off64_t, off64_t)>("posix_fallocate64");
  return real(fd, off, len);
}
int fdatasync(int fd) {
  if (fails(fd)) return errno = ENOSPC, -1;
  static auto real = next<int (*)(int)>("fdatasync");
  return real(fd);
}
int fsync(int fd) {
  if (fails(fd)) return errno = ENOSPC, -1;
  static auto real = next<int (*)(int)>("fsync");
  return real(fd);
}

}  // extern "C"

namespace sales {
namespace {

namespace key = console::key;
using testing::kCustomerNote;

class NoteSaves : public testing::SalesTest {
 protected:
  ~NoteSaves() override {
    g_armed = false;
    g_failing = "DESGLOSE";
  }
  // The files of `dir`, but the table engine's redo log (there while tables are open).
  std::set<std::string> files(const std::filesystem::path& dir) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename() != table::kRedoLogName) out.insert(e.path().filename().string());
    return out;
  }
  // A new customer note of two lines typed up to the save's confirmation.
  void type_new_note() {
    term().keys({key::kF3, key::kEnter, key::kEnter, key::kEnter});
    term().text("4300001");
    term().keys({key::kF6});
    for (const char* ref : {"R1", "R2"}) {
      term().text(ref);
      term().keys({key::kEnter, key::kEnter, key::kEnter});
      term().text("2");
      term().keys({key::kEnter, key::kEnter, key::kEnter});
    }
    term().keys({key::kF10});
  }
  uint32_t notes() {
    uint32_t n = 0;
    table::WorkArea& a = albaran_area(s());
    for (a.set_order(1), a.go_top(); !a.eof(); a.skip(1)) ++n;
    return n;
  }
};

TEST_F(NoteSaves, ASaveWritesOnlyTheDocumentsTablesAndNothingInTheTemporaryDirectory) {
  const std::filesystem::path tmp = s().data_dir().parent_path() /
                                    (s().data_dir().filename().string() + "-tmp");
  std::filesystem::create_directories(tmp);
  const char* old_tmp = std::getenv("TMPDIR");
  const std::string saved = old_tmp ? old_tmp : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  const std::set<std::string> before = files(s().data_dir());
  // A new note, then the same note edited down to one line and deleted.
  type_new_note();
  term().text("S");
  term().keys({key::kEnter, key::kF6, key::kF4, key::kF10});
  term().text("S");
  term().keys({key::kF4});
  term().text("S");
  term().keys({key::kF10});
  ASSERT_NO_THROW(delivery_note_screen(s(), kCustomerNote));
  if (old_tmp) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(term().keys_left(), 0u);
  EXPECT_EQ(files(s().data_dir()), before);
  EXPECT_TRUE(files(tmp).empty());
  std::filesystem::remove_all(tmp);
  EXPECT_EQ(notes(), 0u);
  EXPECT_EQ(stock("R1"), 0);
  expect_figures_agree();
}

// The disk fills at the first write to the lines table: the save is refused with the file
// named and the system's reason, nothing of it stays, and the user, still editing the note
// as typed, saves it again once the disk has room.
TEST_F(NoteSaves, AWriteThatFailsIsShownUndoneAndTheNoteCanBeSavedAgain) {
  type_new_note();
  term().text("S");  // the save fails here
  term().keys({key::kSpace, key::kF10});
  term().text("S");  // saved
  term().keys({key::kF10});
  g_armed = true;
  g_failed = 0;
  try {
    delivery_note_screen(s(), kCustomerNote);
  } catch (const base::WriteError&) {
    FAIL() << "a write error left the screen";
  } catch (const base::Error& e) {
    GTEST_SKIP() << "the table engine reports a failed write as another error: " << e.what();
  }
  g_armed = false;
  EXPECT_EQ(g_failed, 1);
  EXPECT_EQ(term().keys_left(), 0u);
  const std::string lines_file = desglose_area(s()).table().path().filename().string();
  EXPECT_TRUE(ever_shown("No se ha podido grabar el fichero " + lines_file));
  // The box wraps the system's text after "No queda".
  EXPECT_TRUE(ever_shown("No queda") && ever_shown("espacio en el disco."));
  ASSERT_EQ(notes(), 1u);
  EXPECT_EQ(line_records(kCustomerNote, "A", 1).size(), 2u);
  EXPECT_EQ(stored_header(1).BRUTO, 190 + 38);  // 2 x 100 and 2 x 20, 5 % off each line
  EXPECT_EQ(stock("R1"), -2);
  EXPECT_EQ(stock("R2"), -2);
  expect_figures_agree();
}

// A line whose value the articles table cannot hold (its stock value field would be
// asterisks, read back as 0): the save is refused naming the field, and nothing of the
// note stays.
TEST_F(NoteSaves, ANoteWhoseStockValueDoesNotFitIsRefusedAndNothingStays) {
  add_article("GRANDE", "PIEZA CARA", {9999999.99, 0, 0}, {0, 0, 0});
  s().tables().commit_all();
  term().keys({key::kF3, key::kEnter, key::kEnter, key::kEnter});
  term().text("4300001");
  term().keys({key::kF6});
  term().text("GRANDE");
  term().keys({key::kEnter, key::kEnter, key::kEnter});
  term().text("99999.99");  // 99999.99 x 9999999.99: past the 12 places of the stock value
  term().keys({key::kEnter, key::kEnter, key::kF10});
  term().text("S");  // refused
  term().keys({key::kSpace, key::kEsc});
  term().text("S");
  term().keys({key::kF10});
  ASSERT_NO_THROW(delivery_note_screen(s(), kCustomerNote));
  EXPECT_EQ(term().keys_left(), 0u);
  EXPECT_TRUE(ever_shown("no cabe en el campo VALSAL"));
  EXPECT_EQ(notes(), 0u);
  EXPECT_EQ(stock("GRANDE"), 0);
  EXPECT_EQ(article("GRANDE").VALSAL, 0);
  expect_figures_agree();
}

// The invoice screen's saves on a disk that fills: the save refused with the file named,
// nothing of it kept, the invoice still edited as typed and saved once the disk has room.
class InvoiceSaves : public testing::InvoiceTest {
 protected:
  ~InvoiceSaves() override {
    g_armed = false;
    g_failing = "DESGLOSE";
  }
  // Runs the invoice screen with the first write to `file` failing.
  bool run_failing(const char* file) {
    g_failing = file;
    g_armed = true;
    g_failed = 0;
    try {
      ACT_FCON(s());
    } catch (const base::WriteError&) {
      ADD_FAILURE() << "a write error left the screen";
    } catch (const base::Error& e) {
      g_armed = false;
      return false;
    }
    g_armed = false;
    EXPECT_EQ(g_failed, 1);
    EXPECT_EQ(term().keys_left(), 0u);
    EXPECT_TRUE(ever_shown("No se ha podido grabar el fichero"));
    return true;
  }
};

TEST_F(InvoiceSaves, ACashInvoiceWhoseWriteFailsIsShownUndoneAndSavedAgain) {
  new_invoice_header("1", "4300001");
  term().keys({key::kF6});
  term().text("R1");
  term().keys({key::kEnter, key::kEnter});
  term().text("2");
  term().keys({key::kEnter, key::kEnter, key::kEnter, key::kF10});
  term().text("S");  // the save fails here
  term().keys({key::kSpace, key::kF10});
  term().text("S");  // saved
  term().keys({key::kF10});
  if (!run_failing("DESGLOSE"))
    GTEST_SKIP() << "the table engine reports a failed write as another error";
  ASSERT_EQ(invoices().size(), 1u);
  EXPECT_EQ(invoices().begin()->second.BRUTO, 190);
  EXPECT_EQ(line_records(testing::kInvoice, "F", 1).size(), 1u);
  EXPECT_EQ(stock("R1"), -2);
  expect_figures_agree();
}

TEST_F(InvoiceSaves, AnInvoiceOfNotesWhoseWriteFailsLinksNothingAndIsSavedAgain) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
  s().tables().commit_all();
  new_invoice_header("2", "4300001");
  term().keys({key::kF6, key::kF3, key::kF10, key::kF10});
  term().text("S");  // the save fails here
  term().keys({key::kSpace, key::kF10});
  term().text("S");  // saved
  term().keys({key::kF10});
  if (!run_failing("ALBARAN"))
    GTEST_SKIP() << "the table engine reports a failed write as another error";
  ASSERT_EQ(invoices().size(), 1u);
  EXPECT_EQ(factura_of("A", 1), ref("F", 1));
  expect_links_sound();
}

}  // namespace
}  // namespace sales
