// The file work of the maintenance options: what the purge keeps (by date, whatever the kind
// or state; deleted records never), the memo file of a table that has one, failures that
// leave the tables as they were, what an interrupted purge left put right, and the index
// files deleted.

#include "data/maintenance.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/records.h"
#include "data/test_support.h"
#include "data/upgrade.h"
#include "platform/base/errors.h"
#include "platform/os/os.h"
#include "platform/table/dbf.h"

namespace data {
namespace {

namespace fs = std::filesystem;

// One document of the fixture: its header and two lines, all dated `date`.
struct Doc {
  DocumentKind kind;
  int number;
  base::Date date;
  const char* received;  // "S" / "N"
  const char* invoice;   // FACTURA
  bool deleted = false;
};

base::Date d(int day, int month, int year) { return base::make_date(year, month, day); }

// Every record of a table as stored: deletion flag and fields.
std::vector<std::string> raw_records(const fs::path& dir, std::string_view file) {
  auto t = table::DbfFile::open(dir, file);
  std::vector<std::string> out;
  for (uint32_t r = 1; r <= t->record_count(); ++r) out.emplace_back(t->raw_record(r));
  return out;
}

std::set<std::string> files_of(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class Purge : public ::testing::Test {
 protected:
  void SetUp() override { ACTUALIZA(h.s); }

  void write(const std::vector<Doc>& docs) {
    table::Workspace& ws = h.s.tables();
    table::WorkArea& headers = ws.use(kAreaAlbaran, "albaran.dbf");
    check_layout<AlbaranRecord>(headers);
    table::WorkArea& lines = ws.use(kAreaDesglose, "desglose.dbf");
    check_layout<DesgloseRecord>(lines);
    for (const Doc& doc : docs) {
      AlbaranRecord a;
      a.TIPOALB = stored(doc.kind);
      a.SERIE = "A";
      a.NUMALB = doc.number;
      a.FECHA = doc.date;
      a.ENTIDAD = "4300001";
      a.RECIBIDO = doc.received;
      a.FACTURA = doc.invoice;
      a.TOTAL = 100 * doc.number;
      append(headers, a);
      if (doc.deleted) headers.delete_record();
      for (int i = 1; i <= 2; ++i) {
        DesgloseRecord l;
        l.TIPO = a.TIPOALB;
        l.SERIE = a.SERIE;
        l.NUMALB = doc.number;
        l.FECHA = doc.date;
        l.RECIBIDO = doc.received;
        l.NUMREF = "REF" + std::to_string(i);
        l.CANTIDAD = i;
        append(lines, l);
        if (doc.deleted) lines.delete_record();
      }
    }
    ws.close_all();
  }
  // The numbers of the documents left, in record order, from the headers and from the lines
  // (each line once per document).
  std::vector<int> header_numbers() {
    std::vector<int> out;
    auto t = table::DbfFile::open(h.dir.path(), "albaran.dbf");
    const int f = field_of(&AlbaranRecord::NUMALB);
    for (uint32_t r = 1; r <= t->record_count(); ++r) {
      EXPECT_FALSE(t->deleted(r));
      out.push_back(static_cast<int>(t->get(r, f).number()));
    }
    return out;
  }
  std::vector<int> line_numbers() {
    std::vector<int> out;
    auto t = table::DbfFile::open(h.dir.path(), "desglose.dbf");
    const int f = field_of(&DesgloseRecord::NUMALB);
    for (uint32_t r = 1; r <= t->record_count(); r += 2) {
      EXPECT_FALSE(t->deleted(r));
      out.push_back(static_cast<int>(t->get(r, f).number()));
    }
    return out;
  }
  // The stored records that should stay, in their order.
  static std::vector<std::string> kept(const std::vector<std::string>& before,
                                       const std::vector<bool>& keep) {
    std::vector<std::string> out;
    for (size_t i = 0; i < before.size(); ++i)
      if (keep[i]) out.push_back(before[i]);
    return out;
  }

  testing::Harness h;
};

TEST_F(Purge, KeepsTheLimitDayAndLaterWhateverTheKindOrState) {
  using K = DocumentKind;
  const std::vector<Doc> docs = {
      {K::kSupplierNote, 1, d(14, 3, 1996), "S", "FP-1"},
      {K::kSupplierNote, 2, d(15, 3, 1996), "N", ""},
      {K::kCustomerNote, 3, d(13, 3, 1996), "N", ""},          // neither delivered nor invoiced
      {K::kCustomerNote, 4, d(14, 3, 1996), "S", "A     12"},  // invoiced
      {K::kCustomerNote, 5, d(15, 3, 1996), "S", "A     12"},
      {K::kCustomerNote, 6, d(16, 3, 1996), "N", ""},
      {K::kInvoice, 7, d(14, 3, 1996), "S", ""},
      {K::kInvoice, 8, d(15, 3, 1996), "S", ""},
      {K::kInventory, 9, d(1, 1, 1990), "S", ""},
      {K::kInventory, 10, d(2, 2, 2026), "S", ""},
      {K::kCustomerNote, 11, base::Date{}, "N", ""},           // no date
      {K::kCustomerNote, 12, d(20, 3, 1996), "S", "", true},   // deleted, dated after
      {K::kSupplierNote, 13, d(1, 1, 1980), "S", "", true},    // deleted, dated before
  };
  write(docs);
  const std::vector<std::string> headers = raw_records(h.dir.path(), "albaran.dbf");
  const std::vector<std::string> lines = raw_records(h.dir.path(), "desglose.dbf");

  const std::vector<PurgedTable> result =
      purge_documents(h.dir.path(), d(15, 3, 1996));

  EXPECT_EQ(header_numbers(), (std::vector<int>{2, 5, 6, 8, 10}));
  EXPECT_EQ(line_numbers(), (std::vector<int>{2, 5, 6, 8, 10}));
  // The records that stay are byte for byte those of before.
  const std::vector<bool> keep_h = {false, true, false, false, true, true, false,
                                    true,  false, true, false, false, false};
  std::vector<bool> keep_l;
  for (bool k : keep_h) keep_l.insert(keep_l.end(), {k, k});
  EXPECT_EQ(raw_records(h.dir.path(), "albaran.dbf"), kept(headers, keep_h));
  EXPECT_EQ(raw_records(h.dir.path(), "desglose.dbf"), kept(lines, keep_l));
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].file, "albaran.dbf");
  EXPECT_EQ(result[0].records, 13u);
  EXPECT_EQ(result[0].kept, 5u);
  EXPECT_EQ(result[1].file, "desglose.dbf");
  EXPECT_EQ(result[1].records, 26u);
  EXPECT_EQ(result[1].kept, 10u);
}

TEST_F(Purge, TheFirstOfJanuary1980RemovesOnlyRecordsWithoutADateAndDeletedOnes) {
  using K = DocumentKind;
  write({
      {K::kCustomerNote, 1, d(1, 1, 1980), "S", ""},
      {K::kCustomerNote, 2, base::Date{}, "S", ""},
      {K::kInvoice, 3, d(31, 12, 2025), "S", ""},
      {K::kInventory, 4, base::Date{}, "S", ""},
      {K::kSupplierNote, 5, d(24, 12, 2026), "N", "", true},
      {K::kSupplierNote, 6, d(2, 1, 1980), "N", ""},
  });
  purge_documents(h.dir.path(), d(1, 1, 1980));
  EXPECT_EQ(header_numbers(), (std::vector<int>{1, 3, 6}));
  EXPECT_EQ(line_numbers(), (std::vector<int>{1, 3, 6}));
}

TEST_F(Purge, AStoredDateThatIsNoDateCountsAsEmpty) {
  write({{DocumentKind::kCustomerNote, 1, d(1, 1, 1996), "S", ""},
         {DocumentKind::kCustomerNote, 2, d(1, 1, 1996), "S", ""}});
  {
    auto t = table::DbfFile::open(h.dir.path(), "albaran.dbf");
    t->put_raw(2, field_of(&AlbaranRecord::FECHA), "1996-1-1");
  }
  purge_documents(h.dir.path(), d(1, 1, 1980));
  EXPECT_EQ(header_numbers(), (std::vector<int>{1}));
}

TEST_F(Purge, RemovesEveryIndexFileAndLeavesNoScratchFile) {
  write({{DocumentKind::kCustomerNote, 1, d(1, 1, 1996), "S", ""}});
  for (const char* f : {"ARTIC.NT1", "ALBARAN.NT3", "DESGLOSE.NT4", "IMPRES.NT1", "FORMUL.NT1"})
    std::ofstream(h.dir / f) << "x";
  const std::set<std::string> before = files_of(h.dir.path());
  purge_documents(h.dir.path(), d(1, 1, 1980));
  std::set<std::string> expected;
  for (const std::string& f : before)
    if (f.find(".NT") == std::string::npos) expected.insert(f);
  EXPECT_EQ(files_of(h.dir.path()), expected);
}

TEST_F(Purge, CarriesTheMemosOfATableThatHasAMemoField) {
  // Headers of a layout with a memo field after the usual ones.
  std::vector<table::FieldDef> fields = field_defs<AlbaranRecord>();
  fields.push_back({"NOTAS", 'M', 10, 0, 0});
  fs::remove(h.dir / "albaran.dbf");
  {
    auto t = table::DbfFile::create(h.dir.path(), "albaran.dbf", fields);
    const int date = field_of(&AlbaranRecord::FECHA);
    const int number = field_of(&AlbaranRecord::NUMALB);
    const int notes = static_cast<int>(fields.size()) - 1;
    const std::string long_note(1500, 'n');  // three memo blocks
    for (int i = 1; i <= 4; ++i) {
      const uint32_t r = t->append_blank();
      t->put(r, number, base::Value(i));
      t->put(r, date, base::Value(i % 2 == 0 ? d(1, 6, 1996) : d(1, 1, 1995)));
      t->put(r, notes, base::Value(i == 4 ? long_note : "nota " + std::to_string(i)));
    }
  }
  ASSERT_TRUE(h.dir.has("albaran.dbt"));
  purge_documents(h.dir.path(), d(1, 1, 1996));
  auto t = table::DbfFile::open(h.dir.path(), "albaran.dbf");
  ASSERT_TRUE(t->has_memo());
  ASSERT_EQ(t->record_count(), 2u);
  const int notes = static_cast<int>(fields.size()) - 1;
  EXPECT_EQ(t->get(1, notes).text(), "nota 2");
  EXPECT_EQ(t->get(2, notes).text(), std::string(1500, 'n'));
  EXPECT_FALSE(h.dir.has("purga_albaran.dbt"));
  EXPECT_TRUE(h.dir.has("albaran.dbt"));
}

// A purge that cannot write its scratch file, or meets a damaged table, changes nothing: not
// the tables, not their index files, and leaves no scratch file.
TEST_F(Purge, AFailureLeavesTheTablesAndTheirIndexFilesAsTheyWere) {
  write({{DocumentKind::kCustomerNote, 1, d(1, 1, 1990), "S", ""},
         {DocumentKind::kCustomerNote, 2, d(1, 1, 2000), "S", ""}});
  std::ofstream(h.dir / "ALBARAN.NT1") << "x";
  const std::vector<std::string> headers = raw_records(h.dir.path(), "albaran.dbf");
  const std::vector<std::string> lines = raw_records(h.dir.path(), "desglose.dbf");
  const std::set<std::string> files = files_of(h.dir.path());

  // The lines' scratch file cannot be created (a directory stands in its way).
  fs::create_directories(h.dir / "purga_desglose.tmp" / "x");
  EXPECT_THROW(purge_documents(h.dir.path(), d(1, 1, 1995)), base::Error);
  fs::remove_all(h.dir / "purga_desglose.tmp");
  EXPECT_EQ(raw_records(h.dir.path(), "albaran.dbf"), headers);
  EXPECT_EQ(raw_records(h.dir.path(), "desglose.dbf"), lines);
  EXPECT_EQ(files_of(h.dir.path()), files);

  // The lines say they hold more records than the file does.
  {
    std::fstream f(h.dir / "desglose.dbf", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4);
    const char count[4] = {9, 0, 0, 0};
    f.write(count, 4);
  }
  EXPECT_THROW(purge_documents(h.dir.path(), d(1, 1, 1995)), base::CorruptFileError);
  EXPECT_EQ(raw_records(h.dir.path(), "albaran.dbf"), headers);
  EXPECT_EQ(files_of(h.dir.path()), files);
}

TEST_F(Purge, AMissingTableIsAnOpenErrorAndChangesNothing) {
  write({{DocumentKind::kCustomerNote, 1, d(1, 1, 1990), "S", ""}});
  fs::remove(h.dir / "desglose.dbf");
  const std::set<std::string> files = files_of(h.dir.path());
  EXPECT_THROW(purge_documents(h.dir.path(), d(1, 1, 1995)), base::OpenError);
  EXPECT_EQ(files_of(h.dir.path()), files);
}

// What an interrupted purge leaves, put right: with the list of renames, those not made yet
// are made; without it (or with a list cut short) the scratch files go.
TEST_F(Purge, FinishCompletesADecidedPurgeAndDropsAnUndecidedOne) {
  write({{DocumentKind::kCustomerNote, 1, d(1, 1, 1990), "S", ""},
         {DocumentKind::kCustomerNote, 2, d(1, 1, 2000), "S", ""}});
  const fs::path dir = h.dir.path();
  const std::vector<std::string> old_lines = raw_records(dir, "desglose.dbf");

  // Interrupted after the headers were renamed: the lines follow.
  int steps = 0;
  PurgeEvents stop;
  stop.before_step = [&](std::string_view step) {
    if (step == "rename purga_desglose.tmp") throw std::runtime_error("stop");
    ++steps;
  };
  EXPECT_THROW(purge_documents(dir, d(1, 1, 1995), stop), std::runtime_error);
  EXPECT_GT(steps, 0);
  EXPECT_TRUE(h.dir.has(std::string(kPurgeList)));
  EXPECT_EQ(raw_records(dir, "desglose.dbf"), old_lines);
  EXPECT_TRUE(finish_purge(dir));
  EXPECT_EQ(header_numbers(), (std::vector<int>{2}));
  EXPECT_EQ(line_numbers(), (std::vector<int>{2}));
  EXPECT_FALSE(h.dir.has(std::string(kPurgeList)));
  EXPECT_FALSE(h.dir.has("purga_desglose.tmp"));
  EXPECT_FALSE(finish_purge(dir));  // nothing left to do

  // A list cut short is no list: the scratch files are removed and the tables stay.
  const std::vector<std::string> headers = raw_records(dir, "albaran.dbf");
  fs::copy_file(dir / "albaran.dbf", dir / "purga_albaran.tmp");
  std::ofstream(dir / std::string(kPurgeList)) << "purga_albaran.tmp\talbaran.dbf\n";
  std::ofstream(dir / std::string(kPurgeListNew)) << "purga_albaran.tmp\t";
  EXPECT_FALSE(finish_purge(dir));
  EXPECT_FALSE(h.dir.has("purga_albaran.tmp"));
  EXPECT_FALSE(h.dir.has(std::string(kPurgeList)));
  EXPECT_FALSE(h.dir.has(std::string(kPurgeListNew)));
  EXPECT_EQ(raw_records(dir, "albaran.dbf"), headers);

  // A list naming a file that is not a scratch file of the purge renames nothing.
  std::ofstream(dir / std::string(kPurgeList)) << "clientes.dbf\talbaran.dbf\nfin\n";
  EXPECT_FALSE(finish_purge(dir));
  EXPECT_TRUE(h.dir.has("clientes.dbf"));
  EXPECT_EQ(raw_records(dir, "albaran.dbf"), headers);
}

TEST(IndexFiles, DeletesEveryIndexFileOfTheDirectoryAndNothingElse) {
  testing::DataDir dir;
  for (const char* f : {"ARTIC.NT1", "clientes.nt2", "IMPRES.NT1", "FORMUL.NT1", "ALBARAN.NT5",
                        "notas.txt", "ALBARAN.NTX1", "ALBARAN.NT", "desglose.dbf"})
    std::ofstream(dir / f) << "x";
  fs::create_directory(dir / "copia.nt1");
  EXPECT_EQ(delete_index_files(dir.path()), 5);
  for (const char* f : {"notas.txt", "ALBARAN.NTX1", "ALBARAN.NT", "desglose.dbf", "copia.nt1"})
    EXPECT_TRUE(dir.has(f)) << f;
  EXPECT_FALSE(dir.has("ALBARAN.NT5"));
}

}  // namespace
}  // namespace data
