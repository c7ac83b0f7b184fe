#include <gtest/gtest.h>

#include <string>

#include "support/test_files.h"

namespace talven {
namespace {

// A floor record: RSS number, FINESS, the stay's line count in 2 digits, blanks to 148
// characters, CR+LF.
std::string record(const std::string& rss, const std::string& finess, int lines) {
  std::string r = rss + finess + (lines < 10 ? "0" : "") + std::to_string(lines);
  return r + std::string(148 - r.size(), ' ') + "\r\n";
}

std::string run_floor(const std::string& input, int* status = nullptr) {
  test::TempDir dir;
  test::write_file(dir.file("in.rss"), input);
  int s = test::run_program(TALVEN_FLOOR, {dir.file("in.rss"), dir.file("out")});
  if (status != nullptr) *status = s;
  return test::read_file(dir.file("out"));
}

TEST(BenchFloor, OneRecordPerRunOfLinesWithTheSameRssNumber) {
  const std::string tail(110, 'x');
  const std::string input =
      "123456789001  0101202531122025\r\n"
      "123456789A050000001" +
      tail + "\r\n" + "123456789A050000001" + tail + "\n" +
      // A B line: the RSS number lies 12 characters further.
      "  0102400B05123456789A050000001" + tail + "\r\n" + "987654321A040000002" + tail + "\r\n" +
      // A short last line without line end: the RSS number reads blank-padded.
      "123456789A05000";
  int status = -1;
  std::string output = run_floor(input, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "123456789001  0101202531122025\r\n" + record("0000001", "123456789", 3) +
                        record("0000002", "987654321", 1) + record("000    ", "123456789", 1));
}

TEST(BenchFloor, ReadsWithTheGroupersLineLimits) {
  // The HeaderLine is cut at 79 characters and its rest is the first RUM line; a later line
  // of 1999 characters and more is split, its line end read as a line of its own.
  const std::string header(85, 'H');
  const std::string long_line = "123456789A050000009" + std::string(1999 - 19, 'x');
  std::string output = run_floor(header + "\r\n" + long_line + "\r\n");
  EXPECT_EQ(output, std::string(79, 'H') + "\r\n" + record("       ", "HHHHHH   ", 1) +
                        record("0000009", "123456789", 1) + record("       ", "         ", 1));

  test::TempDir dir;
  EXPECT_EQ(test::run_program(TALVEN_FLOOR, {dir.file("missing.rss"), dir.file("out")}), 1);
  EXPECT_EQ(test::run_program(TALVEN_FLOOR, {dir.file("missing.rss")}), 2);
}

}  // namespace
}  // namespace talven
