#pragma once
// Reading a report page (its file or the DOM a browser made of it): the headline counts and the
// bars of each chart, by the ids and data attributes the page carries.
#include <optional>
#include <string>
#include <vector>

namespace talven::test {

struct PageBar {
  std::string key;
  long value = 0;
  double width = 0;
};

// The bars of the chart with this id, in page order.
std::vector<PageBar> chart_bars(const std::string& page, const std::string& chart);

// The report's own figure (column "own") or the log's (column "log") of the row with this id.
std::optional<long> row_figure(const std::string& page, const std::string& row,
                               const std::string& column);

}  // namespace talven::test
