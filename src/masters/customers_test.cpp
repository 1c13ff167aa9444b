// The customer and supplier screen on the headless console: layout, adding with every field,
// the code checks on adding and editing, an abandoned addition, deleting the last record,
// paging at the ends; FENTIDAD and FPROVINCIA.

#include "masters/customers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "masters/test_support.h"
#include "platform/console/keyboard.h"
#include "platform/base/errors.h"
#include "platform/base/test_support.h"
#include "platform/os/os.h"
#include "platform/table/dbf.h"

namespace masters {
namespace {

namespace key = console::key;
using base::Value;
using C = data::ClientesRecord;
using H = data::AlbaranRecord;

constexpr int kArea = data::kAreaClientes;

class CustomerScreenTest : public testing::MastersTest {
 protected:
  void SetUp() override {
    seed("clientes", {{{&C::CUENTA, Value("4300001")}, {&C::NOMBRE, Value("ALFARERÍA NÚÑEZ")}},
                      {{&C::CUENTA, Value("4300002")}, {&C::NOMBRE, Value("BODEGAS ARANDA")}},
                      {{&C::CUENTA, Value("4000001")}, {&C::NOMBRE, Value("PAPELERA DEL NORTE")}}});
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
  EXPECT_EQ(text(kArea, 4, &C::CUENTA), "4300003");
  EXPECT_EQ(text(kArea, 4, &C::NOMBRE), "COMERCIAL SUR");
  EXPECT_EQ(text(kArea, 4, &C::RASOCIAL), "Comercial del Sur, S.A.");
  EXPECT_EQ(text(kArea, 4, &C::DIREC), "Avda. de la Constitución, 3");
  EXPECT_EQ(text(kArea, 4, &C::MUNICIPIO), "Sevilla");
  EXPECT_EQ(text(kArea, 4, &C::CODPOST), "41001");
  EXPECT_EQ(text(kArea, 4, &C::PROVIN), "Sevilla");
  EXPECT_EQ(text(kArea, 4, &C::TELEF), "954 11 22 33");
  EXPECT_EQ(text(kArea, 4, &C::FAX), "954 11 22 34");
  EXPECT_EQ(text(kArea, 4, &C::TELEX), "TX1");
  EXPECT_EQ(text(kArea, 4, &C::CIF), "A41000001");
  EXPECT_EQ(text(kArea, 4, &C::FORMPAGO), "GIRO 30/60");
  EXPECT_EQ(number(kArea, 4, &C::DPAGO_1), 15);
  EXPECT_EQ(number(kArea, 4, &C::DPAGO_2), 30);
  EXPECT_EQ(number(kArea, 4, &C::PCONTADO), 10.5);
  EXPECT_EQ(number(kArea, 4, &C::P30DIAS), 40);
  EXPECT_EQ(number(kArea, 4, &C::P60DIAS), 30);
  EXPECT_EQ(number(kArea, 4, &C::P90DIAS), 19.5);
  EXPECT_EQ(number(kArea, 4, &C::DTOLINEA), 2);
  EXPECT_EQ(number(kArea, 4, &C::DTOPIE), 3.5);
  EXPECT_EQ(number(kArea, 4, &C::DTOFAC), 0);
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
  EXPECT_EQ(text(kArea, 1, &C::NOMBRE), "ALFARERIA NUNEZ HNOS");
  EXPECT_EQ(text(kArea, 1, &C::CUENTA), "4300001");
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

// The name rule runs only when the name field is left; ended from the code field, the form
// had not checked it.  The save checks it again and brings the form back with the code typed.
TEST_F(CustomerScreenTest, TheNameIsCheckedAgainOnSaving) {
  keys({key::kF3});
  type("43009");
  keys({key::kF10});    // from the code field
  keys({key::kSpace});  // the box
  type("\x19");         // Ctrl-Y: the code field still holds 43009
  keys({key::kEsc, key::kF10});
  ACT_CLIE(s_);
  EXPECT_TRUE(ever_seen_anywhere("El nombre de la entidad no puede estar en blanco."));
  EXPECT_TRUE(ever_seen(4, "43009"));
  EXPECT_EQ(count(), 3u);

  // With a name the same addition is saved.
  keys({key::kF3});
  type("43009");
  keys({key::kF10, key::kSpace});
  keys({key::kEnter});  // the code as typed
  type("NUEVA");
  keys({key::kF10});
  type("S");
  keys({key::kF10});
  ACT_CLIE(s_);
  ASSERT_EQ(count(), 4u);
  EXPECT_EQ(text(kArea, 4, &C::CUENTA), "43009");
  EXPECT_EQ(text(kArea, 4, &C::NOMBRE), "NUEVA");
}

// An entity a document names: the deletion asks on two lines, and deletes only on "S".
TEST_F(CustomerScreenTest, DeletingAnEntityWithDocumentsSaysSo) {
  s_.tables().close_all();
  seed("albaran", {{{&H::TIPOALB, Value("2")}, {&H::SERIE, Value("A")}, {&H::NUMALB, Value(1)},
                    {&H::ENTIDAD, Value("4300001")}}});
  os::delete_matching(dir_, "albaran.nt?");  // built again for the note
  open_all();
  area(kArea).go_top();
  keys({key::kPgDn, key::kF4});  // 4300001
  type("N");
  keys({key::kF4});
  type("S");
  keys({key::kF4});  // then 4300002, which no document names
  type("N");
  keys({key::kF10});
  ACT_CLIE(s_);
  // The two questions about 4300001 say it, the one about 4300002 does not.
  EXPECT_EQ(times_seen(-1, "Confirme borrado de la entidad (S/N)"), 3);
  EXPECT_EQ(times_seen(-1, "La entidad tiene documentos."), 2);
  std::string box;
  for (int r = 0; r < console::kRows; ++r) box += seen(2, r, 0, 80) + "\n";
  EXPECT_LT(box.find("La entidad tiene documentos."), box.find("Confirme borrado de la entidad"));
  EXPECT_TRUE(deleted(kArea, 1));
  EXPECT_FALSE(deleted(kArea, 2));
}

// F2 and F8 run the listings and the labels by name; until those exist, the run-time error
// "Rutina no definida" says so, as the menu does for an option that is not built.
TEST_F(CustomerScreenTest, ListingsAndLabelsRunTheirRoutinesByName) {
  keys({key::kF2});
  try {
    ACT_CLIE(s_);
    FAIL() << "F2 did nothing";
  } catch (const base::RuntimeError& e) {
    EXPECT_EQ(e.description(), "Rutina no definida");
    EXPECT_EQ(e.operation(), "LIS_CLIE");
  }
  std::vector<std::string> ran;
  for (const char* name : {"LIS_CLIE", "ETI_CLIE"}) {
    s_.hooks.routines[name] = [&ran, name](ui::Session& s) {
      ran.push_back(name);
      s.tables().select(data::kAreaArtic);  // the screen puts its own area back
    };
  }
  keys({key::kPgDn, key::kF8, key::kF2, key::kF10});
  ACT_CLIE(s_);
  EXPECT_EQ(ran, (std::vector<std::string>{"ETI_CLIE", "LIS_CLIE"}));
  EXPECT_EQ(seen(-1, 2, 23, 33), "FICHERO DE CLIENTES Y PROVEEDORES");  // redrawn
  EXPECT_EQ(seen(-1, 4, 10, 7), "4300001");  // on the record shown before
}

// Whether the table engine reports a file that cannot grow as a write error (what the saves
// catch to bring their form back).
bool engine_reports_write_errors(const std::filesystem::path& dir) {
  auto t = table::DbfFile::create(dir, "sonda.dbf", {{"A", 'C', 10, 0, 0}});
  t->commit();
  base::testing::FileSizeLimit full(std::filesystem::file_size(dir / "sonda.dbf"));
  try {
    t->append_blank();
    t->commit();
  } catch (const base::WriteError&) {
    return true;
  } catch (const base::Error&) {
  }
  return false;
}

// A disk that is full when the new customer is written: the box says so, nothing of the save
// stays, the form comes back with what was typed; once there is room the same save works.
TEST_F(CustomerScreenTest, AFailedWriteBringsTheFormBackWithWhatWasTyped) {
  if (!engine_reports_write_errors(dir_)) {
    GTEST_SKIP() << "the table engine reports a failed write as an open error";
  }
  keys({key::kF3});
  type("4300007");
  type("NUEVO CLIENTE");
  keys({key::kF10});
  type("S");
  keys({key::kSpace});                 // the error box
  keys({key::kEsc, key::kF10});        // the form again: given up this time
  {
    base::testing::FileSizeLimit full(std::filesystem::file_size(dir_ / "clientes.dbf"));
    ACT_CLIE(s_);
  }
  EXPECT_TRUE(ever_seen_anywhere("No se ha podido grabar el fichero"));
  EXPECT_EQ(count(), 3u);
  EXPECT_EQ(area(kArea).check_indexes(), "");
  // The wait after the box's is the form again, with what was typed.
  const int shots = static_cast<int>(term_.shots().size());
  int box = -1;
  for (int n = 0; n < shots && box < 0; ++n) {
    for (int r = 0; r < console::kRows; ++r) {
      if (seen(n, r, 0, 80).find("No se ha podido grabar") != std::string::npos) box = n;
    }
  }
  ASSERT_GE(box, 0);
  ASSERT_LT(box + 1, shots);
  EXPECT_EQ(seen(box + 1, 4, 10, 7), "4300007");
  EXPECT_EQ(seen(box + 1, 4, 29, 13), "NUEVO CLIENTE");
  EXPECT_EQ(seen(box + 1, 24, 0, 17), "<ESC> Anula ficha");

  keys({key::kF3});
  type("4300007");
  type("NUEVO CLIENTE");
  keys({key::kF10});
  type("S");
  keys({key::kF10});
  ACT_CLIE(s_);
  ASSERT_EQ(count(), 4u);
  EXPECT_EQ(text(kArea, 4, &C::NOMBRE), "NUEVO CLIENTE");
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
