/*
 * Checks the number formats, range tests, month names and seek keys against worked values, using
 * tables where there are many edge cases. The text ranges run through both the string_view and the
 * Value overloads, which must give the same answers.
 */
#include "ui/text_utils.h"

#include <gtest/gtest.h>

#include "platform/base/errors.h"

namespace ui {
namespace {

TEST(TextUtilsTest, Str0PadsWithZeros) {
  struct Case {
    double number;
    int width;
    int decimals;
    const char* expected;
  };
  // These cover a short number that gets zeros, an exact fit left alone and an overflow that turns
  // into asterisks. 2.675 is held as a double slightly below that value, yet 2.68 is expected.
  const Case cases[] = {
      {7, 3, 0, "007"},       {12.5, 6, 1, "0012.5"},  {123456, 6, 0, "123456"},
      {42, 6, 0, "000042"},   {0, 4, 0, "0000"},       {1234, 3, 0, "***"},
      {2.675, 6, 2, "002.68"}, {7, 0, 0, ""},          {-5, 3, 0, "0-5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(STR0(c.number, c.width, c.decimals), c.expected) << c.number << "," << c.width;
  }
  EXPECT_EQ(STR0(7, 3), "007");
}

TEST(TextUtilsTest, ZolstrimShowsDecimalsOnlyForFractions) {
  EXPECT_EQ(ZOLSTRIM(30), "30");
  EXPECT_EQ(ZOLSTRIM(30, 2), "30");
  // With the decimals omitted the half rounds away from zero, giving 13; -7.25 to one decimal
  // becomes -7.3 in the same way.
  EXPECT_EQ(ZOLSTRIM(12.5), "13");
  EXPECT_EQ(ZOLSTRIM(12.5, 2), "12.50");
  EXPECT_EQ(ZOLSTRIM(-7.25, 1), "-7.3");
  EXPECT_EQ(ZOLSTRIM(0), "0");
  // 1e16 has 17 digits, more than the 15 characters of the field, so the field fills with
  // asterisks.
  EXPECT_EQ(ZOLSTRIM(1e16), "***************");
}

TEST(TextUtilsTest, DividByZeroIsZero) {
  EXPECT_EQ(DIVID(5, 0), 0);
  EXPECT_EQ(DIVID(0, 0), 0);
  EXPECT_EQ(DIVID(5, 2), 2.5);
  EXPECT_EQ(DIVID(-9, 3), -3);
}

TEST(TextUtilsTest, BetweenIncludesTheBoundsAndComparesTextsByTheSystemRule) {
  EXPECT_TRUE(BETWEEN(5.0, 1.0, 5.0));
  EXPECT_TRUE(BETWEEN(1.0, 1.0, 5.0));
  EXPECT_FALSE(BETWEEN(5.5, 1.0, 5.0));
  const base::Date d = base::make_date(1997, 1, 31);
  EXPECT_TRUE(BETWEEN(d, base::make_date(1997, 1, 1), d));
  EXPECT_FALSE(BETWEEN(d, base::make_date(1997, 2, 1), base::make_date(1997, 3, 1)));

  struct Case {
    const char* x;
    const char* low;
    const char* high;
    bool expected;
  };
  const Case cases[] = {
      {"4300001", "43", "43", true},   // both bounds shorter: prefix comparison
      {"4400001", "43", "43", false},
      {"4300001", "4300002", "44", false},
      {"B", "A", "C", true},
      // "low <= x": x is the right-hand side there, so a shorter x cuts the low bound
      {"ABC", "ABCD", "ABCD", true},
      {"ABC", "ABCE", "ABCE", true},
      {"ABB", "ABCD", "ABCD", false},
      // "x <= high": a shorter x than high compares in full
      {"ABCE", "A", "ABCD", false},
      {"AB      ", "AB      ", "AB      ", true},
      {"ZZ", "", "", true},            // an empty bound takes every text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BETWEEN(std::string_view(c.x), c.low, c.high), c.expected)
        << c.x << " in " << c.low << ".." << c.high;
    EXPECT_EQ(BETWEEN(base::Value(c.x), base::Value(c.low), base::Value(c.high)), c.expected) << c.x;
  }
  // The low bound is a text and x a number, so the first comparison already throws.
  EXPECT_THROW(BETWEEN(base::Value(1), base::Value("1"), base::Value(2)), base::RuntimeError);
}

TEST(TextUtilsTest, DtoiAndMonthNames) {
  EXPECT_EQ(DTOI(base::make_date(1997, 1, 31)), "19970131");
  // A default-constructed Date is the empty date.
  EXPECT_EQ(DTOI(base::Date{}), "        ");
  EXPECT_EQ(ZOLMESSTR(1), "Enero");
  EXPECT_EQ(ZOLMESSTR(9), "Septiembre");
  EXPECT_EQ(CMES(12), "Diciembre");
  EXPECT_EQ(CMES(0), "");
  EXPECT_EQ(ZOLMESSTR(13), "");
}

TEST(TextUtilsTest, SigcodRaisesTheLastCharacter) {
  EXPECT_EQ(SIGCOD("AB "), "AB!");  // a blank becomes code 33
  EXPECT_EQ(SIGCOD("ABC"), "ABD");
  EXPECT_EQ(SIGCOD("2"), "3");
  EXPECT_EQ(SIGCOD("2430001 "), "2430001!");
  EXPECT_EQ(SIGCOD("Z"), "[");
  EXPECT_EQ(SIGCOD("A\xA4"), "A\xA5");
  EXPECT_EQ(SIGCOD("A\xFF"), "B");
  // Both 0xFF bytes are dropped before "A" is raised to "B", so the key gets shorter.
  EXPECT_EQ(SIGCOD("A\xFF\xFF"), "B");
  EXPECT_EQ(SIGCOD(""), "");
  // Nothing is left to raise once the 0xFF is dropped, so the argument itself comes back and not
  // the emptied copy.
  EXPECT_EQ(SIGCOD("\xFF"), "\xFF");
}

}  // namespace
}  // namespace ui
