/*
 * Spells the whole part of an amount in Spanish by cutting it into millions, thousands and units,
 * each a group from 0 to 999. ZOLNUMSTR does the cutting, the sign and the limits; ZOLTRADN spells
 * one group from the word tables and calls itself for what remains under the tens or the hundreds.
 * A group keeps one blank after its last word, so the pieces join by plain concatenation and a
 * single trim at the end finishes the text.
 */
#include "sales/amounts_in_words.h"

#include <algorithm>
#include <cmath>

#include "platform/base/numbers.h"
#include "platform/base/text.h"

namespace sales {
namespace {

constexpr const char* kUnits[10] = {"",      "UNA ",  "DOS ",   "TRES ", "CUATRO ",
                                    "CINCO ", "SEIS ", "SIETE ", "OCHO ", "NUEVE "};
constexpr const char* kTeens[10] = {"DIEZ ",      "ONCE ",       "DOCE ",      "TRECE ",
                                    "CATORCE ",   "QUINCE ",     "DIECISEIS ", "DIECISIETE ",
                                    "DIECIOCHO ", "DIECINUEVE "};
constexpr const char* kTens[10] = {"",          "",        "VEINTE ",  "TREINTA ", "CUARENTA ",
                                   "CINCUENTA ", "SESENTA ", "SETENTA ", "OCHENTA ", "NOVENTA "};
constexpr const char* kHundreds[10] = {"",             "CIEN ",         "DOSCIENTAS ",
                                       "TRESCIENTAS ", "CUATROCIENTAS ", "QUINIENTAS ",
                                       "SEISCIENTAS ", "SIETECIENTAS ", "OCHOCIENTAS ",
                                       "NOVECIENTAS "};

constexpr double kLimit = 1e9;  // a thousand million

}  // namespace

std::string ZOLTRADN(int n) {
  if (n <= 0 || n > 999) return "";
  if (n < 10) return kUnits[n];
  if (n < 20) return kTeens[n - 10];
  if (n == 20) return kTens[2];
  if (n < 30) return "VEINTI" + ZOLTRADN(n - 20);
  if (n < 100) {
    const std::string tens = kTens[n / 10];
    return n % 10 == 0 ? tens : tens + "Y " + ZOLTRADN(n % 10);
  }
  // 100 alone is "CIEN "; 101 to 199 take "CIENTO " instead, so 115 becomes "CIENTO " + "QUINCE ".
  if (n == 100) return kHundreds[1];
  if (n < 200) return "CIENTO " + ZOLTRADN(n - 100);
  if (n % 100 == 0) return kHundreds[n / 100];
  return ZOLTRADN(n - n % 100) + ZOLTRADN(n % 100);
}

std::string ZOLNUMSTR(double amount) {
  // Tested before the cast, so the long holds the value and millions stays within the 999 that
  // ZOLTRADN spells.
  if (!std::isfinite(amount) || std::fabs(amount) >= kLimit) return "";
  const auto whole = static_cast<long>(std::trunc(amount));
  // Tested after the fraction is cut, so -0.5 gives "CERO" with no "MENOS".
  if (whole == 0) return "CERO";
  const std::string prefix = whole < 0 ? "MENOS " : "";
  const long a = whole < 0 ? -whole : whole;
  const int millions = static_cast<int>(a / 1000000);
  const long remainder = a % 1000000;
  const int thousands = static_cast<int>(remainder / 1000);
  const int units = static_cast<int>(remainder % 1000);
  std::string text;
  if (millions != 0) text += millions == 1 ? "UN MILLON " : ZOLTRADN(millions) + "MILLONES ";
  if (thousands != 0) text += thousands == 1 ? "MIL " : ZOLTRADN(thousands) + "MIL ";
  if (units != 0) text += units == 1 ? "UNA" : ZOLTRADN(units);
  return prefix + base::rtrim(text);
}

}  // namespace sales
