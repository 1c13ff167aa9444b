#ifndef SALES_AMOUNTS_IN_WORDS_H
#define SALES_AMOUNTS_IN_WORDS_H

// Amounts as printed on delivery notes and invoices: in Spanish words (capitals, no
// accents, the feminine of pesetas: "UNA", "DOSCIENTAS") and in the European number form.

#include <optional>
#include <string>

#include "platform/base/value.h"

namespace sales {

// The amount in words, no trailing blank: 0 "CERO", 21 "VEINTIUNA", 1000 "MIL",
// 1234567 "UN MILLON DOSCIENTAS TREINTA Y CUATRO MIL QUINIENTAS SESENTA Y SIETE",
// -5 "MENOS CINCO".  Documents pass whole amounts below a thousand million; a fraction is
// dropped (the integer part is spelt), and an amount of a thousand million or more (or not
// a number) gives "".
std::string ZOLNUMSTR(double amount);

// n (0..999) in words, each word followed by one blank ("" for 0 and for any other n).
std::string ZOLTRADN(int n);

// The value as print text, "" when it is 0 (or not a number).  Without decimals: a whole
// value with picture "@E 999,999,999" ("1.234.567"), a value with a fraction as with 2
// decimals; with decimals d: "@E 999,999,999." and d nines ("1.234,50").  Leading blanks
// are removed.  With d = 0 the bare "@E 999,999,999" is used, so no lone decimal comma is
// printed.
std::string NUMC(double value, std::optional<int> decimals = std::nullopt);
std::string NUMC(const base::Value& value, std::optional<int> decimals = std::nullopt);

}  // namespace sales

#endif
