// The customer and supplier screen.  Tables: CLIENTES (area 6), ALBARAN (area 34, read: the
// documents of an entity).  Owns the edit buffer XCUENTA ... XDTOFAC and NUEVO, NUMREC,
// INDICE, ULTTECLA, P_TECLA (CustomerScreen).

#include "masters/customers.h"

#include <array>

#include "data/catalogue.h"
#include "data/open_tables.h"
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
#include "ui/saving.h"
#include "ui/session.h"

namespace masters {
namespace {

using namespace base::literals;
using console::key::kEsc;
using data::ClientesRecord;
using R = data::ClientesRecord;
using W = CustomerWork;

// Runs the maintenance screen of customers and suppliers, and answers two lookups about an entity,
// its name and whether documents use it. CON_CLIE is the loop: each pass reads the current record
// into the buffer, paints it, waits for a key and acts on the record that NUMREC and INDICE
// describe. Adding and editing share one path, GET_CLIE, then VAL_CLIE, then GRB_CLIE, and NUEVO
// tells these steps which of the two is under way. The table kFields drives loading, painting and
// saving alike, so its rows decide what the form can change.
constexpr int kArea = data::kAreaClientes;

// Row, column and text. The gaps inside a text are where the fields of kFields are painted, so the
// two tables must move together: in row 18 the first point falls in column 16, just where the
// picture 999.9 of XPCONTADO, starting at column 13, puts its own.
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

// A field of the form: where, its buffer, the record's field it edits, the buffer's name and
// the picture.
struct Field {
  int row, col;
  // Also serves as the identity of the field: GET_CLIE compares it to decide which fields get a
  // validation.
  base::Value W::*x;
  data::Member<R> field;
  const char* name;
  const char* picture;
};

// In the order of entry.
const std::array<Field, 21> kFields = {{
    {4, 10, &W::XCUENTA, &R::CUENTA, "XCUENTA", "@!"},
    {4, 29, &W::XNOMBRE, &R::NOMBRE, "XNOMBRE", "@!"},
    {5, 16, &W::XRASOCIAL, &R::RASOCIAL, "XRASOCIAL", ""},
    {6, 16, &W::XDIREC, &R::DIREC, "XDIREC", ""},
    {7, 16, &W::XMUNICIPIO, &R::MUNICIPIO, "XMUNICIPIO", ""},
    {8, 16, &W::XCODPOST, &R::CODPOST, "XCODPOST", "99999"},
    {9, 16, &W::XPROVIN, &R::PROVIN, "XPROVIN", ""},
    {10, 16, &W::XTELEF, &R::TELEF, "XTELEF", "@!"},
    {11, 16, &W::XFAX, &R::FAX, "XFAX", "@!"},
    {12, 16, &W::XTELEX, &R::TELEX, "XTELEX", "@!"},
    {13, 16, &W::XCIF, &R::CIF, "XCIF", "@!"},
    {17, 16, &W::XFORMPAGO, &R::FORMPAGO, "XFORMPAGO", "@!"},
    {17, 63, &W::XDPAGO_1, &R::DPAGO_1, "XDPAGO_1", "99"},
    {17, 68, &W::XDPAGO_2, &R::DPAGO_2, "XDPAGO_2", "99"},
    {18, 13, &W::XPCONTADO, &R::PCONTADO, "XPCONTADO", "999.9"},
    {18, 32, &W::XP30DIAS, &R::P30DIAS, "XP30DIAS", "999.9"},
    {18, 51, &W::XP60DIAS, &R::P60DIAS, "XP60DIAS", "999.9"},
    {18, 70, &W::XP90DIAS, &R::P90DIAS, "XP90DIAS", "999.9"},
    {20, 14, &W::XDTOLINEA, &R::DTOLINEA, "XDTOLINEA", "999.9"},
    {20, 36, &W::XDTOPIE, &R::DTOPIE, "XDTOPIE", "999.9"},
    {20, 63, &W::XDTOFAC, &R::DTOFAC, "XDTOFAC", "999.9"},
}};

// The entity code of an account: its first S_MAXNIVEL characters.
std::string entity_code(const ui::Session& s, std::string_view cuenta) {
  // Cut and then padded, so the result has exactly S_MAXNIVEL characters: with a level of 7,
  // "43009" becomes "43009" and two blanks.
  return base::padr(base::left(cuenta, s.g.S_MAXNIVEL), s.g.S_MAXNIVEL);
}

// The buffer from `record`.
void load(ui::Session& s, CustomerScreen& scr, const ClientesRecord& record) {
  for (const Field& f : kFields) scr.x.*f.x = data::value_of(record, f.field);
  // Must follow the loop, which has just put the whole CUENTA in XCUENTA.
  scr.x.XCUENTA = entity_code(s, record.CUENTA);
}

void show_command_help(ui::Session& s) {
  ui::PRINTMENS(s, "Pulse la función deseada. <F10> vuelve al menú principal."_cp);
  ui::BORFINAL(s);
  s.screen().write(23, 0, "   <RePág>/<AvPág> Ficha Anterior/Siguiente       <Intro> Editar Registro"_cp);
  s.screen().write(24, 0, "<F2> Listados  <F3> Altas  <F4> Bajas  <F7> Buscar  <F8> Etiquetas  <F10> Fin");
}

// The form until it is abandoned (false) or its record is saved: a value the checks refuse
// again, or a write that fails, brings the form back with what was typed.  A new record is
// saved only after "Confirme nueva ficha (S/N)" is answered "S".
bool edit_until_saved(ui::Session& s, CustomerScreen& scr) {
  for (;;) {
    GET_CLIE(s, scr, true);
    // Tested before the checks, so that a form left with Esc can be abandoned even with a blank or
    // duplicate code.
    if (scr.P_TECLA == kEsc) return false;
    if (!VAL_CLIE(s, scr)) continue;
    // Any answer but "S" gives up the addition instead of returning to the form; what was typed is
    // lost when CON_CLIE next reloads the buffer.
    if (scr.NUEVO && ui::CONFIRMA(s, "Confirme nueva ficha (S/N)", "SN") != "S") return false;
    if (GRB_CLIE(s, scr)) return true;
  }
}

}  // namespace

void ACT_CLIE(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_CLIE");
  CustomerScreen scr;
  table::WorkArea& a = s.tables().select(kArea);
  a.set_order(1);
  scr.INDICE = 1;
  // The screen opens on the record where the area already stood, not on the first one.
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
  table::WorkArea& a = s.tables().select(kArea);
  load(s, scr, data::read<ClientesRecord>(a));
  scr.NUMREC = a.recno();
}

// Both modes register the same fields with GET. Without `edit` they are only painted and then
// dropped, with no validation attached; with it READ lets the user go through them, and the typed
// values end in scr.x.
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
    if (edit && f.x == &W::XCUENTA) {
      // The closures hold references to the session and the screen state, which is sound because
      // READ runs them within this same call.
      valid = [&s, &scr](const base::Value& v, bool) { return VCUENTA(s, scr, v.text_or_empty()); };
    } else if (edit && f.x == &W::XNOMBRE) {
      valid = [&s](const base::Value& v, bool) { return VNOMBRE(s, v.text_or_empty()); };
    }
    ui::GET(s, f.row, f.col, scr.x.*f.x, f.name, f.picture, std::move(valid));
  }
  if (!edit) {
    ui::CLEAR_GETS(s);
    return;
  }
  ui::FUNCION(s, {1, 10});
  ui::READ(s);
  ui::FUNCION(s);
  scr.P_TECLA = ui::ULTIMATEC(s);
  table::WorkArea& a = s.tables().select(kArea);
  // VCUENTA switches to order 1 and seeks while the form runs, which moves the area. Without these
  // two lines the screen would go on from wherever the last seek ended.
  a.set_order(scr.INDICE);
  a.go_to(scr.NUMREC);
}

