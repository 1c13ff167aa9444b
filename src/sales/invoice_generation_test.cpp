// The generation run of invoices from delivery notes, with scripted keys: which customers it
// invoices, the moves to the next and previous customer, a customer examined again for the
// notes left unchosen, a run ended with Esc and started again, the parameter screen; after
// each, every note invoiced once, on an invoice of its own customer.

#include "sales/invoice_generation.h"

#include <gtest/gtest.h>

#include "sales/invoice_test_support.h"

namespace sales {
namespace {

namespace key = console::key;
using testing::InvoiceTest;

class Generation : public InvoiceTest {
 protected:
  GenerationRun run_of(std::string_view first, std::string_view last, double number = 1) {
    GenerationRun r;
    r.first_customer = std::string(first);
    r.last_customer = std::string(last);
    r.series = "F";
    r.next_number = number;
    r.date = date(1997, 3, 20);
    r.iva = 16;
    return r;
  }
  int walk(GenerationRun r) {
    int saved = 0;
    EXPECT_NO_THROW(saved = generation_walk(s(), r, [&](const std::string& customer) {
      return FACTURACLI(s(), r, customer);
    })) << "the run wanted more keys";
    EXPECT_EQ(term().keys_left(), 0u);
    return saved;
  }
  // The keys of one customer's invoice with every note offered: all chosen, taken, the list
  // ended, the review ended, confirmed.
  void invoice_all() {
    term().keys({key::kF3, key::kF10, key::kF10, key::kF10});
    term().text("S");
  }
  // Esc in the pick list and the run ended.
  void end_run() {
    term().keys({key::kEsc});
    term().text("S");
  }
  std::string customer_of(std::string_view series, double number) {
    return base::rtrim(invoices().at(ref(series, number)).ENTIDAD);
  }
};

TEST_F(Generation, ARunOverAToCWhereBHasOnlyUndeliveredNotesInvoicesAAndCOnly) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
  customer_note("A", 2, date(1997, 3, 2), "4300001", 500);
  customer_note("A", 3, date(1997, 3, 3), "4300002", 700, "N");
  customer_note("A", 4, date(1997, 3, 4), "4300003", 300);
  customer_note("A", 5, date(1997, 3, 5), "4300004", 900);  // past the range
  invoice_all();
  invoice_all();
  EXPECT_EQ(walk(run_of("4300001", "4300003")), 2);
  const auto all = invoices();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(customer_of("F", 1), "4300001");
  EXPECT_EQ(all.at(ref("F", 1)).BRUTO, 1500);
  EXPECT_EQ(customer_of("F", 2), "4300003");
  EXPECT_EQ(all.at(ref("F", 2)).BRUTO, 300);
  EXPECT_EQ(factura_of("A", 3), "");
  EXPECT_EQ(factura_of("A", 5), "");
  // The invoice of C: 33/33/33 of 348 (16 % IVA) due on the 25th from 20 March.
  const data::AlbaranRecord c = all.at(ref("F", 2));
  EXPECT_EQ(c.TIPOFAC, "2");
  EXPECT_EQ(c.PIVA, 16);
  EXPECT_EQ(c.FECHA, date(1997, 3, 20));
  EXPECT_EQ(c.VARIOS.substr(0, 17), "25-03-97      116");
  EXPECT_EQ(c.VARIOS.substr(34, 17), "25-04-97      116");
  expect_links_sound();
}

TEST_F(Generation, EscInThePickListThenF9MovesToTheNextCustomerWithoutSaving) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
  customer_note("A", 4, date(1997, 3, 4), "4300003", 300);
  term().keys({key::kEsc});
  term().text("N");             // not cancelled: the note list
  term().keys({key::kF9});      // nothing chosen: on at once
  invoice_all();                // C
  EXPECT_EQ(walk(run_of("", "")), 1);
  EXPECT_TRUE(ever_shown("Cancelar factura (S/N)"));
  EXPECT_EQ(factura_of("A", 1), "");
  EXPECT_EQ(customer_of("F", 1), "4300003");
  expect_links_sound();
}

TEST_F(Generation, F9WithNotesChosenAsksAndMovesOnWithoutSaving) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
  customer_note("A", 4, date(1997, 3, 4), "4300003", 300);
  term().keys({key::kF3, key::kF10, key::kF9});
  term().text("N");
  term().keys({key::kF9});
  term().text("S");
  end_run();  // at C
  EXPECT_EQ(walk(run_of("", "")), 0);
  EXPECT_TRUE(invoices().empty());
  EXPECT_EQ(factura_of("A", 1), "");
  EXPECT_EQ(factura_of("A", 4), "");
}

TEST_F(Generation, F8AndF9InThePickListGoToThePreviousAndNextCustomerWithNotes) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
  customer_note("A", 3, date(1997, 3, 3), "4300002", 700, "N");  // nothing to invoice
  customer_note("A", 4, date(1997, 3, 4), "4300003", 300);
  term().keys({key::kF9, key::kF8});  // A to C, back to A (B passed both ways)
  invoice_all();                      // A
  end_run();                          // C
  EXPECT_EQ(walk(run_of("", "")), 1);
  EXPECT_EQ(customer_of("F", 1), "4300001");
  EXPECT_EQ(factura_of("A", 4), "");
  expect_links_sound();
}

