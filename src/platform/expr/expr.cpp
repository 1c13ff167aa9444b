/*
 * Compiles short text expressions over record fields and variables into a typed node tree, then
 * evaluates that tree against a Scope, either as a value or as a fixed-width key. Parsing is
 * recursive descent: names are bound, types checked and result widths settled once, with failures
 * thrown as "EXPR" errors. Evaluation walks the nodes from the root, with one recursive reader per
 * result type, and fetches fields and variables by the ids stored at parse time. The scope used to
 * evaluate must therefore give those ids the same meaning as the scope used to parse.
 */
#include "platform/expr/expr.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/base/dates.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"

namespace expr {

namespace {

// Subcodes of the "EXPR" errors. kMismatch is the one that can also come from evaluation, through
// Expression::fail.
constexpr int kSyntax = 1;
constexpr int kUnknown = 2;
constexpr int kMismatch = 3;
constexpr int kArguments = 4;

[[noreturn]] void raise(int subcode, const std::string& what, std::string_view text) {
  throw base::RuntimeError("EXPR", subcode, what + " in expression \"" + std::string(text) + "\"");
}

// Changes a to z and leaves other bytes alone, whatever the locale, so accented letters in a
// single-byte code page keep their value.
char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = upper_ascii(c);
  return r;
}

const char* type_name(Type t) {
  switch (t) {
    case Type::kText: return "text";
    case Type::kNumber: return "number";
    case Type::kDate: return "date";
    case Type::kLogical: return "logical";
  }
  return "?";
}

// "yyyymmdd" bytes -> yyyymmdd, 0 for blanks or anything that is not a calendar date.
int32_t parse_dtos(std::string_view s) {
  if (s.size() != 8) return 0;
  int32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  // 20240229 splits into 2024, 202402 % 100 = 2 and 29.
  const int y = v / 10000, m = v / 100 % 100, d = v % 100;
  // The month is tested before days_in_month is called, so that call gets a month from 1 to 12.
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > base::days_in_month(y, m)) return 0;
  return v;
}

// Dates travel through evaluation as yyyymmdd integers, with 0 for the empty date; to_date is the
// inverse.
int32_t from_date(base::Date d) {
  if (d.empty()) return 0;
  const base::Ymd ymd = base::split_date(d);
  return ymd.year * 10000 + ymd.month * 100 + ymd.day;
}

base::Date to_date(int32_t v) { return v ? base::make_date(v / 10000, v / 100 % 100, v % 100) : base::Date{}; }

// The empty date becomes eight blanks, which compare lower than digits byte by byte, so it sorts
// ahead of real dates.
void append_dtos(int32_t v, std::string& out) {
  if (v == 0) {
    out.append(8, ' ');
    return;
  }
  char b[8];
  // Fills from the last digit backwards, which keeps the leading zeros of early years: 5 March of
  // year 987 gives "09870305".
  for (int i = 7; i >= 0; --i, v /= 10) b[i] = static_cast<char>('0' + v % 10);
  out.append(b, 8);
}

}  // namespace

// Writes exactly width bytes and no terminator, so out must have room for that many. Shorter text
// is right-aligned behind blanks; from longer text the last width bytes are kept.
void format_number(double n, int width, int decimals, char* out) {
  if (width <= 0) return;
  // STR; its result fits the small-string buffer for key widths up to 15, so
  // this does not allocate for the keys in use.
  const std::string t = base::str(n, width, decimals);
  const size_t w = static_cast<size_t>(width);
  if (t.size() >= w) {
    std::memcpy(out, t.data() + (t.size() - w), w);
  } else {
    std::memset(out, ' ', w - t.size());
    std::memcpy(out + (w - t.size()), t.data(), t.size());
  }
}

