/*
 * Runs the main menu: a bar of titles, a box of options under the chosen title, and the routine
 * named in the chosen option. MENUPRIN builds the menu once, lays out its columns with MAKEMENUPR,
 * then loops through SHOWMENU, SHOWSUBMEN and EJECSUBMEN until FIN_MENU is set. Each pass starts
 * by restoring the background image held in MenuRun, which wipes what the previous pass left on
 * the screen. Entry and option numbers count from 1, and 0 means nothing was chosen.
 */
#include "shell/menu.h"

#include <algorithm>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "shell/error_handler.h"
#include "shell/logo.h"
#include "shell/shell_state.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/key_binding.h"
#include "ui/kit.h"
#include "ui/keys.h"
#include "ui/session.h"
#include "ui/widgets.h"

namespace shell {

using namespace base::literals;
namespace key = console::key;

namespace {

constexpr int kBarRow = 1;
constexpr int kMessageRow = 24;

// Counts up to the first empty text, or to 10 at the most; options after an empty one are not
// reached.
int count_options(const std::vector<std::string>& options) {
  int n = 0;
  while (n < static_cast<int>(options.size()) && n < 10 &&
         !options[static_cast<std::size_t>(n)].empty()) {
    ++n;
  }
  return n;
}

// The shown text of an option: what stands before its "#".
std::string_view shown_text(std::string_view option) {
  // Without a "#", find returns npos and substr yields the whole text.
  return option.substr(0, option.find('#'));
}

}  // namespace

MainMenu menu_definitions() {
  MainMenu m;
  m.definitions = {"Almacén , Actualizar Artículos y Entidades"_cp,
                   "Facturación, Gestión de Albaranes y Facturación"_cp,
                   "Utilidades , Utilidades especiales del programa",
                   "Instalación, Instalación de opciones e impresoras"_cp,
                   "Salir , Salir del programa"};
  // Matched to the definitions by position, so both lists must keep the same order. The padding
  // before "#" matters: the first option's shown text sets the width of the box.
  m.options = {
      {"1. Artículos    #act_arti"_cp, "2. Entidades    #act_clie"},
      {"1. Albaranes de Proveedores   #act_ppro", "2. Albaranes de Clientes      #act_pcli",
       "3. Introducir Inventarios     #act_inve", "4. Diario de Movimientos      #act_movi",
       "5. Facturas de Clientes       #act_fcon"},
      {"1. Formularios Documentos#act_form", "2. Reconstruir Indices   #man_indi",
       "3. Borrar información    #man_borr"_cp},
      {"4. Parámetros            #ACT_PARA"_cp, "5. Impresoras            #act_impr"},
      {"1. Salir del Programa    #fin_prog"},
  };
  return m;
}

void MAKEMENUPR(MainMenu& menu) {
  menu.entries.clear();
  int total = 0;
  for (const std::string& def : menu.definitions) {
    const auto comma = def.find(',');
    MenuEntry e;
    // Without a comma the whole definition becomes the title, as substr accepts npos as a length.
    e.title = base::rtrim(std::string_view(def).substr(0, comma));
    e.description = comma == std::string::npos ? std::string() : def.substr(comma + 1);
    e.length = static_cast<int>(e.title.size());
    total += e.length;
    menu.entries.push_back(std::move(e));
  }
  if (menu.entries.empty()) return;
  // Shares the free columns out evenly, at least one per gap. The titles here take 7+11+10+11+5 =
  // 44, so with 80 columns the gap is 36/5 = 7 and the titles start at 1, 15, 33, 50 and 68. The
  // return above keeps an empty menu from dividing by zero.
  const int gap = std::max(1, (console::kCols - total) / static_cast<int>(menu.entries.size()));
  int column = 1;
  for (MenuEntry& e : menu.entries) {
    e.column = column;
    column += e.length + gap;
  }
}

int SHOWMENU(ui::Session& s, const MainMenu& menu, int entry) {
  ui::RoutineFrame frame(s, "SHOWMENU");
  console::Screen& screen = s.screen();
  screen.set_color(s.palette(2, "W+/N,N/W"));
  screen.clear(kBarRow, 0, kBarRow, console::kCols - 1);
  screen.set_cursor(kBarRow, 0);
  ui::MenuOptions options;
  options.message_row = kMessageRow;
  options.centre_message = true;
  const int count = static_cast<int>(menu.entries.size());
  if (s.S_ABIERTOS) {
    std::vector<ui::MenuPrompt> prompts;
    for (const MenuEntry& e : menu.entries) {
      prompts.push_back({kBarRow, e.column, e.title, e.description});
    }
    // Down opens the highlighted entry, as Enter does.
    ui::KeyBinding down(s, key::kDown, [&s](const console::HotKeyContext&) { ui::RETURNPROC(s); });
    // An entry of 0, as on the first pass, becomes 1. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires. The Down binding stays in scope
    // until the choice is made.
    return ui::light_bar_menu(s, prompts, std::clamp(entry, 1, std::max(count, 1)), options);
  }
  // Before the tables are open only "Salir" (the last entry) can be chosen.
  for (int i = 0; i + 1 < count; ++i) {
    const MenuEntry& e = menu.entries[static_cast<std::size_t>(i)];
    const std::string keep = screen.set_color(s.palette(8, "W+/N"));
    screen.write(kBarRow, e.column, e.title);
    screen.set_color(keep);
  }
  if (count == 0) return 0;
  const MenuEntry& last = menu.entries.back();
  const std::vector<ui::MenuPrompt> salir = {{kBarRow, last.column, last.title, last.description}};
  // The one-prompt menu numbers "Salir" as 1; it is turned into its place on the full bar, here 5,
  // so the caller can index the options the same way in both modes.
  return ui::light_bar_menu(s, salir, 1, options) == 0 ? 0 : count;
}

// Needs the columns set by MAKEMENUPR, since the box is placed under the title of the entry.
int SHOWSUBMEN(ui::Session& s, const MainMenu& menu, int entry) {
  ui::RoutineFrame frame(s, "SHOWSUBMEN");
  if (entry < 1 || entry > static_cast<int>(menu.options.size())) return 0;
  const std::vector<std::string>& options = menu.options[static_cast<std::size_t>(entry - 1)];
  const int count = count_options(options);
  if (count == 0) return 0;
  const int w = static_cast<int>(shown_text(options[0]).size());
  const int title_col = menu.entries[static_cast<std::size_t>(entry - 1)].column;
  // Moves the box left when its right border would pass the last column. For "Salir", at column 68
  // with a 25-wide text and 80 columns, min(69, 54) gives 54 and the border falls on 79.
  const int c = std::min(title_col + 1, console::kCols - w - 1);
  console::Screen& screen = s.screen();
  // Saves the same rectangle that the box covers, border included, before it is drawn over.
  ui::RestoreGuard under(screen, screen.save(2, c - 1, 3 + count, c + w));
  screen.box(2, c - 1, 3 + count, c + w, console::kFrameSingle, ' ');
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i) {
    // Texts longer than the first option are cut to its width, so they fit inside the frame.
    items.emplace_back(shown_text(options[static_cast<std::size_t>(i)]).substr(0, static_cast<std::size_t>(w)));
  }
  ui::ListOptions list;
  // Lets Left and Right leave the list; MENUPRIN then looks at the last key to move to the
  // neighbouring entry.
  list.side = ui::SideKeys::kLeave;
  return ui::list_chooser(s, 3, c, 2 + count, c + w - 1, items, list);
}

