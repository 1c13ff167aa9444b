#include "platform/table/transaction.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/table/test_support.h"
#include "platform/table/io.h"
#include "platform/table/journal.h"
#include "platform/table/ntx_perl_test_support.h"
#include "platform/table/redo_log.h"
#include "platform/table/workarea.h"

namespace table {
namespace {

namespace fs = std::filesystem;
using testing::TempDirTest;
using testing::copy_data_dir;
using testing::wait_for_locks;

// Two tables with indexes, as a save sees them: document lines (memo notes, two indexes) and
// articles (one index).
const std::vector<FieldDef> kLineFields = {
    {"TIPO", 'C', 1, 0}, {"NUMALB", 'N', 6, 0}, {"REF", 'C', 10, 0}, {"CANT", 'N', 8, 2}, {"NOTAS", 'M', 10, 0}};
const std::vector<FieldDef> kArtFields = {{"REF", 'C', 10, 0}, {"STOCK", 'N', 10, 2}};
const char* const kLineKeys[] = {"tipo+str(numalb,6)", "ref"};
const char* const kLineIndexes[] = {"LINES.NT1", "LINES.NT2"};

std::string ref(int i) { return "R" + std::to_string(1000 + i); }

// What a table and its indexes hold, compared between runs: every record's bytes, every memo,
// every index entry.
struct State {
  std::vector<std::string> records;
  std::vector<std::string> memos;
  std::vector<std::vector<std::pair<std::string, uint32_t>>> indexes;
  bool operator==(const State&) const = default;
};

State state_of(WorkArea& a) {
  State s;
  DbfFile& t = a.table();
  const int memo = t.field_index("NOTAS");
  for (uint32_t r = 1; r <= t.record_count(); ++r) {
    s.records.emplace_back(t.raw_record(r));
    if (memo >= 0) s.memos.push_back(t.get(r, memo).text());
  }
  for (int i = 1; i <= a.index_count(); ++i) s.indexes.push_back(a.index(i).entries());
  return s;
}

// The data directory's state, read by a workspace of its own (recovery first).
struct DirState {
  State lines, arts;
  std::string problem;  // what is wrong with an index, "" when sound
  bool operator==(const DirState& o) const { return lines == o.lines && arts == o.arts; }
};

// `rebuild`: an index the engine refuses for its table as it is now (their stamps disagree: a
// program ended between a table's last write and its stamp) is built again, as the open
// routines of the program do.
DirState read_dir(const fs::path& dir, bool rebuild = false) {
  wait_for_locks(dir, "LINES");
  wait_for_locks(dir, "ARTS");
  DirState d;
  Workspace ws(dir);
  try {
    const auto attach = [&](WorkArea& w, const char* file, const char* key) {
      try {
        w.attach_index(file, key);
      } catch (const base::CorruptFileError& e) {
        // Only an index whose stamp is not its table's: any other damage is a failure.
        const std::string what = e.what();
        if (!rebuild || (what.find("no corresponde al contenido de su tabla") == std::string::npos &&
                         what.find("hecho para") == std::string::npos))
          throw;
        w.create_index(file, key);
      }
    };
    WorkArea& l = ws.use(1, "LINES");
    for (int i = 0; i < 2; ++i) attach(l, kLineIndexes[i], kLineKeys[i]);
    WorkArea& a = ws.use(2, "ARTS");
    attach(a, "ARTS.NT1", "ref");
    d.problem = l.check_indexes() + a.check_indexes();
    d.lines = state_of(l);
    d.arts = state_of(a);
  } catch (const base::Error& e) {
    d.problem = e.what();
  }
  return d;
}

class TransactionTest : public TempDirTest {
 protected:
  // The redo log's sizes as the program has them.
  static constexpr uint64_t kLogInitial = uint64_t{256} << 10;
  static constexpr uint64_t kLogMost = uint64_t{16} << 20;