TEST_F(Generation, F8AtTheFirstCustomerStaysOnIt) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
  term().keys({key::kF8});
  invoice_all();
  EXPECT_EQ(walk(run_of("", "")), 1);
  EXPECT_EQ(customer_of("F", 1), "4300001");
}

TEST_F(Generation, ACustomerIsExaminedAgainForTheNotesLeftUnchosenAndNeverOfferedAnInvoicedOne) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
  customer_note("A", 2, date(1997, 3, 2), "4300001", 500);
  // The first note only; then the customer again: the second note.
  term().keys({key::kSpace, key::kF10, key::kF10, key::kF10});
  term().text("S");
  invoice_all();
  EXPECT_EQ(walk(run_of("", "")), 2);
  EXPECT_EQ(invoices().at(ref("F", 1)).BRUTO, 1000);
  EXPECT_EQ(invoices().at(ref("F", 2)).BRUTO, 500);
  EXPECT_EQ(factura_of("A", 1), ref("F", 1));
  EXPECT_EQ(factura_of("A", 2), ref("F", 2));
  // The second pick list offered A 2 alone: A 1 on no screen that shows A 2 first.
  int second_lists = 0;
  for (const console::Screen& shot : term().shots()) {
    if (base::cp850_glyphs_to_utf8(shot.text_at(5, 21, 21)) != " A     2 de :02-03-97") continue;
    ++second_lists;
    for (int r = 5; r <= 18; ++r)
      EXPECT_EQ(base::cp850_glyphs_to_utf8(shot.row_text(r)).find("A     1 de :"), std::string::npos);
  }
  EXPECT_GE(second_lists, 1);
  expect_links_sound();
}

TEST_F(Generation, ARunEndedWithEscAndStartedAgainInvoicesEachNoteOnce) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
  customer_note("A", 4, date(1997, 3, 4), "4300003", 300);
  customer_note("A", 5, date(1997, 3, 5), "4300003", 200);
  invoice_all();  // A
  end_run();      // at C
  EXPECT_EQ(walk(run_of("", "")), 1);
  EXPECT_EQ(factura_of("A", 4), "");
  invoice_all();  // C: A has nothing left
  EXPECT_EQ(walk(run_of("", "", 2)), 1);
  const auto all = invoices();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(customer_of("F", 2), "4300003");
  EXPECT_EQ(all.at(ref("F", 2)).BRUTO, 500);
  expect_links_sound();
}

TEST_F(Generation, ACustomerWhoseOldestNoteIsNotDeliveredIsInvoicedForItsDeliveredOnes) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000, "N");
  customer_note("A", 2, date(1997, 3, 2), "4300001", 500);
  customer_note("B", 3, date(1997, 3, 3), "4300001", 400);  // a series not asked for
  invoice_all();
  GenerationRun r = run_of("", "");
  r.P_SERIESFA = "A";
  EXPECT_EQ(walk(r), 1);
  EXPECT_EQ(invoices().at(ref("F", 1)).BRUTO, 500);
  EXPECT_EQ(factura_of("A", 1), "");
  EXPECT_EQ(factura_of("B", 3), "");
  expect_links_sound();
}

TEST_F(Generation, ANumberInUseIsRefusedAndTheNextFreeOneTaken) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
  customer_note("A", 2, date(1997, 3, 2), "4300003", 300);
  InvoiceWork taken = notes_invoice("F", 1, "4300003", {note_key("A", 2)});
  GRB_FCON(s(), taken);
  term().keys({key::kSpace});                   // "Número repetido"
  term().keys({key::kF3, key::kF10, key::kF10, key::kF10});
  term().keys({key::kSpace});                   // the number 0 refused
  term().keys({key::kEnter, key::kEnter, key::kF10});  // type, series: the next number
  term().text("S");
  EXPECT_EQ(walk(run_of("", "", 1)), 1);
  EXPECT_TRUE(ever_shown("Número repetido"));
  EXPECT_TRUE(ever_shown("El número no puede ser nulo"));
  EXPECT_EQ(customer_of("F", 2), "4300001");
  EXPECT_EQ(factura_of("A", 1), ref("F", 2));
  expect_links_sound();
}

TEST_F(Generation, TheParameterScreenRunsOverAllCustomersFromTheNextNumber) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
  customer_note("A", 2, date(1997, 3, 2), "4300003", 300);
  InvoiceWork earlier = notes_invoice("F", 4, "4300003", {});
  GRB_FCON(s(), earlier);
  // Every field as proposed; a refused IVA-included answer first.
  term().keys({key::kEnter, key::kEnter, key::kEnter, key::kEnter, key::kEnter, key::kEnter,
               key::kEnter});
  term().text("X");
  term().text("N");
  term().keys({key::kEnter});
  term().text("S");  // the run confirmed
  invoice_all();
  invoice_all();
  term().keys({key::kEsc});  // the parameter screen again: Esc leaves
  ASSERT_NO_THROW(GEN_FACT(s())) << "the screen wanted more keys";
  EXPECT_EQ(term().keys_left(), 0u);
  EXPECT_TRUE(ever_shown(2, 23, "GENERACION AUTOMATICA DE FACTURAS"));
  EXPECT_EQ(customer_of("F", 5), "4300001");
  EXPECT_EQ(customer_of("F", 6), "4300003");
  EXPECT_EQ(invoices().at(ref("F", 5)).FECHA, date(1997, 3, 15));  // today's date
  expect_links_sound();
}

}  // namespace
}  // namespace sales
