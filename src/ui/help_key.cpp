#include "ui/help_key.h"

#include <string>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "platform/base/cp850.h"
#include "platform/base/scope.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "ui/browser.h"
#include "ui/dialogs.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace ui {
namespace {

using namespace base::literals;

constexpr std::string_view kHelpFile = "codigos.ext";

}  // namespace

bool HELPKEY(Session& s) {
  table::AreaGuard selected(s.tables());
  ColorGuard colour(s.screen());
  table::WorkArea* list = nullptr;
  try {
    list = &data::open_codes(s);
  } catch (const base::OpenError&) {
    ZOLERRORB(s, "No se puede abrir el fichero de "_cp + std::string(kHelpFile));
    return true;
  }
  const base::ScopeExit close([&s] { s.tables().close(data::kAreaCodigos); });
  if (s.help_key.last_record) list->go_to(*s.help_key.last_record);
  int INDICE = 0;
  const BrowseOutcome outcome =
      ACT_BROW(s, INDICE, "CODIGO", "NOMBRE", "CODIGO         EXPLICACION", 0, 0);
  if (outcome.chosen()) {
    s.help_key.last_record = list->recno();
    // Placeholders are typed in braces; a printer attribute code ("$N") is typed as it is,
    // since in braces it would be read as a placeholder and print nothing.
    const std::string code = base::rtrim(data::get(*list, &data::CodigosRecord::CODIGO));
    s.keyboard().stuff_text(code.starts_with('$') ? code : "{" + code + "}");
  }
  return true;
}

void install_help_key(Session& s) {
  s.text_view.editor_help = [](Session& session) { HELPKEY(session); };
}

}  // namespace ui
