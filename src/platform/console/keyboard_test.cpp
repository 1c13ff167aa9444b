/*
 * Drives a Keyboard that belongs to a real Console on the headless back end, so a test scripts the
 * keys first and then reads them as a program would. The tests go from queue order and peeking
 * through waits to hot keys, including nested and throwing handlers. The last two check the
 * key-number arithmetic and the headless back end itself.
 */
#include "platform/console/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/console/console.h"
#include "platform/console/headless.h"

namespace console {
namespace {

namespace k = key;

// A console on a scripted back end.
struct Fixture {
  // The order of these members matters: con is built on term and kb refers into con, and members
  // are initialized in the order they are declared.
  HeadlessBackend term;
  Console con{term};
  Keyboard& kb = con.keyboard();
};

// Reads without waiting until the 0 that means no key, so an empty script ends the loop instead of
// throwing ScriptExhausted.
std::vector<int> drain(Keyboard& kb) {
  std::vector<int> out;
  while (int c = kb.inkey()) out.push_back(c);
  return out;
}

TEST(Keyboard, StuffedCodesComeOutExactlyAndBeforeTheTerminal) {
  Fixture f;
  // Scripted before anything is stuffed, yet expected last: the queue goes ahead of the terminal.
  f.term.keys({'a', 'b'});
  f.kb.stuff({k::kEnter, 1});
  f.kb.stuff({k::kCtrlW, 10});
  f.kb.stuff_text("x");
  EXPECT_EQ(drain(f.kb), (std::vector<int>{k::kEnter, 1, k::kCtrlW, 10, 'x', 'a', 'b'}));
  EXPECT_EQ(f.kb.last_key(), 'b');
}

TEST(Keyboard, NextKeyPeeksWithoutTaking) {
  Fixture f;
  EXPECT_EQ(f.kb.next_key(), 0);
  f.term.key(k::kF1);
  EXPECT_EQ(f.kb.next_key(), k::kF1);  // from the terminal: kept for the next read
  // The peek has already moved F1 into the queue, so Esc lands behind it.
  f.kb.stuff(k::kEsc);
  EXPECT_EQ(f.kb.next_key(), k::kF1);
  EXPECT_EQ(f.kb.inkey(), k::kF1);
  EXPECT_EQ(f.kb.next_key(), k::kEsc);
  // Peeking at Esc has not changed the last key; a key counts once it is taken.
  EXPECT_EQ(f.kb.last_key(), k::kF1);
  EXPECT_EQ(f.kb.inkey(), k::kEsc);
}

TEST(Keyboard, WaitsAndLastKey) {
  Fixture f;
  EXPECT_EQ(f.kb.inkey(Wait::none()), 0);  // nothing waiting: no key, no wait
  EXPECT_EQ(f.kb.last_key(), 0);
  f.term.key('q');
  EXPECT_EQ(f.kb.inkey(Wait::seconds(0)), 'q');  // 0 = wait for ever
  // The mark sits in front of 'r': the first timed read uses it up and returns 0, the second gets
  // 'r'.
  f.term.timeout();
  f.term.key('r');
  EXPECT_EQ(f.kb.inkey(Wait::seconds(2)), 0);  // the wait ran out
  EXPECT_EQ(f.kb.last_key(), 'q');             // unchanged by an empty read
  EXPECT_EQ(f.kb.inkey(Wait::seconds(2)), 'r');
  // Waiting shows the screen first.
  int presents = f.term.presents();
  // The script is empty, so the read throws, but the hook that presents the screen has already
  // run.
  EXPECT_THROW(f.kb.inkey(Wait::forever()), ScriptExhausted);
  EXPECT_EQ(f.term.presents(), presents + 1);
}

TEST(Keyboard, ClearDropsTypeAheadButNotTheScript) {
  Fixture f;
  f.kb.stuff({1, 2, 3});
  f.term.key('z');
  // Removes the three stuffed codes; the headless back end keeps the default discard_typeahead(),
  // which does nothing, so 'z' survives.
  f.kb.clear();
  EXPECT_EQ(f.kb.inkey(Wait::forever()), 'z');
}

TEST(Keyboard, HotKeysFireInWaitStatesOnly) {
  Fixture f;
  std::vector<HotKeyContext> fired;
  f.kb.bind(k::kF1, [&](const HotKeyContext& c) { fired.push_back(c); });
  f.term.keys({k::kF1, 'a', k::kF1});
  // The first F1 goes to the handler, 'a' ends the read, and the second F1 stays in the script for
  // the plain read below.
  EXPECT_EQ(f.kb.wait_key({"GET_CLIE", 120, "XNOMBRE"}), 'a');
  // ASSERT leaves the test here if nothing fired, before fired[0] is touched.
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].procedure, "GET_CLIE");
  EXPECT_EQ(fired[0].line, 120);
  EXPECT_EQ(fired[0].variable, "XNOMBRE");
  EXPECT_EQ(fired[0].key, k::kF1);
  EXPECT_EQ(f.kb.inkey(), k::kF1);  // plain reads do not fire
  EXPECT_EQ(fired.size(), 1u);
}

