// The purge killed: a child process runs the purge of the documents on a copy of a company
// and is killed with SIGKILL, before each change of a file it makes once its scratch tables
// are written, halfway through each table, and at 50 random moments of the purge.  After each
// kill every table is, byte for byte, either the old one or the purged one; the program then
// starts on the directory (MAIN, through to "Salir"), after which both tables are in the same
// state, no scratch file is left, every index is sound and dbfread reads the same records.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/catalogue.h"
#include "data/maintenance.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "platform/table/dbf.h"
#include "shell/test_support.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
namespace key = console::key;
using testing::Ended;
using testing::ShellHarness;

constexpr int kHeaders = 3000;
constexpr int kLinesPerHeader = 4;
constexpr int kRandomKills = 50;
const base::Date kLimit = base::make_date(1996, 1, 1);

std::vector<std::string> raw_records(const fs::path& dir, std::string_view file) {
  auto t = table::DbfFile::open(dir, file);
  std::vector<std::string> out;
  out.reserve(t->record_count());
  for (uint32_t r = 1; r <= t->record_count(); ++r) out.emplace_back(t->raw_record(r));
  return out;
}

// The records of both document tables as dbfread reads them (deleted ones too), as one
// digest per table; "" when dbfread is not there.
const char* const kDigest = R"(
import hashlib, sys
from dbfread import DBF
for name in ('albaran.dbf', 'desglose.dbf'):
    t = DBF(sys.argv[1] + '/' + name, encoding='cp850', load=True)
    h = hashlib.sha256()
    for part in (t.records, t.deleted):
        h.update(repr([list(r.items()) for r in part]).encode())
        h.update(b'|')
    print(name, len(t.records), len(t.deleted), h.hexdigest())
)";

bool have_dbfread() {
  return std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0;
}

std::string dbfread_digest(const fs::path& dir) {
  const std::string cmd = "/usr/bin/python3 -c \"$VELMORA_DIGEST\" '" + dir.string() + "'";
  ::setenv("VELMORA_DIGEST", kDigest, 1);
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  EXPECT_EQ(::pclose(p), 0) << out;
  return out;
}

// How a purge in a child process is stopped.
struct Kill {
  int at_step = 0;           // before the n-th step of the file changes (1-based); 0: none
  int at_table = -1;         // halfway through this table (0 headers, 1 lines); -1: none
  double after_seconds = -1;  // from the parent, this long after the purge started; < 0: none
};

struct ChildEnd {
  bool killed = false;
  double seconds = 0;  // from the start of the purge to the end of the child
  int steps = 0;       // steps reported (for a run that is not stopped at one)
};

