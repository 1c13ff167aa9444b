/*
 * Runs a Workspace and its areas against real table and index files in a temporary directory. Most
 * tests start from lines(), which makes DESGLOSE.DBF in area 37 and fills it from a seeded
 * generator; those that need indexes pair kFiles[i] with kKeys[i], which makes that pair order i +
 * 1. Changes go through the area, and the outcome is checked with check_indexes(), by walking an
 * order, or against an index built in bulk. Steps within a test depend on each other, since later
 * expectations count the records deleted or appended before them.
 */
#include "platform/table/workarea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <random>

#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/table/test_support.h"
#include "platform/table/ntx_perl_test_support.h"

namespace table {
namespace {

using testing::TempDirTest;

const std::vector<FieldDef> kLineFields = {
    {"TIPO", 'C', 1, 0, 0},     {"SERIE", 'C', 1, 0, 0},    {"NUMALB", 'N', 6, 0, 0},
    {"FECHA", 'D', 8, 0, 0},    {"ENTIDAD", 'C', 8, 0, 0},  {"NUMREF", 'C', 15, 0, 0},
    {"CANTIDAD", 'N', 8, 2, 0},
};
const char* const kKeys[] = {"tipo+serie+str(numalb,6)", "numref+dtoi(fecha)", "fecha",
                             "entidad+dtoi(fecha)"};
// Parallel to kKeys: both arrays must keep the same length and order, because the tests attach
// them by one shared subscript.
const char* const kFiles[] = {"DESGLOSE.NT1", "desglose.nt2", "DESGLOSE.NT3", "DESGLOSE.NT4"};

class WorkAreaTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ws_ = std::make_unique<Workspace>(dir_);
  }
  void TearDown() override {
    // The workspace holds files of dir_ open, so it goes before the base class's teardown.
    ws_.reset();
    TempDirTest::TearDown();
  }
  // A lines table with `n` records of few distinct keys.
  // `resident_limit` 0: the table is read through its record cache.
  WorkArea& lines(uint32_t n, uint32_t seed = 1, size_t resident_limit = DbfFile::kDefaultResidentLimit) {
    // Created and closed at once, so that use() opens it by name; the lower-case name without
    // extension also exercises the lookup that ignores letter case.
    DbfFile::create(dir_, "DESGLOSE.DBF", kLineFields)->close();
    WorkArea& a = ws_->use(37, "desglose");
    // Set before the first append, so every record the test writes or reads is handled under the
    // chosen limit.
    a.table().set_resident_limit(resident_limit);
    std::mt19937 rng(seed);
    for (uint32_t i = 0; i < n; ++i) {
      a.append_blank();
      fill(a, rng);
    }
    return a;
  }
  // Draws from small sets so that keys repeat: 3 x 2 x 50 gives at most 300 different keys for the
  // first index, hence certain duplicates in a table of 1500. About one date in ten is empty, and
  // CANTIDAD is left as the append made it.
  static void fill(WorkArea& a, std::mt19937& rng) {
    a.put("TIPO", base::Value(std::string(1, static_cast<char>('1' + rng() % 3))));
    a.put("SERIE", base::Value(std::string(1, static_cast<char>('A' + rng() % 2))));
    a.put("NUMALB", base::Value(static_cast<int>(rng() % 50)));
    a.put("FECHA", base::Value(rng() % 10 == 0 ? base::Date{}
                                               : base::make_date(1997 + static_cast<int>(rng() % 3),
                                                                 1 + static_cast<int>(rng() % 12), 1)));
    a.put("ENTIDAD", base::Value("43" + std::to_string(rng() % 20)));
    a.put("NUMREF", base::Value("REF" + std::to_string(rng() % 30)));
  }
  std::unique_ptr<Workspace> ws_;
};

