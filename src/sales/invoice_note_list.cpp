// The note-list editor of an invoice of delivery notes.  Tables: ALBARAN (area 34, read for
// the pick list).  Owns the editor state of one run (NoteListEditor); reads and updates the
// invoice's working set (XALBSSEL, XBRUTO).

#include "sales/invoice_note_list.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "sales/document_totals_row.h"
#include "sales/totals.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace sales {
namespace {

using namespace base::literals;
namespace key = console::key;

// Top border, headings, rule, blank note row and bottom border. Each piece is 78 cells wide once
// converted to code page 850, filling columns 1 to 78. The columns written by LIN_DFAC depend on
// where the inner borders fall, so change both together.
constexpr const char* kBox[] = {
    "┌───────────────┬─────────────────────┬─────────────┬───────────┬────────────┐",
    "│   Nº Alb.     │        Fecha        │ Imp. Bruto  │Descuentos │   Total    │",
    "├───────────────┼─────────────────────┼─────────────┼───────────┼────────────┤",
    "│               │                     │             │           │            │",
    "└───────────────┴─────────────────────┴─────────────┴───────────┴────────────┘"};
constexpr int kBoxLeft = 1;
constexpr int kBoxRight = 78;

// The pick list's box and the payment box below it.
constexpr int kPickTop = 4, kPickLeft = 19, kPickBottom = 19, kPickRight = 60;
// The rows inside are 21 and 22, and ADD_DFAC writes to them by number: moving the box means
// moving those texts too.
constexpr int kPayTop = 20, kPayLeft = 20, kPayBottom = 23, kPayRight = 60;

std::string_view box_colour(ui::Session& s) { return s.palette(8, "W+/N"); }

// Signed, because the window arithmetic subtracts from it and may go below zero before it is
// clamped.
int chosen_count(const InvoiceWork& doc) { return static_cast<int>(doc.XALBSSEL.size()); }

// Drawn again on each turn of the editor's loop, since ADD_DFAC puts its own help on rows 23 and
// 24. `automatic` adds the F8/F9 keys, which act only in the generation run.
void show_editor_help(ui::Session& s, bool automatic) {
  ui::PRINTMENS(s, "Elija una opción o pulse F10 para salir. ESC cancela Albarán."_cp);
  ui::BORFINAL(s);
  if (automatic) {
    s.screen().write(
        23, 0, "<Arriba>/<Abajo> Línea Ant/Sig   <ESC> Anula  <F10> Termina  <F3> Añade Albarán"_cp);
    s.screen().write(
        24, 0, "<F4> Elimina Línea <F5> Vencimientos <F6> Datos Fra. <F8>/<F9> Cliente Ant/Sig"_cp);
  } else {
    s.screen().write(
        23, 0, "  <Arriba>/<Abajo> Línea Ant/Sig          <ESC> Anula            <F10> Termina"_cp);
    s.screen().write(
        24, 0, "  <F3> Añade Albarán  <F4> Elimina Línea  <F5> Vencimientos <F6> Datos Factura"_cp);
  }
}

// The bar's row drawn again, highlighted or not.
void draw_bar(ui::Session& s, const InvoiceWork& doc, const NoteListEditor& ed, bool lit) {
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(box_colour(s));
  // XREGACT is the note in the top row and XPOSBAR the bar's row, both from 1: with 3 and 2 the
  // bar is on note 4. Writing the row again in the box colour is also what removes the highlight.
  LIN_DFAC(s, doc, ed, ed.XREGACT + ed.XPOSBAR - 1, ed.XPOSBAR);
  if (lit) {
    const int row = ed.P_LIN1 + ed.XPOSBAR - 1;
    s.screen().paint(row, kBoxLeft + 1, row, kBoxRight - 1, s.screen().enhanced_attr());
  }
}

// The last note under the bar, the bar inside the window.
void go_last(ui::Session& s, const InvoiceWork& doc, NoteListEditor& ed) {
  const int n = chosen_count(doc);
  // With 15 notes and 10 rows the window starts at note 6 and the bar is on row 10; with 3 notes
  // it starts at 1 and the bar is on row 3. With none the bar gets row 0, which the editor's loop
  // raises to 1.
  ed.XREGACT = std::max(n - ed.X_NLINS + 1, 1);
  ed.XPOSBAR = n - ed.XREGACT + 1;
  VER_DFAC(s, doc, ed, ed.XREGACT);
}

// The cancel question of an invoice of the run: true to cancel.
bool cancel_invoice(ui::Session& s) {
  return ui::CONFIRMA(s, "Cancelar factura (S/N)", "SN") == "S";
}

// Esc as the caller's last key.
void read_esc(ui::Session& s) {
  // Queued and read at once: Esc becomes the last key read without staying in the buffer for the
  // next wait.
  s.keyboard().stuff(key::kEsc);
  s.keyboard().inkey();
}

// While the pick list is open in the generation run: F8 and F9 leave it with Esc, saying
// where the run should go.
class CustomerKeys {
 public:
  // A null `move` means no generation run: nothing is bound, and the destructor has nothing to put
  // back.
  CustomerKeys(ui::Session& s, CustomerMove* move) : s_(s), active_(move != nullptr) {
    if (!active_) return;
    const auto bind = [&s, move](CustomerMove where) {
      return [&s, move, where](const console::HotKeyContext&) {
        *move = where;
        // The Esc ends the pick list, ADD_DFAC returns false, and the editor then finds in *move
        // which customer was asked for. Without *move it would look like a plain Esc.
        s.keyboard().stuff(key::kEsc);
      };
    };
    previous_ = ui::JSETKEY(s, key::kF8, bind(CustomerMove::kPrevious));
    next_ = ui::JSETKEY(s, key::kF9, bind(CustomerMove::kNext));
  }
  // Puts back the handlers that were bound before, so F8 and F9 reach the editor's own loop again
  // as keys.
  ~CustomerKeys() {
    if (!active_) return;
    ui::JSETKEY(s_, key::kF8, std::move(previous_));
    ui::JSETKEY(s_, key::kF9, std::move(next_));
  }
  // A copy would restore the handlers a second time.
  CustomerKeys(const CustomerKeys&) = delete;
  CustomerKeys& operator=(const CustomerKeys&) = delete;

