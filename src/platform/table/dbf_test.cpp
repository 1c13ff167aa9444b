#include "platform/table/dbf.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <utility>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/table/dbf_internal.h"
#include "platform/table/test_support.h"

namespace table {
namespace {

using namespace base::literals;
using testing::TempDirTest;

const std::vector<FieldDef> kLines = {
    {"TIPO", 'C', 1, 0}, {"NUMALB", 'N', 6, 0}, {"FECHA", 'D', 8, 0}, {"DESCRI", 'C', 12, 0},
    {"PUNIT", 'N', 10, 2}, {"RECIBIDO", 'L', 1, 0}, {"NOTAS", 'M', 10, 0},
};

class DbfTest : public TempDirTest {
 protected:
  std::unique_ptr<DbfFile> make(std::string_view name = "LINES", int records = 0) {
    auto t = DbfFile::create(dir_, name, kLines);
    for (int i = 1; i <= records; ++i) {
      const uint32_t r = t->append_blank();
      t->put(r, 1, base::Value(i));
      t->put(r, 3, base::Value("linea " + std::to_string(i)));
    }
    return t;
  }
};

TEST_F(DbfTest, WritesAndReadsEveryFieldType) {
  {
    auto t = make();
    const uint32_t r = t->append_blank();
    EXPECT_EQ(r, 1u);
    t->put(r, 0, base::Value("2"));
    t->put(r, 1, base::Value(123456));
    t->put(r, 2, base::Value(base::make_date(2026, 2, 28)));
    t->put(r, 3, base::Value("Año Ñu largo de más"_cp));
    t->put(r, 4, base::Value(-12.345));
    t->put(r, 5, base::Value(true));
    t->put(r, 6, base::Value("memo con ñ"_cp));
    t->append_blank();
  }
  auto t = DbfFile::open(dir_, "lines");
  ASSERT_EQ(t->record_count(), 2u);
  EXPECT_TRUE(t->warnings().empty());
  EXPECT_EQ(t->get(1, 0), base::Value("2"));
  EXPECT_EQ(t->get(1, 1), base::Value(123456));
  EXPECT_EQ(t->get(1, 2), base::Value(base::make_date(2026, 2, 28)));
  EXPECT_EQ(t->get(1, 3), base::Value("Año Ñu largo"_cp));  // cut to the width
  EXPECT_EQ(t->raw_field(1, 4), "    -12.35");
  EXPECT_EQ(t->get(1, 5), base::Value(true));
  EXPECT_EQ(t->get(1, 6), base::Value("memo con ñ"_cp));
  // A blank record: blank text full width, 0, empty date, false, no memo.
  EXPECT_EQ(t->get(2, 3), base::Value(std::string(12, ' ')));
  EXPECT_EQ(t->get(2, 1), base::Value(0));
  EXPECT_EQ(t->get(2, 2), base::Value(base::Date{}));
  EXPECT_EQ(t->get(2, 5), base::Value(false));
  EXPECT_EQ(t->get(2, 6), base::Value(""));
  // Field list as stored.
  ASSERT_EQ(t->fields().size(), kLines.size());
  EXPECT_EQ(t->fields()[4].name, "PUNIT");
  EXPECT_EQ(t->fields()[4].width, 10);
  EXPECT_EQ(t->fields()[4].decimals, 2);
  EXPECT_EQ(t->field_index("punit"), 4);
  EXPECT_EQ(t->field_index("NOPE"), -1);
  EXPECT_THROW(t->put(1, 1, base::Value("x")), base::RuntimeError);
  EXPECT_THROW(t->get(1, 99), base::RuntimeError);
}

TEST_F(DbfTest, FormatsNumbersLikeTheOldTools) {
  struct Case {
    int width, decimals;
    double value;
    const char* stored;
  } cases[] = {
      {6, 2, 1.5, "  1.50"},     {6, 2, 2.675, "  2.68"},    {6, 0, -2.5, "    -3"},
      {6, 0, 0.285 * 100, "    29"}, {4, 0, 12345, "****"},  {3, 0, 999, "999"},
      {3, 0, 1000, "***"},       {6, 2, -0.001, "  0.00"},   {8, 2, -12345.5, "********"},
      {8, 2, -1234.5, "-1234.50"}, {5, 3, 0.5, "0.500"},     {20, 0, 1e18, " 1000000000000000000"},
      {4, 2, 0.05, "0.05"},      {10, 2, 1e300, "**********"},
  };
  std::vector<FieldDef> fields;
  for (const Case& c : cases)
    fields.push_back({"F" + std::to_string(fields.size()), 'N', c.width, c.decimals});
  auto t = DbfFile::create(dir_, "nums", fields);
  t->append_blank();
  for (size_t i = 0; i < std::size(cases); ++i) t->put(1, static_cast<int>(i), base::Value(cases[i].value));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(t->raw_field(1, static_cast<int>(i)), cases[i].stored) << "case " << i;
  }
  // Reading: blanks are 0, asterisks too; a leading plus sign is accepted.
  t->put_raw(1, 0, "      ");
  t->put_raw(1, 4, "****");
  t->put_raw(1, 5, " +7");
  t->put_raw(1, 1, "   nan");
  t->put_raw(1, 2, "   inf");
  EXPECT_EQ(t->get(1, 0), base::Value(0));
  EXPECT_EQ(t->get(1, 4), base::Value(0));
  EXPECT_EQ(t->get(1, 5), base::Value(7));
  EXPECT_EQ(t->get(1, 1), base::Value(0));
  EXPECT_EQ(t->get(1, 2), base::Value(0));
}

// Number fields are read without VAL's allocations, with VAL's results: the digits of every
// width and decimals, signs, blanks, asterisks, stray characters and random bytes.
TEST(DbfNumbers, FieldReadsAreVal) {
  std::mt19937 rng(17);
  const std::string alphabet = "0123456789 .-+*,eE1";
  int differ = 0;
  const auto same = [&](const std::string& text) {
    const double fast = dbf_detail::parse_number(text), slow = base::val(text);
    if (std::memcmp(&fast, &slow, sizeof fast) != 0 && differ++ < 5)
      ADD_FAILURE() << "\"" << text << "\": " << fast << " against " << slow;
  };
  for (const char* t : {"", "   ", "  12.50", "-0.00", "   -3", "+7.25", "*****", "1.", ".5", "-.5", "12,5",
                        "123456789012345", "1234567890123456", "99999999999999999999", "0.000000000000000000001",
                        "1e5", "  1 2", "0000000000000012.5"})
    same(t);
  for (int i = 0; i < 200000; ++i) {
    std::string t(1 + rng() % 20, ' ');
    for (char& c : t) c = alphabet[rng() % alphabet.size()];
    same(t);
    char num[32];
    std::snprintf(num, sizeof num, "%*.*f", 1 + static_cast<int>(rng() % 20), static_cast<int>(rng() % 6),
                  (static_cast<double>(rng()) - 2147483648.0) / std::pow(10.0, rng() % 9));
    same(num);
  }
  EXPECT_EQ(differ, 0);
}

TEST_F(DbfTest, LogicalsReadEveryMark) {
  auto t = DbfFile::create(dir_, "flags", {{"OK", 'L', 1, 0}});
  const std::pair<char, bool> marks[] = {{'T', true}, {'t', true}, {'Y', true}, {'y', true},
                                         {'F', false}, {'N', false}, {'?', false}, {' ', false}};
  for (auto [mark, value] : marks) {
    const uint32_t r = t->append_blank();
    t->put_raw(r, 0, std::string(1, mark));
    EXPECT_EQ(t->get(r, 0), base::Value(value)) << mark;
  }
}

TEST_F(DbfTest, HeaderAndRecordBytesFollowTheLayout) {
  {
    auto t = make("LINES", 2);
    t->set_deleted(2, true);
  }
  const std::string f = slurp(dir_ / "LINES.DBF");
  const size_t header_len = 32 * (kLines.size() + 1) + 1;
  const size_t record_len = 1 + 1 + 6 + 8 + 12 + 10 + 1 + 10;
  ASSERT_EQ(f.size(), header_len + 2 * record_len + 1);
  EXPECT_EQ(static_cast<unsigned char>(f[0]), 0x83);  // memo field present
  EXPECT_EQ(f[4], 2);
  EXPECT_EQ(f.substr(5, 3), std::string(3, '\0'));
  EXPECT_EQ(static_cast<unsigned char>(f[8]) | static_cast<unsigned char>(f[9]) << 8, header_len);
  EXPECT_EQ(static_cast<unsigned char>(f[10]) | static_cast<unsigned char>(f[11]) << 8, record_len);
  EXPECT_EQ(f.substr(32, 11), std::string("TIPO\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(f[32 + 11], 'C');
  EXPECT_EQ(f[32 * 5 + 11], 'N');
  EXPECT_EQ(f[32 * 5 + 16], 10);
  EXPECT_EQ(f[32 * 5 + 17], 2);
  EXPECT_EQ(f[header_len - 1], 0x0D);
  EXPECT_EQ(f.substr(header_len, 8), "       1");  // flag, TIPO, NUMALB
  EXPECT_EQ(f[header_len + record_len], '*');
  EXPECT_EQ(f.back(), 0x1A);
  // Without memo fields the version byte is 0x03 and no memo file is made.
  DbfFile::create(dir_, "PLAIN", {{"A", 'C', 3, 0}});
  EXPECT_EQ(slurp(dir_ / "PLAIN.DBF")[0], 0x03);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "PLAIN.DBT"));
}

TEST_F(DbfTest, EveryCompletedChangeIsInTheFileAtOnce) {
  auto t = make("LINES", 3);
  t->put(2, 3, base::Value("cambiado"));
  // Read the file behind the open table's back, as after a crash.
  const std::string f = slurp(dir_ / "LINES.DBF");
  const size_t header_len = 32 * (kLines.size() + 1) + 1;
  const size_t end = header_len + 3 * t->record_length();
  ASSERT_GT(f.size(), end);
  EXPECT_EQ(f[4], 3);
  EXPECT_EQ(f[end], 0x1A);
  EXPECT_EQ(f.substr(header_len + t->record_length() + 16, 8), "cambiado");
  // A file left longer than its records (grown ahead, then a crash) opens by its header.
  t.reset();
  std::string longer = slurp(dir_ / "LINES.DBF");
  longer.append(5000, '\0');
  spit(dir_ / "LINES.DBF", longer);
  auto again = DbfFile::open(dir_, "LINES");
  EXPECT_EQ(again->record_count(), 3u);
  EXPECT_TRUE(again->warnings().empty());
}

// Megabytes of records: the file grows in chunks, and with the smallest resident limit the
// mapping is released all the time; no change may be lost on the way.
TEST_F(DbfTest, GrowingAndReleasingTheMappingKeepsEveryChange) {
  auto t = DbfFile::create(dir_, "BIG", {{"N", 'N', 8, 0}, {"PAD", 'C', 200, 0}});
  t->set_resident_limit(1);
  constexpr uint32_t kCount = 12000;  // about 2.4 MB
  for (uint32_t i = 1; i <= kCount; ++i) {
    const uint32_t r = t->append_blank();
    t->put(r, 0, base::Value(static_cast<int>(i)));
    t->put(r, 1, base::Value(std::string(1, static_cast<char>('a' + i % 26))));
  }
  for (uint32_t r = 1; r <= kCount; r += 997) t->put(r, 0, base::Value(-static_cast<int>(r)));
  for (uint32_t r = 1; r <= kCount; ++r) {
    const int want = (r - 1) % 997 == 0 ? -static_cast<int>(r) : static_cast<int>(r);
    ASSERT_EQ(t->get(r, 0), base::Value(want)) << r;
  }
  t->close();
  EXPECT_EQ(std::filesystem::file_size(dir_ / "BIG.DBF"), 32 * 3 + 1 + kCount * 209 + 1);
  auto again = DbfFile::open(dir_, "BIG");
  ASSERT_EQ(again->record_count(), kCount);
  EXPECT_EQ(again->get(998, 0), base::Value(-998));
  EXPECT_EQ(again->raw_field(kCount, 1)[0], 'a' + kCount % 26);
}

// A table read through its record cache (resident limit 0): blocks of four wide records, more
// blocks than the cache holds, passes in record order (read ahead) and random reads, every kind
// of change in between; the records read must always be the ones in the file.
TEST_F(DbfTest, TheRecordCacheFollowsEveryChange) {
  const std::vector<FieldDef> wide = {{"N", 'N', 6, 0}, {"A", 'C', 250, 0}, {"B", 'C', 250, 0},
                                      {"C", 'C', 250, 0}, {"D", 'C', 200, 0}};
  auto t = DbfFile::create(dir_, "WIDE", wide);
  t->set_resident_limit(0);
  std::vector<std::string> model(1);  // model[r]: the bytes of record r
  std::mt19937 rng(7);
  const auto check = [&](uint32_t r) {
    ASSERT_EQ(t->raw_record(r), model[r]) << "record " << r;
  };
  for (int step = 0; step < 6000; ++step) {
    const uint32_t op = rng() % 10;
    const uint32_t n = t->record_count();
    const uint32_t r = n == 0 ? 0 : 1 + rng() % n;
    if (op <= 2 || n == 0) {
      t->append_blank();
      model.emplace_back(t->record_length(), ' ');
    } else if (op == 3) {
      const bool del = rng() % 2 == 0;
      t->set_deleted(r, del);
      model[r][0] = del ? '*' : ' ';
    } else if (op == 4) {
      const std::string text = "texto " + std::to_string(step);
      const int f = 1 + static_cast<int>(rng() % 4);
      t->put(r, f, base::Value(text));
      model[r].replace(static_cast<size_t>(t->fields()[static_cast<size_t>(f)].offset),
                       static_cast<size_t>(t->fields()[static_cast<size_t>(f)].width),
                       base::padr(text, t->fields()[static_cast<size_t>(f)].width));
    } else if (op == 5) {
      t->put(r, 0, base::Value(static_cast<int>(step)));
      char num[8];
      std::snprintf(num, sizeof num, "%6d", step);
      model[r].replace(1, 6, num);
    } else {
      check(r);
    }
    if (HasFatalFailure()) return;
    if (step % 1500 == 1499) {  // a pass in record order
      for (uint32_t i = 1; i <= t->record_count(); ++i) check(i);
      if (HasFatalFailure()) return;
    }
  }
  ASSERT_GT(t->record_count(), 4u * DbfFile::kCacheSlots);  // more blocks than slots
  t->pack();
  std::vector<std::string> kept(1);
  for (size_t i = 1; i < model.size(); ++i)
    if (model[i][0] != '*') kept.push_back(model[i]);
  model = kept;
  ASSERT_EQ(t->record_count() + 1, model.size());
  for (uint32_t i = t->record_count(); i >= 1; --i) check(i);
  t->zap();
  EXPECT_EQ(t->append_blank(), 1u);
  EXPECT_EQ(t->raw_record(1), std::string(t->record_length(), ' '));
}

// A table file cut short behind the open table's back: reading the records that are gone is a
// clear error, not a fault.
TEST_F(DbfTest, RecordsCutFromUnderTheCacheAreCorruptFileErrors) {
  auto t = make("LINES", 400);
  t->commit();
  t->set_resident_limit(0);
  EXPECT_EQ(t->get(1, 1), base::Value(1));
  const auto size = std::filesystem::file_size(dir_ / "LINES.DBF");
  std::filesystem::resize_file(dir_ / "LINES.DBF", 32 * 8 + 1 + 10 * t->record_length());
  EXPECT_EQ(t->get(5, 1), base::Value(5));
  EXPECT_THROW(t->get(300, 1), base::CorruptFileError);
  std::filesystem::resize_file(dir_ / "LINES.DBF", size);  // writes through the mapping need it back
}

TEST_F(DbfTest, NamesAreFoundInAnyLetterCase) {
  make("CLIENTES");
  DbfFile::create(dir_, "dtemp", {{"A", 'C', 1, 0}});
  DbfFile::create(dir_, "codigos.ext", {{"A", 'C', 1, 0}});
  EXPECT_TRUE(std::filesystem::exists(dir_ / "CLIENTES.DBF"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "CLIENTES.DBT"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "dtemp.dbf"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "codigos.ext"));
  for (const char* name : {"clientes", "CLIENTES.DBF", "Clientes.dbf"})
    EXPECT_EQ(DbfFile::open(dir_, name)->path(), dir_ / "CLIENTES.DBF") << name;
  EXPECT_EQ(DbfFile::open(dir_, "DTEMP")->path(), dir_ / "dtemp.dbf");
  EXPECT_EQ(DbfFile::open(dir_, "CODIGOS.EXT")->path(), dir_ / "codigos.ext");
  // The memo file is found in any case too.
  std::filesystem::rename(dir_ / "CLIENTES.DBT", dir_ / "clientes.dbt");
  EXPECT_TRUE(DbfFile::open(dir_, "clientes")->has_memo());
  // Creating again replaces the file whatever its case.
  DbfFile::create(dir_, "DTEMP", {{"B", 'C', 2, 0}});
  EXPECT_FALSE(std::filesystem::exists(dir_ / "dtemp.dbf"));
  EXPECT_EQ(DbfFile::open(dir_, "dtemp")->fields()[0].name, "B");
}

TEST_F(DbfTest, MissingFilesAreOpenErrorsWithTheSystemError) {
  try {
    DbfFile::open(dir_, "NADA");
    FAIL();
  } catch (const base::OpenError& e) {
    EXPECT_EQ(e.os_code(), ENOENT);
    EXPECT_NE(e.filename().find("NADA.DBF"), std::string::npos);
  }
  make("LINES").reset();
  std::filesystem::remove(dir_ / "LINES.DBT");
  EXPECT_THROW(DbfFile::open(dir_, "LINES"), base::OpenError);
}

TEST_F(DbfTest, OpenIsExclusiveInThisAndOtherProcesses) {
  auto t = make("LINES", 1);
  try {
    DbfFile::open(dir_, "lines");
    FAIL() << "second open in the same process";
  } catch (const base::OpenError& e) {
    EXPECT_EQ(e.os_code(), EWOULDBLOCK);
  }
  EXPECT_THROW(DbfFile::create(dir_, "LINES", kLines), base::OpenError);
  const auto child_open = [&] {
    const pid_t pid = fork();
    if (pid == 0) {
      int code = 0;
      try {
        DbfFile::open(dir_, "LINES");
      } catch (const base::OpenError& e) {
        code = e.os_code() == EWOULDBLOCK ? 1 : 2;
      } catch (...) {
        code = 3;
      }
      _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(child_open(), 1);
  t->close();
  EXPECT_EQ(child_open(), 0);
  EXPECT_EQ(t->record_count(), 0u);  // closed: reads as empty, writes refused
  EXPECT_EQ(t->raw_record(1), std::string(t->record_length(), ' '));
  EXPECT_THROW(t->append_blank(), base::RuntimeError);
}

TEST_F(DbfTest, ThePhantomRecordReadsBlankAndIgnoresWrites) {
  auto t = make("LINES", 2);
  for (uint32_t r : {0u, 3u, 1000u}) {
    EXPECT_EQ(t->raw_record(r), std::string(t->record_length(), ' '));
    EXPECT_EQ(t->get(r, 1), base::Value(0));
    EXPECT_FALSE(t->deleted(r));
    t->put(r, 1, base::Value(5));
    t->set_deleted(r, true);
  }
  EXPECT_EQ(t->record_count(), 2u);
  EXPECT_EQ(t->get(3, 1), base::Value(0));
}

TEST_F(DbfTest, DeleteRecallPackAndZap) {
  auto t = make("LINES", 5);
  t->put(4, 6, base::Value("memo del cuatro"));
  t->set_deleted(2, true);
  t->set_deleted(3, true);
  t->set_deleted(3, false);
  t->set_deleted(5, true);
  EXPECT_TRUE(t->deleted(2));
  EXPECT_FALSE(t->deleted(3));
  std::vector<std::pair<uint32_t, uint32_t>> moves;
  t->pack([&](uint32_t from, uint32_t to) { moves.emplace_back(from, to); });
  EXPECT_EQ(moves, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {3, 2}, {4, 3}}));
  ASSERT_EQ(t->record_count(), 3u);
  EXPECT_EQ(t->get(2, 1), base::Value(3));
  EXPECT_EQ(t->get(3, 6), base::Value("memo del cuatro"));
  EXPECT_EQ(slurp(t->path()).size(), 32 * 8 + 1 + 3 * t->record_length() + 1);
  t->zap();
  EXPECT_EQ(t->record_count(), 0u);
  EXPECT_EQ(t->append_blank(), 1u);
  t->close();
  EXPECT_EQ(std::filesystem::file_size(dir_ / "LINES.DBT"), 512u);
  EXPECT_EQ(DbfFile::open(dir_, "LINES")->record_count(), 1u);
}

// The count of deleted records: kept through every change, stored at close, known again at
// the next open only while the file is as that close left it.
TEST_F(DbfTest, TheDeletedCountIsExactOrUnknown) {
  auto t = make("LINES", 6);
  EXPECT_EQ(t->deleted_count(), 0);
  t->set_deleted(2, true);
  t->set_deleted(2, true);
  t->set_deleted(4, true);
  t->set_deleted(5, true);
  t->set_deleted(5, false);
  EXPECT_EQ(t->deleted_count(), 2);
  t->put_raw_record(6, t->raw_record(2));  // a copy carries the flag
  t->put_raw_record(4, "");                // a blank record does not
  EXPECT_EQ(t->deleted_count(), 2);
  EXPECT_TRUE(t->deleted(6));
  t->close();

  t = DbfFile::open(dir_, "LINES");
  EXPECT_EQ(t->deleted_count(), 2);
  EXPECT_TRUE(t->deleted(2));
  EXPECT_FALSE(t->deleted(4));
  t->pack();
  EXPECT_EQ(t->deleted_count(), 0);
  EXPECT_EQ(t->record_count(), 4u);
  t->close();
  EXPECT_EQ(DbfFile::open(dir_, "LINES")->deleted_count(), 0);  // an open without changes keeps it

  // Changed by another program (which marks a record deleted): not known, each flag is read.
  {
    std::string f = slurp(dir_ / "LINES.DBF");
    f[32 * 8 + 1] = '*';
    spit(dir_ / "LINES.DBF", f);
  }
  t = DbfFile::open(dir_, "LINES");
  EXPECT_EQ(t->deleted_count(), -1);
  EXPECT_TRUE(t->deleted(1));
  t->set_deleted(2, true);
  EXPECT_EQ(t->deleted_count(), -1);
  t->zap();
  EXPECT_EQ(t->deleted_count(), 0);
  t->append_blank();
  t->close();
  EXPECT_EQ(DbfFile::open(dir_, "LINES")->deleted_count(), 0);

  // A program that ends without closing a changed table leaves no count behind.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto c = DbfFile::open(dir_, "LINES");
    c->set_deleted(1, true);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  t = DbfFile::open(dir_, "LINES");
  EXPECT_EQ(t->deleted_count(), -1);
  EXPECT_TRUE(t->deleted(1));
}

TEST_F(DbfTest, MemosGoToNewBlocksAndSpanBlocks) {
  auto t = make("LINES", 2);
  const std::string long_text(1500, 'x');
  t->put(1, 6, base::Value("corto"));
  EXPECT_EQ(t->raw_field(1, 6), "         1");
  t->put(2, 6, base::Value(long_text));
  EXPECT_EQ(t->raw_field(2, 6), "         2");
  t->put(1, 6, base::Value("otro"));  // rewritten: after the 3 blocks of the long one
  EXPECT_EQ(t->raw_field(1, 6), "         5");
  t->close();
  const std::string m = slurp(dir_ / "LINES.DBT");
  EXPECT_EQ(m.size(), 6u * 512);
  EXPECT_EQ(m[0], 6);
  EXPECT_EQ(m.substr(512, 7), "corto\x1A\x1A");
  EXPECT_EQ(m.substr(1024 + 1500, 2), "\x1A\x1A");
  auto again = DbfFile::open(dir_, "LINES");
  EXPECT_EQ(again->get(2, 6), base::Value(long_text));
  EXPECT_EQ(again->get(1, 6), base::Value("otro"));
  // Written again after reopening: the next free block comes from the header.
  again->put(2, 6, base::Value(""));
  EXPECT_EQ(again->raw_field(2, 6), std::string(10, ' '));
  again->put(2, 6, base::Value("nuevo"));
  EXPECT_EQ(again->raw_field(2, 6), "         6");
}

// The next free block of the memo header is not trusted: new memos go after the end of the
// file, whether the header points behind it or far past it.
TEST_F(DbfTest, NewMemosGoAfterTheEndOfTheMemoFile) {
  make("LINES", 2)->put(1, 6, base::Value("uno"));
  for (const std::string& header : {std::string("\x01\0\0\0", 4), std::string("\xF0\xFF\xFF\xFF", 4)}) {
    std::string m = slurp(dir_ / "LINES.DBT");
    m.replace(0, 4, header);
    m.resize(1024);
    spit(dir_ / "LINES.DBT", m);
    auto t = DbfFile::open(dir_, "LINES");
    t->put(2, 6, base::Value("dos"));
    EXPECT_EQ(t->raw_field(2, 6), "         2");
    EXPECT_EQ(t->get(1, 6), base::Value("uno"));
    t->close();
    EXPECT_EQ(std::filesystem::file_size(dir_ / "LINES.DBT"), 3u * 512);
    EXPECT_EQ(slurp(dir_ / "LINES.DBT")[0], 3);
  }
}

TEST_F(DbfTest, BadMemoPointersAreCorruptFileErrors) {
  auto t = make("LINES", 1);
  for (const char* ptr : {"       999", "    12abc ", "         0"}) {
    t->put_raw(1, 6, ptr);
    if (std::string_view(ptr).find('0') == 9) {
      EXPECT_EQ(t->get(1, 6), base::Value(""));  // block 0: no memo
      continue;
    }
    try {
      t->get(1, 6);
      FAIL() << ptr;
    } catch (const base::CorruptFileError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string_view(ptr).find('a') != std::string_view::npos ? "LINES.DBF" : "LINES.DBT"),
                std::string::npos) << e.what();
    }
  }
}

