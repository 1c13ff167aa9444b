#ifndef PRINTING_PRINT_NUMBERS_H
#define PRINTING_PRINT_NUMBERS_H

// Numbers as the documents print them: the European form, thousands "." and decimals ",",
// and nothing at all for a zero (an empty amount box on the form).

#include <optional>
#include <string>

#include "platform/base/value.h"

namespace printing {

// The value as print text, "" when it is 0 (or not a number).  Without decimals: a whole
// value with picture "@E 999,999,999" ("1.234.567"), a value with a fraction as with 2
// decimals; with decimals d: "@E 999,999,999." and d nines ("1.234,50").  Leading blanks
// are removed.  With d = 0 the bare "@E 999,999,999" is used, so no lone decimal comma is
// printed.
std::string NUMC(double value, std::optional<int> decimals = std::nullopt);
std::string NUMC(const base::Value& value, std::optional<int> decimals = std::nullopt);

}  // namespace printing

#endif
