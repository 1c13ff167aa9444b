// The invoice screen.  Tables: ALBARAN (area 34), DESGLOSE (37) through dtemp (38) for the
// lines of a cash invoice, CLIENTES (6), ARTIC (33).  Owns the invoice working set of one run
// (InvoiceWork) and the forms over it; keeps the last invoice shown (RememberedInvoice).

#include "sales/invoices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "data/open_tables.h"
#include "masters/lookups.h"
#include "masters/screen_support.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/transaction.h"
#include "platform/table/workarea.h"
#include "sales/delivery_notes.h"
#include "sales/document_listings.h"
#include "sales/document_lines.h"
#include "sales/document_totals_row.h"
#include "sales/invoice_generation.h"
#include "sales/invoice_instalments.h"
#include "sales/invoice_links.h"
#include "sales/invoice_note_list.h"
#include "sales/invoice_print.h"
#include "sales/line_editor.h"
#include "sales/lines_box.h"
#include "sales/record_changes.h"
#include "sales/totals.h"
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

// These two widths repeat those VARIOS is packed with in invoice_work.cpp; a change has to be made
// in both places.
constexpr int kOneOffWidth = 30;
constexpr int kTaxIdWidth = 15;
constexpr int kNameWidth = 30;  // the customer's name between "[" and "]"

bool blank(std::string_view text) { return base::rtrim(text).empty(); }
// Brings accounts to 8 characters, so that two of them compare equal whatever their trailing
// blanks and the part that follows the account in a search key starts at a fixed place.
std::string account_key(std::string_view account) { return base::padr(account, 8); }
bool of_notes(const InvoiceWork& doc) { return doc.XTIPOFAC == InvoiceType::kOfNotes; }

void show_name(ui::Session& s, const InvoiceWork& doc) {
  show_data(s, 5, 23, base::padr(doc.XNOMCLI, kNameWidth));
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(s.palette(1));
  s.screen().write(5, 53, "]");
}

// The payment plan of the customer: days 0, 30, 60, 90 and its shares.
void plan_from(const ClientesRecord& c, InvoiceWork& doc) {
  // A customer with shares 50, 50, 0, 0 gets {0, 50}, {30, 50}, {60, 0}, {90, 0}: a share of zero
  // still fills its slot, so nothing stays from the customer shown before.
  const std::array<double, kInstalments> shares = {c.PCONTADO, c.P30DIAS, c.P60DIAS, c.P90DIAS};
  for (std::size_t k = 0; k < kInstalments; ++k)
    doc.instalments[k] = {static_cast<int>(30 * k), shares[k]};
}

// XBRUTO of what the invoice of its type holds: the line nets of a cash invoice (dtemp), the
// bases of the notes of an invoice of notes.
void gross_of_type(ui::Session& s, InvoiceWork& doc) {
  // The sum is made again from what is held now and not adjusted, so it is also right after a
  // change of type, when XBRUTO still belongs to the other type.
  double gross = 0;
  if (of_notes(doc)) {
    for (const InvoiceNote& n : doc.XALBSSEL) gross += n.base;
  } else {
    table::WorkArea& t = dtemp_area(s);
    table::AreaGuard place(s.tables(), t);
    // dtemp is walked by record number, so deleted records turn up and have to be skipped here. A
    // line without a reference adds nothing. Lines of 2 at 100 and 5 at 20 without discount give
    // 200 + 100 = 300.
    for (uint32_t r = 1; r <= t.record_count(); ++r) {
      t.go_to(r);
      if (t.deleted()) continue;
      const data::DtempRecord l = data::read<data::DtempRecord>(t);
      if (!blank(l.NUMREF)) gross += FDESGNETO(l.CANTIDAD, l.PUNIT, l.DESCUEN);
    }
  }
  doc.totals.XBRUTO = gross;
  FTOTAL(doc.totals);
}

// The frame goes first because PAN_FCON clears the screen. It also sets OTIPOFAC, so after this
// call a change of type no longer shows as pending.
void redraw(ui::Session& s, InvoiceWork& doc) {
  PAN_FCON(s, doc);
  VER_FCON(s, doc);
}

// After the note-list editor: the instalments follow the net, the due dates the date.
void instalments_after_notes(ui::Session& s, InvoiceWork& doc) {
  // The amounts are split again only when they no longer add up to the net. A visit to the note
  // list that changes nothing therefore keeps the amounts typed by hand on page 2.
  if (FNETO(doc.totals) != instalments_sum(doc)) EMIFACIMP(doc);
  EMIFACFEC(doc);
  FSALDOS(s, doc);
}

// --- the forms -------------------------------------------------------------------------------

// The copies of the working set that a form edits.  Each check takes them into the working
// set, checks it there and takes back what it changed.
template <class Fields>
ui::Validation over(Fields& fields, InvoiceWork& doc, std::function<bool()> check) {
  // The closure keeps references to the fields and the working set, so both must outlive the READ
  // that runs it. The fields are loaded back even when the check fails, so the form shows what the
  // check left in the working set.
  return [&fields, &doc, check = std::move(check)](const base::Value&, bool) {
    fields.store(doc);
    const bool ok = check();
    fields.load(doc);
    return ok;
  };
}

// The header as values a GET can edit. Since over() stores and loads the whole group, a check on
// one field sees what was typed in the others, and a default that a check sets, such as the
// account's discount, reaches its own field.
struct HeaderFields {
  base::Value XTIPOFAC, XSERIE, XNUMALB, XFECHA, XCUENTA, XPIVA, XPREC, XDTO, XIVAINC;
  explicit HeaderFields(const InvoiceWork& doc) { load(doc); }
  void load(const InvoiceWork& doc) {
    XTIPOFAC = base::Value(data::stored(doc.XTIPOFAC));
    XSERIE = base::Value(base::padr(doc.XSERIE, 1));
    XNUMALB = base::Value(doc.XNUMALB);
    XFECHA = base::Value(doc.XFECHA);
    XCUENTA = base::Value(doc.XCUENTA);
    XPIVA = base::Value(doc.totals.XPIVA);
    XPREC = base::Value(doc.totals.XPREC);
    XDTO = base::Value(doc.totals.XDTO);
    XIVAINC = base::Value(base::padr(doc.totals.XIVAINC, 1));
  }
  void store(InvoiceWork& doc) const {
    const std::string type = XTIPOFAC.text_or_empty();
    // Other text leaves the type as it was. Without this test invoice_type_of would turn a blank
    // or a wrong digit into a cash invoice as soon as the check of another field stored the form.
    if (type == "1" || type == "2") doc.XTIPOFAC = invoice_type_of(type);
    doc.XSERIE = XSERIE.text_or_empty();
    doc.XNUMALB = XNUMALB.number_or_zero();
    doc.XFECHA = XFECHA.date_or_empty();
    doc.XCUENTA = XCUENTA.text_or_empty();
    doc.totals.XPIVA = XPIVA.number_or_zero();
    doc.totals.XPREC = XPREC.number_or_zero();
    doc.totals.XDTO = XDTO.number_or_zero();
    doc.totals.XIVAINC = XIVAINC.text_or_empty();
  }
};