TEST_F(WorkAreaTest, RecordOrderNavigationHidesDeletedRecords) {
  WorkArea& a = lines(5);
  a.go_to(2);
  a.delete_record();
  a.go_to(5);
  a.delete_record();
  std::vector<uint32_t> seen;
  for (a.go_top(); !a.eof(); a.skip()) seen.push_back(a.recno());
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 3, 4}));
  // Record 5 is deleted, so the last skip() passes over it and lands one past the five records.
  EXPECT_EQ(a.recno(), 6u);  // the phantom
  EXPECT_EQ(a.get("NUMREF"), base::Value(std::string(15, ' ')));
  EXPECT_EQ(a.get("CANTIDAD"), base::Value(0.0));
  a.put("NUMREF", base::Value("X"));  // ignored
  EXPECT_EQ(a.record_count(), 5u);
  // Backwards from the phantom, the deleted record 5 is passed over again, which gives 4.
  a.skip(-1);
  EXPECT_EQ(a.recno(), 4u);
  // From 4 the steps go to 3, then 1; the remaining ones find nothing earlier, so record 1 stays
  // current and bof() is set.
  a.skip(-5);
  EXPECT_TRUE(a.bof());
  EXPECT_EQ(a.recno(), 1u);
  a.go_bottom();
  EXPECT_EQ(a.recno(), 4u);
  // The first step from 4 already reaches the phantom, and the second must not move beyond it.
  a.skip(2);
  EXPECT_TRUE(a.eof());

  ws_->set_deleted_hidden(false);
  seen.clear();
  for (a.go_top(); !a.eof(); a.skip()) seen.push_back(a.recno());
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  a.go_to(2);
  EXPECT_TRUE(a.deleted());
  a.recall();
  EXPECT_FALSE(a.deleted());
  a.go_to(99);
  EXPECT_TRUE(a.eof());
}

// Read through the mapping (a small table, the default) and through the record cache.
class WorkAreaReadTest : public WorkAreaTest, public ::testing::WithParamInterface<size_t> {};
INSTANTIATE_TEST_SUITE_P(Reads, WorkAreaReadTest, ::testing::Values(DbfFile::kDefaultResidentLimit, 0));

TEST_P(WorkAreaReadTest, IndexesStayRightThroughEveryKindOfChange) {
  WorkArea& a = lines(1500, 1, GetParam());
  for (int i = 0; i < 4; ++i) a.create_index(kFiles[i], kKeys[i]);
  ASSERT_EQ(a.check_indexes(), "");
  std::mt19937 rng(5);
  const char* key_fields[] = {"TIPO", "SERIE", "ENTIDAD", "NUMREF"};
  for (int step = 0; step < 1500; ++step) {
    // Of the ten values, two append, one deletes, one recalls, one writes a single key field and
    // five rewrite a whole record through fill().
    const uint32_t op = rng() % 10;
    if (op < 2) {
      a.append_blank();
      fill(a, rng);
    } else {
      // Gives 1 to record_count(), so a change never falls on the phantom, where it would be
      // ignored.
      a.go_to(rng() % a.record_count() + 1);
      if (op == 2) a.delete_record();
      else if (op == 3) a.recall();
      else if (op == 4) a.put(key_fields[rng() % 4], base::Value(std::string(1, 'B')));
      else fill(a, rng);
    }
    // A check goes through every record and index, so it runs at every fiftieth step and once more
    // after the loop.
    if (step % 50 == 0) {
      ASSERT_EQ(a.check_indexes(), "") << "step " << step;
    }
  }
  ASSERT_EQ(a.check_indexes(), "");

  // Incremental result = bulk build of the same table, here and for Perl XBase.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kKeys[i]);
    const auto incremental = a.index(i + 1).entries();
    std::string copy = std::string("COPY.NT") + std::to_string(i + 1);
    // With four indexes attached the copy is the fifth, which is kMaxIndexes; the close_indexes()
    // below makes room for the next round's copy.
    a.create_index(copy, kKeys[i]);
    EXPECT_EQ(a.index(a.index_count()).entries(), incremental);
    a.close_indexes();
    EXPECT_EQ(testing::perl_ntx_walk(dir_ / kFiles[i]), incremental);
    // Attached again in the original order, because the next round reads its index as i + 1. This
    // works only because close_indexes() stamped the files with the table.
    for (int j = 0; j < 4; ++j) a.attach_index(kFiles[j], kKeys[j]);
  }

  // Records appended from another table (its deleted ones skipped) enter every index.
  {
    // Has just two of the seven fields, and a NUMREF of 10 characters instead of 15, so the append
    // has to match fields by name and not by position or width.
    DbfFile::create(dir_, "OTRO.DBF", {{"NUMREF", 'C', 10, 0, 0}, {"FECHA", 'D', 8, 0, 0}})->close();
    auto other = DbfFile::open(dir_, "OTRO");
    for (int i = 0; i < 30; ++i) {
      const uint32_t r = other->append_blank();
      other->put(r, 0, base::Value("NEW" + std::to_string(i)));
      other->put(r, 1, base::Value(base::make_date(2001, 1, 1 + i)));
      if (i % 3 == 0) other->set_deleted(r, true);
    }
    const uint32_t before = a.record_count();
    // Every third of the 30 records (i = 0, 3 ... 27) is deleted, which makes 10 skipped and 20
    // appended.
    EXPECT_EQ(a.append_from(*other), 20u);
    EXPECT_EQ(a.record_count(), before + 20);
    EXPECT_EQ(a.check_indexes(), "");
  }

  a.pack();
  EXPECT_EQ(a.check_indexes(), "");
  a.zap();
  EXPECT_EQ(a.check_indexes(), "");
  // With no records the phantom is record 1, so the area is at both ends at once.
  EXPECT_TRUE(a.eof());
  EXPECT_TRUE(a.bof());
}

