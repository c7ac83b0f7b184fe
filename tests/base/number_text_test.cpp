#include "base/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "base/decimal.h"
#include "base/fixed_text.h"
#include "grouping/grouping_result.h"

namespace talven {
namespace {

std::string printf_text(const char* format, long value, int width) {
  char text[64];
  std::snprintf(text, sizeof text, format, width, value);
  return text;
}

const long sample_values[] = {0,    1,     7,      9,     10,       42,       99,       100,
                              999,  1000,  12345,  -1,    -5,       -42,      -99,      -100,
                              -999, 65535, -32768, 32767, LONG_MAX, LONG_MIN, LONG_MIN + 1};

TEST(ZeroPadded, WritesWhatPrintfWritesForEveryWidth) {
  for (long value : sample_values) {
    for (int width = 0; width <= 20; ++width) {
      EXPECT_EQ(zero_padded(value, static_cast<std::size_t>(width)).view(),
                printf_text("%0*ld", value, width))
          << value << " width " << width;
    }
  }
}

// A field of `size` characters holding `text` as a grouping result holds it: the first characters
// that fit before the terminator, NUL bytes after them.
std::string result_field(const std::string& text, std::size_t size) {
  return (text + std::string(size, '\0')).substr(0, size - 1) + '\0';
}

TEST(ZeroPadded, ResultFieldsKeepTheFirstCharactersThatFit) {
  for (long value : sample_values) {
    if (value < INT_MIN || value > INT_MAX) continue;
    for (int digits : {1, 2, 3, 4}) {
      const std::string text = printf_text("%0*ld", value, digits);
      std::array<char, 3> two{'x', 'x', 'x'};
      write_number(two, static_cast<int>(value), digits);
      EXPECT_EQ(std::string(two.data(), two.size()), result_field(text, two.size()))
          << value << " digits " << digits;
      std::array<char, 4> three{'x', 'x', 'x', 'x'};
      write_number(three, static_cast<int>(value), digits);
      EXPECT_EQ(std::string(three.data(), three.size()), result_field(text, three.size()))
          << value << " digits " << digits;
    }
  }
}

TEST(FixedText, PutsPiecesTogetherUpToItsCapacity) {
  FixedText<8> text;
  text.append("abc");
  text.append('d');
  EXPECT_EQ(text.view(), "abcd");
  text.append("efghij");  // what does not fit is left out
  EXPECT_EQ(text.view(), "abcdefgh");
  text.append('k');
  EXPECT_EQ(text.view(), "abcdefgh");
}

TEST(FixedText, TerminatedFieldsAsPrintfPrecisionAndWidth) {
  struct Case {
    std::array<char, 4> field;
    int width;
  };
  const Case cases[] = {
      {{'9', '1', '0', '\0'}, 3}, {{'9', '0', '\0', '\0'}, 3}, {{'\0', 'x', 'y', 'z'}, 3},
      {{'0', '4', '\0', '\0'}, 2}, {{'1', '2', '3', '4'}, 3},  {{'1', '2', '3', '4'}, 4},
      {{'5', '\0', '\0', '\0'}, 2}, {{'\351', '\0', '\0', '\0'}, 3},
  };
  for (const Case& c : cases) {
    // The field's text as printf reads it: up to its first NUL, or its whole length.
    const std::string text(c.field.data(), std::find(c.field.begin(), c.field.end(), '\0'));
    char expected[16];
    std::snprintf(expected, sizeof expected, "%*.*s", c.width, c.width, text.c_str());
    FixedText<16> out;
    out.append_terminated(c.field, static_cast<std::size_t>(c.width));
    EXPECT_EQ(out.view(), expected) << '"' << text << "\" width " << c.width;
  }
}

// The reading rule over a blank-padded copy of the field, as every reader of the grouper applies
// it: the reference for reading fields in place.
long read_by_the_rule(std::string_view line, std::size_t pos, std::size_t width) {
  std::string field;
  for (std::size_t k = 0; k < std::min<std::size_t>(width, 16); ++k) field += char_or_blank(line, pos + k);
  return read_decimal(field);
}

TEST(ReadDecimalAt, ReadsInPlaceWhatTheRuleReadsFromAPaddedCopy) {
  constexpr char set[] = "0123456789 \t+-aZ.\0\377";
  const std::string characters(set, sizeof set - 1);
  // Every pair of characters as a two-character count, at the end of a line and cut by it.
  for (char a : characters) {
    for (char b : characters) {
      const std::string line = std::string("xx") + a + b;
      for (std::size_t pos = 0; pos <= line.size() + 1; ++pos) {
        EXPECT_EQ(read_decimal_at(line, pos, 2), read_by_the_rule(line, pos, 2))
            << "\"" << line << "\" at " << pos;
      }
    }
  }
  const std::string_view longer[] = {"  -0012", "+123456789012345678", "0000000001", "12 34", "\t7"};
  for (std::string_view line : longer) {
    for (std::size_t width : {1, 3, 4, 8, 16, 20}) {
      EXPECT_EQ(read_decimal_at(line, 0, width), read_by_the_rule(line, 0, width))
          << '"' << line << "\" width " << width;
    }
  }
}

}  // namespace
}  // namespace talven
