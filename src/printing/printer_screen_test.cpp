// The printer table screen, and the end-to-end job: a printer defined on the screen whose
// destination is a file prints the fixture listing.

#include "printing/printer_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/records.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/color.h"
#include "platform/console/keyboard.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "printing/test_support.h"

namespace printing {
namespace {

namespace key = console::key;
using testing::PrintTest;
using testing::read_bytes;

class PrinterScreenTest : public PrintTest {
 protected:
  // The printers in the table, as "NUMERO NOMBRE TIPO CONECTOR COLUMNAS LINEAS", by number.
  std::vector<std::string> table() {
    std::vector<std::string> out;
    data::ABR_IMPR(s());
    auto& a = s().tables().current();
    for (a.go_top(); !a.eof(); a.skip(1)) {
      const data::ImpresRecord r = data::read<data::ImpresRecord>(a);
      out.push_back(base::str(r.NUMERO, 2) + " " + base::rtrim(r.NOMBRE) + " " +
                    base::str(r.TIPO, 1) + " " + r.CONECTOR + " " + base::str(r.COLUMNAS, 3) +
                    " " + base::str(r.LINEAS, 3));
    }
    s().tables().close(data::kAreaImpres);
    return out;
  }
};

TEST_F(PrinterScreenTest, CardLayoutAndValues) {
  add_printer(3, "Matricial", 1, "1", 66, 136);
  add_printer(1, "Laser", 2, "2");
  term().keys({key::kPgDn, key::kF10});
  ACT_IMPR(s());
  EXPECT_EQ(seen(2, 20, 39), "IMPRESORAS DEFINIDAS PARA LA APLICACION");
  EXPECT_EQ(seen(7, 10, 8), "Número: ");
  EXPECT_EQ(seen(12, 10, 26), "Tipo a efectos de control:");
  EXPECT_EQ(seen(17, 10, 24), "Nº de Líneas por Página:");
  // The second card by number, after PgDn.
  EXPECT_EQ(seen(7, 18, 2), " 3");
  EXPECT_EQ(seen(11, 18, 20), "Matricial           ");
  EXPECT_EQ(seen(12, 37, 2), " 1");
  EXPECT_EQ(seen(13, 28, 1), "1");
  EXPECT_EQ(seen(16, 27, 3), "136");
  EXPECT_EQ(seen(17, 35, 3), " 66");
  EXPECT_EQ(seen(24, 0, 75),
            "     <F3> Altas         <F4> Bajas          <F7> Buscar         <F10> Salir");
  EXPECT_EQ(seen(0, 0, 56), "Pulse la función deseada. <F10> vuelve al menú principal");
  // The device list is rebuilt when the screen closes.
  EXPECT_EQ(print_state(s()).devices.size(), 3u);
  EXPECT_EQ(s().tables().area(95), nullptr);
}

// The key help of the command loop and of the form in the message colour (entry 6), as on
// every other screen.
TEST_F(PrinterScreenTest, HelpRowsInTheMessageColour) {
  add_printer(1, "Laser", 2, "2");
  s().g.S_COLOR = true;
  term().keys({key::kEnter, key::kEsc, key::kF10});
  ACT_IMPR(s());
  const console::Attr message = *console::parse_color_pair("G/N");
  const auto& shots = term().shots();
  ASSERT_GE(shots.size(), 2u);
  for (int row : {23, 24}) {
    for (int col : {0, 5, 79}) EXPECT_EQ(shots[0].cell(row, col).attr, message) << row << "," << col;
  }
  EXPECT_EQ(shots[1].cell(24, 0).attr, message);   // the form's help
  EXPECT_EQ(shots[1].cell(24, 30).attr, message);
}

TEST_F(PrinterScreenTest, ProposedNumberIsRefusedAsDuplicate) {
  add_printer(4, "Matricial", 1, "1");
  term().keys({key::kF3, key::kEnter});  // the number shown, 4, is proposed
  term().key(key::kSpace);             // closes the error box
  term().keys({key::kEsc, key::kF10});   // abandons the card
  ACT_IMPR(s());
  EXPECT_TRUE(ever_seen(5, "El código está duplicado."));
  EXPECT_EQ(table(), (std::vector<std::string>{" 4 Matricial 1 1  80  60"}));
}

TEST_F(PrinterScreenTest, AddWithTheLists) {
  add_printer(1, "Matricial", 1, "1");
  term().keys({key::kF3, key::ctrl('Y')});
  term().text("2");
  term().key(key::kEnter);
  term().text("Laser");
  term().key(key::kEnter);
  term().keys({key::kF1, key::kDown, key::kDown, key::kEnter});  // type 3 from its list
  term().key(key::kEnter);
  term().keys({key::kF1, key::kDown, key::kEnter});  // connector 2 from its list
  term().keys({key::kEnter, key::kEnter, key::kF10});  // columns, lines as proposed; done
  term().key(key::kF10);
  ACT_IMPR(s());
  EXPECT_EQ(table(), (std::vector<std::string>{" 1 Matricial 1 1  80  60", " 2 Laser 3 2  80  60"}));
  EXPECT_EQ(print_state(s()).devices[2].label, " 3. Laser               ");
}

TEST_F(PrinterScreenTest, BadTypeAndConnectorAreRefused) {
  add_printer(1, "Matricial", 1, "1");
  term().keys({key::kEnter, key::kEnter, key::kEnter, key::ctrl('Y')});
  term().text("7");
  // Refused; the box clears the type-ahead, so its key comes once it is shown.
  term().key(key::kEnter);
  term().timeout();
  term().key(key::kSpace);
  term().keys({key::ctrl('Y')});
  term().text("5");
  term().key(key::kEnter);
  term().text("9");  // one character: the field is left at once
  term().timeout();
  term().key(key::kSpace);  // refused
  term().keys({key::kEsc, key::kF10});
  ACT_IMPR(s());
  EXPECT_EQ(term().keys_left(), 0u);
  EXPECT_EQ(table(), (std::vector<std::string>{" 1 Matricial 1 1  80  60"}));
  EXPECT_TRUE(ever_seen(5, "El tipo de impresora no es válido. Pulse F1 para ver la"));
  EXPECT_TRUE(ever_seen(6, "lista."));
  EXPECT_TRUE(ever_seen(7, "El tipo de impresora es a efectos de determinar los tipos de"));
  EXPECT_TRUE(ever_seen(5, "El tipo de conector no es válido. Pulse F1 para ver la"));
  EXPECT_TRUE(ever_seen(7, "impresión. Normalmente, debe elegir LPT1:."));
}

TEST_F(PrinterScreenTest, DeletingTheLastLeavesThePrevious) {
  add_printer(1, "Uno", 1, "1");
  add_printer(2, "Dos", 1, "1");
  term().keys({key::kPgDn, key::kF4});
  term().text("S");
  term().key(key::kF10);
  ACT_IMPR(s());
  EXPECT_EQ(seen(7, 18, 2), " 1");
  EXPECT_EQ(seen(11, 18, 3), "Uno");
  EXPECT_EQ(table(), (std::vector<std::string>{" 1 Uno 1 1  80  60"}));
}

TEST_F(PrinterScreenTest, SearchThroughTheBrowser) {
  add_printer(1, "Uno", 1, "1");
  add_printer(2, "Dos", 1, "1");
  term().keys({key::kF7, key::kDown, key::kEnter, key::kF10});
  ACT_IMPR(s());
  EXPECT_EQ(seen(11, 18, 3), "Dos");
}

TEST_F(PrinterScreenTest, NoTableNoScreen) {
  std::filesystem::remove(file("impres.dbf"));
  std::filesystem::remove(file("impres.nue"));
  ACT_IMPR(s());  // no key is read
  EXPECT_EQ(term().presents(), 0);
}

// End to end: the printer is defined on its screen (an IBM/EPSON on the second port, 12
// lines a page), the settings file sends that port to a file, the fixture listing is printed
// on it and the file holds the golden bytes.
TEST_F(PrinterScreenTest, DefinedPrinterPrintsTheListingToItsFile) {
  settings("lpt2 = file salida.prn\n");
  term().keys({key::kF3, key::ctrl('Y')});
  term().text("1");
  term().key(key::kEnter);
  term().text("Matricial");
  term().keys({key::kEnter, key::kEnter});  // type 1
  term().text("2");  // connector: one character, the field is left at once
  term().keys({key::kEnter, key::ctrl('Y')});
  term().text("12");
  term().keys({key::kEnter, key::kF10});  // the last field ends the card; F10 leaves
  ACT_IMPR(s());
  EXPECT_EQ(term().keys_left(), 0u);
  ASSERT_EQ(table(), (std::vector<std::string>{" 1 Matricial 1 2  80  12"}));

  term().keys({key::kDown, key::kEnter});
  ASSERT_TRUE(ACTIVAIMP(s()));
  testing::print_fixture_listing(s());
  term().key(key::kEnter);  // closes the box that names the printer's file
  APAGAIMP(s());
  EXPECT_EQ(read_bytes(file("salida.prn")), read_bytes(testing::golden("listing.prn")));
}

}  // namespace
}  // namespace printing