TEST_F(WorkAreaTest, IndexOrderNavigationAndSeek) {
  WorkArea& a = lines(800);
  for (int i = 0; i < 4; ++i) a.create_index(kFiles[i], kKeys[i]);
  a.set_order(2);  // numref+dtoi(fecha)
  // Deleted records are hidden in index order too.
  a.go_top();
  const uint32_t first = a.recno();
  // Its entry stays in the index at the very front, so go_top() has to step over it to reach the
  // first visible record.
  a.delete_record();
  std::vector<std::string> walk;
  for (a.go_top(); !a.eof(); a.skip()) {
    EXPECT_NE(a.recno(), first);
    walk.push_back(a.key(2));
  }
  EXPECT_EQ(walk.size(), 799u);
  EXPECT_TRUE(std::is_sorted(walk.begin(), walk.end()));
  std::vector<std::string> back;
  // bof() turns true only when skip(-1) cannot leave the first visible record, whose key has been
  // pushed by then; the loop therefore collects 799 keys, one for each visible record.
  for (a.go_bottom(); !a.bof(); a.skip(-1)) back.push_back(a.key(2));
  std::reverse(back.begin(), back.end());
  back.erase(back.begin());  // skip -1 at the top leaves bof on the first record, counted twice
  EXPECT_EQ(back.size() + 1, walk.size());

  // The trailing space ends the number, so REF10 to REF19 do not match.
  EXPECT_TRUE(a.seek("REF1 "));  // prefix of "REF1           yyyymmdd"
  EXPECT_EQ(a.get("NUMREF").text().substr(0, 5), "REF1 ");
  EXPECT_TRUE(a.seek("REF1"));  // "REF1" also matches "REF10"...: the first of them
  EXPECT_EQ(a.get("NUMREF").text().substr(0, 4), "REF1");
  EXPECT_FALSE(a.seek("REF1Z"));
  EXPECT_TRUE(a.eof());
  // A soft seek still returns false here, although it leaves a record current: callers must test
  // eof(), not the result, to know whether they stand on one.
  EXPECT_FALSE(a.seek("REF1Z", true));
  EXPECT_FALSE(a.eof());
  EXPECT_EQ(a.get("NUMREF").text().substr(0, 4), "REF2");  // "REF2" > "REF1Z"
  EXPECT_FALSE(a.seek("ZZZ", true));
  EXPECT_TRUE(a.eof());

  a.set_order(3);  // a date key: "yyyymmdd"
  EXPECT_TRUE(a.seek("1998"));
  EXPECT_EQ(base::split_date(a.get("FECHA").date()).year, 1998);
  a.set_order(0);
  EXPECT_THROW(a.seek("x"), base::RuntimeError);
  // Four indexes are attached, so the valid orders are 0 to 4.
  EXPECT_THROW(a.set_order(5), base::RuntimeError);
}

