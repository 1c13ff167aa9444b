#include "shell/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <unistd.h>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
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

// Each start-up failure says what happened under the report's first line, and the rest of
// the report stays where it was.
void expect_report_around(const ShellHarness& h, const std::string& cause,
                          const std::string& cause_end = {}) {
  EXPECT_EQ(h.seen(0), std::string(80, ' '));
  EXPECT_TRUE(starts(h.seen(1), "   No se pueden abrir todos los ficheros que requiere el programa. "));
  const std::string line = base::rtrim(h.seen(2));
  if (cause_end.empty()) {
    EXPECT_EQ(line, cause);
  } else {
    EXPECT_TRUE(starts(line, cause)) << line;
    EXPECT_TRUE(line.size() >= cause_end.size() &&
                line.compare(line.size() - cause_end.size(), cause_end.size(), cause_end) == 0)
        << line;
  }
  EXPECT_TRUE(starts(h.seen(3), "   Compruebe que la versión de DOS es la 3.3 o superior"));
  EXPECT_TRUE(starts(h.seen(9), "   FILES=35 "));
  EXPECT_TRUE(starts(h.seen(10), "   BUFFERS=10 "));
}

// The end of the data directory's name and the cause: the line shows the name whole when
// it has room for it, else its end after "...".
std::string dir_end_and(const ShellHarness& h, const std::string& cause) {
  const std::string dir = h.dir.path().string();
  return dir.substr(dir.size() - 8) + ": " + cause;
}

TEST(StartupCause, LineFitsTheScreen) {
  console::HeadlessBackend term;
  console::Console con{term};
  ui::Session s{con, "/srv/empresa"};
  const base::OpenError held("BASE", 4, "Directorio en uso", "lock", "/srv/empresa", EWOULDBLOCK);
  EXPECT_EQ(base::cp850_to_utf8(startup_failure_cause(s, held)),
            "   Directorio de datos /srv/empresa: ya está en uso por otro programa.");
  const std::string deep = "/srv/" + std::string(60, 'x') + "/empresa";
  ui::Session far{con, deep};
  const base::OpenError denied("BASE", 5, "No se puede escribir", "write", deep, EACCES);
  const std::string line = startup_failure_cause(far, denied);
  EXPECT_EQ(line.size(), 79u);
  EXPECT_EQ(base::cp850_to_utf8(line),
            "   Directorio de datos ..." + std::string(26, 'x') + "/empresa: Permiso denegado.");
  const base::CorruptFileError index("DBFNTX", 1012, "Corrupt index file (tree too deep)", "",
                                     "/srv/empresa/ARTIC.NT1");
  EXPECT_EQ(base::cp850_to_utf8(startup_failure_cause(s, index)), "   ARTIC.NT1: índice dañado.");
  const base::RuntimeError plain("BASE", 1, "Rutina no definida", "ACT_X");
  EXPECT_EQ(startup_failure_cause(s, plain), "   Rutina no definida.");
}

TEST(StartupCause, MissingTableNamesItsFile) {
  ShellHarness h;
  fs::remove(h.dir / "dtemp.nue");
  h.term.key(key::kEnter);
  ASSERT_EQ(h.run_main(), Ended::kReturned);
  expect_report_around(h, "   dtemp.dbf: No existe el fichero o el directorio.");
}

TEST(StartupCause, SecondProgramOnTheDirectory) {
  ShellHarness h;
  testing::HeldDirectory other(h.dir.path());
  ASSERT_EQ(h.run_main(), Ended::kReturned);
  expect_report_around(h, "   Directorio de datos ",
                       dir_end_and(h, "ya está en uso por otro programa."));
}

// A table cut to 10 bytes: the error screen (in Spanish, the file by its name), one key, then
// the report naming the file and what is wrong with it.
TEST(StartupCause, TableCutToTenBytes) {
  ShellHarness h;
  h.term.keep_shots();
  fs::copy_file(h.dir / "clientes.nue", h.dir / "clientes.dbf");
  fs::resize_file(h.dir / "clientes.dbf", 10);
  h.term.key(' ');  // the error screen (the upgrade reads the table before any question)
  ASSERT_EQ(h.run_main(), Ended::kReturned);
  EXPECT_TRUE(h.term.ever_seen(3, "Cabecera dañada: tabla: clientes.dbf"));
  expect_report_around(h, "   clientes.dbf: cabecera dañada.");
  EXPECT_EQ(h.term.keys_left(), 0u);
}

// A data directory the user cannot write to stops the start before the colour question
// (the script has no key for it) and before any file is made.
TEST(StartupCause, DataDirectoryNotWritable) {
  ShellHarness h;
  const std::set<std::string> before = files_of(h.dir.path());
  fs::permissions(h.dir.path(), fs::perms::owner_write | fs::perms::group_write |
                                    fs::perms::others_write, fs::perm_options::remove);
  // The superuser writes anywhere: the test runs as nobody for the time of the start.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::seteuid(65534), 0);
  }
  const Ended ended = h.run_main();
  if (root) {
    ASSERT_EQ(::seteuid(0), 0);
  }
  fs::permissions(h.dir.path(), fs::perms::owner_write, fs::perm_options::add);
  ASSERT_EQ(ended, Ended::kReturned);
  expect_report_around(h, "   Directorio de datos ", dir_end_and(h, "Permiso denegado."));
  EXPECT_EQ(files_of(h.dir.path()), before);
}

// The first start builds every index: on a watched console each "Creando índice" reaches
// the screen while its build runs (unwatched, only the screens of the waits are sent).
TEST(StartupProgress, IndexBuildsAreShownWhileTheyRun) {
  for (const bool watched : {true, false}) {
    SCOPED_TRACE(watched);
    ShellHarness h;
    h.term.keep_shots();
    h.con.set_progress(watched);
    h.term.key(key::kEnter);
    leave_through_salir(h.term);
    ASSERT_EQ(h.run_main(), Ended::kProgramEnd);
    for (const char* index : {"ARTIC.NT1", "CLIENTES.NT2", "ALBARAN.NT5", "DESGLOSE.NT4"}) {
      EXPECT_EQ(h.term.ever_seen(0, std::string("Creando índice ") + index), watched) << index;
    }
  }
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