// The texts are padded to their stored widths because their GETs have no picture to set one; an
// empty string would leave no room to type.
struct OneOffFields {
  base::Value XNOM, XDIR, XLOC, XPRO, XCIF;
  explicit OneOffFields(const InvoiceWork& doc) { load(doc); }
  void load(const InvoiceWork& doc) {
    XNOM = base::Value(base::padr(doc.XNOM, kOneOffWidth));
    XDIR = base::Value(base::padr(doc.XDIR, kOneOffWidth));
    XLOC = base::Value(base::padr(doc.XLOC, kOneOffWidth));
    XPRO = base::Value(base::padr(doc.XPRO, kOneOffWidth));
    XCIF = base::Value(base::padr(doc.XCIF, kTaxIdWidth));
  }
  void store(InvoiceWork& doc) const {
    doc.XNOM = XNOM.text_or_empty();
    doc.XDIR = XDIR.text_or_empty();
    doc.XLOC = XLOC.text_or_empty();
    doc.XPRO = XPRO.text_or_empty();
    doc.XCIF = XCIF.text_or_empty();
  }
};

// The four slots travel together. The amount of a receipt has no check of its own, yet the check
// of the amount collected compares against the value just typed, because over() stores all the
// slots first.
struct InstalmentFields {
  std::array<base::Value, kInstalments> XVEN, XIMP, XFCO, XCOB;
  explicit InstalmentFields(const InvoiceWork& doc) { load(doc); }
  void load(const InvoiceWork& doc) {
    for (std::size_t k = 0; k < kInstalments; ++k) {
      XVEN[k] = base::Value(doc.XVEN[k]);
      XIMP[k] = base::Value(doc.XIMP[k]);
      XFCO[k] = base::Value(doc.XFCO[k]);
      XCOB[k] = base::Value(doc.XCOB[k]);
    }
  }
  void store(InvoiceWork& doc) const {
    for (std::size_t k = 0; k < kInstalments; ++k) {
      doc.XVEN[k] = XVEN[k].date_or_empty();
      doc.XIMP[k] = XIMP[k].number_or_zero();
      doc.XFCO[k] = XFCO[k].date_or_empty();
      doc.XCOB[k] = XCOB[k].number_or_zero();
    }
  }
};

// The key that ended the last read: Esc, a function key's number (5, 6, 10), or another key.
int ended_by(ui::Session& s) {
  // GET_FCON compares this code with the values of EditEnd, which the line and note editors return
  // as well, so the key numbers and that enumeration must stay in step.
  return s.keyboard().last_key() == key::kEsc ? key::kEsc : ui::ULTIMATEC(s);
}

// Runs the form placed in GETLIST with F1, F5, F6 and F10 armed.
int read_form(ui::Session& s) {
  ui::FUNCION(s, {1, 5, 6, 10});
  ui::READ(s);
  ui::FUNCION(s);
  return ended_by(s);
}

// The account field's check: the account's defaults, its due dates, and on a change of
// customer the notes of the former customer off the invoice.
bool account_check(ui::Session& s, InvoiceWork& doc) {
  // A refused account ends the check here, before the name, the notes or the dates are touched.
  if (!VENT_ALB(s, doc, doc.XCUENTA, true, s.g.S_GRPCLIE, 23, 5)) return false;
  show_name(s, doc);
  // Typing the same account again keeps the notes. With notes of 4300003 on the list, a change to
  // 4300004 empties it, since an invoice may link notes of its own customer only.
  if (!doc.XALBSSEL.empty() && account_key(doc.notes_account) != account_key(doc.XCUENTA)) {
    doc.XALBSSEL.clear();
    doc.notes_account = doc.XCUENTA;
    // A cash invoice takes its gross from its lines, so emptying the note list must leave that
    // gross alone.
    if (of_notes(doc)) {
      doc.totals.XBRUTO = 0;
      VER_DFAC(s, doc, LineWindow{11, 17, 7}, 1);
    }
  }
  // Runs even when the notes stay, because the due dates depend on the payment days that come with
  // the account.
  EMIFACFEC(doc);
  // The account's invoice discount, when it took it, shown at once.
  if (doc.P_PANT == 1) show_data(s, 6, 35, base::transform_number(doc.totals.XDTO, "99.9"));
  FSALDOS(s, doc);
  return true;
}