 private:
  ui::Session& s_;
  bool active_;
  console::HotKeyHandler previous_, next_;
};

}  // namespace

// The rows from top + 3 to bottom - 1 are left for notes: for 8 and 18, rows 11 to 17.
void PAN_DFAC(ui::Session& s, int top, int bottom) {
  console::Screen& screen = s.screen();
  ui::ColorGuard colour(screen);
  screen.set_color(box_colour(s));
  screen.write(top, kBoxLeft, base::utf8_to_cp850(kBox[0]));
  screen.write(top + 1, kBoxLeft, base::utf8_to_cp850(kBox[1]));
  screen.write(top + 2, kBoxLeft, base::utf8_to_cp850(kBox[2]));
  const std::string empty = base::utf8_to_cp850(kBox[3]);
  for (int r = top + 3; r < bottom; ++r) screen.write(r, kBoxLeft, empty);
  screen.write(bottom, kBoxLeft, base::utf8_to_cp850(kBox[4]));
}

// Draws the side and inner borders of the row too. It sets no colour: the caller must have done
// so.
void BLA_DFAC(ui::Session& s, const LineWindow& w, int row) {
  s.screen().write(w.P_LIN1 + row - 1, kBoxLeft, base::utf8_to_cp850(kBox[3]));
}

// The row is blanked first, so an entry past either end of the list leaves an empty row. That is
// how VER_DFAC clears rows whose notes have gone.
void LIN_DFAC(ui::Session& s, const InvoiceWork& doc, const LineWindow& w, int entry, int row) {
  BLA_DFAC(s, w, row);
  if (entry < 1 || entry > chosen_count(doc)) return;
  const InvoiceNote& n = doc.XALBSSEL[static_cast<std::size_t>(entry - 1)];
  console::Screen& screen = s.screen();
  const int r = w.P_LIN1 + row - 1;
  screen.write(r, 4, n.key);
  screen.write(r, 25, base::dtoc(n.date));
  screen.write(r, 40, base::transform_number(n.gross, "999,999,999"));
  // Base less gross, so a discount shows as negative: gross 1,000 and base 900 give -100.
  screen.write(r, 54, base::transform_number(n.base - n.gross, "99,999,999"));
  screen.write(r, 66, base::transform_number(n.base, "999,999,999"));
}

