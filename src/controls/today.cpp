/*
 * Derives from a clock time the day's text and its numeric forms, and keeps the latest reading.
 */
#include "controls/today.h"

#include "controls/dates.h"

namespace talven {

Today today_at(const LocalTime& now) {
  Today today;
  today.text = make_today(now);
  TodayOrder& order = today.order;
  order.digits = true;
  long number = 0;  // YYYYMMDD
  for (std::size_t i = 0; i < 8; ++i) {
    const auto byte = static_cast<unsigned char>(today.text[i]);
    order.key = order.key << 8 | byte;
    // Unsigned, so a byte below '0' wraps to a huge value and the one test against 9 rejects it
    // too.
    const unsigned value = byte - unsigned{'0'};
    order.digits = order.digits && value <= 9;
    number = number * 10 + static_cast<long>(value);
  }
  order.year = number / 10000;
  order.month_day = number % 10000;
  return today;
}

void TodayReading::read_anew(const LocalTime& now) {
  today_ = today_at(now);
  time_ = now;
  filled_ = true;
}

}  // namespace talven