int read_header(ui::Session& s, InvoiceWork& doc) {
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(s.palette(5, "N/W"));
  ui::CLEAR_GETS(s);
  HeaderFields f(doc);
  // One check serves the three rates: each of them changes the totals and nothing else, so a
  // recalculation is enough.
  const ui::Validation totals = over(f, doc, [&s, &doc] { return FSALDOS(s, doc); });
  // This check is not wrapped in over(): store() passes over anything but 1 or 2, so a wrong
  // answer would never reach VTIPOFAC. The last condition opens the field for new invoices alone;
  // a stored one keeps its type.
  ui::GET(s, 3, 19, f.XTIPOFAC, "XTIPOFAC", "",
          [&s, &doc](const base::Value& v, bool) { return VTIPOFAC(s, doc, v.text_or_empty()); },
          [&doc] { return doc.NUEVO; });
  ui::GET(s, 4, 11, f.XSERIE, "XSERIE", "!", over(f, doc, [&s, &doc] { return VSER_ALB(s, doc); }));
  ui::GET(s, 4, 13, f.XNUMALB, "XNUMALB", "999999",
          over(f, doc, [&s, &doc] { return VNUM_ALB(s, doc); }));
  ui::GET(s, 4, 31, f.XFECHA, "XFECHA", "", over(f, doc, [&doc] { return EMIFACFEC(doc); }));
  ui::GET(s, 5, 13, f.XCUENTA, "XCUENTA", "@!",
          over(f, doc, [&s, &doc] { return account_check(s, doc); }));
  ui::GET(s, 6, 10, f.XPIVA, "XPIVA", "999.9", totals);
  ui::GET(s, 6, 24, f.XPREC, "XPREC", "999.9", totals);
  ui::GET(s, 6, 35, f.XDTO, "XDTO", "99.9", totals);
  ui::GET(s, 6, 56, f.XIVAINC, "XIVAINC", "!", over(f, doc, [&s, &doc] {
            if (doc.totals.XIVAINC != "S" && doc.totals.XIVAINC != "N") return false;
            return FSALDOS(s, doc);
          }));
  const int code = read_form(s);
  // Takes the final values of the form, also after Esc. That does no harm on a cancelled edit,
  // because CON_FCON reads the stored invoice again on its next turn.
  f.store(doc);
  FSALDOS(s, doc);
  return code;
}

int read_one_off(ui::Session& s, InvoiceWork& doc) {
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(s.palette(5, "N/W"));
  ui::CLEAR_GETS(s);
  OneOffFields f(doc);
  ui::GET(s, 7, 15, f.XNOM, "XNOM");
  ui::GET(s, 8, 15, f.XDIR, "XDIR");
  ui::GET(s, 9, 15, f.XLOC, "XLOC");
  ui::GET(s, 10, 15, f.XPRO, "XPRO");
  ui::GET(s, 12, 15, f.XCIF, "XCIF");
  const int code = read_form(s);
  // None of these fields has a check or touches the totals, so the working set takes them in one
  // go once the read is over.
  f.store(doc);
  return code;
}

int read_instalments(ui::Session& s, InvoiceWork& doc) {
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(s.palette(5, "N/W"));
  ui::CLEAR_GETS(s);
  InstalmentFields f(doc);
  for (std::size_t k = 0; k < kInstalments; ++k) {
    const int row = 17 + static_cast<int>(k);
    // A due date is not refused here; the check only shows the latest of the four again in the
    // upper part of the page.
    ui::GET(s, row, 15, f.XVEN[k], "XVEN", "", over(f, doc, [&s, &doc] {
              show_data(s, 13, 62, base::dtoc(VFACMAXVEN(doc)));
              return true;
            }));
    // No check on the sum while typing: moving an amount from one receipt to another leaves it out
    // of balance for a moment. GET_FCON calls VALTOTVEN when F10 is pressed.
    ui::GET(s, row, 26, f.XIMP[k], "XIMP", "999,999,999");
    ui::GET(s, row, 38, f.XFCO[k], "XFCO");
    // k is captured by value because the checks run inside READ, after this loop has ended.
    ui::GET(s, row, 47, f.XCOB[k], "XCOB", "999,999,999",
            over(f, doc, [&s, &doc, k] { return VFACCOBRO(s, doc, k); }));
  }
  const int code = read_form(s);
  f.store(doc);
  return code;
}

void show_command_help(ui::Session& s) {
  ui::BORFINAL(s);
  s.screen().write(
      23, 0, "<RePág>/<AvPág> Ficha Ant/Sig <Intro> Editar <F2> Listados <F3> Altas <F4> Bajas"_cp);
  s.screen().write(
      24, 0, "<F5>/<F6> Pantalla Ant/Sig <F7> Buscar <F8> Imprimir <F9> Especial <F10> Fin"_cp);
  ui::PRINTMENS(s, "Pulse la función deseada. <F10> vuelve al menú principal"_cp);
}

// The edit of an invoice and its save after the question.
bool edit_and_save_invoice(ui::Session& s, InvoiceWork& doc, std::string_view question) {
  return edit_and_save(
      s, question, [&] { return GET_FCON(s, doc); }, [&] { return save_invoice(s, doc); });
}

// Goes to the remembered invoice, or to the first one when it is gone.
void to_remembered(ui::Session& s, const InvoiceWork& doc) {
  table::WorkArea& a = select_albaran(s);
  const uint32_t last = remembered_invoice(s).last_record;
  a.go_to(last);
  // Zero means no invoice has been shown yet. The seek for the first invoice relies on the order
  // in use having a key that starts with the document kind, as the four orders of BUS_FCON do.
  // With no invoice at all it finds nothing, and LEE_FCON deals with that.
  if (last == 0 || a.eof() || a.deleted() || FINALB(s, doc)) a.seek(kind_text(doc.XTIPOALB));
}

}  // namespace

// --- the screen --------------------------------------------------------------------------------

InvoiceWork new_invoice_work(ui::Session& s) {
  // Both types start equal, so no change of type is pending, and INDICE 1 is the order by series
  // and number. Printing and the tests start from this working set too, without the screen.
  InvoiceWork doc;
  doc.P_GRP = s.g.S_GRPCLIE;
  doc.XTIPOFAC = doc.OTIPOFAC = InvoiceType::kCash;
  doc.INDICE = 1;
  return doc;
}

void ACT_FCON(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_FCON");
  InvoiceWork doc = new_invoice_work(s);
  table::WorkArea& a = select_albaran(s);
  // The order is set before to_remembered, whose seek for the first invoice needs it.
  a.set_order(doc.INDICE);
  doc.NUMREC = a.recno();
  to_remembered(s, doc);
  CON_FCON(s, doc);
  select_albaran(s);
}

