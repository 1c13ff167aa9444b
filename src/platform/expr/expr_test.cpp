/*
 * Parses expressions against an in-memory record and compares the keys, values and errors that
 * come out. FakeScope plays both roles of a Scope: parse() asks it what a name is and gets an id
 * back, and evaluation hands that id back to fetch the current bytes or value. Some tests change
 * the record or a variable between the two steps, which shows what is fixed at parsing and what is
 * read afresh. The last test drives format_number and parse_number directly, without a scope.
 */
#include "platform/expr/expr.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/base/errors.h"

namespace expr {
namespace {

// A record of the delivery-note lines layout and a few named variables.
class FakeScope : public Scope {
 public:
  struct Field {
    char type;
    int width;
    int decimals;
    std::string bytes;
  };
  // A field's id is its position here, so NUMALB is 2 and ENTIDAD is 3; ValuesAndFieldsUsed relies
  // on those numbers. The bytes of each entry fill its declared width exactly.
  std::vector<std::pair<std::string, Field>> fields{
      {"TIPOALB", {'C', 1, 0, "2"}},
      {"SERIE", {'C', 1, 0, "A"}},
      {"NUMALB", {'N', 6, 0, "    42"}},
      {"ENTIDAD", {'C', 8, 0, "4300012 "}},
      {"FACTURA", {'C', 7, 0, "F000007"}},
      {"FECHA", {'D', 8, 0, "19970131"}},
      {"NOFECHA", {'D', 8, 0, "        "}},
      {"CUENTA", {'C', 12, 0, "43000123    "}},
      {"DESCRIP", {'C', 10, 0, "tornillo \x85"}},  // 0x85 is a CP850 accented a
      {"NUMERO", {'N', 2, 0, " 7"}},
      {"PRECIO", {'N', 8, 2, "   -2.50"}},
      {"PAGADO", {'L', 1, 0, "T"}},
      {"NOTAS", {'M', 10, 0, "        12"}},
  };
  // A variable's id is its position in the map's key order: S_MAXNIVEL is 0 and S_NOMBRE is 1.
  // Assigning to an existing name keeps the ids, while adding a name that sorts earlier would
  // shift them under an expression already parsed.
  std::map<std::string, base::Value> vars{{"S_MAXNIVEL", base::Value(7)},
                                          {"S_NOMBRE", base::Value("abc")}};

  std::optional<Binding> bind(std::string_view name) const override {
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].first == name)
        return Binding{Binding::Kind::kField, fields[i].second.type, fields[i].second.width,
                       fields[i].second.decimals, static_cast<int>(i)};
    int id = 0;
    for (const auto& [n, v] : vars) {
      if (n == name) return Binding{Binding::Kind::kVariable, 'C', 0, 0, id};
      ++id;
    }
    return std::nullopt;
  }
  std::string_view field(int id) const override { return fields[static_cast<size_t>(id)].second.bytes; }
  base::Value variable(int id) const override {
    auto it = vars.begin();
    std::advance(it, id);
    return it->second;
  }
  // Replaces the bytes but not the declared width, so callers pass text as long as the field. The
  // name must be in upper case, as stored; an unknown one changes nothing.
  void set(const std::string& name, std::string bytes) {
    for (auto& f : fields)
      if (f.first == name) f.second.bytes = std::move(bytes);
  }
};

TEST(Expression, KeysOfTheExpressionsInUse) {
  struct Case {
    const char* text;
    const char* key;
    int width;
  };
  // Widths come from parsing alone: tipoalb+entidad+factura+dtoi(fecha) gives 1+8+7+8 = 24, and
  // substr(cuenta,3) keeps 12-2 = 10. STR without a width uses 10 bytes and no decimals, so -2.50
  // becomes "-3" after 8 blanks. A negative SUBSTR start counts from the end, and a start beyond
  // the text gives blanks.
  const Case cases[] = {
      {"tipoalb+serie+str(numalb,6)", "2A    42", 8},
      {"TIPOALB+SERIE+STR(NUMALB,6)", "2A    42", 8},
      {"substr(cuenta,1,s_maxnivel)", "4300012", 7},
      {"UPPER(DESCRIP)", "TORNILLO \x85", 10},
      {"str(numero,2)", " 7", 2},
      {"tipoalb+entidad+factura+dtoi(fecha)", "24300012 F00000719970131", 24},
      {"fecha", "19970131", 8},
      {"nofecha", "        ", 8},
      {"dtos(nofecha)+'x'", "        x", 9},
      {"serie+''+\"\"+serie", "AA", 2},
      {"'ab'+\"cd\"", "abcd", 4},
      {"str(precio,8,2)", "   -2.50", 8},
      {"str(precio)", "        -3", 10},
      {"str(numalb+1,4)", "  43", 4},
      {"str(numalb-50,3)", " -8", 3},
      {"str(12345,3)", "***", 3},
      {"numalb", "    42", 6},
      {"precio", "   -2.50", 8},
      {"substr(cuenta,3)", "000123    ", 10},
      {"substr(cuenta,20,2)", "  ", 2},
      {"substr('abc',-2)", "bc", 2},
      {"( tipoalb + serie )", "2A", 2},
      {"pagado", "T", 1},
      {"s_nombre+serie", "abcA", 4},
      {"dtoi(fecha+1)", "19970201", 8},
  };
  FakeScope scope;
  // One buffer serves every case, so a key left over from a longer case must not show in a shorter
  // one.
  std::string key;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Expression e = Expression::parse(c.text, scope);
    EXPECT_EQ(e.width(), c.width);
    e.key(scope, key);
    EXPECT_EQ(key, c.key);
  }
}

