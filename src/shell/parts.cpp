/*
 * Wires one Session by passing it to four installers in turn, then filling its name-to-routine map
 * directly.
 */
#include "shell/parts.h"

#include "backup/leaving.h"
#include "masters/address_labels.h"
#include "masters/article_listings.h"
#include "masters/entity_listings.h"
#include "printing/printers.h"
#include "shell/error_handler.h"
#include "shell/menu.h"
#include "ui/help_key.h"
#include "ui/session.h"

namespace shell {

void install_parts(ui::Session& s) {
  install_error_handler(s);
  printing::install_printing(s);
  ui::install_help_key(s);
  backup::install_leaving_copy(s);
  for (const auto& [name, routine] : menu_routines()) s.hooks.routines[name] = routine;
  // Assigned after the menu's loop, so these three win if a menu option ever carries the same
  // name.
  s.hooks.routines["LIS_CLIE"] = masters::LIS_CLIE;
  s.hooks.routines["ETI_CLIE"] = masters::ETI_CLIE;
  s.hooks.routines["LIS_ARTI"] = masters::LIS_ARTI;
}

}  // namespace shell
