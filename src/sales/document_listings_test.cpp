// The delivery-note and invoice listings: the three walks against golden files on the
// screen and printer layouts, the series and state filters, the groups of the walk by
// accounts, Esc, the titles, and the menu from the delivery-note screen.

#include "sales/document_listings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "masters/listing_test_support.h"
#include "platform/console/keyboard.h"
#include "printing/print_device.h"
#include "printing/report_engine.h"
#include "sales/delivery_notes.h"
#include "sales/invoice_test_support.h"
#include "sales/invoices.h"
#include "sales/test_support.h"

namespace sales {
namespace {

namespace key = console::key;
using masters::testing::has_row;
using masters::testing::printer_job;
using masters::testing::rows_of;
using masters::testing::screen_job;
using testing::kCustomerNote;
using testing::kInvoice;
using testing::kSupplierNote;

// One header of ALBARAN.
struct Doc {
  DocumentKind kind = DocumentKind::kCustomerNote;
  std::string serie = "A";
  double number = 1;
  base::Date fecha;
  std::string account = "4300001";
  double bruto = 0;
  double dto = 0;
  std::string factura = "";
  std::string recibido = "S";
  std::string tipofac = "";
  std::string ivainc = "N";
  double piva = 16;
  double prec = 0;
};

class DocumentListings : public testing::SalesTest {
 protected:
  DocumentListings() { s().g.S_NOMEMP = "ALMACENES PRUEBA"; }

  uint32_t add(const Doc& d) {
    data::AlbaranRecord h;
    h.TIPOALB = kind_text(d.kind);
    h.SERIE = d.serie;
    h.NUMALB = d.number;
    h.FECHA = d.fecha;
    h.ENTIDAD = d.account;
    h.BRUTO = d.bruto;
    h.DTO = d.dto;
    DocumentTotals t{d.bruto, d.dto, d.piva, d.prec, d.ivainc, 0};
    h.TOTAL = FTOTAL(t);
    h.PIVA = d.piva;
    h.PREC = d.prec;
    h.FACTURA = d.factura;
    h.RECIBIDO = d.recibido;
    h.TIPOFAC = d.tipofac;
    h.IVAINC = d.ivainc;
    return data::append(albaran_area(s()), h);
  }

  // Customer notes of March 1997 (and one of April), a supplier note and an invoice that no
  // customer-note listing shows.
  void notes() {
    add({.serie = "A", .number = 1, .fecha = date(1997, 3, 1), .bruto = 10000, .dto = 5});
    add({.serie = "A", .number = 2, .fecha = date(1997, 3, 2), .account = "4300002",
         .bruto = 2500, .factura = "A/7"});
    add({.serie = "B", .number = 1, .fecha = date(1997, 3, 3), .bruto = 800, .recibido = "N"});
    a3_ = add({.serie = "A", .number = 3, .fecha = date(1997, 3, 5), .bruto = 1234, .dto = 10});
    add({.serie = "C", .number = 1, .fecha = date(1997, 3, 4), .account = "4300002",
         .bruto = 400, .recibido = "N"});
    add({.serie = "A", .number = 4, .fecha = date(1997, 4, 1), .bruto = 99999});
    add({.kind = DocumentKind::kSupplierNote, .serie = "A", .number = 2,
         .fecha = date(1997, 3, 2), .account = "4000001", .bruto = 5000});
    add({.kind = DocumentKind::kInvoice, .serie = "A", .number = 2, .fecha = date(1997, 3, 2),
         .bruto = 7000, .tipofac = "1"});
  }

  // Invoices of March 1997: cash and of notes, one with IVA included and a surcharge.
  void invoices() {
    add({.kind = DocumentKind::kInvoice, .serie = "F", .number = 1, .fecha = date(1997, 3, 1),
         .bruto = 20000, .dto = 2, .tipofac = "1"});
    add({.kind = DocumentKind::kInvoice, .serie = "F", .number = 2, .fecha = date(1997, 3, 3),
         .account = "4300002", .bruto = 11600, .tipofac = "2", .ivainc = "S"});
    add({.kind = DocumentKind::kInvoice, .serie = "F", .number = 3, .fecha = date(1997, 3, 4),
         .bruto = 5000, .tipofac = "2", .prec = 4});
    add({.kind = DocumentKind::kCustomerNote, .serie = "F", .number = 1,
         .fecha = date(1997, 3, 2), .bruto = 123});
  }

