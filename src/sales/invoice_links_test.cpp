// The links of invoices to delivery notes: what an invoice gathers, what the pick list
// offers, what a save links and unlinks; and the tries to put a note on two invoices (two
// invoices choosing the same note, a note chosen twice, a note of another customer, an
// invoice deleted and entered again).

#include "sales/invoice_links.h"

#include <gtest/gtest.h>

#include "sales/invoice_test_support.h"
#include "platform/table/transaction.h"
#include "sales/invoices.h"
#include "ui/kit.h"

namespace sales {
namespace {

namespace key = console::key;
using testing::InvoiceTest;

// Each test starts from eight notes of two customers and the invoices F 7 and F 9, all in ALBARAN.
// For customer 4300001, A 1, A 4 and B 6 are free, A 5 is undelivered, and A 2 and B 3 are linked
// to F 7. For 4300002, A 7 is free and A 8 belongs to F 9. Dates run against number order, so a
// list sorted by key instead of by date fails. Tests build an InvoiceWork, call the link functions
// or the screen's save, then read the FACTURA of the notes back from the table.
class InvoiceLinks : public InvoiceTest {
 protected:
  InvoiceLinks() {
    customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
    customer_note("A", 2, date(1997, 3, 5), "4300001", 2000, "S", "F     7");
    customer_note("B", 3, date(1997, 3, 2), "4300001", 300, "S", "F     7");
    customer_note("A", 4, date(1997, 2, 1), "4300001", 400);
    customer_note("A", 5, date(1997, 3, 3), "4300001", 500, "N");  // not delivered
    customer_note("B", 6, date(1997, 3, 4), "4300001", 600);
    customer_note("A", 7, date(1997, 3, 6), "4300002", 700);  // another customer
    customer_note("A", 8, date(1997, 3, 7), "4300002", 800, "S", "F     9");
    invoice("F", 7, "4300001", 2300);
    invoice("F", 9, "4300002", 800);
  }
  // Appends an invoice header to the same table as the notes, told apart by TIPOALB and with its
  // number in NUMALB. The gross given should equal the sum of the linked notes: F 7 has 2000 + 300
  // = 2300.
  void invoice(std::string_view series, double number, std::string_view account, double gross) {
    data::AlbaranRecord h;
    h.TIPOALB = "4";
    h.TIPOFAC = "2";
    h.SERIE = std::string(series);
    h.NUMALB = number;
    h.ENTIDAD = std::string(account);
    h.BRUTO = h.TOTAL = gross;
    data::append(albaran_area(s()), h);
  }
  std::vector<std::string> keys(const std::vector<InvoiceNote>& notes) {
    std::vector<std::string> out;
    for (const InvoiceNote& n : notes) out.push_back(n.key);
    return out;
  }
  // NUEVO is true, so CARGAPEND skips its second pass over the notes of the invoice as read. A
  // test of an edit has to clear it and fill as_read.
  InvoiceWork of_customer(std::string_view account) {
    InvoiceWork d = new_invoice_work(s());
    d.XTIPOFAC = InvoiceType::kOfNotes;
    d.XCUENTA = std::string(account);
    d.NUEVO = true;
    return d;
  }
  // Saves through the screen's save.
  std::vector<std::string> save(InvoiceWork& d) { return GRB_FCON(s(), d); }
};

TEST_F(InvoiceLinks, AnInvoiceGathersTheNotesOfItsCustomerLinkedToItByDate) {
  InvoiceWork d = of_customer("4300001");
  CARGAALBS(s(), d, "F", 7);
  // B 3 is of 2 March and A 2 of 5 March, so B 3 comes first although its key sorts later.
  EXPECT_EQ(keys(d.XALBSSEL), (std::vector<std::string>{note_key("B", 3), note_key("A", 2)}));
  EXPECT_EQ(d.totals.XBRUTO, 2300);
  EXPECT_EQ(d.XALBSSEL[1].date, date(1997, 3, 5));
  // ALBARAN keeps its place and order.
  EXPECT_EQ(albaran_area(s()).order(), 1);
}

TEST_F(InvoiceLinks, ThePickListOffersTheChosenNotesFixedThenTheInvoiceableOnesByDate) {
  InvoiceWork d = of_customer("4300001");
  // Only the working set holds A 1; its FACTURA in the table is still blank. CARGAPEND must
  // therefore leave it out of the free notes by key, or it would be listed twice.
  d.XALBSSEL.push_back({note_key("A", 1), date(1997, 3, 1), 1000, 1000});
  const PendingNotes p = CARGAPEND(s(), d);
  // Chosen first (not choosable), then delivered, not invoiced, not chosen, by date.
  EXPECT_EQ(keys(p.XALBSPEND),
            (std::vector<std::string>{note_key("A", 1), note_key("A", 4), note_key("B", 6)}));
  ASSERT_EQ(p.XALBSTITU.size(), 3u);
  EXPECT_EQ(p.XALBSTITU[0], std::string("~") + ui::kChosenMark + "A     1 de :01-03-97 TOTAL:      1000");
  EXPECT_EQ(p.XALBSTITU[1], " A     4 de :01-02-97 TOTAL:       400");
  // The series filter.
  d.P_SERIESFA = "B  ";
  // The filter applies only to the free notes: A 1 stays although series A is not accepted,
  // because it is already on the invoice. With "C" it is the only entry left.
  EXPECT_EQ(keys(CARGAPEND(s(), d).XALBSPEND),
            (std::vector<std::string>{note_key("A", 1), note_key("B", 6)}));
  d.P_SERIESFA = "C";
  EXPECT_EQ(CARGAPEND(s(), d).XALBSPEND.size(), 1u);
}

TEST_F(InvoiceLinks, NotesTakenOffAnInvoiceInTheEditAreOfferedAgainBeforeTheSave) {
  InvoiceWork d = of_customer("4300001");
  d.NUEVO = false;
  // The second pass of CARGAPEND needs all three: not new, the same customer as read, and a number
  // other than 0.
  d.as_read = {"4300001", "F", 7};
  CARGAALBS(s(), d, "F", 7);
  d.XALBSSEL.erase(d.XALBSSEL.begin());  // B 3 taken off
  const PendingNotes p = CARGAPEND(s(), d);
  // B 3 is still linked to F 7 in the table, so it comes from the second pass and is then sorted
  // by date among the free ones: 1 February, 1 March, 2 March, 4 March.
  EXPECT_EQ(keys(p.XALBSPEND),
            (std::vector<std::string>{note_key("A", 2), note_key("A", 4), note_key("A", 1),
                                      note_key("B", 3), note_key("B", 6)}));
}

TEST_F(InvoiceLinks, UnlinkingFreesEveryNoteOfTheCustomerOnTheInvoiceAndNoOther) {
  {
    // The inner block ends the transaction before the checks read the notes.
    table::Transaction tx(s().tables());
    BORRAALBS(s(), "4300001", "F", 7);
    tx.commit();
  }
  EXPECT_EQ(factura_of("A", 1), "");
  EXPECT_EQ(factura_of("A", 2), "");
  EXPECT_EQ(factura_of("B", 3), "");
  EXPECT_EQ(factura_of("A", 8), ref("F", 9));  // another customer's
}

TEST_F(InvoiceLinks, TwoInvoicesChoosingTheSameNoteTakeItOnce) {
  // Both lists were built while A 1 was free.
  InvoiceWork first = notes_invoice("F", 1, "4300001", {note_key("A", 1), note_key("A", 4)});
  InvoiceWork second = notes_invoice("F", 2, "4300001", {note_key("A", 1), note_key("B", 6)});
  // The first save writes F 1 into the FACTURA of A 1. The second then reads the table again,
  // finds a reference that is neither blank nor its own, and returns the key as dropped.
  EXPECT_TRUE(save(first).empty());
  EXPECT_EQ(save(second), std::vector<std::string>{note_key("A", 1)});
  EXPECT_EQ(factura_of("A", 1), ref("F", 1));
  EXPECT_EQ(factura_of("B", 6), ref("F", 2));
  EXPECT_EQ(second.totals.XBRUTO, 600);  // without the note left out
  EXPECT_EQ(keys(second.XALBSSEL), std::vector<std::string>{note_key("B", 6)});
  const auto all = invoices();
  EXPECT_EQ(all.at(ref("F", 1)).BRUTO, 1400);
  EXPECT_EQ(all.at(ref("F", 2)).BRUTO, 600);
  expect_links_sound();
}

TEST_F(InvoiceLinks, ANoteChosenTwiceCountsOnce) {
  InvoiceWork d = notes_invoice("F", 1, "4300001", {note_key("A", 1), note_key("A", 1)});
  // The working set counts the note twice until the save; GRABAALBS drops the repeat without
  // reporting it and adds the bases up again, hence 1000 below.
  EXPECT_EQ(d.totals.XBRUTO, 2000);
  EXPECT_TRUE(save(d).empty());
  EXPECT_EQ(d.totals.XBRUTO, 1000);
  EXPECT_EQ(invoices().at(ref("F", 1)).BRUTO, 1000);
  expect_links_sound();
}

TEST_F(InvoiceLinks, ASaveLinksNoNoteOfAnotherCustomerNorOneNotDeliveredNorOneGone) {
  table::WorkArea& a = albaran_area(s());
  // One good note and four that must be refused: A 5 undelivered, A 7 free but of another
  // customer, A 8 of another customer and invoiced, A 4 deleted after it was chosen.
  InvoiceWork d = notes_invoice("F", 1, "4300001",
                                {note_key("A", 1), note_key("A", 5), note_key("A", 7),
                                 note_key("A", 8), note_key("A", 4)});
  a.set_order(1);
  // Order 1 keys begin with the document type, so the note is sought with "2" before series and
  // number, the same shape of key GRABAALBS seeks.
  ASSERT_TRUE(a.seek("2" + note_key("A", 4)));
  a.delete_record();
  const std::vector<std::string> dropped = save(d);
  // The dropped keys keep the order in which the notes were chosen.
  EXPECT_EQ(dropped, (std::vector<std::string>{note_key("A", 5), note_key("A", 7),
                                               note_key("A", 8), note_key("A", 4)}));
  EXPECT_EQ(factura_of("A", 5), "");
  EXPECT_EQ(factura_of("A", 7), "");
  EXPECT_EQ(factura_of("A", 8), ref("F", 9));
  EXPECT_EQ(invoices().at(ref("F", 1)).BRUTO, 1000);
  expect_links_sound();
}

TEST_F(InvoiceLinks, AnInvoiceDeletedAndEnteredAgainTakesItsNotesOnce) {
  InvoiceWork d = notes_invoice("F", 1, "4300001", {note_key("A", 1), note_key("A", 4)});
  save(d);
  // Deleted: its notes are free.
  table::WorkArea& a = select_albaran(s());
  // The deletion starts from the record in the table, read into a fresh working set, not from the
  // one that was saved.
  a.go_to(d.NUMREC);
  term().text("S");
  InvoiceWork shown = new_invoice_work(s());
  LEE_FCON(s(), shown, true);
  DEL_FCON(s(), shown);
  EXPECT_EQ(factura_of("A", 1), "");
  EXPECT_EQ(factura_of("A", 4), "");
  EXPECT_EQ(invoices().count(ref("F", 1)), 0u);
  // Entered again with the same number: the list offers each note once.
  InvoiceWork again = of_customer("4300001");
  again.XSERIE = "F";
  again.XNUMALB = 1;
  // This working set is new, so only blank FACTURA counts: A 1 and A 4 appear because the deletion
  // unlinked them, and once each because a single pass finds them.
  const PendingNotes p = CARGAPEND(s(), again);
  EXPECT_EQ(keys(p.XALBSPEND), (std::vector<std::string>{note_key("A", 4), note_key("A", 1),
                                                         note_key("B", 6)}));
  again = notes_invoice("F", 1, "4300001", {note_key("A", 1), note_key("A", 4)});
  EXPECT_TRUE(save(again).empty());
  EXPECT_EQ(invoices().at(ref("F", 1)).BRUTO, 1400);
  expect_links_sound();
}

}  // namespace
}  // namespace sales