TEST_F(DbfTest, CopyWhereAndAppendFrom) {
  auto src = make("LINES", 6);
  src->put(2, 6, base::Value("memo dos"));
  src->set_deleted(4, true);
  EXPECT_EQ(copy_where(*src, dir_, "EVEN", [&](uint32_t r) { return r % 2 == 0; }), 3u);
  auto even = DbfFile::open(dir_, "even");
  ASSERT_EQ(even->record_count(), 3u);
  EXPECT_EQ(even->get(1, 6), base::Value("memo dos"));
  EXPECT_EQ(even->get(3, 1), base::Value(6));
  EXPECT_TRUE(even->deleted(2));  // the flag is copied; the condition decides what goes

  // Fields by name: DESCRI narrower, PUNIT with other decimals, NUMALB of another type,
  // EXTRA only here; deleted records skipped.
  auto dst = DbfFile::create(dir_, "OTHER", {{"EXTRA", 'C', 3, 0}, {"DESCRI", 'C', 5, 0},
                                             {"PUNIT", 'N', 8, 3}, {"NUMALB", 'C', 6, 0},
                                             {"NOTAS", 'M', 10, 0}});
  src->put(1, 4, base::Value(2.5));
  std::vector<uint32_t> seen;
  EXPECT_EQ(append_from(*dst, *src, [&](uint32_t r) { seen.push_back(r); }), 5u);
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(dst->get(1, 0), base::Value("   "));
  EXPECT_EQ(dst->get(1, 1), base::Value("linea"));
  EXPECT_EQ(dst->raw_field(1, 2), "   2.500");
  EXPECT_EQ(dst->get(1, 3), base::Value("      "));
  EXPECT_EQ(dst->get(2, 4), base::Value("memo dos"));
  EXPECT_EQ(dst->get(4, 1), base::Value("linea"));
  EXPECT_EQ(src->raw_field(5, 3).substr(0, 7), "linea 5");
}

