// The inventory screen.  Tables: ALBARAN (area 34, orders 1 and 3), DESGLOSE (37) through
// dtemp (38), ARTIC (33).  Owns the count on display (InventoryNote: the working set of kind
// "7" and XOBSERV) and the header form over it.

#include "stock/inventory.h"

#include <array>
#include <vector>

#include "data/records.h"
#include "masters/screen_support.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/scope.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/transaction.h"
#include "platform/table/workarea.h"
#include "printing/document_print.h"
#include "printing/formats.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "sales/delivery_notes.h"
#include "sales/document_lines.h"
#include "sales/line_editor.h"
#include "sales/printed_line.h"
#include "sales/lines_box.h"
#include "sales/record_changes.h"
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
using data::AlbaranRecord;
using sales::DocumentKind;
using sales::EditEnd;

std::string_view data_colour(ui::Session& s) { return s.palette(5, "N/W"); }

// The guard puts the caller's colour back on leaving, so VER_INVE and GET_INVE can mix data and
// labels without setting the colour again after each field.
void show_data(ui::Session& s, int row, int col, std::string_view text) {
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(data_colour(s));
  s.screen().write(row, col, text);
}

void show_command_help(ui::Session& s) {
  ui::BORFINAL(s);
  s.screen().write(23, 0, "   <RePág>/<AvPág> Ficha Ant/Sig                 <Intro> Editar"_cp);
  s.screen().write(
      24, 0, "   <F3> Altas     <F4> Bajas     <F7> Buscar     <F8> Imprimir     <F10> Fin");
  ui::PRINTMENS(s, "Pulse la función deseada. <F10> vuelve al menú principal."_cp);
}

// The copies of the buffers the header form and the search box edit; each field check takes
// them into the working set, checks it there and shows what it changed.
struct HeaderForm {
  // The GETs hold references to these four values, so the form must live until the READ that uses
  // them has returned.
  base::Value XSERIE, XNUMALB, XFECHA, XOBSERV;

  explicit HeaderForm(const InventoryNote& note) { load(note); }
  void load(const InventoryNote& note) {
    XSERIE = base::Value(note.doc.XSERIE);
    XNUMALB = base::Value(note.doc.XNUMALB);
    XFECHA = base::Value(note.doc.XFECHA);
    // Padding gives the observations field its full width on the screen, even when the note holds
    // a shorter text.
    XOBSERV = base::Value(base::padr(note.XOBSERV, kObservationsWidth));
  }
  void store(InventoryNote& note) const {
    note.doc.XSERIE = XSERIE.text_or_empty();
    note.doc.XNUMALB = XNUMALB.number_or_zero();
    note.doc.XFECHA = XFECHA.date_or_empty();
    note.XOBSERV = XOBSERV.text_or_empty();
  }
  // Builds the validation attached to a GET. It ignores the value it is handed and stores all four
  // fields, so the check sees the whole header as typed so far; loading back then brings into the
  // form what the check changed in the note. The closure keeps `this` and the note by reference,
  // and both must outlive the READ.
  template <class Check>
  ui::Validation over(InventoryNote& note, Check check) {
    return [this, &note, check](const base::Value&, bool) {
      store(note);
      const bool ok = check();
      load(note);
      return ok;
    };
  }
};

// The header buffers on the screen.
void show_header(ui::Session& s, const InventoryNote& note) {
  const sales::DocumentWork& doc = note.doc;
  show_data(s, 4, 17, base::padr(doc.XSERIE, 1));
  show_data(s, 4, 19, base::transform_number(doc.XNUMALB, "999999"));
  show_data(s, 4, 47, base::transform(base::Value(doc.XFECHA), ""));
  show_data(s, 5, 17, base::padr(note.XOBSERV, kObservationsWidth));
}

// The edit of a count and its save, repeated after a write that failed; false when the edit
// was abandoned or the save not confirmed.
bool edit_and_save(ui::Session& s, InventoryNote& note, std::string_view question) {
  // A refused save leaves the typed values in the note, so the next pass opens the form with them.
  // Esc or an answer other than "S" leaves without writing; by then GET_INVE has already put
  // ALBARAN back on doc.NUMREC.
  for (;;) {
    if (GET_INVE(s, note) == EditEnd::kCancel) return false;
    if (ui::CONFIRMA(s, question, "SN") != "S") return false;
    if (save_inventory(s, note)) return true;
  }
}

