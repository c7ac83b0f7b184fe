#pragma once
// The outcome of grouping one stay.
#include <array>
#include <cstddef>
#include <cstdio>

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
  if (digits >= 1 && static_cast<std::size_t>(digits) < N && value >= 0) {
    // A value that fits the digits, as nearly every code, CMD and GHM number: written directly.
    int rest = value;
    for (std::size_t k = static_cast<std::size_t>(digits); k-- > 0; rest /= 10) {
      field[k] = static_cast<char>('0' + rest % 10);
    }
    if (rest == 0) {
      for (std::size_t k = static_cast<std::size_t>(digits); k < N; ++k) field[k] = '\0';
      return;
    }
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
