#ifndef SALES_INVOICE_GENERATION_H
#define SALES_INVOICE_GENERATION_H

// The generation run of invoices from delivery notes (F9 of the invoice screen, "1-
// Facturación Abaranes"): over a range of customers, one invoice of notes at a time for each
// customer with delivered notes not yet invoiced (of the series asked for), each shown on the
// invoice screen with the customer's notes to choose, its instalments, and saved (and
// printed) after the user's confirmation.  In the note list F8 and F9 go to the previous and
// next customer without saving; Esc ends the run.  A customer is examined again after each
// invoice saved for it, so that the notes left unchosen can go on a further invoice.
//
// The run reaches each customer through ALBARAN order 5 (customer, then invoice, then date):
// a customer's notes not invoiced come first, and the next customer is one seek away, so the
// notes already invoiced are never walked over.  Each invoice saved is one transaction.

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/dates.h"
#include "sales/invoice_work.h"

namespace sales {

// The parameters of a run.
struct GenerationRun {
  std::string first_customer, last_customer;  // blank: from the first / to the last
  std::string P_SERIESFA = "*";               // the series of the notes to invoice
  std::string series;                         // of the invoices
  double next_number = 0;                     // the number of the next invoice
  base::Date date;
  double iva = 0;
  std::string ivainc = "N";
  bool print = false;
  std::string format;  // the format the invoices print with
};

// What became of one customer.
enum class CustomerOutcome {
  kSaved,         // an invoice was saved with notes: the customer is examined again
  kSavedNothing,  // an invoice was saved without a note: on to the next customer
  kPassed,        // no invoice (not confirmed): on to the next customer
  kEnd,           // Esc: the run ends
  kPrevious,      // F8: to the previous customer with notes not invoiced
  kNext,          // F9: to the next customer
};

// The walk of a run over the customers of `run`'s range: `invoice` is called for each
// customer (its ENTIDAD, 8 characters) that has a delivered note not invoiced of an accepted
// series, and says where to go on.  Returns the number of invoices saved.
int generation_walk(ui::Session& s, const GenerationRun& run,
                    const std::function<CustomerOutcome(const std::string& customer)>& invoice);
// One customer's invoice: the invoice screen on its notes, the review, the confirmation, the
// save (and the printing).  After a save run.next_number follows the invoice's number.
CustomerOutcome FACTURACLI(ui::Session& s, GenerationRun& run, std::string_view customer);
// The run's parameter screen and the run.
void GEN_FACT(ui::Session& s);

}  // namespace sales

#endif