// The observations kept in VARIOS, whose further characters stay as they were.
std::string varios_with(std::string_view observations, std::string_view varios) {
  // Padding first blanks the leftovers of a longer old observation and keeps the tail in its
  // column. A VARIOS five characters longer than kObservationsWidth keeps those last five; a
  // shorter one, or the empty one of a new count, gives the padded observation alone.
  std::string out = base::padr(observations, kObservationsWidth);
  if (varios.size() > static_cast<std::size_t>(kObservationsWidth))
    out += varios.substr(static_cast<std::size_t>(kObservationsWidth));
  return out;
}

}  // namespace

InventoryNote::InventoryNote() : XOBSERV(base::space(kObservationsWidth)) {
  // LEE_INVE and BOR_INVE leave the kind alone, so this value holds for the whole visit and is the
  // one CARGADTEMP receives.
  doc.XTIPOALB = DocumentKind::kInventory;
}

void ACT_INVE(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_INVE");
  InventoryNote note;
  table::WorkArea& a = sales::select_albaran(s);
  a.set_order(1);
  // INDICE remembers the order in use. GET_INVE sets it again after an edit, so it has to change
  // together with set_order, as BUS_INVE does.
  note.doc.INDICE = 1;
  // The kind alone, with no series or number, is sought to start at the first count. When there is
  // none, LEE_INVE deals with the position through FINALB and BOTALB.
  a.seek(sales::kind_text(DocumentKind::kInventory));
  CON_INVE(s, note);
  sales::select_albaran(s);
}

void PAN_INVE(ui::Session& s, const InventoryNote& note) {
  console::Screen& screen = s.screen();
  ui::ColorGuard colour(screen);
  screen.set_color(s.palette(1));
  screen.clear();
  sales::PAN_DESG(s, note.doc, 8, 22);
  // The colour is set a second time so that the frame and labels do not depend on what PAN_DESG
  // leaves behind.
  screen.set_color(s.palette(1));
  // The frame takes the top row, where the other screens show their corner mark.
  screen.box(1, 0, 7, 79, base::utf8_to_cp850("╔═╗║╝═╚║ "));
  {
    ui::ColorGuard title(screen);
    screen.set_color(s.palette(8, "W+/N"));
    ui::CENTRAR(s, "INVENTARIOS DE ALMACEN", 2);
  }
  screen.write(4, 2, "Inventario Nº:  /"_cp);
  screen.write(4, 40, "Fecha:");
  screen.write(5, 2, "Observaciones:");
}

// Fills the note from the record ALBARAN stands on, so callers move the table first. With
// `with_lines` false dtemp is not loaded, which is enough for paging and printing; CON_INVE asks
// for the lines just before an edit.
void LEE_INVE(ui::Session& s, InventoryNote& note, bool with_lines) {
  sales::DocumentWork& doc = note.doc;
  table::WorkArea& a = sales::select_albaran(s);
  // A move may have run past the counts, so the position is settled before recno() and the fields
  // are read.
  if (sales::FINALB(s, doc)) sales::BOTALB(s, doc);
  // The way back to this count: GET_INVE, GRB_INVE, DEL_INVE and IMP_INVE return to it after work
  // that can move the table.
  doc.NUMREC = a.recno();
  const AlbaranRecord h = data::read<AlbaranRecord>(a);
  doc.XSERIE = base::padr(h.SERIE, 1);
  doc.XNUMALB = h.NUMALB;
  doc.XFECHA = h.FECHA;
  doc.XCUENTA.clear();
  note.XOBSERV = base::padr(base::left(h.VARIOS, kObservationsWidth), kObservationsWidth);
  // This comes after the header fields because the lines are looked up by the series and number
  // just read.
  if (with_lines) sales::CARGADTEMP(s, doc, doc.XTIPOALB, doc.XSERIE, doc.XNUMALB);
  sales::select_albaran(s);
}

void VER_INVE(ui::Session& s, InventoryNote& note) {
  show_header(s, note);
  sales::VERPANDESG(s, note.doc, 11, 21);
}

// Empties the note and dtemp for a new count. NUMREC is left untouched on purpose: it still names
// the count shown before, and an abandoned edit goes back there.
void BOR_INVE(ui::Session& s, InventoryNote& note) {
  sales::DocumentWork& doc = note.doc;
  doc.D_RECORDS.clear();
  doc.XSERIE = base::padr(s.g.S_SINVE, 1);
  doc.XNUMALB = 0;
  doc.XFECHA = s.g.S_FECHAHOY;
  doc.XCUENTA.clear();
  note.XOBSERV = base::space(kObservationsWidth);
  sales::dtemp_area(s).zap();
}

