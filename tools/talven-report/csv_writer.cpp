#include "csv_writer.h"

namespace talven::report {

bool CsvWriter::open(const std::string& path, CsvDialect dialect,
                     const std::vector<std::string>& header) {
  dialect_ = dialect;
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_.is_open()) return false;
  if (dialect_ == CsvDialect::excel) out_ << "\xEF\xBB\xBF";
  for (const std::string& name : header) field(name);
  end_row();
  return out_.good();
}

void CsvWriter::field(std::string_view text, bool from_input) {
  const char separator = dialect_ == CsvDialect::excel ? ';' : ',';
  if (!first_in_row_) out_.put(separator);
  first_in_row_ = false;
  std::string cell;
  if (dialect_ == CsvDialect::excel && from_input && !text.empty() &&
      (text.front() == '=' || text.front() == '+' || text.front() == '-' || text.front() == '@')) {
    cell = "'";
  }
  cell += text;
  if (cell.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) {
    out_ << cell;
    return;
  }
  out_.put('"');
  for (char c : cell) {
    if (c == '"') out_.put('"');
    out_.put(c);
  }
  out_.put('"');
}

void CsvWriter::field(long number) { field(std::to_string(number)); }

void CsvWriter::end_row() {
  out_ << "\r\n";
  first_in_row_ = true;
}

bool CsvWriter::close() {
  if (!out_.is_open()) return true;
  out_.flush();
  const bool ok = out_.good();
  out_.close();
  return ok;
}

}  // namespace talven::report
