// The generation run.  Tables: ALBARAN (area 34, order 5 to go from customer to customer,
// the invoices appended), CLIENTES (6) for each customer's data.

#include "sales/invoice_generation.h"

#include <array>

#include "masters/lookups.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/workarea.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "sales/delivery_notes.h"
#include "sales/invoice_instalments.h"
#include "sales/invoice_note_list.h"
#include "sales/invoice_print.h"
#include "sales/invoices.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/session.h"
#include "ui/text_utils.h"

namespace sales {
namespace {

using namespace base::literals;
namespace key = console::key;
using data::AlbaranRecord;
using data::ClientesRecord;

// The key of this order starts with kind, account and invoice reference, so the notes of one
// customer stand together and those with a blank reference come first.
constexpr int kOrderByInvoice = 5;

bool blank(std::string_view text) { return base::rtrim(text).empty(); }
// Pads to the 8 characters of ENTIDAD, "4300001" becoming "4300001 ", so that comparisons and
// seeks work on whole accounts and a shorter code cannot match the start of a longer one.
std::string account_key(std::string_view account) { return base::padr(account, 8); }
std::string customer_kind() { return kind_text(DocumentKind::kCustomerNote); }

// The current record of `a` is a customer note of an account in the run's range.
bool in_range(table::WorkArea& a, const GenerationRun& run) {
  if (a.eof()) return false;
  // ALBARAN also holds other kinds of document; the kind leads the key, so the first record of
  // another kind means that no customer notes remain.
  if (!is_kind(data::get(a, &AlbaranRecord::TIPOALB), DocumentKind::kCustomerNote)) return false;
  const std::string account = account_key(data::get(a, &AlbaranRecord::ENTIDAD));
  if (account < account_key(run.first_customer)) return false;
  // A blank first customer is all spaces and sorts before the accounts, but a blank last one would
  // shut them all out, so it needs its own test.
  return blank(run.last_customer) || account <= account_key(run.last_customer);
}

// From the first note of `customer` (the current record), over its notes not invoiced: one
// of them is delivered and of an accepted series.
bool has_note_to_invoice(table::WorkArea& a, const std::string& customer,
                         const GenerationRun& run) {
  // The ten spaces are the empty invoice reference in the key. The scan therefore ends at the
  // customer's first invoiced note or at the next customer, whichever comes first.
  const std::string prefix = customer_kind() + customer + std::string(10, ' ');
  for (; !a.eof() && a.key(kOrderByInvoice).compare(0, prefix.size(), prefix) == 0; a.skip(1)) {
    // A note that does not qualify is stepped over and does not end the scan: with A 1 undelivered
    // and A 2 delivered, the answer is still true.
    const AlbaranRecord h = data::read<AlbaranRecord>(a);
    if (h.RECIBIDO == "S" && series_accepted(run.P_SERIESFA, h.SERIE)) return true;
  }
  // The scan has moved the record, so a caller that needs the customer's first note must seek it
  // again.
  return false;
}

// From the first note of `customer`, back customer by customer (not before the range) to
// one with a note to invoice, and on its first note; when there is none, on the first note
// of the last customer looked at (which sends the run on to the one after it).
void to_previous_customer(table::WorkArea& a, const std::string& customer,
                          const GenerationRun& run) {
  // From the customer's first note, one step back reaches the last record of the customer before,
  // whatever number of notes that one has.
  a.seek(customer_kind() + customer, true);
  std::string looked = customer;
  for (;;) {
    a.skip(-1);
    if (a.bof() || a.eof() ||
        !is_kind(data::get(a, &AlbaranRecord::TIPOALB), DocumentKind::kCustomerNote))
      break;
    const std::string previous = account_key(data::get(a, &AlbaranRecord::ENTIDAD));
    // Stops before `looked` changes, so the run never lands below its range, where in_range would
    // end it.
    if (previous < account_key(run.first_customer)) break;
    looked = previous;
    // The step back landed on the last record of that customer, while the scan must begin at the
    // first; the seek after the scan undoes its movement.
    a.seek(customer_kind() + previous, true);
    const bool to_invoice = has_note_to_invoice(a, previous, run);
    a.seek(customer_kind() + previous, true);
    if (to_invoice) return;
  }
  // With nobody before the starting customer `looked` is still that customer, so F8 at the first
  // one offers it again.
  a.seek(customer_kind() + looked, true);
}

// The fields of the parameter screen.
struct RunFields {
  base::Value from, to, filter, series, number, date, iva, ivainc, print;
};

}  // namespace

// `invoice` may move ALBARAN and change its order, so each outcome sets its own position by a seek
// before the loop tests the range again. It must return kSaved only when a note was really linked,
// or the same customer would be offered without end.
int generation_walk(ui::Session& s, const GenerationRun& run,
                    const std::function<CustomerOutcome(const std::string& customer)>& invoice) {
  table::WorkArea& a = albaran_area(s);
  table::AreaGuard place(s.tables(), a);
  a.set_order(kOrderByInvoice);
  // The soft seek lands on the next key when there is no exact match, which is how a blank or
  // unknown first customer starts at the first one after it.
  a.seek(customer_kind() + account_key(run.first_customer), true);
  int saved = 0;
  while (in_range(a, run)) {
    const std::string customer = account_key(data::get(a, &AlbaranRecord::ENTIDAD));
    CustomerOutcome outcome = CustomerOutcome::kPassed;
    // A customer with nothing to invoice keeps kPassed and is left behind without a call.
    if (has_note_to_invoice(a, customer, run)) outcome = invoice(customer);
    a.set_order(kOrderByInvoice);
    switch (outcome) {
      case CustomerOutcome::kSaved:
        ++saved;
        // The notes just linked no longer have a blank reference, so from here only those left
        // unchosen are found; once there are none the customer is passed.
        a.seek(customer_kind() + customer, true);
        continue;
      case CustomerOutcome::kEnd:
        return saved;
      case CustomerOutcome::kPrevious:
        to_previous_customer(a, customer, run);
        continue;
      // Counted as saved, but no note was linked: examining the customer again would offer the
      // same notes, so the walk goes forward.
      case CustomerOutcome::kSavedNothing:
        ++saved;
        break;
      case CustomerOutcome::kPassed:
      case CustomerOutcome::kNext:
        break;
    }
    // Seeks past every remaining note of this customer at once, invoiced or not.
    a.seek(customer_kind() + ui::SIGCOD(customer), true);
  }
  return saved;
}

// Fills a new invoice from the customer's record and the run, lets the user choose notes, works
// out amounts and dates, then reviews, confirms and saves. Nothing is written before save_invoice,
// so each earlier return leaves the notes free for a later run.
CustomerOutcome FACTURACLI(ui::Session& s, GenerationRun& run, std::string_view customer) {
  ui::RoutineFrame frame(s, "FACTURACLI");
  const ClientesRecord c = account_of(s, customer);
  InvoiceWork doc = new_invoice_work(s);
  doc.XFECHA = run.date;
  doc.XCUENTA = base::padr(base::left(customer, s.g.S_MAXNIVEL), s.g.S_MAXNIVEL);
  doc.notes_account = doc.XCUENTA;
  doc.XNOMCLI = base::padr(c.NOMBRE, 35);
  doc.XFORMPAGO = c.FORMPAGO;
  doc.XDIA1 = c.DPAGO_1;
  doc.XDIA2 = c.DPAGO_2;
  doc.XDTOLINEA = c.DTOLINEA;
  const std::array<double, kInstalments> shares = {c.PCONTADO, c.P30DIAS, c.P60DIAS, c.P90DIAS};
  // The four shares fall due at 0, 30, 60 and 90 days.
  for (std::size_t k = 0; k < kInstalments; ++k)
    doc.instalments[k] = {static_cast<int>(30 * k), shares[k]};
  doc.totals.XDTO = c.DTOFAC;
  doc.XTIPOFAC = InvoiceType::kOfNotes;
  doc.totals.XTOTAL = doc.totals.XBRUTO = doc.totals.XPREC = 0;
  doc.totals.XPIVA = run.iva;
  doc.totals.XIVAINC = run.ivainc;
  doc.P_SERIESFA = run.P_SERIESFA;
  doc.XSERIE = base::padr(run.series, 1);
  doc.XNUMALB = run.next_number;
  doc.NUEVO = true;
  if (!VSER_ALB(s, doc)) {
    // The number is taken: it stays 0 for the user to give; the Enter that the check pushes
    // for its field has no field here.
    if (s.keyboard().next_key() == key::kEnter) s.keyboard().inkey();
  }
  doc.P_PANT = 1;
  doc.P_SUBPAN = 2;
  PAN_FCON(s, doc);
  VER_FCON(s, doc);
  CustomerMove move = CustomerMove::kNone;
  const EditEnd ended = ACT_DFAC(s, doc, 11, 17, &move);
  // The previous and next moves also end the list as a cancel; `move` tells them from an Esc,
  // which ends the whole run.
  if (ended == EditEnd::kCancel) {
    if (move == CustomerMove::kPrevious) return CustomerOutcome::kPrevious;
    if (move == CustomerMove::kNext) return CustomerOutcome::kNext;
    return CustomerOutcome::kEnd;
  }
  // Has to follow the choice of notes, because the gross amount was zeroed above and the
  // instalments are shares of the resulting net.
  EMIFACIMP(doc);
  EMIFACFEC(doc);
  if (ended == EditEnd::kLines) {
    doc.P_PANT = 2;
    PAN_FCON(s, doc);
    VER_FCON(s, doc);
  }
  // A save that fails returns to the review with the invoice as typed; only a completed save
  // leaves the loop.
  for (;;) {
    if (GET_FCON(s, doc) == EditEnd::kCancel) return CustomerOutcome::kEnd;
    if (ui::CONFIRMA(s, "Confirme nueva factura (S/N)", "SN") != "S")
      return CustomerOutcome::kPassed;
    if (save_invoice(s, doc)) break;
  }
  if (run.print) IMPFACT(s, run.format);
  // Counts from the number actually saved, which the user may have changed: a run that began at 1
  // and saved F 2 goes on with 3.
  run.next_number = doc.XNUMALB + 1;
  return doc.XALBSSEL.empty() ? CustomerOutcome::kSavedNothing : CustomerOutcome::kSaved;
}

// The screen comes back after each run with the values last typed, apart from the number, until
// Esc or a refused confirmation leaves it.
void GEN_FACT(ui::Session& s) {
  ui::RoutineFrame frame(s, "GEN_FACT");
  console::Screen& screen = s.screen();
  const int width = s.g.S_MAXNIVEL;
  RunFields f;
  f.from = f.to = base::Value(base::space(width));
  f.filter = base::Value("*" + base::space(12));
  f.series = base::Value(base::padr(s.g.S_SFACT, 1));
  f.date = base::Value(s.g.S_FECHAHOY);
  f.iva = base::Value(s.g.S_DEFIVA);
  f.ivainc = base::Value(s.g.S_IVAINC == "S" ? "S" : "N");
  f.print = base::Value("N");
  // A scratch invoice, never saved, that lets the screen use the same series and number checks as
  // a real new invoice.
  InvoiceWork numbering = new_invoice_work(s);
  numbering.NUEVO = true;
  const auto yes_or_no = [](const base::Value& v, bool) {
    return v.text_or_empty() == "S" || v.text_or_empty() == "N";
  };
  const ui::Validation lookup = [&s](const base::Value& v, bool) {
    return masters::VENTIDAD(s, v.text_or_empty(), masters::EntityCheck().unchecked());
  };
  for (;;) {
    ui::BORRAPAN(s);
    ui::ColorGuard colour(screen);
    screen.set_color(s.palette(1));
    ui::CENTRAR(s, "GENERACION AUTOMATICA DE FACTURAS", 2);
    f.number = base::Value(0.0);  // the series proposes the next number
    ui::CLEAR_GETS(s);
    screen.set_color(s.palette(5, "N/W"));
    ui::SAY(s, 5, 5, "Rango de Clientes: [");
    ui::GET(s, 5, 25, f.from, "P_CLIDES", "@!", lookup);
    ui::SAY(s, 5, 25 + width, ",");
    ui::GET(s, 5, 26 + width, f.to, "P_CLIHAS", "@!", lookup);
    ui::SAY(s, 5, 26 + 2 * width, "]");
    ui::SAY_GET(s, 6, 5, "Series a facturar:", f.filter, "P_SERIESFA", "@!");
    // Copies both fields into the scratch invoice, runs the check and copies both back, since a
    // check may change them, as when the series proposes a number. `check` is captured by value
    // because the validation runs later, inside READ.
    const auto numbering_check = [&f, &numbering](const std::function<bool()>& check) {
      return [&f, &numbering, check](const base::Value&, bool) {
        numbering.XSERIE = f.series.text_or_empty();
        numbering.XNUMALB = f.number.number_or_zero();
        const bool ok = check();
        f.series = base::Value(base::padr(numbering.XSERIE, 1));
        f.number = base::Value(numbering.XNUMALB);
        return ok;
      };
    };
    ui::SAY_GET(s, 10, 5, "Serie de las Facturas a generar: ", f.series, "XSERIE", "!",
                numbering_check([&s, &numbering] { return VSER_ALB(s, numbering); }));
    ui::SAY_GET(s, 11, 5, "Número de Factura inicial: "_cp, f.number, "XNUMALB", "999999",
                numbering_check([&s, &numbering] { return VNUM_ALB(s, numbering); }));
    ui::SAY_GET(s, 12, 5, "Fecha por defecto para facturas: ", f.date, "P_FECHA");
    ui::SAY_GET(s, 13, 5, "IVA por defecto:", f.iva, "P_IVA", "99");
    ui::SAY_GET(s, 14, 5, "IVA incluido (S/N)", f.ivainc, "P_IVAINC", "!", yes_or_no);
    ui::SAY_GET(s, 19, 5, "Imprimir Facturas durante el proceso (S/N):", f.print, "P_IMPRIME",
                "!", yes_or_no);
    ui::FUNCION(s, {1, 10});
    ui::READ(s);
    ui::FUNCION(s);
    if (s.keyboard().last_key() == key::kEsc) return;
    const std::vector<std::string> question = {"Confirme proceso de generación de facturas."_cp,
                                               "Pulse S para comenzar, o N para cancelarlo."};
    if (ui::CONFIRMA(s, question, "SN") != "S") return;
    GenerationRun run;
    run.first_customer = f.from.text_or_empty();
    run.last_customer = f.to.text_or_empty();
    run.P_SERIESFA = f.filter.text_or_empty();
    run.series = f.series.text_or_empty();
    run.next_number = f.number.number_or_zero();
    run.date = f.date.date_or_empty();
    run.iva = f.iva.number_or_zero();
    run.ivainc = f.ivainc.text_or_empty() == "S" ? "S" : "N";
    run.print = f.print.text_or_empty() == "S";
    if (run.print) {
      const auto format = choose_invoice_format(s, InvoiceType::kOfNotes);
      // Without a format the user returns to the parameter screen; a printer that is not made
      // ready leaves the routine instead.
      if (!format) continue;
      if (!printing::ACTIVAIMP(s, invoice_job(s, run.series, run.next_number))) return;
      run.format = *format;
    }
    // The walk and FACTURACLI share one `run`, so the number advanced by a save is the one the
    // next customer's invoice starts from.
    const auto walk = [&s, &run] {
      generation_walk(s, run, [&s, &run](const std::string& customer) {
        return FACTURACLI(s, run, customer);
      });
    };
    // When printing, the whole walk runs inside one print job, not one for each invoice.
    if (run.print) {
      in_invoice_job(s, walk);
    } else {
      walk();
    }
  }
}

}  // namespace sales