// Draws the fixed part of one of four layouts, page 1 or 2 for each type, and no data. VER_FCON
// writes its values at positions that match these labels, so a label moved here has to be moved
// there as well as in the read_ functions.
void PAN_FCON(ui::Session& s, InvoiceWork& doc) {
  console::Screen& screen = s.screen();
  ui::BORRAPAN(s);
  ui::ColorGuard colour(screen);
  screen.set_color(s.palette(1));
  ui::CENTRAR(s, "FACTURAS DE CLIENTES", 2);
  const masters::Label header[] = {
      {3, 2, "Tipo de Factura:"}, {4, 2, "Factura:  /"}, {4, 24, "Fecha:"},
      {5, 2, "Cliente:"},         {5, 22, "["},          {5, 53, "]"}};
  masters::write_labels(s, header);
  if (doc.P_PANT == 1) {
    screen.write(6, 2, "% IVA:       % R/Ret:      %Dto:       ¿IVA incluido?"_cp);
    if (of_notes(doc)) {
      PAN_DFAC(s, 8, 18);
    } else {
      PAN_DESG(s, doc, 8, 18);
    }
    const char* totals[] = {
        "├───────────┬───┴─────────┬───────────┬───┴────────┴─┬────────┴───┬──┴───────┴┐",
        "│ S U M A   │  Descuento  │Total Bruto│     IVA      │ R.E./Ret.  │ Total Neto│",
        "├───────────┼─────────────┼───────────┼──────────────┼────────────┼───────────┤",
        "│           │             │           │  %           │  %         │           │",
        "└───────────┴─────────────┴───────────┴──────────────┴────────────┴───────────┘"};
    screen.set_color(s.palette(8, "W+/N"));
    for (int r = 0; r < 5; ++r) screen.write(18 + r, 1, base::utf8_to_cp850(totals[r]));
  } else if (of_notes(doc)) {
    const masters::Label page[] = {
        {7, 3, "Total Bruto:"},          {8, 3, "Descuento  :"},
        {9, 3, "B.Imponible:"},          {10, 3, "IVA     %  :"},
        {11, 3, "R.Eq.   %  :"},         {12, 3, "TOTAL NETO :"},
        {13, 3, "Fecha de expedición:"}, {13, 40, "Fecha de vencimiento:"},
        {14, 3, "Forma de pago:"},       {14, 50, "Días de pago:   /   "},
        {16, 3, "RECIBO     VENCIMIENTO   IMPORTE     COBRO    COBRADO   "}};
    masters::write_labels(s, page);
  } else {
    const masters::Label page[] = {{7, 3, "Entidad  :"},
                                   {8, 3, "Dirección:"},
                                   {9, 3, "Localidad:"},
                                   {10, 3, "Provincia:"},
                                   {12, 3, "CIF      :"}};
    masters::write_labels(s, page);
  }
  // From here on XTIPOFAC differs from OTIPOFAC exactly while the frame on the screen belongs to
  // the other type. GET_FCON and CON_FCON use that to decide on a new drawing.
  doc.OTIPOFAC = doc.XTIPOFAC;
}

// Fills the frame PAN_FCON drew last, so page and type must not have changed since. It shows the
// working set and not the table, which lets it serve in the middle of an edit.
void VER_FCON(ui::Session& s, InvoiceWork& doc) {
  const std::string type = data::stored(doc.XTIPOFAC);
  show_data(s, 3, 19, type);
  show_data(s, 3, 21, invoice_type_name(doc.XTIPOFAC));
  show_data(s, 4, 11, base::padr(doc.XSERIE, 1));
  show_data(s, 4, 13, base::transform_number(doc.XNUMALB, "999999"));
  show_data(s, 4, 31, base::dtoc(doc.XFECHA));
  show_data(s, 5, 13, base::padr(doc.XCUENTA, s.g.S_MAXNIVEL));
  show_name(s, doc);
  DocumentTotals& t = doc.totals;
  const char* amount = "999,999,999";
  if (doc.P_PANT == 1) {
    show_data(s, 6, 10, base::transform_number(t.XPIVA, "999.9"));
    show_data(s, 6, 24, base::transform_number(t.XPREC, "999.9"));
    show_data(s, 6, 35, base::transform_number(t.XDTO, "99.9"));
    show_data(s, 6, 56, base::padr(t.XIVAINC, 1));
    FSALDOS(s, doc);
    const LineWindow window{11, 17, 7};
    if (of_notes(doc)) {
      VER_DFAC(s, doc, window, 1);
    } else {
      // The lines as the working set holds them (dtemp): those stored, or those being edited.
      VER_DESG(s, doc, window, 1);
    }
  } else if (of_notes(doc)) {
    // Each figure is worked out from the totals at this moment, so this page follows the notes and
    // rates edited on page 1 without a recalculation of its own.
    show_data(s, 7, 16, base::transform_number(FBRUTO(t), amount));
    show_data(s, 8, 16, base::transform_number(discount_amount(t), amount));
    show_data(s, 9, 16, base::transform_number(FTOTAL(t), amount));
    show_data(s, 10, 16, base::transform_number(FIVA(t), amount));
    show_data(s, 11, 16, base::transform_number(FREC(t), amount));
    show_data(s, 12, 16, base::transform_number(FNETO(t), amount));
    show_data(s, 10, 9, base::transform_number(t.XPIVA, "999.9"));
    show_data(s, 11, 10, base::transform_number(t.XPREC, "999.9"));
    show_data(s, 13, 24, base::dtoc(doc.XFECHA));
    show_data(s, 13, 62, base::dtoc(VFACMAXVEN(doc)));
    show_data(s, 14, 17, base::padr(doc.XFORMPAGO, 30));
    show_data(s, 14, 64, base::transform_number(doc.XDIA1, "99"));
    show_data(s, 14, 67, base::transform_number(doc.XDIA2, "99"));
    // Invoice F/3 gives "F\3-" here, and its receipts are shown as F\3-1 to F\3-4.
    const std::string receipt =
        base::padr(doc.XSERIE, 1) + "\\" + base::alltrim(base::str(doc.XNUMALB, 6)) + "-";
    for (std::size_t k = 0; k < kInstalments; ++k) {
      const int row = 17 + static_cast<int>(k);
      show_data(s, row, 2, receipt + std::to_string(k + 1));
      show_data(s, row, 15, base::dtoc(doc.XVEN[k]));
      show_data(s, row, 26, base::transform_number(doc.XIMP[k], amount));
      show_data(s, row, 38, base::dtoc(doc.XFCO[k]));
      show_data(s, row, 47, base::transform_number(doc.XCOB[k], amount));
    }
  } else {
    show_data(s, 7, 15, base::padr(doc.XNOM, kOneOffWidth));
    show_data(s, 8, 15, base::padr(doc.XDIR, kOneOffWidth));
    show_data(s, 9, 15, base::padr(doc.XLOC, kOneOffWidth));
    show_data(s, 10, 15, base::padr(doc.XPRO, kOneOffWidth));
    show_data(s, 12, 15, base::padr(doc.XCIF, kTaxIdWidth));
  }
}

