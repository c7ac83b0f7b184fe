// talven-floor: the physical limit of a grouping run, for the throughput benchmark.
//
//   talven-floor INPUT OUTPUT
//
// Does the work that no grouper can avoid and nothing else: reads the input with the grouper's
// reading rules (text mode, 79 characters for the HeaderLine, 2000 for the first RUM line, 1999
// for every later one, line end included), copies the HeaderLine, gathers consecutive lines by
// the RSS number (the 7 characters at position 12, after the 12 characters in front of a B line
// are removed), and writes one 150-byte record (CR+LF included) per stay, flushed at once, as
// the grouper flushes every record it writes.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/line_reader.h"
#include "platform/text_output.h"

namespace {

constexpr std::size_t header_limit = 79;
constexpr std::size_t first_line_limit = 2000;
constexpr std::size_t line_limit = 1999;
constexpr std::size_t record_length = 148;  // + CR+LF = 150 bytes

bool is_b_line(std::string_view line) {
  return line.size() >= 12 && line.substr(9, 2) == "B0" && (line[11] == '4' || line[11] == '5');
}

// The `width` characters of `line` at `pos`, blanks where the line ends early.
void copy_padded(std::string_view line, std::size_t pos, std::size_t width, char* out) {
  for (std::size_t i = 0; i < width; ++i) {
    out[i] = pos + i < line.size() ? line[pos + i] : ' ';
  }
}

// One record per stay: RSS number, FINESS, the stay's line count and blanks.
class RecordWriter {
 public:
  explicit RecordWriter(talven::TextOutput& out) : out_(out) {
    std::memset(record_, ' ', record_length);
    record_[record_length] = '\n';
  }
  void write(const char* rss_number, const char* finess, long lines) {
    std::memcpy(record_, rss_number, 7);
    std::memcpy(record_ + 7, finess, 9);
    record_[16] = static_cast<char>('0' + lines / 10 % 10);  // the line count, 2 digits
    record_[17] = static_cast<char>('0' + lines % 10);
    out_.write(std::string_view(record_, record_length + 1));
    out_.flush();
  }

 private:
  talven::TextOutput& out_;
  char record_[record_length + 1];
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: talven-floor INPUT OUTPUT\n", stderr);
    return 2;
  }
  talven::LineReader input;
  if (!input.open(argv[1])) {
    std::fprintf(stderr, "talven-floor: cannot open input %s\n", argv[1]);
    return 1;
  }
  talven::TextOutput output;
  if (!output.create(argv[2])) {
    std::fprintf(stderr, "talven-floor: cannot create output %s\n", argv[2]);
    return 1;
  }

  std::string line;
  if (input.read_line(header_limit, line)) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    output.write(line);
    output.write("\n");
  }

  RecordWriter records(output);
  char rss_number[7];
  char finess[9];
  char key[7];
  long stay_lines = 0;
  std::size_t limit = first_line_limit;
  while (input.read_line(limit, line)) {
    limit = line_limit;
    std::string_view text = line;
    if (text.back() == '\n') text.remove_suffix(1);
    if (is_b_line(text)) text.remove_prefix(12);
    copy_padded(text, 12, 7, key);
    if (stay_lines > 0 && std::memcmp(key, rss_number, 7) != 0) {
      records.write(rss_number, finess, stay_lines);
      stay_lines = 0;
    }
    if (stay_lines == 0) {
      std::memcpy(rss_number, key, 7);
      copy_padded(text, 0, 9, finess);
    }
    ++stay_lines;
  }
  if (stay_lines > 0) records.write(rss_number, finess, stay_lines);
  output.close();
  return 0;
}
