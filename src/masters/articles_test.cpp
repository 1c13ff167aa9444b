// The article screen on the headless console (layout, adding, the reference checks, an
// abandoned addition, deleting, deleting an article with movements) and its batch
// operations on small fixtures: the price update (rounding, the prices named, the range,
// Esc between articles) and the recomputation of the statistics from the movement lines.

#include "masters/articles.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "masters/article_batches.h"
#include "masters/test_support.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/console/keyboard.h"
#include "ui/session.h"

namespace masters {
namespace {

namespace key = console::key;
using base::Value;
using A = data::ArticRecord;
using C = data::ClientesRecord;
using D = data::DesgloseRecord;

constexpr int kArea = data::kAreaArtic;
constexpr int kLines = data::kAreaDesglose;

Value day(int d) { return Value(base::make_date(2026, 3, d)); }

class ArticleTest : public testing::MastersTest {
 protected:
  void SetUp() override {
    seed("clientes", {{{&C::CUENTA, Value("4000001")}, {&C::NOMBRE, Value("TORNILLERÍA VASCA")}},
                      {{&C::CUENTA, Value("4300001")}, {&C::NOMBRE, Value("FERRETERÍA CENTRAL")}}});
    seed("artic",
         {{{&A::REFEREN, Value("ARA-10")}, {&A::DESCRIP, Value("Arandela plana 10 mm")},
           {&A::PRECIO1, Value(1000)}, {&A::PRECIO2, Value(1000)}, {&A::PRECIO3, Value(1000)},
           {&A::PRECOM1, Value(1000)}, {&A::PROVEE_1, Value("4000001")}, {&A::STOCKREAL, Value(99)}},
          {{&A::REFEREN, Value("BRO-6")}, {&A::DESCRIP, Value("Broca acero 6 mm")},
           {&A::PRECIO1, Value(999)}, {&A::PRECIO2, Value(999)}, {&A::PRECIO3, Value(999)},
           {&A::PRECOM1, Value(999)}},
          {{&A::REFEREN, Value("TOR-M6")}, {&A::DESCRIP, Value("Tornillo M6 x 30")},
           {&A::PRECIO1, Value(250)}, {&A::PRECIO2, Value(240)}, {&A::PRECIO3, Value(230)}}});
  }
  uint32_t count() { return area(kArea).record_count(); }
  // A range by reference from `low` to `high` (texts padded to 15).
  static ArticleRange by_reference(std::string_view low, std::string_view high) {
    ArticleRange r;
    r.P_ORDEN = 1;
    r.P_VAL1 = base::padr(low, 15);
    r.P_VAL2 = base::padr(high, 15);
    return r;
  }
  static PriceUpdate increment(double percent, const char* which, int decimals) {
    PriceUpdate p;
    p.XINCREMEN = percent;
    p.P_PRECIOS = which;
    p.P_DECIM = static_cast<double>(decimals);
    return p;
  }
  // Positions area 33 on the article `reference` and selects it.
  void on_article(std::string_view reference) {
    s_.tables().select(kArea);
    area(kArea).set_order(1);
    ASSERT_TRUE(area(kArea).seek(base::padr(reference, 15)));
  }
};

// --- the screen ----------------------------------------------------------------------

class ArticleScreenTest : public ArticleTest {
 protected:
  void SetUp() override {
    ArticleTest::SetUp();
    seed("desglose", {{{&D::TIPO, Value("2")}, {&D::NUMREF, Value("BRO-6")}, {&D::CANTIDAD, Value(3)},
                       {&D::RECIBIDO, Value("S")}, {&D::FECHA, day(2)}}});
    open_all();
    s_.tables().select(kArea);
    area(kArea).go_bottom();
    area(kArea).skip(1);  // at the end: the screen starts on the first article
  }
};

TEST_F(ArticleScreenTest, ScreenShowsLabelsFieldsAndStatistics) {
  keys({key::kF10});
  ACT_ARTI(s_);
  EXPECT_EQ(seen(0, 2, 20, 40), "FICHERO DE ARTICULOS DE ALMACENES PRUEBA");
  EXPECT_EQ(seen(0, 3, 3, 18), "Nº Referencia    :");
  EXPECT_EQ(seen(0, 3, 22, 15), "ARA-10         ");
  EXPECT_EQ(seen(0, 4, 16, 20), "Arandela plana 10 mm");
  EXPECT_EQ(seen(0, 7, 16, 7), "4000001");
  EXPECT_EQ(seen(0, 7, 26, 17), "TORNILLERÍA VASCA");
  EXPECT_EQ(seen(0, 11, 15, 10), "   1000.00");
  EXPECT_EQ(seen(0, 15, 3, 24), "ESTADISTICA DEL ALMACEN ");
  EXPECT_EQ(seen(0, 19, 26, 12), "       99.00");
  EXPECT_EQ(seen(0, 21, 26, 12), "       99.00");  // expected = real + pending in - out
  EXPECT_EQ(seen(0, 16, 22, 8), "  -  -  ");
  EXPECT_EQ(seen(0, 24, 0, 12), " <F4> Bajas ");
  EXPECT_EQ(shot(0).cell(15, 3).attr, pair("W+/N"));
  EXPECT_EQ(shot(0).cell(3, 3).attr, console::kDefaultAttr);
  EXPECT_EQ(shot(0).cell(3, 22).attr, pair("N/W"));
}

TEST_F(ArticleScreenTest, AddingStoresTheTypedFieldsAndTheSupplier) {
  keys({key::kF3});
  type("cla-40");
  keys({key::kEnter});
  type("Clavo acero 40 mm");
  keys({key::kEnter});
  type("Pasillo 3");
  keys({key::kEnter});
  type("4000001");  // a full code moves on; its name is shown
  keys({key::kEnter});
  type("120");
  keys({key::kEnter});
  type("110");
  keys({key::kEnter, key::kEnter});
  type("80");
  keys({key::kEnter, key::kEnter, key::kEnter});
  type("500");
  keys({key::kEnter});
  type("caja");
  keys({key::kF10});
  type("S");
  keys({key::kF10});
  ACT_ARTI(s_);
  ASSERT_EQ(count(), 4u);
  EXPECT_EQ(text(kArea, 4, &A::REFEREN), "CLA-40");
  EXPECT_EQ(text(kArea, 4, &A::DESCRIP), "Clavo acero 40 mm");
  EXPECT_EQ(text(kArea, 4, &A::UBICACION), "Pasillo 3");
  EXPECT_EQ(text(kArea, 4, &A::PROVEE_1), "4000001");
  EXPECT_EQ(text(kArea, 4, &A::PROVEE_2), "");
  EXPECT_EQ(number(kArea, 4, &A::PRECIO1), 120);
  EXPECT_EQ(number(kArea, 4, &A::PRECIO2), 110);
  EXPECT_EQ(number(kArea, 4, &A::PRECIO3), 0);
  EXPECT_EQ(number(kArea, 4, &A::PRECOM1), 80);
  EXPECT_EQ(number(kArea, 4, &A::STOCKMI), 500);
  EXPECT_EQ(text(kArea, 4, &A::UNIDAD), "caja");
  EXPECT_TRUE(ever_seen(7, "TORNILLERÍA VASCA"));
  EXPECT_EQ(seen(-1, 3, 22, 6), "CLA-40");
}

TEST_F(ArticleScreenTest, AddingAnExistingReferenceIsRefused) {
  keys({key::kF3});
  type("bro-6");
  keys({key::kEnter, key::kSpace, key::kEsc, key::kF10});
  ACT_ARTI(s_);
  EXPECT_TRUE(ever_seen_anywhere("El código de referencia está duplicado."));
  EXPECT_EQ(count(), 3u);
}

TEST_F(ArticleScreenTest, EditingKeepsItsOwnReferenceAndRefusesAnother) {
  keys({key::kEnter, key::kEnter, 25});  // ARA-10: its own reference passes; Ctrl-Y
  type("Arandela ancha 10 mm");
  keys({key::kF10});
  keys({key::kEnter, 25});
  type("TOR-M6");
  keys({key::kEnter, key::kSpace, key::kEsc, key::kF10});
  ACT_ARTI(s_);
  EXPECT_EQ(text(kArea, 1, &A::DESCRIP), "Arandela ancha 10 mm");
  EXPECT_EQ(text(kArea, 1, &A::REFEREN), "ARA-10");
  EXPECT_EQ(number(kArea, 1, &A::STOCKREAL), 99);  // the statistics are never written here
  EXPECT_EQ(times_seen(5, "duplicado"), 1);
}

// A supplier the field refused (a customer's code, a code not on file) and then left with Up
// is refused again when the form is ended with F10: the article is not written with it, and
// once the code is put right it is.
TEST_F(ArticleScreenTest, ASupplierLeftUpwardsAfterARefusalIsRefusedOnSave) {
  struct Case {
    const char* code;
    const char* message;
  };
  const std::vector<Case> cases = {{"4300001", "El grupo de la cuenta no es correcto."},
                                   {"4099999", "El código de entidad no existe."}};
  for (const Case& c : cases) {
    term_.shots().clear();
    // Editing ARA-10: its second supplier.
    keys({key::kEnter, key::kEnter, key::kEnter, key::kEnter, key::kEnter});
    type(c.code);  // a full code leaves the field: refused
    keys({key::kSpace, key::kUp, key::kF10});
    keys({key::kSpace, key::kEsc, key::kF10});
    ACT_ARTI(s_);
    EXPECT_EQ(times_seen(5, c.message), 2) << c.code;
    EXPECT_EQ(text(kArea, 1, &A::PROVEE_2), "") << c.code;
  }
  // A new article: its first supplier refused, left upwards, F10; the form again from its
  // first field, with what was typed, and the supplier put right.
  term_.shots().clear();
  keys({key::kF3});
  type("CLA-40");
  keys({key::kEnter, key::kEnter, key::kEnter});
  type("4300001");
  keys({key::kSpace, key::kUp, key::kF10, key::kSpace, key::kEnter, key::kEnter, key::kEnter});
  type("4000001");
  keys({key::kF10});
  type("S");
  keys({key::kF10});
  ACT_ARTI(s_);
  EXPECT_EQ(times_seen(5, "El grupo de la cuenta no es correcto."), 2);
  ASSERT_EQ(count(), 4u);
  EXPECT_EQ(text(kArea, 4, &A::PROVEE_1), "4000001");
}

TEST_F(ArticleScreenTest, AbandonedAdditionKeepsFileAndPosition) {
  keys({key::kPgDn, key::kF3});
  type("NUEVO-1");
  keys({key::kEsc, key::kF10});
  ACT_ARTI(s_);
  EXPECT_EQ(count(), 3u);
  EXPECT_EQ(seen(-1, 3, 22, 6), "BRO-6 ");
}

TEST_F(ArticleScreenTest, DeletingTheLastArticleShowsTheNewLast) {
  keys({key::kPgDn, key::kPgDn, key::kF4});
  type("S");
  keys({key::kF10});
  ACT_ARTI(s_);
  EXPECT_TRUE(ever_seen_anywhere("Confirme baja (S/N)"));
  EXPECT_FALSE(ever_seen_anywhere("El artículo tiene movimientos."));
  EXPECT_TRUE(deleted(kArea, 3));
  EXPECT_EQ(seen(-1, 3, 22, 6), "BRO-6 ");
}

TEST_F(ArticleScreenTest, DeletingAnArticleWithMovementsWarnsAndDeletes) {
  keys({key::kPgDn, key::kF4});
  type("s");
  keys({key::kF10});
  ACT_ARTI(s_);
  const int question = static_cast<int>(term_.shots().size()) - 2;
  std::string box;
  for (int r = 0; r < console::kRows; ++r) box += seen(question, r, 0, 80) + "\n";
  const size_t warning = box.find("El artículo tiene movimientos.");
  ASSERT_NE(warning, std::string::npos) << box;
  EXPECT_GT(box.find("Confirme baja (S/N)"), warning);
  EXPECT_TRUE(deleted(kArea, 2));
  EXPECT_EQ(area(kLines).record_count(), 1u);
  EXPECT_FALSE(deleted(kLines, 1));
  EXPECT_EQ(seen(-1, 3, 22, 6), "TOR-M6");
}

TEST_F(ArticleScreenTest, ArticleHasMovementsLooksUpTheLinesAndPutsTheAreaBack) {
  s_.tables().select(kArea);
  EXPECT_TRUE(ARTTIENEMO(s_, base::padr("BRO-6", 15)));
  EXPECT_FALSE(ARTTIENEMO(s_, base::padr("BRO", 15)));
  EXPECT_EQ(s_.tables().selected(), kArea);
}

TEST_F(ArticleScreenTest, PriceUpdateThroughItsForms) {
  keys({key::kF8});
  type("1");  // by reference
  type("a");
  keys({key::kEnter});
  type("b");
  keys({key::kEnter});  // up to "B": ARA-10 only
  type("10");
  keys({key::kEnter, key::kEnter, key::kEnter});
  type("S");
  // Up first: an Esc waiting at once would stop the update before its first article.
  keys({key::kUp, key::kEsc, key::kEsc, key::kF10});  // parameters, order menu, screen
  ACT_ARTI(s_);
  EXPECT_TRUE(ever_seen(3, "AJUSTE DE PRECIOS DE ARTICULOS"));
  EXPECT_TRUE(ever_seen(12, "Incremento porcentual de los precios de venta:"));
  EXPECT_TRUE(ever_seen_anywhere("Confirme el ajuste (S/N)"));
  EXPECT_EQ(number(kArea, 1, &A::PRECIO1), 1100);
  EXPECT_EQ(number(kArea, 1, &A::PRECIO3), 1100);
  EXPECT_EQ(number(kArea, 1, &A::PRECOM1), 1000);
  EXPECT_EQ(number(kArea, 2, &A::PRECIO1), 999);
  EXPECT_EQ(seen(-1, 11, 15, 10), "   1100.00");  // back on the article shown before
}

// Decimals left with Up skip their check: the update checks them again and brings the form
// back with the range and the increment typed.
TEST_F(ArticleScreenTest, DecimalsOutOfRangeAreRefusedBeforeTheUpdate) {
  keys({key::kF8});
  type("1");
  type("a");
  keys({key::kEnter});
  type("b");
  keys({key::kEnter});
  type("10");
  keys({key::kEnter, key::kEnter});
  type("5");                        // refused in its field...
  keys({key::kUp, key::kF10});      // ...and left upwards
  keys({key::kSpace});              // the box
  keys({key::kDown, key::kDown, key::kDown, key::kDown});
  type("1");
  keys({key::kF10});
  type("S");
  keys({key::kUp, key::kEsc, key::kEsc, key::kF10});
  ACT_ARTI(s_);
  EXPECT_TRUE(ever_seen_anywhere("El número de decimales debe ser 0, 1 o 2."));
  EXPECT_TRUE(ever_seen_anywhere("Confirme el ajuste (S/N)"));
  EXPECT_EQ(number(kArea, 1, &A::PRECIO1), 1100);  // ARA-10 only: the range was kept
  EXPECT_EQ(number(kArea, 2, &A::PRECIO1), 999);
}

TEST_F(ArticleScreenTest, RecomputationOfARangeThroughItsForms) {
  keys({key::kF9});
  type("2");  // by description
  type("BROCA");
  keys({key::kEnter});
  type("BROCA Z");
  keys({key::kF10});
  type("S");
  keys({key::kUp, key::kEsc, key::kEsc, key::kF10});
  ACT_ARTI(s_);
  EXPECT_TRUE(ever_seen(3, "AJUSTE DE ESTADISTICAS DE ARTICULOS"));
  EXPECT_TRUE(ever_seen_anywhere("Nota: El ajuste puede llevar un rato."));
  EXPECT_TRUE(ever_seen_anywhere("Confirme operación (S/N)"));
  EXPECT_EQ(number(kArea, 2, &A::SALIDAS), 3);
  EXPECT_EQ(number(kArea, 2, &A::STOCKREAL), -3);
  EXPECT_EQ(number(kArea, 1, &A::STOCKREAL), 99);  // outside the range
}

TEST_F(ArticleScreenTest, RecomputationOfTheArticleShown) {
  keys({key::kF5, key::kF10});
  ACT_ARTI(s_);
  EXPECT_EQ(number(kArea, 1, &A::STOCKREAL), 0);
  EXPECT_EQ(seen(-1, 19, 26, 12), "        0.00");
  EXPECT_EQ(seen(-1, 3, 22, 6), "ARA-10");
}

// --- the price update ------------------------------------------------------------------

class PriceUpdateTest : public ArticleTest {
 protected:
  void SetUp() override {
    ArticleTest::SetUp();
    open_all();
  }
};

TEST_F(PriceUpdateTest, TenPercentWithNoDecimalsOnTheNamedPrices) {
  EXPECT_EQ(AJUEJEC(s_, by_reference("", "ZZZ"), increment(10, "13", 0)), 3);
  EXPECT_EQ(number(kArea, 1, &A::PRECIO1), 1100);
  EXPECT_EQ(number(kArea, 2, &A::PRECIO1), 1099);  // 1098.9 rounded
  EXPECT_EQ(number(kArea, 1, &A::PRECIO2), 1000);
  EXPECT_EQ(number(kArea, 2, &A::PRECIO2), 999);
  EXPECT_EQ(number(kArea, 2, &A::PRECIO3), 1099);
  EXPECT_EQ(number(kArea, 3, &A::PRECIO3), 253);   // 253.0
  EXPECT_EQ(number(kArea, 2, &A::PRECOM1), 999);   // purchase prices never change
}

TEST_F(PriceUpdateTest, DecimalsAndANegativeIncrement) {
  AJUEJEC(s_, by_reference("BRO-6", "BRO-6"), increment(-12.5, "2", 2));
  EXPECT_EQ(number(kArea, 2, &A::PRECIO2), 874.13);  // 874.125 rounded half up
  EXPECT_EQ(number(kArea, 2, &A::PRECIO1), 999);
  EXPECT_EQ(number(kArea, 1, &A::PRECIO2), 1000);
  EXPECT_EQ(number(kArea, 3, &A::PRECIO2), 240);
}

TEST_F(PriceUpdateTest, BlankUpperBoundChangesNothing) {
  EXPECT_EQ(AJUEJEC(s_, by_reference("", ""), increment(10, "123", 0)), 0);
  EXPECT_EQ(AJUEJEC(s_, by_reference("ARA", ""), increment(10, "123", 0)), 0);
  EXPECT_EQ(number(kArea, 1, &A::PRECIO1), 1000);
  EXPECT_EQ(number(kArea, 3, &A::PRECIO1), 250);
}

TEST_F(PriceUpdateTest, RangeByDescriptionComparesTheUpperCasedDescription) {
  ArticleRange r;
  r.P_ORDEN = 2;
  r.P_VAL1 = base::padr("BROCA", 40);
  r.P_VAL2 = base::padr("TORNILLO M6 X 30", 40);
  EXPECT_EQ(AJUEJEC(s_, r, increment(10, "1", 0)), 2);
  EXPECT_EQ(number(kArea, 1, &A::PRECIO1), 1000);
  EXPECT_EQ(number(kArea, 2, &A::PRECIO1), 1099);
  EXPECT_EQ(number(kArea, 3, &A::PRECIO1), 275);
}

TEST_F(PriceUpdateTest, EscBetweenArticlesStopsAfterTheCurrentOne) {
  term_.key_on_poll(key::kEsc, 2);  // the second look finds Esc
  EXPECT_EQ(AJUEJEC(s_, by_reference("", "ZZZ"), increment(10, "1", 0)), 1);
  EXPECT_EQ(number(kArea, 1, &A::PRECIO1), 1100);
  EXPECT_EQ(number(kArea, 2, &A::PRECIO1), 999);
  EXPECT_EQ(number(kArea, 3, &A::PRECIO1), 250);
  EXPECT_EQ(s_.keyboard().next_key(), 0);  // the Esc was taken
}

// --- the recomputation of the statistics -----------------------------------------------

class RecomputeTest : public ArticleTest {
 protected:
  void SetUp() override {
    ArticleTest::SetUp();
    // Record order differs from date order: the inventory (day 9) comes first.
    seed("desglose",
         {{{&D::TIPO, Value("7")}, {&D::NUMREF, Value("BRO-6")}, {&D::CANTIDAD, Value(7)}, {&D::FECHA, day(9)}},
          {{&D::TIPO, Value("1")}, {&D::NUMREF, Value("ARA-10")}, {&D::CANTIDAD, Value(50)},
           {&D::RECIBIDO, Value("S")}, {&D::FECHA, day(1)}},
          {{&D::TIPO, Value("1")}, {&D::NUMREF, Value("BRO-6")}, {&D::CANTIDAD, Value(10)},
           {&D::PUNIT, Value(125)}, {&D::DESCUEN, Value(10)}, {&D::RECIBIDO, Value("S")}, {&D::FECHA, day(2)}},
          {{&D::TIPO, Value("2")}, {&D::NUMREF, Value("BRO-6")}, {&D::CANTIDAD, Value(4)},
           {&D::PUNIT, Value(200)}, {&D::FECHA, day(5)}},
          {{&D::TIPO, Value("2")}, {&D::NUMREF, Value("BRO-60")}, {&D::CANTIDAD, Value(100)},
           {&D::RECIBIDO, Value("S")}, {&D::FECHA, day(3)}}});
    open_all();
  }
};

TEST_F(RecomputeTest, ReceiptDeliveryAndInventoryInDateOrder) {
  on_article("BRO-6");
  EXPECT_EQ(AJU_ARTI(s_, base::padr("BRO-6", 15)), 3);
  EXPECT_EQ(number(kArea, 2, &A::ENTRADAS), 10);
  EXPECT_EQ(number(kArea, 2, &A::VALENT), 1125);  // 10 x 125 less 10 %
  EXPECT_EQ(number(kArea, 2, &A::SALIDAS), 0);
  EXPECT_EQ(number(kArea, 2, &A::PENDENT), 0);
  EXPECT_EQ(number(kArea, 2, &A::PENDSAL), 4);
  EXPECT_EQ(number(kArea, 2, &A::INICIAL), 7);
  EXPECT_EQ(number(kArea, 2, &A::STOCKREAL), 7);
  area(kArea).go_to(2);
  EXPECT_EQ(base::Value(data::get(area(kArea), &A::FECHA)), day(9));
  EXPECT_EQ(s_.tables().selected(), kArea);
  ArticleScreen scr;
  LEE_ARTI(s_, scr);
  EXPECT_EQ(scr.x.XSTOCKPREV.number(), 3);
}

TEST_F(RecomputeTest, EachKindOfLine) {
  struct Case {
    const char* tipo;
    const char* recibido;
    double A::*field;  // what the 6 units count as (none: nothing)
    double stock;
  };
  const Case cases[] = {
      {"1", "S", &A::ENTRADAS, 6}, {"1", " ", &A::PENDENT, 0}, {"2", "S", &A::SALIDAS, -6},
      {"2", "N", &A::PENDSAL, 0},  {"4", " ", &A::SALIDAS, -6}, {"4", "S", &A::SALIDAS, -6},
      {"7", " ", &A::INICIAL, 6},  {"9", "S", nullptr, 0},
  };
  table::WorkArea& lines = area(kLines);
  for (const Case& c : cases) {
    s_.tables().select(kLines);
    const uint32_t rec = lines.append_blank();
    data::put(lines, &D::TIPO, std::string(c.tipo));
    data::put(lines, &D::RECIBIDO, std::string(c.recibido));
    data::put(lines, &D::NUMREF, std::string("TOR-M6"));
    data::put(lines, &D::CANTIDAD, 6.0);
    data::put(lines, &D::PUNIT, 10.0);
    on_article("TOR-M6");
    EXPECT_EQ(AJU_ARTI(s_, base::padr("TOR-M6", 15)), 1) << c.tipo << c.recibido;
    for (double A::*f : {&A::ENTRADAS, &A::PENDENT, &A::SALIDAS, &A::PENDSAL, &A::INICIAL})
      EXPECT_EQ(number(kArea, 3, f), f == c.field ? 6 : 0)
          << c.tipo << c.recibido << " " << data::field_name(f);
    EXPECT_EQ(number(kArea, 3, &A::STOCKREAL), c.stock) << c.tipo << c.recibido;
    EXPECT_EQ(number(kArea, 3, &A::VALSAL), c.field == &A::SALIDAS ? 60 : 0);
    lines.go_to(rec);
    lines.delete_record();
  }
}

TEST_F(RecomputeTest, RangeStopsOnEscBetweenArticles) {
  term_.key_on_poll(key::kEsc, 2);
  EXPECT_EQ(EJEAJU2(s_, by_reference("", "ZZZ")), 1);  // ARA-10's one line, then Esc
  EXPECT_EQ(number(kArea, 1, &A::ENTRADAS), 50);
  EXPECT_EQ(number(kArea, 1, &A::STOCKREAL), 50);
  EXPECT_EQ(number(kArea, 2, &A::ENTRADAS), 0);
}

TEST_F(RecomputeTest, ARangeShowsTheArticleItHasReachedWhileItWorks) {
  // A clock that moves on 150 ms at every look: every change of the screen is shown.
  auto now = console::Console::TimePoint{};
  s_.console().set_clock([&now] { return now += std::chrono::milliseconds(150); });
  s_.console().set_progress(true);
  term_.keep_shots();
  EJEAJU2(s_, by_reference("", "ZZZ"));
  bool seen = false;
  int counters = 0;
  for (const console::Screen& shot : term_.shots()) {
    if (shot.row_text(0).find("Registro #") == std::string::npos) continue;
    if (shot.text_at(0, 51, 6) == "ARA-10") seen = true;
    // The counter is the line's record number as the picture "999999" shows it (blank
    // before an article's first line).
    const std::string counter = shot.text_at(0, 43, 6);
    if (counter == "      ") continue;
    ++counters;
    EXPECT_EQ(counter, base::transform_number(std::atoi(counter.c_str()), "999999"));
    EXPECT_GT(std::atoi(counter.c_str()), 0) << counter;
  }
  EXPECT_TRUE(seen) << "the reference at (0, 51) never reached the screen beside the counter";
  EXPECT_GT(counters, 0);
}

TEST_F(RecomputeTest, RangeReadsEveryLineOfItsArticlesOnce) {
  EXPECT_EQ(EJEAJU2(s_, by_reference("", "ZZZ")), 4);  // BRO-60 has no article
  EXPECT_EQ(number(kArea, 1, &A::STOCKREAL), 50);
  EXPECT_EQ(number(kArea, 2, &A::STOCKREAL), 7);
  EXPECT_EQ(number(kArea, 3, &A::STOCKREAL), 0);
  EXPECT_EQ(area(kLines).order(), 1);  // the lines keep their order
}

}  // namespace
}  // namespace masters
