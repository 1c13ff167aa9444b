#ifndef SALES_DOCUMENT_LINES_H
#define SALES_DOCUMENT_LINES_H

// The lines of a document (supplier and customer delivery notes, cash invoices, inventory
// counts) in their two tables.
//
// While a document is edited its lines live in the scratch table dtemp (area 38, no index:
// record k is line k, packed after every deletion); they go back into DESGLOSE (area 37,
// order 1 "tipo+serie+str(numalb,6)") only when the document is saved (GRABADTEMP), the stock
// of every article they touch following (stock_effect.h).  A line with a blank reference is
// an empty line: shown blank, never written; the editor (line_editor.h) keeps at most one,
// at the end.
//
// None of these changes the selected work area; DESGLOSE and dtemp are left where the
// routine leaves them.  GRABADTEMP and BORRADESG write: their caller runs them inside the
// document's transaction.

#include <string_view>

#include "sales/document_work.h"

namespace sales {

// Loads the lines of the document into dtemp, in DESGLOSE order 1, noting their record
// numbers in D_RECORDS; XBRUTO := the sum of their nets, XTOTAL := 0.
void CARGADTEMP(ui::Session& s, DocumentWork& doc, DocumentKind kind, std::string_view series,
                double number);
// Writes dtemp back as the document's lines: the records of D_RECORDS are reused in order,
// further lines appended whole (each entering every index once), old records left over
// deleted; every old record's stock effect is undone and every written line's applied (for
// an inventory count: each article touched is rebuilt from its lines once they are all
// written).  Empty lines are dropped.  XRECIBIDO := "N" when a line is not delivered, else
// "S".  Lines carry the header's date and account.  Everything it reads (dtemp, the old
// records) is read before the first write.
void GRABADTEMP(ui::Session& s, DocumentWork& doc, DocumentKind kind, std::string_view series,
                double number);
// Deletes every line of a document, undoing its stock effect.
void BORRADESG(ui::Session& s, DocumentKind kind, std::string_view series, double number);
// Appends an empty line to dtemp (the account's default discount and the document's
// delivered flag) and leaves dtemp on it.
void append_empty_line(ui::Session& s, const DocumentWork& doc);

}  // namespace sales

#endif
