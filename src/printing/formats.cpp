#include "printing/formats.h"

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "platform/table/workarea.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/session.h"

namespace printing {

namespace {

// The formats of type `tipo`, in list order.
std::vector<const Format*> of_type(ui::Session& s, std::string_view tipo) {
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
  {
    CloseFormul close(s);
    s.tables().select_number(data::kAreaFormul);
    data::ABR_FORM(s);
    table::WorkArea& a = s.tables().current();
    data::check_layout<data::FormulRecord>(a);
    a.set_order(1);
    for (a.go_top(); !a.eof(); a.skip(1)) {
      const data::FormulRecord r = data::read<data::FormulRecord>(a);
      list.push_back(Format{r.NOMBRE, r.TIPO, r.FORMUL, static_cast<int>(r.LINEAS)});
    }
  }
  s.state<FormatList>().formats = std::move(list);
  return true;
}

int SELFORMUL(ui::Session& s, std::string_view tipo) {
  ui::RoutineFrame frame(s, "SELFORMUL");
  const std::vector<const Format*> formats = of_type(s, tipo);
  if (formats.size() <= 1) return static_cast<int>(formats.size());
  std::vector<std::string> names;
  for (const Format* f : formats) names.push_back(f->NOMBRE);
  return ui::ZOLPICK(s, names, 1, "Elija un tipo de formulario:");
}

std::string CARGAFORMU(ui::Session& s, int n, std::string_view tipo) {
  const std::vector<const Format*> formats = of_type(s, tipo);
  if (n < 1 || n > static_cast<int>(formats.size())) return {};
  const Format& f = *formats[static_cast<size_t>(n - 1)];
  s.g.LINEASFORM = f.LINEAS;
  return f.FORMUL;
}

}  // namespace printing
