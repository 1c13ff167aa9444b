#ifndef PLATFORM_BASE_DATES_H
#define PLATFORM_BASE_DATES_H

// Dates as day numbers.  Date{} (day 0) is the empty date, shown as "  -  -  ".
// Days count from the same origin as the old run time's date arithmetic: the Julian day
// number, so that date - date gives days and date + n moves n days.

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

struct Date {
  int32_t jd = 0;  // Julian day number; 0 = empty date
  constexpr bool empty() const { return jd == 0; }
  friend constexpr bool operator==(Date, Date) = default;
  friend constexpr auto operator<=>(Date, Date) = default;
};

struct Ymd {
  int year = 0;
  int month = 0;
  int day = 0;
};

// A valid calendar date (year 1..9999) to its day number; Date{} when invalid.
Date make_date(int year, int month, int day);
// Day number to year, month, day; all zero for the empty date.
Ymd split_date(Date d);
bool is_leap_year(int year);
int days_in_month(int year, int month);

// "YYYYMMDD" as stored in tables; blanks (or anything not a valid date) give the empty date,
// and the empty date gives 8 blanks.
std::string date_to_dtos(Date d);
Date dtos_to_date(std::string_view yyyymmdd);

// The two-digit-year window: a two-digit year yy is read inside the hundred years that
// begin 50 years before `current_year` (in 2026: 76..99 -> 1976..1999, 00..75 -> 2000..2075).
int expand_two_digit_year(int yy, int current_year);
// The current year of the system clock.
int current_year();
// Today's date from the system clock (local time).
Date today();

}  // namespace base

#endif
