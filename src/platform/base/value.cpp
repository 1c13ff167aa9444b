/*
 * Reads, tests and compares values that hold one of five types. The strict accessors throw a
 * RuntimeError through type_error when the type differs, while the lenient ones give an empty
 * value instead. type() is the index of the variant's alternative, so ValueType and the variant
 * must list their types in the same order. Both public comparisons share compare_with and differ
 * only in the text routine they hand to it.
 */
#include "platform/base/value.h"

#include "platform/base/errors.h"
#include "platform/base/text.h"

namespace base {

char type_letter(ValueType t) {
  switch (t) {
    case ValueType::kText: return 'C';
    case ValueType::kNumber: return 'N';
    case ValueType::kDate: return 'D';
    case ValueType::kLogical: return 'L';
    case ValueType::kNil: break;
  }
  return 'U';
}

namespace {
// Being noreturn, it lets the accessors end with this call and no return statement.
[[noreturn]] void type_error(const char* wanted, ValueType got) {
  throw RuntimeError("BASE", 1001, "Argument error",
                     std::string("expected ") + wanted + ", got " + type_letter(got));
}
}  // namespace

// The reference points into this value, so it must not be used after the value is destroyed or
// given other contents.
const std::string& Value::text() const {
  if (auto* p = std::get_if<std::string>(&v_)) return *p;
  type_error("C", type());
}
double Value::number() const {
  if (auto* p = std::get_if<double>(&v_)) return *p;
  type_error("N", type());
}
Date Value::date() const {
  if (auto* p = std::get_if<Date>(&v_)) return *p;
  type_error("D", type());
}
bool Value::logical() const {
  if (auto* p = std::get_if<bool>(&v_)) return *p;
  type_error("L", type());
}

std::string Value::text_or_empty() const {
  auto* p = std::get_if<std::string>(&v_);
  return p ? *p : std::string();
}
double Value::number_or_zero() const {
  auto* p = std::get_if<double>(&v_);
  return p ? *p : 0.0;
}
Date Value::date_or_empty() const {
  auto* p = std::get_if<Date>(&v_);
  return p ? *p : Date{};
}
bool Value::logical_or_false() const {
  auto* p = std::get_if<bool>(&v_);
  return p ? *p : false;
}

bool Value::empty() const {
  switch (type()) {
    case ValueType::kNil: return true;
    // Tabs and line ends count as blank here too, unlike in rtrim and ltrim, which remove only
    // byte 32.
    case ValueType::kText: return text().find_first_not_of(" \t\r\n") == std::string::npos;
    case ValueType::kNumber: return number() == 0.0;
    case ValueType::kDate: return date().empty();
    case ValueType::kLogical: return !logical();
  }
  return true;
}

}  // namespace base

namespace base {

Value blank_value(ValueType t) {
  switch (t) {
    case ValueType::kText: return Value(std::string());
    case ValueType::kNumber: return Value(0.0);
    case ValueType::kDate: return Value(Date{});
    case ValueType::kLogical: return Value(false);
    case ValueType::kNil: break;
  }
  // A default Value holds monostate, the first alternative, which type() reports as kNil.
  return Value();
}

namespace {
template <typename T>
int three_way(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int compare_with(const Value& left, const Value& right, int (*texts)(std::string_view, std::string_view)) {
  // Nothing is converted: a number against a text throws, and so does nil against any other type.
  // Past this test the strict accessors below cannot throw, as both sides have the type of the
  // chosen case.
  if (left.type() != right.type()) {
    throw RuntimeError("BASE", 1072, "Argument error",
                       std::string("comparison of ") + type_letter(left.type()) + " with " +
                           type_letter(right.type()));
  }
  switch (left.type()) {
    case ValueType::kText: {
      const int c = texts(left.text(), right.text());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case ValueType::kNumber: return three_way(left.number(), right.number());
    // Dates are ordered by their jd member alone.
    case ValueType::kDate: return three_way(left.date().jd, right.date().jd);
    case ValueType::kLogical: return three_way(left.logical(), right.logical());
    case ValueType::kNil: break;
  }
  return 0;
}
}  // namespace

// For texts the order of the arguments matters: "ABC" with "AB" gives 0, but "AB" with "ABC" gives
// -1.
int compare_values(const Value& left, const Value& right) {
  return compare_with(left, right, compare_text);
}

int compare_values_exact(const Value& left, const Value& right) {
  return compare_with(left, right, compare_text_exact);
}

}  // namespace base
