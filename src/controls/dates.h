#pragma once
// RUM dates are 8 characters DDMMYYYY (day and month may have a leading space). Day numbers are
// 16-bit two's complement counts, day 1 being 1 January 1980.
#include <array>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "base/decimal.h"
#include "platform/clock.h"

namespace talven {

// Filled by the readings below; a ParsedDate{} is all zeros. The members have no initializers,
// so that a reading about to fill one does not clear it first.
struct ParsedDate {
  long day;
  long month;
  long year;
};

constexpr bool is_leap_year(long year) {
  // Every year divisible by 400 is divisible by 4: the test by 4 alone settles three years in four.
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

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

// For the tabled years, the day number of the day before the first of every month: entry
// [y][m - 1] for the year first_tabled_year + y, to which the day is added.
inline constexpr std::array<std::array<int32_t, 12>, 128> tabled_days_before_month = [] {
  std::array<std::array<int32_t, 12>, 128> days{};
  for (std::size_t y = 0; y < days.size(); ++y) {
    const int leap = is_leap_year(first_tabled_year + static_cast<long>(y)) ? 1 : 0;
    for (std::size_t m = 0; m < 12; ++m) {
      days[y][m] = tabled_days_before_year[y] + days_before_month[leap][m];
    }
  }
  return days;
}();

// day_number for a date whose year or month the table does not hold (dates.cpp).
int16_t day_number_by_rule(const ParsedDate& d);

// days_between for two dates that are not both eight digits (dates.cpp).
int16_t days_between_by_rule(std::string_view first, std::string_view second);

// parse_date for a text that is not eight digits: each field by the decimal reading rule.
ParsedDate parse_date_by_rule(std::string_view date8);

// The year of the pairs of two digits that date_of_digit_values forms: pair 2 times 100 plus
// pair 3, by one multiplication. With pair 2 in bits 0-7 and pair 3 in bits 16-23, multiplying
// by 100 * 2^16 + 1 puts 100 * pair 2 + pair 3 (at most 9999) in bits 16-31, and below them
// pair 2 alone, which carries nothing into them.
inline unsigned long year_of_pairs(uint64_t pairs) {
  const uint64_t halves = (pairs >> 32) & 0x00FF00FFu;
  return static_cast<unsigned long>(((halves * 0x00640001u) >> 16) & 0xFFFFu);
}

// The date of the digit values `values` (the bytes of eight digits, '0' taken from each). Ten
// times the values plus the values moved down by one puts in byte 2k the two-digit number of
// characters 2k and 2k + 1 (at most 99: nothing carries).
inline ParsedDate date_of_digit_values(uint64_t values) {
  const uint64_t pairs = values * 10 + (values >> 8);
  const auto pair = [pairs](int k) { return static_cast<long>((pairs >> (16 * k)) & 0xFFu); };
  return {pair(0), pair(1), static_cast<long>(year_of_pairs(pairs))};
}

}  // namespace date_detail

// Reads `date8` into `out` when its first eight characters are all digits, the form of nearly
// every date; false (and `out` untouched) otherwise. The digit values serve both the test and
// the reading.
inline bool parse_eight_digits(std::string_view date8, ParsedDate& out) {
  if (date8.size() < 8) return false;
  const uint64_t values = digit_values<8>(date8.data());
  if (non_digit_marks(values) != 0) return false;
  out = date_detail::date_of_digit_values(values);
  return true;
}

// Day from characters 0-1, month from 2-3, year from 4-7, each by the decimal reading rule.
inline ParsedDate parse_date(std::string_view date8) {
  ParsedDate date;
  if (parse_eight_digits(date8, date)) return date;
  return date_detail::parse_date_by_rule(date8);
}

inline bool is_invalid_date(const ParsedDate& d) {
  // Every month has the days 1 to 28 (a month or a day below 1 is very large once taken as
  // unsigned): a month from 1 to 12 with such a day is a date, judged by one branch. Only
  // another month or day needs a closer look, a later day the month's length and the year's.
  const bool common = (static_cast<unsigned long>(d.month - 1) < 12) &
                      (static_cast<unsigned long>(d.day - 1) < 28);
  if (common) return false;
  if (!date_detail::month_in_range(d.month)) return true;
  return d.day < 1 || d.day > date_detail::days_in_month[is_leap_year(d.year) ? 1 : 0][d.month - 1];
}

// Whole-number day number wrapped to 16 bits; a month outside 1 to 12 counts 0 days before it,
// the day is added as parsed. The years 1980 to 2107 and their months are read from a table.
inline int16_t day_number(const ParsedDate& d) {
  const unsigned long tabled = static_cast<unsigned long>(d.year - date_detail::first_tabled_year);
  const unsigned long month = static_cast<unsigned long>(d.month - 1);
  if (tabled < date_detail::tabled_days_before_month.size() && month < 12) {
    return wrap16(date_detail::tabled_days_before_month[tabled][month] + d.day);
  }
  return date_detail::day_number_by_rule(d);
}
inline int16_t day_number(std::string_view date8) { return day_number(parse_date(date8)); }

// A difference of day numbers already wrapped to 16 bits, 999 when above 999.
inline int16_t capped_day_count(int16_t difference) {
  return difference > 999 ? int16_t{999} : difference;
}

// `second` - `first` (day numbers), wrapped to 16 bits, then 999 when above 999.
inline int16_t capped_day_difference(int16_t first, int16_t second) {
  return capped_day_count(wrap16(static_cast<long>(second) - first));
}

namespace date_detail {

// Whether the two words (load_eight) are both eight digits, judged together.
inline bool both_eight_digits(uint64_t first, uint64_t second) {
  return (non_digit_marks(first ^ zero_digits) | non_digit_marks(second ^ zero_digits)) == 0;
}

// day_number of the eight digits in `bytes`, into `days` before the 16-bit wrap, when their year
// is tabled and their month is 1 to 12; false otherwise. The pairs are those of
// date_of_digit_values.
inline bool tabled_day_number(uint64_t bytes, long& days) {
  const uint64_t digits = bytes ^ zero_digits;
  const uint64_t pairs = digits * 10 + (digits >> 8);
  const auto pair = [pairs](int k) {
    return static_cast<unsigned long>((pairs >> (16 * k)) & 0xFFu);
  };
  const unsigned long year = year_of_pairs(pairs);
  const unsigned long tabled = year - static_cast<unsigned long>(first_tabled_year);
  const unsigned long month = pair(1) - 1;
  if (tabled >= tabled_days_before_month.size() || month >= 12) return false;
  days = tabled_days_before_month[tabled][month] + static_cast<long>(pair(0));
  return true;
}

}  // namespace date_detail

// day_number(second) - day_number(first), wrapped to 16 bits, then 999 when above 999. Two
// dates of eight digits in the tabled years, the form of nearly every pair, are counted here;
// others in dates.cpp.
inline int16_t days_between(std::string_view first, std::string_view second) {
  using namespace date_detail;
  if (first.size() >= 8 && second.size() >= 8) {
    const uint64_t first_bytes = load_eight(first.data());
    const uint64_t second_bytes = load_eight(second.data());
    long first_days = 0;
    long second_days = 0;
    if (both_eight_digits(first_bytes, second_bytes) &&
        tabled_day_number(first_bytes, first_days) &&
        tabled_day_number(second_bytes, second_days)) {
      return capped_day_difference(wrap16(first_days), wrap16(second_days));
    }
  }
  return days_between_by_rule(first, second);
}

// `today` (YYYYMMDD and a terminator) from the local time, through its 24-character text form.
std::array<char, 9> make_today(const LocalTime& now);

struct Age {
  int16_t years = 0;
  int16_t days = 0;
};

// The patient's age from the first RUM's entry date and date of birth, as read. Years more than
// 1 apart: the whole years that the entry date reached, and 0 days. Otherwise the days from
// birth to entry (capped_day_difference): at most 365 of them give 0 years and those days; more
// give the years apart and 0 days.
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
