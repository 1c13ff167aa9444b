/*
 * Checks the dialogs of namespace ui by running each one against a scripted keyboard and comparing
 * cells, attributes, cursor and colour setting with expected values. Keys are queued before a
 * dialog is called. `now` and `now_attr` look at the live screen after the call, while `seen` and
 * `seen_attr` look at what was last shown, which is how a box already taken away can still be
 * examined. Where a test needs the dialog in the middle of its wait, it queues too few keys and
 * expects console::ScriptExhausted. Expected screen text is written in UTF-8, whereas text handed
 * to the dialogs is CP850, hence the `_cp` literals.
 */
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/test_support.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "ui/dialog_test_support.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace ui {
namespace {
namespace key = console::key;
namespace fs = std::filesystem;
using namespace base::literals;

class DialogsTest : public testing::ScreenTest {
 protected:
  // Only sets the flag that picks between the colour and the monochrome entries; nothing is
  // redrawn. A test that skips this call runs in monochrome.
  void colour_mode() { s_.g.S_COLOR = true; }
};

// A directory of its own standing for the root of the drive.
class DriveRoot {
 public:
  // The temporary stream is closed at the end of the statement, so the empty file exists before
  // BORRAPAN looks for it. Only its presence counts.
  void mark() { std::ofstream(path() / "BN") << ""; }
  const fs::path& path() const { return dir_.path(); }

