// The whole program put together: every hook set in one place, and an advertised key whose
// routine does not exist yet reporting it as the menu does.

#include "shell/program.h"

#include <gtest/gtest.h>

#include <string>

#include "data/catalogue.h"
#include "shell/menu.h"
#include "shell/test_support.h"

namespace shell {
namespace {

namespace key = console::key;
using testing::Ended;
using testing::ShellHarness;

TEST(InstallProgram, SetsEveryHookOfTheLayers) {
  console::HeadlessBackend term;
  console::Console con{term};
  ui::Session s{con, "no-data-directory"};
  EXPECT_FALSE(s.loaders.printers.defined());
  install_program(s);
  EXPECT_TRUE(s.loaders.printers.defined());
  EXPECT_TRUE(s.hooks.printer_retry.defined());
  EXPECT_TRUE(static_cast<bool>(s.text_view.editor_help));
  for (const auto& [name, routine] : menu_routines()) {
    EXPECT_EQ(s.hooks.routines.count(name), 1u) << name;
  }
}

// From the menu to the customers, F2: the error report names the missing listing routine,
// and after its key the menu goes on with the tables open.
TEST(InstallProgram, AnAdvertisedKeyWithoutItsRoutineReportsRutinaNoDefinida) {
  ShellHarness h;
  h.term.key('N');                                       // no colour
  h.term.keys({'A', key::kDown, key::kEnter});           // Almacén, 2. Entidades
  h.term.keys({key::kF2, key::kSpace});                  // the report, its key
  h.term.keys({'A', key::kEnter});                       // 1. Artículos
  h.term.keys({key::kF2, key::kSpace});
  h.term.keys({'S', key::kEnter, 'S'});                  // Salir
  ASSERT_EQ(h.run_main(), Ended::kProgramEnd);
  EXPECT_EQ(h.term.keys_left(), 0u);
  const std::string report = h.report.str();
  EXPECT_NE(report.find("Rutina no definida: LIS_CLIE"), std::string::npos) << report;
  EXPECT_NE(report.find("Rutina no definida: LIS_ARTI"), std::string::npos) << report;
  EXPECT_NE(report.find("Llamado por CON_CLIE("), std::string::npos) << report;
  EXPECT_NE(h.seen(12).find("Gracias por usar ZOL Velmora"), std::string::npos);
}

}  // namespace
}  // namespace shell
