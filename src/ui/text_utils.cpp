/*
 * Formats numbers, months and dates for display, compares ranges and builds seek keys. The layout,
 * month names and comparison rules come from the base library; the code here trims, pads and picks
 * the decimals.
 */
#include "ui/text_utils.h"

#include <cmath>

#include "platform/base/numbers.h"
#include "platform/base/text.h"

namespace ui {

std::string STR0(double number, int width, int decimals) {
  std::string s = base::ltrim(base::str(number, width, decimals));
  // The max keeps a negative width from turning into a huge unsigned size. For STR0(7, 3) the
  // trimmed text is "7", so 3 - 1 = 2 zeros go in front.
  if (s.size() < static_cast<std::size_t>(std::max(width, 0))) {
    s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  }
  return s;
}

std::string ZOLSTRIM(double number, std::optional<int> decimals) {
  // A NaN is unequal to itself, so only the isfinite test makes it count as whole.
  const bool whole = !std::isfinite(number) || number == std::trunc(number);
  const int d = !decimals || whole ? 0 : *decimals;
  return base::ltrim(base::str(number, 15, d));
}

double DIVID(double a, double b) { return b == 0 ? 0.0 : a / b; }

bool BETWEEN(const base::Value& x, const base::Value& low, const base::Value& high) {
  return base::compare_values(low, x) <= 0 && base::compare_values(x, high) <= 0;
}

bool BETWEEN(double x, double low, double high) { return low <= x && x <= high; }

bool BETWEEN(base::Date x, base::Date low, base::Date high) { return low <= x && x <= high; }

bool BETWEEN(std::string_view x, std::string_view low, std::string_view high) {
  return base::compare_text(low, x) <= 0 && base::compare_text(x, high) <= 0;
}

std::string DTOI(base::Date date) { return base::dtoi(date); }

std::string ZOLMESSTR(int month) { return base::month_name(month); }

std::string CMES(int month) { return base::month_name(month); }

std::string SIGCOD(std::string_view text) {
  std::string s(text);
  while (!s.empty() && static_cast<unsigned char>(s.back()) == 0xFF) s.pop_back();
  if (s.empty()) return std::string(text);
  // The loop has removed every trailing 0xFF, so adding one cannot wrap to 0.
  s.back() = static_cast<char>(static_cast<unsigned char>(s.back()) + 1);
  return s;
}

}  // namespace ui
