// What the data layer reports, as the screen shows it: the message line, the wait box, the
// missing-file screen, the fatal end and the question.

#include "ui/screen_reporter.h"

#include <gtest/gtest.h>

#include "platform/base/cp850.h"
#include "platform/base/text.h"
#include "platform/console/color.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "ui/dialogs.h"
#include "ui/fin_error.h"
#include "ui/session.h"

namespace ui {
namespace {

using namespace base::literals;

class ScreenReporterTest : public ::testing::Test {
 protected:
  ScreenReporterTest() { s_.kit.wipe_pause = [](int) {}; }
  static console::Attr pair(std::string_view text) { return *console::parse_color_pair(text); }
  std::string text(int row, int col, int len) {
    return base::cp850_to_utf8(s_.screen().text_at(row, col, len));
  }

  console::HeadlessBackend term_;
  console::Console con_{term_};
  Session s_{con_, "no-data-directory"};
};

TEST_F(ScreenReporterTest, TheSessionIsTheStoreAndReportsOnTheScreen) {
  EXPECT_NE(dynamic_cast<ScreenReporter*>(&s_.reporter()), nullptr);
  s_.g.S_COLOR = true;
  s_.reporter().message("Creando índice CLIENTES.NT1"_cp);
  EXPECT_EQ(text(0, 0, 80), "Creando índice CLIENTES.NT1" + std::string(80 - 27, ' '));
  EXPECT_EQ(s_.screen().cell(0, 0).attr, pair("G/N"));  // entry 6 of colour mode
}

TEST_F(ScreenReporterTest, TheWaitBoxStaysUntilRemoved) {
  s_.reporter().wait_on({"Se están actualizando los ficheros."_cp, "Espere un momento por favor..."});
  EXPECT_EQ(s_.kit.waits.size(), 1u);
  bool shown = false;
  for (int row = 0; row < 25; ++row) {
    shown = shown || base::cp850_to_utf8(s_.screen().row_text(row)).find(
                         "Se están actualizando los ficheros.") != std::string::npos;
  }
  EXPECT_TRUE(shown);
  s_.reporter().wait_off();
  EXPECT_TRUE(s_.kit.waits.empty());
}

TEST_F(ScreenReporterTest, MissingFileScreenEndsTheProgram) {
  s_.g.S_COLOR = true;
  EXPECT_THROW(s_.reporter().missing_file("CLIENTES.DBF"), ProgramEnd);
  EXPECT_EQ(text(10, 10, 44), "No se puede abrir el fichero de CLIENTES.DBF");
  EXPECT_EQ(s_.screen().cell(10, 10).attr, pair("W/R"));
  EXPECT_EQ(text(12, 21, 37), "Verifique la instalación del programa");
  EXPECT_EQ(s_.screen().cell(12, 21).attr, pair("W/B"));
}

TEST_F(ScreenReporterTest, FatalEndGoesToTheEntryAndTheQuestionTakesSOrN) {
  try {
    s_.reporter().fatal({"Error durante la actualización. No se ejecuto comando DOS"_cp});
    FAIL() << "returned";
  } catch (const FinError& e) {
    ASSERT_EQ(e.lines.size(), 1u);
  }
  term_.keys({'x', 's'});
  EXPECT_TRUE(s_.reporter().confirm({"¿Guardar los registros completos y seguir? (S/N)"_cp}));
  term_.keys({'n'});
  EXPECT_FALSE(s_.reporter().confirm({"¿Seguir? (S/N)"_cp}));
}

// A line of the question longer than the box can hold (the table engine's account of a
// damage) is broken at its blanks, as wide as the question's other lines: nothing of it is
// cut off at the edge of the screen.
TEST_F(ScreenReporterTest, AQuestionLineTooLongForTheScreenIsBrokenNotCut) {
  term_.keep_shots();
  term_.keys({'s'});
  const std::string damage =
      "la cabecera indica 120 registros y el fichero solo tiene 98 completos (el siguiente "
      "está cortado)."_cp;
  const std::vector<std::string> lines = {
      "El fichero ARTIC.DBF está dañado:"_cp, damage,
      "Se pueden guardar los 98 registros completos en un fichero nuevo;",
      "¿Guardar los registros completos y seguir? (S/N)"_cp};
  EXPECT_TRUE(s_.reporter().confirm(lines));
  ASSERT_FALSE(term_.shots().empty());
  const console::Screen& shot = term_.shots().back();
  std::string shown;
  int box_left = 80;  // the frame's column (the rows start with blanks: bytes are columns)
  for (int r = 0; r < console::kRows; ++r) {
    const std::string row = base::cp850_to_utf8(shot.row_text(r));
    const std::size_t a = row.find("║"), b = row.rfind("║");
    if (a == std::string::npos || a == b) continue;
    shown += base::alltrim(row.substr(a + 3, b - a - 3)) + " ";
    box_left = std::min(box_left, static_cast<int>(a));
  }
  EXPECT_NE(shown.find(base::cp850_to_utf8(damage)), std::string::npos) << shown;
  EXPECT_GT(box_left, 0);  // the box no wider than the other lines need
}

TEST_F(ScreenReporterTest, DataRoutinesAreNamedInTheCallChain) {
  {
    data::Routine frame(s_, "ABR_TODO");
    EXPECT_EQ(PROCNAME(s_, 0), "ABR_TODO");
  }
  EXPECT_EQ(PROCNAME(s_, 0), "");
}

}  // namespace
}  // namespace ui
