#ifndef SALES_INVOICES_H
#define SALES_INVOICES_H

// The invoice screen ("FACTURAS DE CLIENTES"): customer invoices, documents of kind "4" in
// ALBARAN (area 34), of two types: a cash invoice ("Factura al contado", its own lines in
// DESGLOSE through dtemp, edited with the line editor, stock going out as on a delivered
// note; it may name a one-off customer) and an invoice of delivery notes ("Factura de
// albaranes", the delivered notes of one customer linked through their FACTURA, with four
// instalments).  Also CLIENTES (area 6) and ARTIC (area 33).
//
// Two pages: page 1 the header (type, number, date, customer, IVA, surcharge, discount, IVA
// included) and the lines or the notes with the totals; page 2 the one-off customer of a cash
// invoice, or the amounts and the instalments of an invoice of notes.
//
// Keys of the command loop: PgUp/PgDn previous/next invoice in the order in use, Enter edit,
// F3 new invoice, F4 delete, F5/F6 previous/next page, F7 search (four ways), F8 print
// (through the document formats), F9 special (the generation run from delivery notes, the
// printing of a batch), F2 listings (document_listings.h; the screen then shows the last
// invoice they read), F10 back to the menu.  The edit: F5/F6 the part before or after
// (header, lines, page 2), F1 the lists, F10 ends (the instalments must add up, the number
// and customer be right), Esc abandons every change.
//
// A save (the header, and the lines with their stock effect or the links of the notes) and a
// delete are each one transaction; a write that fails is shown, nothing of it stays, and the
// invoice is edited again as it was typed.  A save links only the notes that are still free
// (never a note of another invoice or customer) and says which it left out; it unlinks the
// notes of the invoice as it was read, whatever customer or number the edit gave it.

#include <string>
#include <vector>

#include "sales/invoice_work.h"

namespace sales {

// Menu entry ("Facturación" -> "5. Facturas de Clientes").
void ACT_FCON(ui::Session& s);
// The working set of the screen (the type "1", the customer group, order 1, kind "4").
InvoiceWork new_invoice_work(ui::Session& s);

void CON_FCON(ui::Session& s, InvoiceWork& doc);
// Draws the screen of the page P_PANT for the type XTIPOFAC; OTIPOFAC := XTIPOFAC.
void PAN_FCON(ui::Session& s, InvoiceWork& doc);
// Shows the working set on the page P_PANT.
void VER_FCON(ui::Session& s, InvoiceWork& doc);
// Selects ALBARAN and reads its current invoice into the working set (with its lines into
// dtemp, or its notes into XALBSSEL, when `with_lines`); remembers its record.  With no
// invoice: the blank working set and the screen drawn for it.
void LEE_FCON(ui::Session& s, InvoiceWork& doc, bool with_lines = false);
// The blank working set of a new invoice; dtemp emptied; page 1, header.
void BOR_FCON(ui::Session& s, InvoiceWork& doc);
// The edit, from the header of page P_PANT: kCancel (Esc) or kFinish (F10, checked).  Leaves
// ALBARAN selected, in order INDICE, on record NUMREC.
EditEnd GET_FCON(ui::Session& s, InvoiceWork& doc);
// Saves the invoice in one transaction (appended whole when NUEVO, else record NUMREC
// rewritten); NUMREC := its record.  Returns the keys of the chosen notes it could not link.
// A failed write is a base::WriteError with nothing written.
std::vector<std::string> GRB_FCON(ui::Session& s, InvoiceWork& doc);
// GRB_FCON, then the notes left out named in a message; after a failed write the error box,
// the working set as it was before, and false.
bool save_invoice(ui::Session& s, InvoiceWork& doc);
// Deletes the invoice shown (its lines giving their stock back, or its notes made
// invoiceable again) in one transaction, after the question.
void DEL_FCON(ui::Session& s, InvoiceWork& doc);
// The search box; false after Esc.
bool BUS_FCON(ui::Session& s, InvoiceWork& doc);
// The special choices of F9: the generation run, the printing of a batch.
void ESP_FCON(ui::Session& s, InvoiceWork& doc);
// The invoice-type field's check (F1: the list of the two types).
bool VTIPOFAC(ui::Session& s, InvoiceWork& doc, const std::string& typed);
// Instalment k (0-based) is not collected beyond its amount.
bool VFACCOBRO(ui::Session& s, const InvoiceWork& doc, std::size_t k);

}  // namespace sales

#endif
