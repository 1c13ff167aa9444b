// The note-list editor of an invoice of notes run with scripted keys: the pick list opening by
// itself, choosing, taking a note off (the gross goes down and the note can be chosen again),
// the bar's keys, cancelling, and a customer with nothing to invoice.

#include "sales/invoice_note_list.h"

#include <gtest/gtest.h>

#include "sales/invoice_test_support.h"

namespace sales {
namespace {

namespace key = console::key;
using testing::InvoiceTest;

class NoteList : public InvoiceTest {
 protected:
  InvoiceWork doc_for(std::string_view account) {
    InvoiceWork d = new_invoice_work(s());
    d.XTIPOFAC = InvoiceType::kOfNotes;
    d.XCUENTA = std::string(account);
    d.NUEVO = true;
    d.XFORMPAGO = "GIRO 30/60";
    return d;
  }
  EditEnd run(InvoiceWork& d) {
    EditEnd e = EditEnd::kCancel;
    EXPECT_NO_THROW(e = ACT_DFAC(s(), d, 11, 17)) << "the editor wanted more keys";
    EXPECT_EQ(term().keys_left(), 0u);
    return e;
  }
  std::vector<std::string> keys(const InvoiceWork& d) {
    std::vector<std::string> out;
    for (const InvoiceNote& n : d.XALBSSEL) out.push_back(base::rtrim(n.key));
    return out;
  }
  // Notes 1..n of 4300001, a day apart, base 100 * number.
  void notes(int n) {
    for (int i = 1; i <= n; ++i) customer_note("A", i, date(1997, 3, i), "4300001", 100.0 * i);
  }
};

TEST_F(NoteList, ANoteTakenOffLowersTheGrossAndCanBeChosenAgain) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000, "S", "", 50);
  customer_note("A", 2, date(1997, 3, 5), "4300001", 2000);
  customer_note("A", 3, date(1997, 3, 2), "4300001", 300);
  InvoiceWork d = doc_for("4300001");
  // The list opens by itself: all, taken.  Then the first note off, and chosen again.
  term().keys({key::kF3, key::kF10, key::kHome, key::kF4});
  term().text("S");
  term().keys({key::kF3, key::kSpace, key::kF10, key::kF10});
  EXPECT_EQ(run(d), EditEnd::kFinish);
  EXPECT_EQ(keys(d), (std::vector<std::string>{"A     3", "A     2", "A     1"}));
  EXPECT_EQ(d.totals.XBRUTO, 3300);
  // The window and the list as the user saw them.
  EXPECT_TRUE(ever_shown(11, 4, "A     1"));
  EXPECT_TRUE(ever_shown(11, 40, "      1,050"));  // gross
  EXPECT_TRUE(ever_shown(11, 54, "       -50"));   // discounts
  EXPECT_TRUE(ever_shown(11, 66, "      1,000"));  // base
  EXPECT_TRUE(ever_shown("Forma de pago: GIRO 30/60"));
  EXPECT_TRUE(ever_shown("Nota: El albarán vuelve a la lista"));
  // After the note went off: the gross without it, the note offered without its mark.
  EXPECT_TRUE(ever_shown(21, 2, "      2,300"));
  EXPECT_TRUE(ever_shown("  A     1 de :01-03-97 TOTAL:      1000"));
  EXPECT_TRUE(ever_shown("¹ A     3 de :02-03-97 TOTAL:       300"));
  // Nothing is linked until the invoice is saved.
  EXPECT_EQ(factura_of("A", 1), "");
}

TEST_F(NoteList, DownGoesToTheNextNoteAndStopsOnTheLast) {
  notes(3);
  InvoiceWork d = doc_for("4300001");
  term().keys({key::kF3, key::kF10, key::kHome, key::kDown, key::kDown, key::kDown, key::kDown,
               key::kF4});
  term().text("S");
  term().keys({key::kF10});
  run(d);
  EXPECT_EQ(keys(d), (std::vector<std::string>{"A     1", "A     2"}));
  EXPECT_EQ(d.totals.XBRUTO, 300);
}

TEST_F(NoteList, ThePageKeysMoveAWindowAndTheEndsGoToTheFirstAndLastNote) {
  notes(9);
  InvoiceWork d = doc_for("4300001");
  struct Case {
    std::vector<int> moves;
    const char* off;  // the note under the bar
  };
  const Case cases[] = {
      {{key::kHome, key::kPgDn}, "A     8"},
      {{key::kHome, key::kPgDn, key::kPgDn, key::kPgUp}, "A     2"},
      {{key::kEnd}, "A     9"},
      {{key::kEnd, key::kHome}, "A     1"},
      {{key::kHome, key::kUp}, "A     1"},
      {{key::kEnd, key::kUp, key::kUp}, "A     7"},
  };
  for (const Case& c : cases) {
    InvoiceWork one = doc_for("4300001");
    term().keys({key::kF3, key::kF10});
    for (int k : c.moves) term().key(k);
    term().keys({key::kF4});
    term().text("S");
    term().keys({key::kF10});
    run(one);
    const std::vector<std::string> left = keys(one);
    EXPECT_EQ(left.size(), 8u);
    EXPECT_EQ(std::count(left.begin(), left.end(), c.off), 0) << c.off;
  }
}

TEST_F(NoteList, EscAsksAndOnlyYesCancels) {
  notes(2);
  InvoiceWork d = doc_for("4300001");
  term().keys({key::kF3, key::kF10, key::kEsc});
  term().text("N");
  term().keys({key::kEsc});
  term().text("S");
  EXPECT_EQ(run(d), EditEnd::kCancel);
  EXPECT_TRUE(ever_shown("¿Cancelar operación (S/N)?"));
  EXPECT_EQ(s().keyboard().last_key(), key::kEsc);
  EXPECT_EQ(factura_of("A", 1), "");
}

TEST_F(NoteList, ACustomerWithNothingToInvoiceIsToldSoAndTheEditorGoesOn) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000, "N");
  InvoiceWork d = doc_for("4300001");
  term().keys({key::kSpace, key::kF10});
  EXPECT_EQ(run(d), EditEnd::kFinish);
  EXPECT_TRUE(ever_shown("No hay nada que facturar a este cliente."));
  EXPECT_TRUE(d.XALBSSEL.empty());
}

TEST_F(NoteList, ThePickListLeftWithEscAddsNothing) {
  notes(2);
  InvoiceWork d = doc_for("4300001");
  term().keys({key::kSpace, key::kEsc, key::kF5});
  EXPECT_EQ(run(d), EditEnd::kHeader);
  EXPECT_TRUE(d.XALBSSEL.empty());
  EXPECT_EQ(d.totals.XBRUTO, 0);
}

}  // namespace
}  // namespace sales
