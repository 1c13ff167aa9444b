#ifndef SALES_CRASH_TEST_SUPPORT_H
#define SALES_CRASH_TEST_SUPPORT_H

// The crash tests of the document saves: a save run on a program started over a copy of a
// data directory, killed (SIGKILL, the table engine's crash hook) before each of its
// file-changing calls in turn; after each kill the directory is opened again, and the
// documents' tables must be exactly as before the save or as after it, every index sound and
// equal to its table, every article's figures those its lines give, and no journal left.
//
//   class MyCrash : public sales::testing::CrashTest<MyFixture> {
//     MyCrash() { ... the documents ...; take_start(); }
//   };
//   TEST_F(MyCrash, ...) { crash_at_every_point([](Program& p) { ... the save ... }); }

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "data/open_tables.h"
#include "platform/base/errors.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/dbf.h"
#include "platform/table/io.h"
#include "platform/table/journal.h"
#include "platform/table/test_support.h"
#include "sales/document_work.h"
#include "sales/stock_effect.h"
#include "ui/session.h"

namespace sales::testing {

// The documents' tables as their records hold them (live records, deletion marks included),
// or what went wrong reading them.
struct Documents {
  std::string albaran, desglose, artic;
  std::string problem;
  friend bool operator==(const Documents&, const Documents&) = default;
};

inline std::string records_of(table::WorkArea& a) {
  table::DbfFile& t = a.table();
  std::string out;
  for (uint32_t r = 1; r <= t.record_count(); ++r) {
    out += t.deleted(r) ? '*' : ' ';
    for (int f = 0; f < static_cast<int>(t.fields().size()); ++f) out += t.raw_field(r, f);
    out += '\n';
  }
  return out;
}

// A session of its own over `dir` with the working tables open, as a program started there
// (the parameters the document fixtures use).
struct Program {
  console::HeadlessBackend term;
  console::Console con{term};
  ui::Session s;
  explicit Program(const std::filesystem::path& dir) : s(con, dir) {
    s.kit.wipe_pause = [](int) {};
    s.g.S_MAXNIVEL = 7;
    s.g.S_GRPCLIE = "430";
    s.g.S_SINVE = "I";
    s.g.S_SFACT = "F";
    s.g.S_DEFIVA = 16;
    s.g.S_FECHAHOY = base::make_date(1997, 3, 15);
    data::ABR_TODO(s);
  }
  ~Program() { s.tables().close_all(); }
};

inline Documents read_documents(const std::filesystem::path& dir) {
  Documents d;
  table::testing::wait_for_locks(dir, "DESGLOSE.DBF");
  try {
    Program p(dir);
    table::WorkArea& albaran = albaran_area(p.s);
    table::WorkArea& desglose = desglose_area(p.s);
    table::WorkArea& artic = artic_area(p.s);
    d.problem = albaran.check_indexes() + desglose.check_indexes() + artic.check_indexes();
    for (artic.set_order(1), artic.go_top(); !artic.eof(); artic.skip(1)) {
      const std::string ref = data::get(artic, &data::ArticRecord::REFEREN);
      table::AreaGuard place(p.s.tables(), artic);
      if (!(stored_article_figures(p.s, ref) == article_figures_from_lines(p.s, ref)))
        d.problem += "article " + ref + " disagrees with its lines; ";
    }
    d.albaran = records_of(albaran);
    d.desglose = records_of(desglose);
    d.artic = records_of(artic);
  } catch (const base::Error& e) {
    d.problem = e.what();
  }
  if (std::filesystem::exists(dir / table::kJournalName)) d.problem += "the journal is still there; ";
  return d;
}

// A save on a program started in the directory; its own keys queued first.
using Save = std::function<void(Program&)>;

// The crash harness over a document fixture `Fixture`: its data directory, once the
// fixture's constructor has made the documents and called take_start(), is the start of
// every save.
template <class Fixture>
class CrashTest : public Fixture {
 protected:
  ~CrashTest() override {
    std::filesystem::remove_all(start_);
    std::filesystem::remove_all(work_);
  }

  // The fixture's directory, as it is now, becomes the start of the saves.
  void take_start() {
    const std::filesystem::path dir = this->s().data_dir();
    this->s().tables().close_all();
    start_ = dir.parent_path() / (dir.filename().string() + "-start");
    work_ = dir.parent_path() / (dir.filename().string() + "-work");
    table::testing::copy_data_dir(dir, start_);
  }

  // The calls of one whole save, and the state it leaves.
  uint64_t run_once(const Save& save, Documents& after) {
    table::testing::copy_data_dir(start_, work_);
    uint64_t calls = 0;
    {
      Program p(work_);
      table::io::reset();
      save(p);
      calls = table::io::calls();
      table::io::reset();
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
        table::io::reset();
        table::io::set_crash_at(n);
        save(p);
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "point " << n;
      const Documents now = read_documents(work_);
      ASSERT_EQ(now.problem, "") << "point " << n;
      if (now == before) {
        ++befores;
      } else if (now == after) {
        ++afters;
      } else {
        ADD_FAILURE() << "point " << n << " of " << points << ": neither before nor after";
      }
    }
    EXPECT_GT(befores, 0);
    EXPECT_GT(afters, 0);
    std::printf("[ crash    ] %llu points, %d before, %d after\n",
                static_cast<unsigned long long>(points), befores, afters);
  }

  std::filesystem::path start_, work_;
};

}  // namespace sales::testing

#endif
