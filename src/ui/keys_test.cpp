/*
 * These tests drive the key routines through a real Session on a headless terminal, whose script
 * plays the part of the user. Scripted keys pass through the hot-key bindings, and what the
 * bindings stuff is read back from the keyboard's type-ahead. Each test gets a new fixture, so
 * bindings and saved levels do not carry over.
 */
#include "platform/base/test_support.h"
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "ui/session.h"

namespace {

namespace key = console::key;

// The members depend on one another in declaration order: the console needs the terminal, and the
// session needs the console and the directory.
class KeysTest : public ::testing::Test {
 protected:
  KeysTest() : con_(term_), s_(con_, dir_.path()) {}
  console::Keyboard& kb() { return s_.keyboard(); }
  // The codes a hot-key wait returns until the script and the type-ahead are empty.
  std::vector<int> read_all() {
    // Both sources are checked because one scripted F10 leaves a second code in the type-ahead
    // after the script has run out.
    std::vector<int> out;
    while (term_.keys_left() > 0 || !kb().queued().empty()) out.push_back(kb().wait_key());
    return out;
  }
  base::testing::TempDir dir_{"velmora_keys"};
  console::HeadlessBackend term_;
  console::Console con_;
  ui::Session s_;
};

TEST_F(KeysTest, FuncionMakesF1TypeEnterAndOneAndTheOthersCtrlW) {
  ui::FUNCION(s_, {1, 3, 10});
  term_.keys({key::kF1, key::kF3, key::kF10, key::kF2});
  // F2 was not in the list, so it arrives as its own code instead of as a pair.
  EXPECT_EQ(read_all(), (std::vector<int>{13, 1, 23, 3, 23, 10, key::kF2}));
  ui::FUNCION(s_);
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(kb().is_bound(key::function_key(n))) << n;
  EXPECT_THROW(ui::FUNCION(s_, {11}), base::RuntimeError);
  EXPECT_THROW(ui::FUNCION(s_, {0}), base::RuntimeError);
}

TEST_F(KeysTest, UltimatecReadsTheCodeAfterCtrlW) {
  ui::FUNCION(s_, {10});
  term_.keys({key::kF10});
  // The wait returns the first stuffed code; the 10 is still queued for ULTIMATEC.
  EXPECT_EQ(kb().wait_key(), key::kCtrlW);
  EXPECT_TRUE(ui::ESTECESP(s_));
  EXPECT_EQ(ui::ULTIMATEC(s_), 10);
  // Taking the 10 made it the last key, so the Ctrl-W test no longer holds.
  EXPECT_FALSE(ui::ESTECESP(s_));
  term_.keys({key::kEsc});
  kb().wait_key();
  EXPECT_EQ(ui::ULTIMATEC(s_), 27);
  EXPECT_FALSE(ui::ESTECESP(s_));
}

TEST_F(KeysTest, ReturnprocJsetkeyAndNada) {
  EXPECT_TRUE(ui::RETURNPROC(s_));
  EXPECT_EQ(kb().queued(), std::deque<int>{key::kEnter});
  // The queued Enter would otherwise be read ahead of the scripted keys below.
  kb().clear();

  int fired = 0;
  // Left had no binding before, so the returned handler is empty and tests as false.
  EXPECT_FALSE(ui::JSETKEY(s_, key::kLeft, [&](const console::HotKeyContext&) { ++fired; }));
  console::HotKeyHandler previous = ui::JSETKEY(s_, key::kLeft, ui::NADA);
  ASSERT_TRUE(previous);
  previous({});
  EXPECT_EQ(fired, 1);
  // Bound to NADA, Left is swallowed.
  term_.keys({key::kLeft, 'a'});
  EXPECT_EQ(read_all(), std::vector<int>{'a'});
  ui::JSETKEY(s_, key::kLeft, nullptr);
  EXPECT_FALSE(kb().is_bound(key::kLeft));
}

TEST_F(KeysTest, ZolinkeyWaits) {
  EXPECT_EQ(ui::ZOLINKEY(s_), 0);  // nothing waiting, no wait
  term_.keys({'x'});
  EXPECT_EQ(ui::ZOLINKEY(s_), 'x');
  term_.timeout();
  EXPECT_EQ(ui::ZOLINKEY(s_, 2.0), 0);  // two seconds passed without a key
  term_.keys({'y'});
  EXPECT_EQ(ui::ZOLINKEY(s_, 0.0), 'y');
  EXPECT_THROW(ui::ZOLINKEY(s_, 0.0), console::ScriptExhausted);  // 0 waits for a key
}

TEST_F(KeysTest, ZolsalvatSavesAndClearsTheTwentyOneKeysPerLevel) {
  ASSERT_EQ(ui::kSavedKeys.size(), 21u);
  std::vector<int> fired;
  auto bind_all = [&](int tag) {
    for (int k : ui::kSavedKeys) {
      // The tag tells which round of bindings fired: Esc (27) bound in round 2 records 2027.
      ui::JSETKEY(s_, k, [&fired, tag](const console::HotKeyContext& c) { fired.push_back(tag * 1000 + c.key); });
    }
  };
  bind_all(1);
  ui::JSETKEY(s_, key::kShiftF1, ui::NADA);  // not one of the 21
  EXPECT_TRUE(ui::ZOLSALVAT(s_, true));
  for (int k : ui::kSavedKeys) EXPECT_FALSE(kb().is_bound(k)) << k;
  EXPECT_TRUE(kb().is_bound(key::kShiftF1));
  bind_all(2);
  EXPECT_TRUE(ui::ZOLSALVAT(s_, true));
  EXPECT_TRUE(ui::ZOLSALVAT(s_, false));
  // The handler is called directly with a hand-made context, so the record shows which binding is
  // in place without a key being read. After one restore it is round 2's; after the next, round
  // 1's.
  kb().binding(key::kEsc)({"", 0, "", key::kEsc});
  EXPECT_TRUE(ui::ZOLSALVAT(s_, false));
  kb().binding(key::kF1)({"", 0, "", key::kF1});
  kb().binding(key::kShiftF3)({"", 0, "", key::kShiftF3});
  EXPECT_EQ(fired, (std::vector<int>{2000 + key::kEsc, 1000 + key::kF1, 1000 + key::kShiftF3}));
}

TEST_F(KeysTest, ZolsalvatNestsSevenLevels) {
  for (int i = 0; i < ui::kMaxSavedLevels; ++i) EXPECT_TRUE(ui::ZOLSALVAT(s_, true));
  EXPECT_THROW(ui::ZOLSALVAT(s_, true), base::RuntimeError);
  // The refused eighth save pushed nothing, so exactly seven restores succeed.
  for (int i = 0; i < ui::kMaxSavedLevels; ++i) EXPECT_TRUE(ui::ZOLSALVAT(s_, false));
  EXPECT_THROW(ui::ZOLSALVAT(s_, false), base::RuntimeError);
}

}  // namespace
