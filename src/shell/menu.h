#ifndef SHELL_MENU_H
#define SHELL_MENU_H

// The main menu: a bar on row 1 with five entries, each opening a pull-down list of options
// whose texts name the routine they run ("1. Artículos    #act_arti").  Every option runs in
// a protected block, so a run-time error lands back on the bar with the tables open.  The
// menu ends only through "Salir".
//
// The routines are found by name, without regard to case, among the Session's routines
// (Session::hooks.routines), which install_parts fills from the program's own table
// (menu_routines.cpp, where each screen adds its entry).  A name that is not there is the
// run-time error "Rutina no definida".

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/screen.h"

namespace ui {
class Session;
}

namespace shell {

// One bar entry: the text after the first comma of its definition (leading blank kept), the
// text before it (trailing blanks removed), the title's length and the column it stands at.
struct MenuEntry {
  std::string description;
  std::string title;
  int length = 0;
  int column = 0;
};

struct MainMenu {
  std::vector<std::string> definitions;           // "Almacén , Actualizar Artículos ..."
  std::vector<MenuEntry> entries;                 // filled by MAKEMENUPR
  std::vector<std::vector<std::string>> options;  // per entry; "" ends a list
};

// The menu as the program defines it (CP850).
MainMenu menu_definitions();

// Splits the definitions into the entries and lays the bar out: the gap between titles is
// (80 - sum of title lengths) / entries, at least 1; the first title at column 1.
void MAKEMENUPR(MainMenu& menu);

// The bar, entry `entry` highlighted (0 counts as 1): returns the chosen entry, 0 on Esc.
// With the working tables open every title is a prompt (Down opens the highlighted entry,
// as Enter); otherwise only "Salir" is, the others shown inactive.
int SHOWMENU(ui::Session& s, const MainMenu& menu, int entry);

// The pull-down list of `entry` in a single box from row 2; returns the option chosen or 0
// (Esc, Left, Right).
int SHOWSUBMEN(ui::Session& s, const MainMenu& menu, int entry);

// What one run of the menu keeps: the menu and the saved background (banner and message
// line).
struct MenuRun {
  MainMenu menu;
  console::SavedRegion ZOLMENUPAN;
};

// Draws the background: default colour, cleared screen, no pending fields, the banner and
// the message line; saves it in `run`.
void menu_background(ui::Session& s, MenuRun& run);

// Runs the routine named after the first "#" of `option`; after the parameter screen the
// background is drawn and saved again (the colour mode may have changed).
void EJECSUBMEN(ui::Session& s, MenuRun& run, std::string_view option);

// The main menu until "Salir" is confirmed; returns FIN_FLAG (false then).
bool MENUPRIN(ui::Session& s);

// "Salir": "Finalizar ejecución del programa ? (S/N)"; "S" ends the menu loop.
void FIN_PROG(ui::Session& s);

// The program's own routines by upper-case name.
using MenuRoutine = std::function<void(ui::Session&)>;
const std::map<std::string, MenuRoutine, std::less<>>& menu_routines();

}  // namespace shell

#endif
