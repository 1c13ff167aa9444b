// The article listings: each of the five types against golden files on the screen and on a
// printer, the valued inventory's choices and average prices, the summary, the minimum-stock
// filter, the period figures, the alphabetical range, Esc, and the chain of menus.

#include "masters/article_listings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "masters/listing_test_support.h"
#include "platform/console/keyboard.h"

namespace masters {
namespace {

namespace key = console::key;
using data::ArticRecord;
using data::DesgloseRecord;
using testing::has_row;
using testing::rows_of;

ArticRecord article(const char* ref, const char* desc, double stock, double entradas,
                    double valent, double salidas, double valsal, double precom1) {
  ArticRecord a;
  a.REFEREN = ref;
  a.DESCRIP = desc;
  a.STOCKREAL = stock;
  a.ENTRADAS = entradas;
  a.VALENT = valent;
  a.SALIDAS = salidas;
  a.VALSAL = valsal;
  a.PRECOM1 = precom1;
  return a;
}

DesgloseRecord line(const char* tipo, const char* ref, base::Date when, double qty, double price,
                    double disc = 0) {
  DesgloseRecord d;
  d.TIPO = tipo;
  d.SERIE = "A";
  d.NUMALB = 1;
  d.FECHA = when;
  d.ENTIDAD = "4300001";
  d.RECIBIDO = "S";
  d.NUMREF = ref;
  d.CANTIDAD = qty;
  d.PUNIT = price;
  d.DESCUEN = disc;
  return d;
}

class ArticleListings : public testing::ListingsTest {
 protected:
  ArticleListings() {
    s().g.S_NOMEMP = "ALMACENES PRUEBA";
    ArticRecord a = article("A-001", "TORNILLO HEXAGONAL 8", 120, 200, 1200, 80, 1000, 6);
    a.PRECIO1 = 12.5, a.PRECIO2 = 11, a.PRECIO3 = 10, a.PRECOM2 = 5.5, a.PRECOM3 = 5;
    a.STOCKMI = 50, a.PENDENT = 10, a.PENDSAL = 5;
    add(a);
    // Never received nor issued, no stock.
    ArticRecord b = article("A-002", "tuerca 8mm", 0, 0, 0, 0, 0, 3);
    b.PRECIO1 = 0.35;
    add(b);
    // Negative stock.
    ArticRecord c = article("B-001", "LLAVE INGLESA", -2, 10, 4500, 12, 7200, 400);
    c.PRECIO1 = 650, c.PRECIO2 = 640, c.PRECIO3 = 630, c.PENDSAL = 3;
    add(c);
    // Counted, never received nor issued: valued at its purchase price.
    ArticRecord d = article("B-002", "DESTORNILLADOR", 30, 0, 0, 0, 0, 2.75);
    d.PRECIO1 = 4.5;
    add(d);
    ArticRecord e = article("C-001", "ARANDELA", 500, 600, 600, 100, 300, 1);
    e.STOCKMI = 1000;
    add(e);
    // Lines of March 1997 and around it.
    add(line("7", "A-001", date(1997, 3, 1), 100, 0));
    add(line("1", "A-001", date(1997, 3, 2), 50, 6));
    add(line("2", "A-001", date(1997, 3, 5), 10, 12.5));
    add(line("4", "A-001", date(1997, 3, 10), 5, 12));
    add(line("2", "A-001", date(1997, 2, 20), 7, 12.5));
    add(line("2", "A-001", date(1997, 4, 2), 3, 12.5));
    add(line("2", "B-001", date(1997, 3, 15), 2, 600, 10));
    add(line("1", "C-001", date(1997, 3, 31), 40, 1));
  }

