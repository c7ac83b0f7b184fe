#pragma once
// The outcome of grouping one stay.
#include <array>
#include <cstddef>
#include <cstdio>

#include "base/bytes.h"
#include "base/number_text.h"

namespace talven {

struct GroupingResult {
  std::array<char, 3> cmd{'0', '0', '\0'};            // two digits, or "90"
  std::array<char, 4> ghm{'0', '0', '0', '\0'};       // three digits, or "910" / "900"
  std::array<char, 3> return_code{'0', '0', '\0'};    // ReturnCode, "%02d"
  std::array<char, 3> version{'\0', '\0', '\0'};      // classification version; empty until set
};

// A ReturnCode is a number from 0 to 99, written "%02d"; "00" is grouped without error.
using ReturnCode = int;

// The ReturnCode that the result's two digits hold, as a number. Whatever acts on a stay's
// outcome after grouping reads it here, not the number group_stay gives back: that number is 0
// whenever no non-zero code could be kept in the error arrays, while the walk's own code ("04",
// a leaf's) stands in the result.
inline ReturnCode written_return_code(const GroupingResult& result) {
  return (result.return_code[0] - '0') * 10 + (result.return_code[1] - '0');
}

// Writes `value` as a decimal number of at least `digits` digits with leading zeros ("%02d",
// "%03d") into a NUL-terminated field, keeping the first characters that fit.
template <std::size_t N>
void write_number(std::array<char, N>& field, int value, int digits) {
  // Two or three digits of a value that fits them, as nearly every code, CMD and GHM number:
  // written from the digit table (three digits with the blank after them, which the terminator
  // replaces).
  if (digits == 2 && N > 2 && value >= 0 && value < 100) {
    put_two_digits(field.data(), static_cast<unsigned>(value));
    for (std::size_t k = 2; k < N; ++k) field[k] = '\0';
    return;
  }
  if (digits == 3 && N > 3 && value >= 0 && value < 1000) {
    put_three_digits_and_blank(field.data(), static_cast<unsigned>(value));
    for (std::size_t k = 3; k < N; ++k) field[k] = '\0';
    return;
  }
  const ZeroPadded number = zero_padded(value, digits > 0 ? static_cast<std::size_t>(digits) : 0);
  std::size_t k = 0;
  for (; k + 1 < N && k < number.length; ++k) field[k] = number.text[k];
  for (; k < N; ++k) field[k] = '\0';
}

// Writes a fixed text ("90", "910") into a NUL-terminated field.
template <std::size_t N>
void write_text(std::array<char, N>& field, const char* text) {
  std::size_t k = 0;
  for (; k + 1 < N && text[k] != '\0'; ++k) field[k] = text[k];
  for (; k < N; ++k) field[k] = '\0';
}

}  // namespace talven
