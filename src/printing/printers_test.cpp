// Printer languages, the device list, and the start and end of print jobs.

#include "printing/printers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "printing/print_device.h"
#include "printing/demo.h"
#include "printing/test_support.h"
#include "ui/dialogs.h"
#include "ui/kit.h"

namespace printing {
namespace {

using console::key::kDown;
using console::key::kEnter;
using console::key::kEsc;
using testing::PrintTest;
using testing::read_bytes;
using namespace base::literals;

// Compares whole sets, so a string that should be empty is checked as strictly as the others.
// Types outside 1 to 5 must give ten empty strings, which makes such a printer print plain text.
TEST(ControlStrings, EveryLanguageByteForByte) {
  struct Case {
    int tipo;
    ControlStrings want;  // INICIAL FINAL COMPRI NOCOMPRI DOBLEAN NODOBLE NEGRA NONEGRA SUBRAY NOSUBRAY
  };
  const std::string k4 = "!R! FTMD 13; FONT 6; SLPI 6; EXIT;";
  const std::string k5 = "!R! FTMD 13; FONT 23; SLPI 6; EXIT;";
  // Type 4 sends this same string at the start and at the end of a job, whereas the two strings of
  // type 5 differ in one number (99 and 3).
  const std::string k4start = "!R! FRPO H9, 99; FRPO P1, 1; FRPO P3, 2; FRPO U6, 1; RES; EXIT;!R! FTMD 13; FONT 6; SLPI 6; EXIT;";
  // Some literals are split, as in "\x1b" "E", because a hex escape takes every hex digit that
  // follows: written together, the E would become part of the escape.
  const std::vector<Case> cases = {
      {1, {"\x12", "\x12", "\x0f", "\x12", "\x0e", "\x14", "\x1b" "E", "\x1b" "F", "\x1b&dD",
           "\x1b&d@"}},
      {2, {"\x1b(10U\x1b(s3T\x1b&l0O\x1b(s0p12v10h0s0b4T", "", "\x1b(10U\x1b(s6v0p18h0b0S",
           "\x1b(10U\x1b(s12v0p10h0b0S", "\x1b(10U\x1b(s18v1p0S", "\x1b(10U\x1b(s12v0p10h0b0S",
           "\x1b(10U\x1b(s5B", "\x1b(10U\x1b(s0B", "", ""}},
      {3, {"\x1b(10U\x1b(s3T\x1b&l1O\x1b(s12v0p10h0b0S", "", "\x1b(s6v0p18h0b0S",
           "\x1b(s12v0p10h0b0S", "\x1b(s18v1p0S", "\x1b(s12v0p10h0b0S", "\x1b(s5B", "\x1b(s0B",
           "", ""}},
      {4, {k4start, k4start, "!R! FTMD 13; FONT 15; SLPI 6; EXIT;", k4,
           "!R! FTMD 13; FONT 10; EXIT;", k4, "!R! FTMD 13; FONT 45; SLPI 6; EXIT;", k4,
           "\x1b&dD", "\x1b&d@"}},
      {5, {"!R! FRPO H9, 99; FRPO P1, 1; FRPO P3, 2; FRPO U6, 1; UNIT C; STM 3; RES; EXIT;"
           "!R! FTMD 13; FONT 23; SLPI 6; EXIT;",
           "!R! FRPO H9, 3; FRPO P1, 1; FRPO P3, 2; FRPO U6, 1; RES; EXIT;"
           "!R! FTMD 13; FONT 23; SLPI 6; EXIT;",
           "!R! FTMD 13; FONT 34; SLPI 6; EXIT;", k5, "!R! FTMD 13; FONT 29; EXIT;", k5,
           "!R! FTMD 13; FONT 71; SLPI 6; EXIT;", k5, "\x1b&dD", "\x1b&d@"}},
      {0, {}},
      {6, {}},
      {-1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tipo);
    EXPECT_EQ(control_strings(c.tipo), c.want);
  }
}

// Codes without a destination give an empty name, which SET_PRINTE replaces with lpt1. The "0" of
// the neutral state is one of them.
TEST(Connectors, DestinationNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1", "lpt1"}, {"2", "lpt2"}, {"3", "lpt3"}, {"4", "com1"}, {"5", "com2"},
      {"6", "fichero"}, {"0", ""}, {"7", ""}, {" ", ""}, {"", ""}};
  for (const auto& [code, name] : cases) EXPECT_EQ(connector_destination(code), name) << code;
}

// Helpers shared by the job tests. Keys are scripted before the call that reads them, since
// ACTIVAIMP and APAGAIMP do not return until they have been answered.
class PrintersTest : public PrintTest {
 protected:
  std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const auto& d : print_state(s()).devices) out.push_back(d.label);
    return out;
  }
  // Starts a job on device-list entry `n` through the choice box.
  bool start_job(int n) {
    // Entry n takes n - 1 Downs counted from the first entry: start_job(3) sends Down, Down,
    // Enter.
    for (int i = 1; i < n; ++i) term().key(kDown);
    term().key(kEnter);
    return ACTIVAIMP(s());
  }
  // Ends a printer's job that went to a file: the key closes the box that says which.
  void end_job() {
    term().key(kEnter);
    APAGAIMP(s());
    // An empty key script proves that the box appeared and took the Enter; without the box the key
    // would be left over.
    EXPECT_EQ(term().keys_left(), 0u);
  }
};