// Each pass shows the header form, then either opens the lines, finishes or starts again. Enter on
// an existing count and an F10 that fails VAL_ALBA both lead to another pass. Nothing is written
// to ALBARAN here; the caller confirms and saves.
EditEnd GET_INVE(ui::Session& s, InventoryNote& note) {
  ui::RoutineFrame frame(s, "GET_INVE");
  sales::DocumentWork& doc = note.doc;
  EditEnd ended = EditEnd::kCancel;
  for (;;) {
    ui::PRINTMENS(s, "Edite la nota de inventario. Pulse <F10> para acabar.");
    ui::BORFINAL(s);
    s.screen().write(24, 0, "    <ESC> Cancelar         <F6> Desglose           <F10> Fin");
    // Esc is the starting value, so a READ left with Esc needs no further assignment. Otherwise
    // ULTIMATEC gives 6 for F6 and 10 for F10, the numbers compared below.
    int code = key::kEsc;
    {
      ui::ColorGuard colour(s.screen());
      s.screen().set_color(data_colour(s));
      // Fields still pending from an earlier form are dropped before the new ones are queued.
      ui::CLEAR_GETS(s);
      HeaderForm form(note);
      ui::GET(s, 4, 17, form.XSERIE, "XSERIE", "!",
              form.over(note, [&s, &doc] { return sales::VSER_ALB(s, doc); }));
      ui::GET(s, 4, 19, form.XNUMALB, "XNUMALB", "999999",
              form.over(note, [&s, &doc] { return sales::VNUM_ALB(s, doc); }));
      ui::GET(s, 4, 47, form.XFECHA, "XFECHA");
      ui::GET(s, 5, 17, form.XOBSERV, "XOBSERV");
      ui::FUNCION(s, {1, 6, 10});
      ui::READ(s);
      ui::FUNCION(s);
      // The date and the observations have no check of their own, so what was typed there after
      // the last check reaches the note through this store.
      form.store(note);
      if (s.keyboard().last_key() != key::kEsc) code = ui::ULTIMATEC(s);
    }
    // A field check may have changed a field the form did not reach (leaving the series of
    // a new count proposes its number): the header as it stands now.
    if (code != key::kEsc) show_header(s, note);
    if (code == key::kEsc) {
      ended = EditEnd::kCancel;
      break;
    }
    // Enter on a new count goes on to its lines, as F6 does on either kind of count.
    if (code == 6 || (code == key::kEnter && doc.NUEVO)) {
      const EditEnd lines = sales::ACT_DESG(s, doc, 11, 21);
      if (lines == EditEnd::kCancel) {
        ended = EditEnd::kCancel;
        break;
      }
      // F10 in the lines ends the edit once the whole count passes its check.
      if (lines == EditEnd::kFinish && sales::VAL_ALBA(s, doc)) {
        ended = EditEnd::kFinish;
        break;
      }
      // The lines were left without cancelling, or the count failed its check: back to the header
      // with everything typed so far.
      continue;
    }
    if (code == 10 && sales::VAL_ALBA(s, doc)) {
      ended = EditEnd::kFinish;
      break;
    }
  }
  // The checks and the lines may have moved ALBARAN. Order and record are restored on both ways
  // out, and for a new count the record is still the one shown before it.
  table::WorkArea& a = sales::select_albaran(s);
  a.set_order(doc.INDICE);
  a.go_to(doc.NUMREC);
  return ended;
}

void GRB_INVE(ui::Session& s, InventoryNote& note) {
  ui::RoutineFrame frame(s, "GRB_INVE");
  sales::DocumentWork& doc = note.doc;
  table::WorkArea& a = sales::albaran_area(s);
  {
    // Header and lines go in together: a WriteError thrown in this block leaves it before
    // commit().
    table::Transaction tx(s.tables());
    AlbaranRecord before;
    if (!doc.NUEVO) {
      a.go_to(doc.NUMREC);
      before = data::read<AlbaranRecord>(a);
    }
    // Starting from the stored record keeps the fields this screen does not edit, and gives
    // write_changes an old and a new version to compare.
    AlbaranRecord h = before;
    h.SERIE = doc.XSERIE;
    h.NUMALB = doc.XNUMALB;
    h.FECHA = doc.XFECHA;
    h.TIPOALB = sales::kind_text(DocumentKind::kInventory);
    h.VARIOS = varios_with(note.XOBSERV, before.VARIOS);
    sales::pad_texts(h);
    if (doc.NUEVO) {
      // The new record number replaces that of the count shown before, so the go_to at the end
      // lands on the new count.
      doc.NUMREC = data::append(a, h);
    } else {
      sales::write_changes(a, before, h);
    }
    // The lines, and every article they count (or counted) rebuilt from its lines.
    sales::GRABADTEMP(s, doc, DocumentKind::kInventory, doc.XSERIE, doc.XNUMALB);
    tx.commit();
  }
  sales::select_albaran(s).go_to(doc.NUMREC);
}