// Loads the current record of ALBARAN into the working set. The header comes from the record, the
// name and the payment terms from the account. With `with_lines` false, dtemp and the note list
// keep what they held, which suits listings that need the header alone.
void LEE_FCON(ui::Session& s, InvoiceWork& doc, bool with_lines) {
  table::WorkArea& a = select_albaran(s);
  // A position past the last invoice moves back to the last one. If the second test below still
  // finds the end, there is no invoice, and the screen gets the blank defaults of a new one.
  if (FINALB(s, doc)) BOTALB(s, doc);
  doc.NUMREC = a.recno();
  remembered_invoice(s).last_record = doc.NUMREC;
  if (FINALB(s, doc)) {  // no invoice at all
    BOR_FCON(s, doc);
    PAN_FCON(s, doc);
    select_albaran(s);
    return;
  }
  doc.P_SERIESFA = "*";
  const AlbaranRecord h = data::read<AlbaranRecord>(a);
  doc.XSERIE = base::padr(h.SERIE, 1);
  doc.XNUMALB = h.NUMALB;
  doc.XFECHA = h.FECHA;
  doc.XCUENTA = base::padr(base::left(h.ENTIDAD, s.g.S_MAXNIVEL), s.g.S_MAXNIVEL);
  // The type must be known before split_varios runs, since it decides how VARIOS is read.
  // split_varios fills the fields of one type only, so the next lines first clear both groups;
  // otherwise the one-off name of the last cash invoice would stay in an invoice of notes.
  doc.XTIPOFAC = invoice_type_of(h.TIPOFAC);
  doc.XNOM = doc.XDIR = doc.XLOC = doc.XPRO = doc.XCIF = "";
  doc.XVEN = doc.XFCO = {};
  doc.XIMP = doc.XCOB = {};
  split_varios(h.VARIOS, doc);
  doc.totals.XTOTAL = h.TOTAL;
  doc.totals.XBRUTO = h.BRUTO;
  doc.totals.XPIVA = h.PIVA;
  doc.totals.XPREC = h.PREC;
  doc.totals.XIVAINC = base::padr(h.IVAINC, 1);
  doc.totals.XDTO = h.DTO;
  // Terms, payment days and shares are those the customer has now. The due dates and amounts
  // agreed for this invoice came out of VARIOS above and are not worked out again here.
  const ClientesRecord c = account_of(s, doc.XCUENTA);
  doc.XNOMCLI = base::padr(c.NOMBRE, 35);
  doc.XDTOLINEA = c.DTOLINEA;
  doc.P_DTOCLI = doc.XDTOLINEA;
  doc.XFORMPAGO = c.FORMPAGO;
  doc.XDIA1 = c.DPAGO_1;
  doc.XDIA2 = c.DPAGO_2;
  plan_from(c, doc);
  doc.as_read = {doc.XCUENTA, doc.XSERIE, doc.XNUMALB};
  doc.notes_account = doc.XCUENTA;
  if (with_lines) {
    if (of_notes(doc)) {
      // An invoice of notes has no lines of its own, so those left by the invoice shown before go.
      // The other branch empties the note list for the same reason.
      dtemp_area(s).zap();
      doc.D_RECORDS.clear();
      CARGAALBS(s, doc, doc.XSERIE, doc.XNUMALB);
    } else {
      doc.XALBSSEL.clear();
      CARGADTEMP(s, doc, DocumentKind::kInvoice, doc.XSERIE, doc.XNUMALB);
    }
  }
  select_albaran(s);
}

void BOR_FCON(ui::Session& s, InvoiceWork& doc) {
  const ui::Globals& g = s.g;
  doc.P_SERIESFA = "*";
  doc.XSERIE = base::padr(g.S_SFACT, 1);
  doc.D_RECORDS.clear();
  doc.XNUMALB = 0;
  doc.XFECHA = g.S_FECHAHOY;
  doc.XCUENTA = base::space(g.S_MAXNIVEL);
  doc.XNOMCLI = base::space(35);
  doc.totals.XTOTAL = 0;
  doc.totals.XBRUTO = 0;
  doc.totals.XDTO = 0;
  doc.totals.XPREC = g.S_DEFREC;
  // The default type decides the account: a cash invoice starts with the default customer, while
  // an invoice of notes starts blank because its customer has to be chosen.
  doc.XTIPOFAC = invoice_type_of(g.S_DEFTIPO);
  if (doc.XTIPOFAC == InvoiceType::kCash)
    doc.XCUENTA = base::padr(base::left(g.S_DEFCLI, g.S_MAXNIVEL), g.S_MAXNIVEL);
  doc.totals.XPIVA = g.S_DEFIVA;
  // Anything but "S" becomes "N", as the header form accepts no other value.
  doc.totals.XIVAINC = g.S_IVAINC == "S" ? "S" : "N";
  doc.XNOM = doc.XDIR = doc.XLOC = doc.XPRO = base::space(kOneOffWidth);
  doc.XCIF = base::space(kTaxIdWidth);
  for (Instalment& i : doc.instalments) i.share = 0;
  doc.XIMP = doc.XCOB = {};
  doc.XVEN = doc.XFCO = {};
  doc.XFORMPAGO = base::space(30);
  doc.XDIA1 = doc.XDIA2 = 0;
  doc.XALBSSEL.clear();
  doc.notes_account = doc.XCUENTA;
  // A number of 0 tells GRB_FCON that there are no links of an earlier state to undo.
  doc.as_read = {};
  dtemp_area(s).zap();
  doc.P_PANT = 1;
  doc.P_SUBPAN = 1;
}

