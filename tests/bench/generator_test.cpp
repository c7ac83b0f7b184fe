/*
 * Runs the generator program as a child process and judges it by its exit status and the bytes it
 * writes. Each test gets a file from generate(), cuts it into lines with split_crlf(), and reads
 * fields at fixed offsets. A line tagged B carries 12 more characters in front, so these are
 * dropped before the offsets of an A line apply. Faulty lines are expected in small numbers: the
 * tests count or skip them rather than reject them.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/line_model.h"
#include "support/test_files.h"

namespace talven {
namespace {

using Lines = std::vector<std::string>;

struct Generated {
  int status;
  std::string bytes;
  // Kept apart from the bytes, so that an output file left empty is not mistaken for no file.
  bool written;
};

// Appends the output path after the caller's options, so it is the last argument. The vector is
// taken by value and the caller's copy stays as it was. The result is built while the temporary
// directory is still in scope.
Generated generate(std::vector<std::string> arguments) {
  test::TempDir dir;
  arguments.push_back(dir.file("out.rss"));
  int status = test::run_program(TALVEN_BENCH_GENERATE, arguments);
  return {status, test::read_file(dir.file("out.rss")), test::file_exists(dir.file("out.rss"))};
}

// The lines of a file in which every line must end with CR+LF and hold no other CR or LF.
Lines split_crlf(const std::string& bytes) {
  Lines lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) {
      // The unfinished rest is reported but not added to the lines, so later counts leave it out.
      ADD_FAILURE() << "last line without CR+LF";
      break;
    }
    lines.push_back(bytes.substr(pos, end - pos));
    // The search stops at CR+LF pairs only, so a lone CR or LF stays inside the line and is caught
    // here: "a\r\r\n" gives "a\r".
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << "line " << lines.size();
    pos = end + 2;
  }
  return lines;
}

using test::count_at;
using test::expected_length;

// A DDMMYYYY date as YYYYMMDD when it is a calendar date, else -1.
long calendar_date(std::string_view text) {
  // Checked before the conversions, because std::stoi throws on text without a number and accepts
  // leading blanks and signs.
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
  }
  int day = std::stoi(std::string(text.substr(0, 2)));
  int month = std::stoi(std::string(text.substr(2, 2)));
  int year = std::stoi(std::string(text.substr(4, 4)));
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return -1;
  // 29022000 is valid, as 2000 divides by 400, and gives 20000229; 29021900 gives -1. Results
  // compare as integers in date order.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > days[month - 1] + (month == 2 && leap ? 1 : 0)) return -1;
  return year * 10000L + month * 100L + day;
}

TEST(BenchGenerator, TheSameSeedGivesTheSameBytes) {
  auto first = generate({"--stays", "2000", "--seed", "42"});
  // The options are swapped on purpose: their order must not change the bytes.
  auto again = generate({"--seed", "42", "--stays", "2000"});
  auto other = generate({"--stays", "2000", "--seed", "43"});
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(other.status, 0);
  EXPECT_GT(first.bytes.size(), 2000u * 100);
  EXPECT_EQ(first.bytes, again.bytes);
  EXPECT_NE(first.bytes, other.bytes);

  auto empty = generate({"--stays", "0"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(split_crlf(empty.bytes).size(), 1u);  // the HeaderLine alone
}

TEST(BenchGenerator, LinesMatchTheirCountsAndFormARealisticMix) {
  constexpr long stays_asked = 20000;
  auto generated = generate({"--stays", std::to_string(stays_asked), "--seed", "5"});
  ASSERT_EQ(generated.status, 0);
  Lines lines = split_crlf(generated.bytes);
  ASSERT_GT(lines.size(), 1u);

  // HeaderLine: FINESS, lot number, then the period at 14-29.
  const std::string& header = lines[0];
  EXPECT_LE(header.size() + 1, 79u);
  // Comparing up to the end of the line also fixes the header's length, 14 + 16 = 30 characters.
  EXPECT_EQ(header.substr(14), "0101198630112026");

  long stays = 0, multi_rum_stays = 0, same_unit = 0, unit_changes = 0;
  long wrong_lengths = 0, unknown_tags = 0, invalid_dates = 0;
  std::map<std::string, long> tags;
  std::string previous_key, previous_unit;
  long stay_lines = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE("line " + std::to_string(i));
    // Stops the test before the substr calls below, which throw when they start past the end of a
    // line. 101 leaves 89 characters after a B line's prefix, enough for the last field read,
    // which ends at 66.
    ASSERT_GE(line.size(), 101u);
    for (char c : line) ASSERT_GE(static_cast<unsigned char>(c), 0x20u);
    std::string tag = line.substr(9, 3);
    ++tags[tag];
    // A negative length stands for an unknown tag. Such a line is not also counted as a wrong
    // length, so the two counters can be added up below.
    long expected = expected_length(line);
    if (expected < 0)
      ++unknown_tags;
    else if (expected != static_cast<long>(line.size()))
      ++wrong_lengths;

    // A B line is the clinic's grouping (CMD, GHM, return code in digits), its tag, then an
    // A line of the same format.
    std::string_view rum = line;
    if (tag == "B04" || tag == "B05") {
      EXPECT_EQ(line.substr(0, 2), "  ");
      EXPECT_EQ(line.substr(2, 7).find_first_not_of("0123456789"), std::string::npos);
      rum.remove_prefix(12);
      EXPECT_EQ(rum.substr(9, 3), std::string("A0") + tag[2]);
    }
    EXPECT_EQ(rum.substr(0, 9), header.substr(0, 9));

    // A stay is a run of neighbouring lines with the same key. Two neighbouring stays sharing a
    // key would merge, and a stay split by another would count twice; either would normally upset
    // the total compared below.
    std::string key(rum.substr(12, 7));
    std::string unit(rum.substr(44, 4));
    if (key != previous_key) {
      ++stays;
      stay_lines = 0;
    } else {
      // True only on a stay's second line, so a stay of three lines still counts once.
      if (stay_lines == 1) ++multi_rum_stays;
      ++(unit == previous_unit ? same_unit : unit_changes);
    }
    ++stay_lines;
    ASSERT_LE(stay_lines, 25);
    previous_key = key;
    previous_unit = unit;

    long entry = calendar_date(rum.substr(48, 8));
    long exit = calendar_date(rum.substr(58, 8));
    long birth = calendar_date(rum.substr(35, 8));
    // Counts lines, not dates: a line with two bad dates adds one. The comparisons below skip
    // unreadable dates, whose -1 would give a meaningless order.
    if (entry < 0 || exit < 0 || birth < 0) ++invalid_dates;
    if (entry >= 0) {
      EXPECT_GE(entry, 19860101);
    }
    if (exit >= 0) {
      EXPECT_LE(exit, 20261130);
    }
    if (birth >= 0 && entry >= 0) {
      EXPECT_LE(birth, entry);
    }
  }
  const long rum_lines = static_cast<long>(lines.size()) - 1;
  EXPECT_EQ(stays, stays_asked);
  // Faults are present, and rare.
  EXPECT_GT(wrong_lengths, 0);
  EXPECT_GT(unknown_tags, 0);
  EXPECT_LT(wrong_lengths + unknown_tags, rum_lines / 100);
  EXPECT_GT(invalid_dates, 0);
  EXPECT_LT(invalid_dates, rum_lines / 20);
  // Mostly A05 and one-RUM stays, the other formats and multi-RUM stays of both kinds present.
  EXPECT_GT(tags["A05"], rum_lines / 2);
  // A tag never seen reads as 0 through operator[], so a missing format fails the comparison.
  EXPECT_GT(tags["B05"], 0);
  EXPECT_GT(tags["A04"], 0);
  EXPECT_GT(tags["B04"], 0);
  EXPECT_GT(multi_rum_stays, 0);
  EXPECT_LT(multi_rum_stays, stays / 2);
  EXPECT_GT(same_unit, 0);
  EXPECT_GT(unit_changes, 0);
}

bool is_procedure_like(std::string_view code) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return code.size() == 4 &&
         ((code[0] >= 'A' && code[0] <= 'Z') || (code[0] >= 'a' && code[0] <= 'z')) &&
         digit(code[1]) && digit(code[2]) && digit(code[3]);
}

std::string trimmed(std::string_view field) {
  std::size_t end = field.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? "" : field.substr(0, end + 1));
}

TEST(BenchGenerator, CodesComeFromTheCodeFile) {
  test::TempDir dir;
  // Comments, blank lines, CR+LF and extra blanks are allowed; V892 may not be a DP.
  test::write_file(dir.file("codes.txt"),
                   "# two diagnoses, one procedure\r\nD K359\r\n\r\n  D   V892  \nP N121\n");
  auto generated = generate({"--stays", "3000", "--seed", "9", "--codes", dir.file("codes.txt")});
  ASSERT_EQ(generated.status, 0);
  Lines lines = split_crlf(generated.bytes);
  std::set<std::string> main_diagnoses, other_diagnoses, procedures;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view rum = lines[i];
    // Where length and counts disagree, the counts cannot be relied on to locate the codes.
    if (expected_length(rum) != static_cast<long>(rum.size())) continue;  // a faulty line
    if (rum[9] == 'B') rum.remove_prefix(12);
    // After the shift, position 11 is the last character of the A tag. It selects the code width
    // and all offsets: with two diagnoses, procedures start at 119 + 2 * 8 = 135 for A05 and at
    // 101 + 2 * 6 = 113 for A04.
    bool format_2000 = rum[11] == '5';
    std::size_t width = format_2000 ? 8 : 6;
    std::size_t dp = format_2000 ? 85 : 89;
    std::size_t fixed = format_2000 ? 119 : 101;
    // The A05 format has two diagnosis counts; their codes are read as one run, with the
    // procedures after it.
    int diagnoses = format_2000 ? count_at(rum, 79) + count_at(rum, 81) : count_at(rum, 85);
    int procedure_count = count_at(rum, format_2000 ? 83 : 87);
    main_diagnoses.insert(trimmed(rum.substr(dp, width)));
    for (int d = 0; d < diagnoses; ++d)
      other_diagnoses.insert(trimmed(rum.substr(fixed + width * d, width)));
    for (int p = 0; p < procedure_count; ++p) {
      std::string code(rum.substr(fixed + width * diagnoses + 4 * p, 4));
      if (is_procedure_like(code)) procedures.insert(code);  // malformed codes are faults
    }
  }
  EXPECT_EQ(main_diagnoses, (std::set<std::string>{"", "K359"}));  // blank: the blank-DP fault
  // Diagnoses are not filtered as procedures are, so any code from outside the file fails here.
  EXPECT_EQ(other_diagnoses, (std::set<std::string>{"K359", "V892"}));
  EXPECT_EQ(procedures, (std::set<std::string>{"N121"}));
}

TEST(BenchGenerator, BadArgumentsAndCodeFilesFailWithoutOutput) {
  struct Case {
    std::vector<std::string> arguments;
    const char* codes;  // content of a code file passed with --codes, or nullptr
    int status;
  };
  // Status 2 is expected for bad arguments, status 1 for a code file that is refused. The long
  // seed has 23 digits, more than 64 bits can hold.
  const Case cases[] = {
      {{"--seed", "1"}, nullptr, 2},
      {{"--stays", "ten"}, nullptr, 2},
      {{"--stays", "-1"}, nullptr, 2},
      {{"--stays", "10", "--seed", "99999999999999999999999"}, nullptr, 2},
      {{"--stays", "10", "--colour"}, nullptr, 2},
      {{"--stays", "10"}, "X K359\n", 1},
      {{"--stays", "10"}, "DK359\n", 1},
      {{"--stays", "10"}, "D K359ABC\n", 1},
      {{"--stays", "10"}, "D K359\nP N1211\n", 1},
      {{"--stays", "10"}, "D K3 59\n", 1},
      {{"--stays", "10"}, "D V892\nD W010\nP N121\n", 1},  // nothing a DP may be
      {{"--stays", "10"}, "", 1},
  };
  for (const Case& c : cases) {
    // Holds the code file and must outlive the run; the output goes to generate()'s own directory.
    test::TempDir dir;
    std::vector<std::string> arguments = c.arguments;
    if (c.codes != nullptr) {
      test::write_file(dir.file("codes.txt"), c.codes);
      arguments.push_back("--codes");
      arguments.push_back(dir.file("codes.txt"));
    }
    std::string trace;
    for (const auto& a : arguments) trace += a + " ";
    SCOPED_TRACE(trace + (c.codes ? c.codes : ""));
    auto generated = generate(arguments);
    EXPECT_EQ(generated.status, c.status);
    EXPECT_FALSE(generated.written);
  }
  // A code file that cannot be opened gives the same status as one with bad content.
  auto missing = generate({"--stays", "10", "--codes", "/nonexistent/codes.txt"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(missing.written);
}

}  // namespace
}  // namespace talven
