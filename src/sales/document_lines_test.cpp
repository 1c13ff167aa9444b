// The lines of a document in dtemp and DESGLOSE: loading, saving with reuse of the old
// records, deleting, and the figures of the articles after every change.

#include "sales/document_lines.h"

#include <gtest/gtest.h>

#include "native/record_lists.h"
#include "sales/test_support.h"

namespace sales {
namespace {

using testing::Line;
using testing::kCustomerNote;
using testing::kInventory;
using testing::kInvoice;
using testing::kSupplierNote;

// The tests share stock between documents on purpose: a document's effect is read as the change it
// makes in an article's stock, and most tests close with expect_figures_agree to check the article
// figures again.
class DocumentLines : public testing::SalesTest {};

// The empty lines stand in the middle and at the end, so the third line given must come back as
// the second record, recs[1].
TEST_F(DocumentLines, SaveWritesTheLinesWithTheHeaderDataAndDropsEmptyOnes) {
  DocumentWork d = doc(kCustomerNote, "A", 3, date(1997, 3, 1), "4300001");
  save_lines(d, {{"R1", 2, 100}, {"", 0, 0}, {"R2", 5, 20, 10}, {"", 0, 0}});
  const std::vector<uint32_t> recs = line_records(kCustomerNote, "A", 3);
  ASSERT_EQ(recs.size(), 2u);
  const data::DesgloseRecord line = stored_line(recs[1]);
  EXPECT_EQ(line.NUMREF, base::padr("R2", 15));
  EXPECT_EQ(line.FECHA, date(1997, 3, 1));
  EXPECT_EQ(line.ENTIDAD, "4300001 ");
  EXPECT_EQ(line.DESCUEN, 10);
  EXPECT_EQ(d.XRECIBIDO, "S");
  // A customer note takes stock out, and nothing came in before it: 0 - 2 = -2 for R1 and 0 - 5 =
  // -5 for R2.
  EXPECT_EQ(stock("R1"), -2);
  EXPECT_EQ(stock("R2"), -5);
  expect_figures_agree();
}

TEST_F(DocumentLines, DeliveredFlagFollowsTheLines) {
  DocumentWork d = doc(kCustomerNote, "A", 1, date(1997, 3, 1), "4300001");
  save_lines(d, {{"R1", 1, 100}, {"R2", 1, 20}});
  EXPECT_EQ(d.XRECIBIDO, "S");
  // The same document is saved again with R2 undelivered. Its quantity must leave SALIDAS, where
  // the first save put it, and appear in PENDSAL instead.
  edit_lines(d, {{"R1", 1, 100}, {"R2", 1, 20, 0, "N"}});
  EXPECT_EQ(d.XRECIBIDO, "N");
  EXPECT_EQ(article("R2").PENDSAL, 1);
  EXPECT_EQ(article("R2").SALIDAS, 0);
  expect_figures_agree();
}

TEST_F(DocumentLines, LoadCopiesTheLinesInOrderWithTheirRecordsAndGross) {
  // A document of the same kind and series is saved first, so the load must pick its lines by
  // document number and not by their place in the table.
  DocumentWork other = doc(kCustomerNote, "A", 2, date(1997, 3, 1), "4300002");
  save_lines(other, {{"R3", 1, 5}});
  DocumentWork d = doc(kCustomerNote, "A", 1, date(1997, 3, 1), "4300001");
  save_lines(d, {{"R1", 3, 1000, 10}, {"R2", 3, 333.33}});
  DocumentWork loaded = doc(kCustomerNote, "A", 1, date(1997, 3, 1), "4300001");
  // A value other than zero, so that the check on XTOTAL below proves that the load resets it.
  loaded.totals.XTOTAL = 99;
  CARGADTEMP(s(), loaded, kCustomerNote, "A", 1);
  table::WorkArea& t = dtemp_area(s());
  ASSERT_EQ(t.record_count(), 2u);
  EXPECT_EQ(dtemp_line(2).NUMREF, base::padr("R2", 15));
  // 3 x 1000 less 10% is 2700; 3 x 333.33 is 999.99 and counts as 1000, so each net is rounded to
  // a whole amount before it is added.
  EXPECT_EQ(loaded.totals.XBRUTO, 2700 + 1000);
  EXPECT_EQ(loaded.totals.XTOTAL, 0);
  const std::vector<uint32_t> recs = line_records(kCustomerNote, "A", 1);
  ASSERT_EQ(native::record_count(loaded.D_RECORDS), 2u);
  EXPECT_EQ(native::VM(loaded.D_RECORDS, 1), static_cast<int32_t>(recs[0]));
  EXPECT_EQ(native::VM(loaded.D_RECORDS, 2), static_cast<int32_t>(recs[1]));
  // A document with no lines loads none and leaves dtemp empty.
  CARGADTEMP(s(), loaded, kCustomerNote, "A", 9);
  // The working set still held two records from the load above, so this also shows that old lines
  // and record numbers are cleared.
  EXPECT_EQ(t.record_count(), 0u);
  EXPECT_EQ(loaded.D_RECORDS, "");
}

// Five lines cut to three: the first three old records are rewritten in order, the other two
// deleted; the stock of all five is undone and that of the three new ones applied.
TEST_F(DocumentLines, FiveLinesReducedToThreeReuseThreeRecordsAndDeleteTwo) {
  DocumentWork d = doc(kSupplierNote, "P", 4, date(1997, 3, 1), "4000001");
  save_lines(d, {{"R1", 1, 50}, {"R2", 2, 10}, {"R3", 3, 2}, {"R1", 4, 50}, {"R2", 5, 10}});
  const std::vector<uint32_t> before = line_records(kSupplierNote, "P", 4);
  ASSERT_EQ(before.size(), 5u);
  // Receipts add to stock, and both lines of an article count: 1 + 4 = 5 for R1, 2 + 5 = 7 for R2.
  EXPECT_EQ(stock("R1"), 5);
  EXPECT_EQ(stock("R2"), 7);
  // This count includes deleted records, which is why it can stay equal after two lines are
  // deleted below.
  const uint32_t count = area(data::kAreaDesglose).record_count();

  edit_lines(d, {{"R3", 10, 2}, {"R3", 20, 2}, {"R2", 1, 10}});
  const std::vector<uint32_t> after = line_records(kSupplierNote, "P", 4);
  EXPECT_EQ(after, std::vector<uint32_t>(before.begin(), before.begin() + 3));
  EXPECT_EQ(area(data::kAreaDesglose).record_count(), count);  // nothing appended
  table::WorkArea& lines = area(data::kAreaDesglose);
  for (size_t k = 3; k < 5; ++k) {
    // The deleted records are reached by the numbers noted earlier, since line_records no longer
    // returns them.
    lines.go_to(before[k]);
    EXPECT_TRUE(lines.deleted());
  }
  EXPECT_EQ(stored_line(before[1]).CANTIDAD, 20);
  // Old effects out, new ones in: R1 5 - 5 = 0, R2 7 - 7 + 1 = 1, R3 3 - 3 + 10 + 20 = 30.
  EXPECT_EQ(stock("R1"), 0);
  EXPECT_EQ(stock("R2"), 1);
  EXPECT_EQ(stock("R3"), 30);
  expect_figures_agree();

  // Grown again to four: three reused, one appended.
  edit_lines(d, {{"R1", 1, 50}, {"R1", 1, 50}, {"R1", 1, 50}, {"R1", 1, 50}});
  EXPECT_EQ(line_records(kSupplierNote, "P", 4).size(), 4u);
  EXPECT_EQ(stock("R1"), 4);
  EXPECT_EQ(stock("R3"), 0);
  expect_figures_agree();
}

TEST_F(DocumentLines, DeletingADocumentUndoesItsStockAndKeepsTheOthers) {
  DocumentWork a = doc(kSupplierNote, "P", 1, date(1997, 3, 1), "4000001");
  save_lines(a, {{"R1", 10, 50}});
  DocumentWork b = doc(kCustomerNote, "A", 1, date(1997, 3, 2), "4300001");
  save_lines(b, {{"R1", 4, 100}, {"R1", 1, 100}});
  // 10 received less 4 and 1 delivered leaves 5; deleting the customer note must bring back the
  // 10.
  EXPECT_EQ(stock("R1"), 5);
  BORRADESG(s(), kCustomerNote, "A", 1);
  EXPECT_TRUE(line_records(kCustomerNote, "A", 1).empty());
  // The supplier note has the same number 1, so it survives only if kind and series take part in
  // choosing the lines to delete.
  EXPECT_EQ(line_records(kSupplierNote, "P", 1).size(), 1u);
  EXPECT_EQ(stock("R1"), 10);
  EXPECT_EQ(article("R1").SALIDAS, 0);
  expect_figures_agree();
}

TEST_F(DocumentLines, InvoiceLinesAreStoredDelivered) {
  DocumentWork d = doc(kInvoice, "F", 1, date(1997, 3, 1), "4300001");
  // The line is given as not delivered, yet an invoice must store it as "S" and take its quantity
  // out of stock at once.
  save_lines(d, {{"R1", 2, 100, 0, "N"}});
  EXPECT_EQ(stored_line(line_records(kInvoice, "F", 1)[0]).RECIBIDO, "S");
  EXPECT_EQ(stock("R1"), -2);
  expect_figures_agree();
}

TEST_F(DocumentLines, ChangingTheDateAndNumberOfASavedNoteMovesItsLines) {
  DocumentWork inv = doc(kInventory, "I", 1, date(1997, 2, 1), "");
  save_lines(inv, {{"R1", 20}});
  DocumentWork d = doc(kCustomerNote, "A", 1, date(1997, 1, 10), "4300001");
  save_lines(d, {{"R1", 3, 100}});
  // The count of 20 is dated 1 February and the note 10 January, so the count already covers the
  // note and its 3 units change nothing.
  EXPECT_EQ(stock("R1"), 20);  // before the count
  // The load must come before the number changes: it notes the records stored under number 1,
  // which the save then rewrites under number 5.
  CARGADTEMP(s(), d, kCustomerNote, "A", 1);
  d.XFECHA = date(1997, 2, 10);
  d.XNUMALB = 5;
  GRABADTEMP(s(), d, kCustomerNote, "A", 5);
  EXPECT_TRUE(line_records(kCustomerNote, "A", 1).empty());
  EXPECT_EQ(line_records(kCustomerNote, "A", 5).size(), 1u);
  // Dated 10 February the note falls after the count, so its units now come off: 20 - 3 = 17.
  EXPECT_EQ(stock("R1"), 17);
  expect_figures_agree();
}

}  // namespace
}  // namespace sales
