// The movement listings: the default dates, the type and pending filters, where each type
// of movement prints in each listing and layout, the groups and their pages and totals, the
// ranges read through the index, Esc in a listing, and the listing screen run with keys to
// a file printer and to the spreadsheet.

#include "stock/movement_listings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console/keyboard.h"
#include "stock/journal.h"
#include "stock/test_support.h"

namespace stock {
namespace {

namespace key = console::key;
using testing::kCustomerNote;
using testing::kInventory;
using testing::kInvoice;
using testing::kSupplierNote;
using testing::Movement;

// The cells of a printed line between its rules, blanks around them removed.
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::string cell;
  bool open = false;
  for (char ch : line) {
    if (ch == '|') {
      if (open) out.push_back(base::alltrim(cell));
      cell.clear();
      open = true;
    } else {
      cell += ch;
    }
  }
  return out;
}

class Listings : public testing::StockTest {
 protected:
  ListingConditions conditions(int order) {
    ListingConditions c = default_conditions(s());
    c.P_ORDEN = order;
    return c;
  }
  // The detail line of document `doc` ("A/1") in the listing: its cells, empty when none.
  static std::vector<std::string> line_of(const std::vector<std::string>& lines,
                                          std::string_view doc) {
    for (const std::string& l : lines) {
      const std::vector<std::string> c = cells(l);
      if (!c.empty() && c[0] == doc) return c;
    }
    return {};
  }
  void run_screen() {
    ASSERT_NO_THROW(LIS_MOVI(s())) << "the listing screen wanted more keys";
    EXPECT_EQ(term().keys_left(), 0u);
  }
};

TEST_F(Listings, TheDefaultDatesAreTheFirstAndLastDayOfTheWindowOfTwoDigitYears) {
  const int year = base::current_year();
  const ListingConditions c = default_conditions(s());
  EXPECT_EQ(c.P_FEC1, date(year - 50, 1, 1));
  EXPECT_EQ(c.P_FEC2, date(year + 49, 12, 31));
  // Typed back as they are shown, they are the same dates.
  EXPECT_EQ(base::ctod(base::dtoc(c.P_FEC1)), c.P_FEC1);
  EXPECT_EQ(base::ctod(base::dtoc(c.P_FEC2)), c.P_FEC2);
  // The texts "01-01-01" and "01-01-99" read in the window make no range at all.
  EXPECT_GT(base::ctod("01-01-01"), base::ctod("01-01-99"));
  EXPECT_EQ(c.P_REF1, std::string(15, ' '));
  EXPECT_EQ(c.P_REF2, std::string(15, 'Z'));
  EXPECT_EQ(c.P_CLI1, "       ");
  EXPECT_EQ(c.P_CLI2, "9999999");
  EXPECT_EQ(c.P_FILTROTI, "1247");
  EXPECT_EQ(c.P_SOLOPEND, "T");
  EXPECT_EQ(c.P_FECHABAL, s().g.S_FECHAHOY);

  // Every date of the window lists with the defaults; a date before it does not.
  add_movement({kCustomerNote, "A", 1, date(year - 50, 1, 1), "R1"});
  add_movement({kCustomerNote, "A", 2, date(year + 49, 12, 31), "R1"});
  add_movement({kCustomerNote, "A", 3, date(year - 51, 12, 31), "R1"});
  const auto lines = listing(conditions(2), true);
  EXPECT_FALSE(line_of(lines, "A/1").empty());
  EXPECT_FALSE(line_of(lines, "A/2").empty());
  EXPECT_TRUE(line_of(lines, "A/3").empty());
}

TEST_F(Listings, ThePendingChoiceAndTheTypeFilter) {
  struct Case {
    const char* choice;
    const char* types;
    const char* passing;  // the lines that pass, by their document number
  };
  // Lines: 1 received (doc 1), 1 pending (2), 2 delivered (3), 2 pending (4), invoice (5),
  // inventory (6), a type no listing knows (7).
  const std::vector<Movement> lines = {
      {kSupplierNote, "A", 1, date(1997, 3, 1), "R1", 1, 0, "S"},
      {kSupplierNote, "A", 2, date(1997, 3, 1), "R1", 1, 0, "N"},
      {kCustomerNote, "A", 3, date(1997, 3, 1), "R1", 1, 0, "S"},
      {kCustomerNote, "A", 4, date(1997, 3, 1), "R1", 1, 0, "N"},
      {kInvoice, "A", 5, date(1997, 3, 1), "R1", 1, 0, "N"},
      {kInventory, "A", 6, date(1997, 3, 1), "R1", 1, 0, "N"},
      {static_cast<data::DocumentKind>('3'), "A", 7, date(1997, 3, 1), "R1"},
  };
  const std::vector<Case> cases = {
      {"T", "1247", "123456"}, {"P", "1247", "2456"}, {"R", "1247", "1356"},
      {"T", "12", "1234"},     {"P", "27", "46"},     {"T", "", ""},
      {"T", "3", ""},
  };
  for (const Case& c : cases) {
    ListingConditions cond = default_conditions(s());
    cond.P_SOLOPEND = c.choice;
    cond.XFILTRO = c.types;
    std::string passing;
    for (const Movement& m : lines) {
      data::DesgloseRecord l;
      l.TIPO = sales::kind_text(m.kind);
      l.RECIBIDO = m.received;
      if (FALM_TIPO(cond, l)) passing += std::to_string(static_cast<int>(m.number));
    }
    EXPECT_EQ(passing, c.passing) << c.choice << " " << c.types;
  }
  // FILTROREC alone lets every type but 1 and 2 through.
  ListingConditions pending = default_conditions(s());
  pending.P_SOLOPEND = "P";
  data::DesgloseRecord invoice;
  invoice.TIPO = "4";
  invoice.RECIBIDO = "S";
  EXPECT_TRUE(FILTROREC(pending, invoice));

  // In a listing by date: with "P" the pending supplier and customer lines, the invoice and
  // the inventory.
  for (const Movement& m : lines) add_movement(m);
  ListingConditions by_date = conditions(2);
  by_date.P_SOLOPEND = "P";
  const auto printed = listing(by_date, true);
  for (const char* doc : {"A/2", "A/4", "A/5", "A/6"}) EXPECT_FALSE(line_of(printed, doc).empty()) << doc;
  for (const char* doc : {"A/1", "A/3", "A/7"}) EXPECT_TRUE(line_of(printed, doc).empty()) << doc;
}

TEST_F(Listings, ByReferenceEachTypePrintsInItsColumnsOnBothLayouts) {
  add_movement({kSupplierNote, "A", 1, date(1997, 3, 1), "R1", 10, 50, "S"});   // 500
  add_movement({kSupplierNote, "A", 2, date(1997, 3, 2), "R1", 4, 50, "N"});    // 200
  add_movement({kCustomerNote, "A", 3, date(1997, 3, 3), "R1", 3, 100, "S"});   // 300
  add_movement({kCustomerNote, "A", 4, date(1997, 3, 4), "R1", 2, 100, "N"});   // 200
  add_movement({kInvoice, "A", 5, date(1997, 3, 5), "R1", 1, 100, "S"});        // 100
  add_movement({kInventory, "A", 6, date(1997, 3, 6), "R1", 7, 0, "S"});
  // Wide: document, type, date, units in, pending in, out, pending out, amount in, pending
  // in, out, pending out.
  const auto wide = listing(conditions(1), false);
  using Cells = std::vector<std::string>;
  EXPECT_EQ(line_of(wide, "A/1"), (Cells{"A/1", "1", "01-03-97", "10,0", "0,0", "0,0", "0,0",
                                          "500", "0", "0", "0"}));
  EXPECT_EQ(line_of(wide, "A/2"), (Cells{"A/2", "1", "02-03-97", "0,0", "4,0", "0,0", "0,0",
                                          "0", "200", "0", "0"}));
  EXPECT_EQ(line_of(wide, "A/3"), (Cells{"A/3", "2", "03-03-97", "0,0", "0,0", "3,0", "0,0",
                                          "0", "0", "300", "0"}));
  EXPECT_EQ(line_of(wide, "A/4"), (Cells{"A/4", "2", "04-03-97", "0,0", "0,0", "0,0", "2,0",
                                          "0", "0", "0", "200"}));
  EXPECT_EQ(line_of(wide, "A/5"), (Cells{"A/5", "4", "05-03-97", "0,0", "0,0", "1,0", "0,0",
                                          "0", "0", "100", "0"}));
  EXPECT_EQ(line_of(wide, "A/6"), (Cells{"A/6", "7", "06-03-97", "7,0", "0,0", "0,0", "0,0",
                                          "0", "0", "0", "0"}));
  EXPECT_EQ(count(wide, "*** TOTALES ***"), 1);
  // Narrow: units as wide, then the amount in and the amount out; the amounts pending have
  // no column there.
  const auto narrow = listing(conditions(1), true);
  EXPECT_EQ(line_of(narrow, "A/1"), (Cells{"A/1", "1", "01-03-97", "10,0", "0,0", "0,0", "0,0", "500", "0"}));
  EXPECT_EQ(line_of(narrow, "A/2"), (Cells{"A/2", "1", "02-03-97", "0,0", "4,0", "0,0", "0,0", "0", "0"}));
  EXPECT_EQ(line_of(narrow, "A/3"), (Cells{"A/3", "2", "03-03-97", "0,0", "0,0", "3,0", "0,0", "0", "300"}));
  EXPECT_EQ(line_of(narrow, "A/4"), (Cells{"A/4", "2", "04-03-97", "0,0", "0,0", "0,0", "2,0", "0", "0"}));
  EXPECT_EQ(line_of(narrow, "A/5"), (Cells{"A/5", "4", "05-03-97", "0,0", "0,0", "1,0", "0,0", "0", "100"}));
  const auto total = holding(narrow, "*** TOTALES ***");
  ASSERT_EQ(total.size(), 1u);
  EXPECT_EQ(cells(total[0]), (Cells{"*** TOTALES ***", "17,0", "4,0", "4,0", "2,0", "500", "400"}));
}

TEST_F(Listings, ByReferenceAPagePerArticleWithLinesInTheRangeAndTheArticlesDescription) {
  add_movement({kCustomerNote, "A", 1, date(1997, 3, 1), "R1", 2, 100});
  add_movement({kCustomerNote, "A", 2, date(1997, 2, 1), "R2", 2, 100});  // before the range
  add_movement({kCustomerNote, "A", 3, date(1997, 3, 2), "R3", 2, 100});
  add_movement({kCustomerNote, "A", 4, date(1997, 3, 3), "RX", 2, 100});  // no such article
  add_movement({kCustomerNote, "A", 5, date(1997, 3, 4), "*PORTES", 0, 0, "S", "4300001",
                "PORTES DEL MES"});
  ListingConditions c = conditions(1);
  c.P_FEC1 = date(1997, 3, 1);
  c.P_FEC2 = date(1997, 3, 31);
  const auto lines = listing(c, false);
  // Four articles with lines in March: four pages, the first without a form feed.
  EXPECT_EQ(count(lines, "LISTADO DE MOVIMIENTOS DE ALMACEN (POR Nº REFERENCIA)"), 4);
  EXPECT_EQ(count(lines, "\f"), 3);
  EXPECT_NE(lines.front(), "\f");
  EXPECT_EQ(count(lines, "*** TOTALES ***"), 4);
  EXPECT_EQ(count(lines, "ARTICULO [R1             ] :TORNILLO"), 1);
  EXPECT_EQ(count(lines, "ARTICULO [R2"), 0);
  EXPECT_EQ(count(lines, "ARTICULO [R3             ] :ARANDELA"), 1);
  // The article of a movement no longer exists: an empty description.
  ASSERT_EQ(holding(lines, "ARTICULO [RX").size(), 1u);
  EXPECT_EQ(base::rtrim(holding(lines, "ARTICULO [RX")[0]), "ARTICULO [RX             ] :");
  // A text line's reference is described by the line itself.
  EXPECT_EQ(count(lines, "ARTICULO [*PORTES        ] :PORTES DEL MES"), 1);
  EXPECT_EQ(count(lines, "DEL DIA [01-03-97] AL [31-03-97]"), 4);
  EXPECT_EQ(count(lines, "FILTRO DE TIPOS [1247]"), 4);
}

TEST_F(Listings, ByDateOneHeaderAndOneTotalAndTheInventoryAsGoodsIn) {
  add_movement({kCustomerNote, "A", 2, date(1997, 3, 5), "R1", 2, 100});
  add_movement({kSupplierNote, "A", 1, date(1997, 3, 1), "R2", 4, 10, "S", "4000001"});
  add_movement({kInventory, "I", 1, date(1997, 3, 3), "R3", 9});
  const auto lines = listing(conditions(2), false);
  EXPECT_EQ(count(lines, "LISTADO DE MOVIMIENTOS DE ALMACEN (POR FECHA)"), 1);
  EXPECT_EQ(count(lines, "*** TOTALES ***"), 1);
  // Document, type, date, reference, description, in, out, amount in, amount out.
  using Cells = std::vector<std::string>;
  std::vector<std::string> docs;
  for (const std::string& l : lines) {
    const Cells c = cells(l);
    if (c.size() == 9 && c[0].find('/') != std::string::npos) docs.push_back(c[0]);
  }
  EXPECT_EQ(docs, (Cells{"A/1", "I/1", "A/2"}));  // in date order
  EXPECT_EQ(line_of(lines, "I/1"), (Cells{"I/1", "7", "03-03-97", "R3", "LINEA R3", "9,0", "0,0", "0", "0"}));
  EXPECT_EQ(line_of(lines, "A/2"), (Cells{"A/2", "2", "05-03-97", "R1", "LINEA R1", "0,0", "2,0", "0", "200"}));
}

TEST_F(Listings, ByDocumentOneTypeTheSeriesAndNumbersOfTheRange) {
  for (const char* series : {"A", "B", "C"})
    for (double n = 1; n <= 4; ++n) add_movement({kCustomerNote, series, n, date(1997, 3, 1), "R1", n, 10});
  add_movement({kSupplierNote, "B", 2, date(1997, 3, 1), "R2", 1, 10, "S", "4000001"});
  add_movement({kInventory, "B", 3, date(1997, 3, 1), "R2", 6});
  ListingConditions c = conditions(3);
  c.XTIPO = "2";
  c.P_SER1 = "A";
  c.P_SER2 = "B";
  c.P_NUM1 = 2;
  c.P_NUM2 = 3;
  ListingRun run;
  const auto lines = listing(c, true, &run);
  EXPECT_EQ(count(lines, "DEL ALBARAN [A/     2] AL [B/     3]"), 1);
  EXPECT_EQ(count(lines, "TIPO DE MOVIMIENTOS: 2"), 1);
  std::vector<std::string> docs;
  for (const std::string& l : lines) {
    const auto c = cells(l);
    if (c.size() == 7 && c[0].find('/') != std::string::npos) docs.push_back(c[0]);
  }
  EXPECT_EQ(docs, (std::vector<std::string>{"A/2", "A/3", "B/2", "B/3"}));
  EXPECT_EQ(run.read, 4u);  // only the lines of the range
  // An inventory listed by document goes out.
  c.XTIPO = "7";
  const auto counts = listing(c, false);
  EXPECT_EQ(line_of(counts, "B/3"), (std::vector<std::string>{"B/3", "7", "01-03-97", "R2",
                                                              "LINEA R2", "0,0", "6,0", "0", "0"}));
}

TEST_F(Listings, ByAccountAPagePerAccountWithItsNameAndCountsWithoutFigures) {
  add_movement({kCustomerNote, "A", 1, date(1997, 3, 1), "R1", 2, 100, "S", "4300002"});
  add_movement({kCustomerNote, "A", 2, date(1997, 3, 2), "R1", 3, 100, "S", "4300001"});
  add_movement({kSupplierNote, "A", 3, date(1997, 3, 3), "R1", 5, 10, "S", "4000001"});
  add_movement({kInventory, "I", 1, date(1997, 3, 4), "R1", 9});
  const auto lines = listing(conditions(4), false);
  EXPECT_EQ(count(lines, "LISTADO DE MOVIMIENTOS DE ALMACEN (POR Nº ENTIDAD / FECHA)"), 4);
  EXPECT_EQ(count(lines, "*** TOTALES ***"), 4);
  EXPECT_EQ(count(lines, "ENTIDAD [] :"), 1);  // the counts have no account
  EXPECT_EQ(count(lines, "ENTIDAD [4000001] :PROVEEDOR UNO"), 1);
  EXPECT_EQ(count(lines, "ENTIDAD [4300001] :CLIENTE UNO"), 1);
  EXPECT_EQ(count(lines, "ENTIDAD [4300002] :CLIENTE DOS"), 1);
  using Cells = std::vector<std::string>;
  EXPECT_EQ(line_of(lines, "I/1"), (Cells{"I/1", "7", "04-03-97", "R1", "LINEA R1", "0,0", "0,0", "0", "0"}));
  EXPECT_EQ(line_of(lines, "A/3"), (Cells{"A/3", "1", "03-03-97", "R1", "LINEA R1", "5,0", "0,0", "50", "0"}));
  // The accounts of a range only.
  ListingConditions c = conditions(4);
  c.P_CLI1 = "4300001";
  c.P_CLI2 = "4300001";
  ListingRun run;
  const auto one = listing(c, true, &run);
  EXPECT_EQ(count(one, "ENTIDAD ["), 1);
  EXPECT_EQ(run.read, 1u);
}

TEST_F(Listings, AnEmptyTypeFilterPrintsNoLinesButTheHeaderAndTheTotalsRule) {
  add_movement({kCustomerNote, "A", 1, date(1997, 3, 1), "R1", 2, 100});
  for (int order : {2, 3}) {
    ListingConditions c = conditions(order);
    c.P_FILTROTI = "    ";  // listing 3: its type stays blank
    const auto lines = listing(c, true);
    EXPECT_TRUE(line_of(lines, "A/1").empty()) << order;
    EXPECT_EQ(count(lines, "LISTADO DE MOVIMIENTOS DE ALMACEN"), 1) << order;
    EXPECT_GE(count(lines, "=========="), 3) << order;  // the header's two and the total's
  }
  for (int order : {1, 4}) {
    ListingConditions c = conditions(order);
    c.P_FILTROTI = "    ";
    EXPECT_EQ(count(listing(c, true), "LISTADO DE MOVIMIENTOS"), 0) << order;  // no group
  }
}

TEST_F(Listings, EachListingReadsOnlyItsRange) {
  // 3 articles x 2 accounts x 20 days: 120 lines.
  double n = 0;
  for (int day = 1; day <= 20; ++day)
    for (const char* ref : {"R1", "R2", "R3"})
      for (const char* account : {"4300001", "4300002"})
        add_movement({kCustomerNote, "A", ++n, date(1997, 3, day), ref, 1, 10, "S", account});
  struct Case {
    int order;
    const char* ref;      // listing 1: the only article
    const char* account;  // listing 4: the only account
    int first_day, last_day;
    uint64_t lines;
  };
  const std::vector<Case> cases = {
      {1, "R2", nullptr, 5, 7, 6},     // one article, three days, two accounts
      {1, nullptr, nullptr, 5, 7, 18},  // every article, three days
      {2, nullptr, nullptr, 10, 10, 6},
      {4, nullptr, "4300002", 1, 2, 6},
      {4, nullptr, nullptr, 20, 20, 6},
  };
  for (const Case& k : cases) {
    ListingConditions c = conditions(k.order);
    c.P_FEC1 = date(1997, 3, k.first_day);
    c.P_FEC2 = date(1997, 3, k.last_day);
    if (k.ref) c.P_REF1 = c.P_REF2 = base::padr(k.ref, 15);
    if (k.account) c.P_CLI1 = c.P_CLI2 = k.account;
    ListingRun run;
    listing(c, true, &run);
    EXPECT_EQ(run.read, k.lines) << "order " << k.order;
    EXPECT_EQ(run.printed, k.lines) << "order " << k.order;
  }
  EXPECT_EQ(sales::desglose_area(s()).order(), 1);  // the table's order is put back
}

TEST_F(Listings, EscStopsAfterTheCurrentLineAndTheGroupPrintsItsTotals) {
  add_movement({kCustomerNote, "A", 1, date(1997, 3, 1), "R1", 2, 100});
  add_movement({kCustomerNote, "A", 2, date(1997, 3, 2), "R1", 3, 100});
  add_movement({kCustomerNote, "A", 3, date(1997, 3, 3), "R2", 4, 100});
  term().key(key::kEsc);
  ListingRun run;
  const auto lines = listing(conditions(1), true, &run);
  EXPECT_TRUE(run.stopped);
  EXPECT_EQ(run.printed, 1u);
  EXPECT_FALSE(line_of(lines, "A/1").empty());
  EXPECT_TRUE(line_of(lines, "A/2").empty());
  EXPECT_EQ(count(lines, "ARTICULO [R2"), 0);
  const auto total = holding(lines, "*** TOTALES ***");
  ASSERT_EQ(total.size(), 1u);
  EXPECT_EQ(cells(total[0])[3], "2,0");
}

TEST_F(Listings, ALongListingShowsItsProgressOnTheMessageLine) {
  for (double n = 1; n <= 600; ++n) add_movement({kCustomerNote, "A", n, date(1997, 3, 1), "R1"});
  // Work in progress shown on the headless console, more than a tenth of a second passing
  // at each look at the clock: the screen is shown after every change.
  auto t = console::Console::TimePoint{};
  s().console().set_clock([&t] { return t += std::chrono::milliseconds(150); });
  s().console().set_progress(true);
  // The screens shown while the lines went by held each message whole: never a message line
  // blank, before its text, between the first message and the last.
  const auto messages_shown = [this](const char* first, const char* last) {
    const std::vector<console::Screen>& shots = term().shots();
    std::size_t from = shots.size(), to = 0;
    for (std::size_t i = 0; i < shots.size(); ++i) {
      const std::string message = base::cp850_glyphs_to_utf8(shots[i].row_text(0));
      if (message.starts_with(first)) from = std::min(from, i);
      if (message.starts_with(last)) to = i;
    }
    EXPECT_LT(from, to);
    for (std::size_t i = from; i <= to && i < shots.size(); ++i)
      EXPECT_NE(base::rtrim(shots[i].row_text(0)), "") << "shown blank at " << i;
    term().shots().clear();
  };
  ListingConditions c = conditions(2);
  c.P_FILTROTI = "2";
  listing(c, false);
  messages_shown("Albarán A1 de fecha: 01-03-97", "Albarán A600 de fecha: 01-03-97");
  // The lines read and not printed show it too.
  c.P_FILTROTI = "7";
  listing(c, false);
  messages_shown("Albarán A256 de fecha: 01-03-97", "Albarán A512 de fecha: 01-03-97");
}

TEST_F(Listings, TheScreenTakesTheConditionsAndPrintsOnTheChosenPrinter) {
  file_printer("listado.prn");
  add_movement({kCustomerNote, "A", 1, date(1997, 3, 1), "R1", 2, 100});
  add_movement({kInventory, "I", 1, date(1997, 3, 2), "R1", 9});
  add_movement({kCustomerNote, "A", 2, date(1997, 4, 1), "R1", 3, 100});
  // Order 2; dates 01-03-97 to 31-03-97; types from the list (F1, "7-Inventarios") then 2
  // typed after it; the listing date as it is; "X" refused, then T; the summary as it is.
  // Esc at the device list: the conditions again; then the printer.
  term().keys({key::kDown, key::kEnter});
  term().text("010397");
  term().text("310397");
  term().keys({key::kF1, key::kEnd, key::kEnter});
  term().text("2  ");
  term().keys({key::kEnter});
  term().text("X");
  term().text("T");
  term().keys({key::kEnter, key::kEsc});  // the device list: Esc
  term().keys({key::kPgDn, key::kDown, key::kEnter});  // PgDn keeps the conditions typed
  term().timeout();
  term().keys({key::kEnter});  // the box that names the printer's file
  term().keys({key::kEsc, key::kEsc});  // leave the conditions, then the order choice
  run_screen();
  EXPECT_TRUE(ever_shown("Seleccione Tipo:"));
  EXPECT_TRUE(ever_shown("Rango de Fechas    [01-03-97,31-03-97]"));
  EXPECT_TRUE(ever_shown("Tipos de Movimientos (-1247- <F1> muestra lista)  72  "));
  const auto lines = file_lines(s().data_dir() / "listado.prn");
  EXPECT_EQ(count(lines, "LISTADO DE MOVIMIENTOS DE ALMACEN (POR FECHA)"), 1);
  EXPECT_EQ(count(lines, "DEL DIA [01-03-97] AL [31-03-97]"), 1);
  EXPECT_EQ(count(lines, "FILTRO DE TIPOS [72]"), 1);
  EXPECT_FALSE(line_of(lines, "A/1").empty());
  EXPECT_FALSE(line_of(lines, "I/1").empty());
  EXPECT_TRUE(line_of(lines, "A/2").empty());
  EXPECT_EQ(s().tables().selected(), data::kAreaDesglose);
}

// After a listing on the screen the conditions are asked again under their own key help:
// the device list's help (whose Esc cancels the printing) is gone.
TEST_F(Listings, AfterAListingOnTheScreenTheConditionsKeepNoHelpOfTheDeviceList) {
  file_printer("listado.prn");  // the device list: the screen first
  add_movement({kCustomerNote, "A", 1, date(1997, 3, 1), "R1", 2, 100});
  term().keys({key::kDown, key::kEnter});  // order 2
  for (int field = 0; field < 5; ++field) term().key(key::kEnter);
  // The screen, then the keys that leave the listing, the conditions and the order choice.
  term().keys({key::kEnter, key::kEnter, key::kEsc, key::kEsc, key::kEsc, key::kEsc});
  run_screen();
  const std::string conditions = base::utf8_to_cp850("Especifique las condiciones del listado.");
  const std::string device_help = base::utf8_to_cp850("Seleccione el dispositivo de salida.");
  int asked = 0;
  for (const console::Screen& shot : term().shots()) {
    if (base::rtrim(shot.row_text(0)) != conditions) continue;
    ++asked;
    EXPECT_EQ(shot.row_text(24).find(device_help), std::string::npos);
  }
  EXPECT_GE(asked, 2);
}

TEST_F(Listings, TheSpreadsheetMarksEachArticle) {
  add_movement({kCustomerNote, "A", 1, date(1997, 3, 1), "R1", 2, 100});
  add_movement({kCustomerNote, "A", 2, date(1997, 3, 1), "R2", 3, 100});
  // Order 1, the conditions as they are, the third device: after the screen and the PDF.
  term().keys({key::kEnter, key::kPgDn, key::kDown, key::kDown, key::kEnter});
  term().timeout();
  term().keys({key::kSpace, key::kEsc, key::kEsc});  // the file's message, then leave
  run_screen();
  std::vector<std::filesystem::path> sheets;
  for (const auto& e : std::filesystem::directory_iterator(s().data_dir() / "csv"))
    sheets.push_back(e.path());
  ASSERT_EQ(sheets.size(), 1u);
  const auto rows = file_lines(sheets[0]);
  EXPECT_EQ(count(rows, "GRUPO;ARTICULO [R1             ] :TORNILLO"), 1);
  EXPECT_EQ(count(rows, "GRUPO;ARTICULO [R2             ] :TUERCA"), 1);
}

}  // namespace
}  // namespace stock
