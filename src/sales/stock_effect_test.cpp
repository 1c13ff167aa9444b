// The stock effect of document lines: each kind and flag on each figure, the inventory date,
// the purchase-price shift, lines without an article, and the rebuild from the lines.

#include "sales/stock_effect.h"

#include <gtest/gtest.h>

#include "sales/test_support.h"

namespace sales {
namespace {

using testing::Line;
using testing::kCustomerNote;
using testing::kInventory;
using testing::kInvoice;
using testing::kSupplierNote;

class StockEffect : public testing::SalesTest {};

// One line of each kind and flag, applied alone to a fresh article: which figures move.
TEST_F(StockEffect, EachKindAndFlagMovesItsFigures) {
  struct Case {
    DocumentKind kind;
    const char* received;
    ArticleFigures want;  // after 3 units at 100 (net 270 with 10 %)
  };
  const Case cases[] = {
      {kSupplierNote, "S", {.ENTRADAS = 3, .VALENT = 270, .STOCKREAL = 3, .FECHA = {}}},
      {kSupplierNote, "N", {.PENDENT = 3, .FECHA = {}}},
      {kCustomerNote, "S", {.SALIDAS = 3, .VALSAL = 270, .STOCKREAL = -3, .FECHA = {}}},
      {kCustomerNote, "N", {.PENDSAL = 3, .FECHA = {}}},
      {kInvoice, "N", {.SALIDAS = 3, .VALSAL = 270, .STOCKREAL = -3, .FECHA = {}}},
      {kInvoice, "S", {.SALIDAS = 3, .VALSAL = 270, .STOCKREAL = -3, .FECHA = {}}},
  };
  for (const Case& c : cases) {
    AJUARTREAL(s(), "R1");  // no lines: all zero
    AJU_DESG(s(), 1, c.kind, "R1", c.received, 3, 270, date(1997, 1, 10), 100);
    EXPECT_EQ(stored_article_figures(s(), "R1"), c.want) << kind_text(c.kind) << c.received;
    AJU_DESG(s(), -1, c.kind, "R1", c.received, 3, 270, date(1997, 1, 10), 100);
    EXPECT_EQ(stored_article_figures(s(), "R1"), ArticleFigures{}) << kind_text(c.kind) << c.received;
  }
}

TEST_F(StockEffect, ReceiptShiftsPurchasePricesOnlyForANewPriceAndUndoKeepsThem) {
  AJU_DESG(s(), 1, kSupplierNote, "R1", "S", 1, 50, date(1997, 1, 1), 50);  // PRECOM1 already 50
  EXPECT_EQ(article("R1").PRECOM2, 45);
  AJU_DESG(s(), 1, kSupplierNote, "R1", "S", 1, 55, date(1997, 1, 2), 55);
  EXPECT_EQ(article("R1").PRECOM1, 55);
  EXPECT_EQ(article("R1").PRECOM2, 50);
  EXPECT_EQ(article("R1").PRECOM3, 45);
  AJU_DESG(s(), -1, kSupplierNote, "R1", "S", 1, 55, date(1997, 1, 2), 60);
  EXPECT_EQ(article("R1").PRECOM1, 55);
  // A line not received is no purchase.
  AJU_DESG(s(), 1, kSupplierNote, "R1", "N", 1, 70, date(1997, 1, 2), 70);
  EXPECT_EQ(article("R1").PRECOM1, 55);
}

TEST_F(StockEffect, LinesBeforeTheLastInventoryLeaveTheStockAlone) {
  DocumentWork inv = doc(kInventory, "I", 1, date(1997, 2, 1), "");
  save_lines(inv, {{"R1", 7}});
  EXPECT_EQ(stock("R1"), 7);
  EXPECT_EQ(article("R1").FECHA, date(1997, 2, 1));
  DocumentWork early = doc(kSupplierNote, "P", 1, date(1997, 1, 20), "4000001");
  save_lines(early, {{"R1", 10, 50}});
  EXPECT_EQ(stock("R1"), 7);
  EXPECT_EQ(article("R1").ENTRADAS, 10);
  EXPECT_EQ(article("R1").VALENT, 500);
  DocumentWork late = doc(kCustomerNote, "A", 1, date(1997, 2, 10), "4300001");
  save_lines(late, {{"R1", 2, 100}});
  EXPECT_EQ(stock("R1"), 5);
  expect_figures_agree();
}

// Receipt of 10, delivery of 4 not sent, inventory of 7: received 10, pending to send 4,
// inventory 7, stock 7; a later receipt of 5 and delivery of 2 go on from the count.
TEST_F(StockEffect, InventoryCountRebuildsTheArticle) {
  DocumentWork in = doc(kSupplierNote, "P", 1, date(1997, 1, 5), "4000001");
  save_lines(in, {{"R1", 10, 50}});
  DocumentWork out = doc(kCustomerNote, "A", 1, date(1997, 1, 6), "4300001");
  save_lines(out, {{"R1", 4, 100, 0, "N"}});
  DocumentWork inv = doc(kInventory, "I", 1, date(1997, 1, 31), "");
  save_lines(inv, {{"R1", 7}});
  ArticleFigures f = stored_article_figures(s(), "R1");
  EXPECT_EQ(f.ENTRADAS, 10);
  EXPECT_EQ(f.PENDSAL, 4);
  EXPECT_EQ(f.INICIAL, 7);
  EXPECT_EQ(f.STOCKREAL, 7);
  EXPECT_EQ(f.FECHA, date(1997, 1, 31));
  DocumentWork in2 = doc(kSupplierNote, "P", 2, date(1997, 2, 5), "4000001");
  save_lines(in2, {{"R1", 5, 50}});
  DocumentWork out2 = doc(kCustomerNote, "A", 2, date(1997, 2, 6), "4300001");
  save_lines(out2, {{"R1", 2, 100}});
  EXPECT_EQ(stock("R1"), 10);  // 7 + 5 - 2
  expect_figures_agree();

  // Changing the count, moving it to another article, and deleting it: each article is
  // rebuilt without the lines it no longer has.
  edit_lines(inv, {{"R1", 9}});
  EXPECT_EQ(stock("R1"), 12);
  edit_lines(inv, {{"R2", 4}});
  EXPECT_EQ(stock("R2"), 4);
  EXPECT_EQ(stock("R1"), 13);  // the count gone: 10 + 5 - 2
  EXPECT_TRUE(article("R1").FECHA.empty());
  expect_figures_agree();
  BORRADESG(s(), kInventory, "I", 1);
  EXPECT_EQ(stock("R2"), 0);
  expect_figures_agree();
}

TEST_F(StockEffect, LinesWithoutAnArticleChangeNothing) {
  DocumentWork d = doc(kCustomerNote, "A", 1, date(1997, 1, 5), "4300001");
  save_lines(d, {{"*PORTES", 0, 0}, {"NOEXISTE", 3, 10}});
  EXPECT_EQ(line_records(kCustomerNote, "A", 1).size(), 2u);
  for (const char* ref : {"R1", "R2", "R3"})
    EXPECT_EQ(stored_article_figures(s(), ref), ArticleFigures{});
  expect_figures_agree();
}

TEST_F(StockEffect, AdjustKeepsTheSelectedAreaAndTheLinesRecord) {
  DocumentWork d = doc(kSupplierNote, "P", 1, date(1997, 1, 5), "4000001");
  save_lines(d, {{"R1", 1, 50}, {"R2", 2, 10}});
  table::WorkArea& lines = area(data::kAreaDesglose);
  lines.set_order(3);
  lines.go_to(2);
  s().tables().select(data::kAreaAlbaran);
  AJUSTA(s());
  EXPECT_EQ(s().tables().selected(), data::kAreaAlbaran);
  EXPECT_EQ(lines.recno(), 2u);
  EXPECT_EQ(lines.order(), 3);
  EXPECT_EQ(stock("R2"), 4);
}

}  // namespace
}  // namespace sales