TEST(Keyboard, HandlerStuffsKeysAndTheReadGoesOn) {
  // F10 types Ctrl-W + 10, as the data-entry screens make it.
  Fixture f;
  f.kb.bind(k::kF10, [&](const HotKeyContext&) { f.kb.stuff({k::kCtrlW, 10}); });
  f.term.key(k::kF10);
  // The handler only fills the queue; wait_key() then loops and takes 23 from it, leaving 10 for
  // the next call.
  EXPECT_EQ(f.kb.wait_key(), k::kCtrlW);
  EXPECT_EQ(f.kb.wait_key(), 10);
}

TEST(Keyboard, SameKeyDoesNotFireAgainWhileItsHandlerRuns) {
  Fixture f;
  int depth = 0;
  int calls = 0;
  std::vector<int> inner;
  f.kb.bind(k::kF2, [&](const HotKeyContext&) {
    ++calls;
    ++depth;
    EXPECT_TRUE(f.kb.is_firing(k::kF2));
    // The outer read takes the first F2 and fires; this inner read takes the second and gets it
    // back as a plain key. 'x' is left for the outer read.
    inner.push_back(f.kb.wait_key());  // F2 again: returned, not fired
    --depth;
  });
  f.term.keys({k::kF2, k::kF2, 'x'});
  EXPECT_EQ(f.kb.wait_key(), 'x');
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(inner, std::vector<int>{k::kF2});
  EXPECT_FALSE(f.kb.is_firing(k::kF2));
}

TEST(Keyboard, HandlerThatThrowsLeavesTheKeyArmed) {
  Fixture f;
  f.kb.bind(k::kF3, [](const HotKeyContext&) { throw std::runtime_error("abandon"); });
  f.term.key(k::kF3);
  EXPECT_THROW(f.kb.wait_key(), std::runtime_error);
  // The firing mark must go while the exception unwinds; left behind, it would make later F3
  // presses come back as ordinary keys.
  EXPECT_FALSE(f.kb.is_firing(k::kF3));
}

TEST(Keyboard, BindReturnsThePreviousBinding) {
  Fixture f;
  int which = 0;
  EXPECT_FALSE(f.kb.bind(k::kF4, [&](const HotKeyContext&) { which = 1; }));
  HotKeyHandler old = f.kb.bind(k::kF4, [&](const HotKeyContext&) { which = 2; });
  ASSERT_TRUE(old);
  // The returned handler is a copy, so it still runs after its binding was replaced.
  old({});
  EXPECT_EQ(which, 1);
  HotKeyHandler removed = f.kb.unbind(k::kF4);
  ASSERT_TRUE(removed);
  removed({});
  EXPECT_EQ(which, 2);
  EXPECT_FALSE(f.kb.is_bound(k::kF4));
  EXPECT_FALSE(f.kb.binding(k::kF4));
  f.kb.bind(k::kF4, nullptr);  // binding nothing is unbinding
  EXPECT_FALSE(f.kb.is_bound(k::kF4));
}

TEST(KeyCodes, FunctionKeyNumbers) {
  EXPECT_EQ(k::function_key(1), 28);
  EXPECT_EQ(k::function_key(2), -1);
  EXPECT_EQ(k::function_key(10), -9);
  // -9 - 3 = -12. In the checks below, 'W' is 0x57, whose low five bits are 0x17 = 23, and 'a' is
  // 0x61, which gives 1.
  EXPECT_EQ(k::shift_function_key(3), -12);
  EXPECT_EQ(k::ctrl('W'), 23);
  EXPECT_EQ(k::ctrl('a'), 1);
}

TEST(Headless, ScriptOfBytesTextAndScreenReading) {
  Fixture f;
  f.term.bytes("\x1b[1;2R\x1bOP");
  f.term.text("ñÁ");
  // Counts codes, not bytes: two sequences and two characters.
  EXPECT_EQ(f.term.keys_left(), 4u);
  EXPECT_EQ(drain(f.kb), (std::vector<int>{k::kShiftF3, k::kF1, 0xA4, 0xB5}));

  Screen& s = f.con.screen();
  s.set_color("W+/B");
  s.write(2, 3, base::utf8_to_cp850("Año ╔"));
  s.put(4, 0, 0x18, 0x07);
  EXPECT_EQ(f.term.text_at(2, 3, 5), "Año ╔");
  // Bright white (15) in the low digit, blue (1) in the high one.
  EXPECT_EQ(f.term.attr_at(2, 3), 0x1F);
  EXPECT_EQ(f.term.text_at(4, 0, 1), "↑");
  EXPECT_EQ(f.term.screen_text().size(), 25u);
  EXPECT_EQ(f.term.row_text(2).substr(0, 3), "   ");
  // text_at() above read the live screen, while presented() is the copy made at the last
  // present().
  EXPECT_EQ(f.term.presented().cell(2, 3).ch, ' ');  // not presented yet
  f.con.present();
  EXPECT_EQ(f.term.presented().cell(2, 3).ch, 'A');
}

}  // namespace
}  // namespace console