// A number its field cannot hold would be stored as asterisks and read back as 0: it is
// refused as a failed write, and neither the record nor its index entries change.
TEST_F(WorkAreaTest, ANumberTooWideForItsFieldIsRefusedAndChangesNothing) {
  WorkArea& a = lines(3);
  a.create_index(kFiles[0], kKeys[0]);  // tipo+serie+str(numalb,6)
  a.go_top();
  const struct {
    const char* field;
    double value;
    bool fits;
  } cases[] = {
      {"NUMALB", 999999, true},       {"NUMALB", 1000000, false},  {"NUMALB", -99999, true},
      {"NUMALB", -100000, false},     {"CANTIDAD", 99999.99, true}, {"CANTIDAD", 99999.995, false},
      {"CANTIDAD", -9999.99, true},   {"CANTIDAD", -10000, false},  {"CANTIDAD", 1e300, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
    // Taken anew for each case, since accepted values stay in the record; a refusal must leave
    // what the last accepted case wrote.
    const double before = a.get(c.field).number();
    const std::string key = a.key(1);
    if (c.fits) {
      a.put(c.field, base::Value(c.value));
      EXPECT_DOUBLE_EQ(a.get(c.field).number(), c.value);
      continue;
    }
    try {
      a.put(c.field, base::Value(c.value));
      ADD_FAILURE() << "stored";
    } catch (const base::WriteError& e) {
      EXPECT_EQ(e.subcode(), 1024);
      EXPECT_NE(e.description().find(std::string("no cabe en el campo ") + c.field), std::string::npos)
          << e.description();
    }
    EXPECT_DOUBLE_EQ(a.get(c.field).number(), before);
    EXPECT_EQ(a.key(1), key);
  }
  // Only the last value is too wide (123456.00 takes nine characters), so the six good ones before
  // it must not leave a partial record or an index entry behind.
  const std::vector<base::Value> wide = {base::Value("1"), base::Value("A"), base::Value(7),
                                         base::Value(base::Date{}), base::Value("4301"),
                                         base::Value("REF1"), base::Value(123456.0)};
  EXPECT_THROW(a.append_values(wide), base::WriteError);
  EXPECT_EQ(a.record_count(), 3u);
  a.set_order(1);
  uint32_t entries = 0;
  for (a.go_top(); !a.eof(); a.skip()) ++entries;
  EXPECT_EQ(entries, 3u);
}

// The refusal is exactly "the field would show asterisks": the work area's quick answer for
// numbers far from the limit agrees with the stored form, over many widths and decimals and
// values around every power of ten.
TEST_F(WorkAreaTest, ANumberIsRefusedExactlyWhenItsStoredFormWouldBeAsterisks) {
  std::vector<FieldDef> fields;
  for (int width = 1; width <= 20; ++width)
    for (int decimals : {0, 1, 2, 3, 5, 9, 15})
      if (decimals == 0 || decimals + 2 <= width)
        fields.push_back({"N" + std::to_string(width) + "_" + std::to_string(decimals), 'N', width, decimals, 0});
  DbfFile::create(dir_, "NUMEROS.DBF", fields)->close();
  WorkArea& a = ws_->use(40, "numeros");
  a.append_blank();
  std::mt19937_64 rng(11);
  int refused = 0, taken = 0;
  for (int i = 0; i < 20000; ++i) {
    const size_t f = rng() % fields.size();
    // Powers from 10^-3 to 10^17; the jitter below moves them by at most a thousandth, and often
    // by far less, to land close on either side of a width limit.
    const double near = std::pow(10.0, static_cast<double>(rng() % 21) - 3);
    const double jitter = std::ldexp(static_cast<double>(rng() % 2001) - 1000.0, -static_cast<int>(rng() % 60));
    // Taking off a half in about a third of the cases reaches values such as 999.5, where rounding
    // decides whether another digit is needed.
    const double x = (rng() % 2 ? -1.0 : 1.0) * (near + jitter * near * 1e-6) - (rng() % 3 == 0 ? 0.5 : 0.0);
    std::string stored(static_cast<size_t>(fields[f].width), ' ');
    // The stored form serves as the reference: a number that does not fit comes back as asterisks,
    // so its first character is enough to tell.
    base::str_into(x, fields[f].width, fields[f].decimals, stored.data());
    const bool fits = stored[0] != '*';
    bool threw = false;
    try {
      a.put(static_cast<int>(f), base::Value(x));
    } catch (const base::WriteError&) {
      threw = true;
    }
    ASSERT_EQ(threw, !fits) << fields[f].name << " " << std::setprecision(17) << x << " \"" << stored << "\"";
    ++(threw ? refused : taken);
  }
  // Guards the test itself: agreement would mean little if nearly all the values fell on one side.
  EXPECT_GT(refused, 1000);
  EXPECT_GT(taken, 1000);
}

TEST_F(WorkAreaTest, ReopenedIndexesAreCheckedAgainstTheirKey) {
  {
    WorkArea& a = lines(300);
    for (int i = 0; i < 4; ++i) a.create_index(kFiles[i], kKeys[i]);
  }
  // Closing stamps the indexes with the table, without which the attach calls below would be
  // refused. It also ends the area, so the reference used above is confined to its own block.
  ws_->close_all();
  WorkArea& a = ws_->use(37, "DESGLOSE");
  for (int i = 0; i < 4; ++i) a.attach_index(kFiles[i], kKeys[i]);
  EXPECT_EQ(a.check_indexes(), "");
  a.close_indexes();
  EXPECT_THROW(a.attach_index("desglose.nt1", "numref+dtoi(fecha)"), base::CorruptFileError);
  EXPECT_THROW(a.attach_index("DESGLOSE.NT9", "fecha"), base::OpenError);
  // An expression that cannot be compiled is reported as such, not as a damaged index file.
  EXPECT_THROW(a.attach_index("DESGLOSE.NT1", "nosuchfield"), base::RuntimeError);
  std::string bytes = slurp(dir_ / "DESGLOSE.NT3");
  // The file is changed while no index is attached, so the damage has to be found by the attach
  // itself.
  bytes[0] = 1;
  spit(dir_ / "DESGLOSE.NT3", bytes);
  EXPECT_THROW(a.attach_index("DESGLOSE.NT3", "fecha"), base::CorruptFileError);
  a.create_index("DESGLOSE.NT3", "fecha");  // the rebuild
  EXPECT_EQ(a.check_indexes(), "");
}

TEST_F(WorkAreaTest, AreasAliasesAndVariables) {
  DbfFile::create(dir_, "CLIENTES.DBF", {{"CUENTA", 'C', 12, 0, 0}, {"NOMBRE", 'C', 20, 0, 0}})->close();
  DbfFile::create(dir_, "paramsa.dbf", {{"MAXNIVEL", 'N', 2, 0, 0}})->close();
  WorkArea& c = ws_->use(6, "clientes");
  EXPECT_EQ(c.alias(), "CLIENTES");
  ws_->use(91, "PARAMSA");
  EXPECT_EQ(ws_->selected(), 91);
  EXPECT_TRUE(ws_->select("Clientes"));
  EXPECT_EQ(ws_->selected(), 6);
  EXPECT_FALSE(ws_->select("ARTIC"));
  EXPECT_THROW(ws_->use(7, "CLIENTES.DBF"), base::RuntimeError);  // alias in use
  EXPECT_THROW(ws_->select(96), base::RuntimeError);
  // The unknown alias, the alias in use and the area number out of range must each have left area
  // 6 selected.
  EXPECT_EQ(&ws_->current(), &c);

  int maxnivel = 7;
  ws_->set_variables([&](std::string_view name) -> std::optional<base::Value> {
    if (name == "S_MAXNIVEL") return base::Value(maxnivel);
    return std::nullopt;
  });
  c.append_blank();
  c.put("CUENTA", base::Value("430001234567"));
  const expr::Expression e = c.compile("substr(cuenta,1,s_maxnivel)");
  // The width is settled at compile time from the variable's value then, 7; the evaluations read
  // the variable again, so the same expression yields five characters once it is 5.
  EXPECT_EQ(e.width(), 7);
  EXPECT_EQ(c.eval(e), base::Value("4300012"));
  maxnivel = 5;
  EXPECT_EQ(c.eval(e), base::Value("43000"));
  EXPECT_THROW(c.compile("s_nada+cuenta"), base::RuntimeError);

  ws_->close(6);
  EXPECT_EQ(ws_->area(6), nullptr);
  // Closing an area does not move the selection: 6 is still selected but empty, which current()
  // refuses.
  EXPECT_THROW(ws_->current(), base::RuntimeError);
  ws_->close_all();
  EXPECT_EQ(ws_->area("PARAMSA"), nullptr);
  ws_->use(6, "CLIENTES");  // closed files can be opened again
}

}  // namespace
}  // namespace table
