/*
 * Checks rounding, field text, number reading and picture output, with tables of expected results
 * and large sweeps against a second way of computing the same answer. The sweeps set round against
 * integer arithmetic on cents, the shortcuts of round against the text of fixed_text, and str_into
 * against str; the two reference functions have tables of their own. Random sweeps use fixed
 * seeds, so a failure repeats on the next run. Results are compared exactly, without a tolerance,
 * and the sign of a zero is tested separately because 0.0 equals -0.0.
 */
#include "platform/base/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <utility>

namespace base {
namespace {

struct RoundCase {
  double x;
  int decimals;
  double expected;
};

// Negative places count upward from the point: at -2 the value 1250 keeps "12", the next digit is
// 5 and the result is 1300, while 49 keeps no digit and its leading 4 gives 0.
TEST(RoundTest, HalvesAwayFromZeroOnTheDecimalForm) {
  const RoundCase cases[] = {
      {0.285 * 100, 0, 29},  // 28.4999999999999964 in binary
      {2.675, 2, 2.68},      // 2.67499999999999982
      {1.005, 2, 1.01},      // 1.00499999999999989
      {-1.005, 2, -1.01},
      {-2.5, 0, -3},
      {2.5, 0, 3},
      {0.5, 0, 1},
      {-0.5, 0, -1},
      {1.15 * 100, 0, 115},  // 114.99999999999999
      {0.045, 2, 0.05},
      {999.99, 0, 1000},
      {3 * 333.33, 0, 1000},
      {11600.0 * 100 / 116, 0, 10000},
      {0.1 + 0.2, 1, 0.3},
      {123456789012.345, 2, 123456789012.35},
      {1234.5678, -2, 1200},
      {1250, -2, 1300},
      {-1250, -2, -1300},
      {49, -2, 0},
      {9.995, 2, 10},
      {99999999.5, 0, 100000000},
      // just below a half stays below when the digits say so
      {2.6749999999999, 2, 2.67},
      {1.4999999999, 0, 1},
      {-1.4999999999, 0, -1},
      {0.0049, 2, 0},
      {1e-20, 2, 0},
      {0, 2, 0},
      // nothing to round: the value comes back as it is
      {1234.5, 5, 1234.5},
      {1e15 + 0.5, 0, 1e15 + 0.5},
      {-7.25, 2, -7.25},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(round(c.x, c.decimals), c.expected) << c.x << " at " << c.decimals;
  }
}

// The products and quotients the documents compute (price with cents times quantity,
// amount times percent / 100) must round exactly as integer arithmetic on the cents does.
TEST(RoundTest, AgreesWithIntegerArithmeticOnCents) {
  for (long k = 1; k <= 20; ++k) {
    for (long cents = -20000; cents <= 20000; ++cents) {
      // Adding 50 before the integer division rounds halves up on the magnitude, and the sign goes
      // back on afterwards, so halves move away from zero: -150 cents times 1 gives 200 / 100 = 2,
      // hence -2.
      const long magnitude = (std::labs(cents) * k + 50) / 100;
      const double expected = static_cast<double>(cents < 0 ? -magnitude : magnitude);
      // Here the division comes first, so the price can already carry a binary error that the
      // multiplication enlarges. The form below has an exact product and a single division; both
      // must reach the same whole number.
      ASSERT_EQ(round((static_cast<double>(cents) / 100) * static_cast<double>(k), 0), expected)
          << cents << "/100 * " << k;
      ASSERT_EQ(round(static_cast<double>(cents) * static_cast<double>(k) / 100, 0), expected)
          << cents << " * " << k << " / 100";
    }
  }
  for (long thousandths = -20000; thousandths <= 20000; ++thousandths) {
    // The same method one decimal place further on: 2675 gives 2680 / 10 = 268, expected as 2.68.
    const long magnitude = (std::labs(thousandths) + 5) / 10;
    const double expected = static_cast<double>(thousandths < 0 ? -magnitude : magnitude) / 100;
    ASSERT_EQ(round(static_cast<double>(thousandths) / 1000, 2), expected) << thousandths;
  }
}

// round() answers whole numbers, and values to whole units, without the decimal form; those
// answers must be the decimal form's, near one half above all.
TEST(RoundTest, QuickAnswersAreTheDecimalFormsOnes) {
  // Rebuilds the answer from text alone and so bypasses the shortcuts of round. It holds for 0 to
  // 15 decimals, since fixed_text clamps anything else.
  const auto decimal_form = [](double x, int decimals) {
    const std::string s = fixed_text(x, decimals);
    double r = 0;
    std::from_chars(s.data(), s.data() + s.size(), r);
    return r;
  };
  int failures = 0;
  const auto check = [&](double x, int decimals) {
    const double quick = round(x, decimals);
    const double slow = decimal_form(x, decimals);
    // A plain comparison would let a shortcut return -0.0 where the decimal form gives 0.0.
    if (quick != slow || std::signbit(quick) != std::signbit(slow)) {
      if (++failures <= 10)
        ADD_FAILURE() << "round(" << std::setprecision(17) << x << ", " << decimals << ") = " << quick
                      << ", decimal form " << slow;
    }
  };
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    // Magnitudes from 1 to 10^11 fall on both sides of 10^9, the limit below which round may take
    // its whole-unit shortcut.
    const double mag = std::pow(10.0, static_cast<double>(rng() % 12));
    const double x = (static_cast<double>(rng() % 2000001) - 1000000.0) / 1000000.0 * mag;
    check(x, 0);
    check(std::trunc(x), static_cast<int>(rng() % 16));
  }
  // Halves and their neighbours, at every magnitude up to and past the quick limit.
  for (double whole = 0; whole < 3e9; whole = whole * 3 + 1)
    for (double delta : {0.0, 1e-9, 1e-7, 4e-7, 5e-7, 6e-7, 1e-6, 1.1e-6, 2e-6, 1e-4})
      for (double sign : {1.0, -1.0}) {
        // The deltas lie on both sides of 1e-6, the distance from one half within which round
        // leaves the shortcut, and whole runs 0, 1, 4, 13 and so on past 10^9. A margin or limit
        // set wrongly would show up here.
        check(sign * (whole + 0.5 + delta), 0);
        check(sign * (whole + 0.5 - delta), 0);
        // These are the doubles next to the half itself, the closest values that exist on either
        // side.
        check(sign * std::nextafter(whole + 0.5, 0.0), 0);
        check(sign * std::nextafter(whole + 0.5, 1e10), 0);
      }
  // 0.49999999999999994 is just under one half, but with 15 digits it is written as
  // 0.500000000000000, so the expected answer is 1.
  for (const double x : {0.285 * 100, 2.5, -2.5, 0.49999999999999994, 1e9 - 0.5, 1e9 + 0.5, -0.4, -0.0})
    check(x, 0);
  EXPECT_EQ(failures, 0);
}

TEST(RoundTest, ZeroResultHasNoSignAndSpecialValuesPassThrough) {
  EXPECT_FALSE(std::signbit(round(-0.004, 2)));
  EXPECT_FALSE(std::signbit(round(-0.4, 0)));
  EXPECT_TRUE(std::isnan(round(std::nan(""), 2)));
  EXPECT_EQ(round(std::numeric_limits<double>::infinity(), 0),
            std::numeric_limits<double>::infinity());
  // Places are clamped to between -15 and 30: at 30 no digit of 2.5 is cut and it comes back as it
  // is, at -15 nothing of 1234.5 is left.
  EXPECT_EQ(round(2.5, 1000), 2.5);
  EXPECT_EQ(round(1234.5, -1000), 0);
}

TEST(FixedTextTest, WritesTheRoundedDigits) {
  EXPECT_EQ(fixed_text(2.675, 2), "2.68");
  EXPECT_EQ(fixed_text(0.05, 2), "0.05");
  EXPECT_EQ(fixed_text(-1234.5, 2), "-1234.50");
  EXPECT_EQ(fixed_text(-0.001, 2), "0.00");
  EXPECT_EQ(fixed_text(7, 0), "7");
  EXPECT_EQ(fixed_text(1e20, 0), "100000000000000000000");
  EXPECT_EQ(fixed_text(std::nan(""), 0), "");
}

struct StrCase {
  double x;
  int width;
  int decimals;
  const char* expected;
};

// Rounding comes before the width check, and the width has to cover the sign and the point: -123
// needs four places and overflows three. A width of -3 is clamped to 0 and gives an empty text.
TEST(StrTest, RightAlignsAndShowsAsterisksOnOverflow) {
  const StrCase cases[] = {
      {7, 3, 0, "  7"},
      {12.5, 6, 1, "  12.5"},
      {12.5, 6, 0, "    13"},
      {2.675, 6, 2, "  2.68"},
      {-1.5, 5, 0, "   -2"},
      {-0.001, 5, 2, " 0.00"},
      {1234, 3, 0, "***"},
      {-123, 3, 0, "***"},
      {123456, 6, 0, "123456"},
      {1e20, 10, 0, "**********"},
      {5, 0, 0, ""},
      {5, -3, 0, ""},
      {0.285 * 100, 9, 0, "       29"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(str(c.x, c.width, c.decimals), c.expected) << c.x << "," << c.width << "," << c.decimals;
  }
  EXPECT_EQ(str(5), "         5");
  EXPECT_EQ(str(std::nan(""), 4, 0), "****");
  EXPECT_EQ(str(1, 100000, 0).size(), 255u);
}

// The field writes' STR (no allocation) against str() itself: a table of the values the
// program stores (every cent from -10,000.00 to 10,000.00 at every width and decimals of the
// fields), the rounding cases, and random values of every magnitude and random bit patterns.
TEST(StrTest, StrIntoIsByteForByteStr) {
  const auto same = [](double x, int width, int decimals) {
    // The '?' filling makes a byte that str_into leaves unwritten show up as a difference, and the
    // clamp gives the buffer the length that str_into will use.
    std::string fast(static_cast<size_t>(std::clamp(width, 0, 255)), '?');
    str_into(x, width, decimals, fast.data());
    const std::string slow = str(x, width, decimals);
    if (fast != slow) {
      ADD_FAILURE() << "x=" << std::setprecision(17) << x << " width " << width << " decimals " << decimals
                    << ": \"" << fast << "\" against \"" << slow << "\"";
      return false;
    }
    return true;
  };
  int failures = 0;
  // A step of 7 shares no factor with 100, so each pair of cent digits still comes up, with both
  // signs.
  for (int cents = -1000000; cents <= 1000000 && failures < 10; cents += 7) {
    const double x = cents / 100.0;
    for (const auto& [w, d] : {std::pair{8, 2}, {10, 2}, {6, 2}, {12, 3}, {6, 0}, {10, 0}, {4, 1}, {20, 15}})
      failures += !same(x, w, d);
  }
  const double cases[] = {0.285 * 100, 2.675, 1.005, -2.5, 2.5, 0.5, -0.5, 9.995, 0.005, -0.005, 0.0, -0.0,
                          1e15 - 1, 1e15, 1e16, -1e15, 999999.995, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 123456789012345.0,
                          12345678901234.5, 5e-324, 1e-300, 1e300, -1e300, 4.35, 4.345, 0.045,
                          std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 99.999999999999, 1e-5, 123.456e10};
  // Decimals -1 and 16 lie one step outside the range 0 to 15, so both functions have to clamp
  // alike.
  for (double x : cases)
    for (int w = 0; w <= 22; ++w)
      for (int d = -1; d <= 16; ++d) failures += !same(x, w, d);
  std::mt19937_64 rng(2026);
  for (int i = 0; i < 300000 && failures < 10; ++i) {
    double x;
    // One value in three is made from raw bits, which can also yield NaN, infinities and extreme
    // sizes; the others are scaled by powers of ten from -20 to 19.
    if (i % 3 == 0) {
      const uint64_t bits = rng();
      std::memcpy(&x, &bits, sizeof x);
    } else {
      // The remainder is unsigned, so it becomes a double before 20 is taken off; subtracting
      // first would wrap around.
      const double mag = std::pow(10.0, static_cast<double>(rng() % 40) - 20);
      x = (static_cast<double>(rng() % 2000001) - 1000000.0) / 1000000.0 * mag;
    }
    failures += !same(x, 1 + static_cast<int>(rng() % 20), static_cast<int>(rng() % 16));
  }
  EXPECT_EQ(failures, 0);
}

// The letter ends "1e5" at 1, the second point ends "1.2.3" at 1.2, and the blank after the sign
// leaves "- 5" without digits, so it reads as 0.
TEST(ValTest, ReadsSignDigitsAndDecimalsUpToTheFirstOtherCharacter) {
  const std::pair<const char*, double> cases[] = {
      {"123", 123},       {"  42", 42},      {"-12.5abc", -12.5}, {"+7", 7},
      {"12,5", 12},       {"1.2.3", 1.2},    {"1e5", 1},          {"abc", 0},
      {"", 0},            {"   ", 0},        {"-", 0},            {".5", 0.5},
      {"7.", 7},          {"- 5", 0},        {"000123.4500", 123.45},
      {"2.675", 2.675},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(val(text), expected) << '"' << text << '"';
  EXPECT_FALSE(std::signbit(val("-0")));
}

struct PictureCase {
  double x;
  const char* picture;
  const char* expected;
};

// Values are rounded to the template first, so 5.25 in "999.9" shows 5.3. The minus sign needs a
// place of its own: -999999999 fills the nine digits of "999,999,999" and overflows. Asterisks
// cover literals too, so 1000 in "999.99%" gives seven of them.
TEST(TransformTest, NumberPicturesOfTheScreensAndDocuments) {
  const PictureCase cases[] = {
      // runs of nines: widths and decimals of the forms
      {5, "9", "5"},
      {12, "9", "*"},
      {16, "99", "16"},
      {4, "99", " 4"},
      {-15, "99", "**"},
      {100, "999", "100"},
      {1234, "9999", "1234"},
      {12, "99999", "   12"},
      {1234, "999999", "  1234"},
      {2700, "9999999", "   2700"},
      {12345678, "99999999", "12345678"},
      {16, "999.9", " 16.0"},
      {5.25, "999.9", "  5.3"},
      {-15, "999.9", "-15.0"},
      {4, "99.9", " 4.0"},
      {-4, "99.9", "-4.0"},
      {-15, "99.9", "****"},
      {0.5, "99.9", " 0.5"},
      {-0.5, "99.9", "-0.5"},
      {10, "999.99", " 10.00"},
      {100, "999.99", "100.00"},
      {12.5, "999.99%", " 12.50%"},
      {1000, "999.99%", "*******"},
      {12.345, "9999.99", "  12.35"},
      {3, "99999.99", "    3.00"},
      {2.675, "99999.99", "    2.68"},
      {333.33, "9999999.99", "    333.33"},
      {-1, "9999999.99", "     -1.00"},
      {12.25, "999999.9", "    12.3"},
      {123.456, "999999999.99", "      123.46"},
      {0, "999999999.99", "        0.00"},
      // thousands separators, only between digits
      {-1425, "9,999,999", "   -1,425"},
      {380, "9,999,999", "      380"},
      {1234567, "9,999,999", "1,234,567"},
      {12345678, "9,999,999", "*********"},
      {1234567, "99,999,999", " 1,234,567"},
      {10000, "999,999,999", "     10,000"},
      {0, "999,999,999", "          0"},
      {-1000, "999,999,999", "     -1,000"},
      {-123, "999,999,999", "       -123"},
      {999999999, "999,999,999", "999,999,999"},
      {1e9, "999,999,999", "***********"},
      {-999999999, "999,999,999", "***********"},
      // European form
      {1234567, "@E 999,999,999", "  1.234.567"},
      {0, "@E 999,999,999", "          0"},
      {-1425, "@E 999,999,999", "     -1.425"},
      {7, "@E 999,999,999.9", "          7,0"},
      {1234.5, "@E 999,999,999.99", "      1.234,50"},
      {7, "@E 999,999,999.", "          7,"},
      {1234567, "@E ###,###,###", "  1.234.567"},
      {1234567.8, "@E #,###,###.#", "1.234.567,8"},
      {0, "@E #,###,###.#", "        0,0"},
      {1234.56, "@E ######.#", "  1234,6"},
      {123456, "@E ########", "  123456"},
      {1234567, "@E 9,999,999", "1.234.567"},
      {12.5, "@E 999999.99", "    12,50"},
      {1234567, "@E ##,###,###", " 1.234.567"},
      {98765, "@E ###,###", " 98.765"},
      // function letters that leave numbers alone, and those that change them
      {42, "@K 999999", "    42"},
      {0, "@Z 999", "   "},
      {0.001, "@Z 99.99", "     "},
      {5, "@Z 999", "  5"},
      {5, "@B 999", "5  "},
      {-5, "@B 99.9", "-5.0"},
      {12.5, "@EZ 999.99%", " 12,50%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(transform_number(c.x, c.picture), c.expected) << c.x << " \"" << c.picture << '"';
  }
}

// The value chooses the width here: 42 takes ten places, 1.5 takes thirteen. "@E" and "@E " behave
// alike, since the blank only ends the function part and leaves the template empty.
TEST(TransformTest, NumberWithoutTemplateShowsAsStr) {
  EXPECT_EQ(transform_number(42, ""), "        42");
  EXPECT_EQ(transform_number(1.5, ""), "         1.50");
  EXPECT_EQ(transform_number(1.5, "@E"), "         1,50");
  EXPECT_EQ(transform_number(1.5, "@E "), "         1,50");
  EXPECT_EQ(transform_number(0, "@Z"), "          ");
  EXPECT_EQ(transform_number(std::nan(""), "999"), "***");
}

struct TextPictureCase {
  const char* text;
  const char* picture;
  const char* expected;
};

// "@S" only cuts, while a template fixes the length both ways: "ab" in "XXXX" gains two blanks and
// "abcdef" in "XXX" loses three letters. In "@K@!" the second "@" is kept as one more function
// letter without effect.
TEST(TransformTest, TextPicturesOfTheForms) {
  const TextPictureCase cases[] = {
      {"abc def", "@!", "ABC DEF"},
      {"a\xa4o", "@!", "A\xa4O"},  // "ñ" is left to the browser
      {"s", "!", "S"},
      {"sx", "!", "S"},
      {"", "!", " "},
      {"n", "@K!", "N"},
      {"ab", "@K@!", "AB"},
      {"abcdefghijklmnopqrst", "@!S15", "ABCDEFGHIJKLMNO"},
      {"short", "@!S15", "SHORT"},
      {"123456789012345678901234567890", "@S22", "1234567890123456789012"},
      {"123456789012345678901234567890", "@S23", "12345678901234567890123"},
      {"123456789012345678901234567890", "@S25", "1234567890123456789012345"},
      {"ab", "XXXX", "ab  "},
      {"abcdef", "XXX", "abc"},
      {"abc", "!X!", "AbC"},
      {"1234", "99-99", "12-34"},
      {"abc", "", "abc"},
      {"abc", "@", "abc"},
      {"abc", "@K", "abc"},
      {"abc", "@S0", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(transform_text(c.text, c.picture), c.expected) << c.text << " \"" << c.picture << '"';
  }
}

// Dates and nil pay no attention to the picture, so nil gives an empty text even with "999". A
// logical changes to Y or N only when the template begins with a Y.
TEST(TransformTest, ValuesOfEveryType) {
  EXPECT_EQ(transform(Value(1234567.0), "@E 999,999,999"), "  1.234.567");
  EXPECT_EQ(transform(Value("si"), "@!"), "SI");
  EXPECT_EQ(transform(Value(make_date(1997, 1, 31)), ""), "31-01-97");
  EXPECT_EQ(transform(Value(Date{}), ""), "  -  -  ");
  EXPECT_EQ(transform(Value(true), ""), "T");
  EXPECT_EQ(transform(Value(false), "Y"), "N");
  EXPECT_EQ(transform(Value(), "999"), "");
}

}  // namespace
}  // namespace base
