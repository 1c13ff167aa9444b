/*
 * Runs the terminal-byte decoder over a table of byte strings and compares the key codes it gives
 * with the expected ones. The table is used twice: whole through decode_keys, then cut in two
 * through KeyDecoder, so that feed, the kept rest and idle are exercised together. The later tests
 * pin down what stays pending, what is given up, and how short mixes of the grammar's bytes
 * behave.
 */
#include "platform/console/decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/keyboard.h"

namespace console {
namespace {

namespace k = key;

// One row of the table; the name is what a failed check prints. The bytes are a std::string
// because a key string may hold a NUL: built from a plain literal it would stop at that byte, so
// the NUL row passes its length, 2, explicitly.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

// Every sequence the terminals send (xterm, urxvt, tmux/screen, the Linux console).
const std::vector<Case>& sequences() {
  // Built once, on the first call, and shared by both table tests. A \x escape takes in as many
  // hex digits as follow it, so the malformed UTF-8 row is written as two literals: joined, the
  // letter a would become part of the escape.
  static const std::vector<Case> cases = {
      {"Up CSI", "\x1b[A", {k::kUp}},
      {"Down CSI", "\x1b[B", {k::kDown}},
      {"Right CSI", "\x1b[C", {k::kRight}},
      {"Left CSI", "\x1b[D", {k::kLeft}},
      {"Up SS3", "\x1bOA", {k::kUp}},
      {"Down SS3", "\x1bOB", {k::kDown}},
      {"Right SS3", "\x1bOC", {k::kRight}},
      {"Left SS3", "\x1bOD", {k::kLeft}},
      {"Home 1~", "\x1b[1~", {k::kHome}},
      {"Home CSI H", "\x1b[H", {k::kHome}},
      {"Home SS3 H", "\x1bOH", {k::kHome}},
      {"Home 7~", "\x1b[7~", {k::kHome}},
      {"End 4~", "\x1b[4~", {k::kEnd}},
      {"End CSI F", "\x1b[F", {k::kEnd}},
      {"End SS3 F", "\x1bOF", {k::kEnd}},
      {"End 8~", "\x1b[8~", {k::kEnd}},
      {"PgUp", "\x1b[5~", {k::kPgUp}},
      {"PgDn", "\x1b[6~", {k::kPgDn}},
      {"Ins", "\x1b[2~", {k::kIns}},
      {"Del", "\x1b[3~", {k::kDel}},
      {"F1 SS3", "\x1bOP", {k::kF1}},
      {"F2 SS3", "\x1bOQ", {k::kF2}},
      {"F3 SS3", "\x1bOR", {k::kF3}},
      {"F4 SS3", "\x1bOS", {k::kF4}},
      {"F1 11~", "\x1b[11~", {k::kF1}},
      {"F2 12~", "\x1b[12~", {k::kF2}},
      {"F3 13~", "\x1b[13~", {k::kF3}},
      {"F4 14~", "\x1b[14~", {k::kF4}},
      {"F1 Linux", "\x1b[[A", {k::kF1}},
      {"F2 Linux", "\x1b[[B", {k::kF2}},
      {"F3 Linux", "\x1b[[C", {k::kF3}},
      {"F4 Linux", "\x1b[[D", {k::kF4}},
      {"F5 Linux", "\x1b[[E", {k::kF5}},
      {"F5", "\x1b[15~", {k::kF5}},
      {"F6", "\x1b[17~", {k::kF6}},
      {"F7", "\x1b[18~", {k::kF7}},
      {"F8", "\x1b[19~", {k::kF8}},
      {"F9", "\x1b[20~", {k::kF9}},
      {"F10", "\x1b[21~", {k::kF10}},
      {"Shift-F3 xterm", "\x1b[1;2R", {k::kShiftF3}},
      {"Shift-F3 urxvt", "\x1b[25~", {k::kShiftF3}},
      {"Shift-F3 SS3 2R", "\x1bO2R", {k::kShiftF3}},
      {"Shift-F3 13;2~", "\x1b[13;2~", {k::kShiftF3}},
      {"Shift-F10 21;2~", "\x1b[21;2~", {k::kShiftF10}},
      {"Shift-F10 urxvt", "\x1b[34~", {k::kShiftF10}},
      {"Ctrl-F1", "\x1b[1;5P", {k::kCtrlF1}},
      {"Ctrl-Home xterm", "\x1b[1;5H", {k::kCtrlHome}},
      {"Ctrl-End xterm", "\x1b[1;5F", {k::kCtrlEnd}},
      {"Ctrl-Home urxvt", "\x1b[7^", {k::kCtrlHome}},
      {"Ctrl-End urxvt", "\x1b[8^", {k::kCtrlEnd}},
      {"Ctrl-Left xterm", "\x1b[1;5D", {k::kCtrlLeft}},
      {"Ctrl-Right xterm", "\x1b[1;5C", {k::kCtrlRight}},
      {"Ctrl-Left urxvt", "\x1bOd", {k::kCtrlLeft}},
      {"Ctrl-Right urxvt", "\x1bOc", {k::kCtrlRight}},
      {"Ctrl-PgUp", "\x1b[5;5~", {k::kCtrlPgUp}},
      {"Ctrl-PgDn urxvt", "\x1b[6^", {k::kCtrlPgDn}},
      {"Shift-Up keeps the arrow", "\x1b[1;2A", {k::kUp}},
      {"Shift-Tab", "\x1b[Z", {k::kShiftTab}},
      {"Enter", "\r", {k::kEnter}},
      {"keypad Enter", "\x1bOM", {k::kEnter}},
      {"keypad digits", "\x1bOp\x1bOy", {'0', '9'}},
      {"Backspace 7F", "\x7f", {k::kBackspace}},
      {"Ctrl-H", "\x08", {k::kBackspace}},
      {"Tab", "\t", {k::kTab}},
      {"Ctrl-A .. Ctrl-Z", "\x01\x02\x03\x0a\x11\x13\x1a", {1, 2, 3, 10, 17, 19, 26}},
      {"Ctrl-]", "\x1d", {k::kCtrlHome}},
      {"Esc then a letter", "\x1bx", {k::kEsc, 'x'}},
      {"Esc Esc", "\x1b\x1b", {k::kEsc, k::kEsc}},
      {"Esc then a sequence", "\x1b\x1b[A", {k::kEsc, k::kUp}},
      {"keys after a sequence", "\x1b[Aab", {k::kUp, 'a', 'b'}},
      {"ñ", "\xc3\xb1", {0xA4}},
      {"Ñ á é í ó ú ü", "\xc3\x91\xc3\xa1\xc3\xa9\xc3\xad\xc3\xb3\xc3\xba\xc3\xbc",
       {0xA5, 0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0x81}},
      {"€ is not in CP850", "\xe2\x82\xac", {'?'}},
      {"malformed UTF-8", "\xff" "a", {'?', 'a'}},
      {"unknown sequence swallowed", "\x1b[99~x", {'x'}},
      {"terminal reply swallowed", "\x1b[?1;2cq", {'q'}},
      {"NUL ignored", std::string("\0a", 2), {'a'}},
  };
  return cases;
}

TEST(KeyDecoder, EverySequenceInOneRead) {
  for (const Case& c : sequences()) {
    // With idle set, a row that ends in Esc resolves in the same call. Without it that last Esc
    // would be held in rest, and both checks would fail for "Esc Esc".
    DecodeResult r = decode_keys(c.bytes, true);
    EXPECT_EQ(r.keys, c.keys) << c.name;
    EXPECT_TRUE(r.rest.empty()) << c.name;
  }
}

// Every sequence cut at every point: the first part leaves a rest, the two reads together
// give the same keys as one read.
TEST(KeyDecoder, EverySequenceSplitAcrossTwoReads) {
  for (const Case& c : sequences()) {
    // The cut leaves at least one byte on each side: a three-byte arrow is cut at 1 and at 2, and
    // a one-byte row does not enter the loop.
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder d;
      std::vector<int> keys = d.feed(c.bytes.substr(0, cut));
      // feed returns its vector by value, so the loop keeps the keys alive although the substring
      // they came from is already gone.
      for (int key : d.feed(c.bytes.substr(cut))) keys.push_back(key);
      // A row that ends in Esc still has that byte pending after the second part; idle brings it
      // out as a key.
      for (int key : d.idle()) keys.push_back(key);
      EXPECT_EQ(keys, c.keys) << c.name << " cut at " << cut;
    }
  }
}

TEST(KeyDecoder, UnfinishedSequenceWaitsThenResolvesWhenIdle) {
  // A complete key in front of an unfinished sequence is delivered at once; the Esc byte alone is
  // held back.
  DecodeResult r = decode_keys("a\x1b", false);
  EXPECT_EQ(r.keys, std::vector<int>{'a'});
  EXPECT_EQ(r.rest, "\x1b");

  // The rest is the piece from its Esc onwards, not just the last byte, since the next read's
  // bytes are joined to it and decoded again from the start.
  r = decode_keys("\x1b[1;", false);
  EXPECT_TRUE(r.keys.empty());
  EXPECT_EQ(r.rest, "\x1b[1;");

  // 0xC3 opens a two-byte UTF-8 character (C3 B1 is ñ in the table), so it waits like a cut
  // sequence.
  r = decode_keys("\xc3", false);
  EXPECT_TRUE(r.keys.empty());
  EXPECT_EQ(r.rest, "\xc3");

  // No more bytes came: Esc alone; Esc then '[' / 'O'; a longer piece is dropped.
  EXPECT_EQ(decode_keys("\x1b", true).keys, std::vector<int>{k::kEsc});
  // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
  EXPECT_EQ(decode_keys("\x1b[", true).keys, (std::vector<int>{k::kEsc, '['}));
  EXPECT_EQ(decode_keys("\x1bO", true).keys, (std::vector<int>{k::kEsc, 'O'}));
  EXPECT_TRUE(decode_keys("\x1b[1;", true).keys.empty());
  // A cut character still yields a key, '?', while the cut parameter sequence above yields none.
  EXPECT_EQ(decode_keys("\xc3", true).keys, std::vector<int>{'?'});
}

TEST(KeyDecoder, EndlessSequenceIsDroppedNotKept) {
  // 202 bytes with no final byte. Although idle is false, the rest must come back empty; otherwise
  // a caller that puts the rest in front of each read would carry an ever longer string.
  std::string junk = "\x1b[" + std::string(200, '1');
  DecodeResult r = decode_keys(junk, false);
  EXPECT_TRUE(r.keys.empty());
  EXPECT_TRUE(r.rest.empty());
  // A control byte inside a sequence ends it; the byte itself is a key.
  EXPECT_EQ(decode_keys("\x1b[1\r", false).keys, std::vector<int>{k::kEnter});
}

TEST(KeyDecoder, EveryByteStringDecodesWithoutFault) {
  // All two- and three-byte strings over the bytes that matter to the grammar.
  const std::string alphabet = std::string("\x1b[O;~1259AR^$\xc3\xb1\x7f\r", 18) + std::string(1, '\0');
  for (char a : alphabet)
    for (char b : alphabet)
      for (char c : alphabet) {
        // Braces give a string of these three characters, NUL included.
        std::string s{a, b, c};
        DecodeResult r = decode_keys(s, false);
        // The decoder may hold back no more than it was given.
        EXPECT_LE(r.rest.size(), s.size());
        // The held bytes are resolved as after a pause; the result is not looked at, since the
        // call just has to return.
        decode_keys(r.rest, true);
      }
}

}  // namespace
}  // namespace console