TEST_F(PrintersTest, EmptyTableGivesTheScreenAlone) {
  EXPECT_TRUE(CARGAIMPS(s()));
  EXPECT_EQ(labels(), (std::vector<std::string>{" 1. Pantalla"}));
}

// The printers are added as 7 and then 3 to show that the order comes from NUMERO and not from
// insertion. They become entries 2 and 3, so the laser is at index 2.
TEST_F(PrintersTest, PrintersListedByNumber) {
  add_printer(7, "Laser oficina", 2, "2", 66, 132);
  add_printer(3, "Matricial", 1, "1", 60, 80);
  // Area 6 and a page length of 10 are values that CARGAIMPS does not set itself, so the checks
  // below can tell a kept area and a reset length from leftovers.
  s().tables().select_number(6);
  s().g.I_NLINEAS = 10;
  EXPECT_TRUE(CARGAIMPS(s()));
  EXPECT_EQ(labels(), (std::vector<std::string>{" 1. Pantalla", " 2. Matricial           ",
                                                " 3. Laser oficina       "}));
  const Device& laser = print_state(s()).devices[2];
  EXPECT_EQ(laser.LINEAS, 66);
  EXPECT_EQ(laser.COLUMNAS, 132);
  EXPECT_EQ(laser.TIPO, 2);
  EXPECT_EQ(laser.CONECTOR, "2");
  EXPECT_EQ(s().tables().selected(), 6);          // the work area is kept
  EXPECT_EQ(s().tables().area(95), nullptr);      // the table is closed again
  EXPECT_EQ(s().g.I_NLINEAS, 55);                 // neutral state
}

// The first load gives two entries, the screen and one printer. The second load fails and must
// leave both, along with the selected area, although the neutral state has already been applied by
// then.
TEST_F(PrintersTest, TableThatCannotBeOpenedKeepsTheList) {
  add_printer(1, "Matricial", 1, "1");
  ASSERT_TRUE(CARGAIMPS(s()));
  std::filesystem::remove(file("impres.dbf"));
  std::filesystem::remove(file("impres.nue"));
  s().tables().select_number(6);
  EXPECT_FALSE(CARGAIMPS(s()));
  EXPECT_EQ(labels().size(), 2u);
  EXPECT_EQ(s().tables().selected(), 6);
}

TEST_F(PrintersTest, EscapeCancelsWithNothingOpened) {
  add_printer(1, "Matricial", 1, "1");
  CARGAIMPS(s());
  // Set to something other than the screen so that a cancelled choice that still wrote I_DISPO
  // would be noticed.
  s().g.I_DISPO = 2;
  term().key(kEsc);
  EXPECT_FALSE(ACTIVAIMP(s()));
  EXPECT_EQ(seen(24, 0, 61), "Seleccione el dispositivo de salida. <ESC> Cancela impresión.");
  EXPECT_EQ(seen(0, 0, 70),
            "Seleccione el dispositivo de salida. Pulse <ESC> para cancelar listado");
  EXPECT_NE(seen(15, 25, 26).find("Elija dispositivo:"), std::string::npos);
  EXPECT_EQ(seen(16, 26, 12), " 1. Pantalla");
  EXPECT_EQ(seen(17, 26, 13), " 2. Matricial");
  EXPECT_FALSE(job_open(s()));
  EXPECT_EQ(s().g.I_DISPO, 2);
}

