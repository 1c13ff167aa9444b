/*
 * Gives the document routines their tables as work areas matched to a record type, and builds the
 * key that identifies a document. The accessors rest on two templates: checked_if hands back
 * nullptr for a closed table, and checked turns that into an error. Only select_albaran changes
 * the selected area.
 */
#include "sales/document_work.h"

#include "data/catalogue.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "ui/session.h"

namespace sales {
namespace {

// The area `n` checked against record R.  The open routines check the working tables when
// they open them; a table opened some other way is checked here, once.
template <class R>
table::WorkArea* checked_if(ui::Session& s, int n) {
  table::WorkArea* a = s.tables().area(n);
  // Layouts are compared by address, so an area already carrying R's layout skips the full check.
  if (a != nullptr && a->layout() != static_cast<const void*>(&R::layout()))
    data::check_layout<R>(*a);
  return a;
}

template <class R>
table::WorkArea& checked(ui::Session& s, int n) {
  table::WorkArea* a = checked_if<R>(s, n);
  if (a == nullptr)
    throw base::RuntimeError("BASE", 1003, "Tabla no abierta", "area " + std::to_string(n));
  return *a;
}

}  // namespace

std::string document_key(DocumentKind kind, std::string_view series, double number) {
  // Fixed widths keep numbers in numeric order within a series: invoice F 2 gives "4F     2",
  // which sorts before "4F    10". An empty series becomes one blank.
  return kind_text(kind) + base::padr(series, 1) + base::str(number, 6);
}

RememberedNotes& remembered_notes(ui::Session& s) { return s.state<RememberedNotes>(); }

table::WorkArea& albaran_area(ui::Session& s) {
  return checked<data::AlbaranRecord>(s, data::kAreaAlbaran);
}
table::WorkArea& desglose_area(ui::Session& s) {
  return checked<data::DesgloseRecord>(s, data::kAreaDesglose);
}
table::WorkArea& dtemp_area(ui::Session& s) {
  return checked<data::DtempRecord>(s, data::kAreaDtemp);
}
table::WorkArea& clientes_area(ui::Session& s) {
  return checked<data::ClientesRecord>(s, data::kAreaClientes);
}
table::WorkArea& artic_area(ui::Session& s) {
  return checked<data::ArticRecord>(s, data::kAreaArtic);
}
table::WorkArea* artic_area_if(ui::Session& s) {
  return checked_if<data::ArticRecord>(s, data::kAreaArtic);
}
table::WorkArea* desglose_area_if(ui::Session& s) {
  return checked_if<data::DesgloseRecord>(s, data::kAreaDesglose);
}

table::WorkArea& select_albaran(ui::Session& s) {
  // Reached before selecting, so a closed ALBARAN throws with the previous selection intact.
  table::WorkArea& a = albaran_area(s);
  s.tables().select(data::kAreaAlbaran);
  return a;
}

}  // namespace sales
