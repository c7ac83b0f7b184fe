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

  // One field of the current row, UTF-8 text.
  void field(std::string_view text) { put(text, false); }
  void field(long number);
  // A field of Latin-1 bytes from the input or the tables: made UTF-8, control characters shown
  // as \xHH. One that a spreadsheet would take for a formula (=, +, -, @ first) gets a leading
  // apostrophe in the spreadsheet variant.
  void input_field(std::string_view latin1);
  void end_row();

  // Writes what is buffered and closes; false once a write has failed.
  bool close();
  bool good() const { return out_.good(); }

 private:
  // The separator before every field of a row but its first.
  void start_field();
  void put(std::string_view text, bool from_input);
  // A field that a spreadsheet would take for a formula, in the spreadsheet variant.
  bool is_formula(std::string_view text) const;
  void flush_buffer();

  std::ofstream out_;
  CsvDialect dialect_ = CsvDialect::rfc4180;
  char separator_ = ',';
  bool first_in_row_ = true;
  std::string buffer_;   // rows not written yet
  std::string scratch_;  // an input field made UTF-8
};

}  // namespace talven::report
