// The saves of the inventory screen killed (SIGKILL, the table engine's crash hook) before
// each of their file-changing calls in turn: a new count, a count edited (an article
// replaced, a quantity and the date changed) and a count deleted.  After each kill the data
// directory is opened again, and the counts, their lines and the articles must be exactly as
// before the save or as after it, every index sound and equal to its table, and every
// article's figures those its lines give.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "data/open_tables.h"
#include "data/upgrade.h"
#include "platform/base/errors.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/dbf.h"
#include "platform/table/io.h"
#include "platform/table/journal.h"
#include "platform/table/test_support.h"
#include "stock/inventory.h"
#include "stock/test_support.h"

namespace stock {
namespace {

namespace fs = std::filesystem;
namespace io = table::io;
using testing::kCustomerNote;
using testing::kInventory;
using testing::kSupplierNote;

// The documents' tables as their records hold them (live records, deletion marks included),
// or what went wrong reading them.
struct Documents {
  std::string albaran, desglose, artic;
  std::string problem;
  friend bool operator==(const Documents&, const Documents&) = default;
};

std::string records_of(table::WorkArea& a) {
  table::DbfFile& t = a.table();
  std::string out;
  for (uint32_t r = 1; r <= t.record_count(); ++r) {
    out += t.deleted(r) ? '*' : ' ';
    for (int f = 0; f < static_cast<int>(t.fields().size()); ++f) out += t.raw_field(r, f);
    out += '\n';
  }
  return out;
}

// A session of its own over `dir` with the working tables open, as a program started there.
struct Program {
  console::HeadlessBackend term;
  console::Console con{term};
  ui::Session s;
  explicit Program(const fs::path& dir) : s(con, dir) {
    s.kit.wipe_pause = [](int) {};
    s.g.S_MAXNIVEL = 7;
    s.g.S_SINVE = "I";
    s.g.S_FECHAHOY = base::make_date(1997, 3, 15);
    data::ABR_TODO(s);
  }
  ~Program() { s.tables().close_all(); }
};

Documents read_documents(const fs::path& dir) {
  Documents d;
  table::testing::wait_for_locks(dir, "DESGLOSE.DBF");
  try {
    Program p(dir);
    table::WorkArea& albaran = sales::albaran_area(p.s);
    table::WorkArea& desglose = sales::desglose_area(p.s);
    table::WorkArea& artic = sales::artic_area(p.s);
    d.problem = albaran.check_indexes() + desglose.check_indexes() + artic.check_indexes();
    for (artic.set_order(1), artic.go_top(); !artic.eof(); artic.skip(1)) {
      const std::string ref = data::get(artic, &data::ArticRecord::REFEREN);
      table::AreaGuard place(p.s.tables(), artic);
      if (!(sales::stored_article_figures(p.s, ref) == sales::article_figures_from_lines(p.s, ref)))
        d.problem += "article " + ref + " disagrees with its lines; ";
    }
    d.albaran = records_of(albaran);
    d.desglose = records_of(desglose);
    d.artic = records_of(artic);
  } catch (const base::Error& e) {
    d.problem = e.what();
  }
  if (fs::exists(dir / table::kJournalName)) d.problem += "the journal is still there; ";
  return d;
}

// A save of the screen on a program started in the directory; its own keys queued first.
using Save = std::function<void(Program&)>;

class InventoryCrash : public testing::StockTest {
 protected:
  InventoryCrash() {
    add_note_with_lines(kSupplierNote, "P", 1, date(1997, 2, 20), "4000001",
                        {{"R1", 20, 50}, {"R2", 30, 10}, {"R3", 40, 2}});
    add_note_with_lines(kCustomerNote, "A", 1, date(1997, 3, 4), "4300001",
                        {{"R1", 5, 100}, {"R2", 6, 20}});
    add_note(kInventory, "I", 1, date(1997, 3, 1), "");
    sales::DocumentWork count = doc(kInventory, "I", 1, date(1997, 3, 1), "");
    save_lines(count, {{"R1", 10}, {"R2", 4}});
    s().tables().close_all();
    start_ = s().data_dir().parent_path() / (s().data_dir().filename().string() + "-start");
    work_ = s().data_dir().parent_path() / (s().data_dir().filename().string() + "-work");
    table::testing::copy_data_dir(s().data_dir(), start_);
  }
  ~InventoryCrash() override {
    fs::remove_all(start_);
    fs::remove_all(work_);
  }

