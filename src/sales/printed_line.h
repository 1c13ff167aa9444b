#ifndef SALES_PRINTED_LINE_H
#define SALES_PRINTED_LINE_H

// The printed form of a document line: the values of the line template's variables for the
// current DESGLOSE record.  Filling the template with them belongs to the document formats.

#include <map>
#include <string>

#include "printing/document_print.h"

namespace ui {
class Session;
}

namespace sales {

struct PrintedLine {
  std::string XREF, XDES, XCAN, XCAN1, XCAN2, XUNI, XPUN, XPUN1, XPUN2, XPD, XPU2, XPRE, XPRB,
      XDTO;
};
// The running totals of a printed document: XTIM (gross) and XDCO (gross - net).
struct PrintedTotals {
  double XTIM = 0, XDCO = 0;
};
// The current DESGLOSE line (its article's unit from ARTIC); the running totals go on.  A line
// of quantity 0 (a text line) gives its reference, description, unit and the prices with 1
// and 2 decimals only.
PrintedLine LEEDESG(ui::Session& s, PrintedTotals& totals);
// The same as the document formats read it (printing::LineReader): the line's variables into
// `line`, the running sums XTIM and XDCO of `document` carried on.
void LEEDESG(ui::Session& s, printing::Variables& line, printing::Variables& document);
// That LEEDESG as the drivers take it.
printing::LineReader printed_lines();
// The template variables of a document (texts, by name) as the drivers take them, with the
// running sums XTIM and XDCO of its lines at 0.
printing::Variables printed_document(const std::map<std::string, std::string, std::less<>>& values);

}  // namespace sales

#endif
