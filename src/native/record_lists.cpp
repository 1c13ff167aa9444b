/*
 * Packs 32-bit record numbers into a byte string, four bytes each, and reads them back by position
 * counted from 1. append_record and VM go through L2BIN and BIN2L, which must agree on byte order.
 */
#include "native/record_lists.h"

#include <cmath>

namespace native {

std::string L2BIN(int32_t n) {
  const auto u = static_cast<uint32_t>(n);
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return s;
}

int32_t BIN2L(std::string_view bytes) {
  if (bytes.size() < 4) return 0;
  uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return static_cast<int32_t>(u);
}

std::size_t record_count(std::string_view list) { return list.size() / 4; }

int32_t VM(std::string_view list, double index) {
  // NaN would pass both range comparisons below and reach an undefined conversion to size_t.
  if (!std::isfinite(index)) return 0;
  const double i = std::trunc(index);
  if (i < 1 || i > static_cast<double>(record_count(list))) return 0;
  return BIN2L(list.substr((static_cast<std::size_t>(i) - 1) * 4, 4));
}

void append_record(std::string& list, int32_t record) { list += L2BIN(record); }

}  // namespace native
