#pragma once
// The subcode key of a diagnosis code, by which diag10cr.tab's index orders the codes of a
// category: characters 4 to 6 each take a value (blank 0, digits 1 to 10, '+' 11 in the fourth and
// fifth characters only) and the key is their sum weighted by 132, 11 and 1, at most 1583. The
// grouper's lookup, the table tool's text form and the table builders of the tests all take the
// key from here.
#include <array>
#include <cstddef>

#include "base/bytes.h"

namespace talven::diagnosis_key {

inline constexpr std::array<int, 3> weights{132, 11, 1};

// The value of character `c` at subcode place `place` (0 to 2, for characters 4 to 6), or -1
// when the place does not accept it.
constexpr int subcode_value(char c, std::size_t place) {
  if (c == ' ') return 0;
  if (is_digit(c)) return c - '0' + 1;
  if (c == '+' && place < 2) return 11;
  return -1;
}

// The key of three accepted subcode values.
constexpr int key_of(const std::array<int, 3>& values) {
  return values[0] * weights[0] + values[1] * weights[1] + values[2] * weights[2];
}

// The three subcode values of a key of at most 1583: key_of's inverse.
constexpr std::array<int, 3> values_of(int key) {
  return {key / weights[0], key / weights[1] % 12, key % weights[1]};
}

// The key of characters 4 to 6 of a code, or -1 when one of them is not accepted at its place.
constexpr int subcode_key(char fourth, char fifth, char sixth) {
  const std::array<int, 3> values{subcode_value(fourth, 0), subcode_value(fifth, 1),
                                  subcode_value(sixth, 2)};
  if (values[0] < 0 || values[1] < 0 || values[2] < 0) return -1;
  return key_of(values);
}

inline constexpr int max_key = key_of({11, 11, 10});

}  // namespace talven::diagnosis_key
