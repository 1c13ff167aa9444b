#include "platform/base/value.h"

#include "platform/base/errors.h"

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
[[noreturn]] void type_error(const char* wanted, ValueType got) {
  throw RuntimeError("BASE", 1001, "Argument error",
                     std::string("expected ") + wanted + ", got " + type_letter(got));
}
}  // namespace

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
    case ValueType::kText: return text().find_first_not_of(" \t\r\n") == std::string::npos;
    case ValueType::kNumber: return number() == 0.0;
    case ValueType::kDate: return date().empty();
    case ValueType::kLogical: return !logical();
  }
  return true;
}

}  // namespace base
