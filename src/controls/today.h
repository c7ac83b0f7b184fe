#pragma once
// "Today" as the controls compare dates with it: the processing date, YYYYMMDD, and its order.
// The grouping reads the clock once per stay, so that a run that crosses midnight compares the
// stays after it with the new day; TodayReading keeps the last reading and its date, which are
// worked out again only when the clock has moved.
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/clock.h"

namespace talven {

// A date's eight characters in YYYYMMDD order as one number, most significant byte first (two
// such numbers compare as the texts do), and as numbers when they are eight digits: between two
// texts of eight digits, YYYYMMDD orders as the years do, then as month * 100 + day.
struct TodayOrder {
  uint64_t key = 0;
  bool digits = false;
  long year = 0;       // YYYY
  long month_day = 0;  // MMDD
};

struct Today {
  std::array<char, 9> text{};  // YYYYMMDD and a terminator, as make_today writes it
  TodayOrder order;
};

// Today at the local time `now`.
Today today_at(const LocalTime& now);

// The date of the last reading of the clock, worked out again only for a reading that differs.
class TodayReading {
 public:
  // today_at(now). Defined here: the grouping asks it for every stay, and nearly every reading
  // is the same as the last.
  const Today& at(const LocalTime& now) {
    if (!filled_ || !same_time(time_, now)) read_anew(now);
    return today_;
  }

 private:
  // LocalTime is seven ints and nothing else: comparing its bytes compares its fields.
  static bool same_time(const LocalTime& a, const LocalTime& b) {
    static_assert(sizeof(LocalTime) == 7 * sizeof(int));
    return std::memcmp(&a, &b, sizeof(LocalTime)) == 0;
  }
  void read_anew(const LocalTime& now);

  bool filled_ = false;
  LocalTime time_;
  Today today_;
};

}  // namespace talven
