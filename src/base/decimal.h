#pragma once
// Reading numbers and fixed-width fields out of text lines.
//
// Every decimal number that the grouper reads from text follows one rule: skip spaces and tabs
// (nothing else), take one optional '+' or '-', then digits up to the first non-digit; a field
// without digits reads 0. Fields that lie (partly) beyond the end of a line read as blanks, so no
// reader ever looks outside the text it was given.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace talven {

// The decimal value of `text` by the rule above, as a whole number. Digits beyond the ninth are
// still consumed but the value saturates, so no input overflows.
long read_decimal(std::string_view text);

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
void copy_field(std::string_view line, std::size_t pos, std::span<char> out);

// True when the `expected.size()` characters of `line` at `pos` (blank-padded) equal `expected`.
bool field_equals(std::string_view line, std::size_t pos, std::string_view expected);

// read_decimal over the `width` characters of `line` at `pos`, blank-padded.
long read_decimal_at(std::string_view line, std::size_t pos, std::size_t width);

}  // namespace talven
