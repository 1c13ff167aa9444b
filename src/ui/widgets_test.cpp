/*
 * Drives the list cursor, the search by letter, the light-bar menu and the list chooser with
 * scripted keys, and compares results and screen cells. The cursor and the search are called
 * directly and count entries from 0; the menu and the chooser run on the fixture's console, count
 * from 1 and return 0 when nothing is chosen. Keys must be queued on term_ before the widget is
 * called, because the call returns only when it ends. A script without a closing key makes the
 * widget's wait throw ScriptExhausted, and the tests then look at the picture of that wait.
 */
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/cp850.h"
#include "ui/dialog_test_support.h"

namespace ui {
namespace {
namespace key = console::key;
using namespace base::literals;

// A page key moves the bar and the top row together by the window height, and each stops at its
// own limit: 29 for the bar, 30 - 11 = 19 for the top. Two PgDn therefore give 22 and 19, and End
// with PgUp gives 29 - 11 = 18 and 19 - 11 = 8.
TEST(ListCursorTest, MovesAndKeepsTheBarInTheWindow) {
  struct Case {
    std::vector<int> keys;
    int current;
    int first;
  };
  // 30 entries, 11 rows at a time.
  const std::vector<Case> cases = {
      {{}, 0, 0},
      {{key::kDown}, 1, 0},
      {{key::kUp}, 0, 0},  // no wrap
      {{key::kEnd}, 29, 19},
      {{key::kEnd, key::kDown}, 29, 19},
      {{key::kEnd, key::kHome}, 0, 0},
      {{key::kPgDn}, 11, 11},
      {{key::kPgDn, key::kPgDn}, 22, 19},
      {{key::kPgDn, key::kPgDn, key::kPgDn}, 29, 19},
      {{key::kPgDn, key::kPgUp}, 0, 0},
      {{key::kEnd, key::kPgUp}, 18, 8},
      {{key::kDown, key::kDown, key::kPgDn}, 13, 11},
      {{key::kCtrlPgDn, key::kCtrlPgUp}, 0, 0},
  };
  for (const Case& c : cases) {
    ListCursor bar(30, 11);
    for (int k : c.keys) EXPECT_TRUE(bar.move(k));
    EXPECT_EQ(bar.current(), c.current) << ::testing::PrintToString(c.keys);
    EXPECT_EQ(bar.first(), c.first) << ::testing::PrintToString(c.keys);
  }
  // The result of move tells whether the key is a movement key, not whether the bar moved: Down on
  // an empty list still gives true.
  ListCursor bar(30, 11);
  EXPECT_FALSE(bar.move('a'));
  EXPECT_FALSE(bar.move(key::kEnter));
  ListCursor empty(0, 5);
  EXPECT_TRUE(empty.move(key::kDown));
  EXPECT_EQ(empty.current(), 0);
  // A start past the end is pulled back to the last entry, 7 to 2, and the top stays at 0 because
  // three entries fit in ten rows.
  ListCursor short_list(3, 10, 7);
  EXPECT_EQ(short_list.current(), 2);
  EXPECT_EQ(short_list.first(), 0);
}

// The given entry is looked at after the others, so repeating a letter steps through its matches:
// b goes from 0 to 1, from 1 to 2, and from 2 round to 1 again.
TEST(NextByLetterTest, FindsTheNextTextFromTheOneAfterAndWraps) {
  const std::vector<std::string> t = {"Alfa", "beta", "Bravo", "  Carlos", "ñu"_cp};
  EXPECT_EQ(next_by_letter(t, 0, 'b'), 1);
  EXPECT_EQ(next_by_letter(t, 1, 'B'), 2);
  EXPECT_EQ(next_by_letter(t, 2, 'b'), 1);
  EXPECT_EQ(next_by_letter(t, 2, 'a'), 0);
  // Leading blanks count as text unless the last argument is true, so "  Carlos" is found by c
  // only in the second call.
  EXPECT_EQ(next_by_letter(t, 0, 'c'), -1);
  EXPECT_EQ(next_by_letter(t, 0, 'c', true), 3);
  // Where char is signed, this CP850 byte would become a negative number, the range that function
  // keys use; the cast keeps it a character code.
  EXPECT_EQ(next_by_letter(t, 0, static_cast<unsigned char>("Ñ"_cp[0])), 4);
  EXPECT_EQ(next_by_letter(t, 0, key::kF2), -1);
  EXPECT_EQ(next_by_letter({}, 0, 'a'), -1);
}

class MenuTest : public testing::ScreenTest {
 protected:
  MenuTest() { s_.screen().set_color("W+/B,N/W"); }
  // Unread keys would feed the next call on the same fixture, so each run must use up its script;
  // this also proves that the menu did not end early.
  int run(const std::vector<int>& keys, int start = 1, MenuOptions options = {}) {
    for (int k : keys) term_.key(k);
    int r = light_bar_menu(s_, prompts_, start, options);
    EXPECT_EQ(term_.keys_left(), 0u);
    return r;
  }
  std::vector<MenuPrompt> prompts_ = {
      {1, 1, "Almacén"_cp, " Actualizar Artículos y Entidades"_cp},
      {1, 15, "Facturación"_cp, " Gestión de Albaranes y Facturación"_cp},
      {1, 68, "Salir", " Salir del programa"},
  };
};

// A first letter chooses at once, without Enter, which is why the scripts with f and S hold a
// single key.
TEST_F(MenuTest, ArrowsWrapAndFirstLetterChooses) {
  struct Case {
    std::vector<int> keys;
    int start;
    int result;
  };
  const std::vector<Case> cases = {
      {{key::kEnter}, 1, 1},
      {{key::kEnter}, 3, 3},
      {{key::kRight, key::kEnter}, 1, 2},
      {{key::kDown, key::kEnter}, 1, 2},
      {{key::kLeft, key::kEnter}, 1, 3},  // wraps to the last
      {{key::kUp, key::kEnter}, 1, 3},
      {{key::kRight, key::kRight, key::kRight, key::kEnter}, 1, 1},  // and to the first
      {{key::kEnd, key::kEnter}, 1, 3},
      {{key::kEnd, key::kHome, key::kEnter}, 1, 1},
      {{'f'}, 1, 2},
      {{'S'}, 1, 3},
      {{'x', key::kF2, key::kEnter}, 2, 2},  // other keys are ignored
      {{key::kEsc}, 1, 0},
      {{key::kRight, key::kEsc}, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run(c.keys, c.start), c.result) << ::testing::PrintToString(c.keys);
}

TEST_F(MenuTest, WithoutWrapTheEndsStop) {
  MenuOptions no_wrap;
  no_wrap.wrap = false;
  EXPECT_EQ(run({key::kLeft, key::kEnter}, 1, no_wrap), 1);
  EXPECT_EQ(run({key::kRight, key::kRight, key::kRight, key::kEnter}, 1, no_wrap), 3);
}

TEST_F(MenuTest, ShowsPromptsBarAndCentredMessage) {
  MenuOptions opts;
  opts.message_row = 24;
  opts.centre_message = true;
  s_.screen().write(24, 0, std::string(80, 'x'));
  // Right moves the bar to the second prompt and no key follows, so the menu is caught while
  // waiting, with its message still on the screen.
  term_.keys({key::kRight});
  EXPECT_THROW(light_bar_menu(s_, prompts_, 1, opts), console::ScriptExhausted);
  EXPECT_EQ(seen(1, 1, 7), "Almacén");
  EXPECT_EQ(seen(1, 15, 11), "Facturación");
  EXPECT_EQ(seen(1, 68, 5), "Salir");
  EXPECT_EQ(seen_attr(1, 1), pair("W+/B"));
  EXPECT_EQ(seen_attr(1, 15), pair("N/W"));
  // The message of "Facturación" (35 long) centred on row 24; the rest of the row untouched.
  EXPECT_EQ(seen(24, 22, 35), " Gestión de Albaranes y Facturación");
  // Centring gives column (80 - 35) / 2 = 22, rounded down, and the message ends before column 57;
  // the x filler on both sides shows that only its own cells are written.
  EXPECT_EQ(seen(24, 0, 22), std::string(22, 'x'));
  EXPECT_EQ(seen(24, 57, 23), std::string(23, 'x'));
}

TEST_F(MenuTest, TheMessageIsErasedWhenTheMenuEnds) {
  MenuOptions opts;
  opts.message_row = 24;
  s_.screen().write(24, 0, std::string(80, 'x'));
  // Right shows the 35-character message of the second prompt, uncentred from column 0. Leaving
  // blanks exactly those cells, so the filler survives from column 35 on.
  EXPECT_EQ(run({key::kRight, key::kEsc}, 1, opts), 0);
  EXPECT_EQ(now(24, 0, 35), std::string(35, ' '));
  EXPECT_EQ(now(24, 35, 45), std::string(45, 'x'));
}

TEST_F(MenuTest, HotKeysFireWhileWaiting) {
  // The main bar binds Down to type Enter, so Down opens the highlighted entry.
  MenuOptions opts;
  opts.context.procedure = "SHOWMENU";
  std::string seen_procedure;
  // The bound key is taken before the menu sees it: Down does not move the bar on to entry 3, and
  // the stuffed Enter chooses entry 2, where Right had left it.
  s_.keyboard().bind(key::kDown, [&](const console::HotKeyContext& c) {
    seen_procedure = c.procedure;
    s_.keyboard().stuff(key::kEnter);
  });
  EXPECT_EQ(run({key::kRight, key::kDown}, 1, opts), 2);
  EXPECT_EQ(seen_procedure, "SHOWMENU");
}

// No key is queued, so the menu has to return before its first read.
TEST_F(MenuTest, NoPromptsChoosesNothing) {
  EXPECT_EQ(light_bar_menu(s_, {}, 1), 0);
}

class ChooserTest : public testing::ScreenTest {
 protected:
  // Two entries begin with C, at positions 10 and 15 counted from 1, to give the letter search
  // something to step between. The second is longer than the 15 columns of the window, to show the
  // cut.
  ChooserTest() {
    s_.screen().set_color("W/B,W/R");
    for (int i = 1; i <= 20; ++i) items_.push_back("Opción "_cp + std::to_string(i));
    items_[9] = "Cobros";
    items_[14] = "Clientes y más texto"_cp;
  }
  // The window is rows 5 to 9 and columns 10 to 24, both ends included: five entries of 15
  // characters, so PgDn from entry 1 lands on 6.
  int run(const std::vector<int>& keys, ListOptions options = {}) {
    for (int k : keys) term_.key(k);
    int r = list_chooser(s_, 5, 10, 9, 24, items_, options);
    EXPECT_EQ(term_.keys_left(), 0u);
    return r;
  }
  std::vector<std::string> items_;
};

TEST_F(ChooserTest, KeysMoveChooseAndLeave) {
  struct Case {
    std::vector<int> keys;
    int result;
  };
  const std::vector<Case> cases = {
      {{key::kEnter}, 1},
      {{key::kDown, key::kDown, key::kEnter}, 3},
      {{key::kUp, key::kEnter}, 1},
      {{key::kEnd, key::kEnter}, 20},
      {{key::kEnd, key::kDown, key::kEnter}, 20},
      {{key::kEnd, key::kHome, key::kEnter}, 1},
      {{key::kPgDn, key::kEnter}, 6},
      {{key::kPgDn, key::kPgUp, key::kEnter}, 1},
      {{'c', key::kEnter}, 10},
      {{'c', 'C', key::kEnter}, 15},
      {{'c', 'c', 'c', key::kEnter}, 10},
      {{'z', key::kEnter}, 1},
      {{key::kLeft, key::kRight, key::kEnter}, 1},  // ignored by default
      {{key::kEsc}, 0},
      {{key::kDown, key::kEsc}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run(c.keys), c.result) << ::testing::PrintToString(c.keys);
}

// Leaving sideways returns 0 just as Esc does; last_key is what lets a caller tell them apart.
TEST_F(ChooserTest, LeftAndRightCanLeaveWithoutAChoice) {
  ListOptions leave;
  leave.side = SideKeys::kLeave;
  EXPECT_EQ(run({key::kDown, key::kRight}, leave), 0);
  EXPECT_EQ(s_.keyboard().last_key(), key::kRight);
  EXPECT_EQ(run({key::kLeft}, leave), 0);
  EXPECT_EQ(s_.keyboard().last_key(), key::kLeft);
}

// The starting entry counts from 1, and one past the end is held at the last, 99 becoming 20.
TEST_F(ChooserTest, StartsOnTheGivenEntry) {
  ListOptions opts;
  opts.first = 12;
  EXPECT_EQ(run({key::kEnter}, opts), 12);
  opts.first = 99;
  EXPECT_EQ(run({key::kEnter}, opts), 20);
}

TEST_F(ChooserTest, DrawsTheWindowCutToItsWidthAndScrolls) {
  term_.keys({key::kDown, key::kDown});
  EXPECT_THROW(list_chooser(s_, 5, 10, 9, 24, items_), console::ScriptExhausted);
  EXPECT_EQ(seen(5, 10, 15), "Opción 1       ");
  EXPECT_EQ(seen(7, 10, 15), "Opción 3       ");
  EXPECT_EQ(seen_attr(7, 10), pair("W/R"));
  EXPECT_EQ(seen_attr(6, 10), pair("W/B"));
  EXPECT_EQ(seen(5, 25, 1), " ");  // nothing right of the window

  // The second call starts afresh on entry 1, whatever the first one had reached.
  term_.keys({key::kPgDn, key::kPgDn, key::kDown});
  EXPECT_THROW(list_chooser(s_, 5, 10, 9, 24, items_), console::ScriptExhausted);
  // Two pages down the window holds entries 11-15; Down puts the bar on 12, row 6.
  EXPECT_EQ(seen(5, 10, 15), "Opción 11      ");
  EXPECT_EQ(seen(9, 10, 15), "Clientes y más ");
  EXPECT_EQ(seen_attr(6, 10), pair("W/R"));
}

TEST_F(ChooserTest, EmptyListOrWindowDrawsNothing) {
  // A copy of the cells, so that later drawing could not change what is compared.
  const auto before = s_.screen().cells();
  EXPECT_EQ(list_chooser(s_, 5, 10, 9, 24, std::vector<std::string>{}), 0);
  EXPECT_EQ(list_chooser(s_, 9, 10, 5, 24, items_), 0);
  EXPECT_EQ(s_.screen().cells(), before);
}

TEST_F(ChooserTest, ShorterListBlanksTheRowsBelow) {
  // The text covers columns 10 to 29 of a row below the two entries: its first 15 characters fall
  // inside the window and are blanked, and the last five, "asura", stay.
  s_.screen().write(8, 10, "basura basura basura");
  std::vector<std::string> two = {"Uno", "Dos"};
  term_.keys({key::kEnter});
  EXPECT_EQ(list_chooser(s_, 5, 10, 9, 24, two), 1);
  EXPECT_EQ(now(8, 10, 15), std::string(15, ' '));
  EXPECT_EQ(now(8, 25, 5), "asura");
}

}  // namespace
}  // namespace ui
