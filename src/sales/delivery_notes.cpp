// The delivery-note screen.  Tables: ALBARAN (area 34), DESGLOSE (37) through dtemp (38),
// CLIENTES (6), ARTIC (33).  Owns the document working set of one run (DocumentWork: XSERIE
// ... P_SUBPAN) and the header form over it; keeps the last note shown per kind
// (RememberedNotes).

#include "sales/delivery_notes.h"

#include <array>
#include <cmath>
#include <vector>

#include "data/open_tables.h"
#include "data/records.h"
#include "masters/lookups.h"
#include "masters/screen_support.h"
#include "platform/base/scope.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/transaction.h"
#include "platform/table/workarea.h"
#include "printing/document_print.h"
#include "printing/formats.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "sales/amounts_in_words.h"
#include "sales/document_lines.h"
#include "sales/document_listings.h"
#include "sales/document_totals_row.h"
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

namespace sales {
namespace {

using namespace base::literals;
namespace key = console::key;
using data::AlbaranRecord;
using data::ClientesRecord;

// Fields of the working set are padded to their width, so one that was left unfilled holds blanks
// and is not an empty string.
bool blank(std::string_view text) { return base::rtrim(text).empty(); }

// Pads the account to 8 characters, so that the series, number, date or invoice reference that
// BUS_PCLI puts after it starts at a fixed position of the search key.
std::string account_key(std::string_view account) { return base::padr(account, 8); }

// The header record of the current ALBARAN record.
AlbaranRecord header_of(table::WorkArea& a) { return data::read<AlbaranRecord>(a); }

// The copies of the working set that the header form and the search box edit.  Each check
// of a field takes them into the working set, checks it there and shows what it changed.
struct HeaderForm {
  base::Value XSERIE, XNUMALB, XFECHA, XCUENTA, XDTO, XFACTURA, XPIVA, XPREC;

