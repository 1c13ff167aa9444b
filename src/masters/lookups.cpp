/*
 * Validates account and article fields and serves their F1 look-up. When the field was left with
 * F1, the validator browses the master table, puts the chosen text into the keyboard buffer and
 * returns false, so the form stays in the field and reads that text as typed keys. Otherwise it
 * checks the code against the table. A guard taken on entry restores the selected work area on
 * each way out.
 */
#include "masters/lookups.h"

#include <string>

#include "data/catalogue.h"
#include "data/records.h"
#include "platform/base/cp850.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "ui/browser.h"
#include "ui/dialogs.h"
#include "ui/session.h"

namespace masters {
namespace {

using namespace base::literals;

// The field was left with F1: Enter, and the look-up request waiting (taken here).
bool take_lookup_request(ui::Session& s) {
  // Enter alone is an ordinary exit from the field; only Enter with the request behind it means
  // F1. The request is then removed, or the browser would read it as its first key.
  console::Keyboard& kb = s.keyboard();
  if (kb.last_key() != console::key::kEnter || kb.next_key() != ui::kLookupRequest) return false;
  kb.inkey(console::Wait::none());
  return true;
}

// Selects a master table by its alias, else by its usual work area.
table::WorkArea& select_master(ui::Session& s, std::string_view alias, int area) {
  if (table::WorkArea* a = s.tables().select(alias)) return *a;
  return s.tables().select(area);
}

// Browses the current table and types `typed` of the chosen record; true when one was chosen.
bool browse_and_type(ui::Session& s, std::string_view col1, std::string_view col2,
                     std::string_view title, int ind1, int ind2, std::string_view typed) {
  int INDICE = ind1;
  const ui::BrowseOutcome outcome = ui::ACT_BROW(s, INDICE, col1, col2, title, ind1, ind2);
  if (!outcome.chosen()) return false;
  table::WorkArea& area = s.tables().current();
  const expr::Expression e = area.compile(typed);
  // The text keeps its trailing blanks: the reference ARA-5 is typed as 15 characters, which
  // overwrites whatever the field held before.
  s.keyboard().stuff_text(area.eval(e).text_or_empty());
  return true;
}

}  // namespace

bool VENTIDAD(ui::Session& s, std::string_view code, const EntityCheck& options) {
  table::AreaGuard selected(s.tables());
  if (take_lookup_request(s)) {
    select_master(s, "CLIENTES", data::kAreaClientes);
    namespace col = data::columns;
    // The outcome is not needed: after Esc nothing was typed, and the false below leaves the field
    // as it was.
    browse_and_type(s, col::kEntityCode, col::kEntityName,
                    "     CODIGO      NOMBRE DE LA ENTIDAD ", 1, 2,
                    options.typed == Typed::kCode ? col::kEntityCode : col::kEntityName);
    return false;
  }
  if (!options.check) return true;
  const bool blank = base::rtrim(code).empty();
  if (blank && !options.allow_blank) return ui::ZOLERRORB(s, "La cuenta no puede estar en blanco");
  // The group is compared as a prefix: with group 430, code 430001 passes and 400001 is refused
  // before the table is searched.
  if (!base::rtrim(options.group).empty() && !blank &&
      base::compare_text(code, base::rtrim(options.group)) != 0) {
    return ui::ZOLERRORB(s, "El grupo de la cuenta no es correcto.\r\nDebe pertenecer al grupo: " +
                                options.group);
  }
  table::WorkArea& clientes = select_master(s, "CLIENTES", data::kAreaClientes);
  clientes.set_order(1);
  const bool found = clientes.seek(code);
  // The name is written before the existence check. A code that is not found leaves the table at
  // end of file, whose blank name clears the one shown earlier.
  if (options.row) {
    console::Screen& screen = s.screen();
    const std::string old = screen.set_color(s.palette(5, "N/W"));
    screen.write(*options.row, options.column, data::get(clientes, &data::ClientesRecord::NOMBRE));
    screen.set_color(old);
  }
  if (!blank && !found) {
    return ui::ZOLERRORB(s, "El código de entidad no existe.\r\nPulse <F1> para ver la lista."_cp);
  }
  return true;
}

bool VARTIC(ui::Session& s, std::string_view code, bool check, int order) {
  table::AreaGuard selected(s.tables());
  // Selected before the look-up because the browser works on the current table.
  table::WorkArea& artic = select_master(s, "ARTIC", data::kAreaArtic);
  if (take_lookup_request(s)) {
    namespace col = data::columns;
    if (order == 2) {
      browse_and_type(s, col::kArticleDescription, col::kNone, "     DESCRIPCION", 2, 0,
                      col::kArticleDescription);
    } else {
      browse_and_type(s, col::kArticleReference, col::kArticleDescription,
                      "Nº REFERENCIA          DESCRIPCION"_cp, 1, 2, col::kArticleReference);
    }
    return false;
  }
  if (check) {
    // The order decides what the code is matched with: in order 2 TORNILLO finds "Tornillo de
    // diez", as that index holds upper-case descriptions and the start of one is enough.
    artic.set_order(order);
    if (!artic.seek(code)) return ui::ZOLERRORB(s, "Código de artículo no válido."_cp);
  }
  return true;
}

}  // namespace masters
