/*
 * Checks how dates are built, shown, read back and moved, against known dates and by round trips
 * between the functions. make_date answers an impossible day, month or year with an empty date,
 * and the later tests expect that emptiness to carry through text, keys and arithmetic. Reading a
 * two-digit year depends on the current year, which the table of cases passes in so that its
 * results do not change with the clock. The tests share no state and can run in any order.
 */
#include "platform/base/dates.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(DatesTest, DayNumbersRoundTripAndCountDays) {
  EXPECT_EQ(make_date(2000, 1, 1).jd, 2451545);
  EXPECT_EQ(make_date(1997, 3, 1).jd - make_date(1997, 2, 28).jd, 1);
  EXPECT_EQ(make_date(1996, 3, 1).jd - make_date(1996, 2, 28).jd, 2);
  // The range takes in 1900 and 2100, century years without a 29 February, and 2000, which has
  // one. ASSERT stops at the first bad day, so a wrong leap rule does not print thousands of
  // failures.
  for (Date d = make_date(1899, 12, 25); d < make_date(2101, 1, 5); d = add_days(d, 1)) {
    const Ymd ymd = split_date(d);
    ASSERT_EQ(make_date(ymd.year, ymd.month, ymd.day), d) << d.jd;
  }
  EXPECT_TRUE(make_date(1997, 2, 29).empty());
  EXPECT_FALSE(make_date(2000, 2, 29).empty());
  EXPECT_TRUE(make_date(1900, 2, 29).empty());
  EXPECT_TRUE(make_date(1997, 13, 1).empty());
  EXPECT_TRUE(make_date(0, 1, 1).empty());
  EXPECT_TRUE(make_date(1997, 4, 31).empty());
}

TEST(DatesTest, DtocShowsDayMonthTwoDigitYear) {
  EXPECT_EQ(dtoc(make_date(1997, 1, 31)), "31-01-97");
  EXPECT_EQ(dtoc(make_date(2005, 12, 1)), "01-12-05");
  EXPECT_EQ(dtoc(Date{}), "  -  -  ");
}

