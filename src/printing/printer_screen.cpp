/*
 * Runs the screen on which the printer table is browsed and edited card by card. ACT_IMPR opens
 * the table, hands control to the key loop in CON_IMPR, closes the table and then calls CARGAIMPS.
 * A card travels through the buffers in scr.x: LEE_IMPR fills them from the current record,
 * VER_IMPR shows them, GET_IMPR edits them, VAL_IMPR checks them and GRB_IMPR writes them back.
 * NUEVO tells whether a save appends or overwrites. The number check seeks in the same table, so
 * for an existing card GET_IMPR and GRB_IMPR go back to the record in NUMREC.
 */
#include "printing/printer_screen.h"

#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "printing/printer_languages.h"
#include "printing/printers.h"
#include "ui/browser.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/key_binding.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/saving.h"
#include "ui/session.h"

namespace printing {

using namespace base::literals;
namespace key = console::key;
using data::ImpresRecord;
using R = data::ImpresRecord;
using W = PrinterWork;

namespace {

table::WorkArea& select_printers(ui::Session& s) { return s.tables().select(data::kAreaImpres); }

// A field of the card: its buffer, the field, the buffer's name, where and the picture.
struct Place {
  base::Value W::*x;
  data::Member<R> field;
  const char* name;
  int row, col;
  const char* picture;
};
// Reading, showing, editing and saving all walk this table, so a field added here takes part in
// each of them; the order is also that of the form.
const Place kPlaces[] = {
    {&W::XNUMERO, &R::NUMERO, "XNUMERO", 7, 18, "99"},
    {&W::XNOMBRE, &R::NOMBRE, "XNOMBRE", 11, 18, ""},
    {&W::XTIPO, &R::TIPO, "XTIPO", 12, 37, "99"},
    {&W::XCONECTOR, &R::CONECTOR, "XCONECTOR", 13, 28, ""},
    {&W::XCOLUMNAS, &R::COLUMNAS, "XCOLUMNAS", 16, 27, "999"},
    {&W::XLINEAS, &R::LINEAS, "XLINEAS", 17, 35, "999"},
};

void LEE_IMPR(ui::Session& s, PrinterScreen& scr) {
  table::WorkArea& a = select_printers(s);
  const ImpresRecord r = data::read<ImpresRecord>(a);
  for (const Place& p : kPlaces) scr.x.*p.x = data::value_of(r, p.field);
  // The number check and the save use this to recognise the card and to come back to it.
  scr.NUMREC = a.recno();
}

// The F1 list of a field: when the field was left by F1 (Enter with the look-up request
// waiting), takes the request, offers the list and types the choice; true when it was asked
// for.
bool list_asked(ui::Session& s, int top, int left, int bottom, int right,
                const std::vector<std::string>& items, std::string_view title, int width) {
  console::Keyboard& kb = s.keyboard();
  // Enter alone isn't enough: the request must be the next waiting key, as F1 types the two
  // together.
  if (kb.last_key() != key::kEnter || kb.next_key() != ui::kLookupRequest) return false;
  // Takes the request out of the queue before the list is offered.
  kb.inkey();
  int choice = ui::ZOLPICK(s, top, left, bottom, right, items, 1, title);
  // Typed to the width of the field: a choice of 3 with width 2 becomes " 3". A choice of 0 types
  // nothing.
  if (choice > 0) kb.stuff_text(base::str(choice, width));
  return true;
}

// A key of the form that types `keys` (bound for the time of the form).
console::HotKeyHandler typing(ui::Session& s, std::vector<int> keys) {
  // Keeps its own copy of the keys but only a reference to the keyboard, which must outlive the
  // binding.
  return [&kb = s.keyboard(), keys](const console::HotKeyContext&) {
    kb.stuff(std::span<const int>(keys));
  };
}

void command_help(ui::Session& s) {
  auto& screen = s.screen();
  ui::BORFINAL(s);
  screen.write(23, 0,
               "     <Av.Pág> Ficha Siguiente    <Re.Pág> Ficha Anterior      <Intro> Editar"_cp);
  screen.write(24, 0,
               "     <F3> Altas         <F4> Bajas          <F7> Buscar         <F10> Salir");
  ui::PRINTMENS(s, "Pulse la función deseada. <F10> vuelve al menú principal"_cp);
}

int command_key(ui::Session& s) {
  ui::CursorGuard cursor(s.screen());
  s.screen().set_cursor_visible(false);
  return ui::ZOLINKEY(s, 0.0);
}

// Closes the printer table however the screen is left.
class PrinterTableOpen {
 public:
  // Takes over a table that ABR_IMPR has already opened; copies are barred because each would
  // close it again.
  explicit PrinterTableOpen(ui::Session& s) : s_(s) {}
  ~PrinterTableOpen() { s_.tables().close(data::kAreaImpres); }
  PrinterTableOpen(const PrinterTableOpen&) = delete;
  PrinterTableOpen& operator=(const PrinterTableOpen&) = delete;