  void SetUp() override {
    TempDirTest::SetUp();
    io::reset();
    Transaction::set_memory_limit(size_t{16} << 20);
    Workspace ws(dir_);
    DbfFile::create(dir_, "LINES", kLineFields)->close();
    DbfFile::create(dir_, "ARTS", kArtFields)->close();
    WorkArea& l = ws.use(1, "LINES");
    for (int i = 1; i <= 55; ++i) {
      l.append_blank();
      l.put("TIPO", base::Value("1"));
      l.put("NUMALB", base::Value(i));
      l.put("REF", base::Value(ref(i % 20)));
      l.put("CANT", base::Value(i * 1.5));
      if (i % 7 == 0) l.put("NOTAS", base::Value("nota " + std::to_string(i)));
    }
    for (int i = 0; i < 2; ++i) l.create_index(kLineIndexes[i], kLineKeys[i]);
    WorkArea& a = ws.use(2, "ARTS");
    for (int i = 0; i < 20; ++i) {
      a.append_blank();
      a.put("REF", base::Value(ref(i)));
      a.put("STOCK", base::Value(100.0));
    }
    a.create_index("ARTS.NT1", "ref");
  }
  void TearDown() override {
    io::reset();
    Transaction::set_memory_limit(size_t{16} << 20);
    RedoLog::set_sizes(kLogInitial, kLogMost);
    TempDirTest::TearDown();
  }

  static void open_all(Workspace& ws) {
    WorkArea& l = ws.use(1, "LINES");
    for (int i = 0; i < 2; ++i) l.attach_index(kLineIndexes[i], kLineKeys[i]);
    ws.use(2, "ARTS").attach_index("ARTS.NT1", "ref");
  }

  // The save: 30 new lines (a page split in both line indexes), an edited line (its keys
  // change), the stock of their articles, a new article with its memo-less record.
  static void save(Workspace& ws) {
    Transaction tx(ws);
    WorkArea& l = *ws.area(1);
    WorkArea& a = *ws.area(2);
    a.set_order(1);
    for (int i = 0; i < 30; ++i) {
      const base::Value values[] = {base::Value("2"), base::Value(900 + i), base::Value(ref(i % 25)),
                                    base::Value(i + 0.25),
                                    base::Value(i % 4 == 0 ? "nota nueva " + std::to_string(i) : "")};
      l.append_values(values);
      if (a.seek(ref(i % 25))) {
        a.put("STOCK", base::Value(a.get("STOCK").number() - (i + 0.25)));
      } else {
        const base::Value art[] = {base::Value(ref(i % 25)), base::Value(-(i + 0.25))};
        a.append_values(art);
      }
    }
    l.go_to(10);
    l.put("NUMALB", base::Value(4444));
    l.put("REF", base::Value("EDITADO"));
    l.put("NOTAS", base::Value("editada"));
    tx.commit();
  }