// Needed because a field's rule runs when that field is left: F10 pressed in the code field ends
// the form with the name never checked. The code goes first, and a refusal there skips the name,
// so one error box is shown at a time.
bool VAL_CLIE(ui::Session& s, CustomerScreen& scr) {
  ui::RoutineFrame frame(s, "VAL_CLIE");
  // VCUENTA changes the order and position of the area; the guard puts them back. CLIENTES must be
  // open here, as the pointer is dereferenced.
  table::AreaGuard back(s.tables(), *s.tables().area(kArea));
  return VCUENTA(s, scr, scr.x.XCUENTA.text_or_empty()) &&
         VNOMBRE(s, scr.x.XNOMBRE.text_or_empty());
}

bool GRB_CLIE(ui::Session& s, CustomerScreen& scr) {
  // A local copy, so that NUMREC changes only once the save has succeeded; after a failed addition
  // the form returns with NUMREC still 0.
  uint32_t recno = scr.NUMREC;
  if (!ui::save_record(s, [&] {
        table::WorkArea& a = s.tables().select(kArea);
        // The fields the form does not show (CONTACTO) keep what the record holds.
        ClientesRecord record = data::blank_record<ClientesRecord>();
        if (!scr.NUEVO) {
          a.go_to(recno);
          data::read(a, record);
        }
        for (const Field& f : kFields) data::set_value(record, f.field, scr.x.*f.x);
        if (scr.NUEVO) {
          recno = data::append(a, record);
        } else {
          data::write(a, record);
        }
      })) {
    return false;
  }
  scr.NUMREC = recno;
  return true;
}

