#ifndef UI_TEXT_UTILS_H
#define UI_TEXT_UTILS_H

// The small pure routines every screen, listing and document uses to format numbers and
// dates in Spanish, compare ranges and build seek keys.  They hold no state.

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/dates.h"
#include "platform/base/value.h"

namespace ui {

// The number as STR(number, width, decimals) gives it, leading blanks removed, then "0"s in
// front up to `width` characters: STR0(7, 3) = "007", STR0(12.5, 6, 1) = "0012.5".  A number
// that does not fit comes back as STR gives it (asterisks).  A negative number keeps its sign
// after the zeros ("0-5"); the system passes document numbers only.
std::string STR0(double number, int width, int decimals = 0);

// The number without leading blanks, formatted in 15 characters: with no decimals when
// `decimals` is omitted or the number is whole, otherwise with `decimals` decimals.
std::string ZOLSTRIM(double number, std::optional<int> decimals = std::nullopt);

// a / b, or 0 when b is 0.
double DIVID(double a, double b);

// low <= x and x <= high, each comparison as compare_values makes it: numbers and dates by
// value; texts with the system's rule that a right-hand text shorter than the left-hand one
// is compared only over its own length (base::compare_text).  Values of different types are
// a base::RuntimeError.
bool BETWEEN(const base::Value& x, const base::Value& low, const base::Value& high);
bool BETWEEN(double x, double low, double high);
bool BETWEEN(base::Date x, base::Date low, base::Date high);
bool BETWEEN(std::string_view x, std::string_view low, std::string_view high);

// The date as eight digits year, month, day ("19970131"); eight blanks for the empty date.
std::string DTOI(base::Date date);

// The Spanish name of month 1..12 ("Enero" ... "Diciembre"), "" for any other value.
std::string ZOLMESSTR(int month);
std::string CMES(int month);

// The text with its last byte replaced by the byte one higher: soft-seeking SIGCOD(prefix)
// and stepping one record back reaches the last key that begins with prefix.  A last byte
// 0xFF has no byte above it: it is dropped and the byte before it is raised instead (which
// still seeks past every key with that prefix).  "" and a text of 0xFF bytes only come back
// unchanged.
std::string SIGCOD(std::string_view text);

}  // namespace ui

#endif
