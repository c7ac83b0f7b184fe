// The shortcuts of the controls' readers give what the plain rules give.
#include <gtest/gtest.h>

#include <string>

#include "base/decimal.h"
#include "controls/dates.h"
#include "controls/today.h"
#include "controls/pictures.h"

namespace talven {
namespace {

TEST(ParseDate, ReadsEveryDateAsTheReadingRuleReadsItsThreeFields) {
  std::vector<std::string> dates = {"05031999", "31122026", "00000000", "99999999", "0503199",
                                    "",         "05031999XYZ", " 5 31999", "5031999 "};
  // One character of a well-formed date replaced, at each position, by every byte (the bytes
  // next to the digits, '/' and ':' to '?', included).
  for (std::size_t i = 0; i < 8; ++i) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string date = "05031999";
      date[i] = static_cast<char>(byte);
      dates.push_back(date);
    }
  }
  // Every year of four digits, each day and month pair of two digits once.
  for (int year = 0; year <= 9999; ++year) {
    std::string date = "00000000";
    const int day_month = year % 100;
    date[0] = date[2] = static_cast<char>('0' + day_month / 10);
    date[1] = date[3] = static_cast<char>('0' + day_month % 10);
    for (int k = 7, rest = year; k >= 4; --k, rest /= 10) date[k] = static_cast<char>('0' + rest % 10);
    dates.push_back(date);
  }
  for (const std::string& date : dates) {
    const ParsedDate d = parse_date(date);
    EXPECT_EQ(d.day, read_decimal_at(date, 0, 2)) << '"' << date << '"';
    EXPECT_EQ(d.month, read_decimal_at(date, 2, 2)) << '"' << date << '"';
    EXPECT_EQ(d.year, read_decimal_at(date, 4, 4)) << '"' << date << '"';
    // The day difference reads the date the same way, on either side.
    EXPECT_EQ(days_between(date, "05031999"), date_detail::days_between_by_rule(date, "05031999"))
        << '"' << date << '"';
    EXPECT_EQ(days_between("05031999", date), date_detail::days_between_by_rule("05031999", date))
        << '"' << date << '"';
  }
}

// What each picture character admits, as the pictures are defined.
bool admits(char picture, unsigned char c) {
  const bool digit = c >= '0' && c <= '9';
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  switch (picture) {
    case '9': return digit;
    case 'Z': return digit || c == ' ';
    case 'Y': return letter || digit || c == ' ';
    case 'A': return letter || digit;
    case 'X': return letter;
    case '+': return digit || c == ' ' || c == '+';
    default: return true;
  }
}

TEST(Pictures, EveryPictureCharacterAdmitsExactlyItsClassOfBytes) {
  for (char picture : std::string("9ZYAX+*B ")) {
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      // A digit in front, so that the field is never blank and both positions are examined.
      const std::string field{'0', c};
      const std::string pictures{'9', picture};
      const PictureResult expected = admits(picture, static_cast<unsigned char>(byte))
                                         ? PictureResult::ok
                                         : PictureResult::bad_character;
      EXPECT_EQ(check_picture(field, pictures, PictureSpan::whole, 0), expected)
          << "picture '" << picture << "', byte " << byte;
    }
  }
}

TEST(Dates, TodayIsWorkedOutAgainWheneverTheTimeChanges) {
  const LocalTime times[] = {
      {2026, 12, 1, 8, 0, 0, 2},   {2026, 12, 1, 8, 0, 0, 2},  {2026, 12, 1, 8, 1, 0, 2},
      {2026, 12, 2, 0, 0, 0, 3},   {1999, 1, 9, 23, 59, 59, 6}, {2026, 12, 1, 8, 0, 0, 2},
      {2026, 12, 1, 8, 0, 30, 2},  {2026, 13, 1, 8, 0, 0, 2},  {2026, 12, 1, 8, 0, 0, 9},
  };
  TodayReading reading;
  for (const LocalTime& t : times) {
    const Today expected = today_at(t);
    const Today& today = reading.at(t);
    EXPECT_EQ(today.text, expected.text) << t.year << '-' << t.month << '-' << t.day;
    EXPECT_EQ(today.order.key, expected.order.key);
    EXPECT_EQ(today.order.digits, expected.order.digits);
    EXPECT_EQ(today.order.year, expected.order.year);
    EXPECT_EQ(today.order.month_day, expected.order.month_day);
  }
}

}  // namespace
}  // namespace talven
