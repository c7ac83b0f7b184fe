/*
 * Builds CSV rows in a memory buffer and writes them to the file in large blocks. open sets the
 * dialect's separator and queues the header row; after that the field calls append cells, and
 * end_row closes the row and flushes once 64 KiB are waiting. The stream's state tells of a failed
 * write only after a flush, so close, which flushes the rest, gives the final answer.
 */
#include "csv_writer.h"

#include <algorithm>
#include <charconv>

#include "explain_format.h"

namespace talven::report {
namespace {

constexpr std::size_t buffer_size = 1 << 16;

}  // namespace

bool CsvWriter::open(const std::string& path, CsvDialect dialect,
                     const std::vector<std::string>& header) {
  dialect_ = dialect;
  separator_ = dialect_ == CsvDialect::excel ? ';' : ',';
  // end_row tests the size only after a whole row: the extra 4096 bytes take the part that runs
  // past the threshold without a reallocation, unless it is longer than that.
  buffer_.reserve(buffer_size + 4096);
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_.is_open()) return false;
  if (dialect_ == CsvDialect::excel) buffer_ += "\xEF\xBB\xBF";
  for (const std::string& name : header) field(name);
  end_row();
  return out_.good();
}

void CsvWriter::start_field() {
  if (!first_in_row_) buffer_ += separator_;
  first_in_row_ = false;
}

void CsvWriter::put(std::string_view text, bool from_input) {
  start_field();
  bool quote = false;
  for (char c : text) {
    if (c == separator_ || c == '"' || c == '\r' || c == '\n') {
      quote = true;
      break;
    }
  }
  const bool formula = from_input && is_formula(text);
  if (!quote) {
    if (formula) buffer_ += '\'';
    buffer_ += text;
    return;
  }
  buffer_ += '"';
  if (formula) buffer_ += '\'';
  for (char c : text) {
    // A quote inside a quoted field is doubled: a"b is written "a""b".
    if (c == '"') buffer_ += '"';
    buffer_ += c;
  }
  buffer_ += '"';
}

bool CsvWriter::is_formula(std::string_view text) const {
  return dialect_ == CsvDialect::excel && !text.empty() &&
         (text.front() == '=' || text.front() == '+' || text.front() == '-' ||
          text.front() == '@');
}

void CsvWriter::field(long number) {
  // Digits and a minus sign: never quoted.
  start_field();
  // A 64-bit long takes at most 20 characters, so to_chars has room enough and its error code
  // needs no test.
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, number).ptr;
  buffer_.append(text, static_cast<std::size_t>(end - text));
}

void CsvWriter::input_field(std::string_view latin1) {
  // Most fields are printable ASCII, which the UTF-8 text of talven-explain leaves as it is:
  // they go to the row without that copy.
  const bool printable_ascii = std::all_of(latin1.begin(), latin1.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 0x20 && c < 0x7F;
  });
  if (printable_ascii) return put(latin1, true);
  scratch_.clear();
  explain::append_terminal_text(scratch_, latin1);
  put(scratch_, true);
}

void CsvWriter::end_row() {
  buffer_ += "\r\n";
  first_in_row_ = true;
  if (buffer_.size() >= buffer_size) flush_buffer();
}

void CsvWriter::flush_buffer() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

bool CsvWriter::close() {
  if (!out_.is_open()) return true;
  flush_buffer();
  out_.flush();
  const bool ok = out_.good();
  out_.close();
  return ok;
}

}  // namespace talven::report
