#include "controls/dates.h"

#include <gtest/gtest.h>

#include <string>

namespace talven {
namespace {

TEST(Dates, CalendarValidity) {
  struct Case {
    std::string_view date;
    bool invalid;
  };
  const Case cases[] = {
      {"29022000", false}, {"29022004", false}, {"29021900", true},  {"29022001", true},
      {"31042001", true},  {"30042001", false}, {"00052001", true},  {"15132001", true},
      {"15002001", true},  {" 5 31999", false}, {"31121999", false}, {"32121999", true},
      {"        ", true},  {"-1012000", true},  {"01019999", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_invalid_date(parse_date(c.date)), c.invalid) << c.date;
}

TEST(Dates, DayNumbersCountFromTheFirstOf1980In16Bits) {
  struct Case {
    std::string_view date;
    int16_t number;
  };
  const Case cases[] = {
      {"01011980", 1},         {"31121980", 366},    {"01031981", 426}, {"05031999", 7004},
      {" 5 31999", 7004},      {"01011970", 1},  // years up to 1980 count no year
      {"01131990", 3653 + 1},                    // a month outside 1 to 12 counts 0 days before it
      {"40011990", 3653 + 40},                   // the day is added as parsed
      {"31082069", 32751},     {"31122069", -32663},  // 32873 wrapped to 16 bits
      {"01012070", -32662},
  };
  for (const Case& c : cases) EXPECT_EQ(day_number(c.date), c.number) << c.date;
}

// Day numbers of 1 January and 31 December of every year around the years that are read from a
// table (1980 to 2107), against a count of the lengths of the years before.
TEST(Dates, DayNumbersOfYearEndsFollowTheLengthsOfTheYears) {
  long days_before = 0;  // from 1 January 1980 to 1 January of `year`
  for (long year = 1980; year <= 2112; ++year) {
    const std::string digits = std::to_string(year);
    const long length = is_leap_year(year) ? 366 : 365;
    EXPECT_EQ(day_number("0101" + digits), wrap16(days_before + 1)) << year;
    EXPECT_EQ(day_number("3112" + digits), wrap16(days_before + length)) << year;
    long days_before_month = 0;  // from 1 January to the first of `month`
    for (int month = 1; month <= 12; ++month) {
      const std::string first =
          std::string(month < 10 ? "010" : "01") + std::to_string(month) + digits;
      EXPECT_EQ(day_number(first), wrap16(days_before + days_before_month + 1)) << first;
      static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      days_before_month += lengths[month - 1] + (month == 2 && length == 366 ? 1 : 0);
    }
    days_before += length;
  }
  EXPECT_EQ(day_number("01011979"), 1);  // no year counted up to 1980
  EXPECT_EQ(day_number("01011000"), 1);
}

TEST(Dates, DaysBetweenIsCappedAbove) {
  EXPECT_EQ(days_between("01011990", "01041990"), 90);
  EXPECT_EQ(days_between("01011990", "01011993"), 999);  // 1096 days
  EXPECT_EQ(days_between("01041990", "01011990"), -90);
  EXPECT_EQ(days_between("01011990", "01011980"), -3653);
  EXPECT_EQ(days_between("31122069", "01012070"), 1);  // across the 16-bit wrap
  // Dates that are not eight digits are read by the decimal rule, on either side.
  EXPECT_EQ(days_between(" 5 31999", "10031999"), 5);
  EXPECT_EQ(days_between("10031999", " 5 31999"), -5);
  EXPECT_EQ(days_between(" 1 11990", " 1 41990"), 90);
  EXPECT_EQ(days_between("01011990", "0101"), -3653);  // a year read as 0 counts no year
  EXPECT_EQ(days_between("01011990", "01131990"), 0);  // month 13 counts no month
  EXPECT_EQ(days_between("01011979", "01011980"), 0);  // no year counted up to 1980
  // Month 0 counts no month; 2112 is past the tabled years: 48212 + 15 days, wrapped to 16 bits.
  EXPECT_EQ(days_between("01011990", "15002112"), wrap16(48212 + 15) - 3654);
}

TEST(Dates, TodayComesFromTheTextFormOfTheLocalTime) {
  struct Case {
    LocalTime now;
    std::string_view today;
  };
  const Case cases[] = {
      {{2024, 3, 5, 10, 30, 0, 2}, "20240305"},
      {{1999, 12, 31, 23, 59, 59, 5}, "19991231"},
      {{2000, 1, 10, 0, 0, 0, 1}, "20000110"},
      {{2031, 10, 1, 8, 0, 0, 3}, "20311001"},
  };
  for (const Case& c : cases) {
    const std::array<char, 9> today = make_today(c.now);
    EXPECT_EQ(std::string_view(today.data(), 8), c.today);
    EXPECT_EQ(today[8], '\0');
  }
}

}  // namespace
}  // namespace talven