void BOR_CLIE(ui::Session& s, CustomerScreen& scr) {
  s.tables().select(kArea);
  ClientesRecord blank;
  // Leaves NUMREC at 0. If the addition is then abandoned, the area stands on no record and the
  // next pass of CON_CLIE shows an empty form.
  data::ZOLBORRAV(s, blank, scr.NUMREC);
  load(s, scr, blank);
  scr.x.XCUENTA = base::space(s.g.S_MAXNIVEL);
}

void DEL_CLIE(ui::Session& s, CustomerScreen& scr) {
  ui::RoutineFrame frame(s, "DEL_CLIE");
  table::WorkArea& a = s.tables().select(kArea);
  a.go_to(scr.NUMREC);
  std::vector<std::string> question;
  if (ENTTIENEDO(s, data::get(a, &ClientesRecord::CUENTA))) {
    question.push_back("La entidad tiene documentos.");
  }
  question.push_back("Confirme borrado de la entidad (S/N)");
  if (ui::CONFIRMA(s, question, "SN") != "S") return;
  // The deletion acts on whatever record the area stands on, so the position is set again after
  // the question.
  a.go_to(scr.NUMREC);
  // The empty screen after an abandoned addition stands on no record: nothing to delete.
  if (a.eof()) return;
  data::RED_LOCK(s, true);
  // On a failed write NUMREC is untouched and the same record stays on screen.
  if (!ui::save_record(s, [&] { a.delete_record(); })) return;
  // Moves in the order in use: with 4300001 and 4300002 by code, deleting the second runs past the
  // end, and go_bottom then lands on 4300001.
  a.skip(1);
  if (a.eof()) a.go_bottom();
  scr.NUMREC = a.recno();
}

bool BUS_CLIE(ui::Session& s, CustomerScreen& scr) {
  ui::RoutineFrame frame(s, "BUS_CLIE");
  s.tables().select(kArea);
  // INDICE is handed over so that a change of order made in the browser lasts; CON_CLIE then reads
  // whatever record the area was left on.
  const ui::BrowseOutcome out =
      ui::ACT_BROW(s, scr.INDICE, data::columns::kEntityCode, data::columns::kEntityName,
                   "     CODIGO      NOMBRE DE LA ENTIDAD ", 1, 2);
  return out.shown;
}

