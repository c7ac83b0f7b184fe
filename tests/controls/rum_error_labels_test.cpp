/*
 * Checks that rum_error_label gives a text of more than five characters for each listed control
 * code, and null for 0 and 12, which are not in the list.
 */
#include "controls/rum_error_labels.h"

#include <gtest/gtest.h>

#include <string_view>

namespace talven {
namespace {

TEST(RumErrorLabels, EveryControlCodeHasALabel) {
  const int codes[] = {10, 11, 13, 14, 15, 16, 17, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29,
                       30, 32, 33, 34, 35, 36, 37, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
                       49, 50, 51, 53, 54, 55, 56, 57, 58, 59, 61, 62, 64, 65, 66, 67, 68,
                       70, 71, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 94, 95};
  for (int code : codes) {
    const char* label = rum_error_label(code);
    // Ends the test on null, because building a string_view from a null pointer is undefined.
    ASSERT_NE(label, nullptr) << code;
    EXPECT_GT(std::string_view(label).size(), 5u) << code;
  }
  EXPECT_STREQ(rum_error_label(19), "date d'entr\351e vide");
  EXPECT_EQ(rum_error_label(12), nullptr);
  EXPECT_EQ(rum_error_label(0), nullptr);
}

}  // namespace
}  // namespace talven
