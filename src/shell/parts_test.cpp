// The whole program put together: every hook set in one place, and the screens' advertised
// keys running their routines.

#include "shell/parts.h"

#include <gtest/gtest.h>

#include <string>

#include <filesystem>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "platform/os/os.h"
#include "platform/table/dbf.h"
#include "shell/menu.h"
#include "shell/test_support.h"

namespace shell {
namespace {

namespace key = console::key;
using testing::Ended;
using testing::ShellHarness;

TEST(InstallParts, SetsEveryHookOfTheLayers) {
  console::HeadlessBackend term;
  console::Console con{term};
  ui::Session s{con, "no-data-directory"};
  EXPECT_FALSE(s.loaders.printers.defined());
  install_parts(s);
  EXPECT_TRUE(s.loaders.printers.defined());
  EXPECT_TRUE(s.hooks.printer_retry.defined());
  EXPECT_TRUE(static_cast<bool>(s.text_view.editor_help));
  for (const auto& [name, routine] : menu_routines()) {
    EXPECT_EQ(s.hooks.routines.count(name), 1u) << name;
  }
  for (const char* name : {"LIS_CLIE", "ETI_CLIE", "LIS_ARTI"})
    EXPECT_EQ(s.hooks.routines.count(name), 1u) << name;
}

// From the menu to the customers and the articles: F2 and F8 run the listings and the
// labels, Esc brings each screen back, and the menu goes on.
TEST(InstallParts, TheScreensKeysRunTheListingsAndTheLabels) {
  ShellHarness h;
  h.term.keep_shots();
  h.term.key('N');                                       // no colour
  h.term.keys({'A', key::kDown, key::kEnter});           // Almacén, 2. Entidades
  h.term.keys({key::kF2, key::kEsc});                    // the listings, Esc on their menu
  h.term.keys({key::kF8, key::kEsc});                    // the labels, Esc in their form
  h.term.keys({key::kF10});
  h.term.keys({'A', key::kEnter});                       // 1. Artículos
  h.term.keys({key::kF2, key::kEsc});
  h.term.keys({key::kF10});
  h.term.keys({'S', key::kEnter, 'S'});                  // Salir
  ASSERT_EQ(h.run_main(), Ended::kProgramEnd);
  EXPECT_EQ(h.term.keys_left(), 0u);
  EXPECT_EQ(h.report.str(), "");
  EXPECT_TRUE(h.term.ever_seen(2, "LISTADOS DE ENTIDADES"));
  EXPECT_TRUE(h.term.ever_seen(2, "ETIQUETAS DE ENTIDADES DE"));
  EXPECT_TRUE(h.term.ever_seen(2, "LISTADOS DE ARTICULOS"));
  EXPECT_TRUE(h.term.ever_seen(2, "FICHERO DE CLIENTES Y PROVEEDORES"));
  EXPECT_NE(h.seen(12).find("Gracias por usar ZOL Velmora"), std::string::npos);
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// A table cut short found at start-up: the question, then "S" and the menu with the complete
// records, or "N" and the failure report with the file as it was.
class DamagedAtStart : public ::testing::Test {
 protected:
  void SetUp() override {
    h.term.key('N');  // no colour
    leave();
    ASSERT_EQ(h.run_main(), Ended::kProgramEnd);  // the tables made from their templates
    data::Store store(h.dir.path());
    data::ABR_TODO(store);
    table::WorkArea& a = *store.tables().area(data::kAreaArtic);
    for (const char* ref : {"UNO", "DOS", "TRES"}) {
      data::ArticRecord r;
      r.REFEREN = ref;
      data::append(a, r);
    }
    record_length_ = a.table().record_length();
    store.tables().close_all();
    const auto table = h.dir / "artic.dbf";
    std::filesystem::resize_file(table, std::filesystem::file_size(table) - record_length_);
    damaged_ = os::read_text_file(table);
  }
  void leave() { h.term.keys({'S', key::kEnter, 'S'}); }
  bool asked() const {
    return h.term.ever_seen(-1, "El fichero ARTIC.DBF está dañado:") &&
           h.term.ever_seen(-1, "¿Guardar los registros completos y seguir? (S/N)");
  }

  ShellHarness h;
  uint32_t record_length_ = 0;
  std::string damaged_;
};

TEST_F(DamagedAtStart, YesGoesOnWithTheCompleteRecords) {
  h.term.key('S');
  leave();
  ASSERT_EQ(h.run_main(), Ended::kProgramEnd);
  EXPECT_TRUE(asked());
  EXPECT_NE(h.seen(12).find("Gracias por usar ZOL Velmora"), std::string::npos);
  EXPECT_EQ(os::read_text_file(h.dir / "ARTIC_DANADO.DBF"), damaged_);
  EXPECT_EQ(table::DbfFile::open(h.dir.path(), "artic.dbf")->record_count(), 2u);
}

TEST_F(DamagedAtStart, NoStopsAndLeavesTheFileAsItWas) {
  h.term.keys({'N', key::kSpace});  // the answer, the error report's key
  EXPECT_EQ(h.run_main(), Ended::kReturned);
  EXPECT_TRUE(asked());
  EXPECT_EQ(os::read_text_file(h.dir / "artic.dbf"), damaged_);
  EXPECT_FALSE(h.dir.has("ARTIC_DANADO.DBF"));
  EXPECT_NE(h.seen(1).find("No se pueden abrir todos los ficheros"), std::string::npos);
}

}  // namespace
}  // namespace shell