// Damaged headers: each is a clear CorruptFileError naming the file, never a crash.
TEST_F(DbfTest, DamagedHeadersAreCorruptFileErrors) {
  make("GOOD", 3).reset();
  const std::string good = slurp(dir_ / "GOOD.DBF");
  const auto with = [&](size_t at, std::string bytes) {
    std::string f = good;
    f.replace(at, bytes.size(), bytes);
    return f;
  };
  const std::pair<const char*, std::string> cases[] = {
      {"truncated to 10 bytes", good.substr(0, 10)},
      {"truncated inside the field list", good.substr(0, 100)},
      {"version byte", with(0, "\x42")},
      {"header length past the file", with(8, std::string("\xFF\xFF", 2))},
      {"header length too small", with(8, std::string("\x10\x00", 2))},
      {"record length shorter than the fields", with(10, std::string("\x05\x00", 2))},
      {"field type", with(32 + 11, "X")},
      {"field name", with(32, std::string("\x01\x02", 2))},
      {"empty field name", with(32, std::string(1, '\0'))},
      {"date width", with(32 * 3 + 16, "\x09")},
      {"number decimals", with(32 * 2 + 17, "\x09")},
      {"no end of the field list", with(32 * 8, "\x20")},
  };
  for (const auto& [what, bytes] : cases) {
    spit(dir_ / "BAD.DBF", bytes);
    try {
      DbfFile::open(dir_, "BAD");
      ADD_FAILURE() << what << ": opened";
    } catch (const base::CorruptFileError& e) {
      EXPECT_NE(std::string(e.what()).find("BAD.DBF"), std::string::npos) << what;
    }
  }
}

