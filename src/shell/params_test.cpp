#include "shell/params.h"

#include <gtest/gtest.h>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "data/upgrade.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "shell/test_support.h"

namespace shell {
namespace {

namespace key = console::key;
using testing::ShellHarness;
using P = data::ParamsaRecord;

table::WorkArea& paramsa(ui::Session& s) {
  s.tables().set_deleted_hidden(false);
  table::WorkArea& a = data::open_params(s);
  s.tables().set_deleted_hidden(true);
  a.go_to(1);
  return a;
}

TEST(LeeParams, FirstRunAsksForColourOnceAndUndeletesTheRecord) {
  ShellHarness h;
  h.term.key(key::kEnter);  // "Sí"
  LEE_PARAMS(h.s);
  EXPECT_NE(h.seen(11).find("¿Tiene Monitor Color?"), std::string::npos);
  EXPECT_TRUE(h.s.g.S_COLOR);
  EXPECT_EQ(h.s.g.S_MAXNIVEL, 7);
  EXPECT_EQ(h.s.tables().area(91), nullptr);  // closed again
  {
    table::WorkArea& a = paramsa(h.s);
    EXPECT_FALSE(a.deleted());
    EXPECT_TRUE(data::get(a, &P::COLOR));
    h.s.tables().close(91);
  }
  // Never again: an empty key script would stop a question.
  h.s.g.S_COLOR = false;
  LEE_PARAMS(h.s);
  EXPECT_TRUE(h.s.g.S_COLOR);
}

TEST(LeeParams, AMonochromeDisplayIsNotAskedAndStaysMonochrome) {
  ShellHarness h;
  shell_state(h.s).colour_adapter = false;
  LEE_PARAMS(h.s);
  EXPECT_FALSE(h.s.g.S_COLOR);
  table::WorkArea& a = paramsa(h.s);
  EXPECT_FALSE(a.deleted());
  // A record saying colour is overruled by the display.
  data::put(a, &P::COLOR, true);
  h.s.tables().close(91);
  LEE_PARAMS(h.s);
  EXPECT_FALSE(h.s.g.S_COLOR);
}

TEST(Cargaparam, ZeroCodeLengthBecomesSevenInTheRecordAndCompanyLinesAreJoined) {
  struct Case {
    const char* cp;
    const char* town;
    const char* province;
    const char* cyl;
    const char* cyp;
  };
  for (const Case c : {Case{"28001", "MADRID", "MADRID", "28001-MADRID", "28001-MADRID"},
                       Case{"", "ALCORCON", "MADRID", "ALCORCON", "MADRID"},
                       Case{" 8001", "BARCELONA", "", "8001-BARCELONA", "8001-"}}) {
    ShellHarness h;
    table::WorkArea& a = paramsa(h.s);
    data::put(a, &P::MAXNIVEL, 0.0);
    data::put(a, &P::CPEMP, std::string(c.cp));
    data::put(a, &P::LOCEMP, std::string(c.town));
    data::put(a, &P::PROEMP, std::string(c.province));
    data::put(a, &P::NOMEMP, std::string("ACME"));
    CARGAPARAM(h.s);
    EXPECT_EQ(h.s.g.S_MAXNIVEL, 7);
    EXPECT_EQ(data::get(a, &P::MAXNIVEL), 7);
    EXPECT_EQ(h.s.g.XECYL, c.cyl);
    EXPECT_EQ(h.s.g.XECYP, c.cyp);
    EXPECT_EQ(base::rtrim(h.s.g.S_NOMEMP), "ACME");
    EXPECT_EQ(h.s.g.XENOM, h.s.g.S_NOMEMP);
    EXPECT_EQ(base::rtrim(h.s.g.S_GRPCLIE), "43");
    EXPECT_EQ(h.s.g.S_DEFIVA, 16);
    EXPECT_EQ(h.s.g.S_DEFREC, 4.0);
  }
}

// The parameter screen over a started data directory (the first-run mark already gone).
class ParameterScreen : public ::testing::Test {
 protected:
  ParameterScreen() {
    h_.term.key('N');
    LEE_PARAMS(h_.s);
  }
  // The parameter record as stored now.
  data::ParamsaRecord record() {
    table::WorkArea& a = paramsa(h_.s);
    const data::ParamsaRecord r = data::read<data::ParamsaRecord>(a);
    h_.s.tables().close(91);
    return r;
  }
  ShellHarness h_;
};

TEST_F(ParameterScreen, DrawsEveryLabelWhereItBelongs) {
  h_.term.key(key::kEsc);
  ACT_PARA(h_.s);
  EXPECT_EQ(h_.seen(2, 28, 24), "PARAMETROS DE LA EMPRESA");
  EXPECT_EQ(h_.seen(3, 3, 36), "Longitud de los códigos de entidad: ");
  EXPECT_EQ(h_.seen(3, 40, 1), "7");
  EXPECT_EQ(h_.seen(16, 3, 21), "Mostrar Colores (S/N)");
  EXPECT_EQ(h_.seen(16, 25, 1), "N");
  EXPECT_EQ(h_.seen(20, 3, 14), "Código Postal:");
  EXPECT_EQ(h_.seen(20, 24, 10), "Provincia:");   // one column after the 5-wide code
  EXPECT_EQ(h_.seen(21, 25, 9), "Teléfono:");     // two columns after the 15-wide CIF
  EXPECT_EQ(h_.seen(23, 0, 51), "Complete la información. Pulse <ESC> para cancelar.");
  EXPECT_EQ(h_.seen(24, 0, 33), "Pulse <F10> para terminar cambios");
  EXPECT_EQ(h_.seen(1, 75, 3), "ZOL");
  EXPECT_EQ(h_.s.tables().area(91), nullptr);
}

TEST_F(ParameterScreen, EscWritesNothingEvenAfterChanges) {
  h_.term.key('6');  // MAXNIVEL 6, filled: on to the company name
  h_.term.text("NUEVA");
  h_.term.keys({key::kEnter, key::kEsc});
  ACT_PARA(h_.s);
  EXPECT_EQ(record().MAXNIVEL, 7);
  EXPECT_EQ(base::rtrim(record().NOMEMP), "");
  EXPECT_EQ(h_.s.g.S_MAXNIVEL, 7);
}

TEST_F(ParameterScreen, F10AndYesWriteTheRecordAndLoadTheGlobals) {
  h_.term.key('6');
  h_.term.text("NUEVA");
  h_.term.keys({key::kF10, 'S'});
  ACT_PARA(h_.s);
  EXPECT_EQ(record().MAXNIVEL, 6);
  EXPECT_EQ(base::rtrim(record().NOMEMP), "NUEVA");
  EXPECT_EQ(h_.s.g.S_MAXNIVEL, 6);
  EXPECT_EQ(base::rtrim(h_.s.g.S_NOMEMP), "NUEVA");
}

TEST_F(ParameterScreen, F10AndNoWriteNothing) {
  h_.term.keys({'6', key::kF10, 'N'});
  ACT_PARA(h_.s);
  EXPECT_EQ(record().MAXNIVEL, 7);
}

TEST_F(ParameterScreen, RefusedValuesKeepTheCursorInTheirField) {
  // 3 is no code length: the cursor stays; 8 goes.  Then down to the invoice type, where 3
  // is refused and 1 taken, and to the colour field, whose "S" turns colour on.
  h_.term.keys({'3', '8'});
  for (int i = 0; i < 5; ++i) h_.term.key(key::kDown);  // to "Tipo de factura"
  h_.term.keys({'3', '1'});
  for (int i = 0; i < 6; ++i) h_.term.key(key::kDown);  // to "Mostrar Colores"
  h_.term.keys({'S', key::kF10, 'S'});
  ACT_PARA(h_.s);
  EXPECT_EQ(record().MAXNIVEL, 8);
  EXPECT_EQ(record().DEFTIPO, "1");
  EXPECT_TRUE(record().COLOR);
  EXPECT_TRUE(h_.s.g.S_COLOR);
}

// With entities on file, the code length cannot go below their codes: every screen keeps the
// first S_MAXNIVEL characters of a code and writes them back, so a shorter length would cut
// the codes of the entities, articles and documents saved afterwards.  Refused on leaving the
// field and again on F10; as long as the codes or longer is taken.
TEST_F(ParameterScreen, TheCodeLengthDoesNotGoBelowTheCodesOnFile) {
  data::ACTUALIZA(h_.s);
  data::ABR_TODO(h_.s);
  for (const char* code : {"4300001", "40001"}) {
    data::ClientesRecord c;
    c.CUENTA = code;
    c.NOMBRE = "ENTIDAD";
    data::append(*h_.s.tables().area(data::kAreaClientes), c);
  }
  h_.term.keys({'5', key::kSpace, '6', key::kSpace, key::kUp, key::kF10, key::kSpace});
  h_.term.keys({'7', key::kF10, 'S'});
  ACT_PARA(h_.s);
  const std::string message = "La longitud no puede ser menor que 7";
  EXPECT_EQ(h_.term.times_seen(5, message), 3);  // 5 and 6 on leaving, 6 again on F10
  EXPECT_EQ(record().MAXNIVEL, 7);
  EXPECT_EQ(h_.s.g.S_MAXNIVEL, 7);
  // A longer length is taken.
  h_.term.keys({'8', key::kF10, 'S'});
  ACT_PARA(h_.s);
  EXPECT_EQ(record().MAXNIVEL, 8);
  h_.s.tables().close_all();
}

}  // namespace
}  // namespace shell
