#include "controls/dates.h"

#include <cstdio>

#include "base/decimal.h"

namespace talven {
namespace {

constexpr int days_in_month[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

constexpr int days_before_month[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

bool month_in_range(long month) { return month >= 1 && month <= 12; }

// Leap years from year 1 up to and including `year` (year >= 1).
long leap_years_through(long year) { return year / 4 - year / 100 + year / 400; }

}  // namespace

ParsedDate parse_date(std::string_view date8) {
  // Eight digits, the form of nearly every date, read directly; any other text by the rule.
  if (date8.size() >= 8) {
    std::array<long, 8> digits{};
    bool all_digits = true;
    for (std::size_t i = 0; i < 8 && all_digits; ++i) {
      const unsigned value = static_cast<unsigned char>(date8[i]) - unsigned{'0'};
      all_digits = value <= 9;
      digits[i] = value;
    }
    if (all_digits) {
      return {digits[0] * 10 + digits[1], digits[2] * 10 + digits[3],
              ((digits[4] * 10 + digits[5]) * 10 + digits[6]) * 10 + digits[7]};
    }
  }
  return {read_decimal_at(date8, 0, 2), read_decimal_at(date8, 2, 2), read_decimal_at(date8, 4, 4)};
}

bool is_leap_year(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool is_invalid_date(std::string_view date8) { return is_invalid_date(parse_date(date8)); }

bool is_invalid_date(const ParsedDate& d) {
  if (!month_in_range(d.month) || d.day < 1) return true;
  return d.day > days_in_month[is_leap_year(d.year) ? 1 : 0][d.month - 1];
}

int16_t day_number(std::string_view date8) { return day_number(parse_date(date8)); }

int16_t day_number(const ParsedDate& d) {
  long days = 0;
  if (d.year > 1980) {
    // 365 a year from 1980 to year - 1, plus one for each leap year among them.
    days = 365 * (d.year - 1980) + leap_years_through(d.year - 1) - leap_years_through(1979);
  }
  if (month_in_range(d.month)) days += days_before_month[is_leap_year(d.year) ? 1 : 0][d.month - 1];
  days += d.day;
  return wrap16(days);
}

namespace {

int16_t capped_difference(int16_t first, int16_t second) {
  const int16_t difference = wrap16(static_cast<long>(second) - first);
  return difference > 999 ? int16_t{999} : difference;
}

}  // namespace

int16_t days_between(std::string_view first, std::string_view second) {
  return capped_difference(day_number(first), day_number(second));
}

std::array<char, 8> to_yyyymmdd(std::string_view date8) {
  std::array<char, 8> out{};
  copy_field(date8, 4, std::span<char>(out.data(), 4));
  copy_field(date8, 2, std::span<char>(out.data() + 4, 2));
  copy_field(date8, 0, std::span<char>(out.data() + 6, 2));
  return out;
}

std::array<char, 9> make_today(const LocalTime& now) {
  static constexpr const char* weekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The standard 24-character text of a date and time: "Www Mmm dd hh:mm:ss yyyy".
  char text[96];
  const char* weekday = now.weekday >= 0 && now.weekday < 7 ? weekdays[now.weekday] : "???";
  const char* month = now.month >= 1 && now.month <= 12 ? months[now.month - 1] : "???";
  const int written = std::snprintf(text, sizeof text, "%.3s %.3s %2d %.2d:%.2d:%.2d %d", weekday,
                                    month, now.day, now.hour, now.minute, now.second, now.year);
  const std::string_view line(text, written > 0 ? static_cast<std::size_t>(written) : 0);

  // Read back as the text form gives it: year at 20-23, month name at 4-6, day at 8-9.
  int month_number = 0;
  for (int m = 0; m < 12; ++m) {
    if (field_equals(line, 4, months[m])) {
      month_number = m + 1;
      break;
    }
  }
  std::array<char, 9> today{};
  copy_field(line, 20, std::span<char>(today.data(), 4));
  today[4] = static_cast<char>('0' + month_number / 10);
  today[5] = static_cast<char>('0' + month_number % 10);
  copy_field(line, 8, std::span<char>(today.data() + 6, 2));
  if (today[6] == ' ') today[6] = '0';
  today[8] = '\0';
  return today;
}

std::array<char, 9> today_from(const LocalTime& now) {
  struct Cache {
    bool filled = false;
    LocalTime time;
    std::array<char, 9> today{};
  };
  thread_local Cache cache;
  const LocalTime& t = cache.time;
  const bool same = cache.filled && t.year == now.year && t.month == now.month &&
                    t.day == now.day && t.hour == now.hour && t.minute == now.minute &&
                    t.second == now.second && t.weekday == now.weekday;
  if (!same) {
    cache.today = make_today(now);
    cache.time = now;
    cache.filled = true;
  }
  return cache.today;
}

Age compute_age(std::string_view entry_date, std::string_view birth_date) {
  return compute_age(parse_date(entry_date), parse_date(birth_date));
}

Age compute_age(const ParsedDate& entry, const ParsedDate& birth) {
  Age age;
  age.days = 0;
  age.years = wrap16(entry.year - birth.year);
  if (age.years > 1) {
    if (entry.month < birth.month || (entry.month == birth.month && entry.day < birth.day)) {
      age.years = wrap16(age.years - 1);
    }
    return age;
  }
  age.days = capped_difference(day_number(birth), day_number(entry));
  if (age.days > 365) {
    age.days = 0;
  } else {
    age.years = 0;
  }
  return age;
}

}  // namespace talven
