// The customer and supplier screen.  Tables: CLIENTES (area 6).  Owns the edit buffer
// XCUENTA ... XDTOFAC and NUEVO, NUMREC, INDICE, ULTTECLA, P_TECLA (CustomerScreen).

#include "masters/customers.h"

#include <array>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "masters/address_labels.h"
#include "masters/entity_listings.h"
#include "masters/screen_support.h"
#include "platform/base/cp850.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/workarea.h"
#include "ui/browser.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/session.h"

namespace masters {
namespace {

using namespace base::literals;
using console::key::kEsc;

constexpr int kArea = data::kAreaClientes;

table::WorkArea& select_area(ui::Session& s) { return masters::select_area(s, kArea); }

const std::array<Label, 14> kLabels = {{
    {4, 2, "Código:"},
    {4, 21, "Nombre:"},
    {5, 2, "Razón Social:"},
    {6, 2, "Dirección   :"},
    {7, 2, "Municipio   :"},
    {8, 2, "Código Post.:"},
    {9, 2, "Provincia   :"},
    {10, 2, "Teléfono    :"},
    {11, 2, "Fax         :"},
    {12, 2, "Telex       :"},
    {13, 2, "CIF/DNI     :"},
    {17, 2, "Forma de Pago:                                 Días de Pago:    y    "},
    {18, 2, "% Contado:    .    % 30 días:         % 60 días:         % 90 días:"},
    {20, 2, "Dto. Linea:    .   %    Dto. Pie:    .   %     Dto. Factura:    .   %"},
}};

struct Field {
  int row, col;
  const char* name;
  const char* picture;
};

// In the order of entry.
const std::array<Field, 21> kFields = {{
    {4, 10, "XCUENTA", "@!"},     {4, 29, "XNOMBRE", "@!"},    {5, 16, "XRASOCIAL", ""},
    {6, 16, "XDIREC", ""},        {7, 16, "XMUNICIPIO", ""},   {8, 16, "XCODPOST", "99999"},
    {9, 16, "XPROVIN", ""},       {10, 16, "XTELEF", "@!"},    {11, 16, "XFAX", "@!"},
    {12, 16, "XTELEX", "@!"},     {13, 16, "XCIF", "@!"},      {17, 16, "XFORMPAGO", "@!"},
    {17, 63, "XDPAGO_1", "99"},   {17, 68, "XDPAGO_2", "99"},  {18, 13, "XPCONTADO", "999.9"},
    {18, 32, "XP30DIAS", "999.9"}, {18, 51, "XP60DIAS", "999.9"}, {18, 70, "XP90DIAS", "999.9"},
    {20, 14, "XDTOLINEA", "999.9"}, {20, 36, "XDTOPIE", "999.9"}, {20, 63, "XDTOFAC", "999.9"},
}};

// The fields GRB_CLIE writes after CUENTA, in its order.
constexpr std::array<const char*, 20> kWritten = {
    "NOMBRE",   "CIF",      "DIREC",   "PROVIN",  "TELEF",   "MUNICIPIO", "CODPOST",
    "RASOCIAL", "FAX",      "TELEX",   "FORMPAGO", "DPAGO_1", "DPAGO_2",  "PCONTADO",
    "P30DIAS",  "P60DIAS",  "P90DIAS", "DTOLINEA", "DTOPIE",  "DTOFAC"};

std::string entity_code(const ui::Session& s, const base::Value& cuenta) {
  return base::padr(base::left(cuenta.text_or_empty(), s.g.S_MAXNIVEL), s.g.S_MAXNIVEL);
}

void show_command_help(ui::Session& s) {
  ui::PRINTMENS(s, "Pulse la función deseada. <F10> vuelve al menú principal."_cp);
  ui::BORFINAL(s);
  s.screen().write(23, 0, "   <RePág>/<AvPág> Ficha Anterior/Siguiente       <Intro> Editar Registro"_cp);
  s.screen().write(24, 0, "<F2> Listados  <F3> Altas  <F4> Bajas  <F7> Buscar  <F8> Etiquetas  <F10> Fin");
}

}  // namespace

void ACT_CLIE(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_CLIE");
  CustomerScreen scr;
  table::WorkArea& a = select_area(s);
  a.set_order(1);
  scr.INDICE = 1;
  scr.NUMREC = a.recno();
  CON_CLIE(s, scr);
}

void PAN_CLIE(ui::Session& s) {
  ui::RoutineFrame frame(s, "PAN_CLIE");
  ui::BORRAPAN(s);
  ui::CENTRAR(s, "FICHERO DE CLIENTES Y PROVEEDORES", 2);
  s.screen().set_color(s.palette(1));
  write_labels(s, kLabels);
  ui::CENTRAR(s, "Condiciones de pago para la facturación"_cp, 15);
}

void LEE_CLIE(ui::Session& s, CustomerScreen& scr) {
  table::WorkArea& a = select_area(s);
  for (const table::FieldDef& f : a.table().fields()) scr.x.set("X" + f.name, a.get(f.name));
  scr.x.set("XCUENTA", entity_code(s, a.get("CUENTA")));
  scr.NUMREC = a.recno();
}

void GET_CLIE(ui::Session& s, CustomerScreen& scr, bool edit) {
  ui::RoutineFrame frame(s, "GET_CLIE");
  console::Screen& screen = s.screen();
  if (edit) {
    ui::PRINTMENS(s, "Edite la ficha de la entidad. Pulse <F10> al acabar.");
    ui::BORFINAL(s);
    screen.write(24, 0, "<ESC> Anula ficha                            <F10> Acaba");
  }
  ui::CLEAR_GETS(s);
  screen.set_color(s.palette(5, "N/W"));
  for (const Field& f : kFields) {
    ui::Validation valid;
    if (edit && f.name == std::string_view("XCUENTA")) {
      valid = [&s, &scr](const base::Value& v, bool) { return VCUENTA(s, scr, v.text_or_empty()); };
    } else if (edit && f.name == std::string_view("XNOMBRE")) {
      valid = [&s](const base::Value& v, bool) { return VNOMBRE(s, v.text_or_empty()); };
    }
    ui::GET(s, f.row, f.col, scr.x, f.name, f.picture, std::move(valid));
  }
  if (!edit) {
    ui::CLEAR_GETS(s);
    return;
  }
  ui::FUNCION(s, {1, 10});
  ui::READ(s);
  ui::FUNCION(s);
  scr.P_TECLA = ui::ULTIMATEC(s);
  table::WorkArea& a = select_area(s);
  a.set_order(scr.INDICE);
  a.go_to(scr.NUMREC);
}

void GRB_CLIE(ui::Session& s, CustomerScreen& scr) {
  table::WorkArea& a = select_area(s);
  a.put("CUENTA", scr.x["XCUENTA"]);
  for (const char* name : kWritten) a.put(name, scr.x[std::string("X") + name]);
  s.tables().commit_all();
}

void BOR_CLIE(ui::Session& s, CustomerScreen& scr) {
  select_area(s);
  data::ZOLBORRAV(s, scr.x, scr.NUMREC, "X");
  scr.x.set("XCUENTA", base::space(s.g.S_MAXNIVEL));
}

void DEL_CLIE(ui::Session& s, CustomerScreen& scr) {
  ui::RoutineFrame frame(s, "DEL_CLIE");
  table::WorkArea& a = select_area(s);
  if (ui::CONFIRMA(s, "Confirme borrado de la entidad (S/N)", "SN") != "S") return;
  a.go_to(scr.NUMREC);
  // The empty screen after an abandoned addition stands on no record: nothing to delete.
  if (a.eof()) return;
  if (!data::RED_LOCK(s, true)) return;
  a.delete_record();
  s.tables().commit_all();
  a.skip(1);
  if (a.eof()) a.go_bottom();
  scr.NUMREC = a.recno();
}

bool BUS_CLIE(ui::Session& s, CustomerScreen& scr) {
  ui::RoutineFrame frame(s, "BUS_CLIE");
  select_area(s);
  const ui::BrowseOutcome out =
      ui::ACT_BROW(s, scr.INDICE, "substr(cuenta,1,s_maxnivel)", "nombre",
                   "     CODIGO      NOMBRE DE LA ENTIDAD ", 1, 2);
  return out.shown;
}

bool VCUENTA(ui::Session& s, CustomerScreen& scr, std::string_view code) {
  if (base::alltrim(code).empty()) {
    return ui::ZOLERRORB(s, "El código de entidad no puede estar en blanco."_cp);
  }
  table::WorkArea& a = select_area(s);
  a.set_order(1);
  const bool found = a.seek(code);
  if (found && (scr.NUEVO || a.recno() != scr.NUMREC)) {
    return ui::ZOLERRORB(s, "El código de entidad está duplicado"_cp);
  }
  return true;
}

bool VNOMBRE(ui::Session& s, std::string_view name) {
  if (base::alltrim(name).empty()) {
    return ui::ZOLERRORB(s, "El nombre de la entidad no puede estar en blanco.");
  }
  return true;
}

bool ANT_CONT(ui::Session& s) {
  table::WorkArea& a = s.tables().current();
  a.skip(-1);
  if (a.bof()) a.go_top();
  return true;
}

bool SIG_CONT(ui::Session& s) {
  table::WorkArea& a = s.tables().current();
  a.skip(1);
  if (a.eof()) a.go_bottom();
  return true;
}

void CON_CLIE(ui::Session& s, CustomerScreen& scr) {
  ui::RoutineFrame frame(s, "CON_CLIE");
  PAN_CLIE(s);
  for (;;) {
    table::WorkArea& a = select_area(s);
    scr.NUEVO = false;
    a.set_order(scr.INDICE);
    LEE_CLIE(s, scr);
    GET_CLIE(s, scr, false);
    show_command_help(s);
    scr.ULTTECLA = command_key(s);
    switch (scr.ULTTECLA) {
      case console::key::kPgUp:
        ANT_CONT(s);
        break;
      case console::key::kPgDn:
        SIG_CONT(s);
        break;
      case console::key::kF2:
        LIS_CLIE(s);
        select_area(s).go_to(scr.NUMREC);
        PAN_CLIE(s);
        break;
      case console::key::kF8:
        // The labels leave CLIENTES on the last entity they read: the screen shows it.
        ETI_CLIE(s);
        scr.NUMREC = select_area(s).recno();
        PAN_CLIE(s);
        break;
      case console::key::kF3:
        BOR_CLIE(s, scr);
        PAN_CLIE(s);
        scr.NUEVO = true;
        GET_CLIE(s, scr, true);
        if (scr.P_TECLA != kEsc && ui::CONFIRMA(s, "Confirme nueva ficha (S/N)", "SN") == "S") {
          select_area(s);
          data::LOCK_APPEN(s, true);
          GRB_CLIE(s, scr);
        }
        scr.NUEVO = false;
        break;
      case console::key::kF4:
        DEL_CLIE(s, scr);
        break;
      case console::key::kF7:
        BUS_CLIE(s, scr);
        PAN_CLIE(s);
        break;
      case console::key::kF10:
        return;
      case console::key::kEnter:
        if (!a.eof()) {
          scr.NUEVO = false;
          GET_CLIE(s, scr, true);
          if (scr.P_TECLA != kEsc) GRB_CLIE(s, scr);
        }
        break;
      default:
        break;
    }
  }
}

std::string FENTIDAD(ui::Session& s, std::string_view code) {
  if (base::alltrim(code).empty()) return base::space(30);
  ui::SelectedAreaGuard back(s);
  table::WorkArea& a = select_area(s);
  a.set_order(1);
  a.seek(code);
  return a.get("NOMBRE").text_or_empty();
}

std::string FPROVINCIA(std::string_view postcode, std::string_view town,
                       std::string_view province) {
  const std::string cp = base::alltrim(postcode);
  const std::string mu = base::alltrim(town);
  const std::string pr = base::alltrim(province);
  if (!cp.empty()) {
    if (!mu.empty()) return pr.empty() ? cp + "-" + mu : cp + "-" + mu + "," + pr;
    return pr.empty() ? cp : cp + "-" + pr;
  }
  if (!mu.empty()) return pr.empty() ? mu : mu + "," + pr;
  return pr;
}

}  // namespace masters