  DocumentListing params(DocumentKind kind, int op, std::string_view series = "*",
                         int state = 1) {
    DocumentListing p;
    p.P_TIPO = kind;
    p.P_OP = op;
    p.P_SERIE = kind == DocumentKind::kInvoice ? "F" : "A";
    p.P_SERIES = base::padr(series, 16);
    p.P_NUM1 = 1.0;
    p.P_NUM2 = 3.0;
    p.P_FEC1 = base::Value(date(1997, 3, 1));
    p.P_FEC2 = base::Value(date(1997, 3, 31));
    p.P_CLI1 = "4300001";
    p.P_CLI2 = "4300002";
    p.P_SUBTIPO = static_cast<double>(state);
    return p;
  }

  // The walk of `p` with its layout, as the menu runs it.
  long walk(const DocumentListing& p) {
    if (p.P_TIPO == DocumentKind::kInvoice) {
      FORMATOS(s(), p);
    } else {
      SELLCLI(s(), p);
    }
    switch (p.P_OP) {
      case 1:
        return CONTROLALB(s(), p, doc_, {}, p.P_SERIE.text_or_empty(), p.P_NUM1.number_or_zero(),
                          p.P_NUM2.number_or_zero());
      case 2:
        return CONTROLFEC(s(), p, doc_, {}, p.P_FEC1.date_or_empty(), p.P_FEC2.date_or_empty());
      default:
        return CONTROLCLI(s(), p, doc_, {}, p.P_CLI1.text_or_empty(), p.P_CLI2.text_or_empty(),
                          p.P_FEC1.date_or_empty(), p.P_FEC2.date_or_empty());
    }
  }
  std::string on_screen(const DocumentListing& p) {
    return screen_job(s(), [&] { listed_ = walk(p); });
  }
  std::string on_printer(const DocumentListing& p) {
    return printer_job(s(), [&] { listed_ = walk(p); });
  }
  DocumentWork& working_set(DocumentKind kind) {
    doc_.XTIPOALB = kind;
    return doc_;
  }

  DocumentWork doc_;
  long listed_ = 0;
  uint32_t a3_ = 0;
};

TEST_F(DocumentListings, NotesByNumberOnTheScreen) {
  notes();
  working_set(kCustomerNote);
  const std::string out = on_screen(params(kCustomerNote, 1));
  EXPECT_EQ(listed_, 3);
  masters::testing::expect_golden("src/sales", "notes_by_number_screen.txt", out);
}

TEST_F(DocumentListings, NotesByDateOnThePrinter) {
  notes();
  working_set(kCustomerNote);
  const std::string out = on_printer(params(kCustomerNote, 2));
  EXPECT_EQ(listed_, 5);
  masters::testing::expect_golden("src/sales", "notes_by_date_printer.prn", out);
}

// Filter 4: of 4300001 the delivered notes A/1 and A/3 (B/1 is not delivered); 4300002 has
// only an invoiced note and one not delivered, so it gets no group line and no subtotal.
TEST_F(DocumentListings, NotesByAccountPrintGroupsOnlyForAccountsWithListedNotes) {
  notes();
  working_set(kCustomerNote);
  const std::string out = on_printer(params(kCustomerNote, 3, "*", 4));
  EXPECT_EQ(listed_, 2);
  masters::testing::expect_golden("src/sales", "notes_by_account_printer.prn", out);
  const auto rows = rows_of(out);
  EXPECT_TRUE(has_row(rows, "| *** 4300001 CLIENTE UNO ***"));
  EXPECT_FALSE(has_row(rows, "*** 4300002"));
  int subtotals = 0;
  for (const std::string& r : rows) subtotals += r.find("*** SUBTOTAL ***") != std::string::npos;
  EXPECT_EQ(subtotals, 1);
}

TEST_F(DocumentListings, GroupLinesEachFollowedByTheSubtotalOfTheirAccount) {
  notes();
  working_set(kCustomerNote);
  const auto rows = rows_of(on_screen(params(kCustomerNote, 3)));
  EXPECT_EQ(listed_, 5);
  // Each group line, its notes, then its subtotal block before the next group line.
  std::vector<std::string> order;
  for (const std::string& r : rows) {
    if (r.find("| *** ") == 0) order.push_back(r.substr(6, 7));
    if (r.find("*** SUBTOTAL ***") != std::string::npos) order.push_back("sub " + r);
  }
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], "4300001");
  EXPECT_EQ(order[2], "4300002");
  // 4300001: A/1 9500 + B/1 800 + A/3 1111 of base; 4300002: 2500 + 400.
  EXPECT_NE(order[1].find("11411"), std::string::npos) << order[1];
  EXPECT_NE(order[3].find("2900"), std::string::npos) << order[3];
}

