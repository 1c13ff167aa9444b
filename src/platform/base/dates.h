#ifndef PLATFORM_BASE_DATES_H
#define PLATFORM_BASE_DATES_H

// Dates as day numbers.  Date{} (day 0) is the empty date, shown as "  -  -  ".
// Days count from the origin of the Julian day number, so that date - date gives days and
// date + n moves n days.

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

// "dd-mm-yy" as the system shows and types dates; the empty date gives "  -  -  ".
std::string dtoc(Date d);
// A typed or stored "dd-mm-yy" (or "dd-mm-yyyy") back to a date.  Day, month and year are
// the three runs of digits, separated by any other bytes; a year of one or two digits is read
// in the window of expand_two_digit_year, three or four digits as written.  Blanks, missing
// parts and impossible dates ("31-02-97") give the empty date.  Without `current_year` the
// system clock's year is used.
Date ctod(std::string_view text, int current_year);
Date ctod(std::string_view text);
// DTOS / the date keys: "YYYYMMDD", eight blanks for the empty date (same as date_to_dtos).
inline std::string dtos(Date d) { return date_to_dtos(d); }
inline std::string dtoi(Date d) { return date_to_dtos(d); }

// DAY, MONTH, YEAR; 0 for the empty date.
int day(Date d);
int month(Date d);
int year(Date d);

// date + n days; the empty date stays empty, and so does a result outside years 1..9999.
Date add_days(Date d, long days);
// The same day n months later (earlier for n < 0); a day the target month lacks becomes its
// last day (31-01 + 1 month = 28-02 or 29-02).  Empty stays empty.
Date add_months(Date d, int months);
// The last day of the date's month; empty stays empty.
Date last_day_of_month(Date d);

// The Spanish name of month 1..12 ("Enero" ... "Diciembre"); "" for anything else.
std::string month_name(int month);

// The two-digit-year window: a two-digit year yy is read inside the hundred years that
// begin 50 years before `current_year` (in 2026: 76..99 -> 1976..1999, 00..75 -> 2000..2075).
int expand_two_digit_year(int yy, int current_year);
// The current year of the system clock.
int current_year();
// Today's date from the system clock (local time).
Date today();

}  // namespace base

#endif
