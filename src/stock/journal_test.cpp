// The movement journal run with scripted keys on the headless console: its lines, the bar
// and the window's moves, the search in its four ways (and the order it leaves), and an
// empty table.

#include "stock/journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/keyboard.h"
#include "stock/test_support.h"

namespace stock {
namespace {

namespace key = console::key;
using testing::kCustomerNote;
using testing::kInvoice;
using testing::kSupplierNote;

class Journal : public testing::StockTest {
 protected:
  // Runs the journal on the keys queued; the script must leave it.
  void run() {
    ASSERT_NO_THROW(ACT_MOVI(s())) << "the journal wanted more keys";
    EXPECT_EQ(term().keys_left(), 0u);
  }
  // `n` customer lines A/1..A/n, one a day from 1 March 1997, references R1..R3 in turn.
  void add_lines(int n) {
    for (int i = 1; i <= n; ++i) {
      add_movement({kCustomerNote, "A", static_cast<double>(i), base::add_days(date(1997, 3, 1), i - 1),
                    "R" + std::to_string(1 + (i - 1) % 3), static_cast<double>(i)});
    }
  }
  // The document column (series and number) of window line `line` at the wait `shot`.
  std::string doc_at(int shot, int line) {
    return term().shot(shot).text_at(kJournalFirstRow + line - 1, 3, 7);
  }
  console::Attr attr_at(int shot, int line) {
    return term().shot(shot).cell(kJournalFirstRow + line - 1, 5).attr;
  }
};

TEST_F(Journal, ALineShowsEachFieldInItsColumn) {
  struct Case {
    data::DesgloseRecord l;
    const char* shown;
  };
  data::DesgloseRecord base_line;
  base_line.TIPO = "2";
  base_line.SERIE = "B";
  base_line.NUMALB = 42;
  base_line.FECHA = date(1997, 3, 5);
  base_line.NUMREF = "TORNILLO-LARGO-1";
  base_line.DESCRI = "TORNILLO DE CABEZA HEXAGONAL M6 X 30";
  base_line.CANTIDAD = 12.5;
  base_line.PUNIT = 950;
  base_line.DESCUEN = 5;
  data::DesgloseRecord decimals = base_line;
  decimals.PUNIT = 12.75;
  decimals.DESCUEN = 100;
  // A price with cents too wide for "9999.99" and a discount above 100: whole numbers.
  data::DesgloseRecord wide = base_line;
  wide.PUNIT = 12345.67;
  wide.DESCUEN = 150;
  const std::vector<Case> cases = {
      {base_line,
       "│2│B000042│05-03-97│TORNILLO-L│TORNILLO DE CABEZA HEXAGON│    12.5│    950│ 5.0│"},
      {decimals,
       "│2│B000042│05-03-97│TORNILLO-L│TORNILLO DE CABEZA HEXAGON│    12.5│  12.75│ 100│"},
      {wide,
       "│2│B000042│05-03-97│TORNILLO-L│TORNILLO DE CABEZA HEXAGON│    12.5│  12346│ 150│"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::cp850_glyphs_to_utf8(journal_line(c.l)), c.shown);
  }
}

TEST_F(Journal, OpensOnRecordOneWithTheBarOnItsAccountAndTheFrame) {
  add_lines(3);
  term().keys({key::kF10});
  run();
  const console::Screen& first = term().shot(0);
  EXPECT_EQ(base::cp850_glyphs_to_utf8(first.text_at(1, 24, 32)), "Diario de Movimientos de Almacén");
  EXPECT_EQ(base::cp850_glyphs_to_utf8(first.text_at(3, 0, 80)),
            "│T│Nº Doc.│ Fecha  │  Nº Ref. │    Descripción           │ Cant.  │P.Unit.│Dto │");
  EXPECT_EQ(base::cp850_glyphs_to_utf8(first.text_at(22, 0, 11)), "└─────────┴");
  EXPECT_EQ(doc_at(0, 1), "A000001");
  EXPECT_EQ(doc_at(0, 3), "A000003");
  EXPECT_EQ(first.text_at(kJournalFirstRow + 3, 3, 7), "       ");  // past the end
  EXPECT_EQ(base::rtrim(first.row_text(0)), "Entidad: 4300001  CLIENTE UNO");
  EXPECT_EQ(attr_at(0, 1), console::kInverseAttr);  // the bar, "N/W"
  EXPECT_EQ(attr_at(0, 2), console::kDefaultAttr);
  EXPECT_EQ(first.text_at(24, 10, 14), "<F2> Listados ");
}

TEST_F(Journal, TheBarAndTheWindowMoveWithinTheMovements) {
  add_lines(40);
  // Down 16 to the last line, Down scrolls; PgDn from there; Up at the top scrolls back;
  // End, Down (nothing follows), Home, Up (nothing before), PgUp, F10.
  for (int i = 0; i < 16; ++i) term().key(key::kDown);
  term().keys({key::kDown, key::kPgDn, key::kUp, key::kEnd, key::kDown, key::kHome, key::kUp,
               key::kPgUp, key::kF10});
  run();
  const int down16 = 16, scrolled = 17, paged = 18, up = 19, end = 20, down_at_end = 21,
            home = 22, up_at_top = 23, pgup = 24;
  EXPECT_EQ(doc_at(down16, 1), "A000001");
  EXPECT_EQ(attr_at(down16, 17), console::kInverseAttr);
  EXPECT_EQ(doc_at(scrolled, 1), "A000002");  // the window scrolled up one line
  EXPECT_EQ(doc_at(scrolled, 17), "A000018");
  EXPECT_EQ(attr_at(scrolled, 17), console::kInverseAttr);
  EXPECT_EQ(doc_at(paged, 1), "A000035");  // 17 on from the bar's A/18, bar on line 1
  EXPECT_EQ(attr_at(paged, 1), console::kInverseAttr);
  EXPECT_EQ(doc_at(up, 1), "A000034");  // Up on line 1 shows the one before
  EXPECT_EQ(doc_at(end, 1), "A000040");  // the last one on top
  EXPECT_EQ(doc_at(end, 2), "       ");
  EXPECT_EQ(doc_at(down_at_end, 1), "A000040");
  EXPECT_EQ(attr_at(down_at_end, 1), console::kInverseAttr);  // nothing follows: no move
  EXPECT_EQ(doc_at(home, 1), "A000001");
  EXPECT_EQ(doc_at(up_at_top, 1), "A000001");
  EXPECT_EQ(doc_at(pgup, 1), "A000001");  // back 17 from the first stays on the first
}

TEST_F(Journal, PageDownNearTheEndStopsOnTheLast) {
  add_lines(20);
  term().keys({key::kDown, key::kDown, key::kDown, key::kDown, key::kPgDn, key::kF10});
  run();
  EXPECT_EQ(doc_at(5, 1), "A000020");  // from A/5, 17 on would pass the end
}

TEST_F(Journal, AfterASearchByDateItScrollsInDateOrder) {
  // Entered out of date order: record order is not date order.
  add_movement({kCustomerNote, "A", 1, date(1997, 3, 9), "R1"});
  add_movement({kSupplierNote, "P", 1, date(1997, 3, 2), "R2", 1, 0, "S", "4000001"});
  add_movement({kCustomerNote, "A", 2, date(1997, 3, 5), "R3"});
  add_movement({kCustomerNote, "A", 3, date(1997, 3, 7), "R1"});
  // F7, by date (3), 04-03-97: the first on or after it is on top and the rest follow by
  // date.  Then Home: the earliest date.
  term().keys({key::kF7, '3'});
  term().text("040397");
  term().keys({key::kHome, key::kF10});
  run();
  const console::Screen& found = term().shot(-2);
  EXPECT_EQ(found.text_at(kJournalFirstRow, 3, 16), "A000002\xB3""05-03-97");
  EXPECT_EQ(found.text_at(kJournalFirstRow + 1, 3, 16), "A000003\xB3""07-03-97");
  EXPECT_EQ(found.text_at(kJournalFirstRow + 2, 3, 16), "A000001\xB3""09-03-97");
  EXPECT_EQ(term().shot(-1).text_at(kJournalFirstRow, 3, 16), "P000001\xB3""02-03-97");
  EXPECT_EQ(sales::desglose_area(s()).order(), 3);  // the order stays for the next visit
}

TEST_F(Journal, ASearchPastTheLastKeyShowsTheLastMovement) {
  add_lines(5);
  term().keys({key::kF7, '3'});
  term().text("311299");
  term().keys({key::kF10});
  run();
  EXPECT_EQ(doc_at(-1, 1), "A000005");
  EXPECT_EQ(doc_at(-1, 2), "       ");
}

TEST_F(Journal, SearchByDocumentRefusesAnotherTypeAndOffersTheList) {
  add_lines(3);
  add_movement({kSupplierNote, "A", 2, date(1997, 3, 2), "R2", 1, 0, "S", "4000001"});
  add_movement({kInvoice, "A", 2, date(1997, 3, 2), "R2"});
  // The fields start from the bar's movement (2 A 1).  Series A, number 2, type 3: refused;
  // F1 shows the types, Down Down picks "4-Facturas", Enter confirms.
  term().keys({key::kF7, '1', key::kEnter});
  term().text("2");
  term().keys({key::kEnter});
  term().text("3");
  term().keys({key::kSpace, key::kF1, key::kDown, key::kDown, key::kEnter, key::kF10});
  run();
  EXPECT_TRUE(ever_shown("El tipo no es correcto. Pulse <F1> para ver la ayuda."));
  EXPECT_TRUE(ever_shown("Seleccione Tipo:"));
  EXPECT_TRUE(ever_shown("4-Facturas"));
  const console::Screen& last = term().shot(-1);
  EXPECT_EQ(last.text_at(kJournalFirstRow, 0, 10), "\xB3""4\xB3""A000002");
  EXPECT_EQ(sales::desglose_area(s()).order(), 1);
}

TEST_F(Journal, EscInAFieldStillSeeksAndEscInTheMenuDoesNothing) {
  add_lines(6);
  // Search by reference from the bar's R1: R3 typed, then Esc in the date field: seeks R3
  // with the date shown (the bar's, 01-03-97), the first line of R3 (A/3).  Then F7 and Esc.
  term().keys({key::kF7, '2'});
  term().text("R3");
  term().keys({key::kEnter, key::kEsc, key::kF7, key::kEsc, key::kF10});
  run();
  EXPECT_TRUE(ever_shown("Pulse <F1> para ver lista por Referencia"));
  EXPECT_EQ(doc_at(-3, 1), "A000003");
  EXPECT_EQ(doc_at(-3, 2), "A000006");  // then R3's next line, in reference order
  EXPECT_EQ(doc_at(-1, 1), "A000003");
  EXPECT_EQ(sales::desglose_area(s()).order(), 2);
}

TEST_F(Journal, SearchByAccountAndDate) {
  add_movement({kCustomerNote, "A", 1, date(1997, 3, 1), "R1", 1, 0, "S", "4300002"});
  add_movement({kCustomerNote, "A", 2, date(1997, 3, 3), "R1", 1, 0, "S", "4300001"});
  add_movement({kCustomerNote, "A", 3, date(1997, 3, 6), "R1", 1, 0, "S", "4300002"});
  add_movement({kCustomerNote, "A", 4, date(1997, 3, 9), "R1", 1, 0, "S", "4300002"});
  // Account 4300002 from 04-03-97: A/3, then A/4.
  term().keys({key::kF7, '4'});
  term().text("4300002");
  term().text("040397");
  term().keys({key::kF10});
  run();
  EXPECT_EQ(doc_at(-1, 1), "A000003");
  EXPECT_EQ(doc_at(-1, 2), "A000004");
  EXPECT_EQ(doc_at(-1, 3), "       ");  // the last key of the order
  EXPECT_EQ(base::rtrim(term().shot(-1).row_text(0)), "Entidad: 4300002  CLIENTE DOS");
}

TEST_F(Journal, AnEmptyTableShowsEmptyLinesAndEveryKeyIsHarmless) {
  term().keys({key::kDown, key::kUp, key::kPgDn, key::kPgUp, key::kEnd, key::kHome, key::kF7,
               '3', key::kEsc, key::kF10});
  run();
  for (int line = 1; line <= kJournalLines; ++line) EXPECT_EQ(doc_at(-1, line), "       ");
  EXPECT_EQ(base::rtrim(term().shot(-1).row_text(0)), "Entidad:");
}

TEST_F(Journal, AMovementOfADeletedRecordIsNotShown) {
  add_lines(3);
  table::WorkArea& d = sales::desglose_area(s());
  d.go_to(1);
  d.delete_record();
  term().keys({key::kF10});
  run();
  EXPECT_EQ(doc_at(0, 1), "A000002");
  EXPECT_EQ(doc_at(0, 3), "       ");
}

}  // namespace
}  // namespace stock
