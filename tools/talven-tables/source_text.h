#pragma once
// The line syntax of the table-set text files: keyword, positional values, name=value fields,
// '#' comments; numbers, hexadecimal byte lists and quoted texts; messages with file and line.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talven::tables_tool {

// The messages about one source file, each "FILE:LINE: text" (or "FILE: text").
class Report {
 public:
  explicit Report(std::string file) : file_(std::move(file)) {}
  void error(int line, std::string_view text);
  void warning(int line, std::string_view text);
  bool has_errors() const { return errors_ > 0; }
  std::size_t count() const { return entries_.size(); }
  // In line order (messages about the file as a whole first).
  std::vector<std::string> messages() const;
  const std::string& file() const { return file_; }

 private:
  void add(int line, std::string_view kind, std::string_view text);
  std::string file_;
  std::vector<std::pair<int, std::string>> entries_;
  int errors_ = 0;
};

struct Field {
  std::string name;
  std::string value;
  bool used = false;
};

struct SourceLine {
  int number = 0;
  std::string keyword;
  std::vector<std::string> args;
  std::vector<Field> fields;
  std::string comment;  // the line's '#' comment, without the '#' and the blanks around it
};

// The line of the first non-ASCII character of a text that reads whole as UTF-8, which a source
// saved in that encoding does (a Latin-1 accented letter alone never forms a UTF-8 sequence);
// 0 when the text is plain ASCII or not UTF-8.
int first_utf8_line(std::string_view text);

// The non-empty lines of a text; malformed lines are reported and left out.
std::vector<SourceLine> split_source(std::string_view text, Report& report);

// A decimal or 0x-hexadecimal number not above `max`; nullopt (and `error` set) otherwise.
std::optional<uint64_t> parse_number(std::string_view text, uint64_t max, std::string& error);
// A byte list: hex pairs, '.' allowed between bytes, "-" for none.
std::optional<std::vector<uint8_t>> parse_hex(std::string_view text, std::string& error);
// A quoted text with the escapes \" \\ \xHH.
std::optional<std::string> parse_quoted(std::string_view text, std::string& error);

// Writers: a byte list ("-" when empty), a quoted text, a list of numbers as ranges.
std::string hex_text(std::span<const uint8_t> bytes);
// The bytes without their trailing zeros.
std::span<const uint8_t> trim_zeros(std::span<const uint8_t> bytes);
std::string quoted_text(std::string_view text);

// Field access on one line. Each getter marks its field used and reports a bad value; an absent
// field leaves `value` as it is (and is reported when `required`). They give true when the field
// was present and valid.
bool has_field(const SourceLine& line, std::string_view name);
bool get_number(SourceLine& line, Report& report, std::string_view name, uint64_t max,
                uint64_t& value, bool required = false);
bool get_bytes(SourceLine& line, Report& report, std::string_view name, std::size_t max,
               std::vector<uint8_t>& value);
bool get_text(SourceLine& line, Report& report, std::string_view name, std::string& value,
              bool required = false);
// A "yes"/"no" field.
bool get_flag(SourceLine& line, Report& report, std::string_view name, bool& value);
// Positional values: the count must lie in min..max.
bool check_args(const SourceLine& line, Report& report, std::size_t min, std::size_t max);
bool arg_number(const SourceLine& line, Report& report, std::size_t index, std::string_view what,
                uint64_t max, uint64_t& value);
// Reports every field of the line that no getter asked for.
void reject_unused_fields(SourceLine& line, Report& report);

}  // namespace talven::tables_tool
