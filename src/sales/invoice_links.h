#ifndef SALES_INVOICE_LINKS_H
#define SALES_INVOICE_LINKS_H

// The link between an invoice of delivery notes and its notes, kept in the notes' FACTURA
// (ALBARAN, area 34): series + STR(number, 6) of the invoice, blank for a note not invoiced.
// Order 5 of ALBARAN ("tipoalb+entidad+factura+dtoi(fecha)") holds a customer's notes not
// invoiced first (blank FACTURA), by date, and then those of each invoice together.
//
// A customer note is invoiceable when its FACTURA is blank, it is delivered (RECIBIDO "S")
// and its series is accepted by the series filter.  A note is never on two invoices: a save
// links only notes that are free at that moment in the table (FACTURA blank, or already this
// invoice's), whatever list they were chosen from.
//
// None of these changes the selected work area or the place and order of ALBARAN.  GRABAALBS
// and BORRAALBS write: their caller runs them inside the invoice's transaction.

#include <string>
#include <string_view>
#include <vector>

#include "sales/invoice_work.h"

namespace sales {

// XALBSSEL := the notes of customer XCUENTA linked to invoice series/number, in order 5 (by
// date); XBRUTO := the sum of their bases (TOTAL); notes_account := XCUENTA.
void CARGAALBS(ui::Session& s, InvoiceWork& doc, std::string_view series, double number);
// Links the notes of XALBSSEL to invoice series/number, each only when it is still a live
// delivered customer note of XCUENTA whose FACTURA is blank or already this invoice's, and
// once.  XALBSSEL keeps the notes linked, as the table holds them now (date, gross, base),
// and XBRUTO becomes the sum of their bases.  Returns the keys of the notes left out.
std::vector<std::string> GRABAALBS(ui::Session& s, InvoiceWork& doc, std::string_view series,
                                   double number);
// Makes every note of customer `account` linked to invoice series/number invoiceable again
// (blank FACTURA).
void BORRAALBS(ui::Session& s, std::string_view account, std::string_view series,
               double number);

// The pick lists of the note-list editor: first the notes on the invoice (XALBSSEL), shown
// as chosen and not choosable, then every invoiceable note of customer XCUENTA not on it, by
// date; with them the notes of this customer still linked to the invoice as read but taken
// off it in this edit.  XALBSPEND holds the notes, XALBSTITU their texts.
struct PendingNotes {
  std::vector<InvoiceNote> XALBSPEND;
  std::vector<std::string> XALBSTITU;
};
PendingNotes CARGAPEND(ui::Session& s, const InvoiceWork& doc);
// The pick-list text of a note: "~" + the chosen mark for a note on the invoice, a blank
// otherwise, then key + " de :" + DTOC(date) + " TOTAL: " + STR(base, 9).
std::string pick_text(const InvoiceNote& note, bool chosen);
// The note of ALBARAN's current record.
InvoiceNote note_of_current(ui::Session& s);

}  // namespace sales

#endif
