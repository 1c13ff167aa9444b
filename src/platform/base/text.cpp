/*
 * Cuts, pads, searches, changes case and compares byte strings, working on bytes and never on
 * whole characters. The routines that take a width or a count pass it through clamp_width first,
 * so a negative or huge number becomes a length between 0 and kMaxTextLength before memory is
 * reserved. Case changes go byte by byte through the single-character routines. Both comparisons
 * end in compare_text_exact; compare_text only shortens its left-hand text beforehand.
 */
#include "platform/base/text.h"

#include <algorithm>

#include "platform/base/cp850.h"

namespace base {
namespace {

// The sign is tested before the cast, because a negative number cast to size_t would turn huge and
// come out as kMaxTextLength instead of 0.
std::size_t clamp_width(long n) {
  if (n <= 0) return 0;
  return std::min(static_cast<std::size_t>(n), kMaxTextLength);
}

}  // namespace

std::string padr(std::string_view s, int width, char fill) {
  const std::size_t w = clamp_width(width);
  std::string out(s.substr(0, w));
  out.resize(w, fill);
  return out;
}

std::string padl(std::string_view s, int width, char fill) {
  const std::size_t w = clamp_width(width);
  // Returning here also keeps w - s.size() below from wrapping around, as both are unsigned.
  if (s.size() >= w) return std::string(s.substr(0, w));
  return std::string(w - s.size(), fill) + std::string(s);
}

std::string padc(std::string_view s, int width, char fill) {
  const std::size_t w = clamp_width(width);
  if (s.size() >= w) return std::string(s.substr(0, w));
  // The division rounds down, so the odd byte falls to the right: "ab" in width 5 has 3 spare
  // bytes, 1 goes before and resize adds 2 after.
  const std::size_t before = (w - s.size()) / 2;
  std::string out(before, fill);
  out += s;
  out.resize(w, fill);
  return out;
}

std::string rtrim(std::string_view s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

std::string ltrim(std::string_view s) {
  const std::size_t begin = s.find_first_not_of(' ');
  return begin == std::string_view::npos ? std::string() : std::string(s.substr(begin));
}

std::string alltrim(std::string_view s) { return ltrim(rtrim(s)); }

std::string substr(std::string_view s, long start) {
  return substr(s, start, static_cast<long>(kMaxTextLength));
}

std::string substr(std::string_view s, long start, long length) {
  const long size = static_cast<long>(s.size());
  if (start < 0) {
    // In "hello" a start of -3 becomes -3 + 5 + 1 = 3, the first "l"; -9 becomes -3 and is then
    // raised to 1.
    start += size + 1;
    if (start < 1) start = 1;
  } else if (start == 0) {
    start = 1;
  }
  // Past this test start lies within 1..size, so start - 1 is a valid offset and
  // string_view::substr cannot throw.
  if (start > size || length <= 0) return {};
  return std::string(s.substr(static_cast<std::size_t>(start - 1), clamp_width(length)));
}

std::string left(std::string_view s, long n) { return std::string(s.substr(0, clamp_width(n))); }

std::string right(std::string_view s, long n) {
  const std::size_t k = std::min(clamp_width(n), s.size());
  return std::string(s.substr(s.size() - k));
}

std::size_t at(std::string_view needle, std::string_view haystack) {
  if (needle.empty()) return 0;
  const std::size_t p = haystack.find(needle);
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string replicate(std::string_view s, long n) {
  std::string out;
  if (s.empty()) return out;
  // Only whole copies are made: for "abc" at most 65535 / 3 = 21845. The empty text has to be gone
  // by now, or this would divide by zero.
  const std::size_t copies = std::min(clamp_width(n), kMaxTextLength / s.size());
  out.reserve(copies * s.size());
  for (std::size_t i = 0; i < copies; ++i) out += s;
  return out;
}

std::string space(long n) { return std::string(clamp_width(n), ' '); }

char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper_char(c);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower_char(c);
  return out;
}

char upper_char_cp850(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x80) return upper_char(c);
  const char32_t cp = cp850_to_unicode(byte);
  // Latin-1 small letters U+00E0..U+00FE (but not the division sign) have their capital
  // 0x20 below; "ÿ" has none in CP850.
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) {
    // For "ñ", U+00F1, this looks up U+00D1, "Ñ". A result of 0 counts as no capital and leaves
    // the byte as it was.
    const unsigned char capital = unicode_to_cp850(cp - 0x20, 0);
    if (capital != 0) return static_cast<char>(capital);
  }
  return c;
}

std::string upper_cp850(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper_char_cp850(c);
  return out;
}

int compare_text_exact(std::string_view left, std::string_view right) {
  const std::size_t n = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Plain char may be signed, and then the byte 0xA4 would be negative and sort before "z".
    const auto a = static_cast<unsigned char>(left[i]);
    const auto b = static_cast<unsigned char>(right[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (left.size() == right.size()) return 0;
  return left.size() < right.size() ? -1 : 1;
}

// The order of the arguments matters: "ABC" against "AB" is cut to "AB" and gives 0, while "AB"
// against "ABC" gives -1.
int compare_text(std::string_view left, std::string_view right) {
  if (right.size() < left.size()) left = left.substr(0, right.size());
  return compare_text_exact(left, right);
}

}  // namespace base