// On the spreadsheet device each account's notes come under a row of their own that names
// the group, and its subtotal after them.
TEST_F(DocumentListings, GroupsMarkedInTheSpreadsheet) {
  notes();
  working_set(kCustomerNote);
  s().g.I_DISPO = 5;  // after the screen, no printers, PDF: the spreadsheet
  printing::open_file_device(s(), printing::FileDevice::kSpreadsheet, {});
  walk(params(kCustomerNote, 3));
  term().timeout();  // nothing typed during the listing
  term().key(key::kEnter);  // the box that says where the file went
  printing::close_output(s());
  std::string csv;
  for (const auto& e : std::filesystem::directory_iterator(s().data_dir() / "csv"))
    csv = masters::testing::file_bytes(e.path());
  std::vector<std::string> marks;
  for (size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2)) {
    const size_t next = csv.find(';', at + 2);
    if (next != std::string::npos) marks.push_back(csv.substr(at + 2, next - at - 2));
  }
  EXPECT_EQ(marks, (std::vector<std::string>{"GRUPO", "", "", "", "SUBTOTAL", "GRUPO", "", "",
                                             "SUBTOTAL", "TOTAL"}))
      << csv;
  EXPECT_NE(csv.find("GRUPO;4300001 CLIENTE UNO"), std::string::npos) << csv;
}

// The walk's progress: the message line names each note, listed or not.
TEST_F(DocumentListings, ProgressOnTheMessageLine) {
  notes();
  working_set(kCustomerNote);
  on_screen(params(kCustomerNote, 2, "*", 2));  // only A/2 listed; A/3 is the last one read
  EXPECT_EQ(listed_, 1);
  EXPECT_EQ(row(0).substr(0, 12), "Albarán A3 ");
}

// On the terminal the walk is seen moving: the screen goes out while it works (at most every
// 100 ms; here the clock moves 40 ms at each look), each time naming the note under way.
TEST_F(DocumentListings, ProgressIsSeenWhileTheWalkRuns) {
  notes();
  working_set(kCustomerNote);
  console::Console::TimePoint now{};
  s().console().set_clock([&now] { return now += std::chrono::milliseconds(40); });
  s().console().set_progress(true);
  const size_t before = term().shots().size();
  on_screen(params(kCustomerNote, 2));
  // Each screen sent names a note; none shows the message line emptied.
  std::vector<std::string> seen;
  for (size_t i = before; i < term().shots().size(); ++i)
    seen.push_back(base::cp850_glyphs_to_utf8(term().shots()[i].text_at(0, 0, 11)));
  EXPECT_GE(seen.size(), 3u);
  for (const std::string& r : seen) EXPECT_EQ(r.rfind("Albarán ", 0), 0u) << r;
}

TEST_F(DocumentListings, SeriesFilterBlankListsNothingStarEverySeriesLettersTheirSeries) {
  notes();
  working_set(kCustomerNote);
  struct Case {
    const char* filter;
    long listed;
    std::vector<const char*> shown, not_shown;
  };
  const std::vector<Case> cases = {
      {"", 0, {}, {"A/     1", "B/     1", "C/     1"}},
      {"*", 5, {"A/     1", "A/     2", "A/     3", "B/     1", "C/     1"}, {"A/     4"}},
      {"AB", 4, {"A/     1", "A/     3", "B/     1"}, {"C/     1"}},
      {"C", 1, {"C/     1"}, {"A/     1", "B/     1"}},
  };
  for (const Case& c : cases) {
    const auto rows = rows_of(on_screen(params(kCustomerNote, 2, c.filter)));
    EXPECT_EQ(listed_, c.listed) << c.filter;
    for (const char* t : c.shown) EXPECT_TRUE(has_row(rows, t)) << c.filter << " " << t;
    for (const char* t : c.not_shown) EXPECT_FALSE(has_row(rows, t)) << c.filter << " " << t;
    EXPECT_TRUE(has_row(rows, "*** TOTALES ***")) << c.filter;
  }
}

