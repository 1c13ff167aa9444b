#include "shell/params.h"

#include <string>
#include <utility>
#include <string_view>

#include "data/catalogue.h"
#include "platform/base/cp850.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "shell/shell_state.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/edit_buffer.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace shell {

using namespace base::literals;

namespace {

constexpr std::string_view kParamsa = "paramsa";

table::WorkArea& open_paramsa(ui::Session& s) {
  return s.tables().use(data::kAreaParamsa, kParamsa);
}

// The company's postal code and a place: "28001-MADRID", or the place alone without a code.
std::string code_and_place(std::string_view code, std::string_view place) {
  const std::string c = base::alltrim(code);
  const std::string p = base::rtrim(place);
  return c.empty() ? p : c + "-" + p;
}

// One of the accepted answers of a one-character field.
ui::Validation one_of(std::string_view accepted) {
  return [accepted](const base::Value& v, bool) {
    return v.is_text() && v.text().size() == 1 && accepted.find(v.text()[0]) != std::string_view::npos;
  };
}

}  // namespace

bool CARGAPARAM(ui::Session& s) {
  table::WorkArea& a = s.tables().current();
  ui::Globals& g = s.g;
  g.S_MAXNIVEL = static_cast<int>(a.get("MAXNIVEL").number());
  if (g.S_MAXNIVEL == 0) {
    g.S_MAXNIVEL = 7;
    a.put("MAXNIVEL", base::Value(7));
  }
  // The text fields and the global each is copied to.
  static constexpr std::pair<std::string_view, std::string ui::Globals::*> kTexts[] = {
      {"NOMEMP", &ui::Globals::S_NOMEMP}, {"NOMEMP", &ui::Globals::XENOM},
      {"DIREMP", &ui::Globals::XEDIR},    {"LOCEMP", &ui::Globals::XELOC},
      {"CPEMP", &ui::Globals::XECP},      {"PROEMP", &ui::Globals::XEPRO},
      {"CIFEMP", &ui::Globals::XECIF},    {"TLFEMP", &ui::Globals::XETLF},
      {"GRPCLIE", &ui::Globals::S_GRPCLIE}, {"GRPPROV", &ui::Globals::S_GRPPROV},
      {"DEFTIPO", &ui::Globals::S_DEFTIPO}, {"IVAINC", &ui::Globals::S_IVAINC},
      {"SFACT", &ui::Globals::S_SFACT},   {"SPCLI", &ui::Globals::S_SPCLI},
      {"SPPRO", &ui::Globals::S_SPPRO},   {"SINVE", &ui::Globals::S_SINVE},
      {"DEFCLI", &ui::Globals::S_DEFCLI}};
  for (const auto& [field, global] : kTexts) g.*global = a.get(field).text();
  g.S_DEFIVA = a.get("DEFIVA").number();
  g.S_DEFREC = a.get("DEFREC").number();
  g.XECYL = code_and_place(g.XECP, g.XELOC);
  g.XECYP = code_and_place(g.XECP, g.XEPRO);
  return true;
}

void LEE_PARAMS(ui::Session& s) {
  ui::RoutineFrame frame(s, "LEE_PARAMS");
  table::Workspace& ws = s.tables();
  ws.set_deleted_hidden(false);
  table::WorkArea& a = open_paramsa(s);
  a.go_to(1);
  if (!a.eof() && a.deleted()) {
    bool colour = false;
    if (shell_state(s).colour_adapter) {
      colour = ui::YES_NO2(s, {"¿Tiene Monitor Color?"_cp}, 10, "Sí"_cp, "No");
    }
    a.recall();
    a.put("COLOR", base::Value(colour));
  }
  ws.set_deleted_hidden(true);
  s.g.S_COLOR = a.get("COLOR").logical();
  CARGAPARAM(s);
  s.g.I_DISPO = 1;
  if (!shell_state(s).colour_adapter) s.g.S_COLOR = false;
  ws.close(data::kAreaParamsa);
}

