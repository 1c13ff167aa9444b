// The document format screen on a scripted keyboard: the card, the two edit zones, the type
// list and its refusals, F1 codes in the text, new formats and copies, delete, search, the
// card remembered, and a damaged table.

#include "printing/format_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "data/upgrade.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/os/os.h"
#include "printing/formats.h"
#include "printing/test_support.h"
#include "ui/help_key.h"

namespace printing {
namespace {

namespace key = console::key;
using namespace base::literals;

class FormatScreenTest : public testing::PrintTest {
 protected:
  FormatScreenTest() {
    data::ACTUALIZA(s());
    ui::install_help_key(s());
  }

  void add_format(std::string_view nombre, std::string_view tipo, int lineas,
                  std::string_view text) {
    testing::add_format(s(), nombre, tipo, lineas, text);
  }

  // The formats in the table, as "NOMBRE|TIPO|LINEAS|FORMUL", in index order.
  std::vector<std::string> table() {
    table::Workspace& ws = s().tables();
    ws.select_number(data::kAreaFormul);
    data::ABR_FORM(s());
    table::WorkArea& a = ws.current();
    data::check_layout<data::FormulRecord>(a);
    std::vector<std::string> out;
    for (a.go_top(); !a.eof(); a.skip(1)) {
      const data::FormulRecord r = data::read<data::FormulRecord>(a);
      out.push_back(base::rtrim(r.NOMBRE) + "|" + r.TIPO + "|" + std::to_string(int(r.LINEAS)) +
                    "|" + base::cp850_to_utf8(r.FORMUL));
    }
    ws.close(data::kAreaFormul);
    return out;
  }

