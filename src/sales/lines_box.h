#ifndef SALES_LINES_BOX_H
#define SALES_LINES_BOX_H

// The lines box of a document screen and the lines drawn in it.  The layout depends on the
// kind: delivery notes ("1", "2": reference, description, delivered flag, quantity, price,
// discount, net), invoices ("4": no flag, a wider description), inventories ("7": reference,
// description, quantity).  Window row i is screen row P_LIN1 + i - 1.

#include <cstdint>

#include "data/records.h"
#include "sales/document_work.h"

namespace sales {

// The rows of the window the lines are drawn in.
struct LineWindow {
  int P_LIN1 = 0, P_LIN2 = 0;  // first and last screen row
  int X_NLINS = 0;             // rows in the window
};

// The width of the description column of the kind.
int description_width(DocumentKind kind);

// The lines box from row `top` to row `bottom`, at column 1, in the kind's layout.
void PAN_DESG(ui::Session& s, const DocumentWork& doc, int top, int bottom);
// `line` on window row `row`, in the current colour; a line with a blank reference as an
// empty row.
void LIN_DESG(ui::Session& s, const DocumentWork& doc, const LineWindow& w,
              const data::DtempRecord& line, int row);
// The empty row of the layout on window row `row`.
void BLA_DESG(ui::Session& s, const DocumentWork& doc, const LineWindow& w, int row);
// The dtemp lines from record `first` over the window (dtemp is left where the last line
// drawn is).
void VER_DESG(ui::Session& s, const DocumentWork& doc, const LineWindow& w, uint32_t first);
// The stored lines of the document (DESGLOSE) on rows first_row..last_row, for viewing.
void VERPANDESG(ui::Session& s, const DocumentWork& doc, int first_row, int last_row);

}  // namespace sales

#endif
