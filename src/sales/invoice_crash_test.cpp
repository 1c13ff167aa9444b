// The saves of the invoice screen and of the generation run killed (SIGKILL, the table
// engine's crash hook) before each of their file-changing calls in turn: a new cash invoice
// with its lines and stock, an invoice of notes edited to another customer (the old notes
// unlinked, the new ones linked), a cash invoice and an invoice of notes deleted, and one
// invoice of a generation run.  After each kill the data directory is opened again and
// every table must be exactly as before the save or as after it, every index sound, every
// article's figures those of its lines.

#include <gtest/gtest.h>

#include "sales/crash_test_support.h"
#include "sales/invoice_generation.h"
#include "sales/invoice_instalments.h"
#include "sales/invoice_links.h"
#include "sales/invoice_test_support.h"
#include "sales/invoices.h"

namespace sales {
namespace {

using testing::Program;

class InvoiceCrash : public testing::CrashTest<testing::InvoiceTest> {
 protected:
  InvoiceCrash() {
    add_note_with_lines(testing::kSupplierNote, "P", 1, date(1997, 2, 20), "4000001",
                        {{"R1", 20, 50}, {"R2", 30, 10}});
    customer_note("A", 1, date(1997, 3, 1), "4300001", 1000);
    customer_note("A", 2, date(1997, 3, 2), "4300001", 2000);
    customer_note("A", 3, date(1997, 3, 3), "4300003", 500);
    customer_note("A", 4, date(1997, 3, 4), "4300004", 700);
    InvoiceWork notes = notes_invoice("F", 1, "4300001", {note_key("A", 1), note_key("A", 2)});
    GRB_FCON(s(), notes);
    InvoiceWork cash = cash_of(s(), 2);
    GRB_FCON(s(), cash);
    take_start();
  }

  // A new cash invoice F/number of 4300002 with two lines in dtemp.
  static InvoiceWork cash_of(ui::Session& s, double number) {
    InvoiceWork d = new_invoice_work(s);
    d.XSERIE = "F";
    d.XNUMALB = number;
    d.XFECHA = base::make_date(1997, 3, 10);
    d.XCUENTA = "4300002";
    d.NUEVO = true;
    d.totals.XPIVA = 16;
    table::WorkArea& t = dtemp_area(s);
    t.zap();
    data::append(t, data::DtempRecord{"R1", "TORNILLO", 3, 100, 0, "S"});
    data::append(t, data::DtempRecord{"R2", "TUERCA", 4, 20, 0, "S"});
    d.totals.XBRUTO = 380;
    return d;
  }
  // The invoice F/number read as the screen reads it.
  static InvoiceWork shown(Program& p, double number) {
    InvoiceWork d = new_invoice_work(p.s);
    table::WorkArea& a = select_albaran(p.s);
    a.set_order(1);
    a.seek(document_key(DocumentKind::kInvoice, "F", number));
    LEE_FCON(p.s, d, true);
    return d;
  }
};

TEST_F(InvoiceCrash, ANewCashInvoiceIsThereWithItsLinesAndStockOrNotAtAll) {
  crash_at_every_point([](Program& p) {
    InvoiceWork d = cash_of(p.s, 3);
    GRB_FCON(p.s, d);
  });
}

TEST_F(InvoiceCrash, AnInvoiceOfNotesGivenAnotherCustomerIsTheOldOrTheNewOne) {
  crash_at_every_point([](Program& p) {
    InvoiceWork d = shown(p, 1);
    d.XCUENTA = "4300003";
    d.XALBSSEL = CARGAPEND(p.s, d).XALBSPEND;
    d.totals.XBRUTO = 500;
    EMIFACIMP(d);
    GRB_FCON(p.s, d);
  });
}

TEST_F(InvoiceCrash, ADeletedInvoiceIsGoneWithItsLinksOrStockOrThereWhole) {
  for (const double number : {1.0, 2.0}) {
    crash_at_every_point([number](Program& p) {
      InvoiceWork d = shown(p, number);
      p.term.text("S");  // the confirmation
      DEL_FCON(p.s, d);
    });
  }
}

TEST_F(InvoiceCrash, AnInvoiceOfAGenerationRunIsThereWithItsLinksOrNotAtAll) {
  crash_at_every_point([](Program& p) {
    GenerationRun run;
    run.first_customer = run.last_customer = "4300004";
    run.series = "F";
    run.next_number = 3;
    run.date = base::make_date(1997, 3, 20);
    run.iva = 16;
    generation_walk(p.s, run, [&](const std::string& customer) {
      InvoiceWork d = new_invoice_work(p.s);
      d.XTIPOFAC = InvoiceType::kOfNotes;
      d.XCUENTA = base::left(customer, 7);
      d.XSERIE = "F";
      d.XNUMALB = run.next_number;
      d.XFECHA = run.date;
      d.NUEVO = true;
      d.XALBSSEL = CARGAPEND(p.s, d).XALBSPEND;
      for (const InvoiceNote& n : d.XALBSSEL) d.totals.XBRUTO += n.base;
      EMIFACIMP(d);
      GRB_FCON(p.s, d);
      return CustomerOutcome::kSaved;
    });
  });
}

}  // namespace
}  // namespace sales
