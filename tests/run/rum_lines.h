#pragma once
// Input lines for the run's tests: RUM lines of a given tag, RSS number and length, with the
// count fields that make their length correct or not.
#include <cstdio>
#include <string>
#include <string_view>

#include "stay/line_layout.h"

namespace talven::test {

inline constexpr std::string_view test_finess = "123456789";

// Writes `text` into `line` at `pos`, growing the line with '.' when it is too short.
inline void put(std::string& line, std::size_t pos, std::string_view text) {
  if (line.size() < pos + text.size()) line.resize(pos + text.size(), '.');
  line.replace(pos, text.size(), text);
}

inline std::string with(std::string line, std::size_t pos, std::string_view text) {
  put(line, pos, text);
  return line;
}

inline std::string two_digits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// A line of `length` characters: FINESS at 0, `tag` at 9, `rss` at 12, '.' everywhere else (a
// count field of dots reads 0).
inline std::string line_of(std::string_view tag, std::string_view rss, std::size_t length) {
  std::string line(length, '.');
  put(line, 0, test_finess);
  put(line, 9, tag);
  put(line, 12, rss);
  line.resize(length, '.');
  return line;
}

// Lines of correct length for their counts, at the positions of their tag's layout.
inline std::string a04(std::string_view rss, int das = 0, int procedures = 0) {
  const RumLayout counts{RumVersion::a04, das, 0, procedures};
  std::string line = line_of("A04", rss, static_cast<std::size_t>(line_length(layout_a04, counts)));
  put(line, layout_a04.das_count, two_digits(das));
  put(line, layout_a04.procedure_count, two_digits(procedures));
  return line;
}

inline std::string a05(std::string_view rss, int das = 0, int ignored = 0, int procedures = 0) {
  const RumLayout counts{RumVersion::a05, das, ignored, procedures};
  std::string line = line_of("A05", rss, static_cast<std::size_t>(line_length(layout_a05, counts)));
  put(line, layout_a05.das_count, two_digits(das));
  put(line, layout_a05.ignored_count, two_digits(ignored));
  put(line, layout_a05.procedure_count, two_digits(procedures));
  return line;
}

// A B line: the clinic's 9 characters, the B tag, then the A-shaped line.
inline std::string b_line(std::string_view clinic, std::string_view tag, std::string_view a_line) {
  return std::string(clinic) + std::string(tag) + std::string(a_line);
}

// Lines joined with LF line ends, each line ended.
template <typename... Lines>
std::string lines_lf(const Lines&... lines) {
  std::string text;
  ((text += lines, text += '\n'), ...);
  return text;
}

inline constexpr std::string_view test_header = "HEADER...042..0102202431122024";

}  // namespace talven::test
