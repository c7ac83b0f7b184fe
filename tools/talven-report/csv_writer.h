#pragma once
// CSV files for spreadsheets and analysis tools: RFC 4180 (comma, CR+LF, fields quoted when they
// hold the separator, a quote or a line end), or the variant that French spreadsheets open as
// columns (semicolon, a UTF-8 byte-order mark, CR+LF). Text is written in UTF-8.
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace talven::report {

enum class CsvDialect { rfc4180, excel };

class CsvWriter {
 public:
  CsvWriter() = default;
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  // Creates `path` and writes the header row; false when the file cannot be created.
  bool open(const std::string& path, CsvDialect dialect, const std::vector<std::string>& header);

  // One field of the current row. `text` is UTF-8. An input field (`from_input`) that a
  // spreadsheet would take for a formula (=, +, -, @ first) gets a leading apostrophe in the
  // spreadsheet variant.
  void field(std::string_view text, bool from_input = false);
  void field(long number);
  void end_row();

  // False once a write has failed.
  bool close();
  bool good() const { return out_.good(); }

 private:
  std::ofstream out_;
  CsvDialect dialect_ = CsvDialect::rfc4180;
  bool first_in_row_ = true;
};

}  // namespace talven::report
