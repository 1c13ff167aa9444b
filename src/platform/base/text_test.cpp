/*
 * Pins down the results of the text routines at their edges: widths and counts that are zero,
 * negative or far too large, starts outside the text, empty texts, and bytes above 127. The substr
 * and comparison tests run through tables of cases and print the inputs of a failing row. The
 * comparison table holds the expected result of both comparisons side by side, so each row shows
 * where the prefix rule and the full comparison part.
 */
#include "platform/base/text.h"

#include <gtest/gtest.h>

#include "platform/base/cp850.h"

namespace base {
namespace {

using namespace base::literals;

TEST(TextTest, PaddingCutsOrFills) {
  EXPECT_EQ(padr("ab", 5), "ab   ");
  EXPECT_EQ(padr("abcdef", 3), "abc");
  EXPECT_EQ(padr("7", 3, '0'), "700");
  EXPECT_EQ(padl("ab", 5), "   ab");
  EXPECT_EQ(padl("7", 6, '0'), "000007");
  EXPECT_EQ(padl("abcdef", 3), "abc");
  EXPECT_EQ(padc("ab", 5), " ab  ");
  EXPECT_EQ(padc("ab", 6, '*'), "**ab**");
  EXPECT_EQ(padc("abcdef", 2), "ab");
  EXPECT_EQ(padr("ab", 0), "");
  EXPECT_EQ(padl("ab", -4), "");
  // A width of 200000 is cut to the limit, so even an empty text yields 65535 fill bytes.
  EXPECT_EQ(padr("", 200000).size(), kMaxTextLength);
}

TEST(TextTest, TrimmingRemovesBlanksOnly) {
  EXPECT_EQ(rtrim("  ab  "), "  ab");
  // Only byte 32 is trimmed: the last blank goes, and the tab before it stops the search.
  EXPECT_EQ(trim("ab \t "), "ab \t");
  EXPECT_EQ(ltrim("  ab  "), "ab  ");
  EXPECT_EQ(alltrim("  a b  "), "a b");
  EXPECT_EQ(alltrim("     "), "");
  EXPECT_EQ(alltrim(""), "");
}

TEST(TextTest, SubstrCountsFromOneAndNeverReadsOutside) {
  struct Case {
    long start;
    long length;
    const char* expected;
  };
  // The table covers starts inside, at and past the end, zero and negative. For {-9, 2} the start
  // works out as -9 + 6 = -3, is raised to 1 and gives "he".
  const Case cases[] = {
      {1, 3, "hel"}, {2, 2, "el"},  {5, 1, "o"},    {5, 10, "o"},  {6, 1, ""},
      {100, 1, ""},  {0, 2, "he"},  {-3, 2, "ll"},  {-1, 5, "o"},  {-9, 2, "he"},
      {2, 0, ""},    {2, -1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(substr("hello", c.start, c.length), c.expected) << c.start << "," << c.length;
  }
  EXPECT_EQ(substr("hello", 3), "llo");
  EXPECT_EQ(substr("hello", 6), "");
  EXPECT_EQ(substr("", 1, 1), "");
}

TEST(TextTest, LeftRightAtReplicateSpace) {
  EXPECT_EQ(left("hello", 2), "he");
  EXPECT_EQ(left("hello", 9), "hello");
  EXPECT_EQ(left("hello", -1), "");
  EXPECT_EQ(right("hello", 2), "lo");
  EXPECT_EQ(right("hello", 9), "hello");
  EXPECT_EQ(right("hello", 0), "");
  EXPECT_EQ(at("l", "hello"), 3u);
  EXPECT_EQ(at("lo", "hello"), 4u);
  EXPECT_EQ(at("x", "hello"), 0u);
  EXPECT_EQ(at("", "hello"), 0u);
  EXPECT_EQ(at("hello!", "hello"), 0u);
  EXPECT_EQ(replicate("ab", 3), "ababab");
  EXPECT_EQ(replicate("ab", 0), "");
  EXPECT_EQ(replicate("", 5), "");
  // 21845 copies of three bytes fill the limit exactly; a length that does not divide 65535 would
  // end below it.
  EXPECT_EQ(replicate("abc", 1000000).size(), 65535u);
  EXPECT_EQ(space(3), "   ");
  EXPECT_EQ(space(-3), "");
  EXPECT_EQ(space(1L << 40).size(), kMaxTextLength);
}

TEST(TextTest, UpperChangesOnlyAsciiLettersAsTheOldRunTime) {
  EXPECT_EQ(upper("abc xyz 09 ABC"), "ABC XYZ 09 ABC");
  EXPECT_EQ(upper("año camión"_cp), "AñO CAMIóN"_cp);
  EXPECT_EQ(lower("ABC Ñ"_cp), "abc Ñ"_cp);
  // "{" follows "z" and the backquote precedes "a", so these two catch a letter range that is one
  // too wide at either end.
  EXPECT_EQ(upper_char('{'), '{');
  EXPECT_EQ(upper_char('`'), '`');
}

TEST(TextTest, Cp850UpperGivesSpanishCapitals) {
  EXPECT_EQ(upper_cp850("año camión pingüino çà"_cp), "AÑO CAMIÓN PINGÜINO ÇÀ"_cp);
  EXPECT_EQ(upper_cp850("áéíóú"_cp), "ÁÉÍÓÚ"_cp);
  // signs and letters without a CP850 capital stay
  EXPECT_EQ(upper_cp850("ÿ÷ß"_cp), "ÿ÷ß"_cp);
  // Goes through all 256 byte values: a changed byte must stand for another Unicode character, and
  // a second pass must leave it alone.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const char u = upper_char_cp850(c);
    if (u != c) {
      EXPECT_NE(cp850_to_unicode(static_cast<unsigned char>(u)), cp850_to_unicode(static_cast<unsigned char>(b)));
      EXPECT_EQ(upper_char_cp850(u), u) << b;  // capitals stay capitals
    }
  }
}

TEST(TextTest, ComparisonTakesAShorterRightHandTextAsAPrefix) {
  struct Case {
    const char* left;
    const char* right;
    int prefix_rule;
    int exact;
  };
  // Swapping "ABC" and "AB" turns 0 into -1 under the prefix rule. Trailing blanks are ordinary
  // bytes, so "AB  " and "AB" differ in the exact comparison.
  const Case cases[] = {
      {"ABC", "AB", 0, 1},    // right shorter: only its length counts
      {"AB", "ABC", -1, -1},  // left shorter: compared in full
      {"ABC", "ABC", 0, 0},
      {"ABC", "ABD", -1, -1},
      {"ABD", "ABC", 1, 1},
      {"ABC", "", 0, 1},
      {"", "", 0, 0},
      {"", "A", -1, -1},
      {"B", "AZ", 1, 1},
      {"AB  ", "AB", 0, 1},
      {"AB", "AB  ", -1, -1},
      {"\xa4", "z", 1, 1},  // bytes compare unsigned
  };
  for (const auto& c : cases) {
    // Reduces the result to -1, 0 or 1, since callers are promised only its sign.
    const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    EXPECT_EQ(sign(compare_text(c.left, c.right)), c.prefix_rule) << c.left << " vs " << c.right;
    EXPECT_EQ(sign(compare_text_exact(c.left, c.right)), c.exact) << c.left << " vs " << c.right;
  }
}

}  // namespace
}  // namespace base