// Moves between three areas: header, lines or notes, and page 2. kLines goes round in that order
// and kHeader in the opposite one, so from the header kHeader leads to page 2. The edit ends with
// Esc or with a finish that passes the checks; nothing is stored here.
EditEnd GET_FCON(ui::Session& s, InvoiceWork& doc) {
  ui::RoutineFrame frame(s, "GET_FCON");
  doc.P_SUBPAN = 1;
  EditEnd ended = EditEnd::kCancel;
  const auto type_changed = [&doc] { return doc.XTIPOFAC != doc.OTIPOFAC; };
  // The page drawn again; after a change of type, the gross of what the new type holds.
  const auto redraw_page = [&s, &doc, &type_changed] {
    // The test has to come before redraw(), which makes the two types equal again. A new invoice
    // switched from cash to notes would otherwise keep the gross of its lines.
    if (type_changed()) gross_of_type(s, doc);
    redraw(s, doc);
  };
  for (;;) {
    ui::PRINTMENS(s, "Edite la factura. Pulse <F10> al acabar.");
    ui::BORFINAL(s);
    s.screen().write(
        24, 0,
        " <ESC> Cancelar   <F1> Ayuda   <F5>/<F6> Pantalla Anterior/Siguiente  <F10> Fin");
    int code = 0;
    const bool header = doc.P_PANT == 1 && doc.P_SUBPAN == 1;
    if (header) {
      code = read_header(s, doc);
    } else if (doc.P_PANT == 1 && of_notes(doc)) {
      code = static_cast<int>(ACT_DFAC(s, doc, 11, 17));
      instalments_after_notes(s, doc);
    } else if (doc.P_PANT == 1) {
      code = static_cast<int>(ACT_DESG(s, doc, 11, 17));
      FSALDOS(s, doc);
    } else if (of_notes(doc)) {
      code = read_instalments(s, doc);
    } else {
      code = read_one_off(s, doc);
    }
    if (code == key::kEsc) break;
    if (code == static_cast<int>(EditEnd::kFinish)) {
      // An invoice of notes also has to pass VALTOTVEN. After a refusal page and area stay as they
      // are, so the user goes on where F10 was pressed.
      if (of_notes(doc) && !VALTOTVEN(s, doc)) continue;
      if (VAL_ALBA(s, doc)) {
        ended = EditEnd::kFinish;
        break;
      }
      continue;
    }
    const bool lines = doc.P_PANT == 1 && doc.P_SUBPAN == 2;
    if (code == static_cast<int>(EditEnd::kLines)) {
      if (header) {
        doc.P_SUBPAN = 2;
        // Header and lines share page 1, so it is drawn again only when a new type puts the other
        // kind of list below the header.
        if (type_changed()) redraw_page();
      } else if (lines) {
        doc.P_PANT = 2;
        redraw_page();
      } else {
        doc.P_PANT = 1;
        doc.P_SUBPAN = 1;
        redraw_page();
      }
    } else if (code == static_cast<int>(EditEnd::kHeader)) {
      if (lines) {
        doc.P_SUBPAN = 1;
      } else if (header) {
        doc.P_PANT = 2;
        redraw_page();
      } else {
        doc.P_PANT = 1;
        doc.P_SUBPAN = 2;
        redraw_page();
      }
    } else if (header) {
      doc.P_SUBPAN = 2;
      if (type_changed()) redraw_page();
    }
  }
  if (ended == EditEnd::kCancel) {
    // Puts an Esc in the keyboard and takes it out at once, so that last_key() answers Esc to the
    // caller whichever editor was cancelled.
    s.keyboard().stuff(key::kEsc);
    s.keyboard().inkey();
  }
  // The checks and the note list may have moved ALBARAN. Order and record go back to those of the
  // invoice; for a new one NUMREC is still the invoice shown before.
  table::WorkArea& a = select_albaran(s);
  a.set_order(doc.INDICE);
  a.go_to(doc.NUMREC);
  return ended;
}

// Stores links or lines and then the header in one transaction, so a write error on the way never
// reaches the commit. It returns the keys of the chosen notes that could not be linked. Besides
// saving, it may change the gross, the totals and the instalments of the working set.
std::vector<std::string> GRB_FCON(ui::Session& s, InvoiceWork& doc) {
  ui::RoutineFrame frame(s, "GRB_FCON");
  table::WorkArea& a = albaran_area(s);
  std::vector<std::string> dropped;
  {
    table::Transaction tx(s.tables());
    if (of_notes(doc)) {
      // The notes of the invoice as it was read go free first (its customer or number may
      // have changed since); then only the chosen notes still free are linked.
      if (!doc.NUEVO && doc.as_read.number != 0)
        BORRAALBS(s, doc.as_read.account, doc.as_read.series, doc.as_read.number);
      // GRABAALBS takes the notes it drops off the gross. With notes of 6,000 and 4,000 at 16%,
      // losing the second lowers the net from 11,600 to 6,960, and the receipts have to be split
      // again. This must precede varios_of below, which stores them.
      const double chosen_gross = doc.totals.XBRUTO;
      dropped = GRABAALBS(s, doc, doc.XSERIE, doc.XNUMALB);
      if (doc.totals.XBRUTO != chosen_gross && FNETO(doc.totals) != instalments_sum(doc))
        EMIFACIMP(doc);
    } else {
      // The gross of the lines saved (the type may have changed since the lines were edited).
      gross_of_type(s, doc);
      GRABADTEMP(s, doc, DocumentKind::kInvoice, doc.XSERIE, doc.XNUMALB);
    }
    FTOTAL(doc.totals);
    AlbaranRecord before;
    if (!doc.NUEVO) {
      // The links were written in this same table, so the header's record has to be found again
      // before it is read.
      a.go_to(doc.NUMREC);
      before = data::read<AlbaranRecord>(a);
    }
    // Starting from the stored record keeps the fields this screen does not handle; for a new
    // invoice `before` is an empty record.
    AlbaranRecord h = before;
    h.SERIE = doc.XSERIE;
    h.NUMALB = doc.XNUMALB;
    h.FECHA = doc.XFECHA;
    h.ENTIDAD = doc.XCUENTA;
    h.TIPOFAC = data::stored(doc.XTIPOFAC);
    h.TIPOALB = kind_text(DocumentKind::kInvoice);
    h.TOTAL = doc.totals.XTOTAL;
    h.BRUTO = doc.totals.XBRUTO;
    h.PIVA = doc.totals.XPIVA;
    h.PREC = doc.totals.XPREC;
    h.IVAINC = doc.totals.XIVAINC;
    h.DTO = doc.totals.XDTO;
    h.VARIOS = varios_of(doc);
    pad_texts(h);
    if (doc.NUEVO) {
      doc.NUMREC = data::append(a, h);
    } else {
      write_changes(a, before, h);
    }
    tx.commit();
  }
  // Renewed after the commit: a later save must free the notes under the account and number just
  // stored, while a failed save leaves the old reference in force.
  doc.as_read = {doc.XCUENTA, doc.XSERIE, doc.XNUMALB};
  table::WorkArea& selected = select_albaran(s);
  selected.set_order(doc.INDICE);
  selected.go_to(doc.NUMREC);
  return dropped;
}

