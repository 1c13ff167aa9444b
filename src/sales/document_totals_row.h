#ifndef SALES_DOCUMENT_TOTALS_ROW_H
#define SALES_DOCUMENT_TOTALS_ROW_H

// The totals row at the foot of a document screen (row 21, palette entry 5, monochrome
// N/W), inside the totals box the screen draws.  Supplier notes and invoices show gross,
// discount, base, IVA % and amount, surcharge % and amount and the net total; customer
// notes gross, discount and base; other kinds nothing.

namespace ui {
class Session;
}

namespace sales {

struct DocumentWork;

// Draws the totals row of the document's kind; refreshes XTOTAL.  Returns true, so that it
// can be the check of the discount, IVA and surcharge fields.
bool FSALDOS(ui::Session& s, DocumentWork& doc);

}  // namespace sales

#endif
