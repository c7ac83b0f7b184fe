#pragma once
// The three dates of a RUM as the controls read them: once per RUM, and handed on from one RUM
// to the next where the text is the same.
#include <string_view>

#include "controls/dates.h"
#include "stay/rum_record.h"

namespace talven {

// The three dates of one RUM, read once for all the controls of the stay that look at them: a
// RUM's controls also read the previous RUM's exit and the first RUM's entry. The readings fill
// every member.
struct RumDates {
  ParsedDate entry;
  ParsedDate exit;
  ParsedDate birth;
  // The date is eight digits: its picture holds without a closer look.
  bool entry_digits;
  bool exit_digits;
  bool birth_digits;
};

// Reads one date; true when it is eight digits.
inline bool read_date(std::string_view text, ParsedDate& date) {
  if (parse_eight_digits(text, date)) return true;
  date = date_detail::parse_date_by_rule(text);
  return false;
}

// The three dates of `rum`, each read afresh.
inline void read_dates(const RumRecord& rum, RumDates& d) {
  d.entry_digits = read_date(rum.entry_date(), d.entry);
  d.exit_digits = read_date(rum.exit_date(), d.exit);
  d.birth_digits = read_date(rum.birth_date(), d.birth);
}

// read_dates for a RUM after the first, taking over what the previous RUM and the first RUM
// already read when the text is the same: a unit is mostly entered on the day the previous one
// was left, and the date of birth is the first RUM's.
inline void read_next_dates(const RumRecord& rum, const RumRecord& previous,
                     const RumDates& previous_dates, const RumRecord& first,
                     const RumDates& first_dates, RumDates& d) {
  if (rum.entry_date() == previous.exit_date()) {
    d.entry = previous_dates.exit;
    d.entry_digits = previous_dates.exit_digits;
  } else {
    d.entry_digits = read_date(rum.entry_date(), d.entry);
  }
  d.exit_digits = read_date(rum.exit_date(), d.exit);
  if (rum.birth_date() == first.birth_date()) {
    d.birth = first_dates.birth;
    d.birth_digits = first_dates.birth_digits;
  } else {
    d.birth_digits = read_date(rum.birth_date(), d.birth);
  }
}

}  // namespace talven