// A table cut short (a count past the end, the last record cut in the middle): what is there
// is read, the damage is described for the user, and nothing is ever written to it.
TEST_F(DbfTest, ARecordCountPastTheFileOpensWhatIsThereForReadingOnly) {
  make("GOOD", 3).reset();
  std::string f = slurp(dir_ / "GOOD.DBF");
  f[4] = 120;
  f.resize(f.size() - 1 - 5);  // the end mark and part of record 3 lost
  spit(dir_ / "GOOD.DBF", f);
  auto t = DbfFile::open(dir_, "GOOD");
  EXPECT_EQ(t->record_count(), 2u);
  ASSERT_EQ(t->warnings().size(), 1u);
  EXPECT_NE(t->warnings()[0].find("120"), std::string::npos);
  EXPECT_EQ(t->get(2, 1), base::Value(2));
  EXPECT_TRUE(t->read_only());
  EXPECT_EQ(t->damage(), "la cabecera indica 120 registros y el fichero solo tiene 2 completos "
                         "(el siguiente está cortado)"_cp);
  // Every write is refused, with the damage in its text; the file stays as it was.
  const std::function<void()> writes[] = {
      [&] { t->append_blank(); },
      [&] { t->put(1, 1, base::Value(9)); },
      [&] { t->put_raw(2, 3, "x"); },
      [&] { t->set_deleted(1, true); },
      [&] { t->zap(); },
      [&] { t->pack(); },
  };
  for (const auto& w : writes) {
    try {
      w();
      ADD_FAILURE() << "a write to a damaged table went through";
    } catch (const base::DamagedFileError& e) {
      EXPECT_NE(e.description().find("120 registros"), std::string::npos) << e.description();
      EXPECT_EQ(e.filename(), (dir_ / "GOOD.DBF").string());
    }
  }
  t->close();
  EXPECT_EQ(slurp(dir_ / "GOOD.DBF"), f);
}