TEST_F(DocumentListings, StateFilters) {
  notes();
  working_set(kCustomerNote);
  struct Case {
    int state;
    std::vector<const char*> listed;
  };
  const std::vector<Case> cases = {
      {1, {"A/     1", "A/     2", "B/     1", "C/     1", "A/     3"}},
      {2, {"A/     2"}},
      {3, {"B/     1", "C/     1"}},
      {4, {"A/     1", "A/     3"}},
  };
  for (const Case& c : cases) {
    const auto rows = rows_of(on_screen(params(kCustomerNote, 2, "*", c.state)));
    std::vector<std::string> found;
    for (const std::string& r : rows)
      if (r.size() > 10 && r[0] == '|' && r[2] == '/') found.push_back(r.substr(1, 8));
    std::vector<std::string> want(c.listed.begin(), c.listed.end());
    EXPECT_EQ(found, want) << "state " << c.state;
  }
}

// Two keys other than Esc are dropped, the third (Esc) stops the walk after two notes; the
// totals of those two are still printed.
TEST_F(DocumentListings, EscStopsTheWalkAndTheTotalsArePrinted) {
  notes();
  working_set(kCustomerNote);
  term().text("xy");
  term().key(key::kEsc);
  const auto rows = rows_of(on_screen(params(kCustomerNote, 2)));
  EXPECT_EQ(listed_, 2);
  EXPECT_TRUE(has_row(rows, "A/     2"));
  EXPECT_FALSE(has_row(rows, "B/     1"));
  // 9500 + 2500 of base.
  bool totals = false;
  for (const std::string& r : rows)
    if (r.find("*** TOTALES ***") != std::string::npos) totals = r.find("12000") != std::string::npos;
  EXPECT_TRUE(totals);
  EXPECT_EQ(term().keys_left(), 0u);
}

TEST_F(DocumentListings, EscStopsTheWalkByAccountsAfterTheSubtotalOfItsAccount) {
  notes();
  working_set(kCustomerNote);
  term().text("x");
  term().key(key::kEsc);
  const auto rows = rows_of(on_screen(params(kCustomerNote, 3)));
  EXPECT_EQ(listed_, 1);
  EXPECT_TRUE(has_row(rows, "*** SUBTOTAL ***"));
  EXPECT_TRUE(has_row(rows, "*** TOTALES ***"));
  EXPECT_FALSE(has_row(rows, "*** 4300002"));
}

// The screen's own read: afterwards the working set and the remembered note are the last
// note listed.
TEST_F(DocumentListings, TheLastNoteListedIsTheScreensDocument) {
  notes();
  DocumentWork& d = working_set(kCustomerNote);
  on_printer(params(kCustomerNote, 2, "A"));
  EXPECT_EQ(d.NUMREC, a3_);
  EXPECT_EQ(d.XNUMALB, 3);
  EXPECT_EQ(remembered_notes(s()).last_record[kCustomerNote], a3_);
}

TEST_F(DocumentListings, SupplierNotesListOnlySupplierNotes) {
  notes();
  working_set(kSupplierNote);
  DocumentListing p = params(kSupplierNote, 3);
  p.P_CLI1 = "4000000";
  p.P_CLI2 = "4999999";
  const auto rows = rows_of(on_screen(p));
  EXPECT_EQ(listed_, 1);
  EXPECT_TRUE(has_row(rows, "LISTADO DE ALBARANES DE PROVEEDORES (ORDENADO POR ENTIDAD/FECHA)"));
  EXPECT_TRUE(has_row(rows, "DEL PROVEEDOR [4000000] HASTA [4999999]"));
  EXPECT_TRUE(has_row(rows, "| ALBARAN | FECHA  |        PROVEEDOR       |"));
  EXPECT_TRUE(has_row(rows, "| *** 4000001 PROVEEDOR UNO ***"));
}