// A screen job straight after a printer job must not inherit anything from it: the strings go back
// to empty and the page length from the card's 60 to the neutral 55.
TEST_F(PrintersTest, ScreenAfterKyoceraSendsNoKyoceraStrings) {
  settings("lpt1 = file k.prn\n");
  add_printer(1, "Kyocera", 4, "1");
  CARGAIMPS(s());
  ASSERT_TRUE(start_job(2));
  EXPECT_EQ(s().g.I_COMPRI, "!R! FTMD 13; FONT 15; SLPI 6; EXIT;");
  EXPECT_EQ(s().g.I_NLINEAS, 60);
  end_job();

  ASSERT_TRUE(start_job(1));
  EXPECT_EQ(s().g.I_DISPO, 1);
  EXPECT_EQ(s().g.I_SALIDA, "TMP.0");
  EXPECT_EQ(s().g.I_NLINEAS, 55);
  for (const std::string* c : {&s().g.I_INICIAL, &s().g.I_FINAL, &s().g.I_COMPRI,
                               &s().g.I_NOCOMPRI, &s().g.I_DOBLEAN, &s().g.I_NODOBLE,
                               &s().g.I_NEGRA, &s().g.I_NONEGRA, &s().g.I_SUBRAY,
                               &s().g.I_NOSUBRAY})
    EXPECT_EQ(*c, "");
  EXPECT_EQ(read_bytes(file("TMP.0")), "");  // nothing sent at the start
  // The message has 32 characters, and 48 blanks fill the row to 80, so nothing of the longer
  // prompt shown before may remain.
  EXPECT_EQ(now(0), "Imprimiendo ... por favor espere" + std::string(48, ' '));
  ZOLPRINT(s(), 2, 3, base::Value("linea"));
  term().timeout();  // the viewer shows the job and waits
  term().key(kEsc);
  APAGAIMP(s());
  EXPECT_EQ(seen(2, 1, 8), "        ");  // the viewer shows the job from its first line
  EXPECT_EQ(seen(4, 1, 8), "   linea");
  EXPECT_FALSE(std::filesystem::exists(file("TMP.0")));
}

TEST_F(PrintersTest, SecondScreenJobStartsAnewAndTheScreenComesBack) {
  // Lies where the viewer will draw, so finding it again after APAGAIMP shows that the saved
  // screen was put back.
  s().screen().write(10, 10, "debajo");
  ASSERT_TRUE(start_job(1));
  ZOLPRINT(s(), 0, 0, base::Value("uno"));
  term().key(kEsc);
  APAGAIMP(s());
  EXPECT_EQ(now(10).substr(10, 6), "debajo");
  ASSERT_TRUE(start_job(1));
  EXPECT_EQ(read_bytes(file("TMP.0")), "");
  ZOLPRINT(s(), 0, 0, base::Value("dos"));
  term().timeout();  // the viewer shows the job and waits
  term().key(kEsc);
  APAGAIMP(s());
  EXPECT_EQ(seen(2, 1, 3), "dos");  // the second job alone: nothing of the first
  EXPECT_FALSE(std::filesystem::exists(file("TMP.0")));
}

// I_FINAL is sent at row 0, column 0, so what precedes it depends on where the job stopped: from a
// lower row the page is ejected, from the origin nothing is added.
TEST_F(PrintersTest, ListingEndsWithFormFeedJobOnRowZeroDoesNot) {
  settings("lpt1 = file epson.prn\n");
  add_printer(1, "Matricial", 1, "1");
  CARGAIMPS(s());
  ASSERT_TRUE(start_job(2));
  ZOLPRINT(s(), 2, 1, base::Value("total"));
  end_job();
  // Start string, two line ends to reach row 2, one blank to reach column 1, the text, then form
  // feed and carriage return for the move back to the origin, and the end string.
  EXPECT_EQ(read_bytes(file("epson.prn")), "\x12\r\n\r\n total\f\r\x12");

  ASSERT_TRUE(start_job(2));
  ZOLPRINT(s(), 0, 0, base::Value("doc"));
  set_position(s(), 0, 0);  // as the document formats leave it
  end_job();
  // The file holds the second job alone, so each job rewrites it. The literal is split because the
  // d of "doc" would otherwise be read as part of the hex escape.
  EXPECT_EQ(read_bytes(file("epson.prn")), "\x12" "doc\x12");
}

// Type 1 ends with \x12 and type 2 with nothing, so a leftover I_FINAL would show up at the end of
// hp.prn. The form feed and carriage return still appear, because they come from the move to row 0
// and not from the string.
TEST_F(PrintersTest, LaserAfterAnotherPrinterSendsNoEndString) {
  settings("lpt1 = file epson.prn\nlpt2 = file hp.prn\n");
  add_printer(1, "Matricial", 1, "1");
  add_printer(2, "Laser", 2, "2");
  CARGAIMPS(s());
  ASSERT_TRUE(start_job(2));
  end_job();
  ASSERT_TRUE(start_job(3));
  ZOLPRINT(s(), 1, 0, base::Value("x"));
  end_job();
  EXPECT_EQ(read_bytes(file("hp.prn")),
            "\x1b(10U\x1b(s3T\x1b&l0O\x1b(s0p12v10h0s0b4T\r\nx\f\r");
}

