#include "ui/help_key.h"

#include <string>

#include "platform/base/cp850.h"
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

// Closes the list's area when it goes out of scope.
class CloseArea {
 public:
  CloseArea(Session& s, int area) : s_(s), area_(area) {}
  ~CloseArea() { s_.tables().close(area_); }
  CloseArea(const CloseArea&) = delete;
  CloseArea& operator=(const CloseArea&) = delete;

 private:
  Session& s_;
  int area_;
};

}  // namespace

bool HELPKEY(Session& s) {
  table::AreaGuard selected(s.tables());
  ColorGuard colour(s.screen());
  table::WorkArea* list = nullptr;
  try {
    list = &s.tables().use(kAreaHelpCodes, kHelpFile);
  } catch (const base::OpenError&) {
    ZOLERRORB(s, "No se puede abrir el fichero de "_cp + std::string(kHelpFile));
    return true;
  }
  CloseArea close(s, kAreaHelpCodes);
  if (s.help_key.last_record) list->go_to(*s.help_key.last_record);
  int INDICE = 0;
  const BrowseOutcome outcome =
      ACT_BROW(s, INDICE, "CODIGO", "NOMBRE", "CODIGO         EXPLICACION", 0, 0);
  if (outcome.chosen()) {
    s.help_key.last_record = list->recno();
    // Placeholders are typed in braces; a printer attribute code ("$N") is typed as it is,
    // since in braces it would be read as a placeholder and print nothing.
    const std::string code = base::rtrim(list->get("CODIGO").text_or_empty());
    s.keyboard().stuff_text(code.starts_with('$') ? code : "{" + code + "}");
  }
  return true;
}

void install_help_key(Session& s) {
  s.text_view.editor_help = [](Session& session) { HELPKEY(session); };
}

}  // namespace ui