ChildEnd purge_in_child(const fs::path& dir, const Kill& kill) {
  int ready[2], steps_pipe[2];
  EXPECT_EQ(::pipe(ready), 0);
  EXPECT_EQ(::pipe(steps_pipe), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    ::close(steps_pipe[0]);
    int steps = 0;
    data::PurgeEvents events;
    events.before_step = [&](std::string_view) {
      if (++steps == kill.at_step) ::raise(SIGKILL);
    };
    events.progress = [&](int table, uint32_t done, uint32_t records) {
      if (table == kill.at_table && done >= records / 2) ::raise(SIGKILL);
    };
    (void)!::write(ready[1], "g", 1);
    try {
      data::purge_documents(dir, kLimit, events);
    } catch (...) {
      ::_exit(3);
    }
    (void)!::write(steps_pipe[1], &steps, sizeof steps);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(steps_pipe[1]);
  char c;
  EXPECT_EQ(::read(ready[0], &c, 1), 1);
  const auto t0 = std::chrono::steady_clock::now();
  if (kill.after_seconds >= 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(kill.after_seconds));
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ChildEnd end;
  end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  end.killed = WIFSIGNALED(status);
  if (!end.killed) {
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(::read(steps_pipe[0], &end.steps, sizeof end.steps),
              static_cast<ssize_t>(sizeof end.steps));
  }
  ::close(ready[0]);
  ::close(steps_pipe[0]);
  return end;
}

class PurgeKilled : public ::testing::Test {
 protected:
  // The company as the program leaves it, then its documents: dates from 1994 to 1997, every
  // tenth document deleted; every index file built again for them.
  static void SetUpTestSuite() {
    pristine_ = new ShellHarness;
    ShellHarness& h = *pristine_;
    h.term.keys({'N', 'S', key::kEnter, 'S'});  // no colour; Salir
    ASSERT_EQ(h.run_main(), Ended::kProgramEnd);
    {
      auto headers = table::DbfFile::open(h.dir.path(), "albaran.dbf");
      auto lines = table::DbfFile::open(h.dir.path(), "desglose.dbf");
      std::mt19937 rng(7);
      const base::Date first = base::make_date(1994, 1, 1);
      const char kinds[] = {'1', '2', '2', '4', '7'};
      using data::AlbaranRecord;
      using data::DesgloseRecord;
      for (int i = 1; i <= kHeaders; ++i) {
        const base::Value date = i % 97 == 0 ? base::Value(base::Date{})
                                             : base::Value(base::add_days(first, rng() % 1460));
        const std::string kind(1, kinds[rng() % 5]);
        const uint32_t r = headers->append_blank();
        headers->put_raw(r, data::field_of(&AlbaranRecord::TIPOALB), kind);
        headers->put_raw(r, data::field_of(&AlbaranRecord::SERIE), "A");
        headers->put(r, data::field_of(&AlbaranRecord::NUMALB), base::Value(i));
        headers->put(r, data::field_of(&AlbaranRecord::FECHA), date);
        headers->put_raw(r, data::field_of(&AlbaranRecord::ENTIDAD), "4300001");
        headers->put(r, data::field_of(&AlbaranRecord::TOTAL), base::Value(i * 10));
        if (i % 10 == 0) headers->set_deleted(r, true);
        for (int j = 0; j < kLinesPerHeader; ++j) {
          const uint32_t l = lines->append_blank();
          lines->put_raw(l, data::field_of(&DesgloseRecord::TIPO), kind);
          lines->put_raw(l, data::field_of(&DesgloseRecord::SERIE), "A");
          lines->put(l, data::field_of(&DesgloseRecord::NUMALB), base::Value(i));
          lines->put(l, data::field_of(&DesgloseRecord::FECHA), date);
          lines->put_raw(l, data::field_of(&DesgloseRecord::NUMREF), "REF" + std::to_string(j));
          lines->put(l, data::field_of(&DesgloseRecord::CANTIDAD), base::Value(j + 1));
          if (i % 10 == 0) lines->set_deleted(l, true);
        }
      }
    }
    data::delete_index_files(h.dir.path());
    data::ABR_TODO(h.s);
    h.s.tables().close_all();
    for (const char* t : {"albaran.dbf", "desglose.dbf"})
      old_.push_back(raw_records(h.dir.path(), t));

    // The purged state, from a purge left to its end.
    ShellHarness done;
    copy_pristine(done);
    data::purge_documents(done.dir.path(), kLimit);
    for (const char* t : {"albaran.dbf", "desglose.dbf"})
      purged_.push_back(raw_records(done.dir.path(), t));
    if (have_dbfread()) {
      old_digest_ = dbfread_digest(h.dir.path());
      purged_digest_ = dbfread_digest(done.dir.path());
    }
  }
  static void TearDownTestSuite() {
    delete pristine_;
    pristine_ = nullptr;
  }

  static void copy_pristine(ShellHarness& h) {
    fs::remove_all(h.dir.path());
    fs::copy(pristine_->dir.path(), h.dir.path());
  }

  // 0: the old table, 1: the purged one, -1: neither.
  static int state_of(const fs::path& dir, int table) {
    const std::vector<std::string> now =
        raw_records(dir, table == 0 ? "albaran.dbf" : "desglose.dbf");
    if (now == old_[static_cast<size_t>(table)]) return 0;
    if (now == purged_[static_cast<size_t>(table)]) return 1;
    return -1;
  }

  // Kills a purge as `kill` says and checks the directory then and after a start of the
  // program; returns the state both tables end in.
  int kill_and_restart(const Kill& kill, const std::string& what) {
    ShellHarness h;
    copy_pristine(h);
    purge_in_child(h.dir.path(), kill);
    for (int t = 0; t < 2; ++t) EXPECT_NE(state_of(h.dir.path(), t), -1) << what << " table " << t;

    h.term.keys({'S', key::kEnter, 'S'});  // Salir
    EXPECT_EQ(h.run_main(), Ended::kProgramEnd) << what;
    EXPECT_NE(h.seen(12).find("Gracias por usar ZOL Velmora"), std::string::npos) << what;
    EXPECT_EQ(h.term.keys_left(), 0u) << what;
    const int headers = state_of(h.dir.path(), 0);
    EXPECT_NE(headers, -1) << what;
    EXPECT_EQ(state_of(h.dir.path(), 1), headers) << what << ": both tables in one state";
    for (const auto& e : fs::directory_iterator(h.dir.path())) {
      const std::string name = e.path().filename().string();
      EXPECT_NE(name.rfind(data::kPurgeScratchPrefix, 0), 0u) << what << ": " << name << " left";
    }
    data::ABR_TODO(h.s);
    for (int area : {data::kAreaClientes, data::kAreaArtic, data::kAreaAlbaran, data::kAreaDesglose})
      EXPECT_EQ(h.s.tables().select(area).check_indexes(), "") << what << " area " << area;
    h.s.tables().close_all();
    if (!old_digest_.empty()) {
      EXPECT_EQ(dbfread_digest(h.dir.path()), headers == 1 ? purged_digest_ : old_digest_) << what;
    }
    return headers < 0 ? 0 : headers;
  }

  static ShellHarness* pristine_;
  static std::vector<std::vector<std::string>> old_, purged_;
  static std::string old_digest_, purged_digest_;
};

ShellHarness* PurgeKilled::pristine_ = nullptr;
std::vector<std::vector<std::string>> PurgeKilled::old_, PurgeKilled::purged_;
std::string PurgeKilled::old_digest_, PurgeKilled::purged_digest_;

TEST_F(PurgeKilled, EveryTableIsTheOldOrThePurgedOneAndTheProgramStartsOnIt) {
  if (old_digest_.empty()) std::printf("dbfread (python3-dbfread) missing: the reader's check is left out\n");
  ASSERT_NE(old_[0], purged_[0]);
  ASSERT_NE(old_[1], purged_[1]);

  // A purge left alone: how long it takes and how many steps it reports.
  ShellHarness whole;
  copy_pristine(whole);
  const ChildEnd run = purge_in_child(whole.dir.path(), {});
  ASSERT_FALSE(run.killed);
  ASSERT_GT(run.steps, 5);
  std::printf("purge of %d headers and %d lines: %.3f s, %d steps\n", kHeaders,
              kHeaders * kLinesPerHeader, run.seconds, run.steps);

  int ended[2] = {0, 0};
  for (int step = 1; step <= run.steps; ++step)
    ++ended[kill_and_restart({step, -1, -1}, "killed before step " + std::to_string(step))];
  for (int table = 0; table < 2; ++table)
    ++ended[kill_and_restart({0, table, -1}, "killed halfway through table " + std::to_string(table))];

  std::random_device rd;
  const unsigned seed = rd();
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> when(0, run.seconds);
  int random_ended[2] = {0, 0};
  for (int i = 0; i < kRandomKills; ++i) {
    const double t = when(rng);
    ++random_ended[kill_and_restart({0, -1, t}, "killed after " + std::to_string(t) +
                                                    " s (seed " + std::to_string(seed) + ")")];
  }
  std::printf("kills at steps and halfway: %d left the old tables, %d the purged ones\n",
              ended[0], ended[1]);
  std::printf("%d random kills (seed %u): %d left the old tables, %d the purged ones\n",
              kRandomKills, seed, random_ended[0], random_ended[1]);
  EXPECT_GT(ended[0], 0);
  EXPECT_GT(ended[1], 0);
}

}  // namespace
}  // namespace shell