  void run() {
    ACT_FORM(s());
    EXPECT_EQ(term().keys_left(), 0u) << "keys left over";
    EXPECT_EQ(s().tables().area(data::kAreaFormul), nullptr);  // closed again
  }
};

TEST_F(FormatScreenTest, TheCardAndTheFormatListAfterwards) {
  add_format("ALBARAN CLIENTE", "2", 66, "Cliente {NOM}\r\n@INI_DESG\r\n@{REF} {DES}");
  add_format("ALBARAN PROVEEDOR", "1", 99, "Proveedor {NOM}");
  term().keys({key::kF10});
  run();
  EXPECT_EQ(seen(2, 27, 25), "DEFINICION DE FORMULARIOS");
  EXPECT_EQ(seen(4, 5, 8), "Nombre: ");
  EXPECT_EQ(seen(5, 5, 15), "Tipo Documento:");
  EXPECT_EQ(seen(5, 40, 14), "Nº Líneas/Pág:");
  EXPECT_EQ(seen(6, 5, 12), "Descripción:");
  // In index order (type, name): the supplier's first.
  EXPECT_EQ(seen(4, 13, 20), "ALBARAN PROVEEDOR   ");
  EXPECT_EQ(seen(5, 24, 1), "1");
  EXPECT_EQ(seen(5, 55, 2), "99");
  EXPECT_EQ(seen(7, 1, 20), "Proveedor {NOM}     ");
  EXPECT_EQ(seen(8, 1, 78), std::string(78, ' '));
  EXPECT_EQ(seen(23, 0, 76),
            "     <Av.Pág> Ficha Siguiente    <Re.Pág> Ficha Anterior      <Intro> Editar");
  EXPECT_EQ(seen(24, 0, 76),
            "     <F3> Altas         <F4> Bajas           <F7> Buscar         <F10> Salir");
  EXPECT_EQ(seen(0, 0, 56), "Pulse la función deseada. <F10> vuelve al menú principal");
  // The format list is rebuilt when the screen closes.
  ASSERT_EQ(s().state<FormatList>().formats.size(), 2u);
  EXPECT_EQ(s().state<FormatList>().formats[1].TIPO, "2");
}

TEST_F(FormatScreenTest, PagesStopAtTheEndsAndTheCardIsRemembered) {
  add_format("UNO", "1", 66, "uno");
  add_format("DOS", "2", 66, "dos");
  term().keys({key::kPgUp, key::kPgDn, key::kPgDn, key::kF10});
  run();
  EXPECT_EQ(seen(4, 13, 3), "DOS");
  EXPECT_EQ(seen(7, 1, 3), "dos");
  term().keys({key::kF10});
  run();
  EXPECT_EQ(seen(4, 13, 3), "DOS");  // opened on the card shown last
}

// F3: the data zone (a wrong type refused, then the type from its list), the text zone with
// a placeholder and an attribute code typed from the F1 list, F10, the confirmation.
TEST_F(FormatScreenTest, NewFormatThroughBothZonesWithTheCodes) {
  add_format("UNO", "1", 66, "uno");
  term().keys({key::kF3});
  term().text("nota cliente");
  term().key(key::kEnter);
  term().text("9");  // one character: the field is left at once, and refused
  term().timeout();
  term().key(key::kSpace);  // closes the error box
  term().keys({key::kF1, key::kDown, key::kEnter});  // "2" from the list
  term().text("40");  // the last field, full: on to the text
  term().text("Cliente: ");
  term().key(key::kF1);
  term().text("NOM");  // the list goes to the code typed
  term().key(key::kEnter);
  term().key(key::kF1);
  term().text("$N");  // attribute codes are typed without braces
  term().key(key::kEnter);
  term().text("ok");
  term().key(key::kF10);
  term().text("S");  // Confirme formulario (S/N)
  term().key(key::kF10);
  run();
  EXPECT_TRUE(ever_seen(5, "El tipo no es correcto. Pulse <F1> para ver la ayuda."));
  EXPECT_TRUE(ever_seen(11, "2. Albaranes de Cliente"));
  EXPECT_TRUE(ever_seen(0, "Edite el concepto. <ESC> Cancela operación."));
  EXPECT_TRUE(term().ever_seen(24, "  <F5>/<F6> Datos/Texto    <F10> Termina          <ESC> Anula ficha"));
  EXPECT_TRUE(ever_seen(2, " CODIGO         EXPLICACION"));
  EXPECT_EQ(table(), (std::vector<std::string>{"UNO|1|66|uno", "NOTA CLIENTE|2|40|Cliente: {NOM}$Nok"}));
  EXPECT_EQ(s().state<FormatList>().formats.size(), 2u);
}

// A new card starts blank (the text window too); F10 before a type is given is refused, the
// data zone comes back.
TEST_F(FormatScreenTest, ANewFormatStartsBlankAndNeedsItsType) {
  add_format("UNO", "1", 66, "uno");
  term().keys({key::kF3});
  term().text("VACIO");
  term().key(key::kF10);
  term().timeout();
  term().key(key::kSpace);  // closes the error box
  term().key(key::kEnter);  // the name again
  term().text("7");
  term().keys({key::kF10});
  term().text("S");
  term().key(key::kF10);
  run();
  EXPECT_TRUE(ever_seen(5, "El tipo no es correcto. Pulse <F1> para ver la ayuda."));
  // The card being entered shows its own blank text from its first key on.
  for (const console::Screen& shot : term().shots()) {
    if (shot.text_at(4, 13, 5) != "V    ") continue;
    EXPECT_EQ(shot.text_at(7, 1, 78), std::string(78, ' '));
    break;
  }
  EXPECT_EQ(table(), (std::vector<std::string>{"UNO|1|66|uno", "VACIO|7|66| "}));
}

TEST_F(FormatScreenTest, ShiftFThreeCopiesTheCardShown) {
  add_format("ALBARAN CLIENTE", "2", 60, "Cliente {NOM}\r\nlinea 2");
  term().keys({key::kShiftF3, key::ctrl('Y')});
  term().text("COPIA");
  term().keys({key::kF10});
  term().text("S");
  term().key(key::kF10);
  run();
  EXPECT_EQ(table(), (std::vector<std::string>{"ALBARAN CLIENTE|2|60|Cliente {NOM}\r\nlinea 2",
                                               "COPIA|2|60|Cliente {NOM}\r\nlinea 2"}));
}

// F5 and F6 go from zone to zone; Enter writes the card shown without a question.
TEST_F(FormatScreenTest, EditMovesBetweenTheZonesAndWrites) {
  add_format("UNO", "1", 66, "uno");
  term().keys({key::kEnter, key::kF6});   // data zone, then the text
  term().keys({key::kEnd});
  term().text(" mas");
  term().keys({key::kF5});                // back to the data
  term().keys({key::kEnter, key::kEnter});  // name, type
  term().text("99");                      // lines, the last field: on to the text
  term().keys({key::kCtrlPgDn, key::kEnter});
  term().text("@INI_DESG");
  term().keys({key::kF10, key::kF10});
  run();
  EXPECT_EQ(table(), (std::vector<std::string>{"UNO|1|99|uno mas\r\n@INI_DESG"}));
}

// Esc in either zone abandons the card; "N" to the question writes nothing either.
TEST_F(FormatScreenTest, EscOrNoWritesNothing) {
  add_format("UNO", "1", 66, "uno");
  term().keys({key::kEnter, key::ctrl('Y')});
  term().text("OTRO");
  term().keys({key::kF6});
  term().text("xx");
  term().keys({key::kEsc});  // in the text
  term().keys({key::kEnter, key::ctrl('Y')});
  term().text("OTRO");
  term().keys({key::kEsc});  // in the data
  term().keys({key::kF3});
  term().text("NUEVO");
  term().keys({key::kEnter});
  term().text("2");
  term().keys({key::kF10});
  term().text("N");
  term().keys({key::kF3, key::kEsc});  // Esc: not even the question
  term().key(key::kF10);
  run();
  EXPECT_EQ(table(), (std::vector<std::string>{"UNO|1|66|uno"}));
  EXPECT_EQ(seen(4, 13, 4), "UNO ");
}

TEST_F(FormatScreenTest, DeleteAfterTheQuestion) {
  add_format("UNO", "1", 66, "uno");
  add_format("DOS", "2", 66, "dos");
  term().keys({key::kPgDn, key::kF4});
  term().text("n");
  term().key(key::kF4);
  term().text("S");
  term().key(key::kF10);
  run();
  EXPECT_TRUE(ever_seen(12, "Confirme baja (S/N)"));
  EXPECT_EQ(table(), (std::vector<std::string>{"UNO|1|66|uno"}));
  EXPECT_EQ(seen(4, 13, 3), "UNO");  // the last deleted: the one before it shown
}

TEST_F(FormatScreenTest, SearchThroughTheBrowser) {
  add_format("UNO", "1", 66, "uno");
  add_format("DOS", "2", 66, "dos");
  add_format("TRES", "3", 66, "tres");
  term().keys({key::kF7});
  term().text("3");  // by type
  term().keys({key::kEnter, key::kF7, key::kEsc, key::kF10});
  run();
  EXPECT_TRUE(ever_seen(2, "      NOMBRE FORMULARIO      "));
  EXPECT_EQ(seen(4, 13, 4), "TRES");  // Esc in the second search kept it
}

TEST_F(FormatScreenTest, EmptyTableShowsABlankCard) {
  term().keys({key::kEnter, key::kF4, key::kPgDn, key::kF10});  // nothing to edit or delete
  run();
  EXPECT_EQ(seen(4, 13, 20), std::string(20, ' '));
  EXPECT_FALSE(ever_seen(12, "Confirme baja (S/N)"));
  EXPECT_TRUE(table().empty());
}

TEST_F(FormatScreenTest, DamagedTableIsReportedAndNotWritten) {
  add_format("UNO", "1", 66, "uno");
  CARGFORM(s());
  const auto path = *os::find_file(dir(), "formul.dbf");
  const std::string before = testing::read_bytes(path);
  std::string damaged = before;
  damaged[8] = '\x01';  // a header length shorter than the header
  damaged[9] = '\x00';
  testing::write_bytes(path, damaged);
  EXPECT_THROW(ACT_FORM(s()), base::Error);
  EXPECT_EQ(s().tables().area(data::kAreaFormul), nullptr);
  EXPECT_EQ(testing::read_bytes(path), damaged);
  EXPECT_THROW(CARGFORM(s()), base::Error);
  EXPECT_EQ(s().state<FormatList>().formats.size(), 1u);  // the list as it was
}

// The memo file of the texts cut short: the program still starts (the formats that can be
// read are loaded, a box names the others), and the format screen shows a damaged card with
// an empty text, which the user writes again.
TEST_F(FormatScreenTest, AFormatWhoseTextIsLostIsNamedAndCanBeWrittenAgain) {
  add_format("UNO", "1", 66, "uno");
  add_format("DOS", "2", 66, std::string(600, 'x'));
  const auto memo = *os::find_file(dir(), "formul.dbt");
  std::filesystem::resize_file(memo, 1024);  // the header and the first text's block
  term().keys({key::kEsc});  // the box
  EXPECT_TRUE(CARGFORM(s()));
  ASSERT_EQ(s().state<FormatList>().formats.size(), 1u);
  EXPECT_EQ(base::rtrim(s().state<FormatList>().formats[0].NOMBRE), "UNO");
  EXPECT_TRUE(ever_seen(-1, "no se puede leer el formulario DOS."));

  term().keys({key::kPgDn, key::kEnter, key::kF6});
  term().text("dos");
  term().keys({key::kF10, key::kF10});
  run();
  EXPECT_TRUE(ever_seen(0, "El texto de este formulario está dañado (formul.dbt): escríbalo de nuevo."));
  EXPECT_EQ(table(), (std::vector<std::string>{"UNO|1|66|uno", "DOS|2|66|dos"}));
  EXPECT_EQ(s().state<FormatList>().formats.size(), 2u);  // rebuilt on leaving the screen
}

}  // namespace
}  // namespace printing