void menu_background(ui::Session& s, MenuRun& run) {
  console::Screen& screen = s.screen();
  screen.set_color("");
  screen.clear();
  ui::CLEAR_GETS(s);
  ZOL_LOGO(s);
  ui::MENSAJE(s, "Elija una opción con <Flechas> ó Letra mayúscula. <Return> selecciona "_cp,
              s.palette(6));
  // Must come last: the image has to hold the finished logo and message, as the loop restores it
  // without drawing them again.
  run.ZOLMENUPAN = screen.save();
}

void EJECSUBMEN(ui::Session& s, MenuRun& run, std::string_view option) {
  ui::RoutineFrame frame(s, "EJECSUBMEN");
  const auto hash = option.find('#');
  // "1. Artículos    #act_arti" gives "ACT_ARTI"; an option without "#" gives an empty name.
  const std::string name =
      base::upper(base::alltrim(hash == std::string_view::npos ? std::string_view() : option.substr(hash + 1)));
  s.run_routine(name);
  // Draws and saves the background again after ACT_PARA, so later passes restore an image made
  // with the current colour flag and palette.
  if (base::upper(option).find("ACT_PARA") != std::string::npos) menu_background(s, run);
}

bool MENUPRIN(ui::Session& s) {
  ui::RoutineFrame frame(s, "MENUPRIN");
  MenuRun run{menu_definitions(), {}};
  MAKEMENUPR(run.menu);
  // Both flags are cleared before the loop, so values left by an earlier run neither end this one
  // at once nor become its result.
  shell_state(s).FIN_MENU = false;
  shell_state(s).FIN_FLAG = false;
  int last = 0;
  menu_background(s, run);
  while (!shell_state(s).FIN_MENU) {
    s.g.I_COLS = 80;
    s.screen().restore(run.ZOLMENUPAN);
    ui::CLEAR_GETS(s);
    const int entry = SHOWMENU(s, run.menu, last);
    // Keeps the bar on the entry last used; after Esc it is 0, which puts the bar back on the
    // first entry.
    last = entry;
    if (entry == 0) continue;  // Esc on the bar does nothing
    protected_block(s, [&] {
      const int option = SHOWSUBMEN(s, run.menu, entry);
      if (option > 0) {
        EJECSUBMEN(s, run, run.menu.options[static_cast<std::size_t>(entry - 1)]
                               [static_cast<std::size_t>(option - 1)]);
      }
      const int k = s.keyboard().last_key();
      // The arrow moves the bar from the remembered entry and the Enter opens its neighbour: Right
      // in the box of entry 2 brings up the box of entry 3.
      if (k == key::kRight || k == key::kLeft) s.keyboard().stuff({k, key::kEnter});
    });
  }
  return shell_state(s).FIN_FLAG;
}

// Only sets the flags; the loop in MENUPRIN ends when it next tests FIN_MENU. With another answer
// neither flag changes and the menu goes on.
void FIN_PROG(ui::Session& s) {
  if (ui::CONFIRMA(s, "Finalizar ejecución del programa ? (S/N)"_cp, "SN") == "S") {
    shell_state(s).FIN_FLAG = false;
    shell_state(s).FIN_MENU = true;
  }
}

}  // namespace shell
