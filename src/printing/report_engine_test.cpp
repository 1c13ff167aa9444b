// The listing engine: column masks, detail lines, headers and page breaks, totals and
// subtotals, and whole listings against golden files.

#include "printing/report_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/console/keyboard.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "printing/test_support.h"

namespace printing {
namespace {

using testing::PrintTest;
using testing::read_bytes;

TEST(ColumnMask, ColumnsAndPictures) {
  struct Case {
    std::string mask;
    std::vector<int> columns;
    std::vector<std::string> pictures;
  };
  const std::vector<Case> cases = {
      {"|X         |X|X       |######.#|",
       {0, 1, 11, 12, 13, 14, 22, 23, 31},
       {"", "", "", "", "", "", "", "######.#", ""}},
      {"|X|", {0, 1, 2}, {"", "", ""}},
      {"XXXX XXX", {0, 5}, {"", ""}},          // a blank parts two runs of X
      {"XXXXXXX", {0}, {""}},                  // one run, one column
      {"#,###,###.#", {0}, {"#,###,###.#"}},   // the whole run is the picture
      {"X   999.99 ##", {0, 4, 11}, {"", "999.99", "##"}},
      {"99##", {0, 2}, {"99", "##"}},          // another marker starts a column
      {"", {}, {}},
  };
  testing::Harness h;
  auto& g = h.s.g;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    g.SUBTOT[0] = 5;
    g.VALTOT[3] = 7;
    g.INFO[2] = "x";
    EXPECT_TRUE(RELLENACOL(h.s, c.mask));
    ASSERT_EQ(g.N_CAMPOS, static_cast<int>(c.columns.size()));
    for (size_t i = 0; i < c.columns.size(); ++i) {
      EXPECT_EQ(g.COLUMNA[i], base::Value(c.columns[i])) << i + 1;
      EXPECT_EQ(g.FORM[i], base::Value(c.pictures[i])) << i + 1;
    }
    EXPECT_EQ(g.INFO[2], base::Value("|"));
    EXPECT_EQ(g.VALTOT[3], base::Value(0));
    EXPECT_EQ(g.SUBTOT[0], base::Value(5));  // subtotals are the caller's
  }
  std::string wide;
  for (int i = 0; i < 33; ++i) wide += "|";
  EXPECT_THROW(RELLENACOL(h.s, wide), base::RuntimeError);
  EXPECT_TRUE(RELLENACOL(h.s, wide.substr(1)));
  EXPECT_EQ(g.N_CAMPOS, 32);
}

class ReportTest : public PrintTest {
 protected:
  // A job on an IBM/EPSON printer writing out.prn, `lineas` lines a page.
  void printer_job(int lineas = 60) {
    settings("lpt1 = file out.prn\n");
    add_printer(1, "Matricial", 1, "1", lineas);
    CARGAIMPS(s());
    term().keys({console::key::kDown, console::key::kEnter});
    ASSERT_TRUE(ACTIVAIMP(s()));
  }
  std::string finish() {
    term().key(console::key::kEnter);  // closes the box that names the printer's file
    APAGAIMP(s());
    return read_bytes(file("out.prn"));
  }
  // Sets up a listing of the legend and mask given.
  void listing(std::string legend, std::string_view mask, std::string title = "LISTADO") {
    auto& g = s().g;
    g.NOPAG = 1;
    g.NOLIN = 0;
    g.TITULO = {title, "", "", ""};
    g.LEYENDA = {legend, ""};
    RELLENACOL(s(), mask);
  }
  // The bytes written by `step` alone.
  template <typename F>
  std::string written_by(F step) {
    close_output(s());
    std::string before = read_bytes(file("out.prn"));
    open_destination(s(), "lpt1");
    set_position(s(), s().g.NOLIN, 0);
    step();
    close_output(s());
    return read_bytes(file("out.prn"));
  }
  int count(const std::string& bytes, char c) {
    return static_cast<int>(std::count(bytes.begin(), bytes.end(), c));
  }
};

TEST_F(ReportTest, DetailLineValues) {
  printer_job();
  auto& g = s().g;
  // INFO[k] is column k + 1: 2 text, 4 "#" picture, 6 "9" picture, 8 and 10 text.
  listing("|NOMBRE    |    IMPORTE|CAN|FECHA   |OTRO  |", "|XXXXXXXXXX|#,###,###.#|999|X       |XXXXXX|");
  g.INFO[1] = "Tornillos de acero";  // cut to the 10 columns
  g.INFO[3] = 1234567.8;
  g.INFO[5] = 0;                     // zero in a numeric column: printed
  g.INFO[7] = base::make_date(1996, 3, 1);  // no picture, not a text: default form
  g.INFO[9] = 0;                     // zero without picture: nothing (blanks up to the rule)
  std::string line = written_by([&] { LIN_GENE(s()); });
  EXPECT_EQ(line, "|Tornillos |1.234.567,8|  0|01-03-96|      |");
  EXPECT_EQ(g.NOLIN, 1);
  g.INFO[1] = "          ";  // blank texts are printed too
  g.INFO[3] = 0;
  g.INFO[7] = base::Date{};
  g.INFO[9] = "ab";
  line = written_by([&] { LIN_GENE(s()); });
  EXPECT_EQ(line, "|          |        0,0|  0|        |ab    |");
  EXPECT_EQ(g.NOLIN, 2);
  APAGAIMP(s());
}

TEST_F(ReportTest, CondensedOnlyOnWideListings) {
  printer_job();
  listing(std::string(80, 'L'), "X");
  CABECERA(s());
  EXPECT_EQ(count(finish(), '\x0f'), 0);
  printer_job();
  listing(std::string(81, 'L'), "X");
  CABECERA(s());
  std::string out = finish();
  EXPECT_EQ(count(out, '\x0f'), 2);
  // On after the company line and again after the title line.
  EXPECT_NE(out.find("EMPRESA DE PRUEBA\x14\x1b" "F\r\n\x0f"), std::string::npos);
  EXPECT_NE(out.find("LISTADO\x1b" "F\r\n\x0f"), std::string::npos);
}

TEST_F(ReportTest, PageStartsOnPrinterAndScreen) {
  printer_job();
  listing("|A|", "|X|");
  CABECERA(s());
  CABECERA(s());
  std::string out = finish();
  EXPECT_EQ(out.substr(0, 5), "\x12\x1b" "E\x12\x0e");  // page 1: no form feed
  EXPECT_EQ(count(out, '\f'), 2);                       // page 2, and the end of the job
  EXPECT_NE(out.find("\f\r\x1b" "E"), std::string::npos);
  EXPECT_EQ(s().g.NOPAG, 3);

  // The screen: no form feeds; the first page starts with one empty line, a later one on
  // the line after the last one printed.
  term().key(console::key::kEnter);
  ASSERT_TRUE(ACTIVAIMP(s()));
  listing("|A|", "|X|");
  CABECERA(s());
  s().g.INFO[1] = "z";
  LIN_GENE(s());
  CABECERA(s());
  close_output(s());
  std::string screen = read_bytes(file("TMP.0"));
  EXPECT_EQ(count(screen, '\f'), 0);
  EXPECT_EQ(screen.substr(0, 19), "\r\nEMPRESA DE PRUEBA");
  EXPECT_NE(screen.find("|z|\r\nEMPRESA DE PRUEBA"), std::string::npos);
}

TEST_F(ReportTest, BlocksOfAListingWithoutTotalColumns) {
  printer_job();
  listing("|NOMBRE|", "|XXXXXX|");
  s().g.NOLIN = 5;
  EXPECT_EQ(written_by([&] { TOT_GENE(s()); }), "========");
  EXPECT_EQ(s().g.NOLIN, 6);
  EXPECT_EQ(written_by([&] { STO_GENE(s()); }), "|      |");
  EXPECT_EQ(s().g.NOLIN, 7);
  APAGAIMP(s());
}

TEST_F(ReportTest, SubtotalBlock) {
  printer_job();
  listing("|REF |CANT| IMPORTE|", "|XXXX|9999|#####.##|");
  auto& g = s().g;
  g.SUBTOT.fill(base::Value(0));
  for (double v : {10.5, 20.25}) {
    g.INFO[3] = 1;
    g.INFO[5] = v;
    SUB_GENE(s());
    SUM_GENE(s());
  }
  EXPECT_EQ(g.SUBTOT[5], base::Value(30.75));
  EXPECT_EQ(g.SUBTOT[3], base::Value(0));  // a "9" column is not totalled
  EXPECT_EQ(g.VALTOT[5], base::Value(30.75));
  std::string block = written_by([&] { STO_GENE(s()); });
  EXPECT_EQ(block,
            "|                  |\r\n"
            "|*** SUBTOTAL ***\r          |   30,75|\r\n"
            "====================\r\n"
            "|                  |");
  EXPECT_EQ(g.NOLIN, 4);
  EXPECT_EQ(g.SUBTOT[5], base::Value(30.75));  // not cleared
  APAGAIMP(s());
}

// A grouped listing of a small fixture on a page length of 12, compared whole.
TEST_F(ReportTest, WholeListingWithPageBreak) {
  printer_job(12);
  testing::print_fixture_listing(s());
  EXPECT_EQ(now(0).substr(0, 15), "Articulo C-001 ");
  std::string out = finish();
  if (std::getenv("VELMORA_UPDATE_GOLDEN")) testing::write_bytes(testing::golden("listing.prn"), out);
  EXPECT_EQ(out, read_bytes(testing::golden("listing.prn")));
}

}  // namespace

