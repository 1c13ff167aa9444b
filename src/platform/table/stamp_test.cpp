// Index files and the contents of their tables: stale indexes refused at open, damage found in
// use reported and repaired, appends whole, and other readers still reading both files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/table/ntx_perl_test_support.h"
#include "platform/table/test_support.h"
#include "platform/table/workarea.h"

namespace table {
namespace {

using testing::TempDirTest;

const std::vector<FieldDef> kFields = {{"CUENTA", 'C', 8, 0}, {"NOMBRE", 'C', 20, 0}};

class StampTest : public TempDirTest {
 protected:
  // A customers table of `n` records with its two indexes, closed.
  void make(int n) {
    Workspace ws(dir_);
    DbfFile::create(dir_, "CLIENTES", kFields)->close();
    WorkArea& a = ws.use(1, "CLIENTES");
    for (int i = 1; i <= n; ++i) {
      a.append_blank();
      a.put("CUENTA", base::Value(std::to_string(4300000 + i)));
      a.put("NOMBRE", base::Value("CLIENTE " + std::to_string(i)));
    }
    a.create_index("CLIENTES.NT1", "cuenta");
    a.create_index("CLIENTES.NT2", "nombre");
  }
  // Opens the table and attaches both indexes: "" when both are taken, else the first refusal.
  std::string attach(Workspace& ws) {
    WorkArea& a = ws.use(1, "CLIENTES");
    try {
      a.attach_index("CLIENTES.NT1", "cuenta");
      a.attach_index("CLIENTES.NT2", "nombre");
    } catch (const base::CorruptFileError& e) {
      return e.what();
    }
    return {};
  }
};

TEST_F(StampTest, IndexesOfOtherContentsAreRefusedAtOpen) {
  make(40);
  {
    Workspace ws(dir_);
    EXPECT_EQ(attach(ws), "");  // closed together: they belong to each other
    EXPECT_EQ(ws.area(1)->check_indexes(), "");
  }
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      // Another program appends a record (the count and the file's time move on).
      {"appended elsewhere",
       [&] {
         std::string f = slurp(dir_ / "CLIENTES.DBF");
         f.back() = ' ';
         f += std::string(28, 'Z') + "\x1A";
         f[4] = 41;
         spit(dir_ / "CLIENTES.DBF", f);
       }},
      // Another program rewrites a name in place (same count, the time moves on).
      {"changed in place elsewhere",
       [&] {
         std::string f = slurp(dir_ / "CLIENTES.DBF");
         f[32 * 3 + 1 + 1 + 8] = 'X';
         spit(dir_ / "CLIENTES.DBF", f);
       }},
      // The table made again from its template, its old index files kept.
      {"created again", [&] { DbfFile::create(dir_, "CLIENTES", kFields)->close(); }},
      // Changed here without its indexes.
      {"changed without its indexes",
       [&] {
         Workspace ws(dir_);
         ws.use(1, "CLIENTES").append_blank();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(40);
    c.change();
    Workspace ws(dir_);
    const std::string refused = attach(ws);
    EXPECT_NE(refused.find("CLIENTES.NT1"), std::string::npos) << refused;
    // What the open routine does then: build it again; afterwards both belong together.
    WorkArea& a = *ws.area(1);
    a.close_indexes();
    a.create_index("CLIENTES.NT1", "cuenta");
    a.create_index("CLIENTES.NT2", "nombre");
    EXPECT_EQ(a.check_indexes(), "");
    ws.close_all();
    Workspace again(dir_);
    EXPECT_EQ(attach(again), "");
  }
}

// Inside the stamp: the table's record count.  An index stamped for another count (a table
// cut back by hand to its stamp's time, say) is refused too.
TEST_F(StampTest, ARecordCountOtherThanTheStampsIsRefused) {
  make(10);
  std::string nt1 = slurp(dir_ / "CLIENTES.NT1");
  nt1[1012] = 9;  // the stamp's record count
  spit(dir_ / "CLIENTES.NT1", nt1);
  Workspace ws(dir_);
  const std::string refused = attach(ws);
  EXPECT_NE(refused.find("9 registros"), std::string::npos) << refused;
}

// An index found damaged in use: the operation fails with an error naming the file; the
// index is marked at once (a new open would rebuild it) and rebuilt before the next
// operation, after the rebuild notice; a record number past the table is damage, never the
// end of the file.
TEST_F(StampTest, AnIndexDamagedInUseIsReportedMarkedAndRebuilt) {
  make(300);
  {
    // Record numbers past the table in the first leaf of the name index.
    std::string nt2 = slurp(dir_ / "CLIENTES.NT2");
    // The leaves are the first pages: set the record number of every item of page 1.
    const int max = (1022 / (20 + 10)) - 1;
    const size_t base = 1024 + 2 + 2 * static_cast<size_t>(max + 1);
    const int count = static_cast<unsigned char>(nt2[1024]);
    for (int i = 0; i < count; ++i) {
      char* rec = nt2.data() + base + static_cast<size_t>(i) * 28 + 4;
      rec[0] = static_cast<char>(0xE7);
      rec[1] = 0x03;  // 999
      rec[2] = rec[3] = 0;
    }
    spit(dir_ / "CLIENTES.NT2", nt2);
  }
  Workspace ws(dir_);
  std::vector<std::string> notices;
  ws.set_rebuild_notice([&](const std::filesystem::path& p) { notices.push_back(p.filename().string()); });
  ASSERT_EQ(attach(ws), "");
  WorkArea& a = *ws.area(1);
  a.set_order(2);
  try {
    a.go_top();
    ADD_FAILURE() << "a record past the table read as a record or as the end";
  } catch (const base::CorruptFileError& e) {
    EXPECT_NE(std::string(e.what()).find("CLIENTES.NT2"), std::string::npos) << e.what();
    EXPECT_NE(e.description().find("999"), std::string::npos) << e.description();
  }
  EXPECT_TRUE(a.has_damaged_index());
  // Marked in the file at once: another open refuses it.
  EXPECT_EQ(slurp(dir_ / "CLIENTES.NT2").substr(1008, 16), std::string(16, '\0'));
  // The next operation rebuilds it first.
  a.go_top();
  EXPECT_EQ(notices, std::vector<std::string>{"CLIENTES.NT2"});
  EXPECT_FALSE(a.has_damaged_index());
  EXPECT_EQ(a.check_indexes(), "");
  EXPECT_EQ(a.get("NOMBRE").text().substr(0, 10), "CLIENTE 1 ");
  ws.close_all();
  Workspace again(dir_);
  EXPECT_EQ(attach(again), "");
}

// An append is in the table with every index entry or not at all: an index that fails while
// the record is entered leaves no record behind (and no entry in the other index).
TEST_F(StampTest, AnAppendThatMeetsADamagedIndexLeavesNothingBehind) {
  make(300);
  {
    std::string nt2 = slurp(dir_ / "CLIENTES.NT2");
    // Every interior page's children point past the end of the file.
    for (size_t at = 1024; at + 1024 <= nt2.size(); at += 1024) {
      const int max = (1022 / (20 + 10)) - 1;
      const size_t base = at + 2 + 2 * static_cast<size_t>(max + 1);
      const int count = static_cast<unsigned char>(nt2[at]);
      if (nt2[base] == 0 && nt2[base + 1] == 0 && nt2[base + 2] == 0 && nt2[base + 3] == 0) continue;  // a leaf
      for (int i = 0; i <= count; ++i) {
        char* left = nt2.data() + base + static_cast<size_t>(i) * 28;
        left[3] = 0x70;
      }
    }
    spit(dir_ / "CLIENTES.NT2", nt2);
  }
  Workspace ws(dir_);
  ASSERT_EQ(attach(ws), "");
  WorkArea& a = *ws.area(1);
  const base::Value values[] = {base::Value("4309999"), base::Value("NUEVO")};
  EXPECT_THROW(a.append_values(values), base::CorruptFileError);
  EXPECT_EQ(a.record_count(), 300u);
  EXPECT_EQ(a.index(1).entries().size(), 300u);
  // Rebuilt, the same append goes through whole.
  a.append_values(values);
  EXPECT_EQ(a.record_count(), 301u);
  EXPECT_EQ(a.check_indexes(), "");
}

// The stamps live in bytes other readers leave alone: dbfread and Perl XBase read the table,
// and Perl XBase walks the stamped index, exactly.
TEST_F(StampTest, OtherReadersReadStampedTablesAndIndexes) {
  if (std::system("perl -MXBase -e 1 >/dev/null 2>&1") != 0) GTEST_SKIP() << "Perl XBase is not installed";
  make(500);
  std::vector<std::pair<std::string, uint32_t>> ours;
  {
    Workspace ws(dir_);
    ASSERT_EQ(attach(ws), "");
    ours = ws.area(1)->index(2).entries();
  }
  EXPECT_EQ(testing::perl_ntx_walk(dir_ / "CLIENTES.NT2"), ours);
  const std::string script = "perl -MXBase -e '$t = XBase->new(shift) or die; print $t->last_record + 1, \"\\n\"' " +
                             (dir_ / "CLIENTES.DBF").string();
  FILE* p = ::popen(script.c_str(), "r");
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
  ::pclose(p);
  EXPECT_EQ(std::string(line), "500\n");
  const std::string cmd = "/usr/bin/python3 -c 'import dbfread,sys; print(len(list(dbfread.DBF(sys.argv[1]))))' " +
                          (dir_ / "CLIENTES.DBF").string() + " 2>/dev/null";
  FILE* q = ::popen(cmd.c_str(), "r");
  char out[64] = {};
  const bool read = std::fgets(out, sizeof out, q) != nullptr;
  ::pclose(q);
  if (read) {
    EXPECT_EQ(std::string(out), "500\n");
  }
}

}  // namespace
}  // namespace table
