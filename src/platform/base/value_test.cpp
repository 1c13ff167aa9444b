/*
 * Pins down Value through its public calls: the type letter and typed access, which values count
 * as empty, and how two values compare. The cases share no state. A type mismatch is expected to
 * throw RuntimeError instead of converting.
 */
#include "platform/base/value.h"

#include <gtest/gtest.h>

#include "platform/base/errors.h"

namespace base {
namespace {

TEST(ValueTest, TypesAndTypedAccess) {
  EXPECT_EQ(type_letter(Value().type()), 'U');
  EXPECT_EQ(type_letter(Value("x").type()), 'C');
  EXPECT_EQ(type_letter(Value(3).type()), 'N');
  EXPECT_EQ(type_letter(Value(make_date(1997, 1, 31)).type()), 'D');
  EXPECT_EQ(type_letter(Value(true).type()), 'L');
  EXPECT_EQ(Value(3).number(), 3.0);
  EXPECT_THROW(Value(3).text(), RuntimeError);
  EXPECT_THROW(Value("x").number(), RuntimeError);
  // These two accessors fall back to an empty text or zero on the wrong type, where text() and
  // number() throw.
  EXPECT_EQ(Value(3).text_or_empty(), "");
  EXPECT_EQ(Value("x").number_or_zero(), 0.0);
}

TEST(ValueTest, EmptyAndBlankValues) {
  EXPECT_TRUE(Value().empty());
  EXPECT_TRUE(Value("   ").empty());
  EXPECT_FALSE(Value(" a ").empty());
  EXPECT_TRUE(Value(0).empty());
  EXPECT_TRUE(Value(Date{}).empty());
  EXPECT_TRUE(Value(false).empty());
  for (auto t : {ValueType::kNil, ValueType::kText, ValueType::kNumber, ValueType::kDate,
                 ValueType::kLogical}) {
    const Value v = blank_value(t);
    EXPECT_EQ(v.type(), t);
    EXPECT_TRUE(v.empty());
  }
}

TEST(ValueTest, ComparisonFollowsTheTextRuleAndRefusesMixedTypes) {
  // The left text is compared only as far as the right one reaches, so operand order matters:
  // swapped, the same texts give -1.
  EXPECT_EQ(compare_values(Value("ABC"), Value("AB")), 0);
  EXPECT_EQ(compare_values_exact(Value("ABC"), Value("AB")), 1);
  EXPECT_EQ(compare_values(Value("AB"), Value("ABC")), -1);
  EXPECT_EQ(compare_values(Value(2), Value(10)), -1);
  EXPECT_EQ(compare_values(Value(make_date(1997, 1, 31)), Value(make_date(1997, 1, 30))), 1);
  EXPECT_EQ(compare_values(Value(false), Value(true)), -1);
  EXPECT_EQ(compare_values(Value(), Value()), 0);
  EXPECT_THROW(compare_values(Value(1), Value("1")), RuntimeError);
  // Both sides count as empty, yet differing types still throw.
  EXPECT_THROW(compare_values(Value(Date{}), Value(0)), RuntimeError);
}

}  // namespace
}  // namespace base