// Every single byte of the header flipped in turn: the table opens (and every record and memo
// can be read) or it is refused with a CorruptFileError.
TEST_F(DbfTest, ByteFlipsInTheHeaderNeverCrash) {
  {
    auto t = make("GOOD", 3);
    t->put(1, 6, base::Value("memo"));
  }
  const std::string good = slurp(dir_ / "GOOD.DBF");
  std::filesystem::copy_file(dir_ / "GOOD.DBT", dir_ / "FLIP.DBT");
  int opened = 0;
  for (size_t i = 0; i < 32 * 8 + 1; ++i) {
    std::string f = good;
    f[i] = static_cast<char>(f[i] ^ 0x5A);
    spit(dir_ / "FLIP.DBF", f);
    try {
      auto t = DbfFile::open(dir_, "FLIP");
      ++opened;
      for (uint32_t r = 0; r <= t->record_count() + 1; ++r)
        for (int k = 0; k < t->field_count(); ++k) {
          try {
            t->get(r, k);
          } catch (const base::CorruptFileError&) {
          }
        }
    } catch (const base::CorruptFileError&) {
    }
  }
  EXPECT_GT(opened, 0);
}

TEST_F(DbfTest, InvalidFieldListsAreRefusedAtCreate) {
  const std::vector<FieldDef> bad[] = {
      {},
      {{"", 'C', 1, 0}},
      {{"TOOLONGNAME", 'C', 1, 0}},
      {{"1ST", 'C', 1, 0}},
      {{"A", 'C', 0, 0}},
      {{"A", 'C', 255, 0}},
      {{"A", 'N', 21, 0}},
      {{"A", 'N', 4, 3}},
      {{"A", 'D', 7, 0}},
      {{"A", 'X', 1, 0}},
  };
  for (const auto& fields : bad)
    EXPECT_THROW(DbfFile::create(dir_, "BAD", fields), base::RuntimeError)
        << (fields.empty() ? "(none)" : fields[0].name);
  // Lower-case names are stored in upper case; fixed widths may be left 0.
  auto t = DbfFile::create(dir_, "OK", {{"fecha", 'd', 0, 0}});
  EXPECT_EQ(t->fields()[0].name, "FECHA");
  EXPECT_EQ(t->fields()[0].width, 8);
}

TEST_F(DbfTest, AReadOnlyFileOpensForReading) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: file permissions do not apply";
  make("LINES", 1).reset();
  std::filesystem::permissions(dir_ / "LINES.DBF", std::filesystem::perms::owner_read);
  auto t = DbfFile::open(dir_, "LINES");
  EXPECT_TRUE(t->read_only());
  EXPECT_EQ(t->get(1, 1), base::Value(1));
  EXPECT_THROW(t->append_blank(), base::WriteError);
}

}  // namespace
}  // namespace table
