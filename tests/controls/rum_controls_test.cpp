#include "controls/rum_controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "controls/dates.h"
#include "controls/day_counts.h"
#include "controls/rum_dates.h"
#include "support/stay_builder.h"

namespace talven {
namespace {

// The controls read only the workspace, so each test fills one by hand: RUM records, their
// codes, and the usable (1) / refusal (2) bits that the tables would have given each code.
constexpr LocalTime june_15_2024{2024, 6, 15, 10, 30, 0, 6};

constexpr uint8_t usable = 1;
// The two bits are independent, so a code can carry both (value 3). For a main diagnosis, 3 raises
// the refusal code 68 alone, while 2 counts as not usable and raises 67 and 40.
constexpr uint8_t refused = 2;

// Writes the whole width of the field: a short value is padded on the right with spaces and a long
// one is cut. An empty value therefore blanks the field, which is how the "blank" cases are made.
void set(RumRecord& record, RumField field, std::string_view value) {
  char* out = record.field_data(field);
  for (std::size_t k = 0; k < field.width; ++k) out[k] = k < value.size() ? value[k] : ' ';
}

// A RUM of 1 to 5 March 2024 in unit 0010, born 15 June 1980, DP K35.
RumRecord well_formed_rum() {
  return test::rum_record({.rss = "0001234", .birth = "15061980", .unit = "0010",
                           .entry = "01032024", .exit = "05032024", .postcode = "75001",
                           .weight = "3500", .dp = "K35"},
                          "A05");
}

// Gives a code the fixed width under which fill looks it up: "E11" becomes "E11   " for a
// diagnosis. A key left unpadded would not be found, and the code would silently count as usable.
std::string padded(std::string code, std::size_t width) {
  code.resize(width, ' ');
  return code;
}

// Table information with the usable and refusal bits `bits`: byte 5 of a diagnosis, byte 16 of a
// procedure.
DiagnosisInfo diagnosis_bits(uint8_t bits) { return test::diagnosis_info({0, 0, 0, 0, 0, bits}); }
ProcedureInfo procedure_bits(uint8_t bits) {
  std::vector<uint8_t> bytes(17, 0);
  bytes[16] = bits;
  return test::procedure_info(bytes);
}

// A stay without RUM yet, whose codes are usable unless the test says otherwise; blank ones are
// unknown to the tables (all bits clear).
test::StayBuilder no_rum() {
  test::StayBuilder stay;
  stay.other_codes(diagnosis_bits(usable), procedure_bits(usable));
  return stay;
}

test::StayBuilder one_rum() { return no_rum().rum(well_formed_rum()); }

// Two units chained by a mutation (exit mode 6 to destination 1, entry mode 6 from provenance 1)
// on 5 March 2024.
test::StayBuilder two_rums() {
  test::StayBuilder stay = one_rum();
  stay.set(rum_field::exit_mode, "6").set(rum_field::destination, "1");
  stay.rum(well_formed_rum())
      .set(rum_field::unit_number, "0020")
      .set(rum_field::entry_date, "05032024")
      .set(rum_field::entry_mode, "6")
      .set(rum_field::provenance, "1")
      .set(rum_field::exit_date, "10032024");
  return stay;
}

void fill(StayWorkspace& w, const test::StayBuilder& stay) {
  stay.fill(w);
  reset_errors(w.errors, w.rum_count);
}

// rum_errors up to its next free slot: the RUM count, the per-RUM counts, then the codes.
std::vector<int> used_rum_errors(const ErrorList& errors) {
  // Entries past the next free slot must still be 0, so a code written beyond the end is noticed
  // even though it is not in the returned vector.
  for (std::size_t i = static_cast<std::size_t>(errors.next_rum_slot); i < 100; ++i) {
    EXPECT_EQ(errors.rum_errors[i], 0) << "entry " << i;
  }
  return std::vector<int>(errors.rum_errors.begin(),
                          errors.rum_errors.begin() + errors.next_rum_slot);
}

// What a test can look at after a run; the workspace itself ends with the call to control.
struct Controlled {
  std::vector<int> rum_errors;
  int16_t age_years;
  int16_t age_days;
};

Controlled control(const test::StayBuilder& stay, const LocalTime& now = june_15_2024) {
  StayWorkspace w;
  fill(w, stay);
  w.age_years = 77;  // left by an earlier stay
  w.age_days = 77;
  run_controls(w, today_at(now));
  return {used_rum_errors(w.errors), w.age_years, w.age_days};
}

struct Case {
  const char* name;
  std::function<test::StayBuilder()> base;
  std::function<void(test::StayBuilder&)> change;
  std::vector<int> rum_errors;
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    test::StayBuilder stay = c.base();
    c.change(stay);
    EXPECT_EQ(control(stay).rum_errors, c.rum_errors) << c.name;
  }
}

// Shorthands for the mutations of the tables below.
using F = RumField;
namespace f = rum_field;

std::function<void(test::StayBuilder&)> with(std::size_t r, F field, std::string value) {
  return [=](test::StayBuilder& s) { set(s.record(r), field, value); };
}

std::function<void(test::StayBuilder&)> with(std::size_t r, std::vector<std::pair<F, std::string>> fields) {
  return [=](test::StayBuilder& s) {
    for (const auto& [field, value] : fields) set(s.record(r), field, value);
  };
}

TEST(RumControls, AWellFormedStayRaisesNothingAndGetsItsAge) {
  const Controlled single = control(one_rum());
  EXPECT_EQ(single.rum_errors, (std::vector<int>{1, 0}));
  EXPECT_EQ(single.age_years, 43);
  EXPECT_EQ(single.age_days, 0);
  EXPECT_EQ(control(two_rums()).rum_errors, (std::vector<int>{2, 0, 0}));

  StayWorkspace w;
  fill(w, one_rum());
  run_controls(w, today_at(june_15_2024));
  EXPECT_EQ(std::string(w.today.data()), "20240615");
}

TEST(RumControls, EveryControlRunsWhateverWasFoundBefore) {
  // Code 75 comes from the blank FINESS, 17 from sex 3, 80 from the blank postcode and 79 from the
  // X flag Y. The postcode comes before the flag, so the expected list fixes the order of the
  // controls as well as their number.
  run_cases({
      {"four faults, in control order",
       one_rum,
       with(0, {{f::finess, ""}, {f::sex, "3"}, {f::postcode, ""}, {f::x_flag, "Y"}}),
       {1, 4, 75, 17, 80, 79}},
  });
}

TEST(RumControls, FinessAndRssNumber) {
  // A blank and a malformed value have separate codes: 75 and 76 for the FINESS number, 11 and 61
  // for the RSS number. When the RSS numbers differ, code 10 is charged to the later RUM, not to
  // the first.
  run_cases({
      {"FINESS blank", one_rum, with(0, f::finess, ""), {1, 1, 75}},
      {"FINESS letter second", one_rum, with(0, f::finess, "1A3456789"), {1, 0}},
      {"FINESS letter third", one_rum, with(0, f::finess, "12A456789"), {1, 1, 76}},
      {"FINESS short", one_rum, with(0, f::finess, "12345678"), {1, 1, 76}},
      {"RSS blank", one_rum, with(0, f::rss_number, ""), {1, 1, 11}},
      {"RSS leading spaces", one_rum, with(0, f::rss_number, "  12345"), {1, 0}},
      {"RSS letter", one_rum, with(0, f::rss_number, "00012a4"), {1, 1, 61}},
      {"RSS differs", two_rums, with(1, f::rss_number, "0001235"), {2, 0, 1, 10}},
  });
}

TEST(RumControls, EntryDate) {
  const auto late = [](test::StayBuilder& s) {
    set(s.record(0), f::entry_date, "16062024");
    set(s.record(0), f::exit_date, "17062024");
  };
  const auto in_1984 = [](test::StayBuilder& s) {
    set(s.record(0), f::entry_date, "01011984");
    set(s.record(0), f::exit_date, "05011984");
  };
  const auto in_1985 = [](test::StayBuilder& s) {
    set(s.record(0), f::entry_date, "01011985");
    set(s.record(0), f::exit_date, "05011985");
  };
  run_cases({
      {"blank", one_rum, with(0, f::entry_date, ""), {1, 1, 19}},
      {"day with a leading space", one_rum, with(0, f::entry_date, " 1032024"), {1, 0}},
      {"too short", one_rum, with(0, f::entry_date, "  032024"), {1, 1, 47}},
      {"bad character", one_rum, with(0, f::entry_date, "0103202a"), {1, 1, 20}},
      {"not a date", one_rum, with(0, f::entry_date, "30022024"), {1, 1, 21}},
      {"after today, with the exit", one_rum, late, {1, 2, 64, 65}},
      {"in 1984", one_rum, in_1984, {1, 1, 77}},
      {"in 1985", one_rum, in_1985, {1, 0}},
  });
}

// A date is compared with today as its text rearranged into YYYYMMDD, so a blank that its
// picture allows (before the day, before the month) sorts below any digit.
TEST(RumControls, DatesAreComparedWithTodayAsTheirYyyymmddText) {
  struct DateCase {
    std::string_view entry;
    std::string_view exit;
    std::vector<int> rum_errors;
  };
  // Today is 5 June 2024, "20240605".
  const DateCase cases[] = {
      {" 9062024", " 9062024", {1, 0}},          // "202406 9": 9 June never after today
      {"09062024", "09062024", {1, 2, 64, 65}},  // "20240609"
      {"05062024", "05062024", {1, 0}},          // today itself
      {"01062024", " 5 72024", {1, 0}},          // "2024 7 5": 5 July below today
      {"01062024", "05072024", {1, 1, 65}},
      {" 1 72024", " 2 72024", {1, 0}},
      {"01072024", "02072024", {1, 2, 64, 65}},
      {"05062024", "06062024", {1, 1, 65}},      // only the day differs
      {"05062024", "05062025", {1, 1, 65}},      // only the year differs
  };
  for (const DateCase& c : cases) {
    test::StayBuilder stay = one_rum();
    set(stay.record(0), f::entry_date, std::string(c.entry));
    set(stay.record(0), f::exit_date, std::string(c.exit));
    EXPECT_EQ(control(stay, {2024, 6, 5, 8, 0, 0, 3}).rum_errors, c.rum_errors)
        << '"' << c.entry << "\" / \"" << c.exit << '"';
  }
}

TEST(RumControls, DateOfBirth) {
  run_cases({
      {"blank", one_rum, with(0, f::birth_date, ""), {1, 1, 13}},
      {"too short", one_rum, with(0, f::birth_date, "  061980"), {1, 1, 44}},
      {"bad character", one_rum, with(0, f::birth_date, "15O61980"), {1, 1, 14}},
      {"not a date", one_rum, with(0, f::birth_date, "31021980"), {1, 1, 39}},
      {"born after the entry year", one_rum, with(0, f::birth_date, "15062025"), {1, 1, 15}},
      {"born 121 years before", one_rum, with(0, f::birth_date, "15061903"), {1, 1, 15}},
      {"born 120 years before", one_rum, with(0, f::birth_date, "01011904"), {1, 0}},
      // With a blocked entry date the year is not compared (the entry year would read 0).
      {"entry blocked", one_rum, with(0, f::entry_date, ""), {1, 1, 19}},
      {"0101 and a full date of one year",
       [] {
         test::StayBuilder s = two_rums();
         set(s.record(0), f::birth_date, "01011980");
         return s;
       },
       [](test::StayBuilder&) {},
       {2, 0, 0}},
      {"0101 and another year",
       [] {
         test::StayBuilder s = two_rums();
         set(s.record(0), f::birth_date, "01011980");
         return s;
       },
       with(1, f::birth_date, "15061981"),
       {2, 0, 1, 45}},
      {"full dates differ", two_rums, with(1, f::birth_date, "16061980"), {2, 0, 1, 45}},
  });
}

TEST(RumControls, SexAndUnitNumber) {
  // For sex, a letter counts as missing (16) and a digit other than 1 or 2 as wrong (17). The unit
  // number is refused just when blank, so "1A2" passes.
  run_cases({
      {"sex blank", one_rum, with(0, f::sex, ""), {1, 1, 16}},
      {"sex letter", one_rum, with(0, f::sex, "M"), {1, 1, 16}},
      {"sex 3", one_rum, with(0, f::sex, "3"), {1, 1, 17}},
      {"sex 2", one_rum, with(0, f::sex, "2"), {1, 0}},
      {"sex differs", two_rums, with(1, f::sex, "2"), {2, 0, 1, 46}},
      {"unit blank", one_rum, with(0, f::unit_number, ""), {1, 1, 62}},
      {"unit within spaces", one_rum, with(0, f::unit_number, " 12 "), {1, 0}},
      {"unit letter", one_rum, with(0, f::unit_number, "1A2"), {1, 0}},
  });
}

TEST(RumControls, EntryModeAndProvenance) {
  // Mode and provenance are judged as a pair. Mode 8 needs a blank provenance, mode 6 with a blank
  // one gives 53, and a pair that is not allowed gives 25; a blank mode gives 24 and then fails as
  // a pair too. Mode 0 on the first RUM must be matched by mode 0 on the last exit, otherwise both
  // ends are reported, as 26 and 35.
  run_cases({
      {"mode blank", one_rum, with(0, f::entry_mode, ""), {1, 2, 24, 25}},
      {"mode letter", one_rum, with(0, f::entry_mode, "A"), {1, 1, 25}},
      {"mode 9", one_rum, with(0, f::entry_mode, "9"), {1, 1, 25}},
      {"mode 6 blank provenance", one_rum, with(0, f::entry_mode, "6"), {1, 1, 53}},
      {"mode 7 provenance 5",
       one_rum,
       with(0, {{f::entry_mode, "7"}, {f::provenance, "5"}}),
       {1, 1, 25}},
      {"mode 8 with provenance", one_rum, with(0, f::provenance, "1"), {1, 1, 25}},
      {"mode 7 provenance 2",
       one_rum,
       with(0, {{f::entry_mode, "7"}, {f::provenance, "2"}}),
       {1, 0}},
      // First RUM only: a stay does not begin with a transfer from within the clinic.
      {"first RUM mode 6 provenance 1",
       one_rum,
       with(0, {{f::entry_mode, "6"}, {f::provenance, "1"}}),
       {1, 1, 26}},
      {"first RUM mode 0, last exit 8",
       one_rum,
       with(0, {{f::entry_mode, "0"}, {f::provenance, "1"}}),
       {1, 2, 26, 35}},
      {"later RUM mode 7 provenance 1", two_rums, with(1, f::entry_mode, "7"), {2, 0, 1, 27}},
  });
}

TEST(RumControls, ExitDate) {
  // The order of two dates goes by year, month, then day: 1 July is after 15 June although its day
  // is smaller, and 28 February is before 1 March although its day is larger. Today itself is
  // still allowed. A gap between two units gives 23, charged to the RUM that was entered late.
  run_cases({
      {"blank", one_rum, with(0, f::exit_date, ""), {1, 1, 28}},
      {"too short", one_rum, with(0, f::exit_date, "  032024"), {1, 1, 48}},
      {"bad character", one_rum, with(0, f::exit_date, "0503202X"), {1, 1, 29}},
      {"not a date", one_rum, with(0, f::exit_date, "31042024"), {1, 1, 30}},
      {"before the entry", one_rum, with(0, f::exit_date, "28022024"), {1, 1, 32}},
      {"before the entry, in its month",
       one_rum,
       with(0, {{f::entry_date, "05032024"}, {f::exit_date, "04032024"}}),
       {1, 1, 32}},
      {"after today", one_rum, with(0, f::exit_date, "16062024"), {1, 1, 65}},
      {"today", one_rum, with(0, f::exit_date, "15062024"), {1, 0}},
      {"a later month, an earlier day", one_rum, with(0, f::exit_date, "01072024"), {1, 1, 65}},
      {"a later year", one_rum, with(0, f::exit_date, "01012025"), {1, 1, 65}},
      // With a blocked entry the order of the dates is not judged.
      {"entry not a date",
       one_rum,
       with(0, {{f::entry_date, "30022024"}, {f::exit_date, "28022024"}}),
       {1, 1, 21}},
      {"next unit entered a day later",
       two_rums,
       with(1, f::entry_date, "06032024"),
       {2, 0, 1, 23}},
  });
}

TEST(RumControls, ExitModeAndDestination) {
  // Mirrors the rules of the entry: mode 8 leaves the destination blank, mode 6 without one gives
  // 54, and a pair that is not allowed gives 34. Mode 9 is accepted with a blank destination but
  // not with one filled in. With mode 0 at both ends the stay may last one day: 1 to 2 March
  // passes, 1 to 5 March gives 50.
  run_cases({
      {"mode blank", one_rum, with(0, f::exit_mode, ""), {1, 2, 33, 34}},
      {"mode 6 blank destination", one_rum, with(0, f::exit_mode, "6"), {1, 1, 54}},
      {"mode 7 destination 9",
       one_rum,
       with(0, {{f::exit_mode, "7"}, {f::destination, "9"}}),
       {1, 1, 34}},
      {"mode 9 with destination",
       one_rum,
       with(0, {{f::exit_mode, "9"}, {f::destination, "1"}}),
       {1, 1, 34}},
      {"mode 5", one_rum, with(0, f::exit_mode, "5"), {1, 1, 34}},
      {"mode 9 blank destination", one_rum, with(0, f::exit_mode, "9"), {1, 0}},
      // Last RUM only: a stay does not end with a transfer within the clinic.
      {"last RUM mode 6 destination 1",
       two_rums,
       with(1, {{f::exit_mode, "6"}, {f::destination, "1"}}),
       {2, 0, 1, 35}},
      {"last RUM mode 0, first entry 8",
       one_rum,
       with(0, {{f::exit_mode, "0"}, {f::destination, "1"}}),
       {1, 2, 26, 35}},
      {"last RUM mode 7, first entry 0",
       one_rum,
       with(0, {{f::entry_mode, "0"},
                {f::provenance, "1"},
                {f::exit_mode, "7"},
                {f::destination, "1"}}),
       {1, 2, 26, 35}},
      {"mode 0 both ends, one day",
       one_rum,
       with(0, {{f::entry_mode, "0"},
                {f::provenance, "1"},
                {f::exit_mode, "0"},
                {f::destination, "1"},
                {f::exit_date, "02032024"}}),
       {1, 0}},
      {"mode 0 both ends, four days",
       one_rum,
       with(0, {{f::entry_mode, "0"},
                {f::provenance, "1"},
                {f::exit_mode, "0"},
                {f::destination, "1"}}),
       {1, 1, 50}},
      {"earlier RUM mode 7 destination 1", two_rums, with(0, f::exit_mode, "7"), {2, 1, 0, 49}},
  });
}

TEST(RumControls, ModesAndDatesChainAcrossRum) {
  const auto exit_0 = [](test::StayBuilder& s) { set(s.record(0), f::exit_mode, "0"); };
  const auto enter_0 = [](test::StayBuilder& s) { set(s.record(1), f::entry_mode, "0"); };
  const auto both_0_after = [](std::string entry) {
    return [=](test::StayBuilder& s) {
      set(s.record(0), f::exit_mode, "0");
      set(s.record(1), f::entry_mode, "0");
      set(s.record(1), f::entry_date, entry);
    };
  };
  run_cases({
      {"mode 6 exit, mode 0 entry", two_rums, enter_0, {2, 1, 1, 49, 27}},
      {"mode 0 exit, mode 6 entry", two_rums, exit_0, {2, 1, 1, 49, 27}},
      {"mode 0 both, next day", two_rums, both_0_after("06032024"), {2, 0, 0}},
      {"mode 0 both, two days later", two_rums, both_0_after("07032024"), {2, 0, 1, 50}},
      // The middle RUM of three is neither first nor last: only the rules of a RUM before the
      // last judge its exit (a destination 1 needs mode 0 or 6).
      {"three RUM, middle exit 7 to destination 1",
       [] {
         test::StayBuilder s = two_rums();
         s.rum(well_formed_rum());
         set(s.record(1), f::exit_mode, "7");
         set(s.record(1), f::destination, "1");
         set(s.record(2), f::entry_date, "10032024");
         set(s.record(2), f::entry_mode, "6");
         set(s.record(2), f::provenance, "1");
         set(s.record(2), f::exit_date, "12032024");
         return s;
       },
       [](test::StayBuilder&) {},
       {3, 0, 1, 0, 49}},
  });
}

TEST(RumControls, ShortStayCodeOfTheLastRum) {
  const auto short_stay = [](std::size_t r, std::string exit, std::string code) {
    return [=](test::StayBuilder& s) {
      set(s.record(r), f::exit_date, exit);
      set(s.record(r), f::short_stay_code, code);
    };
  };
  run_cases({
      {"one day, code 2", one_rum, short_stay(0, "02032024", "2"), {1, 1, 78}},
      {"same day, code 1", one_rum, short_stay(0, "01032024", "1"), {1, 0}},
      {"two days, code 2", one_rum, short_stay(0, "03032024", "2"), {1, 0}},
      {"one day over the end of a leap February, code 2",
       one_rum,
       with(0, {{f::entry_date, "29022024"}, {f::exit_date, "01032024"}, {f::short_stay_code, "2"}}),
       {1, 1, 78}},
      {"two days over the end of February, code 2",
       one_rum,
       with(0, {{f::entry_date, "28022023"}, {f::exit_date, "02032023"}, {f::short_stay_code, "2"}}),
       {1, 0}},
      {"exit blocked, code 2", one_rum, short_stay(0, "0203202X", "2"), {1, 1, 29}},
      {"not the last RUM",
       two_rums,
       [](test::StayBuilder& s) {
         set(s.record(0), f::entry_date, "04032024");
         set(s.record(0), f::short_stay_code, "2");
       },
       {2, 0, 0}},
      {"last RUM of one day", two_rums, short_stay(1, "06032024", "2"), {2, 0, 1, 78}},
  });
}

TEST(RumControls, PostcodeWeightSeancesFlagAndFiller) {
  // Weight is looked at on the first RUM but not on the second, and a weight shorter than the
  // field is accepted. Seances go up to 40 for a stay of one RUM. With two RUM any seance gives
  // 37, and that replaces the 66 that "41" would otherwise give.
  run_cases({
      {"postcode blank", one_rum, with(0, f::postcode, ""), {1, 1, 80}},
      {"postcode short", one_rum, with(0, f::postcode, "7500"), {1, 1, 81}},
      {"postcode Corsica", one_rum, with(0, f::postcode, "2A004"), {1, 1, 81}},
      {"weight letter", one_rum, with(0, f::weight, "35A0"), {1, 1, 82}},
      {"weight blank", one_rum, with(0, f::weight, ""), {1, 0}},
      {"weight too short", one_rum, with(0, f::weight, "  35"), {1, 0}},
      {"weight letter on a later RUM", two_rums, with(1, f::weight, "35A0"), {2, 0, 0}},
      {"seances letter", one_rum, with(0, f::seance_count, "1A"), {1, 1, 36}},
      {"seances 40", one_rum, with(0, f::seance_count, "40"), {1, 0}},
      {"seances 41", one_rum, with(0, f::seance_count, "41"), {1, 1, 66}},
      {"seances ' 5'", one_rum, with(0, f::seance_count, " 5"), {1, 0}},
      {"seances on a stay of two RUM", two_rums, with(1, f::seance_count, "01"), {2, 0, 1, 37}},
      {"41 seances on a stay of two RUM", two_rums, with(0, f::seance_count, "41"), {2, 1, 0, 37}},
      {"X flag Y", one_rum, with(0, f::x_flag, "Y"), {1, 1, 79}},
      {"X flag x", one_rum, with(0, f::x_flag, "x"), {1, 0}},
      {"X flag X", one_rum, with(0, f::x_flag, "X"), {1, 0}},
      {"filler zeros", one_rum, with(0, f::filler_1, "0000"), {1, 1, 83}},
  });
}

TEST(RumControls, DasAndProcedureCounts) {
  // The DAS count may go up to 15 and the procedure count up to 99. A leading space is accepted ("
  // 3"), a trailing one is not: "1" is padded to "1 " and gives 56. No codes are added for these
  // counts, so the rows also show that the field is judged without comparing it with the number of
  // slots.
  run_cases({
      {"DAS count blank", one_rum, with(0, f::das_count, ""), {1, 1, 55}},
      {"DAS count letter", one_rum, with(0, f::das_count, "1a"), {1, 1, 56}},
      {"DAS count negative", one_rum, with(0, f::das_count, "-1"), {1, 1, 56}},
      {"DAS count trailing space", one_rum, with(0, f::das_count, "1"), {1, 1, 56}},
      {"DAS count 16", one_rum, with(0, f::das_count, "16"), {1, 1, 56}},
      {"DAS count 15", one_rum, with(0, f::das_count, "15"), {1, 0}},
      {"DAS count leading space", one_rum, with(0, f::das_count, " 3"), {1, 0}},
      {"procedure count blank", one_rum, with(0, f::procedure_count, ""), {1, 1, 57}},
      {"procedure count letter", one_rum, with(0, f::procedure_count, "x1"), {1, 1, 58}},
      {"procedure count negative", one_rum, with(0, f::procedure_count, "-1"), {1, 1, 58}},
      {"procedure count 99", one_rum, with(0, f::procedure_count, "99"), {1, 0}},
  });
}

// The fields whose pictures are digits alone are tested together before their own checks run:
// a character just outside the digits at any one of their positions must still give the code
// of that field's own controls (none for the unit number, which reports only a blank; the modes
// report only a blank too, and then fail against their provenance or destination).
TEST(RumControls, ANonDigitAnywhereInADigitFieldGivesTheCodeOfItsField) {
  struct DigitField {
    F field;
    int code;
  };
  const DigitField fields[] = {
      {f::finess, 76},    {f::rss_number, 61},   {f::sex, 16},          {f::unit_number, 0},
      {f::entry_mode, 25}, {f::exit_mode, 34},     {f::postcode, 81},     {f::seance_count, 36},
      {f::das_count, 56}, {f::procedure_count, 58},
  };
  for (const DigitField& d : fields) {
    for (std::size_t k = 0; k < d.field.width; ++k) {
      // Every byte that is neither a digit nor a blank (a blank has rules of its own in some
      // fields): the neighbours of the digits, the bytes whose low half is a digit's ('\260' to
      // '\271'), the two ends of the byte range and all between.
      for (int value = 0; value < 256; ++value) {
        const char outside = static_cast<char>(value);
        if ((outside >= '0' && outside <= '9') || outside == ' ') continue;
        // The FINESS number's second character may be a letter.
        const bool letter = (outside >= 'A' && outside <= 'Z') || (outside >= 'a' && outside <= 'z');
        if (d.field.offset == f::finess.offset && k == 1 && letter) continue;
        test::StayBuilder stay = one_rum();
        stay.record(0).text[d.field.offset + k] = outside;
        const std::vector<int> expected =
            d.code == 0 ? std::vector<int>{1, 0} : std::vector<int>{1, 1, d.code};
        EXPECT_EQ(control(stay).rum_errors, expected)
            << "offset " << d.field.offset << " position " << k << " byte "
            << static_cast<int>(static_cast<unsigned char>(outside));
      }
    }
  }
  test::StayBuilder stay = one_rum();
  stay.record(0).text[1] = ':';  // not a letter either
  EXPECT_EQ(control(stay).rum_errors, (std::vector<int>{1, 1, 76}));
}

TEST(RumControls, MainDiagnosis) {
  const auto bits = [](uint8_t value) {
    return [=](test::StayBuilder& s) { s.info("K35   ", diagnosis_bits(value)); };
  };
  run_cases({
      {"blank", one_rum, with(0, f::main_diagnosis, ""), {1, 1, 40}},
      {"V code", one_rum, with(0, f::main_diagnosis, "V01"), {1, 1, 40}},
      {"lower-case u code", one_rum, with(0, f::main_diagnosis, "u80"), {1, 1, 40}},
      {"bad character", one_rum, with(0, f::main_diagnosis, "K3A"), {1, 1, 41}},
      {"leading space", one_rum, with(0, f::main_diagnosis, " K35"), {1, 1, 41}},
      {"inner plus", one_rum, with(0, f::main_diagnosis, "K35+1"), {1, 0}},
      {"not usable", one_rum, bits(0), {1, 2, 67, 40}},
      {"refused alone, not blocking", one_rum, bits(usable | refused), {1, 1, 68}},
      {"refusal bit without the usable bit", one_rum, bits(refused), {1, 2, 67, 40}},
  });
}

TEST(RumControls, RelatedAndAssociatedDiagnoses) {
  const auto related = [](std::string code, uint8_t value) {
    return [=](test::StayBuilder& s) {
      set(s.record(0), f::related_diagnosis, code);
      s.info(padded(code, 6), diagnosis_bits(value));
    };
  };
  const auto das = [](std::string code, uint8_t value) {
    return [=](test::StayBuilder& s) {
      s.at(0).das(code);
      s.info(padded(code, 6), diagnosis_bits(value));
    };
  };
  run_cases({
      {"DR blank", one_rum, related("", 0), {1, 0}},
      {"DR second character a letter", one_rum, related("KA5", usable), {1, 1, 51}},
      {"DR not usable", one_rum, related("E11", 0), {1, 1, 94}},
      {"DR refused", one_rum, related("E11", usable | refused), {1, 1, 95}},
      {"DR Z code usable", one_rum, related("Z51", usable), {1, 0}},
      {"DAS blank", one_rum, das("", 0), {1, 0}},
      {"DAS bad character", one_rum, das("E1", usable), {1, 1, 42}},
      {"DAS not usable", one_rum, das("E11", 0), {1, 1, 70}},
      {"DAS not usable, W code", one_rum, das("W01", 0), {1, 0}},
      {"DAS W code refused", one_rum, das("w01", refused), {1, 1, 71}},
      {"DAS refused", one_rum, das("E11", usable | refused), {1, 1, 71}},
      {"one code per slot, in slot order",
       one_rum,
       [](test::StayBuilder& s) {
         set(s.record(0), f::related_diagnosis, "KA5");
         s.at(0).das("E1");
         s.at(0).das("I10");
         s.at(0).das("E11");
         s.info("E11   ", diagnosis_bits(0));
         s.info("KA5   ", diagnosis_bits(0));
       },
       {1, 3, 51, 42, 70}},
      {"DAS of the first of two RUM", two_rums, das("E11", 0), {2, 1, 0, 70}},
      {"DAS of the second RUM",
       two_rums,
       [](test::StayBuilder& s) {
         s.at(1).das("E11");
         s.info("E11   ", diagnosis_bits(usable | refused));
       },
       {2, 0, 1, 71}},
  });
}

TEST(RumControls, Procedures) {
  const auto procedure = [](std::string code, uint8_t value) {
    return [=](test::StayBuilder& s) {
      s.at(0).procedure(code);
      s.info(padded(code, 4), procedure_bits(value));
    };
  };
  run_cases({
      {"empty slot, bits not looked at", one_rum, procedure("", 0), {1, 0}},
      {"blank among the digits", one_rum, procedure("B12", usable), {1, 1, 43}},
      {"digit first", one_rum, procedure("1234", usable), {1, 1, 43}},
      {"not usable", one_rum, procedure("B012", 0), {1, 1, 73}},
      {"refused", one_rum, procedure("B012", usable | refused), {1, 1, 74}},
      {"well formed", one_rum, procedure("B012", usable), {1, 0}},
      {"one code per procedure of its RUM",
       two_rums,
       [](test::StayBuilder& s) {
         s.at(1).procedure("B012");
         s.at(1).procedure("C1");
         s.at(1).procedure("D001");
         s.info("B012", procedure_bits(0));
         s.info("D001", procedure_bits(usable | refused));
       },
       {2, 0, 3, 73, 43, 74}},
  });
}

TEST(RumControls, AgeOfTheFirstRum) {
  test::StayBuilder born_after_entry = one_rum();
  set(born_after_entry.record(0), f::entry_date, "10012020");
  set(born_after_entry.record(0), f::exit_date, "15012020");
  set(born_after_entry.record(0), f::birth_date, "12012020");
  const Controlled early = control(born_after_entry);
  EXPECT_EQ(early.rum_errors, (std::vector<int>{1, 1, 15}));
  EXPECT_EQ(early.age_years, 0);
  EXPECT_EQ(early.age_days, -2);

  test::StayBuilder baby = one_rum();
  set(baby.record(0), f::birth_date, "01012024");
  const Controlled young = control(baby);
  EXPECT_EQ(young.rum_errors, (std::vector<int>{1, 0}));
  EXPECT_EQ(young.age_years, 0);
  EXPECT_EQ(young.age_days, 60);

  // A blocking entry-date or birth-date error leaves both ages at 0.
  for (const auto& [field, value] :
       std::vector<std::pair<F, std::string>>{{f::entry_date, "30022024"}, {f::birth_date, ""}}) {
    test::StayBuilder blocked = one_rum();
    set(blocked.record(0), field, value);
    const Controlled result = control(blocked);
    EXPECT_EQ(result.rum_errors.size(), 3u);
    EXPECT_EQ(result.age_years, 0);
    EXPECT_EQ(result.age_days, 0);
  }
}

// The age of the first RUM: in whole years from two years apart, in days under one year. Each
// stay enters and leaves on the same day.
TEST(RumControls, AgeInDaysUnderOneYearElseInWholeYears) {
  struct AgeCase {
    std::string_view birth;
    std::string_view entry;
    int16_t years;
    int16_t days;
    std::vector<int> rum_errors;
  };
  const AgeCase cases[] = {
      {"15061999", "10032000", 0, 269, {1, 0}},
      {"10031999", "15062000", 1, 0, {1, 0}},  // 463 days
      {"01011999", "01012000", 0, 365, {1, 0}},
      {"20051950", "19052000", 49, 0, {1, 0}},
      {"20051950", "20052000", 50, 0, {1, 0}},
      {"20061950", "19052000", 49, 0, {1, 0}},  // an earlier month
      {"12012000", "10012000", 0, -2, {1, 1, 15}},  // entry before birth
      {"01011990", "01011990", 0, 0, {1, 0}},
      {"31121998", "01012000", 1, 0, {1, 0}},  // years two apart: counted in whole years
      // Born in a year after the entry's: the date of birth is blocked, no age is worked out.
      {"01012001", "01012000", 0, 0, {1, 1, 15}},
  };
  for (const AgeCase& c : cases) {
    test::StayBuilder stay = one_rum();
    set(stay.record(0), f::birth_date, std::string(c.birth));
    set(stay.record(0), f::entry_date, std::string(c.entry));
    set(stay.record(0), f::exit_date, std::string(c.entry));
    const Controlled result = control(stay);
    EXPECT_EQ(result.rum_errors, c.rum_errors) << c.birth << " " << c.entry;
    EXPECT_EQ(result.age_years, c.years) << c.birth << " " << c.entry;
    EXPECT_EQ(result.age_days, c.days) << c.birth << " " << c.entry;
  }
}

TEST(RumControls, AnInconsistentWorkspaceIsReadOnlyWithinItsArrays) {
  StayWorkspace w;
  fill(w, one_rum());
  w.diagnosis_codes.clear();
  w.diagnosis_info.clear();
  w.diagnosis_start[0] = 3;
  w.diagnosis_start[1] = 30000;
  w.procedure_start[0] = -5;
  w.procedure_start[1] = 4;
  run_controls(w, today_at(june_15_2024));
  EXPECT_EQ(used_rum_errors(w.errors), (std::vector<int>{1, 0}));

  // A RUM count beyond the 25 records checks the 25; a negative one checks none.
  fill(w, one_rum());
  w.rum_count = 40;
  reset_errors(w.errors, max_rums);
  run_controls(w, today_at(june_15_2024));
  EXPECT_GT(w.errors.rum_errors[max_rums], 0);  // RUM 24, all zero bytes, has faults
  fill(w, one_rum());
  w.rum_count = -3;
  reset_errors(w.errors, 1);
  run_controls(w, today_at(june_15_2024));
  EXPECT_EQ(w.errors.next_rum_slot, 2);
  EXPECT_EQ(std::string(w.today.data()), "20240615");
}

TEST(RumControls, ArbitraryBytesAreCheckedWithoutLeavingTheWorkspace) {
  std::mt19937 random(20240615);
  const auto byte = [&] { return static_cast<char>(random() % 256); };
  // Bytes drawn mostly from the characters the rules look at, so that deep paths are reached.
  const std::string_view common = " 0123456789+-AUXYZaxz";
  const auto character = [&] {
    return random() % 4 == 0 ? byte() : common[random() % common.size()];
  };
  for (int round = 0; round < 300; ++round) {
    test::StayBuilder stay = no_rum();
    const std::size_t count = 1 + random() % max_rums;
    for (std::size_t r = 0; r < count; ++r) {
      RumRecord record =
          round % 2 == 0 && stay.rum_count() > 0 ? stay.record(0) : well_formed_rum();
      for (char& ch : record.text) {
        if (random() % 3 == 0) ch = character();
      }
      stay.rum(record);
      for (std::size_t k = random() % 4; k > 0; --k) {
        stay.das(std::string{character(), character(), character(), character(), character(),
                             character()});
      }
      for (std::size_t k = random() % 4; k > 0; --k) {
        stay.procedure(std::string{character(), character(), character(), character()});
      }
      // The count fields keep the bytes drawn for them, whatever codes the RUM holds.
      stay.set(f::das_count, record.das_count()).set(f::procedure_count, record.procedure_count());
    }
    StayWorkspace w;
    fill(w, stay);
    for (auto& info : w.diagnosis_info) info.attributes[5] = static_cast<uint8_t>(random());
    run_controls(w, today_at(june_15_2024));
    // Every code raised was counted for its RUM and stored, unless a full general array dropped it.
    int counted = 0;
    for (std::size_t r = 1; r <= count; ++r) counted += w.errors.rum_errors[r];
    const int stored =
        w.errors.next_rum_slot - static_cast<int>(count) - 1 + w.errors.general_count;
    if (w.errors.general_count < 20) {
      EXPECT_EQ(counted, stored);
    } else {
      EXPECT_GE(counted, stored);
    }
  }
}

// run_controls reads each date once and hands it on: a RUM entered on the day the previous one
// was left, or born on the first RUM's date of birth, takes that reading over. The readings
// handed on must be those of a fresh reading, whatever the form of the dates (spaces, blanks,
// letters, impossible days).
TEST(RumControls, DatesHandedOnBetweenRumAreThoseOfAFreshReading) {
  const std::vector<std::string> date_forms = {"05032024", " 5 32024", "5 032024", "        ",
                                               "31022024", "0503202A", "  032024", "05031984",
                                               "16062024", "16 62024", "01012025"};
  const auto stay_of = [](std::string chained, std::string birth, std::string later_birth) {
    test::StayBuilder s = two_rums();
    s.rum(well_formed_rum());
    set(s.record(0), f::exit_date, chained);
    set(s.record(1), f::entry_date, chained);
    set(s.record(1), f::exit_date, chained);
    set(s.record(2), f::entry_date, chained);
    set(s.record(2), f::entry_mode, "6");
    set(s.record(2), f::provenance, "1");
    set(s.record(1), f::exit_mode, "6");
    set(s.record(1), f::destination, "1");
    set(s.record(0), f::birth_date, birth);
    set(s.record(1), f::birth_date, birth);
    set(s.record(2), f::birth_date, later_birth);
    return s;
  };
  const auto same = [](const ParsedDate& a, const ParsedDate& b) {
    return a.day == b.day && a.month == b.month && a.year == b.year;
  };
  for (const std::string& chained : date_forms) {
    for (const std::string& birth : date_forms) {
      for (const std::string& later_birth : {birth, std::string("15061980")}) {
        const test::StayBuilder stay = stay_of(chained, birth, later_birth);
        // The readings as run_controls makes them, RUM after RUM.
        std::array<RumDates, 3> handed_on;
        read_dates(stay.record(0), handed_on[0]);
        for (std::size_t r = 1; r < 3; ++r) {
          read_next_dates(stay.record(r), stay.record(r - 1), handed_on[r - 1],
                          stay.record(0), handed_on[0], handed_on[r]);
        }
        for (std::size_t r = 1; r < 3; ++r) {
          RumDates fresh;
          read_dates(stay.record(r), fresh);
          const RumDates& d = handed_on[r];
          const std::string name = '"' + chained + "\" born \"" + birth + "\" / \"" + later_birth +
                                   "\" RUM " + std::to_string(r);
          EXPECT_TRUE(same(d.entry, fresh.entry) && d.entry_digits == fresh.entry_digits) << name;
          EXPECT_TRUE(same(d.exit, fresh.exit) && d.exit_digits == fresh.exit_digits) << name;
          EXPECT_TRUE(same(d.birth, fresh.birth) && d.birth_digits == fresh.birth_digits) << name;
        }
      }
    }
  }
  // The codes in full: the entry of 5 March with a leading space, handed on along the stay, and
  // an impossible chained date, judged on every RUM that holds it.
  EXPECT_EQ(control(stay_of(" 5 32024", "15061980", "15061980")).rum_errors,
            (std::vector<int>{3, 0, 0, 0}));
  EXPECT_EQ(control(stay_of("31022024", "15061980", "15061980")).rum_errors,
            (std::vector<int>{3, 1, 2, 1, 30, 21, 30, 21}));
}

// The controls leave every RUM's day count for the later steps of the stay: it must be the count
// that days_between gives for the RUM's two dates, whatever their form, also when the entry was
// handed on from the previous RUM's exit; and it must name the two dates it was counted from.
TEST(RumControls, EachRumLeavesTheDayCountOfItsDates) {
  const std::vector<std::string> date_forms = {
      "05032024", "01032024", " 5 32024", "        ", "31022024", "0503202A", "00032024",
      "01131990", "01011975", "01012200", "01011980", "31129999", "-1032024", "05031984"};
  for (const std::string& first : date_forms) {
    for (const std::string& second : date_forms) {
      test::StayBuilder stay = two_rums();
      stay.rum(well_formed_rum());
      set(stay.record(0), f::entry_date, first);
      set(stay.record(0), f::exit_date, second);
      set(stay.record(1), f::entry_date, second);  // handed on from RUM 0's exit
      set(stay.record(1), f::exit_date, first);
      set(stay.record(2), f::entry_date, first);
      set(stay.record(2), f::exit_date, first);
      StayWorkspace w;
      fill(w, stay);
      run_controls(w, today_at(june_15_2024));
      for (int r = 0; r < 3; ++r) {
        const RumRecord& rum = w.rums[static_cast<std::size_t>(r)];
        const int16_t expected = days_between(rum.entry_date(), rum.exit_date());
        const CountedDays& counted = w.counted_days[static_cast<std::size_t>(r)];
        const std::string name = '"' + first + "\" / \"" + second + "\" RUM " + std::to_string(r);
        EXPECT_EQ(counted.days, expected) << name;
        EXPECT_EQ(counted.entry_date, load_eight(rum.entry_date().data())) << name;
        EXPECT_EQ(counted.exit_date, load_eight(rum.exit_date().data())) << name;
      }
    }
  }
  // Dates of any bytes, mostly digits, spaces and signs.
  std::mt19937 random(20240305);
  const std::string_view common = " 0123456789+-A";
  const auto date = [&] {
    std::string text(8, ' ');
    for (char& ch : text) {
      ch = random() % 8 == 0 ? static_cast<char>(random() % 256) : common[random() % common.size()];
    }
    return text;
  };
  for (int round = 0; round < 300; ++round) {
    test::StayBuilder stay = two_rums();
    set(stay.record(0), f::entry_date, date());
    set(stay.record(0), f::exit_date, date());
    set(stay.record(1), f::entry_date, round % 2 == 0 ? std::string(stay.record(0).exit_date()) : date());
    set(stay.record(1), f::exit_date, date());
    StayWorkspace w;
    fill(w, stay);
    run_controls(w, today_at(june_15_2024));
    for (int r = 0; r < 2; ++r) {
      const RumRecord& rum = w.rums[static_cast<std::size_t>(r)];
      EXPECT_EQ(w.counted_days[static_cast<std::size_t>(r)].days,
                days_between(rum.entry_date(), rum.exit_date()))
          << '"' << rum.entry_date() << "\" / \"" << rum.exit_date() << '"';
    }
  }

  // The chained stay in full: 1 to 5 March, then 5 to 10 March.
  StayWorkspace w;
  fill(w, two_rums());
  run_controls(w, today_at(june_15_2024));
  EXPECT_EQ(w.counted_days[0].days, 4);
  EXPECT_EQ(w.counted_days[1].days, 5);
}

}  // namespace
}  // namespace talven
