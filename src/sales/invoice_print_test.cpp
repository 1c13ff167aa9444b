// Printing invoices: the template variables of both types (the one-off customer, the charge
// XNET2/XNET3, the instalments), F8 on the invoice screen on a file printer with a format of
// each type, and the batch printing by dates of one series and type.

#include "sales/invoice_print.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/open_tables.h"
#include "printing/formats.h"
#include "printing/printers.h"
#include "printing/test_support.h"
#include "sales/invoice_instalments.h"
#include "sales/invoice_test_support.h"

namespace sales {
namespace {

namespace key = console::key;
using testing::InvoiceTest;
using testing::Line;

class InvoicePrinting : public InvoiceTest {
 protected:
  void add_format(std::string_view tipo, std::string_view text, int lineas) {
    printing::testing::add_format(s(), "FACTURA", tipo, lineas, text);
    printing::CARGFORM(s());
  }
  void add_printer() { printing::testing::add_file_printer(s(), "factura.prn"); }
  std::string printed() {
    std::ifstream in(s().data_dir() / "factura.prn", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A cash invoice of `series`/`number` with two lines, for the default customer with a
  // one-off name when `one_off`.
  InvoiceWork cash_invoice(std::string_view series, double number, base::Date when,
                           bool one_off) {
    InvoiceWork d = new_invoice_work(s());
    d.XSERIE = std::string(series);
    d.XNUMALB = number;
    d.XFECHA = when;
    d.XCUENTA = "4300004";
    d.XTIPOFAC = InvoiceType::kCash;
    d.NUEVO = true;
    d.totals.XPIVA = 16;
    if (one_off) {
      d.XNOM = "JUAN PEREZ";
      d.XDIR = "CALLE REAL 5";
      d.XLOC = "GETAFE";
      d.XPRO = "MADRID";
      d.XCIF = "12345678Z";
    }
    fill_dtemp({{"R1", 2, 100}, {"R2", 5, 20}});
    d.totals.XBRUTO = 300;
    GRB_FCON(s(), d);
    return d;
  }
  // The invoice of record `recno` read as IMPFACT reads it.
  TemplateValues variables_of(uint32_t recno) {
    select_albaran(s()).go_to(recno);
    InvoiceWork d = new_invoice_work(s());
    LEE_FCON(s(), d, false);
    return invoice_variables(s(), d);
  }
};

TEST_F(InvoicePrinting, ACashInvoiceWithAOneOffNamePrintsItAndNoPaymentTerms) {
  s().g.S_DEFCLI = "4300004";
  const InvoiceWork d = cash_invoice("F", 1, date(1997, 3, 20), true);
  const TemplateValues v = variables_of(d.NUMREC);
  const std::map<std::string, std::string> want = {
      {"XCUE", "4300004"}, {"XNOM", "JUAN PEREZ"}, {"XDIR", "CALLE REAL 5"},
      {"XLOC", "GETAFE"},  {"XPRO", "MADRID"},     {"XCIF", "12345678Z"},
      {"XCYP", "MADRID"},  {"XCYL", "GETAFE"},     {"XFPA", ""},
      {"XFAC", "F/1"},     {"XALB", "F/1"},        {"XFEC", "20-03-97"},
      {"XTOT", "300"},     {"XIVA", "48"},         {"XNET", "348"},
      {"XTNET", "TRESCIENTAS CUARENTA Y OCHO"},    {"XNET2", "127"},
      {"XNET3", "475"},    {"XTIM", "0"},          {"XDCO", "0"}};
  for (const auto& [name, value] : want) EXPECT_EQ(v.at(name), value) << name;
  // Without a one-off name: the customer's own data and terms.
  const InvoiceWork own = cash_invoice("F", 2, date(1997, 3, 20), false);
  const TemplateValues w = variables_of(own.NUMREC);
  EXPECT_EQ(w.at("XNOM"), "CLIENTE CUATRO");
  EXPECT_EQ(w.at("XFPA"), "GIRO 30");
  EXPECT_EQ(w.at("XCYL"), "28001 VILLA");

  // F8 on the screen: the cash format, the lines of the invoice.
  add_format("3",
             "{FAC} {NOM        }{FPA    }|\r\n"
             "@INI_DESG\r\n@{REF} { CAN} { PRE}\r\n\r\n@FIN_DESG\r\n"
             "{ NET} {TNET                        }",
             6);
  add_format("4", "OTRO", 6);  // of the other type: not offered
  add_printer();
  select_albaran(s()).go_to(d.NUMREC);
  remembered_invoice(s()).last_record = d.NUMREC;
  term().keys({key::kF8, key::kDown, key::kEnter});
  term().keys({key::kEnter, key::kF10});  // the box that names the printer's file
  run_screen();
  EXPECT_EQ(printed(),
            "\x12"
            "F/1   JUAN PEREZ            |\r\n"
            "R1         2    200\r\n"
            "R2         5    100\r\n"
            "\r\n"
            "\r\n"
            "   348 TRESCIENTAS CUARENTA Y OCHO   \r\n"
            "\x12\x12");
}

TEST_F(InvoicePrinting, AnInvoiceOfNotesPrintsItsNotesTheAmountInWordsAndTheInstalments) {
  customer_note("A", 1, date(1997, 3, 1), "4300003", 6000);
  customer_note("A", 2, date(1997, 3, 2), "4300003", 4000);
  InvoiceWork d = notes_invoice("F", 3, "4300003", {note_key("A", 1), note_key("A", 2)});
  d.totals.XPIVA = 16;  // net 11,600
  d.instalments = {{{0, 33}, {30, 33}, {60, 33}, {90, 0}}};
  d.XDIA1 = 5;
  d.XDIA2 = 25;
  EMIFACIMP(d);
  EMIFACFEC(d);
  GRB_FCON(s(), d);
  const TemplateValues v = variables_of(d.NUMREC);
  const std::map<std::string, std::string> want = {
      {"XFAC", "F/3"},        {"XNET", "11.600"},     {"XNET2", "183"},
      {"XNET3", "11.783"},    {"XVEN1", "25-03-97"},  {"XVEN2", "25-04-97"},
      {"XVEN3", "25-05-97"},  {"XVEN4", ""},          {"XIMP1", "3.866"},
      {"XIMP2", "3.867"},     {"XIMP3", "3.867"},     {"XIMP4", ""},
      {"XVENS", "25-03-97, 25-04-97, 25-05-97"},
      {"XTNET", "ONCE MIL SEISCIENTAS"}};
  for (const auto& [name, value] : want) EXPECT_EQ(v.at(name), value) << name;

  add_format("4",
             "{FAC} {NOM         }\r\n"
             "@INI_DESG\r\n#{ALBF} { TOTF}\r\n\r\n\r\n@FIN_DESG\r\n"
             "{VEN1  } { IMP1}/{VEN2  } { IMP2}/{VEN3  } { IMP3}\r\n"
             "{TNET                 }",
             8);
  add_printer();
  select_albaran(s()).go_to(d.NUMREC);
  remembered_invoice(s()).last_record = d.NUMREC;
  term().keys({key::kF8, key::kDown, key::kEnter});
  term().keys({key::kEnter, key::kF10});  // the box that names the printer's file
  run_screen();
  EXPECT_EQ(printed(),
            "\x12"
            "F/3   CLIENTE TRES  \r\n"
            "A/1      6.000\r\n"
            "\r\n"
            "A/2      4.000\r\n"
            "\r\n"
            "\r\n"
            "25-03-97   3.866/25-04-97   3.867/25-05-97   3.867\r\n"
            "ONCE MIL SEISCIENTAS   \r\n"
            "\x12\x12");
}

TEST_F(InvoicePrinting, ABatchByDatesPrintsOnlyTheInvoicesOfTheGivenSeriesAndType) {
  cash_invoice("F", 1, date(1997, 3, 1), false);
  cash_invoice("G", 2, date(1997, 3, 2), false);  // another series
  cash_invoice("F", 4, date(1997, 3, 10), false);  // after the last date
  cash_invoice("F", 5, date(1997, 3, 3), false);
  customer_note("A", 1, date(1997, 3, 1), "4300003", 600);
  InvoiceWork notes = notes_invoice("F", 3, "4300003", {note_key("A", 1)});
  notes.XFECHA = date(1997, 3, 2);
  GRB_FCON(s(), notes);  // another type
  InvoiceBatch b;
  b.option = 2;
  b.series = "F";
  b.first_date = date(1997, 3, 1);
  b.last_date = date(1997, 3, 5);
  b.type = InvoiceType::kCash;
  std::vector<std::string> seen;
  batch_walk(s(), b, [&] {
    const data::AlbaranRecord h = data::read<data::AlbaranRecord>(albaran_area(s()));
    seen.push_back(base::rtrim(invoice_reference(h.SERIE, h.NUMALB)));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{ref("F", 1), ref("F", 5)}));
  // By numbers, series F, of notes: the third alone; by customers: the first customer only.
  b.option = 1;
  b.first_number = 1;
  b.last_number = 5;
  b.type = InvoiceType::kOfNotes;
  seen.clear();
  batch_walk(s(), b, [&] { seen.push_back("x"); });
  EXPECT_EQ(seen.size(), 1u);

  // Through the screen: option 2, series F, the dates, type 1, the printer.
  add_format("3", "{FAC }{FEC    }", 1);
  add_printer();
  term().keys({key::kDown, key::kEnter});
  term().text("F");
  term().text("010397");
  term().text("050397");
  term().text("1");
  term().keys({key::kDown, key::kEnter});  // the printer
  // F2, typed ahead while the invoices print, closes the box that names the printer's file
  // (an Esc typed ahead would stop the printing); Esc leaves the menu.
  term().keys({key::kF2, key::kEsc});
  ASSERT_NO_THROW(EMI_FCON(s())) << "the screen wanted more keys";
  EXPECT_EQ(term().keys_left(), 0u);
  EXPECT_TRUE(ever_shown("EMISION DE FACTURAS DE CLIENTES DE "));
  // Each invoice a page of one line ended by its advance to the next form.
  EXPECT_EQ(printed(), "\x12" "F/1   01-03-97 \r\n" "\x12" "F/5   03-03-97 \r\n" "\x12\x12");
}

}  // namespace
}  // namespace sales