void ACT_PARA(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_PARA");
  table::WorkArea& a = open_paramsa(s);
  a.go_top();
  ui::EditBuffer x;
  const table::DbfFile& t = a.table();
  for (int i = 0; i < static_cast<int>(t.fields().size()); ++i) {
    const std::string& name = t.fields()[static_cast<std::size_t>(i)].name;
    if (name == "COLOR") {
      x.set(name, base::Value(a.get(i).logical() ? "S" : "N"));
    } else {
      x.set(name, a.get(i));
    }
  }

  console::Screen& screen = s.screen();
  ui::BORRAPAN(s);
  ui::CENTRAR(s, "PARAMETROS DE LA EMPRESA", 2);
  ui::BORFINAL(s);
  screen.write(23, 0, "Complete la información. Pulse <ESC> para cancelar."_cp);
  screen.write(24, 0, "Pulse <F10> para terminar cambios");

  screen.set_color(s.palette(1));
  ui::CLEAR_GETS(s);
  ui::SAY_GET(s, 3, 3, "Longitud de los códigos de entidad: "_cp, x, "MAXNIVEL", "9",
              ui::range_check(5, 8));
  ui::SAY_GET(s, 4, 3, "Nombre de la empresa       :", x, "NOMEMP");
  ui::SAY_GET(s, 5, 3, "Grupo de Clientes          :", x, "GRPCLIE", "@!");
  ui::SAY_GET(s, 6, 3, "Grupo de Proveedores       :", x, "GRPPROV", "@!");
  ui::SAY_GET(s, 7, 3, "Porcentaje IVA por defecto :", x, "DEFIVA", "99");
  ui::SAY_GET(s, 8, 3, "Porcentaje R/Ret defecto   :", x, "DEFREC", "999.9");
  ui::SAY_GET(s, 9, 3, "Tipo de factura por defecto:", x, "DEFTIPO", "!", one_of("12"));
  ui::SAY_GET(s, 10, 3, "IVA Incluido por defecto   :", x, "IVAINC", "!", one_of("SN"));
  ui::SAY_GET(s, 11, 3, "Serie por defecto para Facturas:", x, "SFACT", "!");
  ui::SAY_GET(s, 12, 3, "Serie por defecto para Albaranes Cliente  :", x, "SPCLI", "!");
  ui::SAY_GET(s, 13, 3, "Serie por defecto para Albaranes Proveedor:", x, "SPPRO", "!");
  ui::SAY_GET(s, 14, 3, "Serie por defecto para Notas de Inventario:", x, "SINVE", "!");
  ui::SAY_GET(s, 15, 3, "Cuenta por defecto para Facturas Contado  :", x, "DEFCLI", "@!");
  ui::SAY_GET(s, 16, 3, "Mostrar Colores (S/N)", x, "COLOR", "!", one_of("SN"));
  ui::SAY_GET(s, 18, 3, "Dirección:"_cp, x, "DIREMP");
  ui::SAY_GET(s, 19, 3, "Localidad:", x, "LOCEMP");
  const ui::GetField& cp = ui::SAY_GET(s, 20, 3, "Código Postal:"_cp, x, "CPEMP");
  ui::SAY_GET(s, 20, cp.col() + cp.width() + 1, "Provincia:", x, "PROEMP");
  const ui::GetField& cif = ui::SAY_GET(s, 21, 3, "CIF:", x, "CIFEMP");
  ui::SAY_GET(s, 21, cif.col() + cif.width() + 2, "Teléfono:"_cp, x, "TLFEMP");

  ui::FUNCION(s, {10});
  ui::READMODAL(s);
  ui::FUNCION(s);
  ui::CLEAR_GETS(s);
  const bool escaped = ui::ULTIMATEC(s) == console::key::kEsc;
  if (!escaped && ui::CONFIRMA(s, "Confirme modificaciones (S/N)", "SN") == "S") {
    for (const ui::EditBuffer::Entry& e : x.entries()) {
      if (e.name == "COLOR") {
        a.put(e.name, base::Value(e.value.text() == "S"));
      } else {
        a.put(e.name, e.value);
      }
    }
    s.g.S_COLOR = a.get("COLOR").logical();
    CARGAPARAM(s);
  }
  s.tables().close(data::kAreaParamsa);
}

}  // namespace shell
