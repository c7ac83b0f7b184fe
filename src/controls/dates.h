#pragma once
// RUM dates are 8 characters DDMMYYYY (day and month may have a leading space). Day numbers are
// 16-bit two's complement counts, day 1 being 1 January 1980.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/clock.h"

namespace talven {

struct ParsedDate {
  long day = 0;
  long month = 0;
  long year = 0;
};

// Day from characters 0-1, month from 2-3, year from 4-7, each by the decimal reading rule.
ParsedDate parse_date(std::string_view date8);

bool is_leap_year(long year);
bool is_invalid_date(std::string_view date8);
bool is_invalid_date(const ParsedDate& date);

// Whole-number day number wrapped to 16 bits; a month outside 1 to 12 counts 0 days before it,
// the day is added as parsed.
int16_t day_number(std::string_view date8);
int16_t day_number(const ParsedDate& date);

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
Age compute_age(const ParsedDate& entry_date, const ParsedDate& birth_date);

}  // namespace talven
