/*
 * Checks the text of the error report by itself, then what the handler decides for each kind of
 * error, and last the retry loop and the protected block that hand errors to it. RoutineFrame
 * objects alive in a test supply the calling routines the report lists. A test queues its keys
 * before the call that reads them, because a wait with no key left throws ScriptExhausted. Errors
 * that must pass silently are therefore raised with no key queued.
 */
#include "shell/error_handler.h"

#include <gtest/gtest.h>

#include "platform/console/headless.h"
#include "shell/test_support.h"
#include "ui/call_stack.h"

namespace shell {
namespace {

namespace key = console::key;
using namespace base::literals;
using testing::ShellHarness;

TEST(ErrorReport, TextNamesTheErrorAndEveryCallingRoutine) {
  const base::RuntimeError e("BASE", 1, "Rutina no definida", "ACT_ARTI");
  // The entry without a name ends the listing, so MAIN, which comes after it, is not in the
  // expected text.
  const std::vector<ui::CallFrame> chain = {{"EJECSUBMEN", 210}, {"MENUPRIN", 0}, {"", 7},
                                            {"MAIN", 3}};
  EXPECT_EQ(base::cp850_to_utf8(error_report(e, chain)),
            "\r\n║ ERROR EN EL PROGRAMA\r\n║  BASE/1  Rutina no definida: ACT_ARTI"
            "\r\n║ Llamado por EJECSUBMEN(210)  \r\n║ Llamado por MENUPRIN(0)  \r\n║"
            "\r\n║ Copie esta pantalla y envíela al servicio técnico de su distribuidor.");
}

TEST(ErrorReport, OpenFailureCarriesTheSystemCodeAndEmptyPartsAreLeftOut) {
  const base::OpenError open("DBFNTX", 1001, "Open error", "", "CLIENTES.DBF", 2);
  // \xBA is the frame bar in CP850, the encoding of the report. The empty operation goes together
  // with its ": ", so the file name follows the description directly, and the system code 2 is
  // added because this is an OpenError.
  EXPECT_NE(error_report(open, {}).find("\xBA  DBFNTX/1001  Open error: CLIENTES.DBF  (error de DOS 2)"),
            std::string::npos);
  const base::RuntimeError bare("", 0, "");
  // With no parts at all the detail line is still written, as the bar and one blank. Searching
  // from the end with position 0 matches only at the very start, so this compares a prefix.
  EXPECT_EQ(error_report(bare, {}).rfind("\r\n\xBA ERROR EN EL PROGRAMA\r\n\xBA \r\n\xBA\r\n", 0), 0u);
}

TEST(Deferror, OpenAndZeroDivideAreDecidedWithoutAWord) {
  ShellHarness h;
  h.s.screen().write(5, 5, "intacto");
  EXPECT_EQ(DEFERROR(h.s, base::OpenError("DBFNTX", 1, "Open error", "", "x", 11)),
            ErrorAction::kAbandon);
  EXPECT_EQ(DEFERROR(h.s, ZeroDivideError()), ErrorAction::kDefault);
  EXPECT_EQ(h.term.text_at(5, 5, 7), "intacto");
  // No presentation at all: the decision neither drew a box nor refreshed the screen.
  EXPECT_EQ(h.term.presents(), 0);
  EXPECT_EQ(h.report.str(), "");
}

TEST(Deferror, OtherErrorsShowTheReportOnTheScreenWaitForAKeyAndAbandon) {
  ShellHarness h;
  ui::RoutineFrame outer(h.s, "MENUPRIN");
  ui::RoutineFrame inner(h.s, "ACT_CLIE");
  h.term.key(' ');
  // No chain is passed, so the handler takes the running routines itself, innermost first:
  // ACT_CLIE comes before MENUPRIN.
  EXPECT_EQ(DEFERROR(h.s, base::RuntimeError("BASE", 7, "Tipo incorrecto", "+")),
            ErrorAction::kAbandon);
  EXPECT_EQ(h.term.keys_left(), 0u);
  // Inside the standard frame, from row 2.
  EXPECT_EQ(h.seen(1, 0, 1), "╔");
  EXPECT_EQ(h.seen(2, 0, 22), "║ ERROR EN EL PROGRAMA");
  EXPECT_EQ(h.seen(3, 0, 30), "║  BASE/7  Tipo incorrecto: + ");
  EXPECT_EQ(h.seen(4, 0, 23), "║ Llamado por ACT_CLIE(");
  EXPECT_EQ(h.seen(5, 0, 23), "║ Llamado por MENUPRIN(");
  EXPECT_EQ(h.seen(6, 0, 2), "║ ");
  EXPECT_EQ(h.seen(7, 0, 8), "║ Copie ");
  // The copy for the log: UTF-8, one line per line.
  EXPECT_EQ(h.report.str().rfind("\n║ ERROR EN EL PROGRAMA\n", 0), 0u);
}

TEST(Deferror, TheReportNamesTheRoutinesTheErrorUnwoundThrough) {
  ShellHarness h;
  ui::RoutineFrame menu(h.s, "MENUPRIN");
  h.term.key(' ');
  // The frames of ACT_CLIE and VCUENTA are destroyed by the unwinding before the handler runs,
  // while MENUPRIN is still alive. The report must name all three, so the chain has to outlast the
  // frames it was taken from.
  const bool finished = protected_block(h.s, [&] {
    ui::RoutineFrame screen(h.s, "ACT_CLIE");
    ui::RoutineFrame check(h.s, "VCUENTA");
    throw base::RuntimeError("BASE", 7, "Tipo incorrecto", "+");
  });
  EXPECT_FALSE(finished);
  EXPECT_EQ(h.seen(4, 0, 22), "║ Llamado por VCUENTA(");
  EXPECT_EQ(h.seen(5, 0, 23), "║ Llamado por ACT_CLIE(");
  EXPECT_EQ(h.seen(6, 0, 23), "║ Llamado por MENUPRIN(");
  // Taken once: the next report lists the routines running then.
  ui::RoutineFrame next(h.s, "ACT_ARTI");
  h.term.key(' ');
  DEFERROR(h.s, base::RuntimeError("BASE", 1, "x"));
  EXPECT_EQ(h.seen(4, 0, 23), "║ Llamado por ACT_ARTI(");
  EXPECT_EQ(h.seen(5, 0, 23), "║ Llamado por MENUPRIN(");
}

// A table error deep in a data directory with a long path: every line of the screen fits
// inside the frame, the text is Spanish and the file is named as the program names it; the
// log keeps the table layer's own account too.
TEST(Deferror, TableErrorScreenFitsAndSpeaksSpanish) {
  ShellHarness h;
  ui::RoutineFrame outer(h.s, "MENUPRIN");
  h.term.key(' ');
  const std::string file = (h.dir.path() / "clientes.dbf").string();
  DEFERROR(h.s, base::CorruptFileError("DBFNTX", 1012,
                                       "Corruption detected: field list without its end mark",
                                       "table", file));
  // The user's version of the error has a Spanish description, "tabla" for "table" and the file
  // name without its directory.
  EXPECT_EQ(h.seen(3, 0, 53), "║  DBFNTX/1012  Cabecera dañada: tabla: clientes.dbf ");
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(h.seen(r).find(h.dir.path().string()), std::string::npos) << r;
    EXPECT_EQ(h.seen(r).find("Corruption"), std::string::npos) << r;
  }
  // The log gets the original message after the report, because it differs from the one shown.
  EXPECT_NE(h.report.str().find("field list without its end mark"), std::string::npos);

