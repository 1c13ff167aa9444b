// The structure upgrade: new installation, equal layout, added and renamed fields, the
// leftover ".old", memos, a crash before the new table is moved into place, and files that
// cannot be moved aside.

#include "data/upgrade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/records.h"
#include "data/open_tables.h"
#include "data/test_support.h"
#include "platform/base/cp850.h"
#include "platform/table/dbf.h"

namespace data {
namespace {

namespace fs = std::filesystem;
using namespace base::literals;
using table::DbfFile;
using table::FieldDef;

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, so two missing files would compare equal.
std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Derives from nothing, so no handler for base::OpenError or std::exception can take it for an
// ordinary failure.
struct PlayedCrash {};

// Every test gets a new fixture, and so a data directory of its own with the same starting state:
// current layout, two entity records and built index files.
class Upgrade : public ::testing::Test {
 protected:
  // Installs from the templates, then gives the entities two records, the second deleted.
  void SetUp() override {
    ACTUALIZA(h.s);
    auto t = DbfFile::open(h.dir.path(), "clientes.dbf");
    const uint32_t a = t->append_blank();
    t->put(a, data::field_of(&ClientesRecord::CUENTA), base::Value("4300001"));
    t->put(a, data::field_of(&ClientesRecord::NOMBRE), base::Value("FERRETERÍA LÓPEZ"_cp));
    t->put(a, data::field_of(&ClientesRecord::DTOPIE), base::Value(2.5));
    const uint32_t b = t->append_blank();
    t->put(b, data::field_of(&ClientesRecord::CUENTA), base::Value("4300002"));
    // Only marks the record: it stays in the file, so clientes.dbf holds two records until an
    // upgrade drops this one.
    t->set_deleted(b, true);
    t->close();
    ABR_TODO(h.s);  // builds the index files
    // ACTUADBF does not close the work areas itself, and the tests call it directly and handle the
    // files by name.
    h.s.tables().close_all();
  }

  // Replaces only the .nue file. The table keeps its old layout, and that difference is what makes
  // the next ACTUADBF upgrade it.
  void new_template(const std::vector<FieldDef>& fields, const std::string& base = "clientes") {
    testing::deliver_template(h.dir.path(), base, fields);
  }
  // Returns a copy, so a test can add or rename fields without changing the catalogue.
  std::vector<FieldDef> entity_fields() const { return find_table("clientes")->fields; }

