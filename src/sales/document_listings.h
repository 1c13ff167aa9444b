#ifndef SALES_DOCUMENT_LISTINGS_H
#define SALES_DOCUMENT_LISTINGS_H

// The listings of delivery notes (F2 on the delivery-note screen) and of invoices (F2 on the
// invoice screen): a menu of three walks over the documents of the screen's kind, between two
// numbers of one series, between two dates, or between two accounts and two dates, each with
// a filter on the documents' state; the listing goes through the report engine on the device
// chosen.  Tables: ALBARAN (area 34; order 1 by number, 3 by date, 4 by account and date),
// CLIENTES (area 6) for the names.
//
//   CONTROLALB  order 1 from kind + series + first number, while the series and the number
//               are in range
//   CONTROLFEC  order 3 from kind + first date, while the date is in range, the series
//               filter applied ("*" every series; else the letters it holds)
//   CONTROLCLI  order 4 by account: for each account in range, its documents from the first
//               date to the last; a group line "| *** account name ***" before the first
//               document listed of an account and its subtotal after the last
// Each reads only the documents of its range, through the index, and reads each document
// listed through the screen's own read routine, so that the screen afterwards shows the
// last document the listing read.  Esc between documents ends the walk with its totals.

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/value.h"
#include "sales/document_work.h"

namespace ui {
class Session;
}

namespace sales {

// The screen's read of the current ALBARAN record into its working set, recording it as the
// screen's current and remembered document (LEE_PCLI for the notes, LEE_FCON for invoices).
using DocumentReader = std::function<void(ui::Session&, DocumentWork&)>;

// The parameters of the listings, private to one use of the menu.
struct DocumentListing {
  int P_OP = 1;  // the walk: 1 numbers, 2 dates, 3 accounts and dates
  base::Value P_SERIE{" "};                          // the series of the walk by numbers
  base::Value P_SERIES{std::string(16, ' ')};        // the series filter of the other walks
  base::Value P_NUM1{0.0}, P_NUM2{0.0};
  base::Value P_FEC1{base::Date{}}, P_FEC2{base::Date{}};
  base::Value P_CLI1{std::string()}, P_CLI2{std::string()};
  base::Value P_SUBTIPO{1.0};  // the state filter (notes 1-4, invoices 1-3)
  DocumentKind P_TIPO = DocumentKind::kCustomerNote;
};

// The menus.  `doc` is the screen's working set: its document gives the first values, and
// it holds the last document listed afterwards.  ALBARAN keeps the order it had and is
// selected afterwards.  The invoice screen passes its read of an invoice; without one the
// invoice's header and totals are read into `doc` and the document remembered as the
// delivery notes are.
void LIS_PCLI(ui::Session& s, DocumentWork& doc);
void LIS_FCON(ui::Session& s, DocumentWork& doc, DocumentReader read = {});

// The titles, headings and columns of the listing (the narrow layout on the screen, the wide
// one on any other device).
bool SELLCLI(ui::Session& s, const DocumentListing& p);
bool FORMATOS(ui::Session& s, const DocumentListing& p);

// The walks on the open print job, for the kind P_TIPO; each returns the number of documents
// listed.  `read` is the screen's read of a document.
long CONTROLALB(ui::Session& s, const DocumentListing& p, DocumentWork& doc,
                const DocumentReader& read, std::string_view series, double from, double to);
long CONTROLFEC(ui::Session& s, const DocumentListing& p, DocumentWork& doc,
                const DocumentReader& read, base::Date from, base::Date to);
long CONTROLCLI(ui::Session& s, const DocumentListing& p, DocumentWork& doc,
                const DocumentReader& read, std::string_view from_account,
                std::string_view to_account, base::Date from, base::Date to);

// The state filter for the current ALBARAN record.
bool FILTRO(ui::Session& s, const DocumentListing& p);
// The series filter: the series occurs in the filter (trailing blanks removed), the filter
// holds "*", or the filter begins with the series.
bool series_passes(std::string_view filter, std::string_view series);
// The line of the document read into `doc`.
void CAR_PCLI(ui::Session& s, DocumentWork& doc);
void CAR_FACT(ui::Session& s, DocumentWork& doc);

// The read of an invoice when the invoice screen gives none: header, totals and the
// account's name, the record remembered for the kind.
void read_invoice_header(ui::Session& s, DocumentWork& doc);

}  // namespace sales

#endif