  ArticleListing params(int type, int order = 1) {
    ArticleListing l;
    l.P_TIPO = type;
    l.P_ORDEN = order;
    l.P_REF1 = base::padr("A", 15);
    l.P_REF2 = base::padr("Z", 15);
    l.P_NOM1 = base::padr("A", 40);
    l.P_NOM2 = base::padr("Z", 40);
    l.P_FEC1 = base::Value(date(1997, 3, 1));
    l.P_FEC2 = base::Value(date(1997, 3, 31));
    return l;
  }
  std::vector<std::string> rows(ArticleListing l) {
    return rows_of(testing::screen_job(s(), [&] { listed_ = LISEJEC(s(), l); }));
  }
  // The row of the article `ref`.
  static std::string row_of(const std::vector<std::string>& rows, std::string_view ref) {
    for (const std::string& r : rows)
      if (r.rfind("|" + std::string(ref) + " ", 0) == 0) return r;
    return "";
  }
  static std::string totals(const std::vector<std::string>& rows) {
    for (const std::string& r : rows)
      if (r.find("*** TOTALES ***") != std::string::npos) return r;
    return "";
  }
  long listed_ = 0;
};

TEST_F(ArticleListings, EachTypeOnTheScreenAndOnThePrinter) {
  for (int type = 1; type <= 5; ++type) {
    const ArticleListing l = params(type);
    ArticleListing on_screen = l, on_printer = l;
    const std::string screen = testing::screen_job(s(), [&] { LISEJEC(s(), on_screen); });
    const std::string printer = testing::printer_job(s(), [&] { LISEJEC(s(), on_printer); });
    testing::expect_golden("src/masters", "articles_type" + std::to_string(type) + "_screen.txt",
                           screen);
    testing::expect_golden("src/masters", "articles_type" + std::to_string(type) + "_printer.prn",
                           printer);
  }
}

TEST_F(ArticleListings, ValuedInventoryLeavesOutArticlesWithoutStockUnlessAsked) {
  ArticleListing l = params(3);
  const auto with_stock = rows(l);
  EXPECT_EQ(listed_, 3);
  EXPECT_EQ(row_of(with_stock, "A-002"), "");
  EXPECT_EQ(row_of(with_stock, "B-001"), "");
  l.P_CERO = "N";
  const auto all = rows(l);
  EXPECT_EQ(listed_, 5);
  // No stock: value 0; negative stock: a negative value at its average cost (4500 / 10).
  EXPECT_EQ(row_of(all, "A-002").substr(57), "|        0|     0,00|     3,00|          0|");
  EXPECT_EQ(row_of(all, "B-001").substr(57), "|       -2|   600,00|   450,00|       -900|");
}

// An article never issued has an average issue price of 0; one never received is valued at
// its first purchase price; otherwise the averages are the values over the quantities,
// rounded to whole units (1000 / 80 = 12.5 gives 13).
TEST_F(ArticleListings, AveragePrices) {
  ArticleListing l = params(3);
  l.P_CERO = "N";
  const auto r = rows(l);
  EXPECT_EQ(row_of(r, "A-001").substr(57), "|      120|    13,00|     6,00|        720|");
  EXPECT_EQ(row_of(r, "B-002").substr(57), "|       30|     0,00|     2,75|         83|");
  EXPECT_EQ(row_of(r, "A-002").substr(67, 21), "|     0,00|     3,00|");
}

// "R": the header and the totals, the same totals as the detailed listing.
TEST_F(ArticleListings, SummaryPrintsOnlyTheHeaderAndTheTotals) {
  for (int type : {3, 4, 5}) {
    ArticleListing l = params(type);
    const auto detailed = rows(l);
    l.P_DESG = "R";
    const auto summary = rows(l);
    for (const char* ref : {"A-001", "B-002", "C-001"}) {
      EXPECT_NE(row_of(detailed, ref), "") << type << " " << ref;
      EXPECT_EQ(row_of(summary, ref), "") << type << " " << ref;
    }
    EXPECT_EQ(totals(summary), totals(detailed)) << type;
    EXPECT_NE(totals(summary), "") << type;
    EXPECT_TRUE(has_row(summary, "| Nº REFERENCIA |")) << type;
  }
}

TEST_F(ArticleListings, BelowMinimumOnly) {
  ArticleListing l = params(2);
  l.P_MINIMO = "S";
  const auto r = rows(l);
  EXPECT_EQ(listed_, 2);
  EXPECT_NE(row_of(r, "B-001"), "");  // -2 under a minimum of 0
  EXPECT_NE(row_of(r, "C-001"), "");  // 500 under 1000
  EXPECT_EQ(row_of(r, "A-001"), "");
  EXPECT_EQ(row_of(r, "A-002"), "");  // 0 is not under 0
}

// The lines of the period only: receipts of supplier notes, issues of customer notes and
// invoices at their net amounts; the inventory count and the lines before and after the
// period left out.
TEST_F(ArticleListings, PeriodFigures) {
  const ArticleListing l = params(5);
  s().tables().select(data::kAreaArtic);
  const PeriodFigures a = LISACPER(s(), l, "A-001");
  EXPECT_EQ(a.received, 50);
  EXPECT_EQ(a.received_value, 300);
  EXPECT_EQ(a.issued, 15);
  EXPECT_EQ(a.issued_value, 185);
  const PeriodFigures b = LISACPER(s(), l, "B-001");
  EXPECT_EQ(b.issued, 2);
  EXPECT_EQ(b.issued_value, 1080);
  const PeriodFigures c = LISACPER(s(), l, "C-001");  // on the last day of the period
  EXPECT_EQ(c.received, 40);
  EXPECT_EQ(s().tables().selected(), data::kAreaArtic);
}

TEST_F(ArticleListings, AlphabeticalRangeOnTheUpperCasedDescription) {
  ArticleListing l = params(2, 2);
  l.P_NOM1 = base::padr("LLAVE", 40);
  l.P_NOM2 = base::padr("TUERCA 8MM", 40);
  const auto r = rows(l);
  EXPECT_EQ(listed_, 3);
  // In the order of the descriptions: LLAVE INGLESA, TORNILLO ..., tuerca 8mm.
  std::vector<std::string> order;
  for (const std::string& row : r)
    if (row.size() > 6 && row[0] == '|' && row[1] != ' ' && row[1] != '*') order.push_back(row.substr(1, 5));
  EXPECT_EQ(order, (std::vector<std::string>{"B-001", "A-001", "A-002"}));
  EXPECT_TRUE(has_row(r, "LISTA DE PRECIOS (ORDENADO ALFABETICAMENTE)"));
  EXPECT_TRUE(has_row(r, "DESDE [LLAVE] HASTA [TUERCA 8MM]"));
}

TEST_F(ArticleListings, BlankUpperBoundListsNothing) {
  ArticleListing l = params(1);
  l.P_REF2 = base::space(15);
  const auto r = rows(l);
  EXPECT_EQ(listed_, 0);
  EXPECT_TRUE(has_row(r, "LISTADO DE ARTICULOS DE ALMACEN (ORDENADO POR NUMERO DE REFERENCIA)"));
  EXPECT_TRUE(has_row(r, "DESDE [A] HASTA []"));
}

TEST_F(ArticleListings, EscStopsTheListingWithItsTotals) {
  type("x");
  keys({key::kEsc});
  const auto r = rows(params(3));
  EXPECT_EQ(listed_, 1);
  EXPECT_NE(row_of(r, "A-001"), "");
  EXPECT_EQ(row_of(r, "B-002"), "");
  EXPECT_NE(totals(r).find("720"), std::string::npos) << totals(r);
}

// F2's chain: type 4, order 1, the period and the range typed (a letter refused in the
// summary field), the listing to the printer, the parameters again, Esc three times back.
TEST_F(ArticleListings, TheChainOfMenus) {
  testing::define_printer(s(), 60);
  type("4");  // 4. Estadísticas de Ventas
  type("1");  // by reference
  type("010397");
  type("310397");
  type("N");  // below minimum
  type("A-001");
  keys({key::kEnter});
  type("B");
  keys({key::kEnter});
  type("X");  // refused: R or D
  keys({key::kBackspace});
  type("D");
  keys({key::kDown, key::kEnter});  // the printer
  term_.timeout();
  keys({key::kEnter});  // the box that names the printer's file
  keys({key::kEsc, key::kEsc, key::kEsc});
  LIS_ARTI(s());
  const auto r = rows_of(testing::file_bytes(s().data_dir() / "lpt1.prn"));
  EXPECT_TRUE(has_row(r, "ESTADISTICAS DE VENTAS (ORDENADO POR NUMERO DE REFERENCIA)"));
  EXPECT_TRUE(has_row(r, "DESDE [A-001] HASTA [B]"));
  EXPECT_TRUE(has_row(r, "ESTADISTICA DEL 01-03-97 AL 31-03-97"));
  EXPECT_NE(row_of(r, "A-001"), "");
  EXPECT_NE(row_of(r, "A-002"), "");
  EXPECT_EQ(row_of(r, "B-001"), "");
  EXPECT_TRUE(ever_seen(2, "LISTADOS DE ARTICULOS"));
  EXPECT_TRUE(ever_seen(8, "5. Estadística de almacén"));
  EXPECT_TRUE(ever_seen(12, "2. Listado ordenado alfabéticamente"));
  EXPECT_TRUE(ever_seen(14, "Rango de fechas: [ 01-03-97, 31-03-97]"));
  EXPECT_TRUE(ever_seen(19, "[R]esumido o [D]esglosado"));
  EXPECT_EQ(s().tables().selected(), data::kAreaArtic);
}

}  // namespace
}  // namespace masters
