#include "base/bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace talven {
namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Every pair and every triple of byte values, then for four and eight bytes every byte value at
// every place, among digits and among non-digits: the word tricks must agree with the plain
// judgment byte by byte, whatever the bytes around the one that decides.
TEST(AllDigits, AgreesWithEveryByteJudgedAlone) {
  char text[8];
  for (unsigned a = 0; a < 256; ++a) {
    text[0] = static_cast<char>(a);
    ASSERT_EQ(talven::is_digit(text[0]), is_digit(a)) << a;
    ASSERT_EQ(all_digits<1>(text), is_digit(a)) << a;
    for (unsigned b = 0; b < 256; ++b) {
      text[0] = static_cast<char>(a);
      text[1] = static_cast<char>(b);
      ASSERT_EQ(all_digits<2>(text), is_digit(a) && is_digit(b)) << a << ' ' << b;
      for (unsigned c = 0; c < 256; ++c) {
        text[2] = static_cast<char>(c);
        if (all_digits<3>(text) != (is_digit(a) && is_digit(b) && is_digit(c))) {
          FAIL() << a << ' ' << b << ' ' << c;
        }
      }
    }
  }
  for (const char fill : {'0', '9', '5', '/', ':', '\xFF', '\0', ' '}) {
    for (std::size_t at = 0; at < 8; ++at) {
      for (unsigned v = 0; v < 256; ++v) {
        std::memset(text, fill, sizeof text);
        text[at] = static_cast<char>(v);
        const bool fill_digit = is_digit(static_cast<unsigned char>(fill));
        EXPECT_EQ(all_digits<8>(text), fill_digit && is_digit(v)) << int(fill) << ' ' << at << ' ' << v;
        if (at < 4) {
          EXPECT_EQ(all_digits<4>(text), fill_digit && is_digit(v)) << int(fill) << ' ' << at;
        }
      }
    }
  }
}

TEST(AllDigits, ReadsOnlyItsOwnBytesAndGivesTheirValues) {
  const char text[] = "0123456789x";
  EXPECT_TRUE(all_digits<8>(text + 2));
  EXPECT_FALSE(all_digits<8>(text + 3));  // "3456789x"
  EXPECT_TRUE(all_digits<3>(text + 7));   // "789", the 'x' after it not read
  EXPECT_EQ(digit_values<3>(text + 7), 0x090807u);
  EXPECT_EQ(load_eight(text), 0x3736353433323130u);
}

// Every length up to past two blocks, with a line end at every place and none at all, among
// every other byte value (a byte one away from '\n', or with the high bit set, must not count).
TEST(HoldsLineEnd, FindsALineEndAtEveryPlaceOfEveryLength) {
  std::vector<char> bytes(80);
  for (unsigned other = 0; other < 256; ++other) {
    if (other == '\n') continue;
    for (std::size_t size = 0; size <= 40; ++size) {
      std::fill(bytes.begin(), bytes.end(), static_cast<char>(other));
      bytes[size] = '\n';  // just past the range: never looked at
      ASSERT_FALSE(holds_line_end(bytes.data(), size)) << other << ' ' << size;
      for (std::size_t at = 0; at < size; ++at) {
        bytes[at] = '\n';
        ASSERT_TRUE(holds_line_end(bytes.data(), size)) << other << ' ' << size << ' ' << at;
        bytes[at] = static_cast<char>(other);
      }
    }
  }
  // A caller that knows the range reaches 40 bytes: the same answers from 40 bytes on.
  for (std::size_t size = 40; size < bytes.size(); ++size) {
    std::fill(bytes.begin(), bytes.end(), '\x0B');
    EXPECT_FALSE(holds_line_end(bytes.data(), size)) << size;
    EXPECT_FALSE(holds_line_end<40>(bytes.data(), size)) << size;
    for (std::size_t at = 0; at < size; ++at) {
      bytes[at] = '\n';
      ASSERT_TRUE(holds_line_end(bytes.data(), size)) << size << ' ' << at;
      ASSERT_TRUE(holds_line_end<40>(bytes.data(), size)) << size << ' ' << at;
      bytes[at] = '\x0B';
    }
  }
}

TEST(DigitWriting, WritesEveryNumberAsPrintfDoes) {
  char out[4];
  char expected[8];
  for (unsigned v = 0; v < 100; ++v) {
    std::memset(out, '#', sizeof out);
    put_two_digits(out, v);
    std::snprintf(expected, sizeof expected, "%02u", v);
    ASSERT_EQ(std::string(out, 3), std::string(expected) + "#") << v;
  }
  char wide[5];
  for (unsigned v = 0; v < 1000; ++v) {
    std::memset(wide, '#', sizeof wide);
    put_three_digits_and_blank(wide, v);
    std::snprintf(expected, sizeof expected, "%03u", v);
    ASSERT_EQ(std::string(wide, 5), std::string(expected) + " #") << v;
  }
}

}  // namespace
}  // namespace talven
