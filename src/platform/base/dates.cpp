/*
 * Does calendar arithmetic on Julian day numbers and converts dates to and from text. make_date
 * turns year, month and day into a day number and rejects impossible dates, so the parsers and
 * month functions hand it their results unchecked and get the empty date on failure. split_date is
 * its inverse and feeds the formatters.
 */
#include "platform/base/dates.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace base {

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

Date make_date(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > days_in_month(year, month)) {
    return Date{};
  }
  // Gregorian calendar to Julian day number (Fliegel & Van Flandern).
  const int a = (14 - month) / 12;
  // The year is counted from March: January and February become months 10 and 11 of the year
  // before, which puts the leap day last.
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  // (153 * m + 2) / 5 is the number of days before month m, 31 for April (m = 1). 1 January 2000
  // has y = 6799 and m = 10 and gives 2451545.
  return Date{day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045};
}

Ymd split_date(Date d) {
  if (d.empty()) return {};
  const int a = d.jd + 32044;
  // b counts centuries, using the 146097 days of 400 years; e counts years within the century,
  // using the 1461 days of four; f is the day within the March-based year.
  const int b = (4 * a + 3) / 146097;
  const int c = a - 146097 * b / 4;
  const int e = (4 * c + 3) / 1461;
  const int f = c - 1461 * e / 4;
  const int m = (5 * f + 2) / 153;
  Ymd r;
  r.day = f - (153 * m + 2) / 5 + 1;
  // m / 10 is 1 only for January and February, which wrap to months 1 and 2 and move the year on
  // by one.
  r.month = m + 3 - 12 * (m / 10);
  r.year = 100 * b + e - 4800 + m / 10;
  return r;
}

std::string date_to_dtos(Date d) {
  if (d.empty()) return std::string(8, ' ');
  const Ymd ymd = split_date(d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", ymd.year, ymd.month, ymd.day);
  return buf;
}

Date dtos_to_date(std::string_view s) {
  if (s.size() < 8) return Date{};
  int v[8];
  for (int i = 0; i < 8; ++i) {
    // Blank dates leave here as the empty date; characters after the eighth are ignored.
    if (s[i] < '0' || s[i] > '9') return Date{};
    v[i] = s[i] - '0';
  }
  return make_date(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

int expand_two_digit_year(int yy, int current_year) {
  const int start = current_year - 50;  // first year of the window
  // For 2026 the window starts at 1976: 76 gives 1976 and stays, 75 gives 1975 and moves to 2075.
  int year = start - start % 100 + yy;
  if (year < start) year += 100;
  return year;
}

int current_year() { return split_date(today()).year; }

Date today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900 and tm_mon from 0.
  return make_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

}  // namespace base

namespace base {

std::string dtoc(Date d) {
  if (d.empty()) return "  -  -  ";
  const Ymd ymd = split_date(d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", ymd.day, ymd.month, ymd.year % 100);
  return buf;
}

Date ctod(std::string_view text, int current_year) {
  int parts[3] = {0, 0, 0};
  int lengths[3] = {0, 0, 0};
  int n = 0;
  for (std::size_t i = 0; i < text.size() && n < 3;) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // Digits past the fifth are counted but not added, so a long run cannot overflow the int.
      if (lengths[n] < 5) parts[n] = parts[n] * 10 + (text[i] - '0');
      ++lengths[n];
      ++i;
    }
    ++n;
  }
  // The year is limited by its digit count, so "097" passes and means the year 97, not a two-digit
  // year.
  if (n < 3 || lengths[2] > 4) return Date{};
  const int y = lengths[2] <= 2 ? expand_two_digit_year(parts[2], current_year) : parts[2];
  return make_date(y, parts[1], parts[0]);
}

Date ctod(std::string_view text) { return ctod(text, current_year()); }

int day(Date d) { return split_date(d).day; }
int month(Date d) { return split_date(d).month; }
int year(Date d) { return split_date(d).year; }

Date add_days(Date d, long days) {
  if (d.empty()) return d;
  const long first = make_date(1, 1, 1).jd;
  const long last = make_date(9999, 12, 31).jd;
  // Comparing the distance to each end, before adding, keeps a huge count of days from overflowing
  // the sum.
  if (days < first - d.jd || days > last - d.jd) return Date{};
  return Date{static_cast<int32_t>(d.jd + days)};
}

Date add_months(Date d, int months) {
  if (d.empty()) return d;
  const Ymd ymd = split_date(d);
  // Months are numbered from year 0, so 12 is January of year 1. 31-01-2024 plus one month is
  // 24289, which splits into 2024 and February, and the day is cut to 29.
  const long index = static_cast<long>(ymd.year) * 12 + (ymd.month - 1) + months;
  if (index < 12 || index > 9999L * 12 + 11) return Date{};
  const int y = static_cast<int>(index / 12);
  const int m = static_cast<int>(index % 12) + 1;
  return make_date(y, m, std::min(ymd.day, days_in_month(y, m)));
}

Date last_day_of_month(Date d) {
  if (d.empty()) return d;
  const Ymd ymd = split_date(d);
  return make_date(ymd.year, ymd.month, days_in_month(ymd.year, ymd.month));
}

std::string month_name(int month) {
  static constexpr const char* kNames[12] = {"Enero",  "Febrero", "Marzo",      "Abril",
                                             "Mayo",   "Junio",   "Julio",      "Agosto",
                                             "Septiembre", "Octubre", "Noviembre", "Diciembre"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

}  // namespace base