TEST_F(DocumentListings, Titles) {
  struct Case {
    DocumentKind kind;
    int op, state;
    std::array<const char*, 4> titles;
  };
  const std::vector<Case> cases = {
      {kCustomerNote, 1, 1,
       {"LISTADO DE ALBARANES DE CLIENTES (ORDENADO POR Nº ALBARAN)",
        "SERIE: A DEL ALBARAN [1] AL [3]", "", ""}},
      {kCustomerNote, 2, 2,
       {"LISTADO DE ALBARANES DE CLIENTES (POR FECHA ALBARAN)",
        "SERIE: A DEL DIA 01-03-97] AL [31-03-97]", "", "  (ALBARANES FACTURADOS)"}},
      {kCustomerNote, 3, 3,
       {"LISTADO DE ALBARANES DE CLIENTES (ORDENADO POR ENTIDAD/FECHA)",
        "SERIE: A DEL DIA 01-03-97] AL [31-03-97]", "DEL CLIENTE [4300001] HASTA [4300002]",
        "  (ALBARANES PENDIENTES DE SERVIR)"}},
      {kSupplierNote, 1, 4,
       {"LISTADO DE ALBARANES DE PROVEEDORES (ORDENADO POR Nº ALBARAN)",
        "SERIE: A DEL ALBARAN [1] AL [3]", "", "  (ALBARANES SERVIDOS PENDIENTES DE FACTURAR)"}},
      {kInvoice, 1, 1,
       {"LISTADO DE FACTURAS DE CLIENTES (ORDENADO POR Nº FACTURA)",
        "SERIE: F DEL FACTURA [1] AL [3]", "", "  (FACTURAS CONTADO SOLO)"}},
      {kInvoice, 2, 2,
       {"LISTADO DE FACTURAS DE CLIENTES (POR FECHA FACTURA)",
        "SERIES: F DEL DIA 01-03-97] AL [31-03-97]", "", "  (FACTURAS ALBARANES SOLO)"}},
      {kInvoice, 3, 3,
       {"LISTADO DE FACTURAS DE CLIENTES (ORDENADO POR ENTIDAD/FECHA)",
        "SERIES: F DEL DIA 01-03-97] AL [31-03-97]", "DEL CLIENTE [4300001] HASTA [4300002]",
        "  (FACTURAS DE CUALQUIER TIPO, INDISTINTAMENTE) "}},
  };
  for (const Case& c : cases) {
    const DocumentListing p = params(c.kind, c.op, "*", c.state);
    if (c.kind == kInvoice) {
      FORMATOS(s(), p);
    } else {
      SELLCLI(s(), p);
    }
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(base::cp850_to_utf8(s().g.TITULO[i]), c.titles[i]) << c.op << " title " << i + 1;
  }
}

TEST_F(DocumentListings, InvoicesByNumberOnTheScreen) {
  invoices();
  working_set(kInvoice);
  const std::string out = on_screen(params(kInvoice, 1, "*", 3));
  EXPECT_EQ(listed_, 3);
  masters::testing::expect_golden("src/sales", "invoices_by_number_screen.txt", out);
}

TEST_F(DocumentListings, InvoicesByAccountOnThePrinter) {
  invoices();
  working_set(kInvoice);
  const std::string out = on_printer(params(kInvoice, 3, "*", 3));
  EXPECT_EQ(listed_, 3);
  masters::testing::expect_golden("src/sales", "invoices_by_account_printer.prn", out);
}

TEST_F(DocumentListings, InvoiceTypeFilter) {
  invoices();
  working_set(kInvoice);
  for (const auto& [state, listed] : {std::pair{1, 1L}, std::pair{2, 2L}, std::pair{3, 3L}}) {
    on_screen(params(kInvoice, 2, "*", state));
    EXPECT_EQ(listed_, listed) << "state " << state;
  }
}