  explicit HeaderForm(const DocumentWork& doc) { load(doc); }
  void load(const DocumentWork& doc) {
    XSERIE = base::Value(doc.XSERIE);
    XNUMALB = base::Value(doc.XNUMALB);
    XFECHA = base::Value(doc.XFECHA);
    XCUENTA = base::Value(doc.XCUENTA);
    XDTO = base::Value(doc.totals.XDTO);
    XFACTURA = base::Value(doc.XFACTURA);
    XPIVA = base::Value(doc.totals.XPIVA);
    XPREC = base::Value(doc.totals.XPREC);
  }
  void store(DocumentWork& doc) const {
    doc.XSERIE = XSERIE.text_or_empty();
    doc.XNUMALB = XNUMALB.number_or_zero();
    doc.XFECHA = XFECHA.date_or_empty();
    doc.XCUENTA = XCUENTA.text_or_empty();
    doc.totals.XDTO = XDTO.number_or_zero();
    doc.XFACTURA = XFACTURA.text_or_empty();
    doc.totals.XPIVA = XPIVA.number_or_zero();
    doc.totals.XPREC = XPREC.number_or_zero();
  }
  // A field check that runs `check` on the working set.
  template <class Check>
  ui::Validation over(DocumentWork& doc, Check check) {
    // The returned check keeps the form and the working set by reference, so both must outlive the
    // READ that runs it. The load also happens when the check refuses: VSER_ALB may have set the
    // number to 0 or put back the stored series and number, and the form must show that.
    return [this, &doc, check](const base::Value&, bool) {
      store(doc);
      const bool ok = check();
      load(doc);
      return ok;
    };
  }
};

void show_command_help(ui::Session& s) {
  ui::BORFINAL(s);
  s.screen().write(
      23, 0, "<RePág>/<AvPág> Ficha Ant/Sig  <Intro> Editar <F2> Listados <F3> Altas "_cp);
  s.screen().write(24, 0, "<F4> Bajas      <F7> Buscar     <F8> Imprimir       <F10> Fin");
  ui::PRINTMENS(s, "Pulse la función deseada. <F10> vuelve al menú principal"_cp);
}

// Seeks the document `number` of series `series` of the working set's kind in ALBARAN
// order 1 and puts the order INDICE back; true when found (the area stays on it).
bool seek_number(ui::Session& s, const DocumentWork& doc, std::string_view series,
                 double number) {
  table::WorkArea& a = albaran_area(s);
  a.set_order(1);
  const bool found = a.seek(document_key(doc.XTIPOALB, series, number));
  a.set_order(doc.INDICE);
  return found;
}

// The header fields into the working set.
void totals_from(const AlbaranRecord& h, DocumentWork& doc) {
  // XIVAINC is not taken from the record; CON_PCLI and BOR_PCLI set it to "N".
  doc.totals.XTOTAL = h.TOTAL;
  doc.totals.XBRUTO = h.BRUTO;
  doc.totals.XPIVA = h.PIVA;
  doc.totals.XPREC = h.PREC;
  doc.totals.XDTO = h.DTO;
}

// The stored TIPOALB of the current record of `a` is not the working set's kind.
bool other_kind(table::WorkArea& a, const DocumentWork& doc) {
  return !is_kind(data::get(a, &AlbaranRecord::TIPOALB), doc.XTIPOALB);
}

// The edit of a note and its save after the question.
bool edit_and_save_note(ui::Session& s, DocumentWork& doc, std::string_view question) {
  return edit_and_save(
      s, question, [&] { return GET_PCLI(s, doc); }, [&] { return save_note(s, doc); });
}

}  // namespace

// --- shared by the document screens ----------------------------------------------------------

ClientesRecord account_of(ui::Session& s, std::string_view code) {
  // Whether the code was found is not reported to the caller. VENT_ALB therefore has VENTIDAD
  // accept the code first and calls this afterwards.
  table::WorkArea& c = clientes_area(s);
  table::AreaGuard place(s.tables(), c);
  c.set_order(1);
  c.seek(code);
  return data::read<ClientesRecord>(c);
}

void show_data(ui::Session& s, int row, int col, std::string_view text) {
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(s.palette(5, "N/W"));
  s.screen().write(row, col, text);
}

void routine_not_defined(std::string_view routine) {
  throw base::RuntimeError("BASE", 1, "Rutina no definida", std::string(routine));
}

// Ends with false when the edit is cancelled or the question gets an answer other than "S", and
// with true once the save succeeds. A failed save goes round to the edit again, so `save` must
// leave the working set as the user typed it; save_note does this by restoring a copy.
bool edit_and_save(ui::Session& s, std::string_view question,
                   const std::function<EditEnd()>& edit, const std::function<bool()>& save) {
  for (;;) {
    if (edit() == EditEnd::kCancel) return false;
    if (ui::CONFIRMA(s, question, "SN") != "S") return false;
    if (save()) return true;
  }
}

int search_choice(ui::Session& s, int left, std::string_view title,
                  std::span<const char* const> options) {
  console::Screen& screen = s.screen();
  screen.set_color(s.palette(1));
  screen.box(9, left, 19, 70, base::utf8_to_cp850("╔═╗║╝═╚║ "));
  ui::CENTRAR(s, title, 10);
  std::vector<ui::MenuPrompt> prompts;
  // Options run down from row 12. The five of BUS_PCLI fill rows 12 to 16, which leaves rows 17
  // and 18 of the frame free for the fields it reads next; a sixth option there would collide with
  // them.
  for (std::size_t k = 0; k < options.size(); ++k)
    prompts.push_back({12 + static_cast<int>(k), 22, base::utf8_to_cp850(options[k]), ""});
  return ui::light_bar_menu(s, prompts, 1);
}

// Runs `work` inside one transaction, so that a header and its lines go together. On a WriteError
// the transaction goes out of scope without its commit before the handler runs; the handler then
// reports the error and returns to `record`, so the same note stays on screen. Other exceptions
// pass through to the caller.
bool delete_document(ui::Session& s, const DocumentWork& doc, uint32_t record,
                     const std::function<void()>& work) {
  data::RED_LOCK(s, true);
  try {
    table::Transaction tx(s.tables());
    work();
    tx.commit();
  } catch (const base::WriteError& e) {
    ui::show_write_error(s, e);
    select_albaran(s).go_to(record);
    return false;
  }
  table::WorkArea& a = select_albaran(s);
  // `work` may have moved the area or changed its order, so both are set again. One step on from
  // the deleted record gives the next note in the order being browsed; if that step leaves the
  // kind, BOTALB goes to its last note.
  a.set_order(doc.INDICE);
  a.go_to(record);
  a.skip(1);
  if (FINALB(s, doc)) BOTALB(s, doc);
  return true;
}

// --- navigation ----------------------------------------------------------------------------

bool FINALB(ui::Session& s, const DocumentWork& doc) {
  // All kinds share one table, so the notes of a kind end where a record of another kind begins,
  // not just at the end of the file. The test reads the selected area, which must be ALBARAN.
  // After BOTALB has been tried, a true result means that there is no note of the kind, and
  // DEL_PCLI, IMP_PCLI and CON_PCLI use it that way.
  table::WorkArea& a = s.tables().current();
  return a.eof() || other_kind(a, doc);
}

bool BOFALB(ui::Session& s, const DocumentWork& doc) {
  table::WorkArea& a = s.tables().current();
  return a.bof() || other_kind(a, doc);
}

bool TOPALB(ui::Session& s, const DocumentWork& doc) {
  // The search keys built in this screen begin with the kind, so seeking the kind alone leads to
  // its first note in whichever of those orders is active.
  s.tables().current().seek(kind_text(doc.XTIPOALB));
  return true;
}

bool BOTALB(ui::Session& s, const DocumentWork& doc) {
  // Seeks the code that follows the kind, which leads just past its last note, and steps back one.
  // If that step does not land on a note of the kind, the plain seek of the kind is the last
  // attempt; callers that need a note must still ask FINALB.
  table::WorkArea& a = s.tables().current();
  a.seek(ui::SIGCOD(kind_text(doc.XTIPOALB)), true);
  a.skip(-1);
  if (a.eof() || other_kind(a, doc)) a.seek(kind_text(doc.XTIPOALB));
  return true;
}

bool SIG_ALBA(ui::Session& s, const DocumentWork& doc) {
  // On the last note of the kind the skip leaves its range and BOTALB returns to that last note,
  // so the screen stays where it was. ANT_ALBA does the same at the front with TOPALB.
  s.tables().current().skip(1);
  if (FINALB(s, doc)) BOTALB(s, doc);
  return true;
}

bool ANT_ALBA(ui::Session& s, const DocumentWork& doc) {
  s.tables().current().skip(-1);
  if (BOFALB(s, doc)) TOPALB(s, doc);
  return true;
}

bool DELEALB(ui::Session& s) {
  table::WorkArea& a = s.tables().current();
  // Leaves the area on the record after the deleted one, so a caller deleting several in a row
  // must not skip again.
  a.delete_record();
  a.skip(1);
  return true;
}

// --- checks --------------------------------------------------------------------------------

bool VSER_ALB(ui::Session& s, DocumentWork& doc) {
  // Checks the series together with the number. With a number present it looks for a repeat; with
  // number 0 on a new note it proposes the next free one of the series. Only the new note gets a
  // proposal: an existing note with number 0 passes here and is refused by VNUM_ALB.
  table::WorkArea& a = albaran_area(s);
  if (doc.XNUMALB != 0) {
    const bool found = seek_number(s, doc, doc.XSERIE, doc.XNUMALB);
    // Kept now, because for an existing note the area goes back to its own record before the two
    // positions are compared.
    const uint32_t at = a.recno();
    if (found && doc.NUEVO) {
      // Back to 0, so that the next pass through the series field proposes a number again.
      doc.XNUMALB = 0;
      ui::ERROR(s, "Número repetido"_cp);
      ui::RETURNPROC(s);
      return false;
    }
    if (!doc.NUEVO) {
      a.go_to(doc.NUMREC);
      if (found && at != doc.NUMREC) {
        // The stored series and number replace the typed ones, so the refused pair does not stay
        // in the working set.
        const AlbaranRecord own = header_of(a);
        doc.XNUMALB = own.NUMALB;
        doc.XSERIE = base::padr(own.SERIE, 1);
        ui::ERROR(s, "Número repetido"_cp);
        ui::RETURNPROC(s);
        return false;
      }
    }
    return true;
  }
  if (doc.NUEVO) {
    const std::string series = base::padr(doc.XSERIE, 1);
    a.set_order(1);
    // The nines sort after the numbers the form accepts, so the seek stops past the last note of
    // the series and the step back reaches it. If that note has number 41, the new one gets 42. If
    // the step lands on another series or kind, the series is still empty and numbering starts at
    // 1.
    a.seek(kind_text(doc.XTIPOALB) + series + "99999999", true);
    a.skip(-1);
    const bool same = !a.eof() && !other_kind(a, doc) &&
                      data::get(a, &AlbaranRecord::SERIE) == series;
    doc.XNUMALB = same ? data::get(a, &AlbaranRecord::NUMALB) + 1 : 1.0;
    a.set_order(doc.INDICE);
  }
  return true;
}

bool VNUM_ALB(ui::Session& s, DocumentWork& doc) {
  if (doc.XNUMALB == 0) return ui::ZOLERRORB(s, "El número no puede ser nulo"_cp);
  if (doc.XNUMALB < 1 || doc.XNUMALB > kMaxDocumentNumber) {
    return ui::ZOLERRORB(s, "El número debe estar entre 1 y 999999"_cp);
  }
  const bool found = seek_number(s, doc, doc.XSERIE, doc.XNUMALB);
  // An existing note finds itself when its number is unchanged, and that is not a repeat; only a
  // hit on a different record is. For a new note a hit on whatever record is one, since NUMREC
  // still points at the note shown before.
  if (found && (doc.NUEVO || albaran_area(s).recno() != doc.NUMREC)) {
    return ui::ZOLERRORB(s, "El Número está repetido"_cp);
  }
  return true;
}

bool VAL_ALBA(ui::Session& s, DocumentWork& doc) {
  if (doc.XNUMALB == 0) return ui::ZOLERRORB(s, "El número no puede ser nulo"_cp);
  // The form can be ended from a field before the number or the account, or after one of
  // them was refused and left upwards: what their checks refuse is refused here again.
  if (!VNUM_ALB(s, doc)) return false;
  // Inventory documents carry no account, so for them the number check settles the matter.
  const bool needs_account = doc.XTIPOALB != DocumentKind::kInventory;
  if (!needs_account) return true;
  if (blank(doc.XCUENTA)) {
    return ui::ZOLERRORB(s, "El código de entidad no puede estar en blanco"_cp);
  }
  masters::EntityCheck options;
  options.group = doc.P_GRP;
  return masters::VENTIDAD(s, doc.XCUENTA, options);
}

bool VENT_ALB(ui::Session& s, DocumentWork& doc, std::string_view code, bool check,
              std::string_view group, int column, int row) {
  // Copies nothing unless VENTIDAD accepts the code; then the name, payment terms and discounts of
  // the account go into the working set. Mind the order of the last two parameters, column before
  // row: GET_PCLI passes 23, 4 for row 4, column 23.
  masters::EntityCheck options;
  options.check = check;
  options.group = std::string(group);
  if (!masters::VENTIDAD(s, code, options)) return false;
  const ClientesRecord c = account_of(s, code);
  doc.XNOMCLI = base::padr(c.NOMBRE, 35);
  doc.XFORMPAGO = c.FORMPAGO;
  doc.XDIA1 = c.DPAGO_1;
  doc.XDIA2 = c.DPAGO_2;
  doc.XDTOLINEA = c.DTOLINEA;
  doc.XDTOPIE = c.DTOPIE;
  doc.P_DTOCLI = doc.XDTOLINEA;
  if (doc.XTIPOALB == DocumentKind::kInvoice) {
    // The four shares fall due at 0, 30, 60 and 90 days, the index times 30.
    const std::array<double, 4> shares = {c.PCONTADO, c.P30DIAS, c.P60DIAS, c.P90DIAS};
    for (std::size_t k = 0; k < shares.size(); ++k)
      doc.instalments[k] = {static_cast<int>(30 * k), shares[k]};
    // On an existing invoice a discount other than 0 survives a new check of the account, and on
    // other existing documents the discount is left alone. On a new document each accepted check
    // replaces it with the one of the account.
    if (doc.NUEVO || doc.totals.XDTO == 0) doc.totals.XDTO = c.DTOFAC;
  } else if (doc.NUEVO) {
    doc.totals.XDTO = doc.XDTOPIE;
  }
  show_data(s, row, column, doc.XNOMCLI);
  return true;
}

// --- the screen ------------------------------------------------------------------------------

void ACT_PPRO(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_PPRO");
  delivery_note_screen(s, DocumentKind::kSupplierNote);
}

void ACT_PCLI(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_PCLI");
  delivery_note_screen(s, DocumentKind::kCustomerNote);
}

void delivery_note_screen(ui::Session& s, DocumentKind kind) {
  DocumentWork doc;
  doc.XTIPOALB = kind;
  const bool supplier = kind == DocumentKind::kSupplierNote;
  doc.P_GRP = supplier ? s.g.S_GRPPROV : s.g.S_GRPCLIE;
  doc.P_TITULO = supplier ? "ALBARANES DE PROVEEDOR" : "ALBARANES DE CLIENTES";
  doc.P_SUBPAN = 1;
  table::WorkArea& a = select_albaran(s);
  a.set_order(1);
  doc.INDICE = 1;
  doc.NUMREC = a.recno();
  const auto& remembered = remembered_notes(s).last_record;
  const auto at = remembered.find(kind);
  const uint32_t last = at == remembered.end() ? 0 : at->second;
  // The move comes before the test because eof(), deleted() and FINALB look at the record reached.
  // A `last` of 0 means that no note of this kind has been shown yet, and the screen then opens on
  // the first one.
  a.go_to(last);
  // A note deleted since it was shown is not gone back to.
  if (last == 0 || a.eof() || a.deleted() || FINALB(s, doc)) a.seek(kind_text(kind));
  CON_PCLI(s, doc);
  select_albaran(s);
}

void PAN_PCLI(ui::Session& s, const DocumentWork& doc) {
  console::Screen& screen = s.screen();
  ui::ColorGuard colour(screen);
  screen.set_color(s.palette(1));
  screen.clear();
  screen.box(1, 0, 7, 79, base::utf8_to_cp850("╔═╗║╝═╚║ "));
  PAN_DESG(s, doc, 8, 18);
  screen.set_color(s.palette(1));
  ui::CENTRAR(s, doc.P_TITULO, 2);
  screen.write(3, 2, "Albarán:  /"_cp);
  screen.write(3, 24, "Fecha:");
  screen.write(4, 2, doc.XTIPOALB == DocumentKind::kCustomerNote ? "Cliente:" : "Proveed:");
  // The brackets in columns 22 and 58 enclose columns 23 to 57, exactly the 35 characters to which
  // the name is padded.
  screen.write(4, 22, "[");
  screen.write(4, 58, "]");
  screen.write(5, 2, "Descuento:      Factura a la que pertenece:              Entregado (S/N):");
  screen.write(6, 2, "% IVA:      Recargo Equiv./Retención:"_cp);
  // The customer box ends after the taxable base; the columns for VAT, surcharge or withholding
  // and net total appear only in the supplier one. Both take five rows, 18 to 22, and leave 23 and
  // 24 to the key help.
  const std::array<const char*, 5> customer = {
      "├───────────┬───┴─────────┬───────────┬─",
      "│ S U M A   │  Descuentos │Base Impo. │",
      "├───────────┼─────────────┼───────────┤",
      "│           │             │           │",
      "└───────────┴─────────────┴───────────┘"};
  const std::array<const char*, 5> supplier = {
      "├───────────┬───┴─────────┬───────────┬─┴─┴────────┴─┬────────┴───┬──┴───────┴┐",
      "│ S U M A   │  Descuento  │Base Impo. │     IVA      │ R.E./Ret.  │ Total Neto│",
      "├───────────┼─────────────┼───────────┼──────────────┼────────────┼───────────┤",
      "│           │             │           │  %           │  %         │           │",
      "└───────────┴─────────────┴───────────┴──────────────┴────────────┴───────────┘"};
  const auto& box = doc.XTIPOALB == DocumentKind::kCustomerNote ? customer : supplier;
  screen.set_color(s.palette(8, "W+/N"));
  for (int r = 0; r < 5; ++r) screen.write(18 + r, 1, base::utf8_to_cp850(box[static_cast<size_t>(r)]));
}

void VER_PCLI(ui::Session& s, DocumentWork& doc) {
  // The header values stand at the same rows and columns as the fields of GET_PCLI, so a position
  // moved here has to be moved there too.
  show_data(s, 3, 11, base::padr(doc.XSERIE, 1));
  show_data(s, 3, 13, base::transform_number(doc.XNUMALB, "999999"));
  show_data(s, 3, 31, base::transform(base::Value(doc.XFECHA), ""));
  show_data(s, 4, 13, base::padr(doc.XCUENTA, s.g.S_MAXNIVEL));
  show_data(s, 4, 23, base::padr(doc.XNOMCLI, 35));
  show_data(s, 5, 13, base::transform_number(doc.totals.XDTO, "999.9"));
  show_data(s, 5, 46, base::padr(doc.XFACTURA, 10));
  show_data(s, 5, 76, base::padr(doc.XRECIBIDO, 1));
  show_data(s, 6, 9, base::transform_number(doc.totals.XPIVA, "999.9"));
  show_data(s, 6, 40, base::transform_number(doc.totals.XPREC, "999.9"));
  FSALDOS(s, doc);
  VERPANDESG(s, doc, 11, 17);
}

// Brings the current ALBARAN record into the working set, first returning to the last note if the
// area has run past the kind. Showing and printing pass false for `with_lines`; editing passes
// true, because the line editor and GRABADTEMP work on the lines that CARGADTEMP loads.
void LEE_PCLI(ui::Session& s, DocumentWork& doc, bool with_lines) {
  table::WorkArea& a = select_albaran(s);
  if (FINALB(s, doc)) BOTALB(s, doc);
  doc.NUMREC = a.recno();
  // This is the record delivery_note_screen goes back to when the screen of the same kind is
  // opened again.
  remembered_notes(s).last_record[doc.XTIPOALB] = doc.NUMREC;
  const AlbaranRecord h = header_of(a);
  doc.XSERIE = base::padr(h.SERIE, 1);
  doc.XNUMALB = h.NUMALB;
  doc.XFECHA = h.FECHA;
  // Cut and padded to S_MAXNIVEL, so the account has the same width here as the blank one BOR_PCLI
  // prepares.
  doc.XCUENTA = base::padr(base::left(h.ENTIDAD, s.g.S_MAXNIVEL), s.g.S_MAXNIVEL);
  doc.XRECIBIDO = base::padr(h.RECIBIDO, 1);
  doc.XFACTURA = base::padr(h.FACTURA, 10);
  totals_from(h, doc);
  const ClientesRecord c = account_of(s, doc.XCUENTA);
  doc.XNOMCLI = base::padr(c.NOMBRE, 35);
  doc.XDTOLINEA = c.DTOLINEA;
  doc.P_DTOCLI = doc.XDTOLINEA;
  if (with_lines) CARGADTEMP(s, doc, doc.XTIPOALB, doc.XSERIE, doc.XNUMALB);
}

void BOR_PCLI(ui::Session& s, DocumentWork& doc) {
  doc.D_RECORDS.clear();
  doc.XSERIE = base::padr(
      doc.XTIPOALB == DocumentKind::kSupplierNote ? s.g.S_SPPRO : s.g.S_SPCLI, 1);
  // Number 0 is what makes VSER_ALB propose the next number once the series has been checked.
  doc.XNUMALB = 0;
  doc.XFECHA = s.g.S_FECHAHOY;
  doc.XCUENTA = base::space(s.g.S_MAXNIVEL);
  doc.XNOMCLI = base::space(35);
  doc.totals.XIVAINC = "N";
  doc.XRECIBIDO = "S";
  doc.totals.XTOTAL = 0;
  doc.totals.XBRUTO = 0;
  doc.totals.XDTO = 0;
  doc.totals.XPIVA = s.g.S_DEFIVA;
  doc.totals.XPREC = 0;
  doc.XFACTURA = base::space(10);
  doc.P_SUBPAN = 1;
  // Empties the temporary lines; otherwise those of a note edited earlier would be saved with the
  // new one.
  dtemp_area(s).zap();
}

// Switches between the header form (P_SUBPAN 1) and the lines (2) until the user cancels or
// finishes with data that VAL_ALBA accepts. It changes only the working set and the temporary
// lines; the note itself is written later by save_note.
EditEnd GET_PCLI(ui::Session& s, DocumentWork& doc) {
  ui::RoutineFrame frame(s, "GET_PCLI");
  doc.P_SUBPAN = 1;
  EditEnd ended = EditEnd::kCancel;
  for (;;) {
    ui::PRINTMENS(s, "Edite el albarán. Pulse <F10> al acabar."_cp);
    ui::BORFINAL(s);
    s.screen().write(23, 0, "<ESC> Cancelar  <F1> Ayuda                     <F10> Fin");
    s.screen().write(24, 0, "<F5> Datos Albarán <F6> Desglose Albarán"_cp);
    if (doc.P_SUBPAN == 1) {
      ui::ColorGuard colour(s.screen());
      s.screen().set_color(s.palette(5, "N/W"));
      ui::CLEAR_GETS(s);
      // Built anew on each pass, so it starts from the present working set. The checks given to
      // GET point into it, so it has to stay in scope until READ returns.
      HeaderForm form(doc);
      const ui::Validation totals = form.over(doc, [&s, &doc] { return FSALDOS(s, doc); });
      ui::GET(s, 3, 11, form.XSERIE, "XSERIE", "!",
              form.over(doc, [&s, &doc] { return VSER_ALB(s, doc); }));
      ui::GET(s, 3, 13, form.XNUMALB, "XNUMALB", "999999",
              form.over(doc, [&s, &doc] { return VNUM_ALB(s, doc); }));
      ui::GET(s, 3, 31, form.XFECHA, "XFECHA");
      ui::GET(s, 4, 13, form.XCUENTA, "XCUENTA", "@!", form.over(doc, [&s, &doc] {
                return VENT_ALB(s, doc, doc.XCUENTA, true, doc.P_GRP, 23, 4);
              }));
      ui::GET(s, 5, 13, form.XDTO, "XDTO", "999.9", totals);
      // The invoice reference is open to typing on supplier notes only, in step with GRB_PCLI,
      // which stores it just for them.
      ui::GET(s, 5, 46, form.XFACTURA, "XFACTURA", "", {},
              [&doc] { return doc.XTIPOALB == DocumentKind::kSupplierNote; });
      ui::GET(s, 6, 9, form.XPIVA, "XPIVA", "999.9", totals);
      // A sign and two digits: -15 is a withholding of 15 %.
      ui::GET(s, 6, 40, form.XPREC, "XPREC", "999.9", totals);
      ui::FUNCION(s, {1, 5, 6, 10});
      ui::READ(s);
      ui::FUNCION(s);
      // The date and the invoice reference have no check that stores them, so a change made in one
      // of them just before leaving would be lost without this.
      form.store(doc);
      const int code = s.keyboard().last_key() == key::kEsc ? key::kEsc : ui::ULTIMATEC(s);
      switch (code) {
        case key::kEsc: ended = EditEnd::kCancel; break;
        case 10: ended = EditEnd::kFinish; break;
        case 5: ended = EditEnd::kHeader; break;
        default: ended = EditEnd::kLines; break;  // F6, or Enter on the last field
      }
    } else {
      ended = ACT_DESG(s, doc, 11, 17);
      FSALDOS(s, doc);
    }
    if (ended == EditEnd::kCancel) break;
    if (ended == EditEnd::kFinish) {
      // When refused, P_SUBPAN is unchanged and the user returns to the panel from which F10 was
      // pressed.
      if (VAL_ALBA(s, doc)) break;
    } else {
      doc.P_SUBPAN = ended == EditEnd::kHeader ? 1 : 2;
    }
  }
  // The number checks seek in ALBARAN and leave it on other records, so the order and the record
  // are put back. For a new note NUMREC is still the note shown before, which is where a cancelled
  // entry returns.
  table::WorkArea& a = select_albaran(s);
  a.set_order(doc.INDICE);
  a.go_to(doc.NUMREC);
  return ended;
}

void GRB_PCLI(ui::Session& s, DocumentWork& doc) {
  ui::RoutineFrame frame(s, "GRB_PCLI");
  table::WorkArea& a = albaran_area(s);
  FSALDOS(s, doc);
  {
    // Lines and header are written in one transaction: if either fails, the block is left without
    // the commit.
    table::Transaction tx(s.tables());
    // The lines first: they give the header its delivered flag.
    GRABADTEMP(s, doc, doc.XTIPOALB, doc.XSERIE, doc.XNUMALB);
    AlbaranRecord before;
    if (!doc.NUEVO) {
      a.go_to(doc.NUMREC);
      before = header_of(a);
    }
    // Starting from the stored record keeps the fields this screen does not edit, and
    // write_changes gets both versions to compare. For a new note both start from an empty record.
    AlbaranRecord h = before;
    h.SERIE = doc.XSERIE;
    h.NUMALB = doc.XNUMALB;
    h.FECHA = doc.XFECHA;
    h.ENTIDAD = doc.XCUENTA;
    h.RECIBIDO = doc.XRECIBIDO;
    h.DTO = doc.totals.XDTO;
    h.TIPOALB = kind_text(doc.XTIPOALB);
    h.TOTAL = doc.totals.XTOTAL;
    h.BRUTO = doc.totals.XBRUTO;
    h.PREC = doc.totals.XPREC;
    h.PIVA = doc.totals.XPIVA;
    // On a customer note the invoice reference belongs to invoicing.
    if (doc.XTIPOALB == DocumentKind::kSupplierNote) h.FACTURA = doc.XFACTURA;
    pad_texts(h);
    if (doc.NUEVO) {
      doc.NUMREC = data::append(a, h);
    } else {
      write_changes(a, before, h);
    }
    tx.commit();
  }
  select_albaran(s).go_to(doc.NUMREC);
}

bool save_note(ui::Session& s, DocumentWork& doc) {
  // GRB_PCLI changes the working set before its commit can fail: the totals are worked out again
  // and NUMREC may already name the appended record. Restoring the copy lets edit_and_save reopen
  // the form on what was typed.
  const DocumentWork typed = doc;
  try {
    GRB_PCLI(s, doc);
    return true;
  } catch (const base::WriteError& e) {
    doc = typed;
    ui::show_write_error(s, e);
    return false;
  }
}

void DEL_PCLI(ui::Session& s, DocumentWork& doc) {
  ui::RoutineFrame frame(s, "DEL_PCLI");
  // Only a customer note is held by its invoice reference, which invoicing sets; on a supplier
  // note the user types it, and it does not prevent deletion.
  if (!blank(doc.XFACTURA) && doc.XTIPOALB == DocumentKind::kCustomerNote) {
    ui::ERROR(s, "No se puede borrar el albaran mientras figure facturado.");
    return;
  }
  if (ui::CONFIRMA(s, "Confirme baja (S/N)", "SN") != "S") return;
  table::WorkArea& a = select_albaran(s);
  if (FINALB(s, doc)) return;  // no note is shown
  // The lines are found through the kind, series and number in the working set, which CON_PCLI has
  // just read from this very record, so header and lines belong to the same note.
  delete_document(s, doc, a.recno(), [&] {
    a.delete_record();
    BORRADESG(s, doc.XTIPOALB, doc.XSERIE, doc.XNUMALB);
  });
}

bool BUS_PCLI(ui::Session& s, DocumentWork& doc) {
  ui::RoutineFrame frame(s, "BUS_PCLI");
  console::Screen& screen = s.screen();
  ui::ColorGuard colour(screen);
  static constexpr const char* kOptions[] = {
      "1- Búsqueda por Nº Albarán        ", "2- Búsqueda por Entidad/Nº Albarán",
      "3- Búsqueda por Fecha             ", "4- Búsqueda por Entidad/Fecha     ",
      "5- Búsqueda por Entidad/Nº Factura"};
  // The option number is also the number of the ALBARAN order used below, so the menu texts, the
  // key built for each option and the index orders must keep the same sequence. 0 means that the
  // menu was left without a choice.
  const int option = search_choice(s, 20, "BUSQUEDA DE ALBARANES", kOptions);
  if (option == 0) return false;

  HeaderForm form(doc);
  const auto account = [&](int row) {
    ui::SAY_GET(s, row, 22, "Entidad: ", form.XCUENTA, "XCUENTA", "@K@!",
                form.over(doc, [&s, &doc] {
                  return VENT_ALB(s, doc, doc.XCUENTA, true, doc.P_GRP, 40, 17);
                }));
  };
  const auto number = [&](int row) {
    screen.write(row, 22, "Nº Albarán:  /"_cp);
    ui::GET(s, row, 34, form.XSERIE, "XSERIE", "!");
    ui::GET(s, row, 36, form.XNUMALB, "XNUMALB", "@K 999999");
  };
  ui::CLEAR_GETS(s);
  screen.set_color(s.palette(5, "N/W"));
  switch (option) {
    case 1: number(17); break;
    case 2: account(17); number(18); break;
    case 3: ui::SAY_GET(s, 17, 21, "Fecha: ", form.XFECHA, "XFECHA"); break;
    case 4:
      account(17);
      ui::SAY_GET(s, 18, 22, "Fecha:", form.XFECHA, "XFECHA");
      break;
    default:
      account(17);
      ui::SAY_GET(s, 18, 22, "Nº Factura:"_cp, form.XFACTURA, "XFACTURA", "@K@!");
      break;
  }
  if (option == 2 || option == 4 || option == 5) ui::FUNCION(s, {1});
  ui::READ(s);
  ui::FUNCION(s);
  // The search values overwrite those of the note shown, even if the search is then cancelled with
  // Esc; CON_PCLI reads the current note again on its next round.
  form.store(doc);
  if (s.keyboard().last_key() == key::kEsc) return false;
  const std::string kind = kind_text(doc.XTIPOALB);
  const std::string acc = account_key(doc.XCUENTA);
  std::string seek;
  // Each key must match its order character by character. For option 2, account "4300001", series
  // "A" and number 25 give the kind, then "4300001 ", "A" and "    25", the number right-aligned
  // in 6 places.
  switch (option) {
    case 1: seek = document_key(doc.XTIPOALB, doc.XSERIE, doc.XNUMALB); break;
    case 2: seek = kind + acc + base::padr(doc.XSERIE, 1) + base::str(doc.XNUMALB, 6); break;
    case 3: seek = kind + ui::DTOI(doc.XFECHA); break;
    case 4: seek = kind + acc + ui::DTOI(doc.XFECHA); break;
    default: seek = kind + acc + base::padr(doc.XFACTURA, 10); break;
  }
  table::WorkArea& a = select_albaran(s);
  a.set_order(option);
  ui::SEEKSOFT(s, seek);
  // Paging and the later returns to the note follow the order of the search from here on. The soft
  // seek accepts the nearest following key, so a note may appear that only comes after the one
  // asked for; beyond the last of the kind, that last one is shown.
  doc.INDICE = option;
  if (FINALB(s, doc)) BOTALB(s, doc);
  return true;
}

std::map<std::string, std::string, std::less<>> note_variables(ui::Session& s,
                                                                DocumentWork& doc) {
  std::map<std::string, std::string, std::less<>> v;
  // Builds the values a print format can refer to by name, from the working set and the account
  // record. Amounts go through NUMC, which gives "" for 0, so a zero VAT or discount prints as
  // nothing.
  const ClientesRecord c = account_of(s, doc.XCUENTA);
  const auto trimmed = [](const std::string& text) { return base::alltrim(text); };
  const std::string postcode = base::ltrim(c.CODPOST);
  v["XCUE"] = doc.XCUENTA;
  v["XNOM"] = base::alltrim(doc.XNOMCLI);
  v["XRAS"] = trimmed(c.RASOCIAL);
  v["XDIR"] = trimmed(c.DIREC);
  v["XLOC"] = trimmed(c.MUNICIPIO);
  v["XPRO"] = trimmed(c.PROVIN);
  v["XCYP"] = postcode + " " + trimmed(c.PROVIN);
  v["XCP"] = postcode;
  v["XCYL"] = postcode + " " + trimmed(c.MUNICIPIO);
  v["XCIF"] = trimmed(c.CIF);
  v["XFPA"] = trimmed(c.FORMPAGO);
  v["XTEL"] = trimmed(c.TELEF);
  v["XFAX"] = trimmed(c.FAX);
  v["XTLX"] = trimmed(c.TELEX);
  v["XALB"] = doc.XSERIE + "/" + base::ltrim(base::str(doc.XNUMALB, 6));
  const base::Date d = doc.XFECHA;
  v["XFEC"] = base::dtoc(d);
  // A day below 10 keeps a leading blank, as the number is set in 2 places.
  v["XTFEC"] = base::str(base::day(d), 2) + " de " + ui::CMES(base::month(d)) + " de " +
               base::str(base::year(d), 4);
  v["XFAC"] = doc.XFACTURA;
  DocumentTotals& t = doc.totals;
  v["XPI"] = NUMC(t.XPIVA);
  // A withholding is held as a negative rate, so -15 prints as "15"; its amount below loses its
  // sign in the same way.
  v["XPR"] = NUMC(std::fabs(t.XPREC));
  v["XIVA"] = NUMC(FIVA(t));
  v["XREC"] = NUMC(std::fabs(FREC(t)));
  v["XTOT"] = NUMC(FTOTAL(t));
  v["XBRU"] = NUMC(FBRUTO(t));
  v["XNET"] = NUMC(FNETO(t));
  // The net amount appears in words and, on the next line, in figures between marks: 11400 gives
  // "ONCE MIL CUATROCIENTAS" and "#11.400#". A fraction is lost in the words only, and a net of 0
  // gives "CERO" and "##".
  v["XTNET"] = ZOLNUMSTR(FNETO(t));
  v["XINET"] = "#" + base::alltrim(NUMC(FNETO(t))) + "#";
  v["XPD"] = NUMC(t.XDTO, 1);
  v["XDTO"] = NUMC(discount_amount(t));
  v["XDCO"] = "0";
  v["XTIM"] = "0";
  return v;
}

void IMP_PCLI(ui::Session& s, DocumentWork& doc) {
  ui::RoutineFrame frame(s, "IMP_PCLI");
  LEE_PCLI(s, doc, false);
  if (FINALB(s, doc)) return;  // no note of the kind to print
  const std::string kind = kind_text(doc.XTIPOALB);
  const int choice = printing::SELFORMUL(s, kind);
  if (choice == 0) return;
  const std::string format = printing::CARGAFORMU(s, choice, kind);
  const printing::DocumentRef ref{kind, doc.XSERIE, doc.XNUMALB};
  if (!printing::ACTIVAIMP(s, printing::document_job(ref, s.g.LINEASFORM))) return;
  {
    const base::ScopeFail drop([&s] { printing::drop_output(s); });  // a job cut short is not delivered
    printing::IMPRIMEALB(s, format, ref, printed_document(note_variables(s, doc)),
                         printed_lines());
  }
  // Reached only when the whole document was written; if an exception leaves the block above, the
  // guard drops the output and this call is skipped.
  printing::APAGAIMP(s);
  select_albaran(s).go_to(doc.NUMREC);
}

void CON_PCLI(ui::Session& s, DocumentWork& doc) {
  ui::RoutineFrame frame(s, "CON_PCLI");
  PAN_PCLI(s, doc);
  doc.totals.XIVAINC = "N";
  for (;;) {
    // Each round reads and shows the current ALBARAN record afresh, so a command only has to leave
    // the area on the note to be shown next.
    s.tables().commit_all();
    doc.NUEVO = false;
    LEE_PCLI(s, doc, false);
    VER_PCLI(s, doc);
    show_command_help(s);
    const int k = masters::command_key(s);
    // The navigation routines act on whichever area is selected, so ALBARAN must be selected again
    // before a command runs.
    select_albaran(s);
    switch (k) {
      case key::kPgUp:
        ANT_ALBA(s, doc);
        break;
      case key::kPgDn:
        SIG_ALBA(s, doc);
        break;
      case key::kF2:
        LIS_PCLI(s, doc);
        select_albaran(s).go_to(doc.NUMREC);
        PAN_PCLI(s, doc);
        break;
      case key::kF3:
        PAN_PCLI(s, doc);
        BOR_PCLI(s, doc);
        // Set after BOR_PCLI and before the edit: VSER_ALB needs it to propose a number and
        // GRB_PCLI to append instead of changing the record at NUMREC. The result of the edit is
        // not needed, because the area ends on the new note if it was saved and on the former one
        // if not.
        doc.NUEVO = true;
        edit_and_save_note(s, doc, "Confirme nueva ficha (S/N)");
        doc.NUEVO = false;
        PAN_PCLI(s, doc);
        break;
      case key::kF4:
        DEL_PCLI(s, doc);
        break;
      case key::kF7:
        BUS_PCLI(s, doc);
        PAN_PCLI(s, doc);
        break;
      case key::kF8:
        doc.XPRECIO = "S";
        IMP_PCLI(s, doc);
        PAN_PCLI(s, doc);
        break;
      case key::kF10:
        return;
      case key::kEnter: {
        if (FINALB(s, doc)) break;
        if (!blank(doc.XFACTURA) && doc.XTIPOALB == DocumentKind::kCustomerNote) {
          ui::ERROR(s, "No se puede modificar el albaran mientras figure facturado.");
          break;
        }
        doc.NUEVO = false;
        // The read at the top of the loop leaves the lines out, so they are loaded here, before
        // the editor opens.
        LEE_PCLI(s, doc, true);
        edit_and_save_note(s, doc, "Confirme cambios realizados (S/N)");
        PAN_PCLI(s, doc);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace sales
