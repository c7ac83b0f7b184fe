/*
 * Builds fixed-width RUM lines by joining the fields in order, with the counts taken from the code
 * vectors so that they match the line's length. For several RUM, chained first sets the dates and
 * modes, then formats each one with a04_line.
 */
#include "rum_lines.h"

namespace talven::test {
namespace {

std::string fixed(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string two_digits(std::size_t n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

std::string a04_line(const Rum& r) {
  // With 8-character dates the fixed part is 101 characters; each DAS adds 6 and each procedure 4,
  // so one of each gives 111.
  std::string line = "123456789A04" + fixed(r.rss, 7) + std::string(16, ' ') + "01011970" + r.sex +
                     fixed(r.unit, 4) + r.entry + r.entry_mode + r.provenance + r.exit +
                     r.exit_mode + r.destination + "  " + "75012" + "    " + "00" + "    " +
                     two_digits(r.das.size()) + two_digits(r.procedures.size()) + fixed(r.dp, 6) +
                     "000" + "   ";
  for (const auto& code : r.das) line += fixed(code, 6);
  for (const auto& code : r.procedures) line += fixed(code, 4);
  return line;
}

std::vector<std::string> chained(std::vector<Rum> rums) {
  std::vector<std::string> lines;
  for (std::size_t r = 0; r < rums.size(); ++r) {
    Rum& rum = rums[r];
    // The leading "0" limits a chain to four RUM: index 0 runs from day 01 to 03, index 3 from 07
    // to 09.
    rum.entry = "0" + std::to_string(1 + 2 * r) + "032020";
    rum.exit = "0" + std::to_string(3 + 2 * r) + "032020";
    if (r > 0) {
      rum.entry_mode = '6';
      rum.provenance = '1';
    }
    if (r + 1 < rums.size()) {
      rum.exit_mode = '6';
      rum.destination = '1';
    }
    lines.push_back(a04_line(rum));
  }
  return lines;
}

}  // namespace talven::test
