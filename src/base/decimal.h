#pragma once
// Reading numbers and fixed-width fields out of text lines.
//
// Every decimal number that the grouper reads from text follows one rule: skip spaces and tabs
// (nothing else), take one optional '+' or '-', then digits up to the first non-digit; a field
// without digits reads 0. Fields that lie (partly) beyond the end of a line read as blanks, so no
// reader ever looks outside the text it was given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/bytes.h"

namespace talven {

// The decimal value of `text` by the rule above, as a whole number. Digits beyond the ninth are
// still consumed but the value saturates, so no input overflows.
inline long read_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr long limit = 999'999'999;
  long value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    // A value of nine digits already reaches the limit with any further digit; comparing
    // before multiplying keeps every step within the range of a 32-bit long.
    value = value > limit / 10 ? limit : value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// Two's complement wrap of a whole number to 16 bits: the grouper's arithmetic is 16-bit.
constexpr int16_t wrap16(long value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(value) & 0xFFFFu));
}

// Character `index` of `line`, or a blank when the line is shorter.
constexpr char char_or_blank(std::string_view line, std::size_t index) {
  return index < line.size() ? line[index] : ' ';
}

// The `width` characters of `line` from `pos`, blank-padded where the line ends early, copied to
// `out` (which must hold `width` characters).
inline void copy_field(std::string_view line, std::size_t pos, std::span<char> out) {
  const std::size_t available = pos < line.size() ? std::min(out.size(), line.size() - pos) : 0;
  std::size_t k = 0;
  for (; k < available; ++k) out[k] = line[pos + k];
  for (; k < out.size(); ++k) out[k] = ' ';
}

// True when the `expected.size()` characters of `line` at `pos` (blank-padded) equal `expected`.
inline bool field_equals(std::string_view line, std::size_t pos, std::string_view expected) {
  for (std::size_t k = 0; k < expected.size(); ++k) {
    if (char_or_blank(line, pos + k) != expected[k]) return false;
  }
  return true;
}

// read_decimal over the `width` characters of `line` at `pos`, blank-padded (at most 16 of
// them). The field is read in place: the blanks that pad a field cut by the end of the line
// would be skipped before a number or would end it, so the part inside the line reads the same.
inline long read_decimal_at(std::string_view line, std::size_t pos, std::size_t width) {
  if (pos >= line.size()) return 0;
  const std::string_view field = line.substr(pos, std::min<std::size_t>(width, 16));
  // Two digits, the form of nearly every count, read directly: the rule gives the same value.
  if (field.size() == 2 && all_digits<2>(field.data())) {
    return (field[0] - '0') * 10 + (field[1] - '0');
  }
  return read_decimal(field);
}

}  // namespace talven