// The window runs from fifty years before the current year to forty-nine after it: for 2026 that
// is 1976 to 2075, so 76 reads as 1976 and 75 as 2075.
TEST(DatesTest, CtodReadsTwoDigitYearsInTheWindowOfTheCurrentYear) {
  struct Case {
    const char* text;
    int current_year;
    int year, month, day;  // 0 = empty date
  };
  const Case cases[] = {
      {"31-01-97", 2026, 1997, 1, 31},
      {"01-01-76", 2026, 1976, 1, 1},   // first year of the window
      {"31-12-75", 2026, 2075, 12, 31},  // last year of the window
      {"15-06-00", 2026, 2000, 6, 15},
      {"15-06-26", 2026, 2026, 6, 15},
      {"15-06-76", 2027, 2076, 6, 15},  // the window moves with the year
      {"15-06-77", 2027, 1977, 6, 15},
      {"15-06-50", 2000, 1950, 6, 15},
      {"15-06-49", 2000, 2049, 6, 15},
      {"29-02-00", 2026, 2000, 2, 29},
      {"31-01-1997", 2026, 1997, 1, 31},  // four digits as written
      {"31-01-2080", 2026, 2080, 1, 31},
      {" 1- 2-03", 2026, 2003, 2, 1},
      {"1/2/3", 2026, 2003, 2, 1},
      {"31-02-97", 2026, 0, 0, 0},  // impossible dates
      {"29-02-97", 2026, 0, 0, 0},
      {"00-01-97", 2026, 0, 0, 0},
      {"15-13-97", 2026, 0, 0, 0},
      {"  -  -  ", 2026, 0, 0, 0},
      {"", 2026, 0, 0, 0},
      {"15-06", 2026, 0, 0, 0},
      {"abc", 2026, 0, 0, 0},
      {"15-06-12345", 2026, 0, 0, 0},
      {"99999999999-06-97", 2026, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const Date d = ctod(c.text, c.current_year);
    // Year 0 can mark an expected empty date because make_date rejects that year, so no valid case
    // needs it.
    if (c.year == 0) {
      EXPECT_TRUE(d.empty()) << c.text;
    } else {
      EXPECT_EQ(d, make_date(c.year, c.month, c.day)) << c.text << " in " << c.current_year;
    }
  }
}

TEST(DatesTest, CtodOfDtocGivesTheDateBackInsideTheWindow) {
  const int now = current_year();
  // These hundred years hold each two-digit ending exactly once, so dtoc loses nothing inside
  // them, and 28 February exists in all of them.
  for (int y = now - 50; y < now + 50; ++y) {
    const Date d = make_date(y, 2, 28);
    EXPECT_EQ(ctod(dtoc(d)), d) << y;
  }
}

TEST(DatesTest, ExpandTwoDigitYear) {
  EXPECT_EQ(expand_two_digit_year(76, 2026), 1976);
  EXPECT_EQ(expand_two_digit_year(75, 2026), 2075);
  EXPECT_EQ(expand_two_digit_year(0, 2026), 2000);
  EXPECT_EQ(expand_two_digit_year(99, 2026), 1999);
  EXPECT_EQ(expand_two_digit_year(0, 2050), 2000);
  EXPECT_EQ(expand_two_digit_year(99, 2050), 2099);
  // For 2051 the window starts at 2001, so 00 can no longer mean 2000 and moves on to 2100.
  EXPECT_EQ(expand_two_digit_year(0, 2051), 2100);
}

TEST(DatesTest, StoredAndKeyForms) {
  EXPECT_EQ(dtos(make_date(1997, 1, 31)), "19970131");
  EXPECT_EQ(dtoi(make_date(1997, 1, 31)), "19970131");
  EXPECT_EQ(dtoi(Date{}), "        ");
  EXPECT_EQ(dtos_to_date("19970131"), make_date(1997, 1, 31));
  EXPECT_TRUE(dtos_to_date("        ").empty());
  EXPECT_TRUE(dtos_to_date("19970231").empty());
  EXPECT_TRUE(dtos_to_date("1997").empty());
}

TEST(DatesTest, PartsAndArithmetic) {
  const Date d = make_date(1997, 1, 31);
  EXPECT_EQ(day(d), 31);
  EXPECT_EQ(month(d), 1);
  EXPECT_EQ(year(d), 1997);
  EXPECT_EQ(day(Date{}), 0);
  EXPECT_EQ(year(Date{}), 0);

  EXPECT_EQ(add_days(d, 1), make_date(1997, 2, 1));
  EXPECT_EQ(add_days(d, -31), make_date(1996, 12, 31));
  EXPECT_EQ(add_days(make_date(1996, 2, 28), 1), make_date(1996, 2, 29));
  EXPECT_TRUE(add_days(Date{}, 5).empty());
  EXPECT_TRUE(add_days(make_date(9999, 12, 31), 1).empty());
  // A day count far outside the calendar, in either direction, must end as the empty date and not
  // as a wrapped day number.
  EXPECT_TRUE(add_days(d, 1L << 40).empty());
  EXPECT_TRUE(add_days(d, -(1L << 40)).empty());

  // A day that the target month lacks is cut to that month's last day: 31 January plus one month
  // is 28 February, or 29 in 1996.
  EXPECT_EQ(add_months(d, 1), make_date(1997, 2, 28));
  EXPECT_EQ(add_months(make_date(1996, 1, 31), 1), make_date(1996, 2, 29));
  EXPECT_EQ(add_months(d, 3), make_date(1997, 4, 30));
  EXPECT_EQ(add_months(d, 11), make_date(1997, 12, 31));
  EXPECT_EQ(add_months(d, 12), make_date(1998, 1, 31));
  EXPECT_EQ(add_months(d, -2), make_date(1996, 11, 30));
  // Fifteen months back from March 1997 crosses two year boundaries, so borrowing from the year
  // has to work more than once.
  EXPECT_EQ(add_months(make_date(1997, 3, 15), -15), make_date(1995, 12, 15));
  EXPECT_TRUE(add_months(Date{}, 1).empty());
  EXPECT_TRUE(add_months(make_date(9999, 12, 1), 1).empty());
  EXPECT_TRUE(add_months(make_date(1, 1, 1), -1).empty());

  EXPECT_EQ(last_day_of_month(make_date(1997, 2, 3)), make_date(1997, 2, 28));
  EXPECT_EQ(last_day_of_month(make_date(2000, 2, 3)), make_date(2000, 2, 29));
  EXPECT_EQ(last_day_of_month(make_date(1997, 12, 31)), make_date(1997, 12, 31));
  EXPECT_TRUE(last_day_of_month(Date{}).empty());
}

TEST(DatesTest, MonthNames) {
  const char* names[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                         "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(month_name(m), names[m - 1]);
  EXPECT_EQ(month_name(0), "");
  EXPECT_EQ(month_name(13), "");
  EXPECT_EQ(month_name(-1), "");
}

}  // namespace
}  // namespace base