bool save_inventory(ui::Session& s, InventoryNote& note) {
  // The copy is taken first because GRB_INVE changes the note. If a new count is appended as
  // record 12 while 7 was shown and its lines then fail, NUMREC goes back to 7, and a later cancel
  // returns there rather than to an uncommitted record.
  const InventoryNote typed = note;
  try {
    GRB_INVE(s, note);
    return true;
  } catch (const base::WriteError& e) {
    note = typed;
    ui::show_write_error(s, e);
    return false;
  }
}

void DEL_INVE(ui::Session& s, InventoryNote& note) {
  ui::RoutineFrame frame(s, "DEL_INVE");
  sales::DocumentWork& doc = note.doc;
  table::WorkArea& a = sales::select_albaran(s);
  if (sales::FINALB(s, doc)) return;  // no count is shown
  if (ui::CONFIRMA(s, "Confirme baja (S/N)", "SN") != "S") return;
  const uint32_t shown = doc.NUMREC;
  try {
    table::Transaction tx(s.tables());
    // The lines go first: each article they counted is rebuilt from the lines that remain.
    sales::BORRADESG(s, DocumentKind::kInventory, doc.XSERIE, doc.XNUMALB);
    // The header is located again by number, since removing the lines and rebuilding articles may
    // have moved the table.
    a.go_to(shown);
    a.delete_record();
    tx.commit();
  } catch (const base::WriteError& e) {
    ui::show_write_error(s, e);
    sales::select_albaran(s).go_to(shown);
    return;
  }
  sales::select_albaran(s);
  a.go_to(shown);
  // Steps from the deleted record to the next count in the current order; past the last one,
  // BOTALB settles the position. CON_INVE then reads whatever ALBARAN stands on.
  a.skip(1);
  if (sales::FINALB(s, doc)) sales::BOTALB(s, doc);
}

// Moves ALBARAN to the count asked for and leaves the reading to CON_INVE. False means the menu or
// the form was left, with neither table position nor INDICE changed.
bool BUS_INVE(ui::Session& s, InventoryNote& note) {
  ui::RoutineFrame frame(s, "BUS_INVE");
  sales::DocumentWork& doc = note.doc;
  console::Screen& screen = s.screen();
  ui::ColorGuard colour(screen);
  screen.set_color(s.palette(1));
  screen.box(10, 20, 19, 70, base::utf8_to_cp850("╔═╗║╝═╚║ "));
  ui::CENTRAR(s, "BUSQUEDA DE INVENTARIOS", 11);
  const std::array<const char*, 2> texts = {"1- Búsqueda por Nº Inventario     ",
                                            "2- Búsqueda por Fecha             "};
  std::vector<ui::MenuPrompt> prompts;
  for (std::size_t k = 0; k < texts.size(); ++k)
    prompts.push_back({13 + static_cast<int>(k), 22, base::utf8_to_cp850(texts[k]), ""});
  const int option = ui::light_bar_menu(s, prompts, 1);
  if (option == 0) return false;

  HeaderForm form(note);
  ui::CLEAR_GETS(s);
  screen.set_color(data_colour(s));
  if (option == 1) {
    screen.write(17, 22, "Inventario:  /");
    // These fields carry no `over` check: the values are a search key, not the header of a count
    // to be saved.
    ui::GET(s, 17, 34, form.XSERIE, "XSERIE", "!");
    ui::GET(s, 17, 36, form.XNUMALB, "XNUMALB", "@K 999999");
  } else {
    ui::SAY_GET(s, 17, 21, "Fecha: ", form.XFECHA, "XFECHA");
  }
  ui::READ(s);
  if (s.keyboard().last_key() == key::kEsc) return false;
  // Stored after the Esc test, so an abandoned search leaves the note as it was.
  form.store(note);
  const std::string kind = sales::kind_text(DocumentKind::kInventory);
  table::WorkArea& a = sales::select_albaran(s);
  if (option == 1) {
    a.set_order(1);
    // A soft seek stops at the next key when there is no exact match: with counts 118 and 125 in a
    // series, asking for 120 shows 125. A key beyond the last count is caught by FINALB below.
    ui::SEEKSOFT(s, sales::document_key(DocumentKind::kInventory, doc.XSERIE, doc.XNUMALB));
    doc.INDICE = 1;
  } else {
    a.set_order(3);
    // The kind goes before the date so that the search stays among the counts, not the other
    // documents of ALBARAN.
    ui::SEEKSOFT(s, kind + ui::DTOI(doc.XFECHA));
    doc.INDICE = 3;
  }
  if (sales::FINALB(s, doc)) sales::BOTALB(s, doc);
  return true;
}

