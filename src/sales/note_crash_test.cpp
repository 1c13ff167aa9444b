// The saves of the delivery-note screen killed (SIGKILL, the table engine's crash hook)
// before each of their file-changing calls in turn: a new customer note with its lines and
// stock, and the edit of one (its lines replaced, the old stock undone and the new applied).
// After each kill the data directory is opened again and every table must be exactly as
// before the save or as after it, every index sound, every article's figures those of its
// lines.

#include <gtest/gtest.h>

#include "sales/crash_test_support.h"
#include "sales/delivery_notes.h"
#include "sales/document_lines.h"
#include "sales/invoice_test_support.h"

namespace sales {
namespace {

using testing::Program;

class NoteCrash : public testing::CrashTest<testing::InvoiceTest> {
 protected:
  NoteCrash() {
    add_note_with_lines(testing::kSupplierNote, "P", 1, date(1997, 2, 20), "4000001",
                        {{"R1", 20, 50}, {"R2", 30, 10}});
    DocumentWork d = note_of(s(), 1);
    lines(s(), {{"R1", 2}, {"R2", 5}});
    GRB_PCLI(s(), d);
    take_start();
  }

  // Customer note A/number of 4300001, new.
  static DocumentWork note_of(ui::Session& s, double number) {
    DocumentWork d;
    d.XTIPOALB = DocumentKind::kCustomerNote;
    BOR_PCLI(s, d);
    d.XSERIE = "A";
    d.XNUMALB = number;
    d.XFECHA = base::make_date(1997, 3, 10);
    d.XCUENTA = "4300001";
    d.NUEVO = true;
    return d;
  }
  // The note's lines in dtemp: (article, quantity).
  static void lines(ui::Session& s, const std::vector<std::pair<const char*, double>>& l) {
    table::WorkArea& t = dtemp_area(s);
    t.zap();
    for (const auto& [ref, quantity] : l)
      data::append(t, data::DtempRecord{ref, "ARTICULO", quantity, 100, 0, "S"});
  }
};

TEST_F(NoteCrash, ANewNoteIsThereWithItsLinesAndStockOrNotAtAll) {
  crash_at_every_point([](Program& p) {
    DocumentWork d = note_of(p.s, 2);
    lines(p.s, {{"R1", 3}, {"R2", 4}, {"R1", 1}});
    GRB_PCLI(p.s, d);
  });
}

TEST_F(NoteCrash, AnEditedNoteIsTheOldOrTheNewOne) {
  crash_at_every_point([](Program& p) {
    DocumentWork d = note_of(p.s, 1);
    d.NUEVO = false;
    CARGADTEMP(p.s, d, d.XTIPOALB, d.XSERIE, d.XNUMALB);
    lines(p.s, {{"R2", 7}, {"R1", 1}, {"R2", 2}});
    GRB_PCLI(p.s, d);
  });
}

}  // namespace
}  // namespace sales
