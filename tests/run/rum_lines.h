#pragma once
// Input lines for the run's tests: lines of a given tag, RSS number and length, and the lines of
// clean RUM with the counts that make their length correct.
#include <string>
#include <string_view>

#include "support/stay_builder.h"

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

// A clean RUM (the one builder's RumFields) of RSS number `rss` with `das` DAS, `ignored`
// ignored entries (format 2000 only) and `procedures` procedures, and its A04 and A05 lines, of
// the length their counts call for.
inline RumFields rum_with(std::string_view rss, int das, int ignored, int procedures) {
  RumFields rum;
  rum.rss = std::string(rss);
  rum.das.assign(static_cast<std::size_t>(das), "A01");
  rum.ignored.assign(static_cast<std::size_t>(ignored), "");
  rum.procedures.assign(static_cast<std::size_t>(procedures), "P001");
  return rum;
}
inline std::string a04(std::string_view rss, int das = 0, int procedures = 0) {
  return a04_line(rum_with(rss, das, 0, procedures));
}
inline std::string a05(std::string_view rss, int das = 0, int ignored = 0, int procedures = 0) {
  return a05_line(rum_with(rss, das, ignored, procedures));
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