printing::Variables inventory_variables(const InventoryNote& note) {
  const sales::DocumentWork& doc = note.doc;
  printing::Variables v;
  // Series "A" and number 42 give "A/42": str pads the number to six places and ltrim removes the
  // blanks. A blank series gives "/42".
  v["XALB"] = base::rtrim(doc.XSERIE) + "/" + base::ltrim(base::str(doc.XNUMALB, 6));
  const base::Date d = doc.XFECHA;
  v["XFEC"] = base::dtoc(d);
  // The day takes two places, so the 5th is printed with a leading blank.
  v["XTFEC"] = base::str(base::day(d), 2) + " de " + ui::CMES(base::month(d)) + " de " +
               base::str(base::year(d), 4);
  v["XOBS"] = note.XOBSERV;
  v["XTIM"] = 0.0;  // the running sums of the lines
  v["XDCO"] = 0.0;
  return v;
}

bool IMP_INVE(ui::Session& s, InventoryNote& note) {
  ui::RoutineFrame frame(s, "IMP_INVE");
  // Read without lines, because the printing fetches them through the `lines` reader below.
  LEE_INVE(s, note, false);
  const sales::DocumentWork& doc = note.doc;
  if (sales::FINALB(s, doc)) return false;  // no count to print
  const std::string kind = sales::kind_text(DocumentKind::kInventory);
  const int choice = printing::SELFORMUL(s, kind);
  if (choice == 0) return false;
  const std::string format = printing::CARGAFORMU(s, choice, kind);
  const printing::DocumentRef ref{kind, doc.XSERIE, doc.XNUMALB};
  if (!printing::ACTIVAIMP(s, printing::document_job(ref, s.g.LINEASFORM))) return false;
  const printing::LineReader lines = [](ui::Session& session, printing::Variables& line,
                                        printing::Variables& document) {
    sales::LEEDESG(session, line, document);
  };
  {
    const base::ScopeFail drop([&s] { printing::drop_output(s); });  // a job cut short is not delivered
    printing::IMPRIMEALB(s, format, ref, inventory_variables(note), lines);
  }
  // Reached when printing ended normally; an exception goes through drop_output instead, so a job
  // takes one of the two ways.
  printing::APAGAIMP(s);
  sales::select_albaran(s).go_to(doc.NUMREC);
  return true;
}

void CON_INVE(ui::Session& s, InventoryNote& note) {
  ui::RoutineFrame frame(s, "CON_INVE");
  sales::DocumentWork& doc = note.doc;
  PAN_INVE(s, note);
  // Each pass reads the record ALBARAN stands on and draws it again. The commands therefore need
  // only move or change the table, and their results can be ignored here.
  for (;;) {
    s.tables().commit_all();
    doc.NUEVO = false;
    LEE_INVE(s, note, false);
    VER_INVE(s, note);
    show_command_help(s);
    const int k = masters::command_key(s);
    // Waiting for a key may leave another area selected, while the commands below work on ALBARAN.
    sales::select_albaran(s);
    switch (k) {
      case key::kPgUp:
        sales::ANT_ALBA(s, doc);
        break;
      case key::kPgDn:
        sales::SIG_ALBA(s, doc);
        break;
      case key::kF3:
        PAN_INVE(s, note);
        BOR_INVE(s, note);
        // NUEVO makes Enter in the header lead to the lines and makes GRB_INVE append instead of
        // rewriting the record at NUMREC. It is cleared again after the edit, whatever its
        // outcome.
        doc.NUEVO = true;
        edit_and_save(s, note, "Confirme nueva nota de inventario (S/N)");
        doc.NUEVO = false;
        PAN_INVE(s, note);
        break;
      case key::kF4:
        DEL_INVE(s, note);
        break;
      case key::kF7:
        BUS_INVE(s, note);
        PAN_INVE(s, note);
        break;
      case key::kF8:
        IMP_INVE(s, note);
        PAN_INVE(s, note);
        break;
      case key::kEnter:
        // With no count on display there is nothing to edit, and Enter is ignored.
        if (sales::FINALB(s, doc)) break;
        // Browsing skipped the lines, so dtemp is loaded now with those of this count before
        // GET_INVE can open them.
        LEE_INVE(s, note, true);
        edit_and_save(s, note, "Confirme cambios realizados (S/N)");
        PAN_INVE(s, note);
        break;
      case key::kF10:
        return;
      default:
        break;
    }
  }
}

}  // namespace stock
