// The routines the main menu's options name, by upper-case name.  Each screen adds its
// entry point here (install_parts makes them the Session's routines); an option whose
// routine is not here is the run-time error "Rutina no definida", shown by the error
// handler, after which the menu goes on.

#include "masters/articles.h"
#include "masters/customers.h"
#include "printing/format_screen.h"
#include "printing/printer_screen.h"
#include "sales/delivery_notes.h"
#include "sales/invoices.h"
#include "shell/maintenance_screens.h"
#include "shell/menu.h"
#include "shell/params.h"
#include "stock/inventory.h"
#include "stock/journal.h"

namespace shell {

const std::map<std::string, MenuRoutine, std::less<>>& menu_routines() {
  static const std::map<std::string, MenuRoutine, std::less<>> routines = {
      {"ACT_ARTI", masters::ACT_ARTI},  // Almacén: the articles
      {"ACT_CLIE", masters::ACT_CLIE},  // Almacén: customers and suppliers
      {"ACT_FCON", sales::ACT_FCON},  // Facturación: customer invoices
      {"ACT_PCLI", sales::ACT_PCLI},  // Facturación: customer delivery notes
      {"ACT_PPRO", sales::ACT_PPRO},  // Facturación: supplier delivery notes
      {"ACT_INVE", stock::ACT_INVE},  // Facturación: inventory counts
      {"ACT_MOVI", stock::ACT_MOVI},  // Facturación: the movement journal
      {"ACT_FORM", printing::ACT_FORM},  // Utilidades: the document formats
      {"MAN_INDI", MAN_INDI},  // Utilidades: the index files built again
      {"MAN_BORR", MAN_BORR},  // Utilidades: the documents before a date removed
      {"ACT_IMPR", printing::ACT_IMPR},  // Instalación: the printers
      {"ACT_PARA", ACT_PARA},  // Instalación: the parameters
      {"FIN_PROG", FIN_PROG},  // Salir
  };
  return routines;
}

}  // namespace shell
