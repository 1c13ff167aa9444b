// The entity listings: both types on the screen and on a printer against golden files, the
// statistics of suppliers and customers (invoices of notes not counted again), the ranges of
// codes and names, and the chain of menus.

#include "masters/entity_listings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "masters/listing_test_support.h"
#include "platform/console/keyboard.h"

namespace masters {
namespace {

namespace key = console::key;
using data::AlbaranRecord;
using data::ClientesRecord;
using testing::has_row;
using testing::rows_of;
using namespace base::literals;

// Gross and total take the same amount, so either field gives the sums the tests expect. The kinds
// used below are "1" for supplier notes, "2" for customer notes and "4" for invoices; only
// invoices pass a tipofac.
AlbaranRecord document(const char* kind, const char* serie, double number, base::Date when,
                       const char* account, double total, const char* tipofac = "") {
  AlbaranRecord h;
  h.TIPOALB = kind;
  h.SERIE = serie;
  h.NUMALB = number;
  h.FECHA = when;
  h.ENTIDAD = account;
  h.BRUTO = total;
  h.TOTAL = total;
  h.TIPOFAC = tipofac;
  return h;
}

// One supplier and two customers with their documents. GoogleTest builds the fixture anew for each
// test, so a record added or changed in one test never reaches the next.
class EntityListings : public testing::ListingsTest {
 protected:
  EntityListings() {
    s().g.S_NOMEMP = "ALMACENES PRUEBA";
    ClientesRecord p;
    p.CUENTA = "4000001";
    p.NOMBRE = "SUMINISTROS DEL NORTE";
    p.RASOCIAL = "Suministros del Norte, S.A.";
    p.DIREC = "Polígono Industrial Asua, parcela 12, nave 4"_cp;
    p.CODPOST = "48950";
    p.MUNICIPIO = "Erandio";
    p.PROVIN = "VIZCAYA";
    p.TELEF = "94 453 00 00";
    p.FAX = "94 453 00 01";
    p.CIF = "A48000111";
    p.FORMPAGO = "GIRO A 60 DIAS FECHA FACTURA SIN RECARGO";
    p.DPAGO_1 = 10;
    p.P60DIAS = 100;
    add(p);
    ClientesRecord a;
    a.CUENTA = "4300001";
    a.NOMBRE = "FERRETERIA NUNEZ";
    a.DIREC = "Calle del Carmen, 12";
    a.MUNICIPIO = "Alcalá de Henares"_cp;
    a.PROVIN = "MADRID";
    a.TELEF = "91 888 10 20";
    a.TELEX = "TX-44";
    a.CIF = "B28999111";
    a.FORMPAGO = "GIRO 30 Y 60";
    a.DPAGO_1 = 10;
    a.DPAGO_2 = 25;
    a.PCONTADO = 20.5;
    a.P30DIAS = 30;
    a.P60DIAS = 49.5;
    add(a);
    // Entered after FERRETERIA NUNEZ but sorting before it by name, so that order 1 and order 2
    // give different sequences. Its missing address, tax id and payment terms put empty fields
    // through the layouts.
    ClientesRecord b;
    b.CUENTA = "4300002";
    b.NOMBRE = "BRICOLAJE LA MANCHA";
    b.CODPOST = "13001";
    b.PROVIN = "CIUDAD REAL";
    add(b);
    // The documents of the statistics (period: March 1997).
    add(document("1", "P", 1, date(1997, 3, 2), "4000001", 5000));
    // February is outside the period, so this note reaches only the overall column: 5000 in March,
    // 5000 + 1000 = 6000 in all.
    add(document("1", "P", 2, date(1997, 2, 1), "4000001", 1000));
    add(document("2", "A", 1, date(1997, 3, 1), "4300001", 9500));
    add(document("2", "A", 2, date(1997, 1, 15), "4300001", 100));
    // Tipofac "1" counts on its own: 9500 + 19600 = 29100 for March, and 100 more from January
    // makes 29200. The next invoice, 9600, is the notes of 9500 and 100 again; counting it would
    // raise March to 38700.
    add(document("4", "F", 1, date(1997, 3, 1), "4300001", 19600, "1"));
    add(document("4", "F", 2, date(1997, 3, 5), "4300001", 9600, "2"));  // of notes
    add(document("2", "A", 3, date(1997, 3, 20), "4300002", 700));
  }

