/*
 * Checks the layout and overflow rules of the error arrays through reset_errors and record_error.
 * rum_errors holds the number of RUMs, one count per RUM, then the codes in order of arrival. A
 * rum or grouping code that finds its array full goes to the general errors, and a code that finds
 * those full as well is dropped. The reset comes first in each test because the stay's RUM count
 * fixes where the codes begin.
 */
#include "controls/error_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace talven {
namespace {

template <std::size_t N>
std::vector<int> first_entries(const std::array<int16_t, N>& array, std::size_t count) {
  return std::vector<int>(array.begin(), array.begin() + count);
}

template <std::size_t N>
bool zero_from(const std::array<int16_t, N>& array, std::size_t from) {
  for (std::size_t i = from; i < N; ++i) {
    if (array[i] != 0) return false;
  }
  return true;
}

TEST(ErrorList, RumCodesFollowThePerRumCounts) {
  ErrorList errors;
  reset_errors(errors, 3);
  EXPECT_EQ(first_entries(errors.rum_errors, 4), (std::vector<int>{3, 0, 0, 0}));
  EXPECT_EQ(errors.next_rum_slot, 4);
  EXPECT_TRUE(zero_from(errors.rum_errors, 1));

  record_error(errors, ErrorKind::rum, 19, 0);
  record_error(errors, ErrorKind::rum, 77, 0);
  record_error(errors, ErrorKind::rum, 46, 2);
  // Entry 0 is the RUM count, entries 1-3 count the errors of RUMs 0-2, and codes start at entry
  // 4: the error for index 2 raised entry 3.
  EXPECT_EQ(first_entries(errors.rum_errors, 7), (std::vector<int>{3, 2, 0, 1, 19, 77, 46}));
  EXPECT_TRUE(zero_from(errors.rum_errors, 7));
  EXPECT_EQ(errors.general_count, 0);
}

TEST(ErrorList, FullArraysPassCodesOnToTheGeneralErrors) {
  ErrorList errors;
  reset_errors(errors, 25);
  // 25 RUMs take entries 0-25, which leaves entries 26-99 for 74 codes.
  for (int k = 0; k < 74; ++k) record_error(errors, ErrorKind::rum, 60 + k % 30, 24);
  EXPECT_EQ(errors.rum_errors[99], 60 + 73 % 30);
  EXPECT_EQ(errors.general_count, 0);
  record_error(errors, ErrorKind::rum, 41, 24);  // the 75th code of a 25-RUM stay
  EXPECT_EQ(errors.general_count, 1);
  EXPECT_EQ(errors.general_errors[0], 41);
  EXPECT_EQ(errors.rum_errors[25], 75);  // the RUM's count still rises
  EXPECT_EQ(errors.rum_errors[0], 25);

  for (int k = 1; k <= 5; ++k) record_error(errors, ErrorKind::grouping, k, 0);
  EXPECT_EQ(first_entries(errors.grouping_errors, 5), (std::vector<int>{1, 2, 3, 4, 5}));
  record_error(errors, ErrorKind::grouping, 6, 0);
  EXPECT_EQ(errors.grouping_count, 5);
  EXPECT_EQ(first_entries(errors.general_errors, 2), (std::vector<int>{41, 6}));

  // 41 and 6 are already there, so 18 more codes fill the 20 places.
  for (int k = 0; k < 18; ++k) record_error(errors, ErrorKind::general, 3, 0);
  EXPECT_EQ(errors.general_count, 20);
  record_error(errors, ErrorKind::general, 8, 0);  // the 21st general code is dropped
  record_error(errors, ErrorKind::rum, 42, 3);     // so is an overflowing rum code...
  EXPECT_EQ(errors.general_count, 20);
  EXPECT_EQ(errors.general_errors[19], 3);
  EXPECT_EQ(errors.rum_errors[4], 1);  // ...whose RUM is still counted
}

TEST(ErrorList, ResetStartsTheNextStayClean) {
  ErrorList errors;
  reset_errors(errors, 2);
  record_error(errors, ErrorKind::rum, 23, 1);
  record_error(errors, ErrorKind::grouping, 5, 0);
  record_error(errors, ErrorKind::general, 4, 0);
  // Going from 2 RUMs to 1 moves the first code slot from 3 to 2, where the earlier stay kept a
  // count that must be gone.
  reset_errors(errors, 1);
  EXPECT_EQ(errors.rum_errors[0], 1);
  EXPECT_TRUE(zero_from(errors.rum_errors, 1));
  EXPECT_TRUE(zero_from(errors.grouping_errors, 0));
  EXPECT_TRUE(zero_from(errors.general_errors, 0));
  EXPECT_EQ(errors.next_rum_slot, 2);
  EXPECT_EQ(errors.grouping_count, 0);
  EXPECT_EQ(errors.general_count, 0);
}

// A stay that filled every array, and counted an error against a RUM past its own count, leaves
// nothing behind for the next one, however small.
TEST(ErrorList, ResetAfterFullArraysLeavesThemAllClear) {
  ErrorList errors;
  reset_errors(errors, 25);
  // 74 codes fill rum_errors and 6 spill over; together with the grouping codes beyond the first 5
  // they fill the general errors too.
  for (int k = 0; k < 80; ++k) record_error(errors, ErrorKind::rum, 60 + k % 30, k % 25);
  for (int k = 0; k < 30; ++k) record_error(errors, ErrorKind::grouping, 1 + k % 9, 0);
  reset_errors(errors, 2);
  // Entry 98 lies far beyond the next free slot, so a reset that cleared only up to that slot
  // would miss it.
  record_error(errors, ErrorKind::rum, 70, 97);  // counted in entry 98, past the codes
  reset_errors(errors, 1);
  EXPECT_EQ(errors.rum_errors[0], 1);
  EXPECT_TRUE(zero_from(errors.rum_errors, 1));
  EXPECT_TRUE(zero_from(errors.grouping_errors, 0));
  EXPECT_TRUE(zero_from(errors.general_errors, 0));
}

}  // namespace
}  // namespace talven