// `first` goes in the top row: with 7 rows and first = 4, notes 4 to 10 are shown.
void VER_DFAC(ui::Session& s, const InvoiceWork& doc, const LineWindow& w, int first) {
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(box_colour(s));
  for (int row = 1; row <= w.X_NLINS; ++row) LIN_DFAC(s, doc, w, first + row - 1, row);
}

// Shows the list without a bar or an editor. The box is fixed at rows 8 to 18, so first_row and
// last_row have to lie within 11 to 17.
void VERPANFAC(ui::Session& s, const InvoiceWork& doc, int first_row, int last_row) {
  PAN_DFAC(s, 8, 18);
  VER_DFAC(s, doc, LineWindow{first_row, last_row, last_row - first_row + 1}, 1);
}

// Returns true when the selection was finished, even with nothing new chosen, and false when there
// was nothing to offer or the pick was left. On false the invoice and the pending lists are
// unchanged. Only the working set is updated here; the notes in the table are linked by the save.
bool ADD_DFAC(ui::Session& s, InvoiceWork& doc, NoteListEditor& ed) {
  ui::RoutineFrame frame(s, "ADD_DFAC");
  std::vector<std::string>& titles = ed.pending.XALBSTITU;
  if (titles.empty()) {
    ui::ERROR(s, "No hay nada que facturar a este cliente.");
    read_esc(s);
    return false;
  }
  console::Screen& screen = s.screen();
  ui::BORFINAL(s);
  screen.write(23, 0, "Seleccione albaranes con <INTRO>. <ESC> Cancela <F10> Termina Selección"_cp);
  screen.write(24, 0, ed.move != nullptr
                          ? "<F3> Selecciona Todos <F4> Deselecciona Todos <F8>/<F9> Cliente Ant/Sig"
                          : "<F3> Selecciona Todos <F4> Deselecciona Todos ");
  ui::ApickResult picked;
  {
    ui::ColorGuard colour(screen);
    screen.set_color(s.palette(1));
    // Saved before the box is drawn. At the end of this block the guards undo in reverse order:
    // the keys, the screen under the box, then the colour.
    ui::RestoreGuard under(screen, screen.save(kPayTop, kPayLeft, kPayBottom, kPayRight));
    screen.box(kPayTop, kPayLeft, kPayBottom, kPayRight, base::utf8_to_cp850("╔═╗║╝═╚║ "));
    // Inside the box: the payment terms cut at its right border.
    screen.write(21, 22, base::left("Forma de pago: " + base::rtrim(doc.XFORMPAGO),
                                    kPayRight - 22));
    screen.write(22, 22, "Días de pago: "_cp + base::str(doc.XDIA1, 2) + " y " +
                             base::str(doc.XDIA2, 2));
    CustomerKeys keys(s, ed.move);
    picked = ui::APICK(s, kPickTop, kPickLeft, kPickBottom, kPickRight, titles,
                       "Seleccione Albaranes:");
  }
  if (!picked.ended) return false;
  // The pick's texts, XALBSPEND and XALBSTITU run in parallel: the same index is the same note in
  // all three.
  for (std::size_t i = 0; i < picked.texts.size(); ++i) {
    std::string& text = picked.texts[i];
    const bool chosen = !text.empty() && text.back() == ui::kChosenMark;
    text.pop_back();
    const InvoiceNote& note = ed.pending.XALBSPEND[i];
    // The list also holds the notes already on the invoice; without this check they would be added
    // and summed again.
    const bool on_invoice = std::any_of(doc.XALBSSEL.begin(), doc.XALBSSEL.end(),
                                        [&](const InvoiceNote& n) { return n.key == note.key; });
    if (chosen && !on_invoice) {
      doc.XALBSSEL.push_back(note);
      // The leading blank gives way to "~" and the mark, the form pick_text gives a chosen note,
      // so the next opening shows it as not choosable.
      text = std::string("~") + ui::kChosenMark + text.substr(1);
      doc.totals.XBRUTO += note.base;
      FTOTAL(doc.totals);
      doc.notes_account = doc.XCUENTA;
    }
    titles[i] = text;
  }
  return true;
}