  // The calls of one whole save, and the state it leaves.
  uint64_t run_once(const Save& save, Documents& after) {
    table::testing::copy_data_dir(start_, work_);
    uint64_t calls = 0;
    {
      Program p(work_);
      io::reset();
      save(p);
      calls = io::calls();
      io::reset();
    }
    after = read_documents(work_);
    return calls;
  }

  void crash_at_every_point(const Save& save) {
    const Documents before = read_documents(start_);
    ASSERT_EQ(before.problem, "");
    Documents after;
    const uint64_t points = run_once(save, after);
    ASSERT_EQ(after.problem, "");
    ASSERT_NE(after, before);
    ASSERT_GT(points, 10u);
    int befores = 0, afters = 0;
    for (uint64_t n = 1; n <= points + 1; ++n) {
      table::testing::copy_data_dir(start_, work_);
      const pid_t pid = ::fork();
      if (pid == 0) {
        Program p(work_);
        io::reset();
        io::set_crash_at(n);
        save(p);
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "point " << n;
      const Documents now = read_documents(work_);
      ASSERT_EQ(now.problem, "") << "point " << n;
      if (now == before) ++befores;
      else if (now == after) ++afters;
      else ADD_FAILURE() << "point " << n << " of " << points << ": neither before nor after";
    }
    EXPECT_GT(befores, 0);
    EXPECT_GT(afters, 0);
    std::printf("[ crash    ] %llu points, %d before, %d after\n",
                static_cast<unsigned long long>(points), befores, afters);
  }

  // The count I/1 on display, loaded for its edit.
  static InventoryNote shown_count(Program& p) {
    InventoryNote note;
    table::WorkArea& a = sales::select_albaran(p.s);
    a.set_order(1);
    a.seek(sales::document_key(kInventory, "I", 1));
    LEE_INVE(p.s, note, true);
    return note;
  }

  fs::path start_, work_;
};

TEST_F(InventoryCrash, ANewCountIsThereWholeOrNotAtAll) {
  crash_at_every_point([](Program& p) {
    InventoryNote note;
    BOR_INVE(p.s, note);
    note.doc.NUEVO = true;
    note.doc.XNUMALB = 2;
    note.doc.XFECHA = base::make_date(1997, 3, 8);
    note.XOBSERV = base::padr("SEGUNDO RECUENTO", kObservationsWidth);
    table::WorkArea& dtemp = sales::dtemp_area(p.s);
    data::append(dtemp, data::DtempRecord{"R1", "TORNILLO", 30, 0, 0, "S"});
    data::append(dtemp, data::DtempRecord{"R3", "ARANDELA", 12.5, 0, 0, "S"});
    GRB_INVE(p.s, note);
  });
}

TEST_F(InventoryCrash, AnEditedCountIsTheOldOrTheNewOne) {
  crash_at_every_point([](Program& p) {
    InventoryNote note = shown_count(p);
    note.doc.XFECHA = base::make_date(1997, 3, 5);
    table::WorkArea& dtemp = sales::dtemp_area(p.s);
    dtemp.go_to(1);
    data::put(dtemp, &data::DtempRecord::CANTIDAD, 12.0);
    dtemp.go_to(2);
    data::put(dtemp, &data::DtempRecord::NUMREF, std::string("R3"));
    GRB_INVE(p.s, note);
  });
}

TEST_F(InventoryCrash, ADeletedCountIsGoneWholeOrThereWhole) {
  crash_at_every_point([](Program& p) {
    InventoryNote note = shown_count(p);
    p.term.text("S");  // the confirmation
    DEL_INVE(p.s, note);
  });
}

}  // namespace
}  // namespace stock
