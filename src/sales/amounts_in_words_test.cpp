/*
 * Compares the spelling of amounts and the printed number form with fixed texts, then sweeps the
 * whole range of one three-digit group. The tables fix the irregular words and the limits; the
 * sweep checks the blanks between words, on which the joining of groups in ZOLNUMSTR depends.
 */
#include "sales/amounts_in_words.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sales {
namespace {

TEST(AmountsInWordsTest, TheAmountsOfTheDocuments) {
  const std::pair<double, const char*> cases[] = {
      {1, "UNA"},
      {21, "VEINTIUNA"},
      {100, "CIEN"},
      {101, "CIENTO UNA"},
      {115, "CIENTO QUINCE"},
      {999, "NOVECIENTAS NOVENTA Y NUEVE"},
      {1000, "MIL"},
      {1001, "MIL UNA"},
      {2001, "DOS MIL UNA"},
      {21000, "VEINTIUNA MIL"},
      {100000, "CIEN MIL"},
      {1000000, "UN MILLON"},
      {2000000, "DOS MILLONES"},
      {1234567, "UN MILLON DOSCIENTAS TREINTA Y CUATRO MIL QUINIENTAS SESENTA Y SIETE"},
      {11400, "ONCE MIL CUATROCIENTAS"},
      {-5, "MENOS CINCO"},
      {0, "CERO"},
      // further compounds
      {31, "TREINTA Y UNA"},
      {700, "SIETECIENTAS"},
      {1000001, "UN MILLON UNA"},
      {21000000, "VEINTIUNA MILLONES"},
      {999999999, "NOVECIENTAS NOVENTA Y NUEVE MILLONES NOVECIENTAS NOVENTA Y NUEVE MIL "
                  "NOVECIENTAS NOVENTA Y NUEVE"},
      {-1000, "MENOS MIL"},
      // outside what the documents pass: still an answer, never a loop
      {12.75, "DOCE"},
      {-0.5, "CERO"},
      {1e9, ""},
      {-1e9, ""},
      {1e300, ""},
      {NAN, ""},
      {INFINITY, ""},
  };
  for (const auto& [amount, expected] : cases) EXPECT_EQ(ZOLNUMSTR(amount), expected) << amount;
}

TEST(AmountsInWordsTest, ZoltradnSpellsEveryNumberUpTo999) {
  const std::pair<int, const char*> cases[] = {
      {0, ""},
      {1, "UNA "},
      {9, "NUEVE "},
      {10, "DIEZ "},
      {16, "DIECISEIS "},
      {19, "DIECINUEVE "},
      {20, "VEINTE "},
      {21, "VEINTIUNA "},
      {22, "VEINTIDOS "},
      {29, "VEINTINUEVE "},
      {30, "TREINTA "},
      {45, "CUARENTA Y CINCO "},
      {90, "NOVENTA "},
      {99, "NOVENTA Y NUEVE "},
      {100, "CIEN "},
      {101, "CIENTO UNA "},
      {121, "CIENTO VEINTIUNA "},
      {200, "DOSCIENTAS "},
      {500, "QUINIENTAS "},
      {701, "SIETECIENTAS UNA "},
      {910, "NOVECIENTAS DIEZ "},
      {-1, ""},
      {1000, ""},
  };
  for (const auto& [n, expected] : cases) EXPECT_EQ(ZOLTRADN(n), expected) << n;
  // A missing word would show as an empty text, a wrong join as a double blank or a missing last
  // one. The ASSERT has to come before s.back(), which is undefined on an empty string.
  for (int n = 1; n <= 999; ++n) {
    const std::string s = ZOLTRADN(n);
    ASSERT_FALSE(s.empty()) << n;
    EXPECT_EQ(s.back(), ' ') << n;
    EXPECT_EQ(s.find("  "), std::string::npos) << n;
  }
}

TEST(AmountsInWordsTest, NumcPrintsTheEuropeanForm) {
  EXPECT_EQ(NUMC(1234567), "1.234.567");
  EXPECT_EQ(NUMC(1234.5), "1.234,50");
  EXPECT_EQ(NUMC(7, 1), "7,0");
  EXPECT_EQ(NUMC(0), "");
  EXPECT_EQ(NUMC(0, 2), "");
  EXPECT_EQ(NUMC(16), "16");
  EXPECT_EQ(NUMC(-1425), "-1.425");
  // The double nearest to 2.675 lies slightly below it, so rounding its exact binary value would
  // give 2,67; the expected text is the one a reader of the decimal figure would reach.
  EXPECT_EQ(NUMC(2.675, 2), "2,68");
  EXPECT_EQ(NUMC(1234.56, 0), "1.235");
  EXPECT_EQ(NUMC(12.5, 1), "12,5");
  // A thousand million does not print as a number here but as a row of asterisks, while ZOLNUMSTR
  // answers the same amount with "".
  EXPECT_EQ(NUMC(1e9), "***********");
  EXPECT_EQ(NUMC(NAN), "");
  EXPECT_EQ(NUMC(base::Value(11400)), "11.400");
  EXPECT_EQ(NUMC(base::Value(), 2), "");
  // A text of blanks prints like zero and like an empty Value: as nothing.
  EXPECT_EQ(NUMC(base::Value("  ")), "");
}

}  // namespace
}  // namespace sales
