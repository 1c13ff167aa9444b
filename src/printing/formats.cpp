/*
 * Loads the document formats into a list kept in the session state and serves them by their
 * position within a type. CARGFORM builds a new list and swaps it in whole, with read_format
 * letting it pass over a single unreadable text. SELFORMUL and CARGAFORMU both filter that list
 * through of_type, so a number from the first fits the second only for the same tipo and with no
 * reload in between.
 */
#include "printing/formats.h"

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/session.h"

namespace printing {

using namespace base::literals;

namespace {

// The formats of type `tipo`, in list order.
std::vector<const Format*> of_type(ui::Session& s, std::string_view tipo) {
  // The pointers lead into the session's own vector and are good only until CARGFORM replaces it.
  std::vector<const Format*> out;
  for (const Format& f : s.state<FormatList>().formats)
    if (f.TIPO == tipo) out.push_back(&f);
  return out;
}

// Closes area 91 when it goes out of scope.
class CloseFormul {
 public:
  explicit CloseFormul(ui::Session& s) : s_(s) {}
  ~CloseFormul() { s_.tables().close(data::kAreaFormul); }
  CloseFormul(const CloseFormul&) = delete;
  CloseFormul& operator=(const CloseFormul&) = delete;

 private:
  ui::Session& s_;
};

}  // namespace

bool CARGFORM(ui::Session& s) {
  ui::RoutineFrame frame(s, "CARGFORM");
  table::AreaGuard selected(s.tables());
  std::vector<Format> list;
  std::vector<std::string> damaged;  // names of the formats whose text cannot be read
  {
    // Declared after `selected` and in an inner block, so area 91 is closed before the error box
    // opens and before the guard ends.
    CloseFormul close(s);
    s.tables().select_number(data::kAreaFormul);
    data::ABR_FORM(s);
    table::WorkArea& a = s.tables().current();
    data::check_layout<data::FormulRecord>(a);
    a.set_order(1);
    for (a.go_top(); !a.eof(); a.skip(1)) {
      bool unreadable = false;
      const data::FormulRecord r = read_format(a, unreadable);
      if (unreadable) {
        damaged.push_back(base::trim(r.NOMBRE));
        continue;
      }
      list.push_back(Format{r.NOMBRE, r.TIPO, r.FORMUL, static_cast<int>(r.LINEAS)});
    }
  }
  // Reached only when the whole scan went through, since an exception leaves before the old list
  // is touched.
  s.state<FormatList>().formats = std::move(list);
  if (!damaged.empty()) {
    std::string names;
    for (const std::string& n : damaged) names += (names.empty() ? "" : ", ") + n;
    ui::ERROR(s, "El fichero de textos de los formularios (formul.dbt) está dañado: "_cp +
                     (damaged.size() == 1 ? "no se puede leer el formulario " : "no se pueden leer los formularios ") + names +
                     ".\r\nVuelva a escribir su texto en Utilidades -> 1. Formularios Documentos."_cp);
  }
  return true;
}

data::FormulRecord read_format(table::WorkArea& a, bool& damaged) {
  damaged = false;
  try {
    return data::read<data::FormulRecord>(a);
  } catch (const base::CorruptFileError&) {
    damaged = true;
    // The three fields are fetched one by one so that the memo is not read again; FORMUL keeps its
    // empty default. An error raised by these reads goes on to the caller.
    data::FormulRecord r;
    r.NOMBRE = data::get(a, &data::FormulRecord::NOMBRE);
    r.TIPO = data::get(a, &data::FormulRecord::TIPO);
    r.LINEAS = data::get(a, &data::FormulRecord::LINEAS);
    return r;
  }
}

int SELFORMUL(ui::Session& s, std::string_view tipo) {
  ui::RoutineFrame frame(s, "SELFORMUL");
  const std::vector<const Format*> formats = of_type(s, tipo);
  // With no format or just one the count is itself the answer, 0 or 1, and no list is shown.
  if (formats.size() <= 1) return static_cast<int>(formats.size());
  std::vector<std::string> names;
  for (const Format* f : formats) names.push_back(f->NOMBRE);
  return ui::ZOLPICK(s, names, 1, "Elija un tipo de formulario:");
}

std::string CARGAFORMU(ui::Session& s, int n, std::string_view tipo) {
  const std::vector<const Format*> formats = of_type(s, tipo);
  // Positions count from 1: with two formats, 2 takes index 1, while 0 and 3 give the empty text.
  if (n < 1 || n > static_cast<int>(formats.size())) return {};
  const Format& f = *formats[static_cast<size_t>(n - 1)];
  s.g.LINEASFORM = f.LINEAS;
  return f.FORMUL;
}

}  // namespace printing