// Type 9 has no control strings and connector "7" no destination, so the job falls back to lpt1
// and sends bare text. The final carriage return is the move from column 5 back to column 0 on the
// same row.
TEST_F(PrintersTest, UnknownLanguageAndConnector) {
  settings("lpt1 = file default.prn\n");
  add_printer(1, "Rara", 9, "7");
  CARGAIMPS(s());
  ASSERT_TRUE(start_job(2));
  EXPECT_EQ(s().g.I_NEGRA, "");
  ZOLPRINT(s(), 0, 0, base::Value("plano"));
  end_job();
  // Plain text on the default destination.
  EXPECT_EQ(read_bytes(file("default.prn")), "plano\r");
}

// Connector "6" needs no settings line here. With nothing printed the position never leaves the
// origin, so the file holds just the start and end strings, one \x12 each.
TEST_F(PrintersTest, FileConnectorGoesToFichero) {
  add_printer(1, "Disco", 1, "6");
  CARGAIMPS(s());
  ASSERT_TRUE(start_job(2));
  end_job();
  EXPECT_EQ(read_bytes(file("fichero")), "\x12\x12");
}

// After a job to a printer whose port is a file the caller's screen comes back at once
// (its message line, a wait for a key): the user has seen the file named before that.
TEST_F(PrintersTest, AJobToAPrintersFileNamesTheFileBeforeTheScreenGoesOn) {
  settings("lpt1 = file epson.prn\n");
  add_printer(1, "Matricial", 1, "1");
  CARGAIMPS(s());
  s().screen().write(12, 10, "debajo");
  ASSERT_TRUE(start_job(2));
  ZOLPRINT(s(), 0, 0, base::Value("linea"));
  // Both keys are queued at once: if the box did not wait, Enter would go to GINKEY and Esc would
  // be left over, failing the keys_left check.
  term().keys({kEnter, kEsc});  // the box; the caller's wait
  APAGAIMP(s());
  ui::PRINTMENS(s(), "Pulse la función deseada."_cp);
  ui::GINKEY(s());
  EXPECT_EQ(term().keys_left(), 0u);
  EXPECT_EQ(read_bytes(file("epson.prn")), "\x12linea\r\x12");
  // The wait before the caller's is the box, over the screen of the job.
  const console::Screen& box = term().shot(-2);
  // The box is searched for by its text instead of at a fixed row; the file name is then expected
  // one row below and the key prompt three rows below.
  int row = 0;
  while (row < 25 && base::cp850_glyphs_to_utf8(box.text_at(row, 0, 80)).find(
                         "Impresión guardada en el fichero") == std::string::npos)
    ++row;
  ASSERT_LT(row, 24) << "no box naming the file";
  EXPECT_NE(base::cp850_glyphs_to_utf8(box.text_at(row + 1, 0, 80)).find(" epson.prn "),
            std::string::npos);
  EXPECT_NE(base::cp850_glyphs_to_utf8(box.text_at(row + 3, 0, 80))
                .find("Pulse una tecla para continuar"),
            std::string::npos);
  EXPECT_EQ(now(12).substr(10, 6), "debajo");  // the screen under the box is back
}