  // A detail longer than the screen goes on in lines of its own, inside the frame.
  h.term.key(' ');
  // The detail is 114 columns long and 79 fit before the right side of the frame. It is cut at the
  // last blank that fits, after "línea", and row 4 goes on under the indent with "de la pantalla
  // del programa: RUTINA".
  DEFERROR(h.s, base::RuntimeError("BASE", 9,
                                   "Una descripción muy larga de un error que no cabe en una sola "
                                   "línea de la pantalla del programa"_cp,
                                   "RUTINA"));
  EXPECT_EQ(h.seen(3, 0, 12), "║  BASE/9  U");
  EXPECT_EQ(h.seen(4, 0, 4), "║   ");
  EXPECT_NE(h.seen(4).find("programa: RUTINA"), std::string::npos);
  for (int r = 2; r <= 5; ++r) EXPECT_EQ(h.seen(r, 79, 1), "║") << r;  // the frame intact
}

TEST(Deferror, PrinterFailureAsksToRetry) {
  struct Case {
    int key;
    ErrorAction expected;
  };
  // Enter takes the "Sí" that is already selected, and Esc counts as "No". Each case has a harness
  // of its own, so no screen or key is carried over.
  for (const Case c : {Case{key::kEnter, ErrorAction::kRetry}, Case{'S', ErrorAction::kRetry},
                       Case{'N', ErrorAction::kAbandon}, Case{key::kEsc, ErrorAction::kAbandon}}) {
    ShellHarness h;
    h.term.key(c.key);
    EXPECT_EQ(DEFERROR(h.s, base::PrinterError("TERM", 1, "Printer error", "", "lpt1")),
              c.expected)
        << c.key;
    // `seen` still finds the question after the handler has returned, while text_at below already
    // reads blanks in the same row: the two look at different moments.
    EXPECT_NE(h.seen(11).find("Problema en impresora. ¿Reintentar?"), std::string::npos);
    EXPECT_NE(h.seen(12).find("Sí"), std::string::npos);
    EXPECT_EQ(h.term.text_at(11, 20, 20), std::string(20, ' '));  // the box is gone
  }
}

TEST(PrinterRetry, RunsTheOperationAgainUntilItGoesOrTheUserGivesUp) {
  ShellHarness h;
  install_error_handler(h.s);
  int tries = 0;
  // The first two runs fail and the third succeeds, so two "S" answers are used up and `tries`
  // ends at 3.
  auto write = [&] {
    if (++tries < 3) throw base::PrinterError("TERM", 1, "Printer error");
  };
  h.term.keys({'S', 'S'});
  h.s.hooks.printer_retry(write);
  EXPECT_EQ(tries, 3);

  // Back to 0 so that the operation fails again; after "N" it must not run a second time, and
  // Abandon reaches the caller.
  tries = 0;
  h.term.key('N');
  EXPECT_THROW(h.s.hooks.printer_retry(write), Abandon);
  EXPECT_EQ(tries, 1);
}

TEST(ProtectedBlock, EndsAtAnErrorAndLetsTheProgramEndAndTestScriptsThrough) {
  ShellHarness h;
  bool after = false;
  // The report waits for one key, and so does the one for out_of_range below.
  h.term.key(' ');
  EXPECT_FALSE(protected_block(h.s, [&] {
    throw base::RuntimeError("BASE", 1, "Rutina no definida", "X");
    after = true;
  }));
  EXPECT_FALSE(after);
  EXPECT_NE(h.report.str().find("Rutina no definida: X"), std::string::npos);

  h.term.key(' ');
  // A standard exception is wrapped as a RuntimeError of BASE with subcode 0 and its own message,
  // which gives "BASE/0  vector" in the log.
  EXPECT_FALSE(protected_block(h.s, [] { throw std::out_of_range("vector"); }));
  EXPECT_NE(h.report.str().find("BASE/0  vector"), std::string::npos);

  // Abandon means the error has already been dealt with, so the block ends without calling the
  // handler. The OpenError on the next line does reach it and is given up without a report.
  EXPECT_FALSE(protected_block(h.s, [] { throw Abandon{}; }));
  EXPECT_FALSE(protected_block(h.s, [] { throw base::OpenError("DBFNTX", 1, "Open error"); }));
  EXPECT_TRUE(protected_block(h.s, [] {}));
  // Leaving the program must not end in the nearest protected block, or the program would carry on
  // from there.
  EXPECT_THROW(protected_block(h.s, [] { throw ui::ProgramEnd{0}; }), ui::ProgramEnd);
  // All the keys are used up by now, so the wait throws at once. The block has to let this
  // through, or a test with too few keys would be taken for a program error.
  EXPECT_THROW(protected_block(h.s, [&] { h.s.keyboard().inkey(console::Wait::forever()); }),
               console::ScriptExhausted);
}

}  // namespace
}  // namespace shell
