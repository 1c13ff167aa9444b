#include "shell/parts.h"

#include "backup/leaving.h"
#include "printing/printers.h"
#include "ui/help_key.h"
#include "ui/session.h"

namespace shell {

void install_parts(ui::Session& s) {
  printing::install_printing(s);
  ui::install_help_key(s);
  backup::install_leaving_copy(s);
}

}  // namespace shell