  // The data directory's files moved into a folder "start" of their own.
  fs::path move_to_start() {
    const fs::path start = dir_ / "start";
    fs::create_directories(start);
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.is_regular_file()) fs::rename(e.path(), start / e.path().filename());
    return start;
  }
  // The save run through once on a copy of `start` in `work`: the engine's calls it made.
  uint64_t calls_of_save(const fs::path& start, const fs::path& work) {
    copy_data_dir(start, work);
    Workspace ws(work);
    open_all(ws);
    io::reset();
    save(ws);
    return io::calls();
  }
};

TEST_F(TransactionTest, ChangesWaitInMemoryUntilTheCommitAndReadsSeeThem) {
  const std::string lines_before = slurp(dir_ / "LINES.DBF");
  const std::string nt1_before = slurp(dir_ / "LINES.NT1");
  const std::string memo_before = slurp(dir_ / "LINES.DBT");
  Workspace ws(dir_);
  open_all(ws);
  {
    Transaction tx(ws);
    WorkArea& l = *ws.area(1);
    const base::Value values[] = {base::Value("3"), base::Value(7), base::Value("NUEVA"),
                                  base::Value(1.0), base::Value("memo de la nueva")};
    const uint32_t r = l.append_values(values);
    l.go_to(3);
    l.put("NUMALB", base::Value(3333));
    // Read back inside the transaction: record, memo and both indexes.
    EXPECT_EQ(r, 56u);
    l.set_order(2);
    ASSERT_TRUE(l.seek("NUEVA"));
    EXPECT_EQ(l.recno(), 56u);
    EXPECT_EQ(l.get("NOTAS").text(), "memo de la nueva");
    l.set_order(1);
    ASSERT_TRUE(l.seek("1  3333"));
    EXPECT_EQ(l.recno(), 3u);
    EXPECT_EQ(l.check_indexes(), "");
    // Nothing has reached the files.
    EXPECT_EQ(slurp(dir_ / "LINES.DBF"), lines_before);
    EXPECT_EQ(slurp(dir_ / "LINES.NT1"), nt1_before);
    EXPECT_EQ(slurp(dir_ / "LINES.DBT"), memo_before);
    tx.commit();
  }
  EXPECT_FALSE(fs::exists(dir_ / kJournalName) && journal::read(slurp(dir_ / kJournalName)).segments > 0);
  ws.close_all();
  EXPECT_FALSE(fs::exists(dir_ / kJournalName));
  const DirState after = read_dir(dir_);
  EXPECT_EQ(after.problem, "");
  ASSERT_EQ(after.lines.records.size(), 56u);
  EXPECT_EQ(after.lines.memos[55], "memo de la nueva");
}

TEST_F(TransactionTest, LeftWithoutCommitEverythingIsAsBefore) {
  const DirState before = read_dir(dir_);
  for (const size_t limit : {size_t{16} << 20, size_t{2048}}) {  // in memory; written early
    SCOPED_TRACE(limit);
    Transaction::set_memory_limit(limit);
    Workspace ws(dir_);
    open_all(ws);
    try {
      Transaction tx(ws);
      WorkArea& l = *ws.area(1);
      for (int i = 0; i < 40; ++i) {
        const base::Value values[] = {base::Value("2"), base::Value(800 + i), base::Value(ref(i)),
                                      base::Value(1.0), base::Value("memo")};
        l.append_values(values);
      }
      l.go_to(5);
      l.put("REF", base::Value("CAMBIO"));
      ws.area(2)->go_to(1);
      ws.area(2)->delete_record();
      throw std::runtime_error("the save fails");
    } catch (const std::runtime_error&) {
    }
    // In memory as before ...
    EXPECT_EQ(ws.area(1)->record_count(), 55u);
    EXPECT_EQ(state_of(*ws.area(1)), before.lines);
    EXPECT_EQ(state_of(*ws.area(2)), before.arts);
    EXPECT_EQ(ws.area(1)->check_indexes(), "");
    // ... and the areas keep working.
    ws.area(1)->go_to(1);
    ws.area(1)->put("CANT", base::Value(99.0));
    ws.close_all();
    DirState now = read_dir(dir_);
    EXPECT_EQ(now.problem, "");
    now.lines.records[0] = before.lines.records[0];
    EXPECT_EQ(now, before);
    // Put the one change back for the next round.
    Workspace fix(dir_);
    open_all(fix);
    fix.area(1)->go_to(1);
    fix.area(1)->put("CANT", base::Value(1.5));
  }
}

TEST_F(TransactionTest, AnInnerTransactionLeftWithoutCommitUndoesTheOuterOne) {
  const DirState before = read_dir(dir_);
  {
    Workspace ws(dir_);
    open_all(ws);
    Transaction outer(ws);
    ws.area(2)->go_to(1);
    ws.area(2)->put("STOCK", base::Value(1.0));
    try {
      Transaction inner(ws);
      ws.area(2)->go_to(2);
      ws.area(2)->put("STOCK", base::Value(2.0));
      throw std::runtime_error("inner fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_THROW(outer.commit(), base::RuntimeError);
  }
  EXPECT_EQ(read_dir(dir_), before);
}

TEST_F(TransactionTest, ZapPackAndIndexBuildsAreUndoneToo) {
  const DirState before = read_dir(dir_);
  {
    Workspace ws(dir_);
    open_all(ws);
    Transaction tx(ws);
    WorkArea& l = *ws.area(1);
    l.go_to(4);
    l.delete_record();
    l.pack();
    ws.area(2)->zap();
    ws.area(2)->create_index("ARTS.NT9", "stock");
    EXPECT_EQ(l.record_count(), 54u);
    EXPECT_EQ(l.check_indexes(), "");
    EXPECT_TRUE(fs::exists(dir_ / "ARTS.NT9"));
  }
  EXPECT_EQ(read_dir(dir_), before);
  EXPECT_FALSE(fs::exists(dir_ / "ARTS.NT9"));
}

// A save that ended half-way (the process gone after some changes were written early, under
// the journal): recovery plays the journal back, and the tables and indexes are as before,
// indexes included (their stamps are their tables' again).  A journal whose first segment is
// not whole was never relied on: it is removed and the files are left alone.
TEST_F(TransactionTest, RecoveryPlaysBackASealedJournalAndIgnoresAnIncompleteOne) {
  const fs::path start = move_to_start();
  const fs::path work = dir_ / "work";
  const DirState before = read_dir(start);
  copy_data_dir(start, work);
  const pid_t pid = ::fork();
  if (pid == 0) {
    Workspace ws(work);
    open_all(ws);
    Transaction::set_memory_limit(1024);  // written early, under the journal
    Transaction tx(ws);
    WorkArea& l = *ws.area(1);
    for (int i = 0; i < 20; ++i) {
      l.append_blank();
      l.put("NUMALB", base::Value(700 + i));
    }
    ::_exit(0);  // gone, as after a crash: no commit, no undo
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  const std::string journal = slurp(work / kJournalName);
  ASSERT_GT(journal::read(journal).segments, 0u);
  ASSERT_NE(slurp(work / "LINES.DBF"), slurp(start / "LINES.DBF"));
  const Recovery r = recover(work);
  EXPECT_TRUE(r.rolled_back);
  EXPECT_FALSE(fs::exists(work / kJournalName));
  const DirState back = read_dir(work);
  EXPECT_EQ(back.problem, "");
  EXPECT_EQ(back, before);
  // The first segment cut short: not played, removed.
  copy_data_dir(start, work);
  spit(work / kJournalName, journal.substr(0, journal::kHeaderSize + journal::kSegmentHead + 10));
  EXPECT_EQ(journal::read(slurp(work / kJournalName)).segments, 0u);
  EXPECT_FALSE(recover(work).rolled_back);
  EXPECT_FALSE(fs::exists(work / kJournalName));
  EXPECT_EQ(read_dir(work), before);
}

// The journal never names a file outside the data directory, whatever its bytes say.
TEST_F(TransactionTest, JournalNamesStayInsideTheDataDirectory) {
  for (const char* bad : {"/etc/passwd", "../x.dbf", "a/../../b", "", "a//b", "./a"})
    EXPECT_FALSE(journal::valid_name(bad)) << bad;
  for (const char* good : {"LINES.DBF", "sub/dtemp.dbf"}) EXPECT_TRUE(journal::valid_name(good)) << good;
}

// The crash test: the save above killed (SIGKILL, the engine's crash hook) before each of its
// file-changing calls in turn, with its changes held in memory and with them written early;
// after each kill the data directory is opened again, and every table and index must be
// exactly as before the save or as after it, every index sound and equal to its table.
TEST_F(TransactionTest, ACrashAtAnyPointLeavesTheStateBeforeOrAfter) {
  const fs::path start = move_to_start();
  const fs::path work = dir_ / "work";
  const DirState before = read_dir(start);
  ASSERT_EQ(before.problem, "");
  for (const size_t limit : {size_t{16} << 20, size_t{6000}}) {
    SCOPED_TRACE("memory limit " + std::to_string(limit));
    Transaction::set_memory_limit(limit);
    RedoLog::set_sizes(kLogInitial, kLogMost);
    // The points: the calls of one save run through.
    const uint64_t points = calls_of_save(start, work);
    const DirState after = read_dir(work);
    ASSERT_EQ(after.problem, "");
    ASSERT_NE(after, before);
    ASSERT_GT(points, 10u);
    int befores = 0, afters = 0;
    for (uint64_t n = 1; n <= points + 1; ++n) {
      copy_data_dir(start, work);
      const pid_t pid = ::fork();
      if (pid == 0) {
        Workspace ws(work);
        open_all(ws);
        io::reset();
        io::set_crash_at(n);
        save(ws);
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "point " << n;
      const DirState now = read_dir(work);
      ASSERT_EQ(now.problem, "") << "point " << n;
      if (now == before) ++befores;
      else if (now == after) ++afters;
      else ADD_FAILURE() << "point " << n << " of " << points << ": neither before nor after";
      EXPECT_FALSE(fs::exists(work / kJournalName)) << "point " << n;
    }
    EXPECT_GT(befores, 0);
    EXPECT_GT(afters, 0);
    std::printf("[ crash    ] memory limit %zu: %llu points, %d before, %d after\n", limit,
                static_cast<unsigned long long>(points), befores, afters);
  }
}

// A disk that fills at any point of the save: the save fails with a WriteError, nothing is
// half written (in memory and on the disk), and the same save succeeds once there is room.
TEST_F(TransactionTest, AFullDiskAtAnyPointFailsTheSaveCleanlyAndARetrySucceeds) {
  const fs::path start = move_to_start();
  const fs::path work = dir_ / "work";
  const DirState before = read_dir(start);
  // The redo log as the program makes it, and one too small for the save's record, which
  // must grow while the save runs.
  for (const uint64_t log_size : {kLogInitial, uint64_t{8192}}) {
    SCOPED_TRACE("redo log of " + std::to_string(log_size) + " bytes");
    RedoLog::set_sizes(log_size, log_size);
    const uint64_t points = calls_of_save(start, work);
    const DirState after = read_dir(work);
    int failed = 0;
    for (uint64_t n = 1; n <= points; ++n) {
      copy_data_dir(start, work);
      {
        Workspace ws(work);
        open_all(ws);
        io::reset();
        io::set_full_disk_at(n);
        bool ok = false;
        try {
          save(ws);
          ok = true;
        } catch (const base::WriteError& e) {
          ++failed;
          EXPECT_EQ(e.os_code(), ENOSPC) << e.what();
          EXPECT_NE(e.filename(), "");
          EXPECT_EQ(state_of(*ws.area(1)), before.lines) << "point " << n;
          EXPECT_EQ(state_of(*ws.area(2)), before.arts) << "point " << n;
          // Nothing of it committed in the redo log either.
          if (fs::exists(work / kRedoLogName)) {
            for (const redo::Record& r : redo::read(slurp(work / kRedoLogName)).records)
              EXPECT_TRUE(r.prepare) << "point " << n;
          }
        }
        io::reset();  // room again
        if (!ok) save(ws);
        EXPECT_EQ(state_of(*ws.area(1)), after.lines) << "point " << n;
      }
      const DirState now = read_dir(work);
      EXPECT_EQ(now.problem, "") << "point " << n;
      EXPECT_EQ(now, after) << "point " << n;
    }
    EXPECT_GT(failed, 0);
    std::printf("[ full     ] log of %llu bytes: %llu points, %d saves failed and were retried\n",
                static_cast<unsigned long long>(log_size), static_cast<unsigned long long>(points), failed);
  }
}

// Two saves and the close of the workspace, the process killed before each file-changing call
// of the three in turn.  The saves' records reach the files at the close (the log's
// checkpoint): a kill there must leave the state after the second save, and a kill inside a
// save the state before it or after it.  A log too small for two records takes a checkpoint
// inside the second save as well.
TEST_F(TransactionTest, ACrashWhileTheLogIsCheckpointedLeavesTheLastSave) {
  const fs::path start = move_to_start();
  const fs::path work = dir_ / "work";
  const DirState before = read_dir(start);
  for (const uint64_t log_size : {kLogInitial, uint64_t{8192}}) {
    SCOPED_TRACE("redo log of " + std::to_string(log_size) + " bytes");
    RedoLog::set_sizes(log_size, log_size);
    calls_of_save(start, work);
    const DirState after1 = read_dir(work);
    copy_data_dir(start, work);
    uint64_t ends[3] = {};
    {
      Workspace ws(work);
      open_all(ws);
      io::reset();
      save(ws);
      ends[0] = io::calls();
      save(ws);
      ends[1] = io::calls();
      ws.close_all();
      ends[2] = io::calls();
    }
    EXPECT_FALSE(fs::exists(work / kRedoLogName));
    const DirState after2 = read_dir(work);
    ASSERT_EQ(after2.problem, "");
    ASSERT_NE(after1, after2);
    ASSERT_GT(ends[2], ends[1]);  // the close writes the held pages and flushes
    int counts[3] = {};
    for (uint64_t n = 1; n <= ends[2] + 1; ++n) {
      copy_data_dir(start, work);
      const pid_t pid = ::fork();
      if (pid == 0) {
        Workspace ws(work);
        open_all(ws);
        io::reset();
        io::set_crash_at(n);
        save(ws);
        save(ws);
        ws.close_all();
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "point " << n;
      const DirState now = read_dir(work, true);
      ASSERT_EQ(now.problem, "") << "point " << n;
      const int got = now == before ? 0 : now == after1 ? 1 : now == after2 ? 2 : -1;
      const int low = n <= ends[0] ? 0 : n <= ends[1] ? 1 : 2;
      const int high = n <= ends[0] ? 1 : 2;
      EXPECT_TRUE(got >= low && got <= high) << "point " << n << " of " << ends[2] << ": state " << got;
      if (got >= 0) ++counts[got];
      EXPECT_FALSE(fs::exists(work / kRedoLogName)) << "point " << n;
      EXPECT_FALSE(fs::exists(work / kJournalName)) << "point " << n;
    }
    EXPECT_GT(counts[1], 0);
    std::printf("[ crash    ] log of %llu bytes, two saves and the close: %llu points, %d before, %d "
                "after the first, %d after the second\n",
                static_cast<unsigned long long>(log_size), static_cast<unsigned long long>(ends[2] + 1),
                counts[0], counts[1], counts[2]);
  }
}

// A log left by a program that ended after two saves, put over the files as they were before
// them.  Replayed whole it gives the state after both; the second record cut short anywhere,
// or with a byte changed, or without its commit mark, ends the log after the first; the first
// record damaged, or the header, and nothing is replayed.  The log is removed in every case.
TEST_F(TransactionTest, RecoveryReplaysOnlyWholeCommittedRecords) {
  const fs::path start = move_to_start();
  const fs::path work = dir_ / "work";
  const DirState before = read_dir(start);
  calls_of_save(start, work);
  const DirState after1 = read_dir(work);
  copy_data_dir(start, work);
  const pid_t pid = ::fork();
  if (pid == 0) {
    Workspace ws(work);
    open_all(ws);
    save(ws);
    save(ws);
    ::_exit(0);  // gone before any checkpoint
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string log = slurp(work / kRedoLogName);
  const DirState after2 = read_dir(work);
  ASSERT_EQ(after2.problem, "");
  ASSERT_NE(after1, after2);
  ASSERT_TRUE(redo::read(log).header_valid);
  // Where the commit records are (every record starts on a page of the log).
  std::vector<std::pair<size_t, size_t>> commits;  // offset, length of the body
  for (size_t off = redo::kHeaderSize; off + redo::kRecordHead <= log.size(); off += redo::kAlign) {
    if (log.compare(off, 4, "VREC") != 0 || log[off + 4] != 0) continue;
    uint64_t body = 0;
    for (int i = 7; i >= 0; --i) body = body << 8 | static_cast<uint8_t>(log[off + 8 + i]);
    commits.emplace_back(off, static_cast<size_t>(body));
  }
  ASSERT_EQ(commits.size(), 2u);
  const auto [second, body] = commits[1];
  const size_t first_body = commits[0].first + redo::kRecordHead + commits[0].second / 2;
  const size_t tail = second + redo::kRecordHead + body;  // the checksum, then the commit mark
  const auto cut = [&](size_t n) { return log.substr(0, n); };
  const auto flip = [&](size_t at) {
    std::string l = log;
    l[at] = static_cast<char>(l[at] ^ 0x20);
    return l;
  };
  const struct {
    const char* what;
    std::string log;
    const DirState& expected;
  } cases[] = {
      {"whole", log, after2},
      {"cut in the second record's head", cut(second + 20), after1},
      {"cut in the second record's body", cut(second + redo::kRecordHead + body / 2), after1},
      {"cut before the last byte of the commit mark", cut(tail + redo::kRecordTail - 1), after1},
      {"a byte of the second record changed", flip(second + redo::kRecordHead + body / 2), after1},
      {"the second record's checksum changed", flip(tail), after1},
      {"the second record's commit mark changed", flip(tail + 8), after1},
      {"a byte of the first record changed", flip(first_body), before},
      {"the header's salt changed", flip(16), before},
      {"cut in the header", cut(100), before},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    copy_data_dir(start, work);
    spit(work / kRedoLogName, c.log);
    const DirState now = read_dir(work);
    EXPECT_EQ(now.problem, "");
    EXPECT_TRUE(now == c.expected);
    EXPECT_FALSE(fs::exists(work / kRedoLogName));
  }
}

// While a program runs its log is its own: a second program's recovery (another process, or
// another open of the file in this one) leaves the log and the files alone, and the saves of
// the first go on.  A change outside a transaction checkpoints the log first: the indexes are
// then their tables' for an outside reader, and so they are after the close, which removes
// the log.
TEST_F(TransactionTest, ALiveProgramsLogIsNotReplayedByAnotherAndCheckpointsLeaveFilesWhole) {
  const fs::path start = move_to_start();
  const fs::path work = dir_ / "work";
  copy_data_dir(start, work);
  {
    Workspace ws(work);
    open_all(ws);
    save(ws);
    ASSERT_TRUE(fs::exists(work / kRedoLogName));
    const std::string log = slurp(work / kRedoLogName);
    const std::string nt1 = slurp(work / "LINES.NT1");
    ASSERT_EQ(redo::read(log).records.empty(), false);
    EXPECT_FALSE(recover(work).redone);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const Recovery r = recover(work);
      ::_exit(r.redone || r.rolled_back ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(slurp(work / kRedoLogName), log);
    EXPECT_EQ(slurp(work / "LINES.NT1"), nt1);
    save(ws);
    // A change outside a transaction: the log's records into the files first.
    WorkArea& a = *ws.area(2);
    a.go_to(1);
    a.put("STOCK", base::Value(7.0));
    EXPECT_TRUE(redo::read(slurp(work / kRedoLogName)).records.empty());
    const State lines = state_of(*ws.area(1));
    EXPECT_EQ(testing::perl_ntx_walk(work / "LINES.NT1"), lines.indexes[0]);
    EXPECT_EQ(testing::perl_ntx_walk(work / "LINES.NT2"), lines.indexes[1]);
    EXPECT_EQ(testing::perl_ntx_walk(work / "ARTS.NT1"), state_of(a).indexes[0]);
    save(ws);
  }
  EXPECT_FALSE(fs::exists(work / kRedoLogName));
  const DirState now = read_dir(work);
  EXPECT_EQ(now.problem, "");
  EXPECT_EQ(now.lines.records.size(), 55u + 3 * 30);
  EXPECT_EQ(testing::perl_ntx_walk(work / "LINES.NT1"), now.lines.indexes[0]);
  EXPECT_EQ(testing::perl_ntx_walk(work / "LINES.NT2"), now.lines.indexes[1]);
  EXPECT_EQ(testing::perl_ntx_walk(work / "ARTS.NT1"), now.arts.indexes[0]);
}

// make crashtest: random saves (appends, key changes, deletions, memos, written early under
// random memory limits) killed at a random call of the engine or by a SIGKILL at a random
// moment; every run must leave the state before or after.  VELMORA_CRASH_RUNS sets the count.
TEST_F(TransactionTest, DISABLED_RandomizedKills) {
  const char* env = std::getenv("VELMORA_CRASH_RUNS");
  const int runs = env ? std::atoi(env) : 100;
  const fs::path start = move_to_start();
  const fs::path work = dir_ / "work";
  const DirState before = read_dir(start);
  const auto random_save = [](Workspace& ws, uint32_t seed) {
    std::mt19937 rng(seed);
    Transaction::set_memory_limit(rng() % 2 ? size_t{16} << 20 : 1024 + rng() % 20000);
    Transaction tx(ws);
    WorkArea& l = *ws.area(1);
    WorkArea& a = *ws.area(2);
    const int steps = 1 + static_cast<int>(rng() % 120);
    for (int i = 0; i < steps; ++i) {
      switch (rng() % 5) {
        case 0:
        case 1: {
          const base::Value values[] = {base::Value(std::string(1, static_cast<char>('1' + rng() % 3))),
                                        base::Value(static_cast<int>(rng() % 2000)), base::Value(ref(static_cast<int>(rng() % 60))),
                                        base::Value(static_cast<double>(rng() % 1000) / 4),
                                        base::Value(rng() % 3 == 0 ? std::string("nota ") + std::to_string(rng()) : std::string())};
          l.append_values(values);
          break;
        }
        case 2:
          l.go_to(1 + rng() % l.record_count());
          if (rng() % 2) l.put("NUMALB", base::Value(static_cast<int>(rng() % 3000)));
          else l.put("REF", base::Value(ref(static_cast<int>(rng() % 90))));
          break;
        case 3:
          a.go_to(1 + rng() % a.record_count());
          a.put("STOCK", base::Value(static_cast<double>(rng() % 10000) / 100));
          if (rng() % 4 == 0) a.delete_record();
          break;
        default: {
          const base::Value art[] = {base::Value(ref(static_cast<int>(100 + rng() % 900))), base::Value(1.0)};
          a.append_values(art);
        }
      }
    }
    tx.commit();
  };
  int befores = 0, afters = 0, bad = 0;
  std::mt19937 pick(20260101);
  for (int run = 0; run < runs; ++run) {
    const uint32_t seed = pick();
    // Half of the runs close the workspace after the save, inside the window of the kill: the
    // redo log's checkpoint and the files' closes are killed too.
    const bool close = pick() % 2 == 0;
    copy_data_dir(start, work);
    uint64_t points = 0;
    {
      Workspace ws(work);
      open_all(ws);
      io::reset();
      try {
        random_save(ws, seed);
        if (close) ws.close_all();
      } catch (const base::Error& e) {
        ADD_FAILURE() << "seed " << seed << ": " << e.what();
      }
      points = io::calls();
    }
    const DirState after = read_dir(work);
    copy_data_dir(start, work);
    const bool by_hook = pick() % 2 == 0;
    const uint64_t at = 1 + pick() % (points + 1);
    const unsigned delay_us = pick() % 20000;
    const pid_t pid = ::fork();
    if (pid == 0) {
      Workspace ws(work);
      open_all(ws);
      io::reset();
      if (by_hook) io::set_crash_at(at);
      random_save(ws, seed);
      if (close) ws.close_all();
      ::_exit(0);
    }
    if (!by_hook) {
      ::usleep(delay_us);
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const DirState now = read_dir(work, close);  // a kill in a close: indexes rebuilt, as at a start
    if (!now.problem.empty() || !(now == before || now == after)) {
      ++bad;
      ADD_FAILURE() << "seed " << seed << (by_hook ? " call " : " after us ") << (by_hook ? at : delay_us)
                    << ": " << (now.problem.empty() ? "neither before nor after" : now.problem);
    } else if (now == before) {
      ++befores;
    } else {
      ++afters;
    }
  }
  std::printf("[ crash    ] %d runs: %d before, %d after, %d inconsistent\n", runs, befores, afters, bad);
}

}  // namespace
}  // namespace table
