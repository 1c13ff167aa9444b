#ifndef SALES_INVOICE_PRINT_H
#define SALES_INVOICE_PRINT_H

// Printing invoices through the document formats: one invoice from the invoice screen (F8),
// a batch chosen by numbers, dates or customers and dates (F9, "2- Emisión de Facturas"),
// and each invoice of the generation run.  A cash invoice prints with a format of type "3"
// over its own lines, an invoice of notes with a format of type "4" over the delivered notes
// linked to it.  Every invoice of a job is a document of its own (on the PDF device a file
// "FAC-<series>-<number of 6 digits>").

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "printing/print_device.h"
#include "sales/invoice_work.h"

namespace sales {

using TemplateValues = std::map<std::string, std::string, std::less<>>;

// The template variables of the invoice read into `doc` (LEE_FCON): the customer (or the
// one-off customer of a cash invoice), the totals and the amount in words as a delivery
// note's, XFAC and XALB the invoice's series/number, XNET2 (a charge of 0.5 % of the net plus
// 125) and XNET3 (the net with it), and for an invoice of notes the instalments: XVEN1..4,
// XVENS (the due dates with an amount, joined by ", "), XIMP1..4.
TemplateValues invoice_variables(ui::Session& s, InvoiceWork& doc);
// The print job of invoice series/number: a document, the format's page length, the name of
// its file on the PDF device ("FAC-A-000045").
printing::JobStart invoice_job(ui::Session& s, std::string_view series, double number);
// The format type an invoice prints with: "3" cash, "4" of notes.
std::string format_type_of(InvoiceType type);
// The format the user prints invoices of `type` with (SELFORMUL, CARGAFORMU, LINEASFORM set);
// none when no format has the type or the user chose none.
std::optional<std::string> choose_invoice_format(ui::Session& s, InvoiceType type);
// Prints the invoice of ALBARAN's current record on the open job as a document of its own,
// with `format`; ALBARAN selected afterwards, on the same record.
void IMPFACT(ui::Session& s, std::string_view format);
// Runs `work` on the job started (ACTIVAIMP) and ends the job (APAGAIMP); a job that `work`
// leaves with an error is not delivered.
void in_invoice_job(ui::Session& s, const std::function<void()>& work);

// F8 of the invoice screen: the invoice shown, on the device the user chooses.
void IMP_FCON(ui::Session& s, InvoiceWork& doc);

// What a batch prints (EMI_FCON): the option (1 numbers, 2 dates, 3 customers and dates),
// the series, the ranges, the invoice type.
struct InvoiceBatch {
  int option = 1;
  std::string series = " ";
  double first_number = 0, last_number = 0;
  base::Date first_date, last_date;
  std::string first_customer, last_customer;  // a blank last customer: no limit
  InvoiceType type = InvoiceType::kCash;
};
// Walks the invoices of the batch in the option's order (1: by number from the first, 2: by
// date, 3: by customer and date) while they are in its range and Esc is not pressed, and
// calls `print` on each of the batch's type and series (and, option 3, in its dates), with
// ALBARAN on it.  Returns the number printed.
int batch_walk(ui::Session& s, const InvoiceBatch& batch, const std::function<void()>& print);
// The batch printing screen.
void EMI_FCON(ui::Session& s);

}  // namespace sales

#endif
