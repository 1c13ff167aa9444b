#ifndef SALES_INVOICE_INSTALMENTS_H
#define SALES_INVOICE_INSTALMENTS_H

// The instalments ("recibos") of an invoice of delivery notes: their amounts from the net and
// the customer's payment plan (shares of the invoice at 0, 30, 60 and 90 days), their due
// dates from the invoice date and the customer's payment days, and the check that they add
// up to the net before the invoice is saved.

#include <array>

#include "platform/base/dates.h"
#include "sales/invoice_work.h"

namespace sales {

// The amounts of the four instalments of `net` by `shares` (in %): 33 % in three slots takes
// thirds (the rounding rest to the first of them, or to the second slot when the thirds are
// 2-4); otherwise each slot its rounded share, never more than what is left, and any rest to
// the first slot with an amount, whose share then becomes ROUND(amount / net * 100, 1) (the
// whole net to slot 1 when no slot has one).  The amounts always add up to `net`.
std::array<double, kInstalments> instalment_amounts(double net,
                                                    std::array<double, kInstalments>& shares);
// The due dates of the slots `days` (0, 30, 60, 90) after an invoice of `date` with payment
// days `day1` and `day2` (0: none): the first payment day on or after the date's day (the
// first of the next month past both), then that day INT(days / 30) months on, the month's last
// day when it is shorter.  An empty date gives empty dates.
std::array<base::Date, kInstalments> due_dates(base::Date date, int day1, int day2,
                                               const std::array<int, kInstalments>& days);

// XIMP := the amounts of FNETO() by the payment plan (the plan's shares as changed).
void EMIFACIMP(InvoiceWork& doc);
// XVEN := the due dates (invoices of notes only).  Returns true.
bool EMIFACFEC(InvoiceWork& doc);
// The instalments add up to FNETO(); otherwise the error box saying by how much.
bool VALTOTVEN(ui::Session& s, InvoiceWork& doc);
// The due date of the first instalment with an amount (of the first when none has one).
base::Date VFACMAXVEN(const InvoiceWork& doc);
// The sum of the four amounts.
double instalments_sum(const InvoiceWork& doc);

}  // namespace sales

#endif
