// The movement journal.  Tables: DESGLOSE (area 37, read in the order it is in; the search
// sets orders 1 to 4), CLIENTES (area 6, order 1, the account names), ARTIC (area 33, the
// reference list of the search).  Owns the journal's window (JournalWindow) for one visit.

#include "stock/journal.h"

#include <array>
#include <cmath>
#include <vector>

#include "data/catalogue.h"
#include "masters/lookups.h"
#include "masters/screen_support.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/workarea.h"
#include "sales/document_work.h"
#include "stock/movement_listings.h"
#include "ui/browser.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/seek.h"
#include "ui/session.h"
#include "ui/text_utils.h"
#include "ui/widgets.h"

namespace stock {
namespace {

using namespace base::literals;
namespace key = console::key;
using data::DesgloseRecord;

constexpr int kLastRow = kJournalFirstRow + kJournalLines - 1;
// The width of an account in the keys (ENTIDAD, CUENTA).
constexpr int kAccountKeyWidth = 8;

// The frame of the window, as drawn at column 0.
constexpr const char* kTop =
    "┌─┬───────┬────────┬──────────┬──────────────────────────┬────────┬───────┬────┐";
constexpr const char* kHeading =
    "│T│Nº Doc.│ Fecha  │  Nº Ref. │    Descripción           │ Cant.  │P.Unit.│Dto │";
constexpr const char* kSeparator =
    "├─┼───────┼────────┼──────────┼──────────────────────────┼────────┼───────┼────┤";
constexpr const char* kEmpty =
    "│ │       │        │          │                          │        │       │    │";
constexpr const char* kBottom =
    "└─────────┴────────┴──────────┴──────────────────────────┴────────┴───────┴────┘";

const std::string& empty_line() {
  static const std::string line = base::utf8_to_cp850(kEmpty);
  return line;
}

// Writes `text` into `line` from column `col`.
void overlay(std::string& line, int col, std::string_view text) {
  line.replace(static_cast<std::size_t>(col), text.size(), text);
}

table::WorkArea& select_desglose(ui::Session& s) {
  table::WorkArea& d = sales::desglose_area(s);
  s.tables().select(data::kAreaDesglose);
  return d;
}

// The journal's normal colour and the bar's.
std::string_view normal_colour(ui::Session& s) { return s.palette(1); }
std::string_view bar_colour(ui::Session& s) { return s.palette(5, "N/W"); }

void write_line(ui::Session& s, int line, const std::string& text, std::string_view colour) {
  ui::ColorGuard keep(s.screen());
  s.screen().set_color(colour);
  s.screen().write(kJournalFirstRow + line - 1, 0, text);
}

// Window line `line` from the record it shows (the empty row past the end), in the normal
// colour or as the bar, which also puts the movement's account on the message line.
void draw_line(ui::Session& s, JournalWindow& w, int line, bool as_bar) {
  table::WorkArea& d = sales::desglose_area(s);
  const uint32_t r = w.shown[static_cast<std::size_t>(line - 1)];
  DesgloseRecord l;
  if (r != 0) {
    d.go_to(r);
    l = data::read<DesgloseRecord>(d);
  }
  write_line(s, line, r != 0 ? journal_line(l) : empty_line(),
             as_bar ? bar_colour(s) : normal_colour(s));
  if (!as_bar) return;
  const std::string account = base::padr(l.ENTIDAD, kAccountKeyWidth);
  ui::PRINTMENS(s, "Entidad: " + account + " " + NOMCLIMOV(s, account));
}

// The movement under the bar (blank when the table shows none); DESGLOSE is left on it.
DesgloseRecord bar_movement(ui::Session& s, const JournalWindow& w) {
  table::WorkArea& d = sales::desglose_area(s);
  if (w.bar_record() == 0) return {};
  d.go_to(w.bar_record());
  return data::read<DesgloseRecord>(d);
}

// The window's top on the current record (the last one when past the end), bar on line 1.
void top_on_current(table::WorkArea& d, JournalWindow& w) {
  if (d.eof()) d.go_bottom();
  w.top = d.eof() ? 1 : d.recno();
  w.bar = 1;
}

void show_help(ui::Session& s) {
  ui::BORFINAL(s);
  s.screen().write(23, 0,
                   "    <Av.Pág> Página Siguiente    <Re.Pág> Página Anterior     "_cp);
  s.screen().write(24, 0,
                   "          <F2> Listados            <F7> Buscar            <F10> Salir");
}

// --- the search ---------------------------------------------------------------------------

// The values of the search fields.
struct SearchFields {
  base::Value XSERIE, XNUMALB, XTIPO, XNUMREF, XFECHA, XCUENTA;
};

// The type field of the document search: the look-up, then one of the four types.
bool valid_type(ui::Session& s, const base::Value& v) {
  if (!VFIL_MOVI(s)) return false;
  const std::string t = v.text_or_empty();
  if (t.size() == 1 && std::string_view(kMovementTypes).find(t[0]) != std::string_view::npos)
    return true;
  return ui::ZOLERRORB(s, "El tipo no es correcto. Pulse <F1> para ver la ayuda.");
}

// The prices the column shows with their cents ("9999.99"): under 9,999.995, or 999.995
// below zero (the sign takes a digit).
bool cents_fit(double price) { return price < 9999.995 && price > -999.995; }

// The discounts shown with their decimal ("99.9"), 100 being shown whole.
bool decimal_fits(double discount) { return discount < 99.95 && discount > -9.95; }

}  // namespace

std::string journal_line(const DesgloseRecord& l) {
  std::string line = empty_line();
  overlay(line, 1, base::padr(l.TIPO, 1));
  overlay(line, 3, base::padr(l.SERIE, 1) + ui::STR0(l.NUMALB, 6));
  overlay(line, 11, base::dtoc(l.FECHA));
  overlay(line, 20, base::padr(base::left(l.NUMREF, 10), 10));
  overlay(line, 31, base::padr(base::left(l.DESCRI, 26), 26));
  overlay(line, 58, base::transform_number(l.CANTIDAD, "999999.9"));
  // Values too wide for the pictures with decimals show as whole numbers, not asterisks.
  const bool whole = l.PUNIT == std::floor(l.PUNIT) || !cents_fit(l.PUNIT);
  overlay(line, 67, base::transform_number(l.PUNIT, whole ? "9999999" : "9999.99"));
  overlay(line, 75, base::transform_number(l.DESCUEN, decimal_fits(l.DESCUEN) ? "99.9" : "9999"));
  return line;
}

std::string NOMCLIMOV(ui::Session& s, std::string_view code) {
  table::WorkArea& c = sales::clientes_area(s);
  std::string name;
  {
    table::AreaGuard place(s.tables(), c);
    c.set_order(1);
    c.seek(base::padr(code, kAccountKeyWidth));  // none: the blank record past the end
    name = data::get(c, &data::ClientesRecord::NOMBRE);
  }
  select_desglose(s);
  return name;
}

bool VFIL_MOVI(ui::Session& s) {
  console::Keyboard& kb = s.keyboard();
  if (kb.last_key() != key::kEnter || kb.next_key() != 1) return true;
  kb.inkey(console::Wait::none());
  std::vector<std::string> items;
  for (const char* text : kMovementTypeTexts) items.push_back(text);
  const int chosen = ui::ZOLPICK(s, items, 1, "Seleccione Tipo:");
  if (chosen > 0) kb.stuff(static_cast<unsigned char>(items[static_cast<std::size_t>(chosen - 1)][0]));
  return false;
}

void PAN_MOVI(ui::Session& s) {
  console::Screen& screen = s.screen();
  ui::ColorGuard colour(screen);
  screen.set_color(normal_colour(s));
  screen.clear();
  {
    ui::ColorGuard title(screen);
    screen.set_color(s.palette(8, "W+/N"));
    ui::CENTRAR(s, "Diario de Movimientos de Almacén"_cp, 1);
  }
  screen.write(2, 0, base::utf8_to_cp850(kTop));
  screen.write(3, 0, base::utf8_to_cp850(kHeading));
  screen.write(4, 0, base::utf8_to_cp850(kSeparator));
  for (int r = kJournalFirstRow; r <= kLastRow; ++r) screen.write(r, 0, empty_line());
  screen.write(22, 0, base::utf8_to_cp850(kBottom));
  show_help(s);
}

void show_journal(ui::Session& s, JournalWindow& w) {
  table::WorkArea& d = sales::desglose_area(s);
  d.go_to(w.top);
  for (uint32_t& r : w.shown) {
    r = d.eof() ? 0 : d.recno();
    if (!d.eof()) d.skip(1);
  }
  // The bar stays on a movement.
  while (w.bar > 1 && w.bar_record() == 0) --w.bar;
  for (int line = 1; line <= kJournalLines; ++line) draw_line(s, w, line, line == w.bar);
  if (w.bar_record() != 0) d.go_to(w.bar_record());
}

bool move_journal(ui::Session& s, JournalWindow& w, int k) {
  table::WorkArea& d = sales::desglose_area(s);
  const uint32_t at = w.bar_record();
  switch (k) {
    case key::kUp:
      if (w.bar > 1) {
        --w.bar;
        return true;
      }
      if (at == 0) return false;
      d.go_to(w.top);
      d.skip(-1);
      if (d.bof()) return false;
      w.top = d.recno();
      return true;
    case key::kDown: {
      if (at == 0) return false;
      d.go_to(at);
      d.skip(1);
      if (d.eof()) return false;
      if (w.bar < kJournalLines) {
        ++w.bar;
      } else {
        w.top = w.shown[1];
      }
      return true;
    }
    case key::kPgUp:
      if (at == 0) return false;
      d.go_to(at);
      d.skip(-kJournalLines);
      top_on_current(d, w);
      return true;
    case key::kPgDn:
      if (at == 0) return false;
      d.go_to(at);
      d.skip(kJournalLines);
      top_on_current(d, w);
      return true;
    case key::kHome:
      d.go_top();
      top_on_current(d, w);
      return true;
    case key::kEnd:
      d.go_bottom();
      top_on_current(d, w);
      return true;
    default:
      return false;
  }
}

void ACT_MOVI(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_MOVI");
  table::WorkArea& d = select_desglose(s);
  JournalWindow w;
  // The top line starts at record 1 (the next one shown when it is deleted).
  d.go_to(1);
  if (!d.eof() && d.deleted()) d.skip(1);
  w.top = d.eof() ? 1 : d.recno();
  PAN_MOVI(s);
  for (;;) {
    show_journal(s, w);
    const int k = masters::command_key(s);
    select_desglose(s);
    // The line under the bar goes back to the normal colour.
    draw_line(s, w, w.bar, false);
    switch (k) {
      case key::kF2:
        LIS_MOVI(s);
        select_desglose(s);
        PAN_MOVI(s);
        break;
      case key::kF7:
        if (BUSQUEDA(s, bar_movement(s, w))) top_on_current(sales::desglose_area(s), w);
        select_desglose(s);
        break;
      case key::kF10:
        return;
      default:
        move_journal(s, w, k);
        break;
    }
  }
}

bool BUSQUEDA(ui::Session& s, const DesgloseRecord& at) {
  ui::RoutineFrame frame(s, "BUSQUEDA");
  console::Screen& screen = s.screen();
  ui::RestoreGuard saved(screen, screen.save(10, 20, 22, 70));
  ui::ColorGuard colour(screen);
  screen.set_color(s.palette(1));
  screen.box(10, 20, 22, 70, base::utf8_to_cp850("╔═╗║╝═╚║ "));
  ui::CENTRAR(s, "BUSQUEDA DE MOVIMIENTOS DE ALMACEN", 11);
  const std::array<const char*, 4> texts = {
      "1- Búsqueda por Nº Documento      ", "2- Búsqueda por Nº Referencia     ",
      "3- Búsqueda por Fecha             ", "4- Búsqueda por Entidad           "};
  std::vector<ui::MenuPrompt> prompts;
  for (std::size_t k = 0; k < texts.size(); ++k)
    prompts.push_back({13 + static_cast<int>(k), 22, base::utf8_to_cp850(texts[k]), ""});
  const int option = ui::light_bar_menu(s, prompts, 1);
  if (option == 0) return false;

  SearchFields f;
  f.XSERIE = base::Value(base::padr(at.SERIE, 1));
  f.XNUMALB = base::Value(at.NUMALB);
  f.XTIPO = base::Value(base::padr(at.TIPO, 1));
  f.XNUMREF = base::Value(base::padr(at.NUMREF, 15));
  f.XFECHA = base::Value(at.FECHA);
  f.XCUENTA = base::Value(base::padr(base::left(at.ENTIDAD, s.g.S_MAXNIVEL), s.g.S_MAXNIVEL));
  ui::CLEAR_GETS(s);
  screen.set_color(s.palette(5, "N/W"));
  switch (option) {
    case 1:
      screen.write(19, 22, "Nº Docum. :  /"_cp);
      ui::GET(s, 19, 34, f.XSERIE, "XSERIE", "!");
      ui::GET(s, 19, 36, f.XNUMALB, "XNUMALB", "@K 999999");
      ui::SAY_GET(s, 20, 22, "Tipo Docum. (-1247- F1= Ayuda)", f.XTIPO, "XTIPO", "!",
                  [&s](const base::Value& v, bool) { return valid_type(s, v); });
      break;
    case 2:
      ui::PRINTMENS(s, "Pulse <F1> para ver lista por Referencia");
      ui::SAY_GET(s, 19, 22, "Nº Referencia:"_cp, f.XNUMREF, "XNUMREF", "@K@!",
                  [&s](const base::Value&, bool) {
                    int indice = 1;
                    return ui::ZOLBROW(s, indice, false, data::kAreaArtic, "referen", "descrip",
                                       "REF.1            DESCRIPCION", 1, 2);
                  });
      ui::SAY_GET(s, 20, 22, "Fecha:", f.XFECHA, "XFECHA");
      break;
    case 3:
      ui::SAY_GET(s, 19, 21, "Fecha: ", f.XFECHA, "XFECHA");
      break;
    default:
      ui::SAY_GET(s, 19, 22, "Cº Entidad:"_cp, f.XCUENTA, "XCUENTA", "@K@!",
                  [&s](const base::Value& v, bool) {
                    return masters::VENTIDAD(s, v.text_or_empty(),
                                             masters::EntityCheck().unchecked());
                  });
      ui::SAY_GET(s, 20, 22, "Fecha:", f.XFECHA, "XFECHA");
      break;
  }
  ui::FUNCION(s, {1});
  ui::READ(s);
  ui::FUNCION(s);
  // Esc in a field still seeks, with the values shown.
  const std::string date = ui::DTOI(f.XFECHA.date_or_empty());
  std::string seek;
  switch (option) {
    case 1:
      seek = base::padr(f.XTIPO.text_or_empty(), 1) + base::padr(f.XSERIE.text_or_empty(), 1) +
             base::str(f.XNUMALB.number_or_zero(), 6);
      break;
    case 2: seek = base::padr(f.XNUMREF.text_or_empty(), 15) + date; break;
    case 3: seek = base::dtos(f.XFECHA.date_or_empty()); break;
    default: seek = base::padr(f.XCUENTA.text_or_empty(), 8) + date; break;
  }
  table::WorkArea& d = select_desglose(s);
  d.set_order(option);
  ui::SEEKSOFT(s, seek);
  return true;
}

}  // namespace stock
