/*
 * Reads local time either from TALVEN_NOW or from the system clock. A fixed text goes through one
 * strict parser, which both the setting check and the RunClock constructor use, so a text reported
 * as invalid is never taken as a run's time. On POSIX systems, the system path reuses the caller's
 * last conversion while the second stays the same.
 */
#include "platform/clock.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#endif

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace talven {
namespace {

// Reads exactly `count` characters with no end check, so the caller must have checked the length
// first. `value` is overwritten even when the result is false.
bool parse_digits(const char* text, int count, int& value) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Day of the week of a Gregorian date, 0 = Sunday (Sakamoto's method).
int weekday_of(int year, int month, int day) {
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year. 2024-01-01 gives 2023 + 505 - 20 + 5 + 0 + 1 = 2514, and 2514 % 7 = 1, a
  // Monday.
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

bool parse_fixed_time(const char* text, LocalTime& out) {
  if (text == nullptr || std::strlen(text) != 16) return false;
  LocalTime t;
  if (!parse_digits(text, 4, t.year) || text[4] != '-' || !parse_digits(text + 5, 2, t.month) ||
      text[7] != '-' || !parse_digits(text + 8, 2, t.day) || text[10] != ' ' ||
      !parse_digits(text + 11, 2, t.hour) || text[13] != ':' ||
      !parse_digits(text + 14, 2, t.minute)) {
    return false;
  }
  // The month range is tested before days_in_month, which indexes its table with month - 1.
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > days_in_month(t.year, t.month) || t.hour > 23 || t.minute > 59) {
    return false;
  }
  t.second = 0;
  t.weekday = weekday_of(t.year, t.month, t.day);
  out = t;
  return true;
}

const char* fixed_time_text() {
  const char* text = std::getenv("TALVEN_NOW");
  return text != nullptr && *text != '\0' ? text : nullptr;
}

}  // namespace

FixedTimeSetting fixed_time_setting(const char** text) {
  const char* value = fixed_time_text();
  if (text != nullptr) *text = value;
  if (value == nullptr) return FixedTimeSetting::unset;
  LocalTime ignored;
  return parse_fixed_time(value, ignored) ? FixedTimeSetting::valid : FixedTimeSetting::invalid;
}

LocalTime system_local_time(LastLocalTime& last) {
  LocalTime result;
#ifdef _WIN32
  (void)last;  // GetLocalTime converts nothing that a reading could keep
  SYSTEMTIME parts{};
  GetLocalTime(&parts);
  result.year = parts.wYear;
  result.month = parts.wMonth;
  result.day = parts.wDay;
  result.hour = parts.wHour;
  result.minute = parts.wMinute;
  result.second = parts.wSecond;
  result.weekday = parts.wDayOfWeek;
  return result;
#else
  const std::time_t now = std::time(nullptr);
  if (last.kept && last.second == static_cast<long long>(now)) return last.time;
  std::tm parts{};
  // A failed conversion gives the default LocalTime and leaves `last` as it was, so the next call
  // tries again.
  if (localtime_r(&now, &parts) == nullptr) return result;
  result.year = parts.tm_year + 1900;
  result.month = parts.tm_mon + 1;
  result.day = parts.tm_mday;
  result.hour = parts.tm_hour;
  result.minute = parts.tm_min;
  result.second = parts.tm_sec;
  result.weekday = parts.tm_wday;
  last = {true, static_cast<long long>(now), result};
  return result;
#endif
}

LocalTime current_local_time() { return RunClock().now(); }

RunClock::RunClock() { fixed_ = parse_fixed_time(fixed_time_text(), fixed_time_); }

}  // namespace talven
