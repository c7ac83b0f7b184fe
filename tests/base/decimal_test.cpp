/*
 * Pins how the fixed-width text helpers treat blanks, signs, stray characters, oversized numbers
 * and fields that run past the end of their line, and how values wrap to 16 bits.
 */
#include "base/decimal.h"

#include <gtest/gtest.h>

namespace talven {
namespace {

TEST(ReadDecimal, FollowsTheOneReadingRule) {
  struct Case {
    std::string_view text;
    long value;
  };
  // A tab is skipped like a blank but a newline ends the reading, a sign must touch its digits,
  // and fourteen nines are capped at 999,999,999.
  const Case cases[] = {
      {"", 0},       {"  ", 0},     {"07", 7},    {" 7", 7},     {"7 ", 7},    {"\t12", 12},
      {"-1", -1},    {"+3", 3},     {"- 3", 0},   {"ab", 0},     {"1a2", 1},   {"\n5", 0},
      {"00123", 123}, {"-0", 0},    {"99999999999999", 999'999'999},
  };
  for (const auto& c : cases) EXPECT_EQ(read_decimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadDecimal, FieldsBeyondTheLineReadAsBlanks) {
  EXPECT_EQ(read_decimal_at("abc12", 3, 2), 12);
  EXPECT_EQ(read_decimal_at("abc1", 3, 2), 1);
  EXPECT_EQ(read_decimal_at("abc", 3, 2), 0);
  EXPECT_TRUE(field_equals("A0", 0, "A0 "));
  EXPECT_FALSE(field_equals("A0", 0, "A0X"));
  char out[4];
  copy_field("xy", 1, out);
  EXPECT_EQ(std::string_view(out, 4), "y   ");
}

TEST(Wrap16, IsTwosComplement) {
  EXPECT_EQ(wrap16(32767), 32767);
  EXPECT_EQ(wrap16(32768), -32768);
  EXPECT_EQ(wrap16(-1), -1);
  EXPECT_EQ(wrap16(65536 + 5), 5);
}

}  // namespace
}  // namespace talven