// Reads leading blanks, one optional sign, digits and one point, and stops at the first other
// byte. Blank or empty input gives 0, so an unfilled numeric field counts as zero.
double parse_number(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t mantissa = 0;
  int decimals = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      // The limit keeps the mantissa below 10^18, inside int64_t. Past it, a further digit before
      // the point yields infinity, while one after the point is dropped as beyond double
      // precision.
      if (mantissa < 100000000000000000LL) {
        mantissa = mantissa * 10 + (c - '0');
        if (point) ++decimals;
      } else if (!point) {
        return negative ? -HUGE_VAL : HUGE_VAL;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  static constexpr double kPow[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  // Dividing an integer by a power of ten rounds once when both are exact, so "12.5" is 125 / 10
  // and the result is the nearest double. Adding up decimal fractions would collect errors.
  const double v = static_cast<double>(mantissa) / kPow[decimals];
  return negative ? -v : v;
}

// ---------------------------------------------------------------------------------------
// Parser

class Parser {
 public:
  // s_ is a view into e.text_, so the text must be set before the parser is built and stay
  // unchanged while it runs.
  Parser(Expression& e, const Scope& scope) : e_(e), scope_(scope), s_(e.text_) {}

  void run() {
    skip();
    if (pos_ >= s_.size()) raise(kSyntax, "empty expression", s_);
    e_.root_ = sum();
    // One sum must use up the whole text: "A B" parses A and is then refused for the leftover "B".
    skip();
    if (pos_ < s_.size()) raise(kSyntax, "unexpected \"" + std::string(s_.substr(pos_)) + "\"", s_);
  }

 private:
  using Node = Expression::Node;
  using Op = Expression::Op;

  void skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  // Blanks are skipped even when the character does not match, but the character itself is
  // consumed only on a match.
  bool take(char c) {
    skip();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Nodes refer to each other by index because the vector may reallocate as it grows. For the same
  // reason a reference from at() must not be held across a call to add().
  int add(Node n) {
    e_.nodes_.push_back(std::move(n));
    return static_cast<int>(e_.nodes_.size()) - 1;
  }
  const Node& at(int n) const { return e_.nodes_[static_cast<size_t>(n)]; }
  [[noreturn]] void mismatch(const std::string& what) const { raise(kMismatch, "type mismatch: " + what, s_); }
  void want(int n, Type t, const char* where) const {
    if (at(n).type != t)
      mismatch(std::string(where) + " needs a " + type_name(t) + ", got a " + type_name(at(n).type));
  }
  // The value of a number argument when it is known now (a literal or a variable).
  std::optional<double> constant(int n) const {
    const Node& x = at(n);
    if (x.op == Op::kNumLit) return x.number;
    // The variable's value at parse time is used; changing it later does not alter a width already
    // derived from it.
    if (x.op == Op::kVariable && x.type == Type::kNumber) return scope_.variable(x.id).number();
    // Folding sums and differences also covers negative numbers, which operand() builds as 0 - x:
    // the start in SUBSTR(C, -3) is known to be -3.
    if (x.op == Op::kAdd || x.op == Op::kSub) {
      const std::optional<double> a = constant(x.arg[0]), b = constant(x.arg[1]);
      if (a && b) return x.op == Op::kAdd ? *a + *b : *a - *b;
    }
    return std::nullopt;
  }

  // Each result becomes the left operand of the next step, so 10 - 3 - 2 is (10 - 3) - 2 = 5.
  int sum() {
    int left = operand();
    for (;;) {
      char op = 0;
      if (take('+')) op = '+';
      else if (take('-')) op = '-';
      else return left;
      const int right = operand();
      const Type a = at(left).type, b = at(right).type;
      Node n;
      n.arg[0] = left;
      n.arg[1] = right;
      if (op == '+' && a == Type::kText && b == Type::kText) {
        n.op = Op::kConcat;
        n.type = Type::kText;
        n.width = at(left).width + at(right).width;
      } else if (a == Type::kNumber && b == Type::kNumber) {
        n.op = op == '+' ? Op::kAdd : Op::kSub;
        n.type = Type::kNumber;
        // Takes the larger width and the larger decimals separately: a field of 6,2 plus one of
        // 4,0 gives 6,2. A literal counts as 10 wide, so adding 1 to a field of 5 gives 10.
        n.width = std::max(at(left).width, at(right).width);
        n.decimals = std::max(at(left).decimals, at(right).decimals);
      } else if (a == Type::kDate && b == Type::kNumber) {
        n.op = Op::kDateAdd;
        n.type = Type::kDate;
        n.width = 8;
        // date_at multiplies the days by this, so one operator serves both directions. Only a date
        // on the left and a number on the right reach here; other mixes with dates are mismatches.
        n.decimals = op == '+' ? 1 : -1;  // the sign of the days
      } else {
        mismatch(std::string(type_name(a)) + " " + op + " " + type_name(b));
      }
      left = add(std::move(n));
    }
  }

  int operand() {
    skip();
    if (pos_ >= s_.size()) raise(kSyntax, "operand missing at the end", s_);
    const char c = s_[pos_];
    if (c == '\'' || c == '"') {
      // There is no escape character: the text runs to the next quote of the same kind, so a quote
      // can only be included by delimiting with the other kind.
      const size_t end = s_.find(c, pos_ + 1);
      if (end == std::string_view::npos) raise(kSyntax, "unterminated text", s_);
      Node n;
      n.op = Op::kTextLit;
      n.text = std::string(s_.substr(pos_ + 1, end - pos_ - 1));
      n.width = static_cast<int>(n.text.size());
      pos_ = end + 1;
      return add(std::move(n));
    }
    if ((c >= '0' && c <= '9') || c == '.') {
      const size_t start = pos_;
      while (pos_ < s_.size() && ((s_[pos_] >= '0' && s_[pos_] <= '9') || s_[pos_] == '.')) ++pos_;
      const std::string_view lit = s_.substr(start, pos_ - start);
      if (std::count(lit.begin(), lit.end(), '.') > 1 || lit == ".") raise(kSyntax, "bad number", s_);
      Node n;
      n.op = Op::kNumLit;
      n.type = Type::kNumber;
      n.number = parse_number(lit);
      const size_t dot = lit.find('.');
      // "1.25" has size 4 and its point at 1, giving 2 decimals; "5." gives 0.
      n.decimals = dot == std::string_view::npos ? 0 : static_cast<int>(lit.size() - dot - 1);
      n.width = 10;
      return add(std::move(n));
    }
    // The minus binds to the next operand alone, so -A + B is (0 - A) + B.
    if (c == '-') {  // a negative number
      ++pos_;
      const int inner = operand();
      want(inner, Type::kNumber, "\"-\"");
      Node zero;
      zero.op = Op::kNumLit;
      zero.type = Type::kNumber;
      Node n;
      n.op = Op::kSub;
      n.type = Type::kNumber;
      n.width = at(inner).width;
      n.decimals = at(inner).decimals;
      n.arg[0] = add(std::move(zero));
      n.arg[1] = inner;
      return add(std::move(n));
    }
    if (c == '(') {
      ++pos_;
      const int inner = sum();
      if (!take(')')) raise(kSyntax, "\")\" missing", s_);
      return inner;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const size_t start = pos_;
      while (pos_ < s_.size() &&
             (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
        ++pos_;
      // Names are looked up in upper case, so Scope::bind receives upper-case names however the
      // expression was typed.
      const std::string name = upper(s_.substr(start, pos_ - start));
      // Only a following parenthesis makes a name a function, so a field may share a function's
      // name.
      if (take('(')) return call(name);
      return name_ref(name);
    }
    raise(kSyntax, std::string("unexpected \"") + c + "\"", s_);
  }

  int name_ref(const std::string& name) {
    const std::optional<Binding> b = scope_.bind(name);
    if (!b) raise(kUnknown, "unknown name \"" + name + "\"", s_);
    Node n;
    n.id = b->id;
    if (b->kind == Binding::Kind::kField) {
      n.op = Op::kField;
      n.field_type = b->field_type;
      n.width = b->width;
      n.decimals = b->decimals;
      switch (b->field_type) {
        case 'C': n.type = Type::kText; break;
        case 'N': case 'F': n.type = Type::kNumber; break;
        case 'D': n.type = Type::kDate; n.width = 8; break;
        case 'L': n.type = Type::kLogical; n.width = 1; break;
        default: raise(kMismatch, "field \"" + name + "\" of type " + b->field_type + " cannot be used", s_);
      }
      // Each field id is recorded once, in order of first use; uses_field searches this list.
      if (std::find(e_.fields_.begin(), e_.fields_.end(), b->id) == e_.fields_.end())
        e_.fields_.push_back(b->id);
    } else {
      n.op = Op::kVariable;
      // The current value fixes the node's type and width. If the variable holds another type at
      // evaluation, the readers fail; if its text has grown, key() cuts the result to the width
      // found here.
      const base::Value v = scope_.variable(b->id);
      switch (v.type()) {
        case base::ValueType::kText:
          n.type = Type::kText;
          n.width = static_cast<int>(v.text().size());
          break;
        case base::ValueType::kNumber: n.type = Type::kNumber; n.width = 10; break;
        case base::ValueType::kDate: n.type = Type::kDate; n.width = 8; break;
        case base::ValueType::kLogical: n.type = Type::kLogical; n.width = 1; break;
        case base::ValueType::kNil: raise(kUnknown, "variable \"" + name + "\" has no value", s_);
      }
    }
    return add(std::move(n));
  }

  // Entered with the opening parenthesis already consumed. Arguments are full sums, so calls can
  // nest.
  int call(const std::string& name) {
    std::vector<int> args;
    if (!take(')')) {
      do args.push_back(sum());
      while (take(','));
      if (!take(')')) raise(kSyntax, "\")\" missing after the arguments of " + name, s_);
    }
    const size_t argc = args.size();
    // Must run before args[0] is touched in each branch, since the list may be empty.
    auto count = [&](size_t lo, size_t hi) {
      if (argc < lo || argc > hi) raise(kArguments, "wrong number of arguments to " + name, s_);
    };
    Node n;
    for (size_t i = 0; i < argc; ++i) n.arg[i] = args[i];
    if (name == "STR") {
      count(1, 3);
      want(args[0], Type::kNumber, "STR");
      n.op = Op::kStr;
      n.type = Type::kText;
      n.width = 10;
      if (argc >= 2) {
        want(args[1], Type::kNumber, "the width of STR");
        const std::optional<double> w = constant(args[1]);
        // The key width is settled at parse time, so a width that depends on a field is refused.
        if (!w) raise(kMismatch, "the width of STR must be a number or a variable", s_);
        n.width = std::clamp(static_cast<int>(*w), 0, 255);
      }
      if (argc == 3) {
        want(args[2], Type::kNumber, "the decimals of STR");
        const std::optional<double> d = constant(args[2]);
        if (!d) raise(kMismatch, "the decimals of STR must be a number or a variable", s_);
        n.decimals = std::clamp(static_cast<int>(*d), 0, 15);
      }
    } else if (name == "SUBSTR") {
      count(2, 3);
      want(args[0], Type::kText, "SUBSTR");
      want(args[1], Type::kNumber, "the start of SUBSTR");
      n.op = Op::kSubstr;
      n.type = Type::kText;
      const std::optional<double> start = constant(args[1]);
      // A start not known yet is taken as 1, which gives the largest possible width.
      const int from = start ? static_cast<int>(*start) : 1;
      const int whole = at(args[0]).width;
      // For a text 10 wide, a start of 4 leaves 10 - 4 + 1 = 7 and a start of -3 leaves 3.
      n.width = from < 0 ? std::min(-from, whole) : std::max(0, whole - std::max(from, 1) + 1);
      if (argc == 3) {
        want(args[2], Type::kNumber, "the length of SUBSTR");
        const std::optional<double> len = constant(args[2]);
        // A known length sets the width even beyond the source: 5 from a text 3 wide gives 5, and
        // key() fills the rest with blanks. An unknown length leaves the bound above.
        if (len) n.width = std::max(0, static_cast<int>(*len));
      }
    } else if (name == "UPPER") {
      count(1, 1);
      want(args[0], Type::kText, "UPPER");
      n.op = Op::kUpper;
      n.type = Type::kText;
      n.width = at(args[0]).width;
    } else if (name == "DTOS" || name == "DTOI") {
      count(1, 1);
      want(args[0], Type::kDate, name.c_str());
      // Both names build the same node, so DTOI also yields the text "yyyymmdd", not a number.
      n.op = Op::kDtos;
      n.type = Type::kText;
      n.width = 8;
    } else {
      raise(kUnknown, "unknown function \"" + name + "\"", s_);
    }
    return add(std::move(n));
  }

  Expression& e_;
  const Scope& scope_;
  std::string_view s_;
  size_t pos_ = 0;
};

// ---------------------------------------------------------------------------------------
// Evaluation

Expression Expression::parse(std::string_view text, const Scope& scope) {
  Expression e;
  e.text_ = std::string(text);
  Parser(e, scope).run();
  return e;
}

Type Expression::type() const { return nodes_[static_cast<size_t>(root_)].type; }
int Expression::width() const { return nodes_[static_cast<size_t>(root_)].width; }
int Expression::decimals() const {
  const Node& n = nodes_[static_cast<size_t>(root_)];
  // The node field also holds the day sign of a date sum and the decimals argument of STR, so it
  // is reported for numbers only.
  return n.type == Type::kNumber ? n.decimals : 0;
}
bool Expression::uses_field(int id) const {
  return std::find(fields_.begin(), fields_.end(), id) != fields_.end();
}

void Expression::fail(const std::string& what) const { raise(kMismatch, what, text_); }

// Produces exactly width() bytes whatever the data, replacing what out held.
void Expression::key(const Scope& s, std::string& out) const {
  out.clear();
  const Node& n = nodes_[static_cast<size_t>(root_)];
  const size_t w = static_cast<size_t>(n.width);
  switch (n.type) {
    case Type::kText:
      text_at(root_, s, out);
      break;
    case Type::kNumber:
      out.resize(w);
      format_number(number_at(root_, s), n.width, n.decimals, out.data());
      break;
    case Type::kDate:
      append_dtos(date_at(root_, s), out);
      break;
    case Type::kLogical:
      out.push_back(logical_at(root_, s) ? 'T' : 'F');
      break;
  }
  // Pads short text with blanks and cuts text that exceeds the parsed width.
  out.resize(w, ' ');
}

// Unlike key(), text comes back at its actual length, neither padded nor cut.
base::Value Expression::eval(const Scope& s) const {
  switch (type()) {
    case Type::kText: {
      std::string t;
      text_at(root_, s, t);
      return base::Value(std::move(t));
    }
    case Type::kNumber: return base::Value(number_at(root_, s));
    case Type::kDate: return base::Value(to_date(date_at(root_, s)));
    case Type::kLogical: return base::Value(logical_at(root_, s));
  }
  return {};
}

// Appends to out, which may already hold the left part of a concatenation. Cases that rework their
// argument note the starting size first and change only bytes after it.
void Expression::text_at(int i, const Scope& s, std::string& out) const {
  const Node& n = nodes_[static_cast<size_t>(i)];
  switch (n.op) {
    case Op::kTextLit:
      out += n.text;
      return;
    case Op::kField:
      out += s.field(n.id);
      return;
    case Op::kVariable: {
      const base::Value v = s.variable(n.id);
      if (!v.is_text()) fail("variable changed its type");
      out += v.text();
      return;
    }
    case Op::kConcat:
      text_at(n.arg[0], s, out);
      text_at(n.arg[1], s, out);
      return;
    case Op::kStr: {
      const size_t at = out.size();
      out.resize(at + static_cast<size_t>(n.width));
      format_number(number_at(n.arg[0], s), n.width, n.decimals, out.data() + at);
      return;
    }
    case Op::kSubstr: {
      const size_t at = out.size();
      text_at(n.arg[0], s, out);
      const long len = static_cast<long>(out.size() - at);
      long from = static_cast<long>(number_at(n.arg[1], s));
      // With "ABCDEF", -3 gives 6 - 3 = 3 and so "DEF"; -10 is held at 0. Starts 0 and 1 both mean
      // the first byte.
      if (from < 0) from = std::max(0L, len + from);  // counted from the end
      else if (from > 0) --from;
      long take = len - from;
      if (n.arg[2] >= 0) take = std::min(take, static_cast<long>(number_at(n.arg[2], s)));
      // Must come before the erase, which throws for a position past the end of the string.
      if (from >= len || take <= 0) {
        out.resize(at);
        return;
      }
      // SUBSTR("ABCDEF", 3, 2) has from = 2 and take = 2: the erase leaves "CDEF" and the resize
      // "CD".
      out.erase(at, static_cast<size_t>(from));
      out.resize(at + static_cast<size_t>(take));
      return;
    }
    case Op::kUpper: {
      const size_t at = out.size();
      text_at(n.arg[0], s, out);
      for (size_t k = at; k < out.size(); ++k) out[k] = upper_ascii(out[k]);
      return;
    }
    case Op::kDtos:
      append_dtos(date_at(n.arg[0], s), out);
      return;
    default:
      fail("not a text");
  }
}

double Expression::number_at(int i, const Scope& s) const {
  const Node& n = nodes_[static_cast<size_t>(i)];
  switch (n.op) {
    case Op::kNumLit: return n.number;
    case Op::kField: return parse_number(s.field(n.id));
    case Op::kVariable: {
      const base::Value v = s.variable(n.id);
      if (!v.is_number()) fail("variable changed its type");
      return v.number();
    }
    case Op::kAdd: return number_at(n.arg[0], s) + number_at(n.arg[1], s);
    case Op::kSub: return number_at(n.arg[0], s) - number_at(n.arg[1], s);
    default: fail("not a number");
  }
}

int32_t Expression::date_at(int i, const Scope& s) const {
  const Node& n = nodes_[static_cast<size_t>(i)];
  switch (n.op) {
    case Op::kField: return parse_dtos(s.field(n.id));
    case Op::kVariable: {
      const base::Value v = s.variable(n.id);
      if (!v.is_date()) fail("variable changed its type");
      return from_date(v.date());
    }
    case Op::kDateAdd: {
      const base::Date d = to_date(date_at(n.arg[0], s));
      // An empty or invalid date stays empty whatever number of days is added.
      if (d.empty()) return 0;
      const double days = number_at(n.arg[1], s) * n.decimals;
      // Adding to the day number handles month ends: 20240228 plus 2 is 20240301. Fractions of a
      // day are cut toward zero.
      return from_date(base::Date{d.jd + static_cast<int32_t>(days)});
    }
    default: fail("not a date");
  }
}

bool Expression::logical_at(int i, const Scope& s) const {
  const Node& n = nodes_[static_cast<size_t>(i)];
  switch (n.op) {
    case Op::kField: {
      const std::string_view b = s.field(n.id);
      // Blank, empty or any other first byte reads as false.
      return !b.empty() && (b[0] == 'T' || b[0] == 't' || b[0] == 'Y' || b[0] == 'y');
    }
    case Op::kVariable: {
      const base::Value v = s.variable(n.id);
      if (!v.is_logical()) fail("variable changed its type");
      return v.logical();
    }
    default: fail("not a logical");
  }
}

}  // namespace expr
