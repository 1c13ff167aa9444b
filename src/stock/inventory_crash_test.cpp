// The saves of the inventory screen killed (SIGKILL, the table engine's crash hook) before
// each of their file-changing calls in turn: a new count, a count edited (an article
// replaced, a quantity and the date changed) and a count deleted.  After each kill the data
// directory is opened again, and the counts, their lines and the articles must be exactly as
// before the save or as after it, every index sound and equal to its table, and every
// article's figures those its lines give.

#include <gtest/gtest.h>

#include "sales/crash_test_support.h"
#include "stock/inventory.h"
#include "stock/test_support.h"

namespace stock {
namespace {

using sales::testing::Program;
using testing::kCustomerNote;
using testing::kInventory;
using testing::kSupplierNote;

class InventoryCrash : public sales::testing::CrashTest<testing::StockTest> {
 protected:
  InventoryCrash() {
    add_note_with_lines(kSupplierNote, "P", 1, date(1997, 2, 20), "4000001",
                        {{"R1", 20, 50}, {"R2", 30, 10}, {"R3", 40, 2}});
    add_note_with_lines(kCustomerNote, "A", 1, date(1997, 3, 4), "4300001",
                        {{"R1", 5, 100}, {"R2", 6, 20}});
    add_note(kInventory, "I", 1, date(1997, 3, 1), "");
    sales::DocumentWork count = doc(kInventory, "I", 1, date(1997, 3, 1), "");
    save_lines(count, {{"R1", 10}, {"R2", 4}});
    take_start();
  }

  // The count I/1 on display, loaded for its edit.
  static InventoryNote shown_count(Program& p) {
    InventoryNote note;
    table::WorkArea& a = sales::select_albaran(p.s);
    a.set_order(1);
    a.seek(sales::document_key(kInventory, "I", 1));
    LEE_INVE(p.s, note, true);
    return note;
  }
};

TEST_F(InventoryCrash, ANewCountIsThereWholeOrNotAtAll) {
  crash_at_every_point([](Program& p) {
    InventoryNote note;
    BOR_INVE(p.s, note);
    note.doc.NUEVO = true;
    note.doc.XNUMALB = 2;
    note.doc.XFECHA = base::make_date(1997, 3, 8);
    note.XOBSERV = base::padr("SEGUNDO RECUENTO", kObservationsWidth);
    table::WorkArea& dtemp = sales::dtemp_area(p.s);
    data::append(dtemp, data::DtempRecord{"R1", "TORNILLO", 30, 0, 0, "S"});
    data::append(dtemp, data::DtempRecord{"R3", "ARANDELA", 12.5, 0, 0, "S"});
    GRB_INVE(p.s, note);
  });
}

TEST_F(InventoryCrash, AnEditedCountIsTheOldOrTheNewOne) {
  crash_at_every_point([](Program& p) {
    InventoryNote note = shown_count(p);
    note.doc.XFECHA = base::make_date(1997, 3, 5);
    table::WorkArea& dtemp = sales::dtemp_area(p.s);
    dtemp.go_to(1);
    data::put(dtemp, &data::DtempRecord::CANTIDAD, 12.0);
    dtemp.go_to(2);
    data::put(dtemp, &data::DtempRecord::NUMREF, std::string("R3"));
    GRB_INVE(p.s, note);
  });
}

TEST_F(InventoryCrash, ADeletedCountIsGoneWholeOrThereWhole) {
  crash_at_every_point([](Program& p) {
    InventoryNote note = shown_count(p);
    p.term.text("S");  // the confirmation
    DEL_INVE(p.s, note);
  });
}

}  // namespace
}  // namespace stock
