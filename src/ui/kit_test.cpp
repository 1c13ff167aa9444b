/*
 * Runs the kit's dialogs against a terminal whose keys are scripted and checks the cells they
 * draw, the values they return and the screen they leave behind. `now` and `now_attr` look at the
 * session's screen after a call has returned. To look at a dialog that is still open, a test lets
 * its key script run dry: the next wait throws ScriptExhausted out of the dialog, and `seen` and
 * `seen_attr` then give the picture with the box on it. The key script is shared by all calls of a
 * test, so a key left unread would be taken by the next dialog.
 */
#include "ui/kit.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/cp850.h"
#include "ui/dialog_test_support.h"

namespace ui {
namespace {
namespace key = console::key;
using namespace base::literals;

class KitTest : public testing::ScreenTest {};

// The box covers rows 5 to 10 and columns 10 to 30; with its shadow the saved region grows by one
// row and two columns, to row 11 and column 32.
TEST_F(KitTest, ShadowBoxDrawsFrameTitleAndShadowAndSavesTheCoveredRegion) {
  scribble();
  const auto original = s_.screen().cells();
  s_.screen().set_color("W/B");
  console::SavedRegion saved = SHADOWBOX(s_, 5, 10, 10, 30, 1, "Hola");

  EXPECT_EQ(now(5, 10, 21), "╔═══════Hola════════╗");  // title at 10 + (21 - 4) / 2
  EXPECT_EQ(now(7, 10, 21), "║                   ║");
  EXPECT_EQ(now(10, 10, 21), "╚═══════════════════╝");
  EXPECT_EQ(now_attr(7, 15), pair("W/B"));
  // The shadow: two columns on the right from the second row, the row below from the third
  // column; the characters stay.
  auto cell_before = [&](int r, int c) { return original[static_cast<std::size_t>(r * 80 + c)]; };
  for (int r = 6; r <= 11; ++r)
    for (int c = 31; c <= 32; ++c) {
      EXPECT_EQ(now_attr(r, c), kShadowAttr) << r << "," << c;
      EXPECT_EQ(s_.screen().cell(r, c).ch, cell_before(r, c).ch);
    }
  for (int c = 12; c <= 32; ++c) EXPECT_EQ(now_attr(11, c), kShadowAttr) << c;
  // The shadow starts one row down and two columns in, so the cell right of the top corner and the
  // one below column 11 must stay untouched.
  EXPECT_EQ(s_.screen().cell(5, 31), cell_before(5, 31));
  EXPECT_EQ(s_.screen().cell(11, 11), cell_before(11, 11));

  EXPECT_EQ(saved.top(), 5);
  EXPECT_EQ(saved.left(), 10);
  EXPECT_EQ(saved.bottom(), 11);
  EXPECT_EQ(saved.right(), 32);
  s_.screen().restore(saved);
  EXPECT_EQ(s_.screen().cells(), original);
}

TEST_F(KitTest, ShadowBoxFrameTwoIsSingleLine) {
  SHADOWBOX(s_, 2, 2, 4, 8, 2, "");
  EXPECT_EQ(now(2, 2, 7), "┌─────┐");
  EXPECT_EQ(now(3, 2, 7), "│     │");
  EXPECT_EQ(now(4, 2, 7), "└─────┘");
}

TEST_F(KitTest, WaitOnStacksCentredBoxesAndEachRemovalRestoresExactly) {
  scribble();
  const auto original = s_.screen().cells();
  s_.screen().set_color("G/N,N/G");
  const std::string colour_before = s_.screen().color_text();

  // The box takes its text plus a blank and a frame column on both sides, 3 + 4 = 7, so it starts
  // at column (80 - 7) / 2 = 36 and row (25 - 3) / 2 = 11.
  WAITON(s_, "Uno", false);
  // One line of 3: a box 7 wide and 3 high, centred.
  EXPECT_EQ(now(11, 36, 7), "╔═════╗");
  EXPECT_EQ(now(12, 36, 7), "║ Uno ║");
  EXPECT_EQ(now(13, 36, 7), "╚═════╝");
  EXPECT_EQ(now_attr(12, 38), pair("G/N"));
  EXPECT_EQ(now_attr(14, 40), kShadowAttr);
  const auto with_first = s_.screen().cells();

  WAITON(s_, std::vector<std::string>{"Gracias por usar ZOL Velmora", "Adiós"_cp}, false, "W+/R");
  // Two lines, the longest 28: 32 wide, 4 high.
  EXPECT_EQ(now(10, 24, 32), "╔══════════════════════════════╗");
  EXPECT_EQ(now(11, 24, 32), "║ Gracias por usar ZOL Velmora ║");
  // The shorter line is centred on its own: 5 characters in an interior of 30 leave 12 blanks
  // before it and 13 after.
  EXPECT_EQ(now(12, 24, 32), "║            Adiós             ║");
  EXPECT_EQ(now_attr(11, 26), pair("W+/R"));
  EXPECT_EQ(s_.screen().color_text(), colour_before);

  WAITON(s_, false);
  // The second box was drawn over the first, so removing it must bring back the first box with its
  // shadow, not the bare screen.
  EXPECT_EQ(s_.screen().cells(), with_first);
  WAITON(s_, false);
  EXPECT_EQ(s_.screen().cells(), original);
  EXPECT_TRUE(WAITON(s_, false));  // none left: nothing happens
  EXPECT_EQ(s_.screen().cells(), original);
}

TEST_F(KitTest, WaitOnWithTheEmptyColourUsesTheDefaultColour) {
  s_.screen().set_color("W/B");
  WAITON(s_, "Hola", false, "");
  // An empty colour is not the same as no colour: leaving the argument out would draw in the
  // current W/B.
  EXPECT_EQ(now_attr(12, 38), console::kDefaultAttr);
  EXPECT_EQ(s_.screen().standard_attr(), pair("W/B"));
}

struct YesNoCase {
  std::vector<int> keys;
  bool answer;
};

TEST_F(KitTest, YesNoAnswersByArrowsEnterEscAndFirstLetter) {
  // The bar starts on yes and wraps, so Left alone already reaches no. A letter answers whatever
  // the bar is on and in either case: 's' after Right is still yes. Keys without a meaning here
  // are passed over without moving the bar.
  const std::vector<YesNoCase> cases = {
      {{key::kEnter}, true},
      {{key::kRight, key::kEnter}, false},
      {{key::kLeft, key::kEnter}, false},
      {{key::kRight, key::kLeft, key::kEnter}, true},
      {{key::kEsc}, false},
      {{'n'}, false},
      {{'N'}, false},
      {{key::kRight, 's'}, true},
      {{'x', key::kUp, key::kF10, key::kEnter}, true},
  };
  scribble();
  const auto original = s_.screen().cells();
  for (const YesNoCase& c : cases) {
    for (int k : c.keys) term_.key(k);
    EXPECT_EQ(YES_NO2(s_, {"Problema en impresora. ¿Reintentar?"_cp}, 10, "Sí"_cp, "No"), c.answer)
        << ::testing::PrintToString(c.keys);
    EXPECT_EQ(term_.keys_left(), 0u);
    EXPECT_EQ(s_.screen().cells(), original);
  }
}

TEST_F(KitTest, YesNoLayoutAndHighlight) {
  s_.screen().set_color("W/B,N/W");
  term_.keys({key::kRight});
  EXPECT_THROW(YES_NO2(s_, {"Problema en impresora. ¿Reintentar?"_cp}, 10, "Sí"_cp, "No"),
               console::ScriptExhausted);
  // The question is 35 long: inner width 37, box 39 wide from column 20, top at row 10.
  EXPECT_EQ(seen(10, 20, 39), "┌─────────────────────────────────────┐");
  EXPECT_EQ(seen(11, 20, 39), "│ Problema en impresora. ¿Reintentar? │");
  EXPECT_EQ(seen(12, 20, 39), "│               Sí   No               │");
  EXPECT_EQ(seen(13, 20, 39), "└─────────────────────────────────────┘");
  // After Right the bar is on "No".
  EXPECT_EQ(seen_attr(12, 36), pair("W/B"));
  // The answers take 2 + 3 + 2 = 7 of the 37 inner columns, so they start 15 columns in, at 21 +
  // 15 = 36, and "No" follows at 36 + 2 + 3 = 41.
  EXPECT_EQ(seen_attr(12, 41), pair("N/W"));
  EXPECT_FALSE(seen().cursor_visible());
}

TEST_F(KitTest, YesNoWithoutRowIsCentredAndUsesDefaultAnswers) {
  EXPECT_THROW(YES_NO2(s_, {"Seguir?"}), console::ScriptExhausted);
  // Inner width 14 (" YES " + 3 + " NO " = 12, + 2), 16 wide, 4 high: rows 10-13.
  EXPECT_EQ(seen(10, 32, 16), "┌──────────────┐");
  EXPECT_EQ(seen(11, 32, 16), "│   Seguir?    │");
  EXPECT_EQ(seen(12, 32, 16), "│  YES     NO  │");
  EXPECT_EQ(seen(13, 32, 16), "└──────────────┘");
  // The blanks around a default answer belong to it: column 34 is the leading blank of " YES " and
  // carries the bar's colour.
  EXPECT_EQ(seen_attr(12, 34), console::kInverseAttr);
}

class ApickTest : public KitTest {
 protected:
  // Plays one whole selection in a box whose interior is rows 6 to 8, fewer rows than there are
  // texts, so that paging and scrolling come into play. The keys must end with F10 or Esc, or the
  // list runs out of script.
  std::vector<std::string> run(const std::vector<int>& keys, bool* ended = nullptr) {
    for (int k : keys) term_.key(k);
    ApickResult r = APICK(s_, 5, 10, 9, 40, texts_, "Seleccione Albaranes:");
    if (ended) *ended = r.ended;
    EXPECT_EQ(term_.keys_left(), 0u);
    return r.texts;
  }
  // Only the marks, one character per text.
  static std::string marks(const std::vector<std::string>& texts) {
    // Any last character other than the two valid marks becomes '?', so a missing mark fails the
    // comparison instead of passing for unchosen.
    std::string m;
    for (const std::string& t : texts) m += t.back() == kChosenMark ? 'X' : (t.back() == ' ' ? '.' : '?');
    return m;
  }
  // Two texts answer to the letter b, one of them not choosable, which lets the letter search be
  // tested for both.
  std::vector<std::string> texts_ = {"Alfa", "Beta", "~Bravo", "Carlos", "Delta"};
};

TEST_F(ApickTest, KeysToggleChooseAllAndClear) {
  struct Case {
    std::vector<int> keys;
    std::string marks;
    bool ended;
  };
  // A page is the three interior rows, so PgDn goes from "Alfa" to "Carlos". The letter b goes to
  // "Beta", then to "Bravo", where Space has no effect, then wraps round to "Beta". Esc still
  // returns the marks made so far; only `ended` tells the two endings apart.
  const std::vector<Case> cases = {
      {{key::kF10}, ".....", true},
      {{key::kSpace, key::kF10}, "X....", true},
      {{key::kEnter, key::kDown, key::kEnter, key::kF10}, "XX...", true},
      {{key::kSpace, key::kSpace, key::kF10}, ".....", true},
      {{key::kDown, key::kDown, key::kSpace, key::kF10}, ".....", true},  // "~" row
      {{key::kF3, key::kF10}, "XX.XX", true},
      {{key::kF3, key::kF4, key::kF10}, ".....", true},
      {{key::kEnd, key::kSpace, key::kHome, key::kSpace, key::kF10}, "X...X", true},
      {{key::kPgDn, key::kSpace, key::kF10}, "...X.", true},
      {{key::kPgDn, key::kPgUp, key::kSpace, key::kF10}, "X....", true},
      {{'c', key::kSpace, key::kF10}, "...X.", true},
      {{'b', key::kSpace, key::kF10}, ".X...", true},
      {{'b', 'b', key::kSpace, key::kF10}, ".....", true},
      {{'b', 'b', 'b', key::kSpace, key::kF10}, ".X...", true},
      {{key::kSpace, key::kEsc}, "X....", false},
  };
  scribble();
  const auto original = s_.screen().cells();
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so the check fails if the call does not set
    // it.
    bool ended = !c.ended;
    std::vector<std::string> out = run(c.keys, &ended);
    EXPECT_EQ(marks(out), c.marks) << ::testing::PrintToString(c.keys);
    EXPECT_EQ(ended, c.ended);
    EXPECT_EQ(s_.screen().cells(), original);
  }
}

TEST_F(ApickTest, ReturnsEveryTextWithItsMark) {
  std::vector<std::string> out = run({key::kSpace, key::kF10});
  // The "~" is hidden only on the screen; the returned text keeps it.
  EXPECT_EQ(out, (std::vector<std::string>{"Alfa\xFB", "Beta ", "~Bravo ", "Carlos ", "Delta "}));
}

TEST_F(ApickTest, ShowsMarksUnselectableTextsAndScrolls) {
  // The fifth entry is the unselected colour, set apart from the others so that the check on
  // "Bravo" cannot match by accident.
  s_.screen().set_color("W/B,W/R,,,R/W");
  term_.keys({key::kSpace, key::kEnd});
  EXPECT_THROW(APICK(s_, 5, 10, 9, 40, texts_, "Elija:"), console::ScriptExhausted);
  EXPECT_EQ(seen(5, 10, 31), "╔═══════════Elija:════════════╗");  // at 10 + (31 - 6) / 2
  // Three rows; End scrolled to the last three texts, the bar on "Delta".
  EXPECT_EQ(seen(6, 11, 29), " Bravo                       ");
  EXPECT_EQ(seen(7, 11, 8), " Carlos ");
  EXPECT_EQ(seen(8, 11, 7), " Delta ");
  EXPECT_EQ(seen_attr(6, 12), pair("R/W"));  // not choosable: the unselected colour
  EXPECT_EQ(seen_attr(7, 12), pair("W/B"));
  EXPECT_EQ(seen_attr(8, 12), pair("W/R"));  // the bar
}

TEST_F(ApickTest, ShowsTheChosenMarkInTheFirstColumn) {
  // Down takes the bar off the first row, showing that the mark stays with its text and not with
  // the bar.
  term_.keys({key::kSpace, key::kDown});
  EXPECT_THROW(APICK(s_, 5, 10, 9, 40, texts_), console::ScriptExhausted);
  EXPECT_EQ(seen(6, 11, 6), "¹Alfa ");
  EXPECT_EQ(seen(7, 11, 6), " Beta ");
}

TEST_F(ApickTest, ABoxWithoutInteriorChoosesNothingAndReadsNoKey) {
  const auto before = s_.screen().cells();
  // Bottom directly follows top, so there is no row for a text. No key is scripted either: a read
  // would throw ScriptExhausted.
  ApickResult r = APICK(s_, 5, 10, 6, 40, texts_);
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(marks(r.texts), ".....");
  EXPECT_EQ(s_.screen().cells(), before);
}

TEST_F(ApickTest, HotKeysFireWhileChoosing) {
  // The invoicing run arms F8 to push Esc and PgUp: the list ends as after Esc and PgUp
  // stays waiting.
  s_.keyboard().bind(key::kF8, [this](const console::HotKeyContext&) {
    s_.keyboard().stuff({key::kEsc, key::kPgUp});
  });
  term_.keys({key::kSpace, key::kF8});
  ApickResult r = APICK(s_, 5, 10, 9, 40, texts_);
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(s_.keyboard().next_key(), key::kPgUp);
}

TEST_F(KitTest, ClrScrEffectSixClosesFromBothEdgesToTheMiddle) {
  // Filled in a colour other than W/B, so that cells not yet cleared can be told from cleared
  // ones.
  s_.screen().fill(0, 0, 24, 79, 'x', console::kInverseAttr);
  s_.screen().set_color("W/B");
  int steps = 0;
  // Stands in for the real pause and is called once after each step, which makes it the place to
  // look at the half-closed curtain.
  s_.kit.wipe_pause = [&](int delay) {
    EXPECT_EQ(delay, 50);
    ++steps;
    const console::Screen& scr = s_.screen();
    // After step n the columns 0..n-1 and 80-n..79 are blank in W/B, the rest untouched.
    for (int r = 0; r < console::kRows; r += 6) {
      EXPECT_EQ(scr.cell(r, steps - 1).ch, ' ');
      EXPECT_EQ(scr.cell(r, 80 - steps).attr, pair("W/B"));
      // Step 40 clears the last pair, columns 39 and 40, so no untouched column is left to
      // compare.
      if (steps < 40) {
        EXPECT_NE(scr.cell(r, steps).attr, pair("W/B")) << r << "," << steps;
        EXPECT_NE(scr.cell(r, 79 - steps).attr, pair("W/B"));
      }
    }
  };
  EXPECT_TRUE(CLRSCR(s_, 6, 50));
  EXPECT_EQ(steps, 40);
  // Each step must reach the terminal by itself; showing only the final screen would lose the
  // effect.
  EXPECT_EQ(term_.presents(), 40);
  for (int r = 0; r < console::kRows; ++r) EXPECT_EQ(now(r, 0, 80), std::string(80, ' '));
  EXPECT_EQ(now_attr(24, 79), pair("W/B"));
  EXPECT_EQ(s_.screen().cursor_row(), 0);
  EXPECT_EQ(s_.screen().cursor_col(), 0);
}

TEST_F(KitTest, GinkeyWaitsHonoursHotKeysAndTimesOut) {
  int fired = 0;
  s_.keyboard().bind(key::kF2, [&](const console::HotKeyContext&) { ++fired; });
  term_.keys({key::kF2, 'a'});
  // F2 runs its handler inside the wait and is not returned; the wait goes on to the next key.
  EXPECT_EQ(GINKEY(s_), 'a');
  EXPECT_EQ(fired, 1);
  term_.timeout();
  EXPECT_EQ(GINKEY(s_, 1), 0);
  term_.key(key::kEsc);
  EXPECT_EQ(GINKEY(s_, 0), key::kEsc);
}

}  // namespace
}  // namespace ui
