/*
 * Moves one stored record of company settings into the session's globals, at start-up and after an
 * edit. LEE_PARAMS opens the table, settles the colour answer on a first run, and hands over to
 * CARGAPARAM, which fills the globals from whichever work area is current. ACT_PARA works on a
 * separate set of edit copies: edit_params fills them from the keyboard, VAL_PARA checks them
 * again, and only a confirmed save carries them to the record and then, through CARGAPARAM again,
 * to the globals. Both entry points open the table themselves and close it when done, so
 * CARGAPARAM has to run between those two steps.
 */
#include "shell/params.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "platform/base/cp850.h"
#include "platform/base/text.h"
#include "platform/table/transaction.h"
#include "platform/table/workarea.h"
#include "shell/shell_state.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/saving.h"
#include "ui/session.h"

namespace shell {

using namespace base::literals;
using data::ParamsaRecord;
using R = data::ParamsaRecord;

namespace {

// The company's postal code and a place: "28001-MADRID", or the place alone without a code.
std::string code_and_place(std::string_view code, std::string_view place) {
  // The code is trimmed on both sides but the place only on the right, so " 8001" and "BARCELONA"
  // give "8001-BARCELONA". A code with a blank place keeps its dash: "8001-".
  const std::string c = base::alltrim(code);
  const std::string p = base::rtrim(place);
  return c.empty() ? p : c + "-" + p;
}

// One of the accepted answers of a one-character field.
bool one_of(const base::Value& v, std::string_view accepted) {
  // The length test comes before text()[0], so an empty text is refused rather than indexed.
  return v.is_text() && v.text().size() == 1 && accepted.find(v.text()[0]) != std::string_view::npos;
}
// The same test packed as a field validation. It ignores the "changed" flag, so an untouched value
// is tested too. The lambda keeps only a view of the accepted characters, so they must outlive the
// form; the callers here pass string literals.
ui::Validation one_of(std::string_view accepted) {
  return [accepted](const base::Value& v, bool) { return one_of(v, accepted); };
}

// The edit copies of the parameter screen, one per field of the record ("S"/"N" for the
// colour mode).
struct ParamsWork {
  base::Value XMAXNIVEL, XNOMEMP, XDIREMP, XLOCEMP, XCPEMP, XPROEMP, XCIFEMP, XTLFEMP, XGRPCLIE,
      XGRPPROV, XDEFIVA, XDEFREC, XDEFTIPO, XIVAINC, XSFACT, XSPCLI, XSPPRO, XSINVE, XDEFCLI,
      XCOLOR;
};
using W = ParamsWork;

// Ties an edit copy to its record field, so that loading and storing run over the same table and
// cannot drift apart.
struct Copy {
  base::Value W::*x;
  data::Member<R> field;
};
// XCOLOR has no row here: the record holds a bool and the form a letter, so ACT_PARA converts it
// by hand in both directions. A new field of the form needs a row here, or its edits never reach
// the record.
const std::array<Copy, 19> kCopies = {{
    {&W::XMAXNIVEL, &R::MAXNIVEL}, {&W::XNOMEMP, &R::NOMEMP},   {&W::XDIREMP, &R::DIREMP},
    {&W::XLOCEMP, &R::LOCEMP},     {&W::XCPEMP, &R::CPEMP},     {&W::XPROEMP, &R::PROEMP},
    {&W::XCIFEMP, &R::CIFEMP},     {&W::XTLFEMP, &R::TLFEMP},   {&W::XGRPCLIE, &R::GRPCLIE},
    {&W::XGRPPROV, &R::GRPPROV},   {&W::XDEFIVA, &R::DEFIVA},   {&W::XDEFREC, &R::DEFREC},
    {&W::XDEFTIPO, &R::DEFTIPO},   {&W::XIVAINC, &R::IVAINC},   {&W::XSFACT, &R::SFACT},
    {&W::XSPCLI, &R::SPCLI},       {&W::XSPPRO, &R::SPPRO},     {&W::XSINVE, &R::SINVE},
    {&W::XDEFCLI, &R::DEFCLI},
}};

// The length of the longest entity code on file (0 when there is none, or the table is not
// open).
int longest_entity_code(ui::Session& s) {
  table::WorkArea* a = s.tables().area(data::kAreaClientes);
  if (a == nullptr) return 0;
  table::AreaGuard back(s.tables(), *a);
  std::size_t longest = 0;
  for (a->go_top(); !a->eof(); a->skip(1)) {
    // Trailing blanks do not count: "40001" padded to a wider field still measures 5.
    longest = std::max(longest, base::rtrim(data::get(*a, &data::ClientesRecord::CUENTA)).size());
  }
  return static_cast<int>(longest);
}

// A code length shorter than the codes on file: every screen keeps the first S_MAXNIVEL
// characters of a code and writes them back, so the codes of what is saved afterwards would
// be cut.  Refused with the reason.
bool shorter_than_the_codes(ui::Session& s, double maxnivel, int longest) {
  // True means refused, the opposite sense to VAL_PARA. With 7 as the longest code, 6 is refused
  // and 7 passes; with no codes on file longest is 0 and nothing is refused here.
  if (maxnivel >= longest) return false;
  const std::string n = std::to_string(longest);
  ui::ZOLERRORB(s, "La longitud no puede ser menor que "_cp + n +
                       ": hay entidades con códigos de "_cp + n + " caracteres."_cp);
  return true;
}

// The restricted fields once more before a save (leaving a field with Up skips its check):
// the first one refused is named in the error box.
bool VAL_PARA(ui::Session& s, const ParamsWork& x, int longest_code) {
  // A value that holds no number counts as 0 and so fails the range test below.
  const double maxnivel = x.XMAXNIVEL.number_or_zero();
  if (maxnivel < 5 || maxnivel > 8) {
    return ui::ZOLERRORB(s, "La longitud de los códigos de entidad debe estar entre 5 y 8."_cp);
  }
  if (shorter_than_the_codes(s, maxnivel, longest_code)) return false;
  if (!one_of(x.XDEFTIPO, "12")) {
    return ui::ZOLERRORB(s, "El tipo de factura por defecto debe ser 1 o 2.");
  }
  if (!one_of(x.XIVAINC, "SN")) {
    return ui::ZOLERRORB(s, "IVA Incluido por defecto debe ser S o N.");
  }
  if (!one_of(x.XCOLOR, "SN")) return ui::ZOLERRORB(s, "Mostrar Colores debe ser S o N.");
  return true;
}

// The form over the edit copies; false when it was left with Esc.  `longest_code`: the
// length of the longest entity code on file.
bool edit_params(ui::Session& s, ParamsWork& x, int longest_code) {
  ui::CLEAR_GETS(s);
  s.screen().set_color(s.palette(1));
  const ui::Validation in_range = ui::range_check(5, 8);
  // The range is tested first, so a 3 is turned down by in_range alone and the message about
  // existing codes appears only for lengths from 5 to 8.
  ui::SAY_GET(s, 3, 3, "Longitud de los códigos de entidad: "_cp, x.XMAXNIVEL, "XMAXNIVEL", "9",
              [&s, in_range, longest_code](const base::Value& v, bool changed) {
                return in_range(v, changed) &&
                       !shorter_than_the_codes(s, v.number_or_zero(), longest_code);
              });
  ui::SAY_GET(s, 4, 3, "Nombre de la empresa       :", x.XNOMEMP, "XNOMEMP");
  ui::SAY_GET(s, 5, 3, "Grupo de Clientes          :", x.XGRPCLIE, "XGRPCLIE", "@!");
  ui::SAY_GET(s, 6, 3, "Grupo de Proveedores       :", x.XGRPPROV, "XGRPPROV", "@!");
  ui::SAY_GET(s, 7, 3, "Porcentaje IVA por defecto :", x.XDEFIVA, "XDEFIVA", "99");
  ui::SAY_GET(s, 8, 3, "Porcentaje R/Ret defecto   :", x.XDEFREC, "XDEFREC", "999.9");
  ui::SAY_GET(s, 9, 3, "Tipo de factura por defecto:", x.XDEFTIPO, "XDEFTIPO", "!", one_of("12"));
  ui::SAY_GET(s, 10, 3, "IVA Incluido por defecto   :", x.XIVAINC, "XIVAINC", "!", one_of("SN"));
  ui::SAY_GET(s, 11, 3, "Serie por defecto para Facturas:", x.XSFACT, "XSFACT", "!");
  ui::SAY_GET(s, 12, 3, "Serie por defecto para Albaranes Cliente  :", x.XSPCLI, "XSPCLI", "!");
  ui::SAY_GET(s, 13, 3, "Serie por defecto para Albaranes Proveedor:", x.XSPPRO, "XSPPRO", "!");
  ui::SAY_GET(s, 14, 3, "Serie por defecto para Notas de Inventario:", x.XSINVE, "XSINVE", "!");
  ui::SAY_GET(s, 15, 3, "Cuenta por defecto para Facturas Contado  :", x.XDEFCLI, "XDEFCLI", "@!");
  ui::SAY_GET(s, 16, 3, "Mostrar Colores (S/N)", x.XCOLOR, "XCOLOR", "!", one_of("SN"));
  ui::SAY_GET(s, 18, 3, "Dirección:"_cp, x.XDIREMP, "XDIREMP");
  ui::SAY_GET(s, 19, 3, "Localidad:", x.XLOCEMP, "XLOCEMP");
  // The next label is placed from this field's real position: the code starts at column 18 and is
  // 5 wide, so "Provincia:" stands at 18 + 5 + 1 = 24.
  const ui::GetField& cp = ui::SAY_GET(s, 20, 3, "Código Postal:"_cp, x.XCPEMP, "XCPEMP");
  ui::SAY_GET(s, 20, cp.col() + cp.width() + 1, "Provincia:", x.XPROEMP, "XPROEMP");
  const ui::GetField& cif = ui::SAY_GET(s, 21, 3, "CIF:", x.XCIFEMP, "XCIFEMP");
  ui::SAY_GET(s, 21, cif.col() + cif.width() + 2, "Teléfono:"_cp, x.XTLFEMP, "XTLFEMP");

  ui::FUNCION(s, {10});
  ui::READMODAL(s);
  ui::FUNCION(s);
  // The pending fields are bound to the caller's edit copies, so they are dropped before control
  // goes back.
  ui::CLEAR_GETS(s);
  // The last key alone decides: any way of ending the form other than Esc counts as accepting it.
  return ui::ULTIMATEC(s) != console::key::kEsc;
}

}  // namespace

// Needs the parameter table to be the current work area, standing on its record.
void CARGAPARAM(ui::Session& s) {
  table::WorkArea& a = s.tables().current();
  ParamsaRecord r = data::read<ParamsaRecord>(a);
  ui::Globals& g = s.g;
  g.S_MAXNIVEL = static_cast<int>(r.MAXNIVEL);
  // The record is mended along with the global, so a later load finds 7 already stored.
  if (g.S_MAXNIVEL == 0) {
    g.S_MAXNIVEL = 7;
    data::put(a, &ParamsaRecord::MAXNIVEL, 7.0);
  }
  // The text fields and the global each is copied to.
  static constexpr std::pair<std::string ParamsaRecord::*, std::string ui::Globals::*> kTexts[] = {
      {&R::NOMEMP, &ui::Globals::S_NOMEMP},   {&R::NOMEMP, &ui::Globals::XENOM},
      {&R::DIREMP, &ui::Globals::XEDIR},      {&R::LOCEMP, &ui::Globals::XELOC},
      {&R::CPEMP, &ui::Globals::XECP},        {&R::PROEMP, &ui::Globals::XEPRO},
      {&R::CIFEMP, &ui::Globals::XECIF},      {&R::TLFEMP, &ui::Globals::XETLF},
      {&R::GRPCLIE, &ui::Globals::S_GRPCLIE}, {&R::GRPPROV, &ui::Globals::S_GRPPROV},
      {&R::DEFTIPO, &ui::Globals::S_DEFTIPO}, {&R::IVAINC, &ui::Globals::S_IVAINC},
      {&R::SFACT, &ui::Globals::S_SFACT},     {&R::SPCLI, &ui::Globals::S_SPCLI},
      {&R::SPPRO, &ui::Globals::S_SPPRO},     {&R::SINVE, &ui::Globals::S_SINVE},
      {&R::DEFCLI, &ui::Globals::S_DEFCLI}};
  // NOMEMP appears twice in the table because two globals, S_NOMEMP and XENOM, carry the company
  // name.
  for (const auto& [field, global] : kTexts) g.*global = r.*field;
  g.S_DEFIVA = r.DEFIVA;
  g.S_DEFREC = r.DEFREC;
  // These two lines are built from globals the loop above has just set, so they must follow it.
  g.XECYL = code_and_place(g.XECP, g.XELOC);
  g.XECYP = code_and_place(g.XECP, g.XEPRO);
}

void LEE_PARAMS(ui::Session& s) {
  ui::RoutineFrame frame(s, "LEE_PARAMS");
  table::Workspace& ws = s.tables();
  // The record still carries its deleted mark on a first run, so deleted records must be visible
  // while it is looked up.
  ws.set_deleted_hidden(false);
  table::WorkArea& a = data::open_params(s);
  a.go_to(1);
  {
    // The first-run answer and a corrected code length reach the record together.
    table::Transaction tx(ws);
    if (!a.eof() && a.deleted()) {
      // Stays false when the display has no colour: the question is skipped, yet the record is
      // still undeleted and an answer stored.
      bool colour = false;
      if (shell_state(s).colour_adapter) {
        colour = ui::YES_NO2(s, {"¿Tiene Monitor Color?"_cp}, 10, "Sí"_cp, "No");
      }
      a.recall();
      data::put(a, &ParamsaRecord::COLOR, colour);
    }
    ws.set_deleted_hidden(true);
    s.g.S_COLOR = data::get(a, &ParamsaRecord::COLOR);
    CARGAPARAM(s);
    tx.commit();
  }
  s.g.I_DISPO = 1;
  // Overrides the global only. The record keeps its stored choice, which counts again on a display
  // that can show colour.
  if (!shell_state(s).colour_adapter) s.g.S_COLOR = false;
  ws.close(data::kAreaParamsa);
}

void ACT_PARA(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_PARA");
  table::WorkArea& a = data::open_params(s);
  a.go_top();
  // Kept unchanged as the base of every save attempt, so record fields that the form does not show
  // keep their values.
  const ParamsaRecord record = data::read<ParamsaRecord>(a);
  ParamsWork x;
  for (const Copy& c : kCopies) x.*c.x = data::value_of(record, c.field);
  x.XCOLOR = record.COLOR ? "S" : "N";

  console::Screen& screen = s.screen();
  ui::BORRAPAN(s);
  ui::CENTRAR(s, "PARAMETROS DE LA EMPRESA", 2);
  ui::BORFINAL(s);
  screen.write(23, 0, "Complete la información. Pulse <ESC> para cancelar."_cp);
  screen.write(24, 0, "Pulse <F10> para terminar cambios");

  // Measured once, before the form opens, and used by both the field check and the check before
  // saving.
  const int longest_code = longest_entity_code(s);
  for (;;) {
    // Esc and a "no" to the confirmation leave the loop with nothing written, while a refused
    // value goes round again with x still holding what was typed.
    if (!edit_params(s, x, longest_code)) break;
    if (!VAL_PARA(s, x, longest_code)) continue;
    if (ui::CONFIRMA(s, "Confirme modificaciones (S/N)", "SN") != "S") break;
    ParamsaRecord changed = record;
    for (const Copy& c : kCopies) data::set_value(changed, c.field, x.*c.x);
    changed.COLOR = x.XCOLOR.text_or_empty() == "S";
    // The record is written before CARGAPARAM runs, since that reads the globals back from the
    // table. S_COLOR is set separately because CARGAPARAM does not touch it.
    const bool saved = ui::save_record(s, [&] {
      a.go_top();
      data::write(a, changed);
      s.g.S_COLOR = changed.COLOR;
      CARGAPARAM(s);
    });
    if (saved) break;
  }
  s.tables().close(data::kAreaParamsa);
}

}  // namespace shell
