/*
 * Turns a number into form text: it settles a decimal count, builds a picture from it and trims
 * the padding on the left.
 */
#include "printing/print_numbers.h"

#include <algorithm>
#include <cmath>

#include "platform/base/numbers.h"
#include "platform/base/text.h"

namespace printing {

std::string NUMC(double value, std::optional<int> decimals) {
  if (!std::isfinite(value) || value == 0) return "";
  int d = 0;
  if (decimals) {
    // Clamped first, so a request for -1 gives no decimals and one for 20 gives 15.
    d = std::clamp(*decimals, 0, 15);
  } else if (value != std::trunc(value)) {
    d = 2;
  }
  std::string picture = "@E 999,999,999";
  if (d > 0) picture += "." + std::string(static_cast<std::size_t>(d), '9');
  return base::ltrim(base::transform_number(value, picture));
}

std::string NUMC(const base::Value& value, std::optional<int> decimals) {
  if (!value.is_number()) return "";
  return NUMC(value.number(), decimals);
}

}  // namespace printing
