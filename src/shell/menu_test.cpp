#include "shell/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/open_tables.h"
#include "data/upgrade.h"
#include "platform/base/errors.h"
#include "shell/params.h"
#include "shell/test_support.h"

namespace shell {
namespace {

namespace key = console::key;
using testing::ShellHarness;

TEST(MakeMenuPr, LaysTheTitlesOutWithAGapOfSeven) {
  MainMenu m = menu_definitions();
  MAKEMENUPR(m);
  ASSERT_EQ(m.entries.size(), 5u);
  const int columns[] = {1, 15, 33, 50, 68};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.entries[static_cast<std::size_t>(i)].column, columns[i]);
  EXPECT_EQ(base::cp850_to_utf8(m.entries[0].title), "Almacén");
  EXPECT_EQ(base::cp850_to_utf8(m.entries[0].description), " Actualizar Artículos y Entidades");
  EXPECT_EQ(m.entries[4].title, "Salir");
}

TEST(ShowSubmen, EachListFrameStandsWhereItBelongs) {
  struct Frame {
    int entry, bottom, left, right;
  };
  for (const Frame f : {Frame{1, 5, 1, 18}, Frame{2, 8, 15, 46}, Frame{3, 6, 33, 59},
                        Frame{4, 5, 50, 76}, Frame{5, 4, 53, 79}}) {
    ShellHarness h;
    MainMenu m = menu_definitions();
    MAKEMENUPR(m);
    h.s.screen().write(3, 0, std::string(80, 'x'));
    h.term.key(key::kEsc);
    EXPECT_EQ(SHOWSUBMEN(h.s, m, f.entry), 0);
    EXPECT_EQ(h.seen(2, f.left, 1), "┌") << f.entry;
    EXPECT_EQ(h.seen(2, f.right, 1), "┐") << f.entry;
    EXPECT_EQ(h.seen(f.bottom, f.left, 1), "└") << f.entry;
    EXPECT_EQ(h.seen(f.bottom, f.right, 1), "┘") << f.entry;
    EXPECT_EQ(h.seen(3, f.left - 1, 1), "x") << f.entry;
    EXPECT_EQ(h.seen(3, f.left, 1), "│") << f.entry;
    // The screen under it is back.
    EXPECT_EQ(h.term.text_at(3, 0, 80), std::string(80, 'x'));
  }
}

TEST(ShowSubmen, RightAndLeftLeaveTheListWithoutAChoice) {
  ShellHarness h;
  MainMenu m = menu_definitions();
  MAKEMENUPR(m);
  h.term.keys({key::kDown, key::kRight});
  EXPECT_EQ(SHOWSUBMEN(h.s, m, 2), 0);
  EXPECT_EQ(h.s.keyboard().last_key(), key::kRight);
  h.term.keys({key::kDown, key::kEnter});
  EXPECT_EQ(SHOWSUBMEN(h.s, m, 2), 2);
  h.term.keys({'4', key::kEnter});  // a character moves to the option beginning with it
  EXPECT_EQ(SHOWSUBMEN(h.s, m, 2), 4);
}

TEST(ShowMenu, WithoutOpenTablesOnlySalirCanBeChosen) {
  ShellHarness h;
  MainMenu m = menu_definitions();
  MAKEMENUPR(m);
  h.term.keys({'A', key::kEnter});
  EXPECT_EQ(SHOWMENU(h.s, m, 1), 5);
  EXPECT_EQ(h.seen(1, 1, 7), "Almacén");
  EXPECT_EQ(h.seen_attr(1, 1), testing::pair("W+/N"));
  h.term.key(key::kEsc);
  EXPECT_EQ(SHOWMENU(h.s, m, 1), 0);
}

// A running menu over open tables, with recording routines standing in for the screens.
class MainMenuRun : public ::testing::Test {
 protected:
  MainMenuRun() {
    h_.term.key('N');  // no colour
    data::ACTUALIZA(h_.s);
    LEE_PARAMS(h_.s);
    data::ABR_TODO(h_.s);
    for (const char* name : {"ACT_ARTI", "ACT_CLIE", "ACT_PPRO", "ACT_PCLI", "ACT_FORM",
                             "ACT_IMPR"}) {
      h_.s.hooks.routines[name] = [this, name](ui::Session& s) {
        ran_.push_back(name);
        EXPECT_TRUE(s.S_ABIERTOS);
        EXPECT_NE(s.tables().area(6), nullptr);
        EXPECT_NE(s.tables().area(33), nullptr);
      };
    }
  }
  // Salir and its confirmation, from a bar on any entry.
  void then_leave() { h_.term.keys({'S', key::kEnter, 'S'}); }
  bool run_menu() {
    const bool result = MENUPRIN(h_.s);
    EXPECT_EQ(h_.term.keys_left(), 0u);
    return result;
  }

