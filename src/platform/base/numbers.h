#ifndef PLATFORM_BASE_NUMBERS_H
#define PLATFORM_BASE_NUMBERS_H

// Numbers as the program shows and rounds them: ROUND, STR, VAL and the number and text
// pictures of TRANSFORM.
//
// Numbers are doubles.  Products and quotients such as 0.285 * 100 (really
// 28.4999999999999964...) or 2.675 (really 2.67499999999999982...) must round as their decimal
// form says, so every rounding here works on decimal digits:
//   1. the magnitude is written with 15 significant digits, correctly rounded (15 digits is
//      what a double always holds exactly); this removes the representation error of the
//      binary value, so 28.4999999999999964 becomes 28.5000000000000;
//   2. those digits are rounded at the wanted decimal place, halves away from zero;
//   3. the result is read back as the nearest double.
// So round(0.285 * 100, 0) = 29, round(2.675, 2) = 2.68, round(1.005, 2) = 1.01,
// round(-2.5, 0) = -3, while 2.6749999999999 (13 significant digits) still gives 2.67.
// Values whose magnitude is 1e15 or more have no decimals to round and are returned as they
// are; NaN and infinities likewise.  STR and TRANSFORM use the same digits, so what is shown
// is always what round() gives.

#include <string>
#include <string_view>

#include "platform/base/value.h"

namespace base {

// ROUND: half away from zero at `decimals` places (negative: to tens,
// hundreds ...), by the method above.
double round(double x, int decimals);

// The number rounded as round() does, written with exactly `decimals` decimals (none when
// decimals <= 0): "-1234.50", "0.05", "1200".  No leading blanks, no thousands separators;
// a result that is zero carries no minus sign.  NaN and infinities give "".
std::string fixed_text(double x, int decimals);

// STR(n, width, decimals): fixed_text right-aligned in `width` characters;
// a number that does not fit gives `width` asterisks.  Width is limited to 255, decimals to
// 0..15.
std::string str(double x, int width = 10, int decimals = 0);
// The same STR written into `out` (exactly `width` bytes, 0..255), without allocating: the
// field writes of the table engine.  Byte for byte what str() gives (numbers_test proves it
// over a large table of values and random ones).
void str_into(double x, int width, int decimals, char* out);

// VAL(text): leading blanks, an optional sign, digits, an optional "." and
// decimals; reading stops at the first other character ("12,5" gives 12, "abc" gives 0).
// A number beyond the range of a double gives 0.
double val(std::string_view text);

// A picture: an optional function part ("@" followed by letters up to the first blank or
// the end) and a template (the rest).  One parse serves both the display (TRANSFORM) and the
// form reader's entry.
//   functions: the letters after "@", upper-cased ("!" upper case, "K" clear on the first
//   key, "S" + digits the visible width, "E" European, "Z" zero as blanks, "B" left-justified)
//   template: one character per position; for texts "!", "X", "9", "A", "N", "#", "L" and
//   "Y" (either case) take a character, anything else is shown as it is; for numbers "9"
//   and "#" are digit positions, the first "." the decimal point, "," a thousands separator.
struct Picture {
  std::string functions;
  std::string tmpl;
  int width_limit = -1;  // "@Sn": n (0-65535); -1 without
  bool has(char f) const { return functions.find(f) != std::string::npos; }
  bool upper() const { return has('!'); }
  bool clear_first() const { return has('K'); }
};
Picture parse_picture(std::string_view picture);
// Template characters that take a character of a text.
bool is_text_slot(char t);
// Template characters that take a digit of a number.
inline bool is_digit_slot(char t) { return t == '9' || t == '#'; }

// TRANSFORM for the pictures this system uses.
//
// Numbers:
//   template "9" and "#" are digit positions, the first "." the decimal point, "," a
//   thousands separator (shown only between digits, else a blank); any other template
//   character ("%") is shown as it is.  The number is rounded to the template's decimals
//   (as round()).  A minus sign takes the position left of the first digit.  A number that
//   does not fit shows asterisks over the whole template width.
//   "@E": European form, decimal "," and thousands ".".  "@Z": zero shows as blanks.
//   "@B": left-justified.  "@K", "@S", "@!" do not change a number.
//   A picture without template shows the number as str() does (width 10; a number with a
//   fraction gets 2 decimals and a width of 13).
// Texts:
//   "@!" upper-cases the whole text (a-z only, as upper()).  "@Sn" shows the first n
//   characters (the visible part of a scrolling field).  "@K" changes nothing.
//   With a template the result has the template's width: "!" shows the character
//   upper-cased, the other slots ("X", "9", "A", "N", "#", "L", "Y") show it as it is
//   (blank when the text is shorter), any other character is shown itself.  Without
//   template the text is shown whole.
// Dates show as dtoc(); logicals as "T"/"F" ("Y"/"N" with a "Y" template); nil as "".
std::string transform(const Value& value, std::string_view picture);
std::string transform_number(double x, std::string_view picture);
std::string transform_text(std::string_view text, std::string_view picture);
// The same on a parsed picture.
std::string transform(const Value& value, const Picture& picture);
std::string transform_number(double x, const Picture& picture);
std::string transform_text(std::string_view text, const Picture& picture);

}  // namespace base

#endif
