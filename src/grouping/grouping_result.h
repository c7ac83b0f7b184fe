#pragma once
// The outcome of grouping one stay.
#include <array>

namespace talven {

struct GroupingResult {
  std::array<char, 3> cmd{'0', '0', '\0'};            // two digits, or "90"
  std::array<char, 4> ghm{'0', '0', '0', '\0'};       // three digits, or "910" / "900"
  std::array<char, 3> return_code{'0', '0', '\0'};    // ReturnCode, "%02d"
  std::array<char, 3> version{'\0', '\0', '\0'};      // classification version; empty until set
};

// A ReturnCode is a number from 0 to 99, written "%02d"; "00" is grouped without error.
using ReturnCode = int;

}  // namespace talven
