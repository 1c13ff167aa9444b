// A damaged table found at open: reported with the file and what is wrong, never written to;
// on "S" its complete records go on in a new table and the damaged file stays beside it.

#include "data/damaged_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "data/test_support.h"
#include "data/upgrade.h"
#include "platform/base/errors.h"
#include "platform/os/os.h"
#include "platform/table/dbf.h"

namespace data {
namespace {

namespace fs = std::filesystem;

class DamagedTable : public ::testing::Test {
 protected:
  // Ten articles, then the file cut to `records` whole records and `extra` bytes of the next.
  void SetUp() override { ACTUALIZA(h.s); }
  void articles_cut_to(uint32_t records, size_t extra = 0) {
    ABR_TODO(h.s);
    table::WorkArea& a = *h.s.tables().area(kAreaArtic);
    for (int i = 1; i <= 10; ++i) {
      ArticRecord r;
      r.REFEREN = "REF-" + std::to_string(i);
      r.DESCRIP = "Articulo " + std::to_string(i);
      r.STOCKREAL = i;
      append(a, r);
    }
    const size_t header = 32 + 32 * a.table().fields().size() + 1;
    const size_t length = a.table().record_length();
    h.s.tables().close_all();
    fs::resize_file(h.dir / "artic.dbf", header + records * length + extra);
    damaged_ = os::read_text_file(h.dir / "artic.dbf");
  }
  std::string question() const {
    std::string text;
    for (const std::string& l : h.report.questions.back()) text += l + "\n";
    return text;
  }

  testing::Harness h;
  std::string damaged_;  // the bytes of the damaged file
};

TEST_F(DamagedTable, IsReportedAndLeftExactlyAsItWasOnNo) {
  articles_cut_to(6);
  h.report.answer = false;
  try {
    ABR_TODO(h.s);
    FAIL() << "opened";
  } catch (const base::CorruptFileError& e) {
    EXPECT_NE(e.filename().find("artic.dbf"), std::string::npos);
  }
  ASSERT_EQ(h.report.questions.size(), 1u);
  EXPECT_EQ(h.report.questions[0][0], "El fichero ARTIC.DBF está dañado:");
  EXPECT_EQ(h.report.questions[0][1],
            "la cabecera indica 10 registros y el fichero solo tiene 6.");
  EXPECT_NE(question().find("ARTIC_DANADO.DBF"), std::string::npos) << question();
  EXPECT_EQ(h.report.questions[0].back(), "¿Guardar los registros completos y seguir? (S/N)");
  EXPECT_FALSE(h.s.S_ABIERTOS);
  EXPECT_EQ(os::read_text_file(h.dir / "artic.dbf"), damaged_);
  EXPECT_FALSE(h.dir.has("ARTIC_DANADO.DBF"));
}

// A record cut in the middle: the complete ones go on, the damaged file is kept byte for
// byte, the index files are built again, and the next start finds a sound table.
TEST_F(DamagedTable, OnYesTheCompleteRecordsGoOnAndTheDamagedFileStaysBeside) {
  articles_cut_to(7, 40);
  h.report.answer = true;
  ABR_TODO(h.s);
  EXPECT_TRUE(h.s.S_ABIERTOS);
  ASSERT_EQ(h.report.questions.size(), 1u);
  EXPECT_NE(question().find("guardar los 7 registros completos"), std::string::npos) << question();
  EXPECT_EQ(os::read_text_file(h.dir / "ARTIC_DANADO.DBF"), damaged_);
  table::WorkArea& a = *h.s.tables().area(kAreaArtic);
  ASSERT_EQ(a.record_count(), 7u);
  EXPECT_EQ(a.check_indexes(), "");
  a.set_order(1);
  ASSERT_TRUE(a.seek("REF-7"));
  EXPECT_EQ(get(a, &ArticRecord::STOCKREAL), 7);
  EXPECT_FALSE(a.seek("REF-8"));
  bool rebuilt = false;
  for (const std::string& m : h.report.messages) rebuilt = rebuilt || m == "Creando índice ARTIC.NT1";
  EXPECT_TRUE(rebuilt);
  EXPECT_FALSE(h.dir.has("ARTIC_REPARA.DBF"));

  h.s.tables().close_all();
  h.report.questions.clear();
  ABR_TODO(h.s);
  EXPECT_TRUE(h.report.questions.empty());
}

TEST_F(DamagedTable, ASecondDamageIsKeptUnderANameOfItsOwn) {
  articles_cut_to(8);
  h.report.answer = true;
  ABR_TODO(h.s);
  h.s.tables().close_all();
  fs::resize_file(h.dir / "artic.dbf", fs::file_size(h.dir / "artic.dbf") - 150);
  ABR_TODO(h.s);
  EXPECT_TRUE(h.dir.has("ARTIC_DANADO.DBF"));
  EXPECT_TRUE(h.dir.has("ARTIC_DANADO2.DBF"));
  EXPECT_EQ(h.s.tables().area(kAreaArtic)->check_indexes(), "");
}

// The formats keep their memos: the new table has its own memo file, the damaged one's memo
// file stays beside it with it.
TEST_F(DamagedTable, AMemoTableKeepsItsMemos) {
  {
    h.s.tables().select_number(kAreaFormul);
    ABR_FORM(h.s);
    table::WorkArea& f = h.s.tables().current();
    for (const char* name : {"ALBARAN", "FACTURAS", "INVENTARIO"}) {
      FormulRecord r;
      r.NOMBRE = name;
      r.TIPO = "2";
      r.FORMUL = std::string("{NOM} ") + name;
      append(f, r);
    }
    h.s.tables().close_all();
  }
  const fs::path table = *os::find_file(h.dir.path(), "formul.dbf");
  fs::resize_file(table, fs::file_size(table) - 10);
  h.report.answer = true;
  h.s.tables().select_number(kAreaFormul);
  ABR_FORM(h.s);
  table::WorkArea& f = h.s.tables().current();
  ASSERT_EQ(f.record_count(), 2u);
  f.go_to(2);
  EXPECT_EQ(get(f, &FormulRecord::FORMUL), "{NOM} FACTURAS");
  EXPECT_TRUE(h.dir.has("FORMUL_DANADO.DBF"));
  EXPECT_TRUE(h.dir.has("FORMUL_DANADO.DBT"));
}

// The upgrade reads every table before it compares layouts: a damaged one is dealt with
// first, as at an open.
TEST_F(DamagedTable, TheUpgradeAsksToo) {
  articles_cut_to(5);
  h.report.answer = false;
  EXPECT_THROW(ACTUALIZA(h.s), base::CorruptFileError);
  EXPECT_EQ(os::read_text_file(h.dir / "artic.dbf"), damaged_);
  h.report.answer = true;
  ACTUALIZA(h.s);
  EXPECT_TRUE(h.dir.has("ARTIC_DANADO.DBF"));
  ABR_TODO(h.s);
  EXPECT_EQ(h.s.tables().area(kAreaArtic)->record_count(), 5u);
}

}  // namespace
}  // namespace data
