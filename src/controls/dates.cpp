#include "controls/dates.h"

#include <cstdio>

#include "base/bytes.h"
#include "base/decimal.h"

namespace talven {
namespace date_detail {

ParsedDate parse_date_by_rule(std::string_view date8) {
  return {read_decimal_at(date8, 0, 2), read_decimal_at(date8, 2, 2), read_decimal_at(date8, 4, 4)};
}

int16_t day_number_by_rule(const ParsedDate& d) {
  // 365 a year from 1980 to year - 1, plus one for each leap year among them; none up to 1980.
  long days = d.year > 1980 ? days_before_year(d.year) : 0;
  // A month outside 1 to 12 would index beyond the table, so it adds nothing, while the day still
  // counts: day 1 of month 13 in 1981 gives 366 + 1 = 367.
  if (month_in_range(d.month)) days += days_before_month[is_leap_year(d.year) ? 1 : 0][d.month - 1];
  days += d.day;
  return wrap16(days);
}

int16_t days_between_by_rule(std::string_view first, std::string_view second) {
  return capped_day_difference(day_number(first), day_number(second));
}

}  // namespace date_detail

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
  put_two_digits(today.data() + 4, static_cast<unsigned>(month_number));
  copy_field(line, 8, std::span<char>(today.data() + 6, 2));
  if (today[6] == ' ') today[6] = '0';
  today[8] = '\0';
  return today;
}

}  // namespace talven
