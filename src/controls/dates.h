#pragma once
// RUM dates are 8 characters DDMMYYYY (day and month may have a leading space). Day numbers are
// 16-bit two's complement counts, day 1 being 1 January 1980.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/decimal.h"
#include "platform/clock.h"

namespace talven {

struct ParsedDate {
  long day = 0;
  long month = 0;
  long year = 0;
};

namespace date_detail {

inline constexpr int days_in_month[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

inline constexpr int days_before_month[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

constexpr bool month_in_range(long month) { return month >= 1 && month <= 12; }

// Leap years from year 1 up to and including `year` (year >= 1).
constexpr long leap_years_through(long year) { return year / 4 - year / 100 + year / 400; }

// Days from 1 January 1980 to 1 January of `year`, for a year after 1980.
constexpr long days_before_year(long year) {
  return 365 * (year - 1980) + leap_years_through(year - 1) - leap_years_through(1979);
}

// days_before_year for the years that dates nearly always have, 1980 to 2107, read from a table.
inline constexpr long first_tabled_year = 1980;
inline constexpr std::array<int32_t, 128> tabled_days_before_year = [] {
  std::array<int32_t, 128> days{};
  for (std::size_t i = 0; i < days.size(); ++i) {
    days[i] = static_cast<int32_t>(days_before_year(first_tabled_year + static_cast<long>(i)));
  }
  return days;
}();

// parse_date for a text that is not eight digits: each field by the decimal reading rule.
ParsedDate parse_date_by_rule(std::string_view date8);

}  // namespace date_detail

// Whether the eight characters at `text` are all digits, judged on the eight bytes at once: each
// byte must have the high half 3 (0x30 to 0x3F), and adding 6 to it must leave that half 3, which
// holds for a low half of at most 9. Once every high half is 3, the addition carries into no
// other byte.
inline bool eight_digits(const char* text) {
  constexpr uint64_t high_halves = 0xF0F0F0F0F0F0F0F0u;
  constexpr uint64_t threes = 0x3030303030303030u;
  constexpr uint64_t sixes = 0x0606060606060606u;
  uint64_t bytes = 0;
  std::memcpy(&bytes, text, 8);
  return (bytes & high_halves) == threes && ((bytes + sixes) & high_halves) == threes;
}

// Reads `date8` into `out` when its first eight characters are all digits, the form of nearly
// every date; false (and `out` untouched) otherwise.
inline bool parse_eight_digits(std::string_view date8, ParsedDate& out) {
  if (date8.size() < 8 || !eight_digits(date8.data())) return false;
  const auto digit = [date8](std::size_t i) { return static_cast<long>(date8[i] - '0'); };
  out = {digit(0) * 10 + digit(1), digit(2) * 10 + digit(3),
         ((digit(4) * 10 + digit(5)) * 10 + digit(6)) * 10 + digit(7)};
  return true;
}

// Day from characters 0-1, month from 2-3, year from 4-7, each by the decimal reading rule.
inline ParsedDate parse_date(std::string_view date8) {
  ParsedDate date;
  if (parse_eight_digits(date8, date)) return date;
  return date_detail::parse_date_by_rule(date8);
}

constexpr bool is_leap_year(long year) {
  // Every year divisible by 400 is divisible by 4: the test by 4 alone settles three years in four.
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

inline bool is_invalid_date(const ParsedDate& d) {
  if (!date_detail::month_in_range(d.month) || d.day < 1) return true;
  return d.day > date_detail::days_in_month[is_leap_year(d.year) ? 1 : 0][d.month - 1];
}
inline bool is_invalid_date(std::string_view date8) { return is_invalid_date(parse_date(date8)); }

// Whole-number day number wrapped to 16 bits; a month outside 1 to 12 counts 0 days before it,
// the day is added as parsed.
inline int16_t day_number(const ParsedDate& d) {
  using namespace date_detail;
  // 365 a year from 1980 to year - 1, plus one for each leap year among them; none up to 1980.
  long days = 0;
  const unsigned long tabled = static_cast<unsigned long>(d.year - first_tabled_year);
  if (tabled < tabled_days_before_year.size()) {
    days = tabled_days_before_year[tabled];
  } else if (d.year > 1980) {
    days = days_before_year(d.year);
  }
  if (month_in_range(d.month)) days += days_before_month[is_leap_year(d.year) ? 1 : 0][d.month - 1];
  days += d.day;
  return wrap16(days);
}
inline int16_t day_number(std::string_view date8) { return day_number(parse_date(date8)); }

// `second` - `first` (day numbers), wrapped to 16 bits, then 999 when above 999.
inline int16_t capped_day_difference(int16_t first, int16_t second) {
  const int16_t difference = wrap16(static_cast<long>(second) - first);
  return difference > 999 ? int16_t{999} : difference;
}

// day_number(second) - day_number(first), wrapped to 16 bits, then 999 when above 999.
int16_t days_between(std::string_view first, std::string_view second);

// YYYYMMDD from DDMMYYYY by moving characters, nothing validated.
std::array<char, 8> to_yyyymmdd(std::string_view date8);

// `today` (YYYYMMDD and a terminator) from the local time, through its 24-character text form.
std::array<char, 9> make_today(const LocalTime& now);

// make_today(now), formatted again only when `now` differs from the time of the previous call:
// the controls take the clock once per stay, and the clock moves once a minute at most.
std::array<char, 9> today_from(const LocalTime& now);

struct Age {
  int16_t years = 0;
  int16_t days = 0;
};

// The patient's age from the first RUM's entry date and date of birth.
Age compute_age(std::string_view entry_date, std::string_view birth_date);
inline Age compute_age(const ParsedDate& entry, const ParsedDate& birth) {
  Age age;
  age.days = 0;
  age.years = wrap16(entry.year - birth.year);
  if (age.years > 1) {
    if (entry.month < birth.month || (entry.month == birth.month && entry.day < birth.day)) {
      age.years = wrap16(age.years - 1);
    }
    return age;
  }
  age.days = capped_day_difference(day_number(birth), day_number(entry));
  if (age.days > 365) {
    age.days = 0;
  } else {
    age.years = 0;
  }
  return age;
}

}  // namespace talven