// Undoes what ADD_DFAC did for the note under the bar, in the working set and in the pick list.
// FACTURA in the table is not touched.
void ELI_DFAC(ui::Session& s, InvoiceWork& doc, NoteListEditor& ed) {
  const int p = ed.XREGACT + ed.XPOSBAR - 1;
  if (p < 1 || p > chosen_count(doc)) return;
  const auto at = doc.XALBSSEL.begin() + (p - 1);
  // The note's title loses "~" and the mark and gets a blank instead, so it can be chosen again.
  // This has to come before the erase, which invalidates `at`.
  for (std::size_t i = 0; i < ed.pending.XALBSPEND.size(); ++i) {
    std::string& text = ed.pending.XALBSTITU[i];
    if (ed.pending.XALBSPEND[i].key == at->key && text.size() >= 2 && text[0] == '~')
      text = " " + text.substr(2);
  }
  doc.totals.XBRUTO -= at->base;
  doc.XALBSSEL.erase(at);
  FSALDOS(s, doc);
}

// Runs the editor until a key ends it, and returns how it ended. A null `move` edits a single
// invoice; otherwise this is one customer of the generation run, and *move tells the caller where
// to go after kCancel. CARGAPEND reads the table once at the start; from then on F3 and F4 keep
// the invoice's notes, its gross and the pick list in step in memory.
EditEnd ACT_DFAC(ui::Session& s, InvoiceWork& doc, int first_row, int last_row,
                 CustomerMove* move) {
  ui::RoutineFrame frame(s, "ACT_DFAC");
  table::AreaGuard back(s.tables());
  NoteListEditor ed;
  ed.P_LIN1 = first_row;
  ed.P_LIN2 = last_row;
  ed.X_NLINS = last_row - first_row + 1;
  ed.move = move;
  // Cleared first, so that a step asked for at the previous customer is not taken for this one.
  if (move != nullptr) *move = CustomerMove::kNone;
  ed.pending = CARGAPEND(s, doc);
  // The run opens the pick list at once for each customer, and so does an invoice without notes.
  ed.auto_open = move != nullptr || doc.XALBSSEL.empty();
  VER_DFAC(s, doc, ed, 1);
  console::Screen& screen = s.screen();
  const auto redraw = [&] {
    VER_DFAC(s, doc, ed, ed.XREGACT);
    FSALDOS(s, doc);
  };
  // Esc in the pick list (step to the next customer, cancel, or go on editing): true to
  // leave the editor cancelled.
  const auto pick_left_with_esc = [&] {
    // *move was set by CustomerKeys. An invoice without notes is left unasked; one with notes
    // needs a yes. On a no, *move goes back to kNone, or the next Esc would be taken for a step.
    if (move != nullptr && *move != CustomerMove::kNone) {
      if (doc.XALBSSEL.empty() || cancel_invoice(s)) {
        read_esc(s);
        return true;
      }
      *move = CustomerMove::kNone;
      return false;
    }
    // A plain Esc in the run asks whether to cancel; for a single invoice it just goes back to the
    // note list.
    if (move != nullptr && cancel_invoice(s)) {
      read_esc(s);
      return true;
    }
    return false;
  };
  for (;;) {
    ed.XPOSBAR = std::max(ed.XPOSBAR, 1);
    ed.XREGACT = std::max(ed.XREGACT, 1);
    show_editor_help(s, move != nullptr);
    int k = 0;
    {
      ui::CursorGuard cursor(screen);
      screen.set_cursor_visible(false);
      draw_bar(s, doc, ed, true);
      if (ed.auto_open) {
        // Cleared before it acts as an F3, or the list would open on every turn and no key would
        // be read.
        ed.auto_open = false;
        k = key::kF3;
      } else {
        k = s.keyboard().wait_key();
      }
      draw_bar(s, doc, ed, false);
    }
    // Counted before the key acts; F4 has to count again after removing a note.
    const int n = chosen_count(doc);
    switch (k) {
      case key::kEsc:
        if (ui::CONFIRMA(s, "¿Cancelar operación (S/N)?"_cp, "SN") == "S") {
          read_esc(s);
          return EditEnd::kCancel;
        }
        // With no notes there is nothing to edit, so going on means choosing again.
        if (n == 0) ed.auto_open = true;
        break;
      case key::kUp:
        // The bar moves first; the window scrolls only when the bar is on its top row, and on the
        // first note nothing happens.
        if (ed.XPOSBAR > 1) {
          ed.XPOSBAR -= 1;
        } else if (ed.XREGACT > 1) {
          ed.XREGACT -= 1;
          VER_DFAC(s, doc, ed, ed.XREGACT);
        }
        break;
      case key::kDown:
        // To the next note, when there is one.
        if (ed.XREGACT + ed.XPOSBAR - 1 < n) {
          if (ed.XPOSBAR == ed.X_NLINS) {
            ed.XREGACT += 1;
            VER_DFAC(s, doc, ed, ed.XREGACT);
          } else {
            ed.XPOSBAR += 1;
          }
        }
        break;
      case key::kPgUp:
      case key::kPgDn:
        // The test also protects std::clamp, whose upper bound may not be below the lower one.
        // With 10 notes and 7 rows, PgDn goes from 1 to 8 and then to 10, not 15.
        if (n > 0) {
          const int step = k == key::kPgUp ? -ed.X_NLINS : ed.X_NLINS;
          ed.XREGACT = std::clamp(ed.XREGACT + step, 1, n);
          ed.XPOSBAR = 1;
          VER_DFAC(s, doc, ed, ed.XREGACT);
        }
        break;
      case key::kHome:
        ed.XREGACT = 1;
        ed.XPOSBAR = 1;
        VER_DFAC(s, doc, ed, 1);
        break;
      case key::kEnd:
        go_last(s, doc, ed);
        break;
      case key::kF3:
        // False means the pick was left or had nothing to offer. True with no notes on the invoice
        // opens the list again; otherwise the bar goes to the last note, where new ones are
        // appended.
        if (!ADD_DFAC(s, doc, ed)) {
          if (pick_left_with_esc()) return EditEnd::kCancel;
        } else if (doc.XALBSSEL.empty()) {
          ed.auto_open = true;
        } else {
          go_last(s, doc, ed);
          FSALDOS(s, doc);
        }
        break;
      case key::kF4: {
        const int p = ed.XREGACT + ed.XPOSBAR - 1;
        if (p < 1 || p > n) break;  // no note under the bar
        const std::vector<std::string> question = {
            "Confirme borrado con S o N.", "Nota: El albarán vuelve a la lista"_cp,
            "de albaranes pendientes de facturar."};
        if (ui::CONFIRMA(s, question, "SN") == "S") ELI_DFAC(s, doc, ed);
        const int left = chosen_count(doc);
        if (ed.XREGACT < left) {
          ed.XREGACT = std::max(ed.XREGACT - 1, 1);
          ed.XPOSBAR = std::max(ed.XPOSBAR - 1, 1);
        }
        // The bar stays on a note.
        if (left > 0 && ed.XREGACT + ed.XPOSBAR - 1 > left) {
          // For example, window and bar on note 3 of 3: after the removal 2 are left, so the
          // window starts at note 2 with the bar on row 1.
          ed.XREGACT = std::min(ed.XREGACT, left);
          ed.XPOSBAR = left - ed.XREGACT + 1;
        }
        redraw();
        if (left == 0) ed.auto_open = true;
        break;
      }
      case key::kF5:
        return EditEnd::kHeader;
      case key::kF6:
        return EditEnd::kLines;
      case key::kF10:
        return EditEnd::kFinish;
      case key::kF8:
      case key::kF9:
        if (move == nullptr) break;
        *move = k == key::kF8 ? CustomerMove::kPrevious : CustomerMove::kNext;
        // The same rule as in the pick list: no question when there are no notes. *move stays set
        // on the way out, which tells the caller this cancel is a step to another customer.
        if (n == 0 || cancel_invoice(s)) {
          read_esc(s);
          return EditEnd::kCancel;
        }
        *move = CustomerMove::kNone;
        break;
      default:
        break;
    }
  }
}

}  // namespace sales
