/*
 * Hands one Session to three installers, then copies the menu's routines into its map, replacing
 * any entry of the same name.
 */
#include "shell/program.h"

#include "printing/printers.h"
#include "shell/error_handler.h"
#include "shell/menu.h"
#include "ui/help_key.h"
#include "ui/session.h"

namespace shell {

void install_program(ui::Session& s) {
  install_error_handler(s);
  printing::install_printing(s);
  ui::install_help_key(s);
  for (const auto& [name, routine] : menu_routines()) s.hooks.routines[name] = routine;
}

}  // namespace shell
