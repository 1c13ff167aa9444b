#ifndef PLATFORM_BASE_VALUE_H
#define PLATFORM_BASE_VALUE_H

// A value of the program's routines, fields and expressions: text (CP850 bytes), number,
// date, logical or nil.
// Numbers are doubles; ROUND, STR and the pictures (numbers.h) compute on their decimal
// form so that the results are exact for the stored decimals.

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/base/dates.h"

namespace base {

enum class ValueType { kNil, kText, kNumber, kDate, kLogical };

// The one-letter type names: U (nil) C N D L, the letters of the field types.
char type_letter(ValueType t);

class Value {
 public:
  Value() = default;
  Value(std::string text) : v_(std::move(text)) {}
  Value(std::string_view text) : v_(std::string(text)) {}
  Value(const char* text) : v_(std::string(text)) {}
  Value(double number) : v_(number) {}
  Value(int number) : v_(static_cast<double>(number)) {}
  Value(long number) : v_(static_cast<double>(number)) {}
  Value(long long number) : v_(static_cast<double>(number)) {}
  Value(Date date) : v_(date) {}
  Value(bool logical) : v_(logical) {}

  ValueType type() const { return static_cast<ValueType>(v_.index()); }
  bool is_nil() const { return type() == ValueType::kNil; }
  bool is_text() const { return type() == ValueType::kText; }
  bool is_number() const { return type() == ValueType::kNumber; }
  bool is_date() const { return type() == ValueType::kDate; }
  bool is_logical() const { return type() == ValueType::kLogical; }

  // Typed access; a value of another type is a RuntimeError (argument error).
  const std::string& text() const;
  double number() const;
  Date date() const;
  bool logical() const;

  // Lenient access: the value when of that type, otherwise the type's empty value
  // ("" / 0 / empty date / false).
  std::string text_or_empty() const;
  double number_or_zero() const;
  Date date_or_empty() const;
  bool logical_or_false() const;

  // Empty: "" or blanks, 0, the empty date, false, nil.
  bool empty() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::monostate, std::string, double, Date, bool> v_;
};

// The blank value of a type, as a phantom record reads: "" / 0 / empty date / false / nil.
Value blank_value(ValueType t);

// The comparison of two values of the same type: texts by compare_text (a
// shorter right-hand text compares as a prefix), numbers and dates by value, false before
// true, nil equal to nil.  Values of different types are a RuntimeError.  Returns <0, 0, >0.
int compare_values(const Value& left, const Value& right);
// As compare_values, but texts compare in full (compare_text_exact).
int compare_values_exact(const Value& left, const Value& right);

}  // namespace base

#endif