bool save_invoice(ui::Session& s, InvoiceWork& doc) {
  // GRB_FCON changes the working set before its writes are complete. After a write error this copy
  // brings back what the user typed, without dropped notes or amounts split again.
  const InvoiceWork typed = doc;
  std::vector<std::string> dropped;
  try {
    dropped = GRB_FCON(s, doc);
  } catch (const base::WriteError& e) {
    doc = typed;
    ui::show_write_error(s, e);
    return false;
  }
  if (!dropped.empty()) {
    std::string text;
    for (const std::string& note : dropped) {
      // A note's key is the series and the number in six places, so "A     2" reads A/2 in the
      // message. The invoice is already stored at this point; the message only informs.
      text += "El albarán "_cp + base::left(note, 1) + "/" + base::alltrim(note.substr(1)) +
              " ya no está pendiente de facturar.\r\n"_cp;
    }
    text += "No se incluye en la factura.";
    ui::ERROR(s, text);
  }
  return true;
}

void DEL_FCON(ui::Session& s, InvoiceWork& doc) {
  ui::RoutineFrame frame(s, "DEL_FCON");
  table::WorkArea& a = select_albaran(s);
  if (FINALB(s, doc)) return;  // no invoice is shown
  if (ui::CONFIRMA(s, "Confirme baja (S/N)", "SN") != "S") return;
  // The record is read before it is deleted, because its account, series and number find the notes
  // to free or the lines to delete. They come from the table and not from the working set.
  const AlbaranRecord h = data::read<AlbaranRecord>(a);
  delete_document(s, doc, a.recno(), [&] {
    a.delete_record();
    if (invoice_type_of(h.TIPOFAC) == InvoiceType::kOfNotes) {
      BORRAALBS(s, base::left(h.ENTIDAD, s.g.S_MAXNIVEL), h.SERIE, h.NUMALB);
    } else {
      BORRADESG(s, DocumentKind::kInvoice, h.SERIE, h.NUMALB);
    }
  });
}

bool BUS_FCON(ui::Session& s, InvoiceWork& doc) {
  ui::RoutineFrame frame(s, "BUS_FCON");
  console::Screen& screen = s.screen();
  ui::ColorGuard colour(screen);
  static constexpr const char* kOptions[] = {
      "1- Búsqueda por Nº Factura        ", "2- Búsqueda por Entidad/Nº Factura",
      "3- Búsqueda por Fecha             ", "4- Búsqueda por Entidad/Fecha     "};
  // The option is also the number of the index order used below, so the options, the orders of
  // ALBARAN and the keys built for them must keep the same sequence.
  const int option = search_choice(s, 10, "BUSQUEDA DE FACTURAS", kOptions);
  if (option == 0) return false;

  // The fields open with the values of the invoice shown. What is typed ends up in the working set
  // even when the search is cancelled, and the next LEE_FCON replaces it.
  HeaderFields f(doc);
  const auto account = [&](int column) {
    ui::SAY_GET(s, 17, 12, "Entidad:", f.XCUENTA, "XCUENTA", "@K@!",
                over(f, doc, [&s, &doc, column] {
                  return VENT_ALB(s, doc, doc.XCUENTA, true, s.g.S_GRPCLIE, column, 17);
                }));
  };
  const auto number = [&](int row) {
    screen.write(row, 12, "Nº Factura:  /"_cp);
    ui::GET(s, row, 24, f.XSERIE, "XSERIE", "!");
    ui::GET(s, row, 26, f.XNUMALB, "XNUMALB", "@K 999999");
  };
  ui::CLEAR_GETS(s);
  screen.set_color(s.palette(5, "N/W"));
  switch (option) {
    case 1: number(17); break;
    case 2: account(30); number(18); break;
    case 3: ui::SAY_GET(s, 17, 11, "Fecha: ", f.XFECHA, "XFECHA"); break;
    default:
      account(40);
      ui::SAY_GET(s, 18, 12, "Fecha:", f.XFECHA, "XFECHA");
      break;
  }
  if (option == 2 || option == 4) ui::FUNCION(s, {1});
  ui::READ(s);
  ui::FUNCION(s);
  f.store(doc);
  if (s.keyboard().last_key() == key::kEsc) return false;
  const std::string kind = kind_text(DocumentKind::kInvoice);
  const std::string acc = account_key(doc.XCUENTA);
  std::string seek;
  // Each key repeats the layout of its order, starting with the kind. For F/3 of customer 4300003,
  // option 1 seeks "4F     3" and option 2 "44300003 F     3".
  switch (option) {
    case 1: seek = document_key(DocumentKind::kInvoice, doc.XSERIE, doc.XNUMALB); break;
    case 2: seek = kind + acc + base::padr(doc.XSERIE, 1) + base::str(doc.XNUMALB, 6); break;
    case 3: seek = kind + ui::DTOI(doc.XFECHA); break;
    default: seek = kind + acc + ui::DTOI(doc.XFECHA); break;
  }
  table::WorkArea& a = select_albaran(s);
  a.set_order(option);
  // The search is a soft one: a number or date that does not exist leads to the next invoice in
  // that order, and one beyond the end to the last invoice. INDICE keeps the order, so later saves
  // and edits return to it.
  ui::SEEKSOFT(s, seek);
  doc.INDICE = option;
  if (FINALB(s, doc)) BOTALB(s, doc);
  return true;
}

