#include "grouping/main_unit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/rum_controls.h"
#include "support/stay_builder.h"

namespace talven {
namespace {

using test::StayBuilder;

// A RUM of the class examples: its length in days from 01/03/2020, a classifying procedure or
// not, and its DP.
struct RumOfClass {
  int days;
  bool classifying;
  std::string dp;
};

std::string exit_after(int days) {
  std::string date = "01032020";
  date[0] = static_cast<char>('0' + (1 + days) / 10);
  date[1] = static_cast<char>('0' + (1 + days) % 10);
  return date;
}

StayWorkspace stay_of(const std::vector<RumOfClass>& rums) {
  StayBuilder builder;
  builder.info("P001", test::procedure_info({}, true)).info("P002", test::procedure_info({}));
  int unit = 1;
  for (const auto& r : rums) {
    builder.rum(std::to_string(1000 + unit++)).dates("01032020", exit_after(r.days)).dp(r.dp);
    builder.procedure(r.classifying ? "P001" : "P002");
  }
  StayWorkspace w;
  builder.fill(w);
  return w;
}

TEST(ChooseMainRum, PicksTheLongestRumOfTheBestClass) {
  struct Case {
    const char* name;
    std::vector<RumOfClass> rums;
    int main_rum;
    char main_class;
  };
  const std::vector<Case> cases = {
      {"one RUM", {{4, false, "K35"}}, 0, 'C'},
      {"longer classifying RUM", {{3, true, "K35"}, {5, true, "I10"}}, 1, 'A'},
      {"tie goes to the later RUM", {{5, true, "K35"}, {5, true, "I10"}}, 1, 'A'},
      {"class B beats class C", {{10, true, "Z51"}, {2, false, "I10"}}, 0, 'B'},
      {"class C beats class D", {{8, false, "Z51"}, {1, false, "K35"}}, 1, 'C'},
      {"lower-case z is a Z code", {{8, false, "z51"}, {1, false, "K35"}}, 1, 'C'},
      {"same-day RUM take the last of the class", {{0, false, "K35"}, {0, false, "I10"},
                                                  {0, true, "Z51"}, {0, false, "J18"}}, 2, 'B'},
      {"a same-day class A RUM beats a long class C one", {{10, false, "K35"}, {0, true, "I10"}},
       1, 'A'},
      {"a non-Z classifying RUM beats a longer Z one", {{9, true, "Z51"}, {1, true, "A09"}}, 1, 'A'},
  };
  for (const auto& c : cases) {
    StayWorkspace w = stay_of(c.rums);
    const int main_rum = choose_main_rum(w, 0, w.rum_count - 1);
    EXPECT_EQ(main_rum, c.main_rum) << c.name;
    EXPECT_EQ(main_rum_class(w, main_rum), c.main_class) << c.name;
    for (std::size_t r = 0; r < c.rums.size(); ++r) {
      EXPECT_EQ(w.rum_length_of_stay[r], c.rums[r].days) << c.name << " RUM " << r;
      EXPECT_EQ(w.has_classifying_procedure[r], c.rums[r].classifying ? 1 : 0) << c.name;
    }
  }
}

TEST(ChooseMainRum, ComparesLengthsAsUnsigned) {
  // An exit before the entry gives a negative length, which as an unsigned value is longer
  // than any real one.
  StayBuilder builder;
  builder.rum("1001").dates("05032020", "03032020").dp("K35");
  builder.rum("1002").dates("05032020", "25032020").dp("I10");
  StayWorkspace w;
  builder.fill(w);
  EXPECT_EQ(choose_main_rum(w, 0, 1), 0);
  EXPECT_EQ(w.rum_length_of_stay[0], -2);
}

TEST(ChooseMainRum, WorksOnASubrangeAndRefusesAnEmptyOne) {
  StayWorkspace w = stay_of({{9, true, "K35"}, {1, false, "I10"}, {2, false, "J18"}});
  EXPECT_EQ(choose_main_rum(w, 1, 2), 2);
  EXPECT_EQ(choose_main_rum(w, 2, 1), -1);
}

std::vector<std::string> units_of(const StayWorkspace& w) {
  std::vector<std::string> units;
  for (int r = 0; r < w.rum_count; ++r) units.emplace_back(w.rums[r].unit_number());
  return units;
}

TEST(MergeSameUnitRuns, MergesOnlyConsecutiveRumOfOneUnit) {
  struct Case {
    std::vector<std::string> units;
    std::vector<std::string> merged;
  };
  const std::vector<Case> cases = {
      {{"AAAA", "AAAA", "BBBB", "BBBB", "CCCC"}, {"AAAA", "BBBB", "CCCC"}},
      {{"AAAA", "BBBB", "AAAA"}, {"AAAA", "BBBB", "AAAA"}},
      {{"AAAA", "AAAA", "BBBB", "CCCC"}, {"AAAA", "BBBB", "CCCC"}},
      {{"AAAA", "BBBB", "BBBB"}, {"AAAA", "BBBB"}},
      {{"AAAA", "AAAA", "AAAA", "AAAA"}, {"AAAA"}},
      {{"AAAA", "AAAB"}, {"AAAA", "AAAB"}},
  };
  for (const auto& c : cases) {
    StayBuilder builder;
    for (const auto& unit : c.units) builder.rum(unit).das("B01");
    StayWorkspace w;
    builder.fill(w);
    EXPECT_EQ(merge_same_unit_runs(w), 0);
    EXPECT_EQ(units_of(w), c.merged) << c.units.size() << " RUM starting " << c.units[0];
    EXPECT_EQ(w.diagnosis_start[w.rum_count], 3 * static_cast<int>(c.units.size()));
  }
}

class RecordingObserver : public GroupingObserver {
 public:
  void on_merge(int first, int last, int main_rum) override {
    merges.push_back({first, last, main_rum});
  }
  std::vector<std::array<int, 3>> merges;
};

TEST(MergeSameUnitRuns, MergedRumTakesTheMainRumWithTheRunsOuterBlocks) {
  // Three RUM of one unit then one of another; the run's main RUM is its second RUM (the only
  // one with a classifying procedure).
  StayBuilder builder;
  builder.info("P001", test::procedure_info({}, true))
      .info("I10", test::diagnosis_info({1, 2, 3}, 7, 0))
      .info("E11", test::diagnosis_info({4}))
      .info("K35", test::diagnosis_info({5}));
  builder.rum("0010").dates("01032020", "03032020").set(rum_field::entry_mode, "7")
      .set(rum_field::provenance, "1").dp("K35").das("B01");
  builder.rum("0010").dates("03032020", "08032020").set(rum_field::rum_score, "042")
      .dp("I10").dr("E11").das("C01").das("C02").procedure("P001").procedure("P002");
  builder.rum("0010").dates("08032020", "09032020").set(rum_field::exit_mode, "9")
      .dp("J01").procedure("P003");
  builder.rum("0020").dates("09032020", "12032020").dp("N10").das("N11").procedure("P004");
  StayWorkspace w;
  builder.fill(w);
  const auto rum_1 = w.rums[1].text;

  RecordingObserver observer;
  merge_same_unit_runs(w, &observer);
  ASSERT_EQ(observer.merges.size(), 1u);
  EXPECT_EQ(observer.merges[0], (std::array<int, 3>{0, 2, 1}));

  ASSERT_EQ(w.rum_count, 2);
  const RumRecord& merged = w.rums[0];
  std::string expected(rum_1.begin(), rum_1.end());
  expected.replace(32, 10, "010320207" "1");  // entry block of the run's first RUM
  expected.replace(42, 10, "09032020" "9 ");  // exit block of its last RUM
  expected.replace(69, 4, "0303");            // 1 + 2 + 0 DAS, 0 + 2 + 1 procedures
  EXPECT_EQ(std::string(merged.text.begin(), merged.text.end()), expected);
  EXPECT_EQ(w.rums[1].unit_number(), "0020");

  // The main RUM's DP and DR, with their information, now fill the merged RUM's first slots;
  // the first RUM's DP and DR went to the main RUM's former slots.
  const std::vector<std::string> slots = {"I10", "E11", "B01", "K35", "", "C01", "C02", "J01", ""};
  for (std::size_t i = 0; i < slots.size(); ++i) {
    EXPECT_EQ(w.diagnosis_codes[i], test::diagnosis_code(slots[i])) << "slot " << i;
  }
  EXPECT_EQ(w.diagnosis_info[0].exclusion_column, 7);
  EXPECT_EQ(w.diagnosis_info[1].attribute(0), 4);
  EXPECT_EQ(w.diagnosis_info[3].attribute(0), 5);
  EXPECT_EQ(w.diagnosis_info[4].attribute(0), 0);

  EXPECT_EQ(w.diagnosis_start[0], 0);
  EXPECT_EQ(w.diagnosis_start[1], 9);
  EXPECT_EQ(w.diagnosis_start[2], 12);
  EXPECT_EQ(w.procedure_start[0], 0);
  EXPECT_EQ(w.procedure_start[1], 3);
  EXPECT_EQ(w.procedure_start[2], 4);

  EXPECT_EQ(choose_main_rum(w, 0, w.rum_count - 1), 0);
  EXPECT_EQ(w.rum_length_of_stay[0], 8);
  EXPECT_EQ(w.rum_length_of_stay[1], 3);
}

// The controls leave each RUM's day count in the workspace; the choice takes it only while the
// RUM's dates are those it was counted from. A merged RUM joins the entry of one RUM to the exit
// of another, and a later stay filled into the same workspace without the controls has dates of
// its own: both are counted from their dates.
TEST(ChooseMainRum, TakesTheControlsDayCountsOnlyForTheirOwnDates) {
  constexpr LocalTime now{2024, 6, 15, 10, 30, 0, 6};
  StayBuilder first_stay;
  first_stay.rum("0010").dates("01032020", "03032020");
  first_stay.rum("0010").dates("03032020", "08032020");
  first_stay.rum("0020").dates("08032020", "20032020");
  first_stay.rum("0030").dates("20032020", "21032020");
  StayWorkspace w;
  first_stay.fill(w);
  run_controls(w, today_at(now));
  merge_same_unit_runs(w);
  ASSERT_EQ(w.rum_count, 3);
  choose_main_rum(w, 0, w.rum_count - 1);
  EXPECT_EQ(std::vector<int16_t>(w.rum_length_of_stay.begin(), w.rum_length_of_stay.begin() + 3),
            (std::vector<int16_t>{7, 12, 1}));

  StayBuilder second_stay;
  second_stay.rum("0010").dates("01032020", "03032020");
  second_stay.rum("0020").dates("03032020", "25032020");
  second_stay.rum("0030").dates("25032020", "25032020");
  second_stay.fill(w);
  choose_main_rum(w, 0, w.rum_count - 1);
  EXPECT_EQ(std::vector<int16_t>(w.rum_length_of_stay.begin(), w.rum_length_of_stay.begin() + 3),
            (std::vector<int16_t>{2, 22, 0}));
}

TEST(MergeSameUnitRuns, CapsSummedCountsAt99) {
  StayBuilder builder;
  builder.rum("0010");
  for (int k = 0; k < 60; ++k) builder.das("B01");
  for (int k = 0; k < 55; ++k) builder.procedure("P001");
  builder.rum("0010");
  for (int k = 0; k < 40; ++k) builder.das("B02");
  for (int k = 0; k < 44; ++k) builder.procedure("P002");
  StayWorkspace w;
  builder.fill(w);
  merge_same_unit_runs(w);
  ASSERT_EQ(w.rum_count, 1);
  EXPECT_EQ(w.rums[0].das_count(), "99");
  EXPECT_EQ(w.rums[0].procedure_count(), "99");
}

}  // namespace
}  // namespace talven