 private:
  ui::Session& s_;
};

// The form until it is abandoned (false) or its card is saved: a value refused again, or a
// write that fails, brings the form back with what was typed.
bool edit_until_saved(ui::Session& s, PrinterScreen& scr) {
  for (;;) {
    GET_IMPR(s, scr);
    if (scr.escaped) return false;
    if (VAL_IMPR(s, scr) && GRB_IMPR(s, scr)) return true;
  }
}

}  // namespace

void ACT_IMPR(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_IMPR");
  try {
    data::ABR_IMPR(s);
  } catch (const base::Error&) {
    // When the table can't be opened the screen isn't shown and CARGAIMPS isn't called.
    return;
  }
  {
    // The inner block ends this object, and so closes the table, before CARGAIMPS runs.
    PrinterTableOpen open(s);
    PrinterScreen scr;
    CON_IMPR(s, scr);
  }
  CARGAIMPS(s);
}

void PAN_IMPR(ui::Session& s) {
  ui::RoutineFrame frame(s, "PAN_IMPR");
  ui::BORRAPAN(s);
  ui::CENTRAR(s, "IMPRESORAS DEFINIDAS PARA LA APLICACION", 2);
  auto& screen = s.screen();
  screen.set_color(s.palette(1));
  screen.write(7, 10, "Número:"_cp);
  screen.write(11, 10, "Nombre:");
  screen.write(12, 10, "Tipo a efectos de control:");
  screen.write(13, 10, "Tipo de conexión:"_cp);
  screen.write(16, 10, "Nº de Columnas: "_cp);
  screen.write(17, 10, "Nº de Líneas por Página:"_cp);
}

void VER_IMPR(ui::Session& s, PrinterScreen& scr) {
  auto& screen = s.screen();
  ui::ColorGuard colour(screen);
  screen.set_color(s.palette(5, "N/W"));
  for (const Place& p : kPlaces) screen.write(p.row, p.col, base::transform(scr.x.*p.x, p.picture));
}

void GET_IMPR(ui::Session& s, PrinterScreen& scr) {
  ui::RoutineFrame frame(s, "GET_IMPR");
  auto& screen = s.screen();
  ui::PRINTMENS(s, "Edite la impresora. <ESC> Cancela operación."_cp);
  ui::BORFINAL(s);
  screen.write(24, 0, "       <F10> Termina               <ESC> Anula ficha       ");
  ui::CLEAR_GETS(s);
  screen.set_color(s.palette(1));
  for (const Place& p : kPlaces) {
    // Stays empty for the name, columns and lines, which get no check of their own.
    ui::Validation valid;
    if (p.x == &W::XNUMERO) {
      valid = [&s, &scr](const base::Value& v, bool) { return VNUM_IMPR(s, scr, v); };
    } else if (p.x == &W::XTIPO) {
      valid = [&s](const base::Value& v, bool) { return VTIPO_IMPR(s, v); };
    } else if (p.x == &W::XCONECTOR) {
      valid = [&s](const base::Value& v, bool) { return VCONEC_IMP(s, v); };
    }
    ui::GET(s, p.row, p.col, scr.x.*p.x, p.name, p.x == &W::XCONECTOR ? "!" : p.picture,
            std::move(valid));
  }
  {
    // F1 leaves the field with Enter, which runs its check, and the check finds the request
    // waiting behind it (see list_asked). Both bindings end with this block.
    ui::KeyBinding f1(s, key::kF1, typing(s, {key::kEnter, ui::kLookupRequest}));
    ui::KeyBinding f10(s, key::kF10, typing(s, {key::kCtrlW}));
    ui::READ(s);
  }
  scr.escaped = s.keyboard().last_key() == key::kEsc;
  table::WorkArea& a = select_printers(s);
  // A new card has no record yet, so the last one becomes current; otherwise it is the card being
  // edited.
  if (scr.NUEVO) {
    a.go_bottom();
  } else {
    a.go_to(scr.NUMREC);
  }
}

bool VAL_IMPR(ui::Session& s, PrinterScreen& scr) {
  ui::RoutineFrame frame(s, "VAL_IMPR");
  table::WorkArea& a = select_printers(s);
  table::AreaGuard back(s.tables(), a);
  // The values are checked again as a whole after the form ends, and the first refusal stops the
  // rest.
  return VNUM_IMPR(s, scr, scr.x.XNUMERO) && VTIPO_IMPR(s, scr.x.XTIPO) &&
         VCONEC_IMP(s, scr.x.XCONECTOR);
}

bool GRB_IMPR(ui::Session& s, PrinterScreen& scr) {
  return ui::save_record(s, [&] {
    table::WorkArea& a = select_printers(s);
    // COLA is neither shown nor typed: a card keeps what it holds.
    ImpresRecord r = data::blank_record<ImpresRecord>();
    if (!scr.NUEVO) {
      // Puts the table on the card being edited, so that both the read and the write below hit
      // that record.
      a.go_to(scr.NUMREC);
      data::read(a, r);
    }
    for (const Place& p : kPlaces) data::set_value(r, p.field, scr.x.*p.x);
    if (scr.NUEVO) {
      data::append(a, r);
    } else {
      data::write(a, r);
    }
  });
}

bool VNUM_IMPR(ui::Session& s, PrinterScreen& scr, const base::Value& numero) {
  table::WorkArea& a = select_printers(s);
  a.set_order(1);
  // The key is the number in two places: 7 is sought as " 7".
  if (!a.seek(base::str(numero.number_or_zero(), 2))) return true;
  // A card being edited finds itself under its own number, which is no duplicate; a new card has
  // no such exception.
  if (!scr.NUEVO && a.recno() == scr.NUMREC) return true;
  return ui::ZOLERRORB(s, "El código está duplicado."_cp);
}

bool VTIPO_IMPR(ui::Session& s, const base::Value& tipo) {
  static const std::vector<std::string> kTypes = {
      "1. Impresora Tipo IBM/EPSON    ", "2. Tipo HP LaserJet (Portrait) ",
      "3. Tipo HP LaserJet (Landscape)", "4. Tipo Kyocera (Portrait)     ",
      "5. Tipo Kyocera (Landscape)    "};
  // Refuses the field even after a choice, so that the form stays in it and the typed choice lands
  // there.
  if (list_asked(s, 10, 22, 20, 58, kTypes, "Elija un tipo:", 2)) return false;
  const double t = tipo.number_or_zero();
  if (t >= kFirstPrinterType && t <= kLastPrinterType) return true;
  return ui::ZOLERRORB(s,
                       "El tipo de impresora no es válido. Pulse F1 para ver la lista.\r\n"
                       "El tipo de impresora es a efectos de determinar los tipos de\r\n"
                       "controles de tipo de letra."_cp);
}

bool VCONEC_IMP(ui::Session& s, const base::Value& conector) {
  static const std::vector<std::string> kConnectors = {"1. LPT1:", "2. LPT2:", "3. LPT3:",
                                                       "4. COM1:", "5. COM2:"};
  if (list_asked(s, 10, 20, 20, 50, kConnectors, "Elija un conector:", 1)) return false;
  const std::string c = conector.text_or_empty();
  // Takes "1" to "5" only; "6", which connector_destination knows as the file, is refused on this
  // screen.
  if (c.size() == 1 && c[0] >= static_cast<char>(Connector::kLpt1) &&
      c[0] <= static_cast<char>(Connector::kCom2)) {
    return true;
  }
  return ui::ZOLERRORB(s,
                       "El tipo de conector no es válido. Pulse F1 para ver la lista.\r\n"
                       "El tipo de conector sirve para determinar el destino de la\r\n"
                       "impresión. Normalmente, debe elegir LPT1:."_cp);
}

void CON_IMPR(ui::Session& s, PrinterScreen& scr) {
  ui::RoutineFrame frame(s, "CON_IMPR");
  PAN_IMPR(s);
  for (;;) {
    s.tables().commit_all();
    table::WorkArea& a = select_printers(s);
    scr.NUEVO = false;
    // Read afresh on each pass, so whatever an abandoned form left in scr.x is dropped.
    LEE_IMPR(s, scr);
    VER_IMPR(s, scr);
    command_help(s);
    switch (command_key(s)) {
      case key::kPgDn:
        a.skip(1);
        // Past the last card, stays on it; Page Up does the same at the first.
        if (a.eof()) a.go_bottom();
        break;
      case key::kPgUp:
        a.skip(-1);
        if (a.bof()) a.go_top();
        break;
      case key::kF7:
        ui::ACT_BROW(s, scr.INDICE, data::columns::kPrinterNumber, data::columns::kPrinterName,
                     " CODIGO           TEXTO", 1, 0);
        // After the browser the table is selected again and put back in order 1, and the form is
        // redrawn.
        select_printers(s).set_order(1);
        PAN_IMPR(s);
        break;
      case key::kF4:
        if (a.eof()) break;
        if (ui::CONFIRMA(s, "Confirme baja (S/N)", "SN") != "S") break;
        a.go_to(scr.NUMREC);
        if (!ui::save_record(s, [&] { a.delete_record(); })) break;
        // Shows the card after the deleted one, or the last when there is none.
        a.skip(1);
        if (a.eof()) a.go_bottom();
        break;
      case key::kF3:
        // XNUMERO isn't preset, so the form opens with the number last read into it.
        scr.x.XNOMBRE = base::space(data::field_width(&R::NOMBRE));
        scr.x.XTIPO = base::Value(static_cast<int>(PrinterType::kIbmEpson));
        scr.x.XCONECTOR = std::string(1, static_cast<char>(Connector::kLpt1));
        scr.x.XCOLUMNAS = base::Value(80);
        scr.x.XLINEAS = base::Value(60);
        scr.NUEVO = true;
        edit_until_saved(s, scr);
        scr.NUEVO = false;
        break;
      case key::kEnter:
        if (a.eof()) break;
        edit_until_saved(s, scr);
        break;
      case key::kF10:
        return;
      default:
        break;
    }
  }
}

}  // namespace printing
