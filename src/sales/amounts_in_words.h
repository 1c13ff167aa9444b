#ifndef SALES_AMOUNTS_IN_WORDS_H
#define SALES_AMOUNTS_IN_WORDS_H

// Amounts as printed on delivery notes and invoices: in Spanish words (capitals, no
// accents, the feminine of pesetas: "UNA", "DOSCIENTAS") and in the European number form.

#include <optional>
#include <string>

#include "platform/base/value.h"
#include "printing/print_numbers.h"

namespace sales {

// The amount in words, no trailing blank: 0 "CERO", 21 "VEINTIUNA", 1000 "MIL",
// 1234567 "UN MILLON DOSCIENTAS TREINTA Y CUATRO MIL QUINIENTAS SESENTA Y SIETE",
// -5 "MENOS CINCO".  Documents pass whole amounts below a thousand million; a fraction is
// dropped (the integer part is spelt), and an amount of a thousand million or more (or not
// a number) gives "".
std::string ZOLNUMSTR(double amount);

// n (0..999) in words, each word followed by one blank ("" for 0 and for any other n).
std::string ZOLTRADN(int n);

// The value as print text ("" for 0; "1.234.567", "1.234,50"): the documents' number form.
using printing::NUMC;

}  // namespace sales

#endif