  ShellHarness h_;
  std::vector<std::string> ran_;
};

TEST_F(MainMenuRun, DrawsTheBarBannerAndMessageLine) {
  then_leave();
  EXPECT_FALSE(run_menu());
  // The final screen is the menu background with the bar (the last pass drew it).
  EXPECT_EQ(h_.seen(0, 0, 71), "Elija una opción con <Flechas> ó Letra mayúscula. <Return> selecciona  ");
  EXPECT_EQ(h_.seen(18, 19, 29), "VELMORA (VERSION MONOUSUARIO)");
  EXPECT_EQ(h_.seen(4, 17, 1), "█");
  for (const auto& [col, title] : std::vector<std::pair<int, std::string>>{
           {1, "Almacén"}, {15, "Facturación"}, {33, "Utilidades"}, {50, "Instalación"}, {68, "Salir"}}) {
    EXPECT_EQ(h_.seen(1, col, static_cast<int>(base::utf8_to_cp850(title).size())), title);
  }
  EXPECT_EQ(h_.s.g.I_COLS, 80);
}

TEST_F(MainMenuRun, RightAndLeftWalkFromListToListWithWrap) {
  // Almacén, Right: Facturación's list opens; Enter takes its first option.
  h_.term.keys({key::kEnter, key::kRight, key::kEnter});
  // Almacén, Left wraps round to Salir's list... whose Right wraps to Almacén: option 2.
  h_.term.keys({'A', key::kLeft, key::kRight, key::kDown, key::kEnter});
  // Down on the bar opens the entry as Enter does.
  h_.term.keys({'U', key::kEsc, key::kDown, key::kEnter});
  then_leave();
  EXPECT_FALSE(run_menu());
  EXPECT_EQ(ran_, (std::vector<std::string>{"ACT_PPRO", "ACT_CLIE", "ACT_FORM"}));
}

TEST_F(MainMenuRun, EscOnTheBarDoesNothingAndTheBarStartsAgainOnTheFirstEntry) {
  // Facturación's list, Esc: back on the bar on Facturación; Enter opens it again.
  h_.term.keys({'F', key::kEsc, key::kEnter, key::kEnter});
  // Esc on the bar, twice: nothing happens; the bar is then on Almacén.
  h_.term.keys({key::kEsc, key::kEsc, key::kEnter, key::kEnter});
  then_leave();
  EXPECT_FALSE(run_menu());
  EXPECT_EQ(ran_, (std::vector<std::string>{"ACT_PPRO", "ACT_ARTI"}));
}

TEST_F(MainMenuRun, NoToTheQuestionReturnsToTheBarOnSalir) {
  h_.term.keys({'S', key::kEnter, 'N'});
  h_.term.keys({key::kEnter, key::kEnter, 'X', 's'});  // Salir still highlighted
  EXPECT_FALSE(run_menu());
  EXPECT_TRUE(ran_.empty());
  EXPECT_TRUE(shell_state(h_.s).FIN_MENU);
}

TEST_F(MainMenuRun, ARunTimeErrorInsideAnOptionReturnsToTheMenuWithTheTablesOpen) {
  h_.s.hooks.routines["ACT_ARTI"] = [](ui::Session&) {
    throw base::RuntimeError("BASE", 5, "Argumento incorrecto", "SUBSTR");
  };
  h_.term.keys({key::kEnter, key::kEnter, ' '});             // the error, its key
  h_.term.keys({key::kEnter, key::kDown, key::kEnter});       // Entidades runs
  h_.s.hooks.routines.erase("ACT_MOVI");  // an option whose routine is missing
  h_.term.keys({'F', key::kDown, key::kDown, key::kDown, key::kEnter, ' '});
  then_leave();
  EXPECT_FALSE(run_menu());
  EXPECT_EQ(ran_, (std::vector<std::string>{"ACT_CLIE"}));
  const std::string report = h_.report.str();
  EXPECT_NE(report.find("BASE/5  Argumento incorrecto: SUBSTR"), std::string::npos);
  EXPECT_NE(report.find("Rutina no definida: ACT_MOVI"), std::string::npos);
  EXPECT_NE(report.find("║ Llamado por MENUPRIN("), std::string::npos);
  EXPECT_TRUE(h_.s.S_ABIERTOS);
  EXPECT_NE(h_.s.tables().area(38), nullptr);
}

TEST_F(MainMenuRun, TheParameterScreenRedrawsTheBackgroundInTheNewColourMode) {
  // Instalación, Parámetros: down to "Mostrar Colores", S, F10, confirm.
  h_.term.keys({'I', key::kEnter});
  for (int i = 0; i < 13; ++i) h_.term.key(key::kDown);
  h_.term.keys({'S', key::kF10, 'S'});
  then_leave();
  EXPECT_FALSE(run_menu());
  EXPECT_TRUE(h_.s.g.S_COLOR);
  EXPECT_EQ(h_.seen_attr(0, 0), testing::pair("G/N"));      // message line, entry 6
  EXPECT_EQ(h_.seen_attr(5, 28), testing::pair("R+/W"));    // the banner's first letter
  EXPECT_EQ(h_.seen_attr(5, 48), testing::pair("B+/W"));    // the third
}

}  // namespace
}  // namespace shell
