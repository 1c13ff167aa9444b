#include "shell/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/table/workarea.h"
#include "shell/test_support.h"
#include "ui/fin_error.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
namespace key = console::key;
using testing::Ended;
using testing::ShellHarness;

std::set<std::string> files_of(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

bool starts(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Colour question answered "Sí"; on the bar "S" opens "Salir", Enter takes its option and "S"
// confirms.
void leave_through_salir(console::HeadlessBackend& term) { term.keys({'S', key::kEnter, 'S'}); }

TEST(Startup, NoArgumentEndsWithTheTwoLineFatalBox) {
  ShellHarness h;
  EXPECT_EQ(h.run_main(std::nullopt), Ended::kProgramEnd);
  EXPECT_NE(h.seen(11).find("Para entrar en el programa debe ejecutar el comando:"), std::string::npos);
  EXPECT_NE(h.seen(12).find("      TAKU"), std::string::npos);
  EXPECT_EQ(h.term.presented().cursor_row(), 23);
  EXPECT_EQ(h.term.presented().cursor_col(), 0);
  // Nothing was opened or created.
  EXPECT_FALSE(h.dir.has("artic.dbf"));
}

TEST(Startup, AnyTextArgumentIsAccepted) {
  ShellHarness h;
  h.term.key(key::kEnter);
  leave_through_salir(h.term);
  EXPECT_EQ(h.run_main("x"), Ended::kProgramEnd);
  EXPECT_NE(h.seen(12).find("Gracias por usar ZOL Velmora"), std::string::npos);
}

TEST(Startup, FirstStartCreatesTablesAsksColourOnceAndEndsWithTheGoodbyeBox) {
  ShellHarness h;
  h.term.key(key::kEnter);  // "¿Tiene Monitor Color?" -> Sí
  leave_through_salir(h.term);
  ASSERT_EQ(h.run_main(), Ended::kProgramEnd);
  EXPECT_EQ(h.term.keys_left(), 0u);
  for (const char* f : {"artic.dbf", "albaran.dbf", "desglose.dbf", "clientes.dbf", "dtemp.dbf",
                        "formul.dbf", "ARTIC.NT1", "ARTIC.NT2", "CLIENTES.NT1", "CLIENTES.NT2",
                        "ALBARAN.NT1", "ALBARAN.NT5", "DESGLOSE.NT1", "DESGLOSE.NT4"}) {
    EXPECT_TRUE(h.dir.has(f)) << f;
  }
  // The goodbye box stays, in W+/B (colour mode), the cursor on row 23.
  const std::string row = h.seen(12);
  const auto col = row.find("Gracias por usar ZOL Velmora");
  ASSERT_NE(col, std::string::npos);
  EXPECT_EQ(h.seen_attr(12, static_cast<int>(col)), testing::pair("W+/B"));
  EXPECT_EQ(h.term.presented().cursor_row(), 23);
  EXPECT_TRUE(h.s.g.S_COLOR);
  EXPECT_EQ(h.s.tables().area(6), nullptr);  // closed at the end

  // The next start asks nothing: "S" reaches the bar directly.
  ShellHarness again;
  fs::remove_all(again.dir.path());
  fs::copy(h.dir.path(), again.dir.path());
  leave_through_salir(again.term);
  ASSERT_EQ(again.run_main(), Ended::kProgramEnd);
  EXPECT_NE(again.seen(12).find("Gracias por usar ZOL Velmora"), std::string::npos);
  EXPECT_TRUE(again.s.g.S_COLOR);
}

TEST(Startup, MissingScratchTableReachesTheFailureReport) {
  ShellHarness h;
  fs::remove(h.dir / "dtemp.nue");  // no template: the table is not made, its open fails
  h.term.key(key::kEnter);
  ASSERT_EQ(h.run_main(), Ended::kReturned);
  EXPECT_EQ(h.seen(0), std::string(80, ' '));
  EXPECT_TRUE(starts(h.seen(1), "   No se pueden abrir todos los ficheros que requiere el programa. "));
  EXPECT_TRUE(starts(h.seen(9), "   FILES=35 "));
  EXPECT_TRUE(starts(h.seen(10), "   BUFFERS=10 "));
  EXPECT_TRUE(starts(h.seen(12), "   TYPE \\CONFIG.SYS "));
  EXPECT_TRUE(starts(h.seen(14), "   Soporte técnico: consulte a su distribuidor. "));
  EXPECT_TRUE(starts(h.seen(17), "         en \\AUTOEXEC.BAT, si tiene problemas con este programa. "));
  // Entry 1 of colour mode (the colour question was answered "Sí").
  EXPECT_EQ(h.seen_attr(1, 3), testing::pair("W/B"));
  EXPECT_EQ(h.report.str(), "");  // an open failure is no error report
}

TEST(Startup, DirectoryHeldByAnotherProgramReachesTheFailureReportAndChangesNothing) {
  ShellHarness h;
  const std::set<std::string> before = files_of(h.dir.path());
  testing::HeldDirectory other(h.dir.path());
  ASSERT_EQ(h.run_main(), Ended::kReturned);
  EXPECT_NE(h.seen(1).find("No se pueden abrir todos los ficheros"), std::string::npos);
  EXPECT_EQ(files_of(h.dir.path()), before);
  // The first-run mark is still there.
  table::WorkArea& p = h.s.tables().use(91, "paramsa");
  h.s.tables().set_deleted_hidden(false);
  p.go_to(1);
  EXPECT_TRUE(p.deleted());
}

TEST(Startup, FatalEndCarriesItsLinesInTheRedBox) {
  ShellHarness h;
  h.s.g.S_COLOR = true;
  EXPECT_EQ(h.run([&] { FINERROR(h.s, {"Primera", "Segunda"}); }), Ended::kProgramEnd);
  const std::string row = h.seen(11);
  const auto col = row.find("Primera");
  ASSERT_NE(col, std::string::npos);
  EXPECT_NE(h.seen(12).find("Segunda"), std::string::npos);
  EXPECT_EQ(h.seen_attr(11, static_cast<int>(col)), testing::pair("W+/R"));
  // The curtain cleared the rest of the screen in entry 1.
  EXPECT_EQ(h.seen_attr(0, 0), testing::pair("W/B"));
  EXPECT_EQ(h.seen_attr(24, 79), testing::pair("W/B"));
}

TEST(Startup, FatalEndThrownByALowerLayerGoesThroughFinerror) {
  ShellHarness h;
  h.s.loaders.printers.set([] { throw ui::FinError({"Fallo grave"}); });
  h.term.key('N');  // no colour
  ASSERT_EQ(h.run_main(), Ended::kProgramEnd);
  const std::string row = h.seen(12);
  const auto col = row.find("Fallo grave");
  ASSERT_NE(col, std::string::npos);
  EXPECT_EQ(h.seen_attr(12, static_cast<int>(col)), testing::pair("W+/N"));
  EXPECT_EQ(h.s.tables().area(33), nullptr);
}

TEST(Startup, SetGlobalGivesTheFirstValues) {
  ShellHarness h;
  h.s.g.I_DISPO = 4;
  h.s.g.LEYENDA = {"a", "b"};
  h.s.g.S_NOMEMP = "OTRA";
  ZOLINI(h.s);
  EXPECT_EQ(h.s.g.I_DISPO, 1);
  EXPECT_EQ(h.s.g.I_IMPR, 3);
  EXPECT_EQ(h.s.g.I_COPIAS, 1);
  EXPECT_EQ(h.s.g.I_ORIENT, "P");
  EXPECT_EQ(h.s.g.LEYENDA[0], "");
  EXPECT_EQ(h.s.g.LEYENDA[1], "");
  EXPECT_EQ(h.s.g.S_NOMEMP, "EMPRESA DE PRUEBA");
  EXPECT_EQ(h.s.g.S_MEMTMP, "TMP.0");
  EXPECT_EQ(h.s.g.S_FECHAHOY, base::today());
  EXPECT_TRUE(h.s.tables().deleted_hidden());
}

}  // namespace
}  // namespace shell
