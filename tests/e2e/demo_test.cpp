// The demo inputs grouped with the demo table set: every stay's CMD, GHM and return code in the
// output file (RSA positions 46 to 52) against the summary tables of data/demo/expected.md,
// whose groupings were derived by hand from the demo tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_run.h"
#include "support/test_files.h"

namespace talven::e2e {
namespace {

const std::string demo_dir = DEMO_INPUT_DIR;

struct SummaryRow {
  std::string rss;
  std::string cmd;  // two digits, or the outcome of a stay that gets no RSA ("rejected line"...)
  std::string ghm;
  std::string return_code;
};

// Strips spaces only. The blank check comes first because the length, last minus first plus one,
// needs a character to be found: " 05 " gives 3 - 1 + 1... that is 2 - 1 + 1 = 2 characters, "05".
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The rows of the table under "## Summary: <input>" in expected.md.
std::vector<SummaryRow> summary_of(const std::string& input) {
  std::istringstream text(test::read_file(demo_dir + "/expected.md"));
  std::vector<SummaryRow> rows;
  std::string line;
  bool inside = false;
  while (std::getline(text, line)) {
    // The heading must match in full, so text after the input's name hides the table. The next "##
    // " heading ends the reading; an input without a section yields no rows, which the caller's
    // row count catches.
    if (line.rfind("## ", 0) == 0) {
      if (inside) break;
      inside = line == "## Summary: " + input;
      continue;
    }
    if (!inside || line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells;
    // Dropping the leading bar makes the RSS number cells[0]; the closing bar adds no fifth cell.
    std::istringstream cells_text(line.substr(1));
    std::string cell;
    while (std::getline(cells_text, cell, '|')) cells.push_back(trimmed(cell));
    // Skips the column titles and the dashes under them, and also rows whose first cell is blank,
    // since nothing other than a dash is found there either.
    if (cells.size() < 4 || cells[0] == "RSS" ||
        cells[0].find_first_not_of("-") == std::string::npos) {
      continue;
    }
    rows.push_back({cells[0], cells[1], cells[2], cells[3]});
  }
  return rows;
}

bool is_grouped(const SummaryRow& row) {
  return row.cmd.size() == 2 && row.cmd.find_first_not_of("0123456789") == std::string::npos;
}

// The two fixed texts fill positions 9 to 22 and 23 to 40, after nine characters that are not
// checked; the length test asks for at least one character behind them.
bool is_rejection_record(const std::string& line) {
  return line.size() > 41 && line.compare(9, 14, "205XXXXXXXXXX ") == 0 &&
         line.compare(23, 18, "Enregistrement N\260 ") == 0;
}

// A failed ASSERT leaves this function only, so the next demo input is still checked.
void check_demo_input(const std::string& input, std::size_t stays_expected) {
  SCOPED_TRACE(input);
  const std::vector<SummaryRow> rows = summary_of(input);
  ASSERT_EQ(rows.size(), stays_expected) << "summary table of " << input << " in expected.md";

  RunDirectory run;
  std::filesystem::copy_file(demo_dir + "/" + input, run.file("input.rss"));
  ASSERT_EQ(run.run(), 0);

  std::vector<std::string> records = crlf_lines(test::read_file(run.file("output.rsa")));
  ASSERT_FALSE(records.empty());
  records.erase(records.begin());  // the header line
  std::vector<SummaryRow> written;
  std::size_t rejection_records = 0;
  for (const std::string& record : records) {
    if (is_rejection_record(record)) {
      ++rejection_records;
    } else {
      ASSERT_GE(record.size(), 121u) << record;
      // CMD, GHM and return code lie side by side at 46, 48 and 51, counted from 0.
      written.push_back(
          {record.substr(0, 7), record.substr(46, 2), record.substr(48, 3), record.substr(51, 2)});
    }
  }

  std::vector<SummaryRow> grouped;
  std::size_t rejected = 0;
  std::size_t not_grouped = 0;
  for (const SummaryRow& row : rows) {
    if (is_grouped(row)) {
      grouped.push_back(row);
    } else if (row.cmd == "rejected line") {
      ++rejected;
    } else {
      // An outcome spelled differently in the table stops the check instead of being left out of
      // the counts.
      ASSERT_EQ(row.cmd, "not grouped (C05)") << row.rss;
      ++not_grouped;
    }
  }
  // The loop below indexes both lists with i and pairs them by position, so the table must keep
  // the order of the output file.
  ASSERT_EQ(written.size(), grouped.size());
  for (std::size_t i = 0; i < grouped.size(); ++i) {
    EXPECT_EQ(written[i].rss, grouped[i].rss) << "RSA " << i + 1;
    EXPECT_EQ(written[i].cmd + " " + written[i].ghm + " " + written[i].return_code,
              grouped[i].cmd + " " + grouped[i].ghm + " " + grouped[i].return_code)
        << "RSS " << grouped[i].rss;
  }
  EXPECT_EQ(rejection_records, rejected);
  // A refused stay leaves no record in the output file, only one C05 line in rsa.err, however many
  // input lines it had.
  std::size_t c05_lines = 0;
  for (const std::string& line : crlf_lines(run.run_file("rsa.err"))) {
    if (line.size() > 12 && line.compare(9, 3, "C05") == 0) ++c05_lines;
  }
  EXPECT_EQ(c05_lines, not_grouped);
}

TEST(Demo, EveryStayIsGroupedAsExpected) {
  // The counts cover all rows of each table, rejected and refused ones included, and change with
  // expected.md.
  check_demo_input("demo.rss", 57);
  check_demo_input("demo-b.rss", 14);
}

}  // namespace
}  // namespace talven::e2e
