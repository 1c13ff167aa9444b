// Opening the working tables: index files made or rebuilt and attached in digit order, the
// messages for the message line, the missing-file screen, open errors (missing scratch table,
// a table held by another process), the blank record and the lock and append hooks.

#include "data/open_tables.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/catalogue.h"
#include "data/records.h"
#include "data/test_support.h"
#include "data/upgrade.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/os/os.h"
#include "platform/table/dbf.h"

namespace data {
namespace {

namespace fs = std::filesystem;
using namespace base::literals;

class OpenTables : public ::testing::Test {
 protected:
  void SetUp() override {
    ACTUALIZA(h.s);
    auto t = table::DbfFile::open(h.dir.path(), "clientes.dbf");
    for (const char* cuenta : {"4300002", "4300001", "4000001"}) {
      const uint32_t r = t->append_blank();
      t->put(r, data::field_of(&ClientesRecord::CUENTA), base::Value(cuenta));
      t->put(r, data::field_of(&ClientesRecord::NOMBRE), base::Value(std::string("CLIENTE ") + cuenta));
    }
    t->close();
  }
  // The routine that opens `def` in its area.
  void open(const TableDef& def) {
    if (def.base == "formul") {
      h.s.tables().select_number(kAreaFormul);
      ABR_FORM(h.s);
    } else if (def.base == "impres") {
      ABR_IMPR(h.s);
    } else {
      ZOLOPENZO(h.s, def.area);
    }
  }
  // Every order of the area is the index file of its digit, on the catalogue's key.
  static void expect_orders(table::WorkArea& area, const TableDef& def) {
    ASSERT_EQ(area.index_count(), static_cast<int>(def.indexes.size())) << def.base;
    for (int order = 1; order <= area.index_count(); ++order) {
      const IndexDef& want = def.indexes[static_cast<size_t>(order - 1)];
      EXPECT_EQ(base::upper(area.index(order).path().filename().string()),
                base::upper(std::string(want.file)));
      EXPECT_EQ(area.index_key(order).text(), area.compile(want.key).text());
    }
    EXPECT_EQ(area.order(), def.indexes.empty() ? 0 : 1);
    EXPECT_EQ(area.check_indexes(), "") << def.base;
  }
  testing::Harness h;
};

TEST_F(OpenTables, AllIndexFilesDeletedAreRebuiltInDigitOrder) {
  os::delete_matching(h.dir.path(), "*.nt?");
  ABR_TODO(h.s);
  EXPECT_TRUE(h.s.S_ABIERTOS);
  for (const TableDef& def : upgradable_tables()) {
    if (def.area == kAreaFormul || def.area == kAreaImpres) continue;
    table::WorkArea* area = h.s.tables().area(def.area);
    ASSERT_NE(area, nullptr) << def.base;
    for (const IndexDef& i : def.indexes) EXPECT_TRUE(h.dir.has(std::string(i.file))) << i.file;
    expect_orders(*area, def);
  }
  table::WorkArea& clientes = *h.s.tables().area(kAreaClientes);
  clientes.go_top();
  EXPECT_EQ(get(clientes, &ClientesRecord::CUENTA), "4000001 ");
}

// One index file missing at a time: the open routine announces it on the message line (the
// last message, since the other files exist) and attaches it in its place.
TEST_F(OpenTables, EachMissingIndexFileIsAnnounced) {
  for (const TableDef& def : upgradable_tables()) {
    for (const IndexDef& i : def.indexes) {
      open(def);  // every file there
      h.s.tables().close_all();
      fs::remove(*os::find_file(h.dir.path(), std::string(i.file)));
      open(def);
      EXPECT_EQ(h.report.last_message(), "Creando índice " + std::string(i.file));
      expect_orders(*h.s.tables().area(def.area), def);
      h.s.tables().close_all();
    }
  }
}

TEST_F(OpenTables, OpeningAnnouncesTheTable) {
  h.s.tables().select_number(kAreaClientes);
  ABR_CLIE(h.s);  // makes the index files
  h.s.tables().select_number(kAreaClientes);
  ABR_CLIE(h.s);
  EXPECT_EQ(h.report.last_message(), "Abriendo CLIENTES.DBF");
  EXPECT_EQ(h.s.F_BASE, "CLIENTES");
}

// An index file the engine does not take for the table's (another key, damaged, cut short,
// not an index at all) is built again instead of being used.
TEST_F(OpenTables, UnacceptableIndexFileIsRebuilt) {
  struct Case {
    const char* what;
    void (*spoil)(const fs::path& nt2);
  };
  const Case cases[] = {
      {"another key", nullptr},
      {"garbage", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << "no es un indice"; }},
      {"cut short", [](const fs::path& p) { fs::resize_file(p, 100); }},
      {"flipped header",
       [](const fs::path& p) {
         std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(3);
         f.put('\x7f');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.s.tables().close_all();
    os::delete_matching(h.dir.path(), "clientes.nt?");
    table::WorkArea& a = h.s.tables().use(kAreaClientes, "clientes.dbf");
    const std::string code_key(find_index("CLIENTES.NT1")->key);
    a.create_index("CLIENTES.NT1", code_key);
    a.close_indexes();
    a.create_index("CLIENTES.NT2", code_key);  // the other key
    h.s.tables().close_all();
    if (c.spoil) c.spoil(h.dir / "CLIENTES.NT2");

    ZOLOPENZO(h.s, kAreaClientes);
    EXPECT_EQ(h.report.last_message(), "Creando índice CLIENTES.NT2");
    table::WorkArea& area = *h.s.tables().area(kAreaClientes);
    expect_orders(area, *find_table("clientes"));
    area.set_order(2);
    EXPECT_TRUE(area.seek("CLIENTE 4300001"));
    EXPECT_EQ(get(area, &ClientesRecord::CUENTA), "4300001 ");
  }
}

// The missing-file screen itself is the screen kit's (ui/screen_reporter_test.cpp).
TEST_F(OpenTables, MissingEntitiesTableShowsTheMissingFileScreen) {
  fs::remove(h.dir / "clientes.dbf");
  try {
    ABR_TODO(h.s);
    FAIL() << "the program went on";
  } catch (const testing::MissingFileEnd& end) {
    EXPECT_EQ(end.file, "CLIENTES.DBF");
  }
  EXPECT_FALSE(h.s.S_ABIERTOS);
}

TEST_F(OpenTables, MissingScratchTableIsAnOpenError) {
  fs::remove(h.dir / "dtemp.dbf");
  try {
    ABR_TODO(h.s);
    FAIL() << "no open error";
  } catch (const base::OpenError& e) {
    EXPECT_EQ(e.os_code(), ENOENT);
  }
  EXPECT_FALSE(h.s.S_ABIERTOS);
  for (int area : {kAreaArtic, kAreaClientes, kAreaDesglose, kAreaAlbaran}) {
    EXPECT_NE(h.s.tables().area(area), nullptr) << area;  // opened so far, still open
  }
}

TEST_F(OpenTables, LoadersRunBeforeTheTablesOpen) {
  std::string seen;
  h.s.loaders.printers.set([&] {
    seen += "impresoras ";
    EXPECT_EQ(h.s.tables().area(kAreaArtic), nullptr);
  });
  h.s.loaders.formats.set([&] { seen += "formatos"; });
  ABR_TODO(h.s);
  EXPECT_EQ(seen, "impresoras formatos");
}

// Another process holding the entities table: the open fails with the system's error, and the
// upgrade, which has to read the table, fails the same way without changing anything.
TEST_F(OpenTables, TableHeldByAnotherProcessCannotBeOpened) {
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    int code = 1;
    try {
      auto held = table::DbfFile::open(h.dir.path(), "clientes.dbf");
      code = 0;
      (void)!::write(ready[1], "x", 1);
      char c;
      (void)!::read(release[0], &c, 1);  // until the parent closes its end
    } catch (...) {
      (void)!::write(ready[1], "!", 1);
    }
    ::_exit(code);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'x');

  try {
    ABR_TODO(h.s);
    ADD_FAILURE() << "no open error";
  } catch (const base::OpenError& e) {
    EXPECT_EQ(e.os_code(), EWOULDBLOCK);
    EXPECT_NE(e.filename().find("clientes.dbf"), std::string::npos);
  }
  EXPECT_FALSE(h.s.S_ABIERTOS);

  std::vector<table::FieldDef> fields = find_table("clientes")->fields;
  fields.push_back({"EMAIL", 'C', 30, 0, 0});
  testing::deliver_template(h.dir.path(), "clientes", fields);
  EXPECT_THROW(ACTUALIZA(h.s), base::OpenError);
  EXPECT_FALSE(h.dir.has("clientes.old"));

  ::close(release[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(ready[0]);
}

TEST_F(OpenTables, BlankRecordOfTheEntities) {
  ABR_TODO(h.s);
  h.s.tables().select_number(kAreaClientes);
  h.s.tables().current().go_top();
  ClientesRecord blank;
  blank.NOMBRE = "ALGO";
  blank.DPAGO_1 = 3;
  uint32_t numrec = 2;
  ZOLBORRAV(h.s, blank, numrec);
  EXPECT_EQ(numrec, 0u);
  EXPECT_TRUE(h.s.tables().current().eof());
  EXPECT_EQ(blank.NOMBRE, std::string(35, ' '));
  EXPECT_EQ(blank.CUENTA, std::string(8, ' '));
  EXPECT_EQ(blank.DPAGO_1, 0);

  // An area without a table leaves everything as it was.
  h.s.tables().select_number(50);
  ClientesRecord untouched;
  untouched.NOMBRE = "ALGO";
  numrec = 7;
  ZOLBORRAV(h.s, untouched, numrec);
  EXPECT_EQ(numrec, 7u);
  EXPECT_EQ(untouched.NOMBRE, "ALGO");
}

TEST_F(OpenTables, LockHooksGrantAndAppendHooksAddTheCurrentRecord) {
  ABR_TODO(h.s);
  h.s.tables().select_number(kAreaClientes);
  table::WorkArea& area = h.s.tables().current();
  RED_LOCK(h.s, true);
  RED_COGE(h.s);
  RED_FLOCK(h.s);
  LOCKREG(h.s);
  LOCK_APPEN(h.s, true);
  EXPECT_EQ(area.recno(), 4u);
  RED_APPEND(h.s, true);
  EXPECT_EQ(area.recno(), 5u);
  EXPECT_EQ(area.record_count(), 5u);
  EXPECT_EQ(area.check_indexes(), "");
}

}  // namespace
}  // namespace data

namespace data {
namespace {

// Every table of the catalogue, opened by its routine (which checks it against its record),
// and every record of it read through its record type.
void open_and_read_every_table(Store& s) {
  ABR_TODO(s);
  auto read_all = [](table::WorkArea& a, auto record) {
    using R = decltype(record);
    for (a.go_top(); !a.eof(); a.skip(1)) read<R>(a);
  };
  read_all(*s.tables().area(kAreaArtic), ArticRecord{});
  read_all(*s.tables().area(kAreaClientes), ClientesRecord{});
  read_all(*s.tables().area(kAreaAlbaran), AlbaranRecord{});
  read_all(*s.tables().area(kAreaDesglose), DesgloseRecord{});
  read_all(*s.tables().area(kAreaDtemp), DtempRecord{});
  s.tables().select_number(kAreaFormul);
  ABR_FORM(s);
  read_all(s.tables().current(), FormulRecord{});
  s.tables().close(kAreaFormul);
  ABR_IMPR(s);
  read_all(s.tables().current(), ImpresRecord{});
  s.tables().close(kAreaImpres);
  s.tables().set_deleted_hidden(false);
  read_all(open_params(s), ParamsaRecord{});
  s.tables().close(kAreaParamsa);
  s.tables().set_deleted_hidden(true);
  read_all(open_codes(s), CodigosRecord{});
  s.tables().close_all();
}

TEST(EveryTable, FromTheTemplatesOpensAgainstItsRecord) {
  testing::Harness h;
  ACTUALIZA(h.s);
  EXPECT_NO_THROW(open_and_read_every_table(h.s));
}

TEST(EveryTable, OfTheDemoCompanyOpensAgainstItsRecord) {
  base::testing::TempDir tmp("velmora_demo");
  const fs::path dir = tmp / "demo";
  const std::string mkdata = std::string(VELMORA_BINARY_DIR) + "/tools/mkdata/mkdata";
  ASSERT_EQ(std::system((mkdata + " --demo " + dir.string() + " > /dev/null").c_str()), 0);
  testing::RecordingReporter report;
  Store s(dir);
  s.set_reporter(report);
  ACTUALIZA(s);
  EXPECT_NO_THROW(open_and_read_every_table(s));
  ABR_TODO(s);
  EXPECT_GT(s.tables().area(kAreaDesglose)->record_count(), 0u);  // the demo notes' lines
  EXPECT_GT(s.tables().area(kAreaArtic)->record_count(), 0u);
}

// A table whose fields are not its record's is refused by its open routine, naming the table
// and the field; nothing is written to it.
TEST(EveryTable, AMissingFieldIsRefusedAtOpenNamingTableAndField) {
  testing::Harness h;
  ACTUALIZA(h.s);
  std::vector<table::FieldDef> fields = field_defs<ClientesRecord>();
  fields.erase(fields.begin() + field_of(&ClientesRecord::NOMBRE));
  table::DbfFile::create(h.dir.path(), "clientes.dbf", fields)->close();
  const std::string before = os::read_text_file(h.dir / "clientes.dbf");
  try {
    ABR_TODO(h.s);
    FAIL() << "opened";
  } catch (const base::CorruptFileError& e) {
    EXPECT_NE(e.description().find("clientes.dbf"), std::string::npos) << e.description();
    EXPECT_NE(e.description().find("falta el campo NOMBRE"), std::string::npos) << e.description();
  }
  EXPECT_FALSE(h.s.S_ABIERTOS);
  EXPECT_EQ(os::read_text_file(h.dir / "clientes.dbf"), before);
}

}  // namespace
}  // namespace data
