#pragma once
// An independent reading of an input line's counts and of the length they call for, with every
// position written as a number: the tests of whole runs and of the input generator check lines
// against it rather than against the grouper's own layout table.
#include <cstddef>
#include <string_view>

namespace talven::test {

// A two-character count at `pos`: leading blanks skipped, then digits up to the first other
// character; characters past the end of the line read as blanks.
inline int count_at(std::string_view line, std::size_t pos) {
  int value = 0;
  std::size_t i = pos;
  while (i < pos + 2 && i < line.size() && line[i] == ' ') ++i;
  for (; i < pos + 2 && i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    value = value * 10 + (line[i] - '0');
  }
  return value;
}

// The length that a line's tag (at 9) and counts call for; -1 for an unknown tag.
inline long expected_length(std::string_view line) {
  const std::string_view tag = line.size() >= 12 ? line.substr(9, 3) : std::string_view();
  if (tag == "A04") return 101 + 6 * count_at(line, 85) + 4 * count_at(line, 87);
  if (tag == "B04") return 113 + 6 * count_at(line, 97) + 4 * count_at(line, 99);
  if (tag == "A05")
    return 119 + 8 * (count_at(line, 79) + count_at(line, 81)) + 4 * count_at(line, 83);
  if (tag == "B05")
    return 131 + 8 * (count_at(line, 91) + count_at(line, 93)) + 4 * count_at(line, 95);
  return -1;
}

}  // namespace talven::test