TEST(Expression, ValuesAndFieldsUsed) {
  FakeScope scope;
  const Expression e = Expression::parse("tipoalb+serie+str(numalb,6)", scope);
  EXPECT_EQ(e.type(), Type::kText);
  EXPECT_EQ(e.eval(scope), base::Value("2A    42"));
  EXPECT_TRUE(e.uses_field(2));
  EXPECT_FALSE(e.uses_field(3));
  EXPECT_EQ(Expression::parse("fecha", scope).eval(scope), base::Value(base::make_date(1997, 1, 31)));
  EXPECT_EQ(Expression::parse("nofecha", scope).eval(scope), base::Value(base::Date{}));
  EXPECT_EQ(Expression::parse("precio", scope).eval(scope), base::Value(-2.5));
  EXPECT_EQ(Expression::parse("substr(cuenta,1,s_maxnivel)", scope).eval(scope), base::Value("4300012"));

  // The expression follows the record it is evaluated on.
  std::string key;
  // Parsed before the record changes. 2026 is not a leap year, so the date gives 8 blanks, and the
  // blank number gives 0 right-aligned in 6 bytes: 13 blanks and "0".
  const Expression f = Expression::parse("dtoi(fecha)+str(numalb,6)", scope);
  scope.set("FECHA", "20260229");  // not a date: blank
  scope.set("NUMALB", "      ");   // blank: 0
  f.key(scope, key);
  EXPECT_EQ(key, "             0");
}

TEST(Expression, ErrorsNameTheExpression) {
  const char* bad[] = {
      "tipoalb+nosuch",   // unknown name
      "nosuch(fecha)",    // unknown function
      "tipoalb+numalb",   // text + number
      "str(serie,2)",     // STR of a text
      "upper(numalb)",    // UPPER of a number
      "dtoi(serie)",      // DTOI of a text
      "substr(cuenta)",   // too few arguments
      "str(numalb,6",     // ")" missing
      "'abc",             // unterminated text
      "tipoalb serie",    // two operands
      "",                 // nothing
      "notas",            // memo field
      "str(numalb,numero)",  // width depends on the record
  };
  FakeScope scope;
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    try {
      (void)Expression::parse(text, scope);
      ADD_FAILURE() << "accepted";
    } catch (const base::RuntimeError& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + std::string(text) + "\""), std::string::npos)
          << e.what();
    }
  }
}

TEST(Expression, VariableChangingTypeIsReportedWhenEvaluated) {
  FakeScope scope;
  const Expression e = Expression::parse("s_nombre+serie", scope);
  // Parsing accepted text + text; the variable is now a number under the same id, so only
  // evaluation can notice.
  scope.vars["S_NOMBRE"] = base::Value(3);
  std::string key;
  EXPECT_THROW(e.key(scope, key), base::RuntimeError);
}

TEST(FormatNumber, RoundsHalfAwayFromZeroAndMarksOverflow) {
  struct Case {
    double n;
    int width, decimals;
    const char* out;
  };
  // 2.675 is stored slightly below its decimal value, yet must give 2.68. 99.995 rounds to 100.00,
  // six characters in a width of five, hence asterisks. -0.004 rounds to zero and loses its sign.
  const Case cases[] = {
      {42, 6, 0, "    42"},     {-42, 4, 0, " -42"},   {2.675, 6, 2, "  2.68"},
      {-2.5, 3, 0, " -3"},      {0.5, 4, 2, "0.50"},   {-0.004, 5, 2, " 0.00"},
      {123456, 5, 0, "*****"},  {99.995, 5, 2, "*****"}, {1e300, 4, 0, "****"},
      {0, 1, 0, "0"},           {-0.5, 5, 2, "-0.50"},
  };
  for (const Case& c : cases) {
    // Filled with "?" so that a byte format_number leaves unwritten shows up in the comparison.
    std::string out(static_cast<size_t>(c.width), '?');
    format_number(c.n, c.width, c.decimals, out.data());
    EXPECT_EQ(out, c.out) << c.n;
  }
  EXPECT_EQ(parse_number("  -12.50"), -12.5);
  EXPECT_EQ(parse_number("        "), 0);
  EXPECT_EQ(parse_number("****"), 0);
}

}  // namespace
}  // namespace expr
