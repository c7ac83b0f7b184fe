/*
 * Picks figures out of report HTML with text searches and regular expressions, without parsing it.
 * Both functions first cut out the one figure or table row with the wanted id, so matches
 * elsewhere on the page do not count.
 */
#include "report_page.h"

#include <regex>

namespace talven::test {

std::vector<PageBar> chart_bars(const std::string& page, const std::string& chart) {
  std::vector<PageBar> bars;
  const std::size_t begin = page.find("id=\"" + chart + "\"");
  if (begin == std::string::npos) return bars;
  const std::size_t end = page.find("</figure>", begin);
  const std::string part = page.substr(begin, end - begin);
  // The attributes must stand in exactly this order; a bar written otherwise is skipped without
  // notice.
  static const std::regex bar(
      "<rect class=\"bar\" data-key=\"([^\"]*)\" data-value=\"([0-9]+)\" x=\"1\" y=\"2\" "
      "width=\"([0-9.]+)\"");
  for (std::sregex_iterator it(part.begin(), part.end(), bar), none; it != none; ++it) {
    bars.push_back(PageBar{(*it)[1], std::stol((*it)[2]), std::stod((*it)[3])});
  }
  return bars;
}

std::optional<long> row_figure(const std::string& page, const std::string& row,
                               const std::string& column) {
  const std::size_t begin = page.find("<tr id=\"" + row + "\"");
  if (begin == std::string::npos) return std::nullopt;
  const std::size_t end = page.find("</tr>", begin);
  const std::string part = page.substr(begin, end - begin);
  const std::regex cell("<td class=\"" + column + "\" data-value=\"([0-9]+)\"");
  std::smatch match;
  // A missing row and a cell without a whole number both give nullopt, which keeps them apart from
  // a figure of 0.
  if (!std::regex_search(part, match, cell)) return std::nullopt;
  return std::stol(match[1]);
}

}  // namespace talven::test