  testing::Harness h;
};

TEST_F(Upgrade, NewInstallationCopiesTheTemplatesWithoutTheWaitBox) {
  // The fixture's own directory was already installed by SetUp, so a new installation needs a
  // second harness.
  testing::Harness fresh;
  ACTUALIZA(fresh.s);
  EXPECT_TRUE(fresh.report.waits.empty());  // no wait box
  for (const TableDef& t : upgradable_tables()) {
    const fs::path table = DbfFile::find(fresh.dir.path(), std::string(t.base) + ".dbf");
    ASSERT_FALSE(table.empty()) << t.base;
    auto opened = DbfFile::open(fresh.dir.path(), table.filename().string());
    // paramsa is the one table expected to hold a record right after installation.
    EXPECT_EQ(opened->record_count(), t.base == "paramsa" ? 1u : 0u) << t.base;
    EXPECT_EQ(opened->field_count(), static_cast<int>(t.fields.size())) << t.base;
  }
  EXPECT_TRUE(fresh.dir.has("formul.dbt"));
  // The .old copy belongs to the upgrade of an existing table; creating one from its template
  // returns before that step.
  EXPECT_FALSE(fresh.dir.has("clientes.old"));
}

// A table deleted while its index files stay: made again from its template, it does not take
// the index files of the records that are gone (an existing code would seem taken and a
// phantom record found); the open builds them for the empty table.
TEST_F(Upgrade, ATableMadeFromItsTemplateGetsItsIndexFilesBuiltAgain) {
  // Without this the checks for missing index files below could pass for the wrong reason.
  ASSERT_TRUE(h.dir.has("CLIENTES.NT1"));
  fs::remove(h.dir / "clientes.dbf");
  ACTUALIZA(h.s);
  EXPECT_FALSE(h.dir.has("CLIENTES.NT1"));
  EXPECT_FALSE(h.dir.has("CLIENTES.NT2"));
  // SetUp has already opened the tables once; clearing its messages makes sure the one found below
  // comes from this open.
  h.report.messages.clear();
  ABR_TODO(h.s);
  EXPECT_NE(std::find(h.report.messages.begin(), h.report.messages.end(),
                      "Creando índice CLIENTES.NT1"),
            h.report.messages.end());
  table::WorkArea& area = *h.s.tables().area(kAreaClientes);
  EXPECT_EQ(area.record_count(), 0u);
  EXPECT_EQ(area.check_indexes(), "");
  EXPECT_FALSE(area.seek("4300001"));
}

TEST_F(Upgrade, EqualLayoutLeavesTableAndIndexesAlone) {
  const std::string table = bytes_of(h.dir / "clientes.dbf");
  const std::string nt1 = bytes_of(h.dir / "CLIENTES.NT1");
  const std::string nt2 = bytes_of(h.dir / "CLIENTES.NT2");
  // bytes_of gives an empty string for a missing file, so the comparison below would prove nothing
  // without this.
  ASSERT_FALSE(nt1.empty());
  ACTUALIZA(h.s);
  // Equal bytes also mean that the deleted record is still there: a matching layout does not lead
  // to packing.
  EXPECT_EQ(bytes_of(h.dir / "clientes.dbf"), table);
  EXPECT_EQ(bytes_of(h.dir / "CLIENTES.NT1"), nt1);
  EXPECT_EQ(bytes_of(h.dir / "CLIENTES.NT2"), nt2);
  EXPECT_FALSE(h.dir.has("clientes.old"));
}

TEST_F(Upgrade, AddedFieldKeepsTheDataAndRebuildsTheIndexes) {
  std::vector<FieldDef> fields = entity_fields();
  fields.push_back({"EMAIL", 'C', 30, 0, 0});
  new_template(fields);

  // Stays false if the callback never runs, so the check after the call also proves that it was
  // reached.
  bool box_shown = false;
  ACTUADBF(h.s, "clientes", [&] {
    box_shown = h.report.waits_open == 1 &&
                h.report.waits.back() == std::vector<std::string>{
                                             "Se están actualizando los ficheros.",
                                             "Espere un momento por favor..."};
    // The index files are gone before the new table takes its place.
    EXPECT_FALSE(h.dir.has("CLIENTES.NT1"));
    EXPECT_FALSE(h.dir.has("CLIENTES.NT2"));
  });
  EXPECT_TRUE(box_shown);
  EXPECT_EQ(h.report.waits_open, 0);  // the box is gone again

  auto t = DbfFile::open(h.dir.path(), "clientes.dbf");
  EXPECT_EQ(t->field_count(), static_cast<int>(fields.size()));
  ASSERT_EQ(t->record_count(), 1u);  // the deleted record is not carried over
  // CUENTA is 8 wide, so the 7 characters come back with one blank.
  EXPECT_EQ(t->get(1, data::field_of(&ClientesRecord::CUENTA)).text(), "4300001 ");
  // In CP850 each letter is one byte, so the name takes 16 bytes of the field; in UTF-8 its two
  // accented letters would make it 18.
  EXPECT_EQ(t->get(1, data::field_of(&ClientesRecord::NOMBRE)).text().substr(0, 16), "FERRETERÍA LÓPEZ"_cp);
  EXPECT_DOUBLE_EQ(t->get(1, data::field_of(&ClientesRecord::DTOPIE)).number(), 2.5);
  EXPECT_EQ(t->get(1, t->field_index("EMAIL")).text(), std::string(30, ' '));
  t->close();

  auto old = DbfFile::open(h.dir.path(), "clientes.old");
  // The .old file is a plain copy made before the conversion, so it still has the deleted record
  // and the old field count.
  EXPECT_EQ(old->record_count(), 2u);
  EXPECT_EQ(old->field_count(), static_cast<int>(entity_fields().size()));
  old->close();
  EXPECT_FALSE(h.dir.has("clientes.upg"));

  // Opened again, the entities get their index files back.
  ABR_TODO(h.s);
  EXPECT_TRUE(h.dir.has("CLIENTES.NT1"));
  EXPECT_TRUE(h.dir.has("CLIENTES.NT2"));
  table::WorkArea& area = *h.s.tables().area(kAreaClientes);
  EXPECT_EQ(area.check_indexes(), "");
  EXPECT_TRUE(area.seek("4300001"));
}

TEST_F(Upgrade, RenamedFieldLosesItsData) {
  std::vector<FieldDef> fields = entity_fields();
  // Type and width stay the same. The name alone makes the layouts differ, and since records are
  // carried over by field name, NOMCLI finds no source and stays blank.
  for (FieldDef& f : fields) {
    if (f.name == field_name(&ClientesRecord::NOMBRE)) f.name = "NOMCLI";
  }
  new_template(fields);
  ACTUADBF(h.s, "clientes");
  auto t = DbfFile::open(h.dir.path(), "clientes.dbf");
  ASSERT_EQ(t->record_count(), 1u);
  // field_index gives -1 for a name the table does not have.
  EXPECT_EQ(t->field_index(field_name(&ClientesRecord::NOMBRE)), -1);
  EXPECT_EQ(t->get(1, t->field_index("NOMCLI")).text(), std::string(35, ' '));
  EXPECT_EQ(t->get(1, data::field_of(&ClientesRecord::CUENTA)).text(), "4300001 ");
}

TEST_F(Upgrade, LeftoverOldCopyIsReplaced) {
  {
    // The upper-case name differs from the clientes.old that the upgrade writes. It must be found
    // regardless of case and removed, or both files would remain where the file system tells case
    // apart.
    std::ofstream junk(h.dir / "CLIENTES.OLD");
    junk << "copia de una actualización anterior";
  }
  std::vector<FieldDef> fields = entity_fields();
  fields.push_back({"EMAIL", 'C', 30, 0, 0});
  new_template(fields);
  ACTUADBF(h.s, "clientes");
  EXPECT_FALSE(h.dir.has("CLIENTES.OLD"));
  auto old = DbfFile::open(h.dir.path(), "clientes.old");
  EXPECT_EQ(old->record_count(), 2u);
}

TEST_F(Upgrade, CrashBeforeTheMoveLeavesTheTableAsItWas) {
  const std::string before = bytes_of(h.dir / "clientes.dbf");
  std::vector<FieldDef> fields = entity_fields();
  fields.push_back({"EMAIL", 'C', 30, 0, 0});
  new_template(fields);

  // The callback runs after the new table is filled and closed but before the rename, so
  // clientes.upg and clientes.old are left behind and the index files are already gone.
  EXPECT_THROW(ACTUADBF(h.s, "clientes", [] { throw PlayedCrash{}; }), PlayedCrash);
  EXPECT_EQ(bytes_of(h.dir / "clientes.dbf"), before);
  // The wait box is removed by a destructor, so it goes away when an exception leaves ACTUADBF
  // too.
  EXPECT_EQ(h.report.waits_open, 0);

  // The next start finds the old layout and upgrades it, over the leftovers.
  ACTUADBF(h.s, "clientes");
  auto t = DbfFile::open(h.dir.path(), "clientes.dbf");
  EXPECT_EQ(t->field_count(), static_cast<int>(fields.size()));
  // One record, not two: the leftover clientes.upg was thrown away and started again from the
  // template, not appended to a second time.
  ASSERT_EQ(t->record_count(), 1u);
  EXPECT_EQ(t->get(1, data::field_of(&ClientesRecord::CUENTA)).text(), "4300001 ");
  EXPECT_FALSE(h.dir.has("clientes.upg"));
}

TEST_F(Upgrade, MemosSurviveForTheNewTableAndTheOldCopy) {
  {
    auto f = DbfFile::open(h.dir.path(), "formul.dbf");
    const uint32_t r = f->append_blank();
    f->put(r, data::field_of(&FormulRecord::NOMBRE), base::Value("ALBARAN"));
    f->put(r, data::field_of(&FormulRecord::FORMUL), base::Value("{NOM}\r\n@{REF} {DES}"));
    f->close();
  }
  std::vector<FieldDef> fields = find_table("formul")->fields;
  // An ordinary character field forces the upgrade while formul.dbt already exists, so the memo
  // file is kept and not replaced by the template's.
  fields.push_back({"NOTAS", 'C', 20, 0, 0});
  new_template(fields, "formul");
  ACTUADBF(h.s, "formul");

  auto t = DbfFile::open(h.dir.path(), "formul.dbf");
  ASSERT_EQ(t->record_count(), 1u);
  EXPECT_EQ(t->get(1, data::field_of(&FormulRecord::FORMUL)).text(), "{NOM}\r\n@{REF} {DES}");
  t->close();
  auto old = DbfFile::open(h.dir.path(), "formul.old");
  // formul.old reads its memo from the same formul.dbt as the new table, so this holds only while
  // the old blocks are left in place.
  EXPECT_EQ(old->get(1, data::field_of(&FormulRecord::FORMUL)).text(), "{NOM}\r\n@{REF} {DES}");
}

TEST_F(Upgrade, OldCopyThatCannotBeRemovedEndsTheProgram) {
  // A directory with a file in it cannot be removed by fs::remove, which would delete an empty
  // one. ACTUADBF sees that the name still exists and takes the fatal end.
  fs::create_directory(h.dir / "clientes.old");
  { std::ofstream(h.dir / "clientes.old" / "keep") << "x"; }
  std::vector<FieldDef> fields = entity_fields();
  fields.push_back({"EMAIL", 'C', 30, 0, 0});
  new_template(fields);
  const std::string before = bytes_of(h.dir / "clientes.dbf");
  try {
    ACTUADBF(h.s, "clientes");
    FAIL() << "no fatal end";
  } catch (const testing::FatalEnd& e) {
    // Stops here on a wrong count, so that e.lines[0] is not read from an empty list.
    ASSERT_EQ(e.lines.size(), 1u);
    EXPECT_EQ(e.lines[0], "Error durante la actualización. No se ejecuto comando DOS");
  }
  // The fatal end comes before the new table is even started, so the working table has not been
  // written.
  EXPECT_EQ(bytes_of(h.dir / "clientes.dbf"), before);
}

TEST_F(Upgrade, TableWithoutTemplateIsLeftAlone) {
  // With no template there is no layout to compare, so ACTUADBF returns before it touches the
  // table.
  fs::remove(h.dir / "clientes.nue");
  const std::string before = bytes_of(h.dir / "clientes.dbf");
  ACTUADBF(h.s, "clientes");
  EXPECT_EQ(bytes_of(h.dir / "clientes.dbf"), before);
}

}  // namespace
}  // namespace data