void ESP_FCON(ui::Session& s, InvoiceWork& doc) {
  ui::RoutineFrame frame(s, "ESP_FCON");
  const std::vector<std::string> items = {"1- Facturación Abaranes"_cp, "2- Emisión de Facturas"_cp};
  const int choice = ui::ZOLPICK(s, items, 1, "Elija opción:"_cp);
  if (choice == 1) GEN_FACT(s);
  if (choice == 2) EMI_FCON(s);
  // Generating or printing invoices moves ALBARAN, so the order and the record of the invoice
  // shown are put back, also when nothing was chosen.
  table::WorkArea& a = select_albaran(s);
  a.set_order(doc.INDICE);
  a.go_to(doc.NUMREC);
}

bool VTIPOFAC(ui::Session& s, InvoiceWork& doc, const std::string& typed) {
  console::Keyboard& kb = s.keyboard();
  // When a key 1 waits behind an Enter, it is taken out and the type is chosen from a list. The
  // choice goes back to the keyboard as its digit, and false keeps the cursor in the field, which
  // then reads it as if typed.
  if (kb.last_key() == key::kEnter && kb.next_key() == 1) {
    kb.inkey(console::Wait::none());
    const std::vector<std::string> items = {"1. Factura al contado  ", "2. Factura de albaranes"};
    const int choice = ui::ZOLPICK(s, 10, 30, 15, 50, items);
    if (choice > 0) kb.stuff('0' + choice);
    return false;
  }
  const std::string type = base::alltrim(typed);
  if (type == "1" || type == "2") {
    // OTIPOFAC is left alone on purpose: the difference tells GET_FCON to draw the page again and
    // recalculate the gross.
    doc.XTIPOFAC = invoice_type_of(type);
    show_data(s, 3, 21, invoice_type_name(doc.XTIPOFAC));
    return true;
  }
  return ui::ZOLERRORB(s, "Tipo de factura no válido\r\nResponda 1 ó 2. Pulse <F1> para ver ayuda."_cp);
}

bool VFACCOBRO(ui::Session& s, const InvoiceWork& doc, std::size_t k) {
  // Part payments and the exact amount pass: for a receipt of 3,866, 3,866 is accepted and 3,867
  // refused.
  if (doc.XCOB[k] > doc.XIMP[k])
    return ui::ZOLERRORB(s, "No se puede cobrar más de lo que vale el recibo."_cp);
  return true;
}

// On each turn the loop reads the record ALBARAN stands on, shows it and runs one command.
// Commands therefore need only leave the table on the right record, and edits that were cancelled
// vanish with the next reading.
void CON_FCON(ui::Session& s, InvoiceWork& doc) {
  ui::RoutineFrame frame(s, "CON_FCON");
  doc.OTIPOFAC = InvoiceType::kCash;
  doc.P_PANT = 1;
  doc.P_SUBPAN = 1;
  PAN_FCON(s, doc);
  for (;;) {
    table::WorkArea& a = select_albaran(s);
    // The type is taken from the record before the full reading, so that the frame matches it when
    // VER_FCON fills it in. Paging from a cash invoice to one of notes draws the other layout
    // here.
    if (!FINALB(s, doc)) doc.XTIPOFAC = invoice_type_of(data::get(a, &AlbaranRecord::TIPOFAC));
    if (doc.XTIPOFAC != doc.OTIPOFAC) PAN_FCON(s, doc);
    s.tables().commit_all();
    doc.NUEVO = false;
    LEE_FCON(s, doc, true);
    VER_FCON(s, doc);
    show_command_help(s);
    const int k = masters::command_key(s);
    select_albaran(s);
    switch (k) {
      case key::kPgUp:
        ANT_ALBA(s, doc);
        break;
      case key::kPgDn:
        SIG_ALBA(s, doc);
        break;
      case key::kF2:
        // Each invoice listed is read as the screen reads it: the last one is remembered.
        LIS_FCON(s, doc, [](ui::Session& ss, DocumentWork& d) {
          // The cast holds because LIS_FCON is given this same InvoiceWork and hands it on as its
          // base.
          LEE_FCON(ss, static_cast<InvoiceWork&>(d), false);
        });
        to_remembered(s, doc);
        PAN_FCON(s, doc);
        break;
      case key::kF9:
        ESP_FCON(s, doc);
        PAN_FCON(s, doc);
        break;
      case key::kF3:
        doc.P_PANT = 1;
        doc.P_SUBPAN = 1;
        // Clears the fields but not NUMREC, so a cancelled new invoice returns to the one shown
        // before. The drawing follows because the default type and page may differ from those on
        // the screen.
        BOR_FCON(s, doc);
        redraw(s, doc);
        // While this is set the type can be edited and GRB_FCON appends a record. It is cleared
        // below whether or not the invoice was saved.
        doc.NUEVO = true;
        edit_and_save_invoice(s, doc, "Confirme nueva ficha (S/N)");
        doc.NUEVO = false;
        PAN_FCON(s, doc);
        break;
      case key::kF4:
        DEL_FCON(s, doc);
        break;
      case key::kF7:
        BUS_FCON(s, doc);
        PAN_FCON(s, doc);
        break;
      case key::kF5:
      case key::kF6:
        // The page stays chosen while paging through invoices; the next turn of the loop fills in
        // its data.
        doc.P_PANT = doc.P_PANT == 1 ? 2 : 1;
        PAN_FCON(s, doc);
        break;
      case key::kF8:
        doc.XPRECIO = "S";
        IMP_FCON(s, doc);
        PAN_FCON(s, doc);
        // Printing may leave ALBARAN on another record, so the position is set again from the
        // invoice remembered last.
        to_remembered(s, doc);
        break;
      case key::kF10:
        return;
      case key::kEnter:
        // Without an invoice there is no record to change, so Enter does nothing.
        if (FINALB(s, doc)) break;
        doc.NUEVO = false;
        edit_and_save_invoice(s, doc, "Confirme modificaciones de la factura (S/N)");
        PAN_FCON(s, doc);
        break;
      default:
        break;
    }
  }
}

}  // namespace sales