// F2 on the customer notes: the walk by dates chosen in the menu, a state refused and then
// typed again, the listing to the printer, Esc back to the screen, which shows the last note
// the listing read.
TEST_F(DocumentListings, FromTheDeliveryNoteScreen) {
  notes();
  masters::testing::define_printer(s(), 60);
  s().tables().select(data::kAreaAlbaran);
  term().keys({key::kF2});
  term().text("2");              // 2. Listar albaranes entre fechas
  term().text("AB");             // the series filter
  term().keys({key::kEnter});
  term().text("010397");         // from
  term().text("310397");         // to
  term().text("7");              // refused: 1 to 4
  term().keys({key::kBackspace});
  term().text("4");
  term().keys({key::kF10});
  term().keys({key::kDown, key::kEnter});  // the printer
  term().timeout();                        // nothing typed while the listing runs
  term().keys({key::kEnter});              // the box that names the printer's file
  term().keys({key::kEsc});                // the menu: back to the screen
  term().keys({key::kPgUp});               // in the screen's order, by number
  term().keys({key::kF10});
  delivery_note_screen(s(), kCustomerNote);
  const auto rows = rows_of(masters::testing::file_bytes(s().data_dir() / "lpt1.prn"));
  EXPECT_TRUE(has_row(rows, "LISTADO DE ALBARANES DE CLIENTES (POR FECHA ALBARAN)"));
  EXPECT_TRUE(has_row(rows, "  (ALBARANES SERVIDOS PENDIENTES DE FACTURAR)"));
  EXPECT_TRUE(has_row(rows, "|A/     1|01-03-97|4300001 CLIENTE UNO"));
  EXPECT_TRUE(has_row(rows, "|A/     3|05-03-97|"));
  EXPECT_FALSE(has_row(rows, "B/     1"));
  EXPECT_TRUE(ever_shown(2, 29, "LISTADOS DE ALBARANES"));
  EXPECT_TRUE(ever_shown(24, 0, "Seleccion opción. Pulse <ESC> para volver a edición de albaranes."));
  EXPECT_TRUE(ever_shown(13, 5, "Albaranes a Incluir:"));
  // The screen afterwards: note A/3, the last one read; before it by number, A/2 (by date it
  // would be C/1).
  EXPECT_TRUE(ever_shown(3, 11, "A/     3"));
  EXPECT_EQ(at(3, 11, 1), "A");
  EXPECT_EQ(at(3, 13, 6), "     2");
}

// F2 on the invoice screen: the listing by numbers chosen in the menu, to the printer, Esc
// back to the screen, which shows the last invoice the listing read.
class InvoiceScreenListing : public testing::InvoiceTest {};

TEST_F(InvoiceScreenListing, FromTheInvoiceScreen) {
  for (const auto& [number, account, type, total] :
       {std::tuple{1.0, "4300001", "1", 1000.0}, std::tuple{2.0, "4300003", "2", 2500.0},
        std::tuple{3.0, "4300001", "1", 300.0}}) {
    data::AlbaranRecord h;
    h.TIPOALB = "4";
    h.SERIE = "F";
    h.NUMALB = number;
    h.FECHA = date(1997, 3, static_cast<int>(number));
    h.ENTIDAD = account;
    h.TIPOFAC = type;
    h.BRUTO = h.TOTAL = total;
    h.PIVA = 16;
    h.IVAINC = "N";
    data::append(albaran_area(s()), h);
  }
  masters::testing::define_printer(s(), 60);
  term().keys({key::kF2});
  term().text("1");              // 1. Listar facturas entre números
  term().text("F");              // the series
  term().text("1");
  term().keys({key::kEnter});
  term().text("2");
  term().keys({key::kEnter});
  term().text("3");              // both types: the last field, the form ends
  term().keys({key::kDown, key::kEnter});  // the printer
  term().timeout();
  term().keys({key::kEnter});  // the box that names the printer's file
  term().keys({key::kEsc, key::kF10});
  run_screen();
  const auto rows = rows_of(masters::testing::file_bytes(s().data_dir() / "lpt1.prn"));
  EXPECT_TRUE(has_row(rows, "LISTADO DE FACTURAS DE CLIENTES (ORDENADO POR Nº FACTURA)"));
  EXPECT_TRUE(has_row(rows, "SERIE: F DEL FACTURA [1] AL [2]"));
  EXPECT_TRUE(has_row(rows, "|F/     1 |01-03-97|4300001 CLIENTE UNO"));
  EXPECT_TRUE(has_row(rows, "|F/     2 |02-03-97|4300003 CLIENTE TRES"));
  EXPECT_FALSE(has_row(rows, "F/     3"));
  EXPECT_TRUE(ever_shown(2, 30, "LISTADOS DE FACTURAS"));
  EXPECT_TRUE(ever_shown(24, 0, "Seleccione los parámetros o pulse <ESC> para cancelar."));
  // The screen afterwards: invoice F/2, the last one read.
  EXPECT_EQ(at(4, 11, 1), "F");
  EXPECT_EQ(at(4, 13, 6), "     2");
}

}  // namespace
}  // namespace sales
