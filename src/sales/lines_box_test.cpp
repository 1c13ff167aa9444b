// The lines box, a line and the totals row as each kind of document draws them, and the
// stored lines shown for viewing.

#include "sales/lines_box.h"

#include <gtest/gtest.h>

#include "sales/document_totals_row.h"
#include "sales/test_support.h"

namespace sales {
namespace {

using testing::kCustomerNote;
using testing::kInventory;
using testing::kInvoice;
using testing::kSupplierNote;
using testing::Line;

// Draws the lines box, single lines, the totals row and stored lines on the test screen and
// compares the cells with literal text at fixed columns. The document's kind decides the layout,
// so the first two tests run a table of cases through the same calls. The drawn line comes from
// dtemp in the first test and from saved notes in the last.
class LinesOnScreen : public testing::SalesTest {
 protected:
  // Both ends count: rows 11 to 17 make a window of 7.
  LineWindow window(int first, int last) { return {first, last, last - first + 1}; }
};

TEST_F(LinesOnScreen, EachKindHasItsBoxAndColumns) {
  struct Case {
    DocumentKind kind;
    const char* heading;
    const char* empty;
    std::vector<std::pair<int, const char*>> line;  // (column, text) of a drawn line
  };
  const std::vector<Case> cases = {
      {kSupplierNote, "│   Nº Ref.     │  Descripción          │R│  Cant. │  P.Unit. │% Dto │ Total │",
       "│               │                       │ │        │          │      │       │",
       {{2, "R1"}, {18, "TORNILLOS DE ACERO INOX│"}, {42, "N"}, {44, "    3.00"},
        {53, "   1000.00"}, {64, " 10.00"}, {71, "   2700"}}},
      {kInvoice, "│   Nº Ref.     │  Descripción            │  Cant. │  P.Unit. │% Dto │ Total │",
       "│               │                         │        │          │      │       │",
       {{18, "TORNILLOS DE ACERO INOXID│"}, {44, "    3.00"}, {71, "   2700"}}},
      {kInventory, "│   Nº Ref.     │                Descripción                       │ Cant.  │",
       "│               │                                                  │        │",
       {{18, "TORNILLOS DE ACERO INOXIDABLE M6"}, {69, "    3.00"}}},
  };
  // A box from row 8 to 18 has its heading on row 9 and its empty rows on 11 to 17. The expected
  // position 1 is the left border's column.
  for (const Case& c : cases) {
    DocumentWork d = doc(c.kind, "A", 1, date(1997, 3, 1), "4300001");
    PAN_DESG(s(), d, 8, 18);
    EXPECT_EQ(row(9).find(c.heading), 1u) << kind_text(c.kind) << row(9);
    for (int r = 11; r <= 17; ++r) EXPECT_EQ(row(r).find(c.empty), 1u) << kind_text(c.kind) << " row " << r;
    EXPECT_EQ(at(18, 1, 1), "└") << kind_text(c.kind);
    fill_dtemp({{"R1", 3, 1000, 10, "N", "TORNILLOS DE ACERO INOXIDABLE M6"}});
    // Window row 2 of a window starting at 11 is screen row 12. The net is 3 x 1000 less 10 %,
    // 2700.
    LIN_DESG(s(), d, window(11, 17), dtemp_line(1), 2);
    // The length is taken in CP850, one byte a cell; in UTF-8 the border character alone takes
    // three bytes and the comparison would read too many columns.
    for (const auto& [col, text] : c.line)
      EXPECT_EQ(at(12, col, static_cast<int>(base::utf8_to_cp850(text).size())), text)
          << kind_text(c.kind) << " column " << col;
    // Without the flag column the description fills columns 18 to 42, so its border falls on 43.
    if (c.kind == kInvoice) {
      EXPECT_EQ(at(12, 43, 1), "│");
    }
  }
}

TEST_F(LinesOnScreen, TheTotalsRowOfEachKind) {
  struct Case {
    DocumentKind kind;
    double prec;
    std::vector<std::pair<int, const char*>> shown;  // blank text: nothing there
  };
  // 10000 less 5 % is 9500; 16 % of it is 1520 and 4 % is 380, together 11400. A negative rate is
  // shown without its sign and its amount subtracted: 9500 + 1520 - 1425 = 9595.
  const std::vector<Case> cases = {
      {kSupplierNote, 4, {{2, "     10,000"}, {14, "        500"}, {28, "      9,500"}, {40, "16"},
                {43, "      1,520"}, {55, " 4"}, {58, "      380"}, {68, "     11,400"}}},
      {kSupplierNote, -15, {{55, "15"}, {58, "   -1,425"}, {68, "      9,595"}}},
      {kInvoice, 4, {{68, "     11,400"}}},
      {kCustomerNote, 4, {{2, "     10,000"}, {28, "      9,500"}, {40, "  "}, {68, "           "}}},
      {kInventory, 4, {{2, "           "}, {28, "           "}}},
  };
  for (const Case& c : cases) {
    // Blank texts are expected in some cases, so nothing of the previous case may remain.
    s().screen().clear();
    DocumentWork d = doc(c.kind, "A", 1, date(1997, 3, 1), "4300001");
    d.totals.XBRUTO = 10000;
    d.totals.XDTO = 5;
    d.totals.XPIVA = 16;
    d.totals.XPREC = c.prec;
    EXPECT_TRUE(FSALDOS(s(), d));
    for (const auto& [col, text] : c.shown)
      EXPECT_EQ(at(21, col, static_cast<int>(std::string_view(text).size())), text)
          << kind_text(c.kind) << " " << c.prec << " column " << col;
    // XTOTAL stays at the discounted 9500, before the percentages that the row adds to its last
    // column.
    if (c.kind != kInventory) {
      EXPECT_EQ(d.totals.XTOTAL, 9500) << kind_text(c.kind);
    }
  }
}

TEST_F(LinesOnScreen, StoredLinesAreShownForViewingUpToTheWindow) {
  std::vector<Line> lines;
  for (int k = 1; k <= 9; ++k) lines.push_back({"R1", 1, 100, 0, "S", "L" + std::to_string(k)});
  add_note_with_lines(kCustomerNote, "A", 1, date(1997, 3, 1), "4300001", lines);
  add_note_with_lines(kCustomerNote, "A", 2, date(1997, 3, 1), "4300001", {{"R2", 1, 20}});
  DocumentWork d = doc(kCustomerNote, "A", 2, date(1997, 3, 1), "4300001");
  // The one-line note goes first, so row 12 must be blank and not show a line of note 1.
  VERPANDESG(s(), d, 11, 17);
  EXPECT_EQ(at(11, 18, 9), "LINEA R2 ");
  EXPECT_EQ(at(12, 2, 15), std::string(15, ' '));
  d = doc(kCustomerNote, "A", 1, date(1997, 3, 1), "4300001");
  VERPANDESG(s(), d, 11, 17);
  EXPECT_EQ(at(11, 18, 2), "L1");
  // Nine lines are stored and the window has seven rows, so L7 is the last one drawn.
  EXPECT_EQ(at(17, 18, 2), "L7");
}

}  // namespace
}  // namespace sales
