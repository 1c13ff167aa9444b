// The invoice screen run with scripted keys on the headless console: cash invoices and their
// stock, invoices of notes and their links, the type switch, the instalment check, the page
// keys, the change of customer or number of an invoice of notes, the remembered invoice, the
// search and the refusals with their messages.

#include "sales/invoices.h"

#include <gtest/gtest.h>

#include "platform/base/errors.h"
#include "sales/invoice_instalments.h"
#include "sales/invoice_test_support.h"
#include "ui/keys.h"

namespace sales {
namespace {

namespace key = console::key;
using testing::InvoiceTest;
using testing::kInvoice;

class Invoices : public InvoiceTest {
 protected:
  // One cash line typed into the editor: reference, description as proposed, quantity, price
  // and discount as proposed.
  void type_line(std::string_view ref, std::string_view qty) {
    term().text(ref);
    term().keys({key::kEnter, key::kEnter});
    term().text(qty);
    term().keys({key::kEnter, key::kEnter, key::kEnter});
  }
  data::AlbaranRecord invoice_record(std::string_view series, double number) {
    return invoices().at(ref(series, number));
  }
  // An invoice of notes F/1 of 4300001 with notes A 1 (1,000) and A 2 (2,000), no IVA.
  void invoice_of_two_notes() {
    customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
    customer_note("A", 2, date(1997, 3, 2), "4300001", 2000);
    InvoiceWork d = notes_invoice("F", 1, "4300001", {note_key("A", 1), note_key("A", 2)});
    d.totals.XPIVA = 0;
    EMIFACIMP(d);
    GRB_FCON(s(), d);
  }
};

TEST_F(Invoices, ACashInvoiceTakesItsStockAndGivesItBackWhenEditedAndDeleted) {
  new_invoice_header("1", "4300001");
  term().keys({key::kF6});
  type_line("R1", "2");
  type_line("R2", "3");
  term().keys({key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run_screen();
  EXPECT_EQ(invoice_record("F", 1).BRUTO, 247);
  EXPECT_EQ(stock("R1"), -2);
  EXPECT_EQ(stock("R2"), -3);
  expect_figures_agree();
  // Edited: the first line deleted.
  term().keys({key::kEnter, key::kF6, key::kF4, key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run_screen();
  const data::AlbaranRecord h = invoice_record("F", 1);
  EXPECT_EQ(h.TIPOFAC, "1");
  EXPECT_EQ(h.ENTIDAD, "4300001 ");
  EXPECT_EQ(h.BRUTO, 57);  // 3 x 20, 5 % off (the customer's line discount)
  EXPECT_EQ(stock("R1"), 0);
  EXPECT_EQ(stock("R2"), -3);
  EXPECT_EQ(article("R2").SALIDAS, 3);
  EXPECT_EQ(line_records(kInvoice, "F", 1).size(), 1u);
  expect_figures_agree();
  EXPECT_TRUE(ever_shown(21, 2, "        247"));  // the gross of both lines
  EXPECT_TRUE(ever_shown("Confirme modificaciones de la factura (S/N)"));

  // Deleted: the stock back.
  term().keys({key::kF4});
  term().text("S");
  term().keys({key::kF10});
  run_screen();
  EXPECT_TRUE(invoices().empty());
  EXPECT_EQ(stock("R2"), 0);
  EXPECT_TRUE(line_records(kInvoice, "F", 1).empty());
  expect_figures_agree();
}

TEST_F(Invoices, ACashInvoiceKeepsItsOneOffCustomer) {
  new_invoice_header("1", "4300002");
  term().keys({key::kF6});
  type_line("R3", "1");
  term().keys({key::kF6});  // page 2: the one-off customer
  term().text("JUAN PEREZ");
  term().keys({key::kEnter});
  term().text("CALLE REAL 5");
  term().keys({key::kEnter});
  term().text("GETAFE");
  term().keys({key::kEnter});
  term().text("MADRID");
  term().keys({key::kEnter});
  term().text("12345678Z");
  term().keys({key::kF10});
  term().text("S");
  term().keys({key::kF6, key::kF10});  // the saved invoice's page 2, then out
  run_screen();
  const data::AlbaranRecord h = invoice_record("F", 1);
  EXPECT_EQ(h.VARIOS.substr(0, 30), base::padr("JUAN PEREZ", 30));
  EXPECT_EQ(h.VARIOS.substr(120, 15), base::padr("12345678Z", 15));
  EXPECT_TRUE(ever_shown(7, 15, "JUAN PEREZ"));
  EXPECT_TRUE(ever_shown(12, 15, "12345678Z"));
  EXPECT_TRUE(ever_shown(7, 3, "Entidad  :"));
}

TEST_F(Invoices, DeletingAnInvoiceOfNotesMakesItsNotesInvoiceableAgain) {
  invoice_of_two_notes();
  EXPECT_EQ(factura_of("A", 1), ref("F", 1));
  term().keys({key::kF4});
  term().text("S");
  term().keys({key::kF10});
  run_screen();
  EXPECT_TRUE(invoices().empty());
  EXPECT_EQ(factura_of("A", 1), "");
  EXPECT_EQ(factura_of("A", 2), "");
  InvoiceWork d = new_invoice_work(s());
  d.XCUENTA = "4300001";
  EXPECT_EQ(CARGAPEND(s(), d).XALBSPEND.size(), 2u);
}

TEST_F(Invoices, SwitchingANewInvoiceToNotesRedrawsWithTheNoteBoxAndTheInstalmentPage) {
  customer_note("A", 1, date(1997, 3, 1), "4300003", 1000);
  new_invoice_header("2", "4300003");
  term().keys({key::kF6});           // the note box, the pick list open
  term().keys({key::kF3, key::kF10});  // all, taken
  term().keys({key::kF6});           // page 2: the instalments
  term().keys({key::kEsc, key::kF10});
  run_screen();
  EXPECT_TRUE(ever_shown(9, 1, "│   Nº Alb.     │        Fecha"));
  EXPECT_TRUE(ever_shown(3, 21, "Factura de albaranes"));
  EXPECT_TRUE(ever_shown(16, 3, "RECIBO     VENCIMIENTO   IMPORTE     COBRO    COBRADO"));
  // 33/33/33 on 1,160 (16 % IVA), due from 15 March on the 25th (payment days 5 and 25).
  EXPECT_TRUE(ever_shown(17, 2, "F\\1-1        25-03-97           386"));
  EXPECT_TRUE(ever_shown(18, 15, "25-04-97           387"));
  EXPECT_TRUE(ever_shown(13, 62, "25-03-97"));
  EXPECT_TRUE(invoices().empty());  // Esc: nothing saved
  EXPECT_EQ(factura_of("A", 1), "");
}

TEST_F(Invoices, ANewInvoiceSwitchedBackToCashKeepsNoNoteAndTheGrossOfItsLines) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
  new_invoice_header("2", "4300001");
  term().keys({key::kF6, key::kF3, key::kF10, key::kF5});  // a note chosen, back to the header
  term().keys({key::kUp, key::kUp, key::kUp, key::kUp});
  term().text("1");  // a cash invoice after all, saved from the header
  term().keys({key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run_screen();
  const data::AlbaranRecord h = invoice_record("F", 1);
  EXPECT_EQ(h.TIPOFAC, "1");
  EXPECT_EQ(h.BRUTO, 0);
  EXPECT_EQ(factura_of("A", 1), "");
  expect_links_sound();
}

TEST_F(Invoices, InstalmentsThatDoNotAddUpAreRefusedOnF10) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 10000);
  InvoiceWork d = notes_invoice("F", 1, "4300001", {note_key("A", 1)});
  d.totals.XPIVA = 0;
  EMIFACIMP(d);
  GRB_FCON(s(), d);
  // Page 2, the first amount 6,000, the second 3,000, F10: refused.
  term().keys({key::kEnter, key::kF5, key::kEnter});
  term().text("6000");
  term().keys({key::kEnter, key::kEnter, key::kEnter, key::kEnter});
  term().text("3000");
  term().keys({key::kEnter, key::kF10, key::kSpace, key::kEsc, key::kF10});
  run_screen();
  EXPECT_TRUE(ever_shown("El importe total de los recibos suma     9000"));
  EXPECT_TRUE(ever_shown("y debería ser:     10000"));
  EXPECT_TRUE(ever_shown("Hay un error de  (    1000) pesetas."));
  EXPECT_EQ(invoice_record("F", 1).VARIOS.substr(8, 9), "    10000");  // unchanged
}

TEST_F(Invoices, MoreCollectedThanAnInstalmentIsRefused) {
  InvoiceWork d = new_invoice_work(s());
  d.XIMP = {100, 0, 0, 0};
  d.XCOB = {101, 0, 0, 0};
  term().keys({key::kSpace});
  EXPECT_FALSE(VFACCOBRO(s(), d, 0));
  EXPECT_TRUE(ever_shown("No se puede cobrar más de lo que vale el recibo."));
  d.XCOB[0] = 100;
  EXPECT_TRUE(VFACCOBRO(s(), d, 0));
}

TEST_F(Invoices, ThePageKeysCycleOneTwoOneBothWays) {
  invoice_of_two_notes();
  term().keys({key::kF6, key::kF6, key::kF5, key::kF5, key::kF10});
  run_screen();
  const auto page = [this](int shot) {
    const std::string row16 = base::cp850_glyphs_to_utf8(term().shots().at(shot).row_text(16));
    return row16.find("RECIBO") != std::string::npos ? 2 : 1;
  };
  ASSERT_GE(term().shots().size(), 5u);
  EXPECT_EQ(page(0), 1);
  EXPECT_EQ(page(1), 2);
  EXPECT_EQ(page(2), 1);
  EXPECT_EQ(page(3), 2);
  EXPECT_EQ(page(4), 1);
}

TEST_F(Invoices, ChangingTheCustomerOfAnInvoiceOfNotesLeavesNoNoteOfAnotherCustomerLinked) {
  invoice_of_two_notes();
  customer_note("A", 3, date(1997, 3, 3), "4300003", 500);
  // The customer changed, the new customer's note chosen, saved.
  term().keys({key::kEnter, key::kEnter, key::kEnter, key::kEnter});
  term().text("4300003");
  term().keys({key::kF6, key::kF3, key::kF10, key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run_screen();
  const data::AlbaranRecord h = invoice_record("F", 1);
  EXPECT_EQ(h.ENTIDAD, "4300003 ");
  EXPECT_EQ(h.BRUTO, 500);
  EXPECT_EQ(factura_of("A", 3), ref("F", 1));
  // The former customer's notes are free: offered for a new invoice.
  EXPECT_EQ(factura_of("A", 1), "");
  EXPECT_EQ(factura_of("A", 2), "");
  InvoiceWork d = new_invoice_work(s());
  d.XCUENTA = "4300001";
  EXPECT_EQ(CARGAPEND(s(), d).XALBSPEND.size(), 2u);
  expect_links_sound();
}

TEST_F(Invoices, ChangingTheCustomerDropsTheFormerCustomersNotesFromTheList) {
  invoice_of_two_notes();
  customer_note("A", 3, date(1997, 3, 3), "4300003", 500);
  // The customer changed and back on the notes: none of the former customer's is on it.
  term().keys({key::kEnter, key::kEnter, key::kEnter, key::kEnter});
  term().text("4300003");
  term().keys({key::kF6, key::kEsc, key::kF10});  // the pick list left, F10 in the editor
  term().text("S");
  term().keys({key::kF10});
  run_screen();
  const data::AlbaranRecord h = invoice_record("F", 1);
  EXPECT_EQ(h.ENTIDAD, "4300003 ");
  EXPECT_EQ(h.BRUTO, 0);
  EXPECT_EQ(factura_of("A", 1), "");
  EXPECT_EQ(factura_of("A", 2), "");
  expect_links_sound();
}

TEST_F(Invoices, ChangingTheNumberOfAnInvoiceOfNotesTakesItsNotesAlong) {
  invoice_of_two_notes();
  term().keys({key::kEnter, key::kEnter});
  term().text("9");
  term().keys({key::kEnter, key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run_screen();
  EXPECT_EQ(invoices().count(ref("F", 1)), 0u);
  EXPECT_EQ(invoice_record("F", 9).BRUTO, 3000);
  EXPECT_EQ(factura_of("A", 1), ref("F", 9));
  EXPECT_EQ(factura_of("A", 2), ref("F", 9));
  expect_links_sound();
}

TEST_F(Invoices, AnEditThatTakesANoteOffAndAddsItAgainKeepsItOnce) {
  invoice_of_two_notes();
  // Lines: the first note off; to the header and back (the list built again), the note
  // chosen again; saved.
  term().keys({key::kEnter, key::kF6, key::kHome, key::kF4});
  term().text("S");
  term().keys({key::kF5, key::kF6, key::kF3, key::kSpace, key::kDown, key::kSpace, key::kF10,
               key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run_screen();
  EXPECT_EQ(invoice_record("F", 1).BRUTO, 3000);
  EXPECT_EQ(factura_of("A", 1), ref("F", 1));
  expect_links_sound();
}

TEST_F(Invoices, ANewInvoiceDoesNotTakeANoteAnotherInvoiceTookMeanwhile) {
  customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
  customer_note("A", 2, date(1997, 3, 2), "4300001", 2000);
  // Both notes chosen on the screen; then, while the note list waits for a key, another
  // invoice takes A 1 (a hot key stands in for it); then the save.
  InvoiceWork other = notes_invoice("F", 7, "4300001", {note_key("A", 1)});
  ui::JSETKEY(s(), key::kShiftF10, [&](const console::HotKeyContext&) { GRB_FCON(s(), other); });
  new_invoice_header("2", "4300001");
  term().keys({key::kF6, key::kF3, key::kF10, key::kShiftF10, key::kF10});
  term().text("S");
  term().keys({key::kSpace, key::kF10});
  run_screen();
  ui::JSETKEY(s(), key::kShiftF10, {});
  EXPECT_TRUE(ever_shown("El albarán A/1 ya no está pendiente de facturar."));
  EXPECT_TRUE(ever_shown("No se incluye en la factura."));
  EXPECT_EQ(factura_of("A", 1), ref("F", 7));
  EXPECT_EQ(factura_of("A", 2), ref("F", 1));
  const data::AlbaranRecord h = invoice_record("F", 1);
  EXPECT_EQ(h.BRUTO, 2000);
  EXPECT_EQ(h.VARIOS.substr(8, 9), "     2320");  // the instalment follows the net
  expect_links_sound();
}

TEST_F(Invoices, TheTypeFieldTakesOneOrTwoAndListsThemOnF1) {
  InvoiceWork d = new_invoice_work(s());
  term().keys({key::kSpace});
  EXPECT_FALSE(VTIPOFAC(s(), d, "3"));
  EXPECT_TRUE(ever_shown("Tipo de factura no válido"));
  EXPECT_TRUE(ever_shown("Responda 1 ó 2. Pulse <F1> para ver ayuda."));
  EXPECT_TRUE(VTIPOFAC(s(), d, "2"));
  EXPECT_EQ(d.XTIPOFAC, InvoiceType::kOfNotes);
  // F1: the list, the digit typed into the field.
  s().keyboard().stuff({key::kEnter, 1});
  s().keyboard().inkey();
  term().keys({key::kDown, key::kEnter});
  EXPECT_FALSE(VTIPOFAC(s(), d, "2"));
  EXPECT_EQ(s().keyboard().queued(), std::deque<int>{'2'});
  EXPECT_TRUE(ever_shown("2. Factura de alba"));  // in the list's box (10,30)-(15,50)
  EXPECT_EQ(term().keys_left(), 0u);
}

TEST_F(Invoices, TheScreenReopensOnTheInvoiceShownLast) {
  invoice_of_two_notes();
  customer_note("A", 3, date(1997, 3, 3), "4300003", 500);
  InvoiceWork d = notes_invoice("F", 2, "4300003", {note_key("A", 3)});
  GRB_FCON(s(), d);
  term().keys({key::kPgDn, key::kF10});
  run_screen();
  term().keys({key::kF10});
  run_screen();
  EXPECT_TRUE(ever_shown(4, 13, "     2"));
  EXPECT_EQ(base::cp850_glyphs_to_utf8(term().shots().back().text_at(4, 13, 6)), "     2");
}

TEST_F(Invoices, TheSearchByCustomerAndDateFindsTheInvoiceAndPagesByDate) {
  invoice_of_two_notes();
  customer_note("A", 3, date(1997, 3, 3), "4300003", 500);
  InvoiceWork d = notes_invoice("F", 2, "4300003", {note_key("A", 3)});
  GRB_FCON(s(), d);
  term().keys({key::kF7, key::kDown, key::kDown, key::kDown, key::kEnter});
  term().text("4300003");
  term().keys({key::kEnter, key::kF10});
  run_screen();
  EXPECT_EQ(base::cp850_glyphs_to_utf8(term().shots().back().text_at(5, 13, 7)), "4300003");
}

TEST_F(Invoices, WithNoInvoiceTheScreenIsBlankAndEnterAndF4DoNothing) {
  term().keys({key::kEnter, key::kF4, key::kF10});
  run_screen();
  EXPECT_EQ(base::cp850_glyphs_to_utf8(term().shots().at(0).text_at(4, 13, 6)), "     0");
  EXPECT_TRUE(ever_shown(2, 30, "FACTURAS DE CLIENTES"));
}

}  // namespace
}  // namespace sales