// A print command that fails: its reason is on the message line while the retry question
// (asked as the error handler asks it, answered from the key script) waits.
TEST_F(PrintersTest, AFailingPrintCommandSaysWhyBeforeTheRetryQuestion) {
  // A type of its own, so that EXPECT_THROW distinguishes the user's refusal to retry from a
  // PrinterError that escaped the hook.
  struct Abandoned {};
  // Runs the operation again for as long as the answer is yes. It returns when the operation
  // succeeds and leaves by exception when the answer is no.
  s().hooks.printer_retry.set([this](const std::function<void()>& op) {
    for (;;) {
      try {
        op();
        return;
      } catch (const base::PrinterError&) {
        if (!ui::YES_NO2(s(), {"Problema en impresora. ¿Reintentar?"_cp}, 10, "Sí"_cp, "No"))
          throw Abandoned{};
      }
    }
  });
  add_printer(1, "Oficina", 1, "2");
  CARGAIMPS(s());
  struct Case {
    const char* command;
    const char* reason;  // UTF-8
  };
  // Covers the ways a command can fail: error output (of the two lines, the first is quoted), an
  // exit status without output, a signal, and a program that does not exist. The options of the
  // command are not part of the reason.
  const std::vector<Case> cases = {
      {"sh -c \"echo 'lp: la impresora oficina no existe' >&2; echo segunda >&2; exit 1\"",
       "No se ha podido imprimir con la orden sh: lp: la impresora oficina no existe"},
      {"sh -c \"exit 3\"", "No se ha podido imprimir con la orden sh: terminó con el estado 3"},
      {"sh -c \"kill -9 $$\"", "No se ha podido imprimir con la orden sh: terminó por la señal 9"},
      {"/nonexistent/lp -o raw",
       "No se ha podido imprimir con la orden /nonexistent/lp: No existe el fichero o el "
       "directorio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The settings change from case to case without reloading the printers: the device list holds
    // just the connector code, and the destination is opened anew at each job start.
    settings(std::string("lpt2 = command ") + c.command + "\n");
    ASSERT_TRUE(start_job(2));
    ZOLPRINT(s(), 0, 0, base::Value("x"));
    term().keys({kEnter, 'N'});  // "Sí": the command runs again and fails again; then "No"
    EXPECT_THROW(APAGAIMP(s()), Abandoned);
    EXPECT_EQ(term().keys_left(), 0u);
    // The job must be gone even though APAGAIMP was left by an exception, as the next case starts
    // another one.
    EXPECT_FALSE(job_open(s()));
    for (int shot : {-2, -1}) {  // both questions
      const console::Screen& screen = term().shot(shot);
      // The message row is 80 columns wide and padr brings the expected text to that width: the
      // last reason has 91 characters and is cut, the others are padded.
      EXPECT_EQ(base::cp850_glyphs_to_utf8(screen.text_at(0, 0, 80)),
                base::cp850_glyphs_to_utf8(base::padr(base::utf8_to_cp850(c.reason), 80)));
      EXPECT_EQ(base::cp850_glyphs_to_utf8(screen.text_at(11, 20, 39)),
                "│ Problema en impresora. ¿Reintentar? │");
    }
  }
}

// A port that cannot be written says which and why before the question, too.
TEST_F(PrintersTest, APortThatCannotBeOpenedSaysWhichAndWhy) {
  // Asks once and rethrows in place of looping, so the original PrinterError reaches the test.
  s().hooks.printer_retry.set([this](const std::function<void()>& op) {
    try {
      op();
    } catch (const base::PrinterError&) {
      ui::YES_NO2(s(), {"Problema en impresora. ¿Reintentar?"_cp}, 10, "Sí"_cp, "No");
      throw;
    }
  });
  settings("lpt1 = file no/hay/carpeta.prn\n");
  add_printer(1, "Matricial", 1, "1");
  CARGAIMPS(s());
  term().keys({kDown, kEnter, 'N'});
  // A file port is opened when the job starts, so the failure comes out of ACTIVAIMP, unlike that
  // of a command, which shows at APAGAIMP.
  EXPECT_THROW(ACTIVAIMP(s()), base::PrinterError);
  EXPECT_EQ(base::cp850_glyphs_to_utf8(term().shot(-1).text_at(0, 0, 80)),
            base::cp850_glyphs_to_utf8(base::padr(
                "No se puede abrir la salida de impresora no/hay/carpeta.prn: No existe el "
                "fichero o el directorio"_cp,
                80)));
}

TEST_F(PrintersTest, LoaderRunsAtOpening) {
  add_printer(4, "Matricial", 1, "1");
  install_printing(s());
  ASSERT_TRUE(s().loaders.printers.defined());
  // Called by hand in place of the data layer. Two devices are expected: the screen and the
  // printer just added.
  s().loaders.printers();
  EXPECT_EQ(print_state(s()).devices.size(), 2u);
}

}  // namespace
}  // namespace printing

namespace printing {
namespace {

// Prints on both demo printers, the second one first, to show that each port has its own file. The
// HP file has no end string, and the Matricial job, with no text, leaves just its start and end
// strings.
TEST_F(PrintersTest, DemoPrintersPrintToFiles) {
  write_demo_printers(dir());
  ASSERT_TRUE(CARGAIMPS(s()));
  EXPECT_EQ(labels(), (std::vector<std::string>{" 1. Pantalla", " 2. Matricial IBM/EPSON ",
                                                " 3. HP LaserJet         "}));
  ASSERT_TRUE(start_job(3));
  ZOLPRINT(s(), 0, 0, base::Value("hp"));
  end_job();
  EXPECT_EQ(read_bytes(file("lpt2.prn")), control_strings(2).INICIAL + "hp\r");
  ASSERT_TRUE(start_job(2));
  end_job();
  EXPECT_EQ(read_bytes(file("lpt1.prn")), "\x12\x12");
}

}  // namespace
}  // namespace printing