 private:
  // Each DriveRoot owns a directory, so a marker made for one case cannot be found by the next.
  base::testing::TempDir dir_{"velmora_kit"};
};

TEST_F(DialogsTest, BorrapanFrameAndMarkColours) {
  struct Case {
    bool colour;
    bool marker;
    // Expected colours, in order: the letters "ZO", the letter "L", the cleared screen with its
    // frame, and the standard colour left selected on return.
    std::string zo, l, inside, after;
  };
  // The marker changes the result only in colour mode; the two monochrome rows expect the same
  // values with and without it.
  const std::vector<Case> cases = {
      {true, false, "R/W", "B/W", "W/B", "BG/B"},
      {true, true, "W+/N", "W/N", "W/B", "BG/B"},
      {false, false, "W+/N", "W/N", "W/N", "W+/N"},
      {false, true, "W+/N", "W/N", "W/N", "W+/N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "colour " << c.colour << " marker " << c.marker);
    DriveRoot root;
    if (c.marker) root.mark();
    s_.set_drive_root(root.path());
    s_.g.S_COLOR = c.colour;
    scribble();
    EXPECT_TRUE(BORRAPAN(s_));
    EXPECT_EQ(now(0, 0, 80), std::string(80, ' '));
    // The bar is several bytes long in UTF-8, so std::string(74, c) cannot build the run and a
    // loop appends it. One corner and 74 bars fill columns 0-74, just up to the mark.
    EXPECT_EQ(now(1, 0, 75), "╔" + [] { std::string t; for (int i = 0; i < 74; ++i) t += "═"; return t; }());
    // The mark takes columns 75-77, which leaves one bar at 78 and the corner at 79.
    EXPECT_EQ(now(1, 75, 5), "ZOL═╗");
    EXPECT_EQ(now(2, 0, 1), "║");
    EXPECT_EQ(now(2, 1, 78), std::string(78, ' '));
    EXPECT_EQ(now(21, 79, 1), "║");
    EXPECT_EQ(now(22, 0, 1), "╚");
    EXPECT_EQ(now(22, 79, 1), "╝");
    EXPECT_EQ(now(23, 0, 80), std::string(80, ' '));
    EXPECT_EQ(now(24, 0, 80), std::string(80, ' '));
    EXPECT_EQ(now_attr(1, 75), pair(c.zo));
    EXPECT_EQ(now_attr(1, 76), pair(c.zo));
    EXPECT_EQ(now_attr(1, 77), pair(c.l));
    EXPECT_EQ(now_attr(1, 0), pair(c.inside));
    EXPECT_EQ(now_attr(10, 40), pair(c.inside));
    // The last cell lies outside the frame, so this shows that the whole screen is cleared in
    // entry 1 and not just the framed part.
    EXPECT_EQ(now_attr(24, 79), pair(c.inside));
    EXPECT_EQ(s_.screen().standard_attr(), pair(c.after));
  }
}

TEST_F(DialogsTest, MensajeWritesTheMessageLineAndPutsTheColourBack) {
  scribble();
  // Two pairs are set, so the comparison of color_text below fails if only the standard pair is
  // put back.
  s_.screen().set_color("W/B,W/R");
  const std::string before = s_.screen().color_text();
  const auto row1 = s_.screen().row_text(1);
  EXPECT_TRUE(MENSAJE(s_, "Pulse la función deseada."_cp, "W+/R"));
  // The text is 25 characters long, so 55 blanks complete the row. The attribute at column 79 is
  // checked as well, since the colour must cover the cleared remainder too.
  EXPECT_EQ(now(0, 0, 80), "Pulse la función deseada." + std::string(55, ' '));
  EXPECT_EQ(now_attr(0, 0), pair("W+/R"));
  EXPECT_EQ(now_attr(0, 79), pair("W+/R"));
  EXPECT_EQ(s_.screen().color_text(), before);
  EXPECT_EQ(s_.screen().row_text(1), row1);

  colour_mode();
  PRINTMENS(s_, "Hola");
  EXPECT_EQ(now_attr(0, 0), pair("G/N"));
  // The same text is written again, so the attribute is the only thing that can differ between the
  // two modes.
  s_.g.S_COLOR = false;
  PRINTMENS(s_, "Hola");
  EXPECT_EQ(now_attr(0, 0), console::kDefaultAttr);
  EXPECT_EQ(s_.screen().color_text(), before);
}

TEST_F(DialogsTest, BorfinalClearsTheKeyHelpLines) {
  colour_mode();
  scribble();
  // Row 22 holds the bottom of the standard frame, so the clearing must begin below it.
  const auto row22 = s_.screen().row_text(22);
  EXPECT_TRUE(BORFINAL(s_));
  EXPECT_EQ(now(23, 0, 80), std::string(80, ' '));
  EXPECT_EQ(now(24, 0, 80), std::string(80, ' '));
  EXPECT_EQ(now_attr(23, 5), pair("G/N"));
  EXPECT_EQ(s_.screen().row_text(22), row22);
  EXPECT_EQ(s_.screen().cursor_row(), 24);
  EXPECT_EQ(s_.screen().cursor_col(), 0);
  EXPECT_EQ(s_.screen().standard_attr(), pair("G/N"));

  scribble();
  // The rows are filled again because BORFINAL has just blanked row 23; otherwise a BOR2FINAL that
  // cleared both rows would go unnoticed.
  const auto row23 = s_.screen().row_text(23);
  EXPECT_TRUE(BOR2FINAL(s_));
  EXPECT_EQ(s_.screen().row_text(23), row23);
  EXPECT_EQ(now(24, 0, 80), std::string(80, ' '));
  EXPECT_EQ(s_.screen().cursor_row(), 24);
}

TEST_F(DialogsTest, ConfirmaIgnoresEveryKeyButTheGivenOnes) {
  colour_mode();
  scribble();
  const auto original = s_.screen().cells();
  // Seven keys to be ignored come before the accepted one: wrong letters, control keys, function
  // and arrow keys, and a byte above 127. The final 'n' is accepted as "N" because the character
  // is upper-cased before it is looked up in "SN".
  term_.keys({'x', 'Y', key::kEnter, key::kEsc, key::kF10, key::kDown, 0xA4, 'n'});
  EXPECT_EQ(CONFIRMA(s_, "Confirme baja (S/N)", "SN"), "N");
  EXPECT_EQ(term_.keys_left(), 0u);
  EXPECT_EQ(s_.screen().cells(), original);
  EXPECT_TRUE(s_.screen().cursor_visible());

  term_.keys({key::kEnter, 's'});
  EXPECT_EQ(CONFIRMA(s_, "Confirme baja (S/N)", "SN"), "S");
  term_.keys({'S'});
  EXPECT_EQ(CONFIRMA(s_, "Confirme baja (S/N)", "SN"), "S");
  term_.keys({'N'});
  EXPECT_EQ(CONFIRMA(s_, "Confirme baja (S/N)", "SN"), "N");
  EXPECT_EQ(s_.screen().cells(), original);
}

TEST_F(DialogsTest, ConfirmaShowsACentredBoxInEntrySixWithoutCursor) {
  colour_mode();
  // 'x' is not an accepted answer, so CONFIRMA asks for another key and the script runs out. The
  // last screen shown is then the box as it stands during the wait.
  term_.keys({'x'});
  EXPECT_THROW(CONFIRMA(s_, "Confirme nuevo artículo (S/N)"_cp, "SN"), console::ScriptExhausted);
  // 29 characters: a box 33 wide from column 23, rows 11-13.
  EXPECT_EQ(seen(12, 23, 33), "║ Confirme nuevo artículo (S/N) ║");
  EXPECT_EQ(seen(11, 23, 1), "╔");
  // The border is at column 23 and a blank at 24, so column 25 is the first letter of the text.
  EXPECT_EQ(seen_attr(12, 25), pair("G/N"));
  EXPECT_FALSE(seen().cursor_visible());
}

TEST_F(DialogsTest, ZolerrorbBoxWrapsTheTextAndRestoresEverything) {
  colour_mode();
  scribble();
  s_.screen().set_color("W/B,W/R");
  s_.screen().set_cursor(3, 3);
  const std::string colour_before = s_.screen().color_text();
  const auto original = s_.screen().cells();
  s_.keyboard().stuff('q');  // typed ahead: cleared before the wait
  term_.keys({key::kEnter});
  // The literal is split after \xA1 because the following 'a' is a hex digit and would be read as
  // part of the escape. Each double CR LF must give an empty row, and the last sentence is long
  // enough to need wrapping.
  const std::string text =
      "El importe total de los recibos suma    12000\r\n\r\ny deber\xA1" "a ser:     15000\r\n\r\n"
      "Hay un error de  (   -3000) pesetas. Esta frase es bastante larga para que haga falta "
      "partirla en dos lineas.";
  EXPECT_FALSE(ZOLERRORB(s_, text));
  // Had the 'q' typed ahead survived, it would have closed the box and become the last key instead
  // of Enter.
  EXPECT_EQ(s_.keyboard().last_key(), key::kEnter);
  EXPECT_TRUE(s_.keyboard().queued().empty());
  EXPECT_EQ(s_.screen().cells(), original);
  EXPECT_EQ(s_.screen().color_text(), colour_before);
  EXPECT_TRUE(s_.screen().cursor_visible());

  // What was shown: the frame, the text in rows 5-20, columns 10-70.
  EXPECT_EQ(seen(4, 5, 2), "┌─");
  EXPECT_EQ(seen(4, 74, 2), "─┐");
  EXPECT_EQ(seen(12, 5, 1), "│");
  EXPECT_EQ(seen(12, 75, 1), "│");
  EXPECT_EQ(seen(21, 5, 2), "└─");
  EXPECT_EQ(seen(21, 74, 2), "─┘");
  EXPECT_EQ(seen(5, 6, 4), "    ");
  EXPECT_EQ(seen(5, 10, 61), base::padr("El importe total de los recibos suma    12000", 61));
  EXPECT_EQ(seen(6, 10, 61), std::string(61, ' '));
  EXPECT_EQ(seen(7, 10, 21), "y debería ser:     15");
  // The row holds 59 characters; adding " larga" would make 65, more than the 61 columns from 10
  // to 70, so the word moves to the next row.
  EXPECT_EQ(seen(9, 10, 61), base::padr("Hay un error de  (   -3000) pesetas. Esta frase es bastante", 61));
  EXPECT_EQ(seen(10, 10, 61), base::padr("larga para que haga falta partirla en dos lineas.", 61));
  EXPECT_EQ(seen(11, 6, 69), std::string(69, ' '));
  EXPECT_EQ(seen(20, 6, 69), std::string(69, ' '));
  EXPECT_EQ(seen_attr(5, 10), pair("W/R"));
  EXPECT_EQ(seen_attr(4, 5), pair("W/R"));
  EXPECT_EQ(seen_attr(20, 74), pair("W/R"));
  // `original` is a flat array indexed by row * 80 + column. These four cells touch the frame from
  // above, below, left and right, and must be unchanged: the box draws nothing outside (4, 5)-(21,
  // 75).
  EXPECT_EQ(seen().cell(3, 5), original[3 * 80 + 5]);
  EXPECT_EQ(seen().cell(22, 5), original[22 * 80 + 5]);
  EXPECT_EQ(seen().cell(12, 4), original[12 * 80 + 4]);
  EXPECT_EQ(seen().cell(12, 76), original[12 * 80 + 76]);
  EXPECT_FALSE(seen().cursor_visible());
}

TEST_F(DialogsTest, ZolerrorbInMonochromeUsesBrightWhiteOnBlack) {
  term_.keys({'a'});
  ZOLERRORB(s_, "El artículo no existe."_cp);
  EXPECT_EQ(seen(5, 10, 22), "El artículo no existe.");
  EXPECT_EQ(seen_attr(5, 10), pair("W+/N"));
}

TEST_F(DialogsTest, ErrorUsesEntrySevenAndKeepsTheTypeAhead) {
  colour_mode();
  // Index 6 is entry 7, as the array counts from 0. The value differs from the W/R used by
  // ZOLERRORB, so the test can tell which of the two colours was taken.
  s_.g.S_COLORES[6] = "GR/B";
  scribble();
  const auto original = s_.screen().cells();
  s_.keyboard().stuff('q');
  // No key is queued on the terminal. The stuffed 'q' must therefore close the box; if the
  // type-ahead were cleared, the wait would end in ScriptExhausted.
  EXPECT_FALSE(ERROR(s_, "No hay nada que facturar a este cliente."));
  EXPECT_EQ(s_.keyboard().last_key(), 'q');
  EXPECT_EQ(s_.screen().cells(), original);

  term_.keys({key::kEsc});
  EXPECT_FALSE(ERRORBOX(s_, "No hay nada que facturar a este cliente.", "ignorado"));
  EXPECT_EQ(s_.keyboard().last_key(), key::kEsc);
  EXPECT_EQ(seen(5, 10, 40), "No hay nada que facturar a este cliente.");
  EXPECT_EQ(seen_attr(5, 10), pair("GR/B"));
  EXPECT_EQ(s_.screen().cells(), original);

  s_.g.S_COLOR = false;
  term_.keys({key::kEsc});
  ERROR(s_, "x");
  EXPECT_EQ(seen_attr(5, 10), pair("W+/N"));
}

TEST(WrapWordsTest, BreaksAtWordsAndLineEnds) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  // "uno dos tres" has 12 characters: it fits a width of 12 exactly, but at 10 it breaks after
  // "uno dos". In "ab abcdefghijkl" the long word first moves to its own line and is then cut
  // after 10 letters. Leading blanks are kept, while those at a break or at the end are dropped,
  // however many there are. Empty text still gives one empty line, whereas width 0 gives no lines
  // at all.
  const std::vector<Case> cases = {
      {"", 10, {""}},
      {"uno dos tres", 10, {"uno dos", "tres"}},
      {"uno dos tres", 12, {"uno dos tres"}},
      {"uno\r\ndos", 10, {"uno", "dos"}},
      {"uno\r\n\r\ndos", 10, {"uno", "", "dos"}},
      {"uno\ndos", 10, {"uno", "dos"}},
      {"abcdefghijklmnopqrstuvwxy", 10, {"abcdefghij", "klmnopqrst", "uvwxy"}},
      {"ab abcdefghijkl", 10, {"ab", "abcdefghij", "kl"}},
      {"  sangrado y   blancos   ", 22, {"  sangrado y   blancos"}},
      {"  sangrado y   blancos", 20, {"  sangrado y", "blancos"}},
      {"uno       dos", 8, {"uno", "dos"}},
      {"x", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_words(c.text, c.width), c.lines) << c.text;
}

TEST_F(DialogsTest, FalloShowsTheMissingFileAndEndsTheProgram) {
  colour_mode();
  scribble();
  try {
    FALLO(s_, "ALBARAN.DBF");
    // Reached only if FALLO returns; without it the test would pass with no exception thrown.
    FAIL() << "FALLO returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 1);
  }
  EXPECT_EQ(seen(10, 0, 10), std::string(10, ' '));
  EXPECT_EQ(seen(10, 10, 44), "No se puede abrir el fichero de ALBARAN.DBF ");
  // The text has 37 characters, so it starts at (80 - 37) / 2 = 21.
  EXPECT_EQ(seen(12, 21, 37), "Verifique la instalación del programa");
  EXPECT_EQ(seen(12, 0, 21), std::string(21, ' '));
  EXPECT_EQ(seen_attr(10, 10), pair("W/R"));
  EXPECT_EQ(seen_attr(12, 21), pair("W/B"));
  EXPECT_EQ(seen_attr(0, 0), pair("W/B"));
  // The shell's prompt comes below the texts, on a line of its own.
  EXPECT_EQ(seen().cursor_row(), 23);
  EXPECT_EQ(seen().cursor_col(), 0);

  s_.g.S_COLOR = false;
  // FALLO leaves its texts on the screen, so the live screen can be read here after the exception.
  EXPECT_THROW(FALLO(s_, "ARTIC.DBF"), ProgramEnd);
  EXPECT_EQ(now_attr(10, 10), pair("W+/N"));
  EXPECT_EQ(now_attr(12, 21), console::kDefaultAttr);
}

TEST_F(DialogsTest, CentrarWritesAtTheCentreColumn) {
  EXPECT_TRUE(CENTRAR(s_, "Hola", 5));
  EXPECT_EQ(now(5, 38, 4), "Hola");
  EXPECT_TRUE(CENTRAR(s_, "abc", 6));  // (80 - 3) / 2 = 38
  EXPECT_EQ(now(6, 38, 3), "abc");
  // The column is (80 - 84) / 2 = -2, so two characters are lost on the left and two on the right,
  // and the row is filled from edge to edge.
  CENTRAR(s_, std::string(84, 'z'), 7);  // starts left of the screen: cut
  EXPECT_EQ(now(7, 0, 80), std::string(80, 'z'));
}

class ZolpickTest : public DialogsTest {
 protected:
  ZolpickTest() {
    colour_mode();
    // Numbers below 10 get a leading zero, so each item is 11 characters long. The CP850
    // conversion matters for that: in UTF-8 the accented letter would take two bytes and the
    // length would come out as 12.
    for (int i = 1; i <= 30; ++i) thirty_.push_back("Artículo "_cp + (i < 10 ? "0" : "") + std::to_string(i));
  }
  std::vector<std::string> thirty_;
};

TEST_F(ZolpickTest, ThirtyItemsUseRowsSixToEighteenAndScroll) {
  scribble();
  const auto original = s_.screen().cells();
  struct Case {
    std::vector<int> keys;
    int result;
  };
  // Eleven items are visible, so PgDn from item 1 lands on 12. Left and Right neither move the bar
  // nor close the list, and a letter goes to the next item that begins with it, here 2, whatever
  // its case.
  const std::vector<Case> cases = {
      {{key::kEnter}, 1},
      {{key::kEnd, key::kEnter}, 30},
      {{key::kPgDn, key::kEnter}, 12},
      {{key::kDown, key::kDown, key::kEnter}, 3},
      {{key::kLeft, key::kRight, key::kEnter}, 1},
      {{'a', key::kEnter}, 2},
      {{key::kEsc}, 0},
  };
  for (const Case& c : cases) {
    for (int k : c.keys) term_.key(k);
    EXPECT_EQ(ZOLPICK(s_, thirty_, 1, "Elija:"), c.result)
        << ::testing::PrintToString(c.keys);
    // A key left over would mean the list closed too early, and would also spill into the next
    // case.
    EXPECT_EQ(term_.keys_left(), 0u);
    EXPECT_EQ(s_.screen().cells(), original);
  }
}

TEST_F(ZolpickTest, CentredBoxLayout) {
  // Width: the first item (11) beats the title + 4 (10): left (79 - 11 - 2) / 2 = 33, right 45.
  term_.keys({key::kEnd});
  EXPECT_THROW(ZOLPICK(s_, thirty_, 1, "Elija:"), console::ScriptExhausted);
  // The box is 13 columns wide and the title 6 long, so the title starts 3 columns in, at column
  // 36.
  EXPECT_EQ(seen(6, 33, 13), "╔══Elija:═══╗");
  EXPECT_EQ(seen(7, 33, 1), "║");
  EXPECT_EQ(seen(18, 33, 13), "╚═══════════╝");
  // The shadow falls one row below the bottom border, on row 19.
  EXPECT_EQ(seen_attr(19, 45), kShadowAttr);
  // The interior, rows 7-17, scrolled to the end: 20 to 30.
  EXPECT_EQ(seen(7, 34, 11), "Artículo 20");
  EXPECT_EQ(seen(17, 34, 11), "Artículo 30");
  // The bar is on the last item in the second colour of the entry; the row above it has the normal
  // colour.
  EXPECT_EQ(seen_attr(17, 34), pair("W/R"));
  EXPECT_EQ(seen_attr(16, 34), pair("W/B"));

  // Three items: rows (24 - 3 - 1) / 2 = 10 to 14; a long title sets the width.
  term_.keys({key::kDown});
  EXPECT_THROW(ZOLPICK(s_, {"1- Uno", "2- Dos", "3- Tres"}, 1, "Elija un tipo de formulario:"),
               console::ScriptExhausted);
  // Width 32: left (79 - 34) / 2 = 22, right 55; the title at 22 + (34 - 28) / 2.
  EXPECT_EQ(seen(10, 22, 34), "╔══Elija un tipo de formulario:══╗");
  EXPECT_EQ(seen(14, 22, 1), "╚");
  // The item is padded to the 32 columns of the interior, which the title made wider than the
  // items.
  EXPECT_EQ(seen(12, 23, 32), "2- Dos                          ");
  EXPECT_EQ(seen_attr(12, 23), pair("W/R"));
}

TEST_F(ZolpickTest, GivenBoxAndFirstNotApplied) {
  term_.keys({key::kDown});
  EXPECT_THROW(ZOLPICK(s_, 10, 30, 15, 50, {"1. Factura al contado  ", "2. Factura de albaranes"}, 2),
               console::ScriptExhausted);
  EXPECT_EQ(seen(10, 30, 1), "╔");
  EXPECT_EQ(seen(15, 50, 1), "╝");
  // The given box is not widened to suit the items: columns 31-49 leave room for 19 characters and
  // the rest of the item is cut.
  EXPECT_EQ(seen(11, 31, 19), "1. Factura al conta");
  EXPECT_EQ(seen_attr(12, 31), pair("W/R"));  // opened on 1, Down put the bar on 2
  // The interior has four rows, 11-14, for two items; the unused ones stay blank.
  EXPECT_EQ(seen(13, 31, 19), std::string(19, ' '));
}

TEST_F(ZolpickTest, EmptyListReturnsZeroWithoutDrawingOrReading) {
  scribble();
  const auto original = s_.screen().cells();
  // No key is queued, so any attempt to read one would throw ScriptExhausted and fail the test.
  EXPECT_EQ(ZOLPICK(s_, {}, 1, "Elija:"), 0);
  EXPECT_EQ(ZOLPICK(s_, 10, 30, 15, 50, {}), 0);
  EXPECT_EQ(s_.screen().cells(), original);
  EXPECT_EQ(term_.presents(), 0);
}

TEST_F(ZolpickTest, HotKeysAreSavedClearedAndRestored) {
  int fired = 0;
  JSETKEY(s_, key::kF2, [&](const console::HotKeyContext&) { ++fired; });
  // While the list is open F2 has no action bound to it, so it is read and has no effect; Down and
  // Enter then choose item 2.
  term_.keys({key::kF2, key::kDown, key::kEnter});
  EXPECT_EQ(ZOLPICK(s_, thirty_), 2);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(s_.keyboard().is_bound(key::kF2));
  // The bindings that swallow Left and Right belong to the list and must go with it, or these keys
  // would stay dead for the caller.
  EXPECT_FALSE(s_.keyboard().is_bound(key::kLeft));
  EXPECT_FALSE(s_.keyboard().is_bound(key::kRight));
  // The level is popped: one more restore has nothing to take.
  EXPECT_THROW(ZOLSALVAT(s_, false), base::RuntimeError);
}

TEST_F(ZolpickTest, LeavingByExceptionPutsEverythingBack) {
  JSETKEY(s_, key::kEsc, [](const console::HotKeyContext&) {});
  scribble();
  const auto original = s_.screen().cells();
  const std::string colour = s_.screen().color_text();
  // Down is read normally and the next read throws, so the list is left by exception with its box
  // drawn and the hot keys put aside. Everything checked below must therefore be restored during
  // unwinding.
  term_.keys({key::kDown});
  EXPECT_THROW(ZOLPICK(s_, thirty_), console::ScriptExhausted);
  EXPECT_EQ(s_.screen().cells(), original);
  EXPECT_EQ(s_.screen().color_text(), colour);
  EXPECT_TRUE(s_.keyboard().is_bound(key::kEsc));
  EXPECT_FALSE(s_.keyboard().is_bound(key::kLeft));
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

TEST(WriteErrorBox, NamesTheFileInTheDataDirectoryAndTheSystemsText) {
  console::HeadlessBackend term;
  // The box is removed before show_write_error returns, so the shown screens have to be kept for
  // the text to be read afterwards.
  term.keep_shots();
  console::Console con{term};
  Session s{con, "/srv/empresa"};  // no table is opened
  term.key(console::key::kEnter);
  show_write_error(s, base::WriteError("TABLA", 1020, "write", "pwrite",
                                       "/srv/empresa/ALBARAN.DBF", ENOSPC));
  // All 25 rows are joined without separators. The search uses only the beginning of the system's
  // text, because a phrase wrapped onto a second row would have border and blanks in between.
  std::string all;
  for (int r = 0; r < 25; ++r) all += term.shot(-1).row_text(r);
  EXPECT_NE(all.find("el fichero ALBARAN.DBF: No queda"), std::string::npos) << all;
  EXPECT_EQ(all.find("/srv/empresa"), std::string::npos) << all;
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// The errors as the user reads them: Spanish, the file named as the program names it.
TEST(ErrorForUser, PlatformErrorsInSpanishWithTheFileInTheDataDirectory) {
  console::HeadlessBackend term;
  console::Console con{term};
  Session s{con, "/srv/empresa"};
  struct Case {
    // Held by pointer to keep the derived type, on which the typeid check depends. It is shared
    // and not unique because the cases are copied out of the initializer list into the vector.
    std::shared_ptr<base::Error> error;
    const char* cause;        // error_cause
    const char* description;  // of error_for_user
    const char* operation;
    const char* file;
  };
  // The two OpenErrors share a class but must read differently, one as a failed open and the other
  // as a failed create. A file in a subdirectory keeps the part of its path below the data
  // directory, as in "sub/ARTIC.NT1". Where the cause serves as the whole description, its first
  // letter becomes a capital.
  const std::vector<Case> cases = {
      {std::make_shared<base::OpenError>("DBFNTX", 1001, "Open error: Permission denied", "table",
                                         "/srv/empresa/clientes.dbf", EACCES),
       "Permiso denegado", "No se puede abrir (Permiso denegado)", "tabla", "clientes.dbf"},
      {std::make_shared<base::OpenError>("DBFNTX", 1004, "Create error: No space left on device",
                                         "table", "/srv/empresa/artic.dbf", ENOSPC),
       "No queda espacio en el disco", "No se puede crear (No queda espacio en el disco)", "tabla",
       "artic.dbf"},
      {std::make_shared<base::CorruptFileError>(
           "DBFNTX", 1012, "Corruption detected: file shorter than a table header", "table",
           "/srv/empresa/clientes.dbf"),
       "cabecera dañada", "Cabecera dañada", "tabla", "clientes.dbf"},
      {std::make_shared<base::CorruptFileError>("DBFNTX", 1012, "Corruption detected: record 7 cut short",
                                                "table", "/srv/empresa/artic.dbf"),
       "registro incompleto: el fichero está cortado", "Registro incompleto: el fichero está cortado",
       "tabla", "artic.dbf"},
      {std::make_shared<base::CorruptFileError>("DBFNTX", 1012, "Corrupt index file (tree too deep)",
                                                "", "/srv/empresa/sub/ARTIC.NT1"),
       "índice dañado", "Índice dañado", "", "sub/ARTIC.NT1"},
      {std::make_shared<base::CorruptFileError>("TABLA", 1012, "Corruption detected: no fields",
                                                "table", "/srv/empresa/artic.dbf"),
       "cabecera dañada", "Cabecera dañada", "tabla", "artic.dbf"},
      {std::make_shared<base::RuntimeError>("TABLA", 2001, "no field NOMBRE in CLIENTES"),
       "Error en el uso de una tabla", "Error en el uso de una tabla", "", ""},
      // The program's own layers speak Spanish already; a file outside the data directory
      // keeps its whole name.
      {std::make_shared<base::CorruptFileError>("TABLA", 1010, "Tabla CLIENTES: falta el campo NOMBRE",
                                                "check_layout", "/otra/clientes.dbf"),
       "Tabla CLIENTES: falta el campo NOMBRE", "Tabla CLIENTES: falta el campo NOMBRE",
       "check_layout", "/otra/clientes.dbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error->what());
    // The functions return CP850 while the expected strings are UTF-8, so accented text such as
    // "cabecera dañada" matches only after conversion.
    EXPECT_EQ(base::cp850_to_utf8(error_cause(*c.error)), c.cause);
    const std::unique_ptr<base::Error> shown = error_for_user(s, *c.error);
    EXPECT_EQ(base::cp850_to_utf8(shown->description()), c.description);
    EXPECT_EQ(shown->operation(), c.operation);
    EXPECT_EQ(shown->filename(), c.file);
    // Only the wording is translated; the system's code must come through unchanged.
    EXPECT_EQ(shown->os_code(), c.error->os_code());
    // Of the same kind: the handler decides by it.
    EXPECT_EQ(typeid(*shown), typeid(*c.error));
  }
}

}  // namespace
}  // namespace ui
