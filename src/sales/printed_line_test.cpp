// The printed form of a document line: its template values, a text line, the running totals.

#include "sales/printed_line.h"

#include <gtest/gtest.h>

#include "sales/test_support.h"

namespace sales {
namespace {

using testing::kCustomerNote;

// Saves a note with a text line and an article line, then reads both through LEEDESG with one
// totals object, placing DESGLOSE on each record first.
class PrintedLines : public testing::SalesTest {};

TEST_F(PrintedLines, PrintedLineOfATextLineHasOnlyReferenceAndDescription) {
  DocumentWork d = doc(kCustomerNote, "A", 1, date(1997, 3, 1), "4300001");
  save_lines(d, {{"*", 0, 0, 0, "S", "PORTES PAGADOS"}, {"R1", 3, 1000, 10}});
  const std::vector<uint32_t> recs = line_records(kCustomerNote, "A", 1);
  table::WorkArea& lines = desglose_area(s());
  PrintedTotals totals;
  lines.go_to(recs[0]);
  PrintedLine text = LEEDESG(s(), totals);
  EXPECT_EQ(base::rtrim(text.XREF), "*");
  EXPECT_EQ(base::rtrim(text.XDES), "PORTES PAGADOS");
  // Joined, so a single comparison proves all six texts empty.
  EXPECT_EQ(text.XCAN + text.XPUN + text.XPRE + text.XPRB + text.XDTO + text.XPD, "");
  lines.go_to(recs[1]);
  PrintedLine item = LEEDESG(s(), totals);
  EXPECT_EQ(item.XCAN, "3");
  // Printed numbers take a decimal comma and a point for thousands.
  EXPECT_EQ(item.XCAN2, "3,00");
  EXPECT_EQ(item.XPUN, "1.000");
  EXPECT_EQ(item.XPRB, "3.000");
  EXPECT_EQ(item.XPRE, "2.700");
  EXPECT_EQ(item.XDTO, "300");
  EXPECT_EQ(item.XPU2, "900");
  // The text line added nothing: 3 x 1000 is 3000, and 3000 - 2700 leaves 300.
  EXPECT_EQ(totals.XTIM, 3000);
  EXPECT_EQ(totals.XDCO, 300);
}

}  // namespace
}  // namespace sales
