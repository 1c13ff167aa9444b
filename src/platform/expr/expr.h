#ifndef PLATFORM_EXPR_EXPR_H
#define PLATFORM_EXPR_EXPR_H

// Key and column expressions: "tipoalb+serie+str(numalb,6)", "substr(cuenta,1,s_maxnivel)",
// "UPPER(DESCRIP)", "fecha".  An expression is parsed once against a Scope, which tells what
// each name is (a field of the current record or a named variable), and then evaluated for
// every record.
//
// Grammar (names and functions in any letter case):
//   expr    := operand { ('+' | '-') operand }
//   operand := number | 'text' | "text" | name | name '(' [expr { ',' expr }] ')' | '(' expr ')'
// '+' joins texts, adds numbers and adds days to a date; '-' subtracts numbers.
// Functions: STR(n[, width[, decimals]]), SUBSTR(text, start[, length]), UPPER(text),
// DTOS(date) and DTOI(date) (both "yyyymmdd", 8 blanks for an empty date).
//
// Every expression has a static type and width, known when it is parsed: the width of a
// text field, the width argument of STR, the length argument of SUBSTR (a variable there
// gives the width through its value when the expression is parsed), 8 for a date.  key()
// writes exactly width() bytes: that is the index key of the expression.
//
// Errors (base::RuntimeError, subsystem "EXPR", the expression text in the message): syntax,
// an unknown name or function, a wrong argument count, a type mismatch.  They are raised by
// parse(); a variable whose type changed since then is reported when evaluated.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/value.h"

namespace expr {

enum class Type : uint8_t { kText, kNumber, kDate, kLogical };

// What a name stands for.  Fields are read as their stored bytes (dBASE layout: C text, N
// right-aligned decimal text, D "yyyymmdd", L "T"/"F"/...); variables as Values.
struct Binding {
  enum class Kind : uint8_t { kField, kVariable };
  Kind kind = Kind::kField;
  char field_type = 'C';  // C N D L M, for fields
  int width = 0;          // field width, for fields
  int decimals = 0;       // field decimals, for fields
  int id = 0;             // handed back to field() / variable()
};

class Scope {
 public:
  virtual ~Scope() = default;
  // `upper_name` is in upper case; nullopt when the name is unknown.
  virtual std::optional<Binding> bind(std::string_view upper_name) const = 0;
  // The stored bytes of field `id` in the current record.
  virtual std::string_view field(int id) const = 0;
  // The current value of variable `id`.
  virtual base::Value variable(int id) const = 0;
};

class Expression {
 public:
  static Expression parse(std::string_view text, const Scope& scope);

  const std::string& text() const { return text_; }
  Type type() const;
  int width() const;     // bytes of key()
  int decimals() const;  // for a number expression: the decimals of its key text
  // The field ids the expression reads (to know which field writes change a key).
  const std::vector<int>& fields() const { return fields_; }
  bool uses_field(int id) const;

  // The key: exactly width() bytes (texts padded with blanks or cut, numbers as STR with
  // width() and decimals(), dates as "yyyymmdd" or 8 blanks, logicals "T"/"F").
  // Reuses `out`'s storage: no allocation once it has grown to the width.
  void key(const Scope& scope, std::string& out) const;
  // The value (text results are not padded to width()).
  base::Value eval(const Scope& scope) const;

 private:
  enum class Op : uint8_t {
    kTextLit, kNumLit, kField, kVariable, kConcat, kAdd, kSub, kDateAdd, kStr, kSubstr,
    kUpper, kDtos
  };
  struct Node {
    Op op = Op::kTextLit;
    Type type = Type::kText;
    int width = 0;
    int decimals = 0;
    int arg[3] = {-1, -1, -1};
    int id = 0;             // field or variable id
    char field_type = 'C';  // for fields
    double number = 0;      // number literal
    std::string text;       // text literal
  };
  friend class Parser;

  void text_at(int n, const Scope& s, std::string& out) const;
  double number_at(int n, const Scope& s) const;
  int32_t date_at(int n, const Scope& s) const;  // yyyymmdd, 0 = empty
  bool logical_at(int n, const Scope& s) const;
  [[noreturn]] void fail(const std::string& what) const;

  std::string text_;
  std::vector<Node> nodes_;
  int root_ = -1;
  std::vector<int> fields_;
};

// STR(n, width, decimals) (base::str): right-aligned in `width` bytes, rounded half away from
// zero, asterisks when it does not fit.  Writes exactly `width` bytes to `out`.
void format_number(double n, int width, int decimals, char* out);
// A stored N field (blanks read as 0).
double parse_number(std::string_view bytes);

}  // namespace expr

#endif
