// The lines of a document in dtemp and DESGLOSE: loading, saving with reuse of the old
// records, deleting, and the figures of the articles after every change.

#include "sales/document_lines.h"

#include <gtest/gtest.h>

#include "native/record_lists.h"
#include "sales/sales_test_fixture.h"

namespace sales {
namespace {

using testing::Line;

class DocumentLines : public testing::SalesTest {};

TEST_F(DocumentLines, SaveWritesTheLinesWithTheHeaderDataAndDropsEmptyOnes) {
  DocumentWork d = doc("2", "A", 3, date(1997, 3, 1), "4300001");
  save_lines(d, {{"R1", 2, 100}, {"", 0, 0}, {"R2", 5, 20, 10}, {"", 0, 0}});
  const std::vector<uint32_t> recs = line_records("2", "A", 3);
  ASSERT_EQ(recs.size(), 2u);
  table::WorkArea& lines = area(data::kAreaDesglose);
  lines.go_to(recs[1]);
  EXPECT_EQ(lines.get("NUMREF").text(), base::padr("R2", 15));
  EXPECT_EQ(lines.get("FECHA").date(), date(1997, 3, 1));
  EXPECT_EQ(lines.get("ENTIDAD").text(), "4300001 ");
  EXPECT_EQ(lines.get("DESCUEN").number(), 10);
  EXPECT_EQ(d.XRECIBIDO, "S");
  EXPECT_EQ(stock("R1"), -2);
  EXPECT_EQ(stock("R2"), -5);
  expect_figures_agree();
}

TEST_F(DocumentLines, DeliveredFlagFollowsTheLines) {
  DocumentWork d = doc("2", "A", 1, date(1997, 3, 1), "4300001");
  save_lines(d, {{"R1", 1, 100}, {"R2", 1, 20}});
  EXPECT_EQ(d.XRECIBIDO, "S");
  edit_lines(d, {{"R1", 1, 100}, {"R2", 1, 20, 0, "N"}});
  EXPECT_EQ(d.XRECIBIDO, "N");
  EXPECT_EQ(article("R2", "PENDSAL").number(), 1);
  EXPECT_EQ(article("R2", "SALIDAS").number(), 0);
  expect_figures_agree();
}

TEST_F(DocumentLines, LoadCopiesTheLinesInOrderWithTheirRecordsAndGross) {
  DocumentWork other = doc("2", "A", 2, date(1997, 3, 1), "4300002");
  save_lines(other, {{"R3", 1, 5}});
  DocumentWork d = doc("2", "A", 1, date(1997, 3, 1), "4300001");
  save_lines(d, {{"R1", 3, 1000, 10}, {"R2", 3, 333.33}});
  DocumentWork loaded = doc("2", "A", 1, date(1997, 3, 1), "4300001");
  loaded.totals.XTOTAL = 99;
  CARGADTEMP(s(), loaded, "2", "A", 1);
  table::WorkArea& t = area(data::kAreaDtemp);
  ASSERT_EQ(t.record_count(), 2u);
  t.go_to(2);
  EXPECT_EQ(t.get("NUMREF").text(), base::padr("R2", 15));
  EXPECT_EQ(loaded.totals.XBRUTO, 2700 + 1000);
  EXPECT_EQ(loaded.totals.XTOTAL, 0);
  const std::vector<uint32_t> recs = line_records("2", "A", 1);
  ASSERT_EQ(native::record_count(loaded.D_RECORDS), 2u);
  EXPECT_EQ(native::VM(loaded.D_RECORDS, 1), static_cast<int32_t>(recs[0]));
  EXPECT_EQ(native::VM(loaded.D_RECORDS, 2), static_cast<int32_t>(recs[1]));
  // A document with no lines loads none and leaves dtemp empty.
  CARGADTEMP(s(), loaded, "2", "A", 9);
  EXPECT_EQ(t.record_count(), 0u);
  EXPECT_EQ(loaded.D_RECORDS, "");
}

// Five lines cut to three: the first three old records are rewritten in order, the other two
// deleted; the stock of all five is undone and that of the three new ones applied.
TEST_F(DocumentLines, FiveLinesReducedToThreeReuseThreeRecordsAndDeleteTwo) {
  DocumentWork d = doc("1", "P", 4, date(1997, 3, 1), "4000001");
  save_lines(d, {{"R1", 1, 50}, {"R2", 2, 10}, {"R3", 3, 2}, {"R1", 4, 50}, {"R2", 5, 10}});
  const std::vector<uint32_t> before = line_records("1", "P", 4);
  ASSERT_EQ(before.size(), 5u);
  EXPECT_EQ(stock("R1"), 5);
  EXPECT_EQ(stock("R2"), 7);
  const uint32_t count = area(data::kAreaDesglose).record_count();

  edit_lines(d, {{"R3", 10, 2}, {"R3", 20, 2}, {"R2", 1, 10}});
  const std::vector<uint32_t> after = line_records("1", "P", 4);
  EXPECT_EQ(after, std::vector<uint32_t>(before.begin(), before.begin() + 3));
  EXPECT_EQ(area(data::kAreaDesglose).record_count(), count);  // nothing appended
  table::WorkArea& lines = area(data::kAreaDesglose);
  for (size_t k = 3; k < 5; ++k) {
    lines.go_to(before[k]);
    EXPECT_TRUE(lines.deleted());
  }
  lines.go_to(before[1]);
  EXPECT_EQ(lines.get("CANTIDAD").number(), 20);
  EXPECT_EQ(stock("R1"), 0);
  EXPECT_EQ(stock("R2"), 1);
  EXPECT_EQ(stock("R3"), 30);
  expect_figures_agree();

  // Grown again to four: three reused, one appended.
  edit_lines(d, {{"R1", 1, 50}, {"R1", 1, 50}, {"R1", 1, 50}, {"R1", 1, 50}});
  EXPECT_EQ(line_records("1", "P", 4).size(), 4u);
  EXPECT_EQ(stock("R1"), 4);
  EXPECT_EQ(stock("R3"), 0);
  expect_figures_agree();
}

TEST_F(DocumentLines, DeletingADocumentUndoesItsStockAndKeepsTheOthers) {
  DocumentWork a = doc("1", "P", 1, date(1997, 3, 1), "4000001");
  save_lines(a, {{"R1", 10, 50}});
  DocumentWork b = doc("2", "A", 1, date(1997, 3, 2), "4300001");
  save_lines(b, {{"R1", 4, 100}, {"R1", 1, 100}});
  EXPECT_EQ(stock("R1"), 5);
  BORRADESG(s(), "2", "A", 1);
  EXPECT_TRUE(line_records("2", "A", 1).empty());
  EXPECT_EQ(line_records("1", "P", 1).size(), 1u);
  EXPECT_EQ(stock("R1"), 10);
  EXPECT_EQ(article("R1", "SALIDAS").number(), 0);
  expect_figures_agree();
}

TEST_F(DocumentLines, InvoiceLinesAreStoredDelivered) {
  DocumentWork d = doc("4", "F", 1, date(1997, 3, 1), "4300001");
  save_lines(d, {{"R1", 2, 100, 0, "N"}});
  table::WorkArea& lines = area(data::kAreaDesglose);
  lines.go_to(line_records("4", "F", 1)[0]);
  EXPECT_EQ(lines.get("RECIBIDO").text(), "S");
  EXPECT_EQ(stock("R1"), -2);
  expect_figures_agree();
}

TEST_F(DocumentLines, ChangingTheDateAndNumberOfASavedNoteMovesItsLines) {
  DocumentWork inv = doc("7", "I", 1, date(1997, 2, 1), "");
  save_lines(inv, {{"R1", 20}});
  DocumentWork d = doc("2", "A", 1, date(1997, 1, 10), "4300001");
  save_lines(d, {{"R1", 3, 100}});
  EXPECT_EQ(stock("R1"), 20);  // before the count
  CARGADTEMP(s(), d, "2", "A", 1);
  d.XFECHA = base::Value(date(1997, 2, 10));
  d.XNUMALB = base::Value(5.0);
  GRABADTEMP(s(), d, "2", "A", 5);
  EXPECT_TRUE(line_records("2", "A", 1).empty());
  EXPECT_EQ(line_records("2", "A", 5).size(), 1u);
  EXPECT_EQ(stock("R1"), 17);
  expect_figures_agree();
}

TEST_F(DocumentLines, PrintedLineOfATextLineHasOnlyReferenceAndDescription) {
  DocumentWork d = doc("2", "A", 1, date(1997, 3, 1), "4300001");
  save_lines(d, {{"*", 0, 0, 0, "S", "PORTES PAGADOS"}, {"R1", 3, 1000, 10}});
  const std::vector<uint32_t> recs = line_records("2", "A", 1);
  table::WorkArea& lines = area(data::kAreaDesglose);
  PrintedTotals totals;
  lines.go_to(recs[0]);
  PrintedLine text = LEEDESG(s(), totals);
  EXPECT_EQ(base::rtrim(text.XREF), "*");
  EXPECT_EQ(base::rtrim(text.XDES), "PORTES PAGADOS");
  EXPECT_EQ(text.XCAN + text.XPUN + text.XPRE + text.XPRB + text.XDTO + text.XPD, "");
  lines.go_to(recs[1]);
  PrintedLine item = LEEDESG(s(), totals);
  EXPECT_EQ(item.XCAN, "3");
  EXPECT_EQ(item.XCAN2, "3,00");
  EXPECT_EQ(item.XPUN, "1.000");
  EXPECT_EQ(item.XPRB, "3.000");
  EXPECT_EQ(item.XPRE, "2.700");
  EXPECT_EQ(item.XDTO, "300");
  EXPECT_EQ(item.XPU2, "900");
  EXPECT_EQ(totals.XTIM, 3000);
  EXPECT_EQ(totals.XDCO, 300);
}

}  // namespace
}  // namespace sales
