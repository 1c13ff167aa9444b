/*
 * Checks the rounding of line nets and percentages first, then whole documents in both tax modes
 * against amounts written out as literals. Each document case also has to satisfy base + IVA +
 * surcharge = net. Apart from FBRUTO, the document routines write XTOTAL into the set they are
 * given, so a further test plants a wrong XTOTAL and expects it to be replaced. The last test
 * fixes which flag text switches the tax-inclusive mode on.
 */
#include "sales/totals.h"

#include <gtest/gtest.h>

#include <vector>

namespace sales {
namespace {

TEST(TotalsTest, LineNetsRoundToWholeUnits) {
  EXPECT_EQ(FDESGNETO(3, 1000, 10), 2700);
  EXPECT_EQ(FDESGNETO(3, 333.33, 0), 1000);  // 999.99
  EXPECT_EQ(FDESGNETO(1, 0.5, 0), 1);
  EXPECT_EQ(FDESGNETO(-1, 0.5, 0), -1);      // a returned line
  EXPECT_EQ(FDESGNETO(7, 12.5, 15), 74);     // 74.375
  EXPECT_EQ(FDESGNETO(1, 28.5, 0), 29);
  EXPECT_EQ(FDESGNETO(0.285, 100, 0), 29);   // 28.4999... in binary
  EXPECT_EQ(FDESGNETO(5, 100, 100), 0);
  EXPECT_EQ(FDESGNETO(0, 1000, 10), 0);
  EXPECT_EQ(IVADE(9500, 16), 1520);
  EXPECT_EQ(IVADE(9500, -15), -1425);
  EXPECT_EQ(IVADE(1, 50), 1);                // 0.5 away from zero
  EXPECT_EQ(IVADE(-1, 50), -1);
  const std::vector<LineAmounts> lines = {{3, 1000, 10}, {3, 333.33, 0}, {0, 99, 0}};
  // 2700 + 1000 + 0: the second line counts with its rounded net, not with 999.99.
  EXPECT_EQ(sum_line_nets(lines), 3700);
  EXPECT_EQ(sum_line_nets({}), 0);
}

struct TotalsCase {
  const char* name;
  DocumentTotals doc;
  double gross;     // FBRUTO
  double discount;  // FBRUTO - FTOTAL
  double base;      // FTOTAL
  double iva;       // FIVA
  double surcharge; // FREC
  double net;       // FNETO
  double xtotal;    // XTOTAL afterwards
};

TEST(TotalsTest, DocumentCases) {
  // In "included with discount" the gross is 12345 * 100 / 120 = 10287.5, so 10288, and the base
  // 11728 * 100 / 120 = 9773.33, so 9773. The surcharge 390.92 becomes 391 and the IVA is the
  // rest, 11728 - 9773 - 391 = 1564.
  const TotalsCase cases[] = {
      {"surcharge", {10000, 5, 16, 4, "N", 0}, 10000, 500, 9500, 1520, 380, 11400, 9500},
      {"withholding", {10000, 5, 16, -15, "N", 0}, 10000, 500, 9500, 1520, -1425, 9595, 9500},
      {"iva included", {11600, 0, 16, 0, "S", 0}, 10000, 0, 10000, 1600, 0, 11600, 11600},
      {"nothing", {0, 5, 16, 4, "N", 0}, 0, 0, 0, 0, 0, 0, 0},
      {"nothing, included", {0, 5, 16, 4, "S", 0}, 0, 0, 0, 0, 0, 0, 0},
      // with IVA included the IVA takes up the rounding: 12345 - 5% = 11728 (617.25 -> 617)
      {"included with discount", {12345, 5, 16, 4, "S", 0}, 10288, 515, 9773, 1564, 391, 11728,
       11728},
      // rates adding up to -100 would divide by zero: the base is 0
      {"zero divisor", {1000, 0, 16, -116, "S", 0}, 0, 0, 0, 1000, 0, 1000, 1000},
  };
  // By value, because the calls below write XTOTAL and the table is const.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    DocumentTotals& d = c.doc;
    EXPECT_EQ(FBRUTO(d), c.gross);
    EXPECT_EQ(discount_amount(d), c.discount);
    EXPECT_EQ(FTOTAL(d), c.base);
    EXPECT_EQ(FIVA(d), c.iva);
    EXPECT_EQ(FREC(d), c.surcharge);
    EXPECT_EQ(FNETO(d), c.net);
    EXPECT_EQ(d.XTOTAL, c.xtotal);
    EXPECT_EQ(FTOTAL(d) + FIVA(d) + FREC(d), FNETO(d));
  }
}

TEST(TotalsTest, EveryCallRefreshesXtotalFromTheCurrentWorkingSet) {
  DocumentTotals d{10000, 5, 16, 4, "N", 0};
  FTOTAL(d);
  EXPECT_EQ(d.XTOTAL, 9500);
  d.XDTO = 10;  // the discount field changes
  // -1 cannot result from these inputs, so the 9000 below must come from FNETO.
  d.XTOTAL = -1;
  FNETO(d);
  EXPECT_EQ(d.XTOTAL, 9000);
  d.XBRUTO = 2000;
  d.XTOTAL = -1;
  FREC(d);
  EXPECT_EQ(d.XTOTAL, 1800);
  d.XIVAINC = "S";
  d.XTOTAL = -1;
  FIVA(d);
  EXPECT_EQ(d.XTOTAL, 1800);
  EXPECT_EQ(FBRUTO(d), 1667);  // 2000 * 100 / 120 = 1666.67
}

TEST(TotalsTest, OnlyAnSMeansIvaIncluded) {
  DocumentTotals d;
  for (const char* v : {"N", "", " ", "s", "X"}) {
    d.XIVAINC = v;
    EXPECT_FALSE(iva_included(d)) << '"' << v << '"';
  }
  d.XIVAINC = "S";
  EXPECT_TRUE(iva_included(d));
}

}  // namespace
}  // namespace sales
