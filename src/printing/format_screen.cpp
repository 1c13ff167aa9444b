// The document format screen.  Table: FORMUL (area 91, order 1 "TIPO+NOMBRE"), open while
// the screen runs.  Keys: PgDn/PgUp, Enter, F3, Shift-F3, F4, F7, F10 (format_screen.h).
// Owns the edit buffer XNOMBRE, XTIPO, XLINEAS, XFORMUL, NUMREC and NUEVO.

#include "printing/format_screen.h"

#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "platform/base/scope.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/transaction.h"
#include "platform/table/workarea.h"
#include "printing/formats.h"
#include "ui/browser.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/session.h"
#include "ui/text_view.h"

namespace printing {

using namespace base::literals;
namespace key = console::key;

namespace {

// The window of the format's text.
constexpr int kTextTop = 7, kTextLeft = 1, kTextBottom = 21, kTextRight = 78;
constexpr int kTextLineLength = 160;

// The codes ending a zone that FUNCION gives.
constexpr int kEndF10 = 10;

table::WorkArea& formul(ui::Session& s) {
  s.tables().select(data::kAreaFormul);
  return s.tables().current();
}

void command_help(ui::Session& s) {
  auto& screen = s.screen();
  screen.clear(23, 0, 24, console::kCols - 1);
  screen.write(23, 0,
               "     <Av.Pág> Ficha Siguiente    <Re.Pág> Ficha Anterior      <Intro> Editar"_cp);
  screen.write(24, 0,
               "     <F3> Altas         <F4> Bajas           <F7> Buscar         <F10> Salir");
  ui::PRINTMENS(s, "Pulse la función deseada. <F10> vuelve al menú principal"_cp);
}

int command_key(ui::Session& s) {
  ui::CursorGuard cursor(s.screen());
  s.screen().set_cursor_visible(false);
  return ui::ZOLINKEY(s, 0.0);
}

// The buffer of a new format.
void blank_buffer(FormatScreen& scr) {
  scr.XNOMBRE = base::Value(base::space(20));
  scr.XTIPO = base::Value(std::string(" "));
  scr.XLINEAS = base::Value(static_cast<double>(kNewFormatLines));
  scr.XFORMUL = " ";
}

// The key that ended the zone just read: Esc, or the code of the function key (10 F10 ...),
// or the last key for any other ending.
int zone_end(ui::Session& s) {
  if (s.keyboard().last_key() == key::kEsc) return key::kEsc;
  return ui::ULTIMATEC(s);
}

// The data zone: name, type, lines.
int data_zone(ui::Session& s, FormatScreen& scr) {
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(s.palette(5, "N/W"));
  ui::CLEAR_GETS(s);
  ui::GET(s, 4, 13, scr.XNOMBRE, "XNOMBRE", "@!");
  ui::GET(s, 5, 24, scr.XTIPO, "XTIPO", "!",
          [&s](const base::Value& v, bool) { return VTIPO(s, v); });
  ui::GET(s, 5, 55, scr.XLINEAS, "XLINEAS", "99");
  ui::FUNCION(s, {1, 5, 6, 10});
  ui::READ(s);
  ui::FUNCION(s);
  return zone_end(s);
}

// The text zone: the editor over the window, F1 the list of codes.
int text_zone(ui::Session& s, FormatScreen& scr) {
  ui::ColorGuard colour(s.screen());
  ui::FUNCION(s, {5, 6, 10});
  std::string text = ui::ZOLEDIT(s, scr.XFORMUL, kTextTop, kTextLeft, kTextBottom, kTextRight);
  ui::FUNCION(s);
  const int ended = zone_end(s);
  if (ended != key::kEsc) scr.XFORMUL = std::move(text);
  return ended;
}

// The save of the card: a new record appended, or the current one written; false when the
// disk refused it (the error was shown and nothing changed).
bool save(ui::Session& s, const FormatScreen& scr) {
  try {
    GRB_FORM(s, scr);
    return true;
  } catch (const base::WriteError& e) {
    ui::show_write_error(s, e);
    return false;
  }
}

}  // namespace

void ACT_FORM(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_FORM");
  {
    table::AreaGuard selected(s.tables());
    s.tables().select_number(data::kAreaFormul);
    const base::ScopeExit close([&s] { s.tables().close(data::kAreaFormul); });
    data::ABR_FORM(s);
    table::WorkArea& a = s.tables().current();
    data::check_layout<data::FormulRecord>(a);
    a.set_order(1);
    a.go_top();
    const uint32_t last = s.state<FormatScreenMemory>().last_shown;
    if (last != 0) {
      a.go_to(last);
      if (a.eof() || a.deleted()) a.go_top();
    }
    FormatScreen scr;
    CON_FORM(s, scr);
  }
  CARGFORM(s);
}

void PAN_FORM(ui::Session& s) {
  ui::RoutineFrame frame(s, "PAN_FORM");
  ui::BORRAPAN(s);
  ui::CENTRAR(s, "DEFINICION DE FORMULARIOS", 2);
  auto& screen = s.screen();
  screen.set_color(s.palette(1));
  screen.write(4, 5, "Nombre:");
  screen.write(5, 5, "Tipo Documento:");
  screen.write(5, 40, "Nº Líneas/Pág:"_cp);
  screen.write(6, 5, "Descripción:"_cp);
}

void VER_FORM(ui::Session& s, const FormatScreen& scr) {
  auto& screen = s.screen();
  ui::ColorGuard colour(screen);
  screen.set_color(s.palette(5, "N/W"));
  screen.write(4, 13, base::padr(scr.XNOMBRE.text_or_empty(), 20));
  screen.write(5, 24, base::padr(scr.XTIPO.text_or_empty(), 1));
  screen.write(5, 55, base::transform(scr.XLINEAS, "99"));
  // The text, read-only: the viewer is opened and closed at once, leaving it drawn.
  ui::TextViewOptions view;
  view.line_length = kTextLineLength;
  view.key_routine = [](int mode, int, int) {
    return mode == ui::kModeStart ? key::kEsc : ui::kReplyDefault;
  };
  ui::edit_text(s, scr.XFORMUL, kTextTop, kTextLeft, kTextBottom, kTextRight, view);
}

void LEE_FORM(ui::Session& s, FormatScreen& scr) {
  table::WorkArea& a = formul(s);
  const data::FormulRecord r = read_format(a, scr.text_damaged);
  scr.XNOMBRE = base::Value(base::padr(r.NOMBRE, 20));
  scr.XTIPO = base::Value(base::padr(r.TIPO, 1));
  scr.XLINEAS = base::Value(r.LINEAS);
  scr.XFORMUL = r.FORMUL;
  scr.NUMREC = a.recno();
  if (!a.eof()) s.state<FormatScreenMemory>().last_shown = scr.NUMREC;
}

int GET_FORM(ui::Session& s, FormatScreen& scr) {
  ui::RoutineFrame frame(s, "GET_FORM");
  auto& screen = s.screen();
  bool data = true;
  int ended = 0;
  for (;;) {
    ui::PRINTMENS(s, "Edite el concepto. <ESC> Cancela operación."_cp);
    screen.clear(23, 0, 24, console::kCols - 1);
    screen.write(24, 0,
                 "  <F5>/<F6> Datos/Texto    <F10> Termina          <ESC> Anula ficha   ");
    ended = data ? data_zone(s, scr) : text_zone(s, scr);
    if (ended == key::kEsc) break;
    if (ended == kEndF10) {
      // F10 ends the card from any field: the type is checked here too, so that no format
      // is written with a type no document asks for.
      if (VTIPO(s, scr.XTIPO)) break;
      data = true;
      continue;
    }
    data = !data;
  }
  if (!scr.NUEVO) formul(s).go_to(scr.NUMREC);
  return ended;
}

void GRB_FORM(ui::Session& s, const FormatScreen& scr) {
  ui::RoutineFrame frame(s, "GRB_FORM");
  table::WorkArea& a = formul(s);
  data::FormulRecord r;
  r.NOMBRE = scr.XNOMBRE.text_or_empty();
  r.TIPO = scr.XTIPO.text_or_empty();
  r.LINEAS = scr.XLINEAS.number_or_zero();
  r.FORMUL = scr.XFORMUL;
  table::Transaction tx(s.tables());
  if (scr.NUEVO) {
    data::append(a, r);
  } else {
    data::write(a, r);
  }
  tx.commit();
}

bool VTIPO(ui::Session& s, const base::Value& tipo) {
  console::Keyboard& kb = s.keyboard();
  if (kb.last_key() == key::kEnter && kb.next_key() == 1) {
    kb.inkey();  // the code of F1
    std::vector<std::string> texts;
    for (const FormatTypeText& t : kFormatTypes) texts.emplace_back(t.text);
    const int choice = ui::ZOLPICK(s, texts, 1, "Elija un tipo:");
    if (choice > 0) kb.stuff_text(stored(kFormatTypes[choice - 1].type));
    return false;
  }
  const std::string t = tipo.text_or_empty();
  for (const FormatTypeText& known : kFormatTypes) {
    if (t == stored(known.type)) return true;
  }
  return ui::ZOLERRORB(s, "El tipo no es correcto. Pulse <F1> para ver la ayuda.");
}

void CON_FORM(ui::Session& s, FormatScreen& scr) {
  ui::RoutineFrame frame(s, "CON_FORM");
  PAN_FORM(s);
  for (;;) {
    s.tables().commit_all();
    table::WorkArea& a = formul(s);
    scr.NUEVO = false;
    LEE_FORM(s, scr);
    VER_FORM(s, scr);
    command_help(s);
    if (scr.text_damaged)
      ui::PRINTMENS(s, "El texto de este formulario está dañado (formul.dbt): escríbalo de nuevo."_cp);
    const int k = command_key(s);
    switch (k) {
      case key::kPgDn:
        a.skip(1);
        if (a.eof()) a.go_bottom();
        break;
      case key::kPgUp:
        a.skip(-1);
        if (a.bof()) a.go_top();
        break;
      case key::kF7: {
        // By type and name, as the cards go; typing the type (and the name) goes to it.
        const ui::BrowseOutcome chosen =
            ui::ACT_BROW(s, scr.INDICE, "tipo", "nombre", "      NOMBRE FORMULARIO      ", 1, 0);
        formul(s).set_order(1);
        if (!chosen.chosen()) formul(s).go_to(scr.NUMREC);
        PAN_FORM(s);
        break;
      }
      case key::kF4:
        if (a.eof()) break;
        if (ui::CONFIRMA(s, "Confirme baja (S/N)", "SN") != "S") break;
        try {
          table::Transaction tx(s.tables());
          a.go_to(scr.NUMREC);
          a.delete_record();
          tx.commit();
        } catch (const base::WriteError& e) {
          ui::show_write_error(s, e);
          formul(s).go_to(scr.NUMREC);
          break;
        }
        a.skip(1);
        if (a.eof()) a.go_bottom();
        break;
      case key::kF3:
      case key::kShiftF3: {
        if (k == key::kF3 || a.eof()) blank_buffer(scr);  // Shift-F3 keeps the card shown
        scr.NUEVO = true;
        VER_FORM(s, scr);
        if (GET_FORM(s, scr) != key::kEsc &&
            ui::CONFIRMA(s, "Confirme formulario (S/N)", "SN") == "S") {
          save(s, scr);
        }
        scr.NUEVO = false;
        break;
      }
      case key::kEnter:
        if (a.eof()) break;
        if (GET_FORM(s, scr) != key::kEsc) save(s, scr);
        break;
      case key::kF10:
        return;
      default:
        break;
    }
  }
}

}  // namespace printing