  // The code range takes in both account groups and the names run from A to Z, so all three
  // entities are inside until a test narrows a bound. The bounds of the names are padded to 35,
  // the width that EntityListing gives them.
  EntityListing params(int type, int order = 1) {
    EntityListing l;
    l.P_TIPO = type;
    l.P_ORDEN = order;
    l.P_NUM1 = "4000000";
    l.P_NUM2 = "4399999";
    l.P_NOM1 = base::padr("A", 35);
    l.P_NOM2 = base::padr("Z", 35);
    l.XFEC1 = base::Value(date(1997, 3, 1));
    l.XFEC2 = base::Value(date(1997, 3, 31));
    return l;
  }
  // Takes the parameters by value because LISEJEC receives them by non-const reference. It also
  // sets listed_, so a test must call it before reading the count.
  std::vector<std::string> rows(EntityListing l) {
    return rows_of(testing::screen_job(s(), [&] { listed_ = LISEJEC(s(), l); }));
  }
  // The code must follow the opening rule of the row, so a code elsewhere in a line does not
  // match. Without a match the result is "", which the chain test uses to show that an entity was
  // left out.
  static std::string row_of(const std::vector<std::string>& rows, std::string_view code) {
    for (const std::string& r : rows)
      if (r.rfind("|" + std::string(code), 0) == 0) return r;
    return "";
  }
  long listed_ = 0;
};

TEST_F(EntityListings, BothTypesOnTheScreenAndOnThePrinter) {
  for (int type = 1; type <= 2; ++type) {
    // Each job gets its own parameters, so nothing the screen listing may write into them can
    // reach the printer listing.
    EntityListing on_screen = params(type), on_printer = params(type);
    const std::string screen = testing::screen_job(s(), [&] { LISEJEC(s(), on_screen); });
    const std::string printer = testing::printer_job(s(), [&] { LISEJEC(s(), on_printer); });
    testing::expect_golden("src/masters", "entities_type" + std::to_string(type) + "_screen.txt",
                           screen);
    testing::expect_golden("src/masters", "entities_type" + std::to_string(type) + "_printer.prn",
                           printer);
  }
}

// A supplier counts its supplier notes; a customer its notes and cash invoices, never an
// invoice made of notes (its notes are counted already).
TEST_F(EntityListings, StatisticsDoNotCountInvoicesOfNotes) {
  const auto r = rows(params(2));
  EXPECT_EQ(listed_, 3);
  // Position 45 is the rule after the name column; from there on the row holds the period amount
  // and then the overall amount.
  EXPECT_EQ(row_of(r, "4000001").substr(45), "|      5.000|      6.000|");
  EXPECT_EQ(row_of(r, "4300001").substr(45), "|     29.100|     29.200|");
  EXPECT_EQ(row_of(r, "4300002").substr(45), "|        700|        700|");
  // Sums of the three rows: 5000 + 29100 + 700 = 34800 in the period and 6000 + 29200 + 700 =
  // 35900 in all.
  EXPECT_TRUE(has_row(r, "|*** TOTALES ***                             |     34.800|     35.900|"));
}

// The code range still applies in name order: SUMINISTROS DEL NORTE lies between A and Z, but its
// code 4000001 is below 4300000, which leaves two entities.
TEST_F(EntityListings, AlphabeticalWithinTheCodeRange) {
  EntityListing l = params(1, 2);
  l.P_NUM1 = "4300000";
  l.P_NUM2 = "4399999";
  const auto r = rows(l);
  EXPECT_EQ(listed_, 2);
  std::vector<std::string> order;
  // Only entity rows begin with a rule and a 4; the seven characters after the rule are the code.
  // BRICOLAJE comes before FERRETERIA, hence 4300002 first.
  for (const std::string& row : r)
    if (row.rfind("|4", 0) == 0) order.push_back(row.substr(1, 7));
  EXPECT_EQ(order, (std::vector<std::string>{"4300002", "4300001"}));
  EXPECT_TRUE(has_row(r, "LISTADO DE ENTIDADES DE ALMACEN (ORDENADO ALFABETICAMENTE)"));
  EXPECT_TRUE(has_row(r, "CUENTAS [4300000] A [4399999]"));
  EXPECT_TRUE(has_row(r, "NOMBRES [A] A [Z]"));
}

// Blanks sort below digits, so a blank upper bound lies below every code in the fixture. It is
// taken as a bound and not as "no limit".
TEST_F(EntityListings, BlankUpperCodeListsNothing) {
  EntityListing l = params(1);
  l.P_NUM2 = base::space(7);
  rows(l);
  EXPECT_EQ(listed_, 0);
}

// F2's chain: type 2, order 2, a range typed, the names and the period, the listing to the
// printer; the parameters again; Esc back, the order menu again, Esc, Esc.
TEST_F(EntityListings, TheChainOfMenus) {
  // The whole dialogue is queued before LIS_CLIE starts, so the keys must stand in the exact order
  // of the prompts. The printer has to be defined by then for the device choice to reach it.
  testing::define_printer(s(), 60);
  s().g.S_MAXNIVEL = 7;
  type("2");
  type("2");
  type("4300000");
  type("4399999");
  // A name of one letter does not fill its 35-wide field and needs Enter; the codes and the dates
  // are typed without one.
  type("A");
  keys({key::kEnter});
  type("Z");
  keys({key::kEnter});
  type("010397");
  type("310397");
  keys({key::kDown, key::kEnter});  // the printer
  term_.timeout();
  keys({key::kEnter});  // the box that names the printer's file
  keys({key::kEsc, key::kEsc, key::kEsc});
  LIS_CLIE(s());
  const auto r = rows_of(testing::file_bytes(s().data_dir() / "lpt1.prn"));
  EXPECT_TRUE(has_row(r, "ESTADISTICA DE COMPRAS/VENTAS DE ALMACEN (ORDENADO ALFABETICAMENTE)"));
  EXPECT_NE(row_of(r, "4300001"), "");
  // The supplier's name is within A to Z, so only the code range can have kept it out.
  EXPECT_EQ(row_of(r, "4000001"), "");
  // The menus are gone from the screen by the time LIS_CLIE returns, so these checks look through
  // what was shown during the run.
  EXPECT_TRUE(ever_seen(2, "LISTADOS DE ENTIDADES"));
  EXPECT_TRUE(ever_seen(10, "ORDENACION DEL LISTADO"));
  EXPECT_TRUE(ever_seen(0, "Seleccione el tipo de orednación. <ESC> Vuelve al menú anterior."));
  EXPECT_TRUE(ever_seen(15, "Rango de Cuentas : [4300000        ,4399999        ]"));
  EXPECT_TRUE(ever_seen(19, "Rango de fechas: [ 01-03-97, 31-03-97]"));
  EXPECT_EQ(s().tables().selected(), data::kAreaClientes);
}

}  // namespace
}  // namespace masters