bool VCUENTA(ui::Session& s, CustomerScreen& scr, std::string_view code) {
  if (base::alltrim(code).empty()) {
    return ui::ZOLERRORB(s, "El código de entidad no puede estar en blanco."_cp);
  }
  table::WorkArea& a = s.tables().select(kArea);
  a.set_order(1);
  const bool found = a.seek(code);
  // A match is a duplicate unless it is the record being edited. Editing record 1 with its own
  // 4300001 finds record 1 and passes; typing 4300002 finds record 2 and is refused. A new record
  // has no match of its own, so any hit refuses it.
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

bool ENTTIENEDO(ui::Session& s, std::string_view code) {
  if (base::alltrim(code).empty()) return false;
  table::WorkArea* docs = s.tables().area(data::kAreaAlbaran);
  // With ALBARAN not open the answer is false, the same as for an entity without documents.
  if (docs == nullptr) return false;
  table::AreaGuard back(s.tables(), *docs);
  docs->set_order(2);  // tipoalb+entidad+serie+str(numalb,6)
  // Padded to the full width of ENTIDAD so that only the whole account matches; a bare "43009"
  // would also be the start of a key for "4300901".
  const std::string account = base::padr(code, data::field_width(&data::AlbaranRecord::ENTIDAD));
  // The document type leads the index key, so each kind needs a seek of its own; the first hit
  // settles the answer.
  for (data::DocumentKind kind : {data::DocumentKind::kSupplierNote,
                                  data::DocumentKind::kCustomerNote, data::DocumentKind::kInvoice}) {
    if (docs->seek(data::stored(kind) + account)) return true;
  }
  return false;
}

// Works on the selected area, so the caller must have CLIENTES selected, as CON_CLIE does.
void ANT_CONT(ui::Session& s) {
  table::WorkArea& a = s.tables().current();
  a.skip(-1);
  if (a.bof()) a.go_top();
}

void SIG_CONT(ui::Session& s) {
  table::WorkArea& a = s.tables().current();
  a.skip(1);
  // Past the last record LEE_CLIE would show an empty form, hence the step back.
  if (a.eof()) a.go_bottom();
}

void CON_CLIE(ui::Session& s, CustomerScreen& scr) {
  ui::RoutineFrame frame(s, "CON_CLIE");
  PAN_CLIE(s);
  for (;;) {
    // Selected anew on each pass, since a routine run by name may leave another area selected.
    table::WorkArea& a = s.tables().select(kArea);
    scr.NUEVO = false;
    a.set_order(scr.INDICE);
    // Rereading here is also what undoes an abandoned edit: the typed values live only in the
    // buffer and are overwritten by the stored ones.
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
        s.run_routine("LIS_CLIE");
        // Unlike the labels, the listings do not move the screen: it returns to the record shown
        // before.
        s.tables().select(kArea).go_to(scr.NUMREC);
        PAN_CLIE(s);
        break;
      case console::key::kF8:
        // The labels leave CLIENTES on the last entity they read, which the screen shows.
        s.run_routine("ETI_CLIE");
        scr.NUMREC = s.tables().select(kArea).recno();
        PAN_CLIE(s);
        break;
      case console::key::kF3:
        BOR_CLIE(s, scr);
        PAN_CLIE(s);
        // Set before the form opens, because VCUENTA, the confirmation and GRB_CLIE all depend on
        // it.
        scr.NUEVO = true;
        edit_until_saved(s, scr);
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
        // After an abandoned addition there is no record under the form, so Enter has nothing to
        // edit.
        if (!a.eof()) {
          scr.NUEVO = false;
          edit_until_saved(s, scr);
        }
        break;
      default:
        break;
    }
  }
}

std::string FENTIDAD(ui::Session& s, std::string_view code) {
  if (base::alltrim(code).empty()) return base::space(30);
  table::AreaGuard back(s.tables());
  table::WorkArea& a = s.tables().select(kArea);
  a.set_order(1);
  a.seek(code);
  // The name comes back as stored, with its trailing blanks, so callers that join or compare it
  // have to trim it.
  return data::get(a, &ClientesRecord::NOMBRE);
}

// A hyphen follows the postcode and a comma separates town from province. Without a town the
// province takes the hyphen: "41001", "" and "SEVILLA" give "41001-SEVILLA". Without a postcode,
// "DOS HERMANAS" and "SEVILLA" give "DOS HERMANAS,SEVILLA". Three blank parts give an empty
// string.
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
