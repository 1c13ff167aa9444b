// The customer and supplier screen on the headless console: layout, adding with every field,
// the code checks on adding and editing, an abandoned addition, deleting the last record,
// paging at the ends; FENTIDAD and FPROVINCIA.

#include "masters/customers.h"

#include <gtest/gtest.h>

#include "masters/masters_test_support.h"
#include "platform/console/keyboard.h"

namespace masters {
namespace {

namespace key = console::key;
using base::Value;

constexpr int kArea = data::kAreaClientes;

class CustomerScreenTest : public testing::MastersTest {
 protected:
  void SetUp() override {
    seed("clientes", {{{"CUENTA", Value("4300001")}, {"NOMBRE", Value("ALFARERÍA NÚÑEZ")}},
                      {{"CUENTA", Value("4300002")}, {"NOMBRE", Value("BODEGAS ARANDA")}},
                      {{"CUENTA", Value("4000001")}, {"NOMBRE", Value("PAPELERA DEL NORTE")}}});
    open_all();
    area(kArea).go_top();  // 4000001, then 4300001, 4300002 in code order
  }
  uint32_t count() { return area(kArea).record_count(); }
};

TEST_F(CustomerScreenTest, ScreenShowsLabelsAndFieldsInPlace) {
  keys({key::kF10});
  ACT_CLIE(s_);
  EXPECT_EQ(seen(0, 2, 23, 33), "FICHERO DE CLIENTES Y PROVEEDORES");
  EXPECT_EQ(seen(0, 4, 2, 7), "Código:");
  EXPECT_EQ(seen(0, 4, 10, 7), "4000001");
  EXPECT_EQ(seen(0, 4, 21, 7), "Nombre:");
  EXPECT_EQ(seen(0, 4, 29, 18), "PAPELERA DEL NORTE");
  EXPECT_EQ(seen(0, 13, 2, 13), "CIF/DNI     :");
  EXPECT_EQ(seen(0, 15, 20, 39), "Condiciones de pago para la facturación");
  EXPECT_EQ(seen(0, 20, 2, 11), "Dto. Linea:");
  EXPECT_EQ(seen(0, 20, 63, 5), "  0.0");
  EXPECT_EQ(seen(0, 0, 0, 57), "Pulse la función deseada. <F10> vuelve al menú principal.");
  EXPECT_EQ(seen(0, 24, 0, 13), "<F2> Listados");
  // Monochrome: labels in the default colour, fields in N/W.
  EXPECT_EQ(shot(0).cell(4, 2).attr, console::kDefaultAttr);
  EXPECT_EQ(shot(0).cell(4, 10).attr, pair("N/W"));
  EXPECT_EQ(shot(0).cell(20, 63).attr, pair("N/W"));
}

TEST_F(CustomerScreenTest, AddingWithEveryFieldStoresThemAll) {
  keys({key::kF3});
  type("4300003");  // a full code moves on by itself
  type("comercial sur");
  keys({key::kEnter});
  type("Comercial del Sur, S.A.");
  keys({key::kEnter});
  type("Avda. de la Constitución, 3");
  keys({key::kEnter});
  type("Sevilla");
  keys({key::kEnter});
  type("41001");
  type("Sevilla");
  keys({key::kEnter});
  type("954 11 22 33");
  keys({key::kEnter});
  type("954 11 22 34");
  keys({key::kEnter});
  type("tx1");
  keys({key::kEnter});
  type("a41000001");
  keys({key::kEnter});
  type("giro 30/60");
  keys({key::kEnter});
  type("15");
  type("30");
  type("10.5");  // filling the last decimal moves on too
  type("40");
  keys({key::kEnter});
  type("30");
  keys({key::kEnter});
  type("19.5");
  type("2");
  keys({key::kEnter});
  type("3.5");
  keys({key::kF10});  // F10 ends the form in the last field
  type("S");
  keys({key::kF10});
  ACT_CLIE(s_);
  ASSERT_EQ(count(), 4u);
  EXPECT_EQ(text(kArea, 4, "CUENTA"), "4300003");
  EXPECT_EQ(text(kArea, 4, "NOMBRE"), "COMERCIAL SUR");
  EXPECT_EQ(text(kArea, 4, "RASOCIAL"), "Comercial del Sur, S.A.");
  EXPECT_EQ(text(kArea, 4, "DIREC"), "Avda. de la Constitución, 3");
  EXPECT_EQ(text(kArea, 4, "MUNICIPIO"), "Sevilla");
  EXPECT_EQ(text(kArea, 4, "CODPOST"), "41001");
  EXPECT_EQ(text(kArea, 4, "PROVIN"), "Sevilla");
  EXPECT_EQ(text(kArea, 4, "TELEF"), "954 11 22 33");
  EXPECT_EQ(text(kArea, 4, "FAX"), "954 11 22 34");
  EXPECT_EQ(text(kArea, 4, "TELEX"), "TX1");
  EXPECT_EQ(text(kArea, 4, "CIF"), "A41000001");
  EXPECT_EQ(text(kArea, 4, "FORMPAGO"), "GIRO 30/60");
  EXPECT_EQ(number(kArea, 4, "DPAGO_1"), 15);
  EXPECT_EQ(number(kArea, 4, "DPAGO_2"), 30);
  EXPECT_EQ(number(kArea, 4, "PCONTADO"), 10.5);
  EXPECT_EQ(number(kArea, 4, "P30DIAS"), 40);
  EXPECT_EQ(number(kArea, 4, "P60DIAS"), 30);
  EXPECT_EQ(number(kArea, 4, "P90DIAS"), 19.5);
  EXPECT_EQ(number(kArea, 4, "DTOLINEA"), 2);
  EXPECT_EQ(number(kArea, 4, "DTOPIE"), 3.5);
  EXPECT_EQ(number(kArea, 4, "DTOFAC"), 0);
  EXPECT_EQ(area(kArea).check_indexes(), "");
  EXPECT_EQ(seen(-1, 4, 10, 7), "4300003");  // the new record is shown
}

TEST_F(CustomerScreenTest, AddingAnExistingCodeIsRefused) {
  keys({key::kF3});
  type("4300002");
  keys({key::kSpace});  // closes the error box
  keys({key::kEsc, key::kF10});
  ACT_CLIE(s_);
  EXPECT_TRUE(ever_seen_anywhere("El código de entidad está duplicado"));
  EXPECT_EQ(count(), 3u);
}

TEST_F(CustomerScreenTest, EditingKeepsItsOwnCodeAndRefusesAnother) {
  // Record 1 (4300001) shown after one PgDn; its own code passes, the name is changed.
  keys({key::kPgDn, key::kEnter, key::kEnter, 25});  // Ctrl-Y empties the name
  type("ALFARERIA NUNEZ HNOS");
  keys({key::kF10});
  // Then its code changed to 4300002's is refused, and Esc leaves the record as it was.
  keys({key::kEnter});
  type("4300002");
  keys({key::kSpace, key::kEsc, key::kF10});
  ACT_CLIE(s_);
  EXPECT_EQ(text(kArea, 1, "NOMBRE"), "ALFARERIA NUNEZ HNOS");
  EXPECT_EQ(text(kArea, 1, "CUENTA"), "4300001");
  EXPECT_EQ(count(), 3u);
  EXPECT_EQ(times_seen(5, "duplicado"), 1);
}

TEST_F(CustomerScreenTest, BlankCodeAndBlankNameAreRefused) {
  keys({key::kF3, key::kEnter, key::kSpace});
  type("4300009");
  keys({key::kEnter, key::kSpace, key::kEsc, key::kF10});
  ACT_CLIE(s_);
  EXPECT_TRUE(ever_seen_anywhere("El código de entidad no puede estar en blanco."));
  EXPECT_TRUE(ever_seen_anywhere("El nombre de la entidad no puede estar en blanco."));
  EXPECT_EQ(count(), 3u);
}

TEST_F(CustomerScreenTest, AbandonedAdditionAppendsNothingAndShowsAnEmptyRecord) {
  keys({key::kF3});
  type("4300005");
  keys({key::kEsc});  // in the name field
  keys({key::kF10});
  ACT_CLIE(s_);
  EXPECT_EQ(count(), 3u);
  EXPECT_EQ(seen(-1, 4, 10, 7), "       ");
  EXPECT_TRUE(area(kArea).eof());
}

TEST_F(CustomerScreenTest, RefusedConfirmationAppendsNothing) {
  keys({key::kF3});
  type("4300005");
  type("NUEVO");
  keys({key::kF10});
  type("N");
  keys({key::kF10});
  ACT_CLIE(s_);
  EXPECT_EQ(count(), 3u);
}

TEST_F(CustomerScreenTest, DeletingTheLastRecordShowsTheNewLast) {
  keys({key::kPgDn, key::kPgDn, key::kPgDn});  // the third PgDn stays on the last
  keys({key::kF4});
  type("S");
  keys({key::kF10});
  ACT_CLIE(s_);
  EXPECT_EQ(seen(2, 4, 10, 7), "4300002");
  EXPECT_TRUE(deleted(kArea, 2));
  EXPECT_EQ(seen(-1, 4, 10, 7), "4300001");
  EXPECT_EQ(seen(-1, 4, 29, 15), "ALFARERÍA NÚÑEZ");
}

TEST_F(CustomerScreenTest, DeleteAnsweredNoKeepsTheRecord) {
  keys({key::kF4});
  type("n");
  keys({key::kF10});
  ACT_CLIE(s_);
  EXPECT_FALSE(deleted(kArea, 3));
  EXPECT_EQ(seen(-1, 4, 10, 7), "4000001");
}

TEST_F(CustomerScreenTest, PagingStopsAtBothEnds) {
  keys({key::kPgUp, key::kPgDn, key::kPgDn, key::kPgDn, key::kF10});
  ACT_CLIE(s_);
  EXPECT_EQ(seen(1, 4, 10, 7), "4000001");  // PgUp on the first stays
  EXPECT_EQ(seen(2, 4, 10, 7), "4300001");
  EXPECT_EQ(seen(3, 4, 10, 7), "4300002");
  EXPECT_EQ(seen(4, 4, 10, 7), "4300002");  // PgDn on the last stays
}

TEST_F(CustomerScreenTest, EntityNameForOtherScreens) {
  s_.tables().select(data::kAreaArtic);
  EXPECT_EQ(base::cp850_to_utf8(base::rtrim(FENTIDAD(s_, "4300002"))), "BODEGAS ARANDA");
  EXPECT_EQ(base::rtrim(FENTIDAD(s_, "4399999")), "");
  EXPECT_EQ(FENTIDAD(s_, "       "), std::string(30, ' '));
  EXPECT_EQ(s_.tables().selected(), data::kAreaArtic);
}

TEST(Fprovincia, JoinsThePartsPresent) {
  struct Case {
    const char* cp;
    const char* town;
    const char* province;
    const char* expected;
  };
  const Case cases[] = {
      {"28013", " MADRID ", "MADRID  ", "28013-MADRID,MADRID"},
      {"28013", "MADRID", "   ", "28013-MADRID"},
      {"28013", "", "MADRID", "28013-MADRID"},
      {"41001", "   ", "SEVILLA", "41001-SEVILLA"},
      {"41001", "", "", "41001"},
      {"     ", "DOS HERMANAS  ", "SEVILLA  ", "DOS HERMANAS,SEVILLA"},
      {"", "UTRERA", "", "UTRERA"},
      {"", "", "  SEVILLA ", "SEVILLA"},
      {"     ", "   ", "   ", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FPROVINCIA(c.cp, c.town, c.province), c.expected) << c.cp << "|" << c.town;
}

}  // namespace
}  // namespace masters