namespace testing {

void print_fixture_listing(ui::Session& s) {
  struct Article {
    const char* group;
    const char* ref;
    const char* name;
    double units;
    double amount;
  };
  const std::vector<Article> fixture = {
      {"A", "A-001", "Tornillo hexagonal 8mm", 120, 1440},
      {"A", "A-002", "Tuerca 8mm", 300, 900},
      {"A", "A-003", "Arandela", 0, 0},
      {"B", "B-001", "Llave inglesa ajustable grande", 4, 12500.5},
      {"B", "B-002", "Destornillador", 12, 3600},
      {"C", "C-001", "Martillo de carpintero", 7, 15750},
  };
  auto& g = s.g;
  g.S_NOMEMP = "FERRETERIA DEMO";
  g.NOPAG = 1;
  g.NOLIN = 0;
  g.TITULO = {"EXISTENCIAS", "GRUPOS A-C", "", ""};
  g.LEYENDA = {"|REFERENCIA|DESCRIPCION         |UNIDADES|     IMPORTE|", ""};
  RELLENACOL(s, "|XXXXXXXXXX|XXXXXXXXXXXXXXXXXXXX|99999.9 |#,###,###.##|");
  g.SUBTOT.fill(base::Value(0));
  CABECERA(s);
  std::string group = fixture.front().group;
  group_title(s, "Grupo " + group);
  for (const auto& a : fixture) {
    if (a.group != group) {
      STO_GENE(s);
      g.SUBTOT.fill(base::Value(0));
      group = a.group;
      group_title(s, "Grupo " + group);
    }
    g.LIS_MENS = std::string("Articulo ") + a.ref;
    g.INFO[1] = a.ref;
    g.INFO[3] = a.name;
    g.INFO[5] = a.units;
    g.INFO[7] = a.amount;
    LIN_GENE(s);
    SUM_GENE(s);
    SUB_GENE(s);
  }
  STO_GENE(s);
  TOT_GENE(s);
}

}  // namespace testing
}  // namespace printing
