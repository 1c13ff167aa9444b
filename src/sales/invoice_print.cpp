// Printing invoices.  Tables: ALBARAN (area 34, orders 1, 3, 4 for a batch), CLIENTES (6)
// for the customer's data, DESGLOSE (37) through the document formats.

#include "sales/invoice_print.h"

#include <array>
#include <cmath>
#include <vector>

#include "masters/lookups.h"
#include "masters/screen_support.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/scope.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/workarea.h"
#include "printing/document_print.h"
#include "printing/formats.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "sales/amounts_in_words.h"
#include "sales/delivery_notes.h"
#include "sales/invoices.h"
#include "sales/printed_line.h"
#include "sales/totals.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/session.h"
#include "ui/text_utils.h"
#include "ui/widgets.h"

namespace sales {
namespace {

using namespace base::literals;
namespace key = console::key;
using data::AlbaranRecord;

bool blank(std::string_view text) { return base::rtrim(text).empty(); }

// --- the document formats ----------------------------------------------------------------------

// The invoice as the document formats name it.
printing::DocumentRef document_of(const InvoiceWork& doc) {
  // The series is padded to one character, so an empty series and a blank one give the same
  // reference.
  return {kind_text(DocumentKind::kInvoice), base::padr(doc.XSERIE, 1), doc.XNUMALB};
}

// Prints the invoice read into `doc` with `format`: a cash invoice over its own lines
// (IMPRIMEALB), an invoice of notes over its notes and their lines (IMPRIMEFAC).
void print_with_format(ui::Session& s, const InvoiceWork& doc, std::string_view format,
                       const TemplateValues& values) {
  // An invoice of notes is looked up by customer account as well as by series and number. A cash
  // invoice needs the document reference alone.
  if (doc.XTIPOFAC == InvoiceType::kOfNotes) {
    const printing::InvoiceRef invoice{doc.XCUENTA, base::padr(doc.XSERIE, 1), doc.XNUMALB};
    printing::IMPRIMEFAC(s, format, invoice, printed_document(values), printed_lines());
  } else {
    printing::IMPRIMEALB(s, format, document_of(doc), printed_document(values), printed_lines());
  }
}

// --- the batch screen ----------------------------------------------------------------------

// The fields of the batch screen.
struct BatchFields {
  // The initial blank gives the field its width of one character. The customer fields have no
  // width here and get theirs from S_MAXNIVEL in EMI_FCON.
  base::Value series{" "};
  base::Value first_number{0.0}, last_number{0.0};
  base::Value first_date, last_date;
  base::Value first_customer, last_customer;
  base::Value type{" "};
};

// Tests just the upper end of the range, because batch_walk seeks the lower end first. False ends
// the walk instead of skipping a record, so a test belongs here only if the order in use
// guarantees that nothing wanted follows. Series and type under options 2 and 3 are therefore
// filtered in batch_walk.
bool in_batch_range(const InvoiceBatch& b, const AlbaranRecord& h, int max_level) {
  switch (b.option) {
    case 1:
      return base::padr(h.SERIE, 1) == base::padr(b.series, 1) && h.NUMALB <= b.last_number;
    case 2:
      return h.FECHA <= b.last_date;
    default: {
      if (blank(b.last_customer)) return true;
      // The account is cut to max_level characters and padded to 8, like the limit, so both sides
      // compare as text of equal length.
      const std::string account = base::padr(base::left(h.ENTIDAD, max_level), 8);
      return account <= base::padr(b.last_customer, 8);
    }
  }
}

}  // namespace

printing::JobStart invoice_job(ui::Session& s, std::string_view series, double number) {
  const printing::DocumentRef doc{kind_text(DocumentKind::kInvoice), base::padr(series, 1),
                                  number};
  // The page length is read from LINEASFORM at this moment, so the format has to be chosen before
  // the job is built.
  return printing::document_job(doc, s.g.LINEASFORM);
}

std::string format_type_of(InvoiceType type) { return type == InvoiceType::kOfNotes ? "4" : "3"; }

// Starts from the delivery note's variables and overwrites or adds what differs on an invoice. The
// order matters: a value set before note_variables would be lost.
TemplateValues invoice_variables(ui::Session& s, InvoiceWork& doc) {
  TemplateValues v = note_variables(s, doc);
  // A cash invoice with a name typed in replaces the customer's name, address and tax data, and
  // its payment text is emptied. With a blank name the values from note_variables stay.
  if (doc.XTIPOFAC == InvoiceType::kCash && !blank(doc.XNOM)) {
    v["XNOM"] = base::alltrim(doc.XNOM);
    v["XDIR"] = base::alltrim(doc.XDIR);
    v["XLOC"] = base::alltrim(doc.XLOC);
    v["XPRO"] = base::alltrim(doc.XPRO);
    v["XCIF"] = base::alltrim(doc.XCIF);
    v["XCYP"] = v["XPRO"];
    v["XCYL"] = v["XLOC"];
    v["XFPA"] = "";
  }
  // Series A and number 45 give "A/45": str pads the number to six places and alltrim removes the
  // padding.
  const std::string number = base::padr(doc.XSERIE, 1) + "/" + base::alltrim(base::str(doc.XNUMALB, 6));
  v["XFAC"] = number;
  v["XALB"] = number;
  v["XTIM"] = "0";
  v["XDCO"] = "0";
  const double net = FNETO(doc.totals);
  // The charge is rounded to a whole number before it is added. For a net of 10000 it is 50 + 125
  // = 175, so XNET2 shows 175 and XNET3 10175.
  const double charge = base::round(net * 0.005 + 125, 0);
  v["XNET2"] = NUMC(charge);
  v["XNET3"] = NUMC(net + charge);
  if (doc.XTIPOFAC == InvoiceType::kOfNotes) {
    std::string due;
    for (std::size_t k = 0; k < kInstalments; ++k) {
      const std::string n = std::to_string(k + 1);
      // An instalment without an amount prints an empty date, and its date stays out of XVENS.
      // With amounts in the first and third only, XVEN2 is empty and XVENS holds two dates with
      // one comma. The variable names count from 1, the arrays from 0.
      const bool has_amount = doc.XIMP[k] != 0;
      v["XVEN" + n] = has_amount ? base::dtoc(doc.XVEN[k]) : "";
      v["XIMP" + n] = NUMC(doc.XIMP[k]);
      if (has_amount) due += (due.empty() ? "" : ", ") + base::dtoc(doc.XVEN[k]);
    }
    v["XVENS"] = due;
  }
  return v;
}

std::optional<std::string> choose_invoice_format(ui::Session& s, InvoiceType type) {
  const std::string format_type = format_type_of(type);
  const int n = printing::SELFORMUL(s, format_type);
  // No selection and a format that loads empty both come back as nullopt, so callers have one case
  // to test before they open a job.
  if (n == 0) return std::nullopt;
  std::string format = printing::CARGAFORMU(s, n, format_type);
  if (format.empty()) return std::nullopt;
  return format;
}

void IMPFACT(ui::Session& s, std::string_view format) {
  ui::RoutineFrame frame(s, "IMPFACT");
  table::WorkArea& a = select_albaran(s);
  // The record number is kept because reading and printing the invoice may move ALBARAN. The last
  // line goes back to it.
  const uint32_t record = a.recno();
  InvoiceWork doc = new_invoice_work(s);
  LEE_FCON(s, doc, false);
  const TemplateValues values = invoice_variables(s, doc);
  // Starts a document named after this invoice inside the job already open, which is how a batch
  // gives every invoice its own name.
  printing::start_document(s, invoice_job(s, doc.XSERIE, doc.XNUMALB).name);
  print_with_format(s, doc, format, values);
  select_albaran(s).go_to(record);
}

void in_invoice_job(ui::Session& s, const std::function<void()>& work) {
  {
    // The inner block limits the guard to `work`. If `work` throws, the output is dropped and the
    // exception passes over APAGAIMP. If it returns normally, the guard does nothing and the job
    // is closed below.
    const base::ScopeFail drop([&s] { printing::drop_output(s); });  // a job cut short is not delivered
    work();
  }
  printing::APAGAIMP(s);
}

void IMP_FCON(ui::Session& s, InvoiceWork& doc) {
  ui::RoutineFrame frame(s, "IMP_FCON");
  // The invoice is read first because its type decides which formats are offered. Each return
  // below comes before in_invoice_job, so APAGAIMP is not called for a job that was not started.
  LEE_FCON(s, doc, false);
  if (FINALB(s, doc)) return;  // no invoice to print
  const auto format = choose_invoice_format(s, doc.XTIPOFAC);
  if (!format) return;
  if (!printing::ACTIVAIMP(s, invoice_job(s, doc.XSERIE, doc.XNUMALB))) return;
  in_invoice_job(s, [&] { IMPFACT(s, *format); });
  select_albaran(s).go_to(doc.NUMREC);
}

int batch_walk(ui::Session& s, const InvoiceBatch& b, const std::function<void()>& print) {
  table::WorkArea& a = select_albaran(s);
  table::AreaGuard place(s.tables(), a);
  const std::string kind = kind_text(DocumentKind::kInvoice);
  // The order must match the key sought below: number, date, or customer and date. in_batch_range
  // relies on it to stop at the first record past the limit.
  const int order = b.option == 1 ? 1 : b.option == 2 ? 3 : 4;
  a.set_order(order);
  switch (b.option) {
    case 1: a.seek(document_key(DocumentKind::kInvoice, b.series, b.first_number), true); break;
    case 2: a.seek(kind + ui::DTOI(b.first_date), true); break;
    default: a.seek(kind + base::padr(b.first_customer, 8) + ui::DTOI(b.first_date), true); break;
  }
  int printed = 0;
  // The kind leads the sought keys, so the first record of another kind means the invoices are
  // finished.
  while (!a.eof() && is_kind(data::get(a, &AlbaranRecord::TIPOALB), DocumentKind::kInvoice)) {
    const AlbaranRecord h = data::read<AlbaranRecord>(a);
    // Esc is looked at between invoices, so one being printed is completed. The break is a normal
    // return, and in_invoice_job still closes the job with what was printed.
    if (!in_batch_range(b, h, s.g.S_MAXNIVEL) || masters::esc_waiting(s)) break;
    // Under option 3 the dates start again with each customer. The seek skips early dates for the
    // first customer alone, so a range from 1 March would still meet the January invoices of the
    // second. These are passed over without ending the walk.
    const bool dates_ok = b.option != 3 || (h.FECHA >= b.first_date && h.FECHA <= b.last_date);
    if (invoice_type_of(h.TIPOFAC) == b.type &&
        base::padr(h.SERIE, 1) == base::padr(b.series, 1) && dates_ok) {
      // `print` may leave another area selected, another order set or another record current. All
      // three are put back before the skip, or the walk would go on from the wrong place.
      const uint32_t record = a.recno();
      print();
      ++printed;
      select_albaran(s);
      a.set_order(order);
      a.go_to(record);
    }
    a.skip(1);
  }
  return printed;
}

void EMI_FCON(ui::Session& s) {
  ui::RoutineFrame frame(s, "EMI_FCON");
  console::Screen& screen = s.screen();
  // The fields live outside the loop, so after a batch or an Esc the form opens again with the
  // values last typed.
  BatchFields f;
  f.first_date = f.last_date = base::Value(s.g.S_FECHAHOY);
  f.first_customer = f.last_customer = base::Value(base::space(s.g.S_MAXNIVEL));
  for (;;) {
    ui::BORRAPAN(s);
    ui::ColorGuard colour(screen);
    screen.set_color(s.palette(1));
    ui::CENTRAR(s, "EMISION DE FACTURAS DE CLIENTES DE " + base::rtrim(s.g.S_NOMEMP), 2);
    ui::BORFINAL(s);
    screen.write(24, 0, "Seleccion opción. Pulse <ESC> para volver a edición de albaranes."_cp);
    screen.set_color(s.palette(1));
    const std::vector<ui::MenuPrompt> prompts = {
        {5, 5, "1. Imprimir facturas entre números           "_cp, ""},
        {6, 5, "2. Imprimir facturas entre fechas            ", ""},
        {7, 5, "3. Imprimir facturas entre clientes y fechas ", ""}};
    const int option = ui::light_bar_menu(s, prompts, 1);
    // Leaving the menu without an option is the way out of the screen. Every `continue` below
    // returns to this menu.
    if (option == 0) return;
    ui::CLEAR_GETS(s);
    screen.set_color(s.palette(5, "N/W"));
    ui::SAY_GET(s, 10, 5, "Serie a emitir: ", f.series, "P_SERIE", "!");
    if (option == 1) {
      ui::SAY(s, 11, 5, "Rango de Números de Factura: ["_cp);
      ui::GET(s, 11, 35, f.first_number, "P_NUMDES", "999999");
      ui::SAY(s, 11, 41, ",");
      ui::GET(s, 11, 42, f.last_number, "P_NUMHAS", "999999");
      ui::SAY(s, 11, 48, "]");
    } else {
      ui::SAY(s, 11, 5, "Rango de Fechas de Factura: [");
      ui::GET(s, 11, 34, f.first_date, "P_FECDES");
      ui::SAY(s, 11, 42, ",");
      ui::GET(s, 11, 43, f.last_date, "P_FECHAS");
      ui::SAY(s, 11, 51, "]");
    }
    if (option == 3) {
      const ui::Validation lookup = [&s](const base::Value& v, bool) {
        return masters::VENTIDAD(s, v.text_or_empty(), masters::EntityCheck().unchecked());
      };
      ui::SAY(s, 12, 5, "Rango de Clientes: [");
      ui::GET(s, 12, 25, f.first_customer, "P_CLIDES", "@!", lookup);
      // The columns follow the account width. With S_MAXNIVEL at 8 the first field fills 25 to 32,
      // the comma is at 33, the second field starts at 34 and the bracket is at 42.
      ui::SAY(s, 12, 25 + s.g.S_MAXNIVEL, ",");
      ui::GET(s, 12, 26 + s.g.S_MAXNIVEL, f.last_customer, "P_CLIHAS", "@!", lookup);
      ui::SAY(s, 12, 26 + 2 * s.g.S_MAXNIVEL, "]");
    }
    ui::SAY_GET(s, 14, 5, "Tipos de Factura (1/2)", f.type, "P_TIPO", "!",
                [](const base::Value& v, bool) {
                  return v.text_or_empty() == "1" || v.text_or_empty() == "2";
                });
    ui::FUNCION(s, {1, 10});
    ui::READ(s);
    ui::FUNCION(s);
    if (s.keyboard().last_key() == key::kEsc) continue;
    const std::string type = f.type.text_or_empty();
    if (type != "1" && type != "2") {  // the form was ended before the type was given
      ui::ZOLERRORB(s, "Tipo de factura no válido\r\nResponda 1 ó 2."_cp);
      continue;
    }
    InvoiceBatch b;
    b.option = option;
    b.series = f.series.text_or_empty();
    b.first_number = f.first_number.number_or_zero();
    b.last_number = f.last_number.number_or_zero();
    b.first_date = f.first_date.date_or_empty();
    b.last_date = f.last_date.date_or_empty();
    b.first_customer = f.first_customer.text_or_empty();
    b.last_customer = f.last_customer.text_or_empty();
    b.type = invoice_type_of(type);
    const auto format = choose_invoice_format(s, b.type);
    if (!format) continue;
    // The job is opened under the first number of the range, and IMPFACT then names each document
    // itself. Under options 2 and 3 that number is just what the field holds, 0 unless option 1
    // was filled in earlier.
    if (!printing::ACTIVAIMP(s, invoice_job(s, b.series, b.first_number))) continue;
    in_invoice_job(s, [&] { batch_walk(s, b, [&s, &format] { IMPFACT(s, *format); }); });
  }
}

}  // namespace sales
