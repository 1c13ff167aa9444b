/*
 * Turns doubles into rounded decimal digits and lays those digits out as plain text, fixed-width
 * fields or picture output; it also reads numbers back from text. decimal_digits does the rounding
 * for round, fixed_text, str and the number templates, which keeps shown and rounded values in
 * agreement. str_into repeats its steps on stack buffers, so a change to one must be made in the
 * other. The transform functions work from a parsed Picture: the template is filled first, then
 * the function letters are applied. No state is kept between calls, and a number that does not fit
 * comes out as asterisks.
 */
#include "platform/base/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/base/dates.h"
#include "platform/base/text.h"

namespace base {
namespace {

constexpr double kNoFraction = 1e15;  // at or above: a double has no decimals left to round
constexpr double kQuickWholeLimit = 1e9;   // round(x, 0) by the binary value below it ...
constexpr double kQuickHalfMargin = 1e-6;  // ... unless its fraction is this close to one half
constexpr int kMaxDecimals = 15;
constexpr int kMaxWidth = 255;
constexpr int kMaxWidthLimit = 65535;  // "@Sn"

// A rounded number as decimal digits: value = (negative ? -1 : 1) * integer.fraction.
struct DecimalDigits {
  bool negative = false;
  std::string integer = "0";  // no leading zeros, "0" for less than one
  std::string fraction;       // exactly max(decimals, 0) digits
  bool rounded = true;        // false when the 15 significant digits needed no rounding
};

// The digits of |x| rounded half away from zero at `decimals` places (see numbers.h).
DecimalDigits decimal_digits(double x, int decimals) {
  DecimalDigits out;
  const int frac_len = std::max(decimals, 0);
  const double a = std::fabs(x);
  std::string r;  // the rounded value times 10^decimals, as an integer
  if (a == 0.0) {
    r = "0";
  } else if (a >= kNoFraction) {
    // The longest double has 309 digits before the point; with the point and up to 15 decimals it
    // fits in 400.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, frac_len);
    std::string s(buf, res.ptr);
    s.erase(std::remove(s.begin(), s.end(), '.'), s.end());
    r = s;
    out.rounded = false;
  } else {
    char buf[64];
    // Precision 14 after the first digit gives 15 significant digits. For 2.675 the mantissa is
    // 267500000000000 with exponent 0; at 2 decimals keep is 3, the digit after "267" is 5, and r
    // becomes "268".
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    // "d.dddddddddddddde[+-]XX"
    std::string mantissa;
    mantissa += s[0];
    mantissa.append(s.substr(2, 14));
    const std::size_t epos = s.find('e');
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so a '+' is stepped over while a '-' is left
    // for it to read.
    std::from_chars(s.data() + epos + (s[epos + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
    // Digit i of the mantissa stands for 10^(exponent - i); keep those down to 10^-decimals.
    const int keep = exponent + decimals + 1;
    if (keep >= 15) {
      r = mantissa + std::string(static_cast<std::size_t>(keep - 15), '0');
      out.rounded = false;
    } else if (keep < 0) {
      // The first digit lies at least two places below the last one kept, so the value is under
      // half a unit: 0.004 at 1 decimal has keep -1.
      r = "0";
    } else {
      r = mantissa.substr(0, static_cast<std::size_t>(keep));
      // With keep 0 r is empty and the first digit decides: 0.005 at 2 decimals gives "1", that is
      // 0.01, while 0.0049 gives "0". A carry through nines adds a digit: 9.995 at 2 decimals goes
      // from "999" to "1000".
      if (mantissa[static_cast<std::size_t>(keep)] >= '5') {
        int i = keep - 1;
        for (; i >= 0 && r[static_cast<std::size_t>(i)] == '9'; --i) r[static_cast<std::size_t>(i)] = '0';
        if (i >= 0) {
          ++r[static_cast<std::size_t>(i)];
        } else {
          r.insert(r.begin(), '1');
        }
      }
      if (r.empty()) r = "0";
    }
  }
  const std::size_t nz = r.find_first_not_of('0');
  r = nz == std::string::npos ? "0" : r.substr(nz);
  // The sign is settled after rounding, so -0.001 at 2 decimals is a plain zero.
  out.negative = x < 0 && r != "0";
  if (decimals >= 0) {
    // Zeros go in front until one digit is left for the integer part: "5" at 2 decimals becomes
    // "005", split into "0" and "05".
    if (r.size() < static_cast<std::size_t>(frac_len) + 1) {
      r.insert(0, static_cast<std::size_t>(frac_len) + 1 - r.size(), '0');
    }
    out.integer = r.substr(0, r.size() - static_cast<std::size_t>(frac_len));
    out.fraction = r.substr(r.size() - static_cast<std::size_t>(frac_len));
  } else {
    // For negative decimals the dropped places come back as zeros: 1250 at -2 is cut to "12",
    // rounded to "13" and written "1300".
    out.integer = r == "0" ? r : r + std::string(static_cast<std::size_t>(-decimals), '0');
  }
  return out;
}

std::string join(const DecimalDigits& d) {
  std::string s = d.negative ? "-" : "";
  s += d.integer;
  if (!d.fraction.empty()) s += "." + d.fraction;
  return s;
}

bool is_zero(const DecimalDigits& d) {
  return d.integer == "0" && d.fraction.find_first_not_of('0') == std::string::npos;
}

// Fills a number template; false when the number does not fit.
bool fill_template(const DecimalDigits& d, std::string_view tmpl, std::size_t point, bool european,
                   std::string& out) {
  // Starting from a copy of the template keeps literals such as "%" in place; only slots,
  // separators, the point and the place of the sign are overwritten.
  out.assign(tmpl);
  const std::size_t int_end = point == std::string_view::npos ? tmpl.size() : point;
  const bool no_integer_positions =
      std::none_of(tmpl.begin(), tmpl.begin() + static_cast<std::ptrdiff_t>(int_end), is_digit_slot);
  // "0" before the point is not shown by a template that has no place for it.
  std::string_view digits = d.integer;
  if (no_integer_positions && digits == "0") digits = {};
  std::size_t left = digits.size();   // digits still to place, from the right
  std::size_t leftmost = int_end;     // position of the leftmost placed digit
  for (std::size_t i = int_end; i-- > 0;) {
    const char c = tmpl[i];
    if (is_digit_slot(c)) {
      if (left > 0) {
        out[i] = digits[--left];
        leftmost = i;
      } else {
        out[i] = ' ';
      }
    } else if (c == ',') {
      // The scan runs right to left, so digits still waiting belong further left and the separator
      // is shown; otherwise it turns blank and may later take the minus sign.
      out[i] = left > 0 ? (european ? '.' : ',') : ' ';
    }
  }
  if (left > 0) return false;
  if (d.negative) {
    // The sign needs a blank slot or separator directly left of the first digit. In "999,999,999"
    // the number -123 puts it where the comma was; in "99" the number -15 has no place for it and
    // does not fit.
    if (leftmost == 0 || leftmost > int_end) return false;
    const std::size_t p = leftmost - 1;
    if (out[p] != ' ' || !(is_digit_slot(tmpl[p]) || tmpl[p] == ',')) return false;
    out[p] = '-';
  }
  if (point != std::string_view::npos) {
    out[point] = european ? ',' : '.';
    std::size_t f = 0;
    for (std::size_t i = point + 1; i < tmpl.size(); ++i) {
      // Slots beyond the digits supplied get zeros, which happens when a template has more than 15
      // decimal positions.
      if (is_digit_slot(tmpl[i])) out[i] = f < d.fraction.size() ? d.fraction[f++] : '0';
    }
  }
  return true;
}

std::string left_justify(const std::string& s) {
  const std::size_t nb = s.find_first_not_of(' ');
  if (nb == std::string::npos) return s;
  return padr(s.substr(nb), static_cast<int>(s.size()));
}

}  // namespace

// The first blank ends the function part and the rest is the template, further blanks included.
// "@!S15" gives functions "!S", width limit 15 and an empty template.
Picture parse_picture(std::string_view picture) {
  Picture p;
  if (!picture.empty() && picture[0] == '@') {
    const std::size_t blank = picture.find(' ');
    std::string_view f = picture.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
    if (blank != std::string_view::npos) p.tmpl = std::string(picture.substr(blank + 1));
    for (std::size_t i = 0; i < f.size(); ++i) {
      const char c = upper_char(f[i]);
      if (c == 'S') {
        int n = 0;
        bool any = false;
        while (i + 1 < f.size() && f[i + 1] >= '0' && f[i + 1] <= '9') {
          // Capping at each step keeps n from overflowing however many digits follow.
          n = std::min(n * 10 + (f[++i] - '0'), kMaxWidthLimit);
          any = true;
        }
        // "@S" without digits leaves the limit at -1, meaning none, while "@S0" sets 0 and shows
        // nothing.
        if (any) p.width_limit = n;
      }
      p.functions += c;
    }
  } else {
    p.tmpl = std::string(picture);
  }
  return p;
}

bool is_text_slot(char t) {
  switch (upper_char(t)) {
    case '!': case 'X': case '9': case '#': case 'A': case 'N': case 'L': case 'Y':
      return true;
    default:
      return false;
  }
}

double round(double x, int decimals) {
  if (!std::isfinite(x) || std::fabs(x) >= kNoFraction) return x;
  decimals = std::clamp(decimals, -kMaxDecimals, 2 * kMaxDecimals);
  if (decimals >= 0) {
    // Two quick answers that the decimal form always gives too (the tests compare them
    // with it): a whole number is itself, and to whole units a value below 10^9 keeps at
    // least six decimals in its 15 significant digits, so the decimal form moves it by at
    // most 5e-7 and only a fraction within that of one half can round otherwise.
    const double a = std::fabs(x);
    const double whole = std::floor(a);
    // Zero is passed on, because returning x here would let a negative zero keep its sign.
    // Negative decimals never enter this block: 1250 is whole, yet it changes at -2.
    if (x != 0.0 && a == whole) return x;
    if (decimals == 0 && a < kQuickWholeLimit) {
      const double f = a - whole;  // exact: both below 2^30
      if (std::fabs(f - 0.5) > kQuickHalfMargin) {
        const double r = f > 0.5 ? whole + 1 : whole;
        return x < 0 && r != 0 ? -r : r;  // a zero result carries no sign
      }
    }
  }
  const DecimalDigits d = decimal_digits(x, decimals);
  // When no digit was cut, x itself goes back: rereading its 15 digits would turn
  // 0.30000000000000004 at 15 decimals into 0.3.
  if (!d.rounded) return x;
  const std::string s = join(d);
  double r = 0;
  std::from_chars(s.data(), s.data() + s.size(), r);
  return r;
}

std::string fixed_text(double x, int decimals) {
  if (!std::isfinite(x)) return {};
  return join(decimal_digits(x, std::clamp(decimals, 0, kMaxDecimals)));
}

std::string str(double x, int width, int decimals) {
  width = std::clamp(width, 0, kMaxWidth);
  const std::string s = fixed_text(x, decimals);
  // fixed_text is empty only for NaN and infinities, so those show asterisks like a number that is
  // too wide.
  if (s.empty() || s.size() > static_cast<std::size_t>(width)) {
    return std::string(static_cast<std::size_t>(width), '*');
  }
  return padl(s, width);
}

// The caller's buffer must hold the clamped width; no terminating zero is written. The digits are
// gathered in r without point or sign, then measured, and only then written right-aligned.
void str_into(double x, int width, int decimals, char* out) {
  width = std::clamp(width, 0, kMaxWidth);
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  const auto w = static_cast<std::size_t>(width);
  const double a = std::fabs(x);
  if (!std::isfinite(x) || a >= kNoFraction) {  // rare: the general routine
    const std::string s = str(x, width, decimals);
    std::memcpy(out, s.data(), w);
    return;
  }
  // The digits of the value times 10^decimals, rounded as decimal_digits() rounds them.
  char r[48];
  int rlen = 0;
  if (a == 0.0) {
    r[rlen++] = '0';
  } else if (a == std::trunc(a)) {
    // A whole number below 10^15: its 15 significant digits are exact.
    char digits[24];
    const auto res = std::to_chars(digits, digits + sizeof digits, static_cast<uint64_t>(a));
    rlen = static_cast<int>(res.ptr - digits);
    std::memcpy(r, digits, static_cast<std::size_t>(rlen));
    // The zeros scale the whole number by 10^decimals: 7 at 2 decimals is "700".
    std::memset(r + rlen, '0', static_cast<std::size_t>(decimals));
    rlen += decimals;
  } else {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    // "d.dddddddddddddde[+-]XX"
    char mantissa[15];
    mantissa[0] = buf[0];
    std::memcpy(mantissa + 1, buf + 2, 14);
    const char* e = buf + 16;  // the 'e'
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exponent);
    const int keep = exponent + decimals + 1;
    if (keep >= 15) {
      std::memcpy(r, mantissa, 15);
      std::memset(r + 15, '0', static_cast<std::size_t>(keep - 15));
      rlen = keep;
    } else if (keep < 0) {
      r[rlen++] = '0';
    } else {
      std::memcpy(r + 1, mantissa, static_cast<std::size_t>(keep));  // r[0] left for a carry
      rlen = keep;
      // d starts one place into r, so a carry out of the top digit steps back and writes its '1'
      // without shifting the rest: "999" becomes "1000".
      char* d = r + 1;
      if (mantissa[keep] >= '5') {
        int i = keep - 1;
        for (; i >= 0 && d[i] == '9'; --i) d[i] = '0';
        if (i >= 0) {
          ++d[i];
        } else {
          d = r;
          d[0] = '1';
          ++rlen;
        }
      }
      if (rlen == 0) {
        d = r;
        d[0] = '0';
        rlen = 1;
      }
      // Source and target can overlap, being one byte apart, hence memmove.
      if (d != r) std::memmove(r, d, static_cast<std::size_t>(rlen));
    }
  }
  int nz = 0;
  while (nz < rlen - 1 && r[nz] == '0') ++nz;
  const bool zero = r[nz] == '0' && nz == rlen - 1;
  const bool negative = x < 0 && !zero;
  const char* digits = r + nz;
  int dlen = rlen - nz;
  // At least one digit before the point.
  char padded[48];
  if (dlen < decimals + 1) {
    const int pad = decimals + 1 - dlen;
    std::memset(padded, '0', static_cast<std::size_t>(pad));
    std::memcpy(padded + pad, digits, static_cast<std::size_t>(dlen));
    digits = padded;
    dlen += pad;
  }
  const std::size_t len = (negative ? 1u : 0u) + static_cast<std::size_t>(dlen) + (decimals > 0 ? 1u : 0u);
  if (len > w) {
    std::memset(out, '*', w);
    return;
  }
  std::memset(out, ' ', w - len);
  char* p = out + (w - len);
  if (negative) *p++ = '-';
  const int int_len = dlen - decimals;
  std::memcpy(p, digits, static_cast<std::size_t>(int_len));
  p += int_len;
  if (decimals > 0) {
    *p++ = '.';
    std::memcpy(p, digits + int_len, static_cast<std::size_t>(decimals));
  }
}

double val(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      number += c;
      digits = true;
    } else if (c == '.' && !point) {
      number += c;
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0.0;
  if (number.back() == '.') number.pop_back();
  double r = 0;
  // from_chars leaves r at 0 when the number is out of range, and that is the result for such
  // texts.
  std::from_chars(number.data(), number.data() + number.size(), r);
  return r == 0.0 ? 0.0 : r;  // no negative zero
}

std::string transform_number(double x, const Picture& p) {
  const bool european = p.has('E');
  std::string out;
  if (p.tmpl.empty()) {
    // Magnitudes of 10^15 and more count as not whole here; they have too many digits for the 13
    // places and show asterisks.
    const bool whole = std::isfinite(x) && std::fabs(x) < kNoFraction && x == std::trunc(x);
    out = whole ? str(x, 10, 0) : str(x, 13, 2);
    if (european) {
      for (char& c : out) {
        if (c == '.') c = ',';
      }
    }
    // Zero is judged at the decimals shown, so 0.001, which would appear as 0.00, is blanked too.
    if (p.has('Z') && round(x, whole ? 0 : 2) == 0.0) out.assign(out.size(), ' ');
  } else {
    const std::string_view tmpl = p.tmpl;
    const std::size_t point = tmpl.find('.');
    int decimals = 0;
    if (point != std::string_view::npos) {
      // Only slots are counted, so the "%" of "999.99%" adds no decimal.
      decimals = static_cast<int>(std::count_if(tmpl.begin() + static_cast<std::ptrdiff_t>(point),
                                                tmpl.end(), is_digit_slot));
    }
    if (!std::isfinite(x)) return std::string(tmpl.size(), '*');
    const DecimalDigits d = decimal_digits(x, std::min(decimals, kMaxDecimals));
    if (!fill_template(d, tmpl, point, european, out)) return std::string(tmpl.size(), '*');
    if (p.has('Z') && is_zero(d)) out.assign(out.size(), ' ');
  }
  if (p.has('B')) out = left_justify(out);
  return out;
}

std::string transform_text(std::string_view text, const Picture& p) {
  std::string out;
  if (p.tmpl.empty()) {
    out.assign(text);
  } else {
    out.reserve(p.tmpl.size());
    std::size_t j = 0;
    for (const char t : p.tmpl) {
      if (!is_text_slot(t)) {
        out += t;
        continue;
      }
      const char c = j < text.size() ? text[j] : ' ';
      // j moves only at slots, so a literal uses up no text: "1234" in "99-99" becomes "12-34".
      ++j;
      out += t == '!' ? upper_char(c) : c;
    }
  }
  if (p.upper()) out = upper(out);
  // The limit applies to the finished text, template included, and only cuts; a shorter text is
  // not padded.
  if (p.width_limit >= 0 && out.size() > static_cast<std::size_t>(p.width_limit)) {
    out.resize(static_cast<std::size_t>(p.width_limit));
  }
  return out;
}

std::string transform(const Value& value, const Picture& p) {
  switch (value.type()) {
    case ValueType::kNumber: return transform_number(value.number(), p);
    case ValueType::kText: return transform_text(value.text(), p);
    case ValueType::kDate: return dtoc(value.date());
    case ValueType::kLogical: {
      const bool yes_no = !p.tmpl.empty() && upper_char(p.tmpl[0]) == 'Y';
      if (yes_no) return value.logical() ? "Y" : "N";
      return value.logical() ? "T" : "F";
    }
    case ValueType::kNil: break;
  }
  return {};
}

// The overloads that take picture text parse it on each call; a caller that repeats one picture
// can keep the parsed Picture instead.
std::string transform_number(double x, std::string_view picture) {
  return transform_number(x, parse_picture(picture));
}

std::string transform_text(std::string_view text, std::string_view picture) {
  return transform_text(text, parse_picture(picture));
}

std::string transform(const Value& value, std::string_view picture) {
  return transform(value, parse_picture(picture));
}

}  // namespace base
