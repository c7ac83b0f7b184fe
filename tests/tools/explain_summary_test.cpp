// talven-explain --summary, --errors-only and --warnings: the summary's counts that talven's
// files also hold agree with them; the per-code counts, which no file holds, are those written
// by hand for a small input.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "explain_fixture.h"

namespace talven {
namespace {

using test::a04_line;
using test::chained;
using test::Json;
using test::RumFields;

using test::entry_at;
using test::postcode_at;
using test::with;
using test::x_flag_at;

// Lines 1 to 9: a clean stay (0000001); a stay with two warnings, 81 and 79 (0000002); a stay
// of two RUM of sex 3, 17 on each (0000003); an impossible entry date, 21, with the postcode
// warning 81 (0000004); a stay that the tree gives grouping error 12 (0000005); a line of
// unknown tag (0000008); a line one character too long, C05 (0000007); RSS 0000001 again.
std::vector<std::string> summary_lines() {
  std::vector<std::string> lines;
  lines.push_back(a04_line(RumFields{.rss = "0000001"}));
  // Each call of with() changes one field, so the inner result, with its bad postcode (81), is
  // passed on to receive the bad X flag (79).
  lines.push_back(
      with(with(a04_line(RumFields{.rss = "0000002"}), postcode_at, "7501A"), x_flag_at, "Y"));
  for (const std::string& line :
       chained({RumFields{.rss = "0000003", .sex = '3'},
                RumFields{.rss = "0000003", .unit = "0002", .sex = '3'}})) {
    lines.push_back(line);
  }
  // Holds a blocking code, 21, beside a warning, 81: the stay counts as in error, yet its warning
  // still enters the count of 81.
  lines.push_back(with(with(a04_line(RumFields{.rss = "0000004"}), entry_at, "30022020"),
                       postcode_at, "7501A"));
  lines.push_back(a04_line(RumFields{.rss = "0000005", .dp = "G01"}));
  // Offset 9 is where the line's tag stands, so "X04" takes the place of "A04".
  lines.push_back(with(a04_line(RumFields{.rss = "0000008"}), 9, "X04"));
  lines.push_back(a04_line(RumFields{.rss = "0000007"}) + " ");
  lines.push_back(a04_line(RumFields{.rss = "0000001"}));
  return lines;
}

// With --summary the tool prints one JSON line whose only use here is its "summary" member. The
// value is returned as a copy because the parsed lines end with this function; callers keep it in
// a local and take references into it.
Json summary_of(const test::ToolRun& run) {
  const std::vector<Json> lines = run.stays();
  // An exception is used because the function returns a value, and the ASSERT macros of GoogleTest
  // work only in functions returning void.
  if (lines.size() != 1) throw std::runtime_error("one summary expected: " + run.out);
  return lines[0]["summary"];
}

TEST(ExplainSummary, CountsOfASmallInputAreTheOnesWrittenByHand) {
  test::ExplainFiles files(summary_lines());
  const test::ToolRun run = test::run_tool({files.input, files.tables, "--summary", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json summary = summary_of(run);

  const Json& stays = summary["stays"];
  // Seven stays come from nine lines: 0000003 takes two of them, and the line of unknown tag is
  // counted as a rejection, not as a stay. Six are grouped and one is C05.
  EXPECT_EQ(stays["total"].number(), 7);
  EXPECT_EQ(stays["grouped"].number(), 6);
  // The six grouped stays divide into 2 without any error (0000001 twice), 1 with warnings only
  // (0000002) and 3 in error (0000003, 0000004 and 0000005).
  EXPECT_EQ(stays["grouped_clean"].number(), 2);
  EXPECT_EQ(stays["grouped_with_warnings"].number(), 1);
  EXPECT_EQ(stays["grouped_in_error"].number(), 3);
  // Fewer than the three in error: 0000005 has return code 12 but keeps a GHM of CMD 05, so only
  // the stays of codes 17 and 21 are in CMD 90.
  EXPECT_EQ(stays["in_cmd_90"].number(), 2);
  EXPECT_EQ(stays["c05"].number(), 1);

  std::map<std::string, long> codes;
  // Filling a map drops the order of the list, so this comparison checks the counts alone.
  for (const Json& code : summary["return_codes"].items()) codes[code["code"].text()] = code["count"].number();
  EXPECT_EQ(codes, (std::map<std::string, long>{{"00", 3}, {"12", 1}, {"17", 1}, {"21", 1}}));
  // The share is taken of the grouped stays: 3 of 6 gives 50.00. The C05 stay has no return code
  // and is outside the total. The value is a string, which keeps its two decimals.
  EXPECT_EQ(summary["return_codes"][0]["share_percent"].text(), "50.00");

  // Blocking codes first, then the warnings; errors and stays apart (17 twice in one stay).
  struct Count {
    long code;
    bool blocking;
    long errors;
    long stays;
  };
  // 81 is met in 0000002 and 0000004, hence two errors in two stays. Code 12 of 0000005 has no
  // row, since the tree sets it and not a control of a RUM.
  const Count expected[] = {{17, true, 2, 1}, {21, true, 1, 1}, {79, false, 1, 1}, {81, false, 2, 2}};
  const Json& errors = summary["rum_errors"];
  // The sizes must agree before the loop indexes both lists by the same k.
  ASSERT_EQ(errors.size(), std::size(expected)) << run.out;
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(expected[k].code);
    EXPECT_EQ(errors[k]["code"].number(), expected[k].code);
    EXPECT_EQ(errors[k]["blocking"].boolean(), expected[k].blocking);
    EXPECT_EQ(errors[k]["errors"].number(), expected[k].errors);
    EXPECT_EQ(errors[k]["stays"].number(), expected[k].stays);
  }
  EXPECT_EQ(errors[0]["label"].text(), "sexe ni 1 ni 2");

  const Json& rejections = summary["rejections"];
  EXPECT_EQ(rejections["unknown_tag"].number(), 1);
  EXPECT_EQ(rejections["too_short"].number(), 0);
  EXPECT_EQ(rejections["too_many_lines"].number(), 0);
  // The C05 stay is counted here as well as among the stays. It has a single line, so the count of
  // stays and that of lines are both 1.
  EXPECT_EQ(rejections["c05"].number(), 1);
  EXPECT_EQ(rejections["c05_lines"].number(), 1);
  // No B line is in the input, so there is no clinic grouping to compare with and the member is
  // null, not a set of zeros.
  EXPECT_TRUE(summary["comparison"].is_null());

  // RSS 0000001 comes back at line 9: two stays.
  const Json& duplicates = summary["duplicates"];
  ASSERT_EQ(duplicates.size(), 1u);
  // The line numbers are those of the input file, counting the rejected lines between the two
  // stays.
  EXPECT_EQ(duplicates[0]["rss"].text(), "0000001");
  ASSERT_EQ(duplicates[0]["stays"].size(), 2u);
  EXPECT_EQ(duplicates[0]["stays"][0]["first_line"].number(), 1);
  EXPECT_EQ(duplicates[0]["stays"][1]["first_line"].number(), 9);

  // The same facts as text.
  const test::ToolRun text = test::run_tool({files.input, files.tables, "--summary"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The text output is UTF-8, so an accented letter is two bytes here, and it writes the share
  // with a decimal comma, "50,00 %", where the JSON has "50.00".
  for (const char* part :
       {"group\303\251s en erreur (code retour non 00, list\303\251s dans rsa.err) : 3\n",
        "  17 sexe ni 1 ni 2 : 2 erreur(s), 1 s\303\251jour(s)\n",
        "  00        3    50,00 %\n", "  0000001 : 2 s\303\251jours, ligne 1, ligne 9\n"}) {
    EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
  }
}

TEST(ExplainSummary, DuplicatesAreFoundForNumbersOfDigitsAndOfOtherCharacters) {
  std::vector<std::string> lines;
  const auto add = [&lines](const std::vector<std::string>& stay) {
    lines.insert(lines.end(), stay.begin(), stay.end());
  };
  add({a04_line(RumFields{.rss = "00000A1"})});
  add(chained({RumFields{.rss = "0000009"}, RumFields{.rss = "0000009", .unit = "0002"}}));
  add({a04_line(RumFields{.rss = "0000010"})});
  add({a04_line(RumFields{.rss = "00000A1"})});
  add(chained({RumFields{.rss = "0000009"}, RumFields{.rss = "0000009", .unit = "0002"}}));
  test::ExplainFiles files(lines);
  const test::ToolRun run = test::run_tool({files.input, files.tables, "--summary", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json summary = summary_of(run);
  std::vector<std::string> found;
  for (const Json& d : summary["duplicates"].items()) {
    std::string text = d["rss"].text();
    for (const Json& stay : d["stays"].items()) {
      // A stay of one line has the same first and last line, so it reads "1-1".
      text += " " + std::to_string(stay["first_line"].number()) + "-" +
              std::to_string(stay["last_line"].number());
    }
    found.push_back(text);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"0000009 2-3 6-7", "00000A1 1-1 5-5"}));
}

TEST(ExplainSummary, AStayOfAnRssNumberMetBeforeNamesTheEarlierStay) {
  test::ExplainFiles files(summary_lines());
  // "1" selects RSS 0000001, so the option takes the number without its leading zeros.
  const test::ToolRun run = test::run_tool({files.input, files.tables, "--json", "--rss", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Json> stays = run.stays();
  ASSERT_EQ(stays.size(), 2u);
  // Only the later stay points back. The first one has an empty list, not a null.
  EXPECT_EQ(stays[0]["earlier_stays"].size(), 0u);
  ASSERT_EQ(stays[1]["earlier_stays"].size(), 1u);
  EXPECT_EQ(stays[1]["earlier_stays"][0]["first_line"].number(), 1);
  EXPECT_EQ(stays[1]["earlier_stays"][0]["last_line"].number(), 1);
  const test::ToolRun text = test::run_tool({files.input, files.tables, "--rss", "1"});
  EXPECT_NE(text.out.find("  num\303\251ro RSS d\303\251j\303\240 vu : s\303\251jour de la ligne 1 "
                          "(s\303\251jour scind\303\251 ou envoy\303\251 deux fois ?)\n"),
            std::string::npos)
      << text.out;
}

TEST(ExplainSummary, ErrorsOnlyKeepsTheStaysNotGroupedCleanlyAndWarningsAddsTheirWarnings) {
  test::ExplainFiles files(summary_lines());
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> rss;
  };
  const Case cases[] = {
      {{"--errors-only"}, {"0000003", "0000004", "0000005", "0000008", "0000007"}},
      {{"--errors-only", "--warnings"},
       {"0000002", "0000003", "0000004", "0000005", "0000008", "0000007"}},
      // With --rss, a stay filtered out is not reported as missing.
      {{"--errors-only", "--rss", "1", "--rss", "4"}, {"0000004"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{files.input, files.tables, "--json"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(c.options.back());
    const test::ToolRun run = test::run_tool(arguments);
    EXPECT_EQ(run.status, 0);
    // This is what checks the last case: RSS 1 exists but is filtered out, and the tool must print
    // no message about it.
    EXPECT_EQ(run.err, "");
    std::vector<std::string> rss;
    for (const Json& stay : run.stays()) rss.push_back(stay["rss"].text());
    EXPECT_EQ(rss, c.rss);
  }
}

// The number at the start of the first line of `text` that holds `part`, or -1.
long leading_number(const std::string& text, const std::string& part) {
  // The text between the start of the line and `part` is given to stol, which skips blanks and
  // stops at the first character that is no digit: "   12 RSA" gives 12.
  const std::size_t at = text.find(part);
  if (at == std::string::npos) return -1;
  // Without an earlier line feed, `part` is on the first line, which begins at offset 0.
  const std::size_t begin = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
  return std::stol(text.substr(begin, at - begin));
}

// The last number of the first line of `text` that holds `part`, or -1.
long last_number(const std::string& text, const std::string& part) {
  const std::size_t at = text.find(part);
  if (at == std::string::npos) return -1;
  // The report's lines end in CR+LF, so the carriage return bounds the search to the line that
  // holds `part`.
  std::size_t end = text.find('\r', at);
  std::size_t k = end;
  while (k > at && text[k - 1] == ' ') --k;
  // From the last character that is not a blank, the digits are walked backwards: "erreur : 12  "
  // gives 12. When the line ends in something else, nothing is collected and the answer is -1.
  std::size_t begin = k;
  while (begin > at && text[begin - 1] >= '0' && text[begin - 1] <= '9') --begin;
  return begin == k ? -1 : std::stol(text.substr(begin, k - begin));
}

// The number just before the first `part` of `text` (blanks between), or -1.
long number_before(const std::string& text, const std::string& part) {
  // Reads backwards from `part`, so other words may stand earlier on the line, which
  // leading_number does not allow. A line feed is no blank: a number on the line before is not
  // taken.
  const std::size_t at = text.find(part);
  if (at == std::string::npos) return -1;
  std::size_t end = at;
  while (end > 0 && text[end - 1] == ' ') --end;
  std::size_t begin = end;
  while (begin > 0 && text[begin - 1] >= '0' && text[begin - 1] <= '9') --begin;
  return begin == end ? -1 : std::stol(text.substr(begin, end - begin));
}

long count_of(const std::string& text, const std::string& part) {
  long count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Compares one --summary run with what a run of talven leaves behind: its output, its log and
// rsa.err. The program has to run first, since it writes the two files read just after. The log's
// words are searched as Latin-1, with \351 as a single byte.
void expect_summary_agrees_with_run_files(const std::string& input, const std::string& tables) {
  test::TempDir dir;
  const std::string run_directory = dir.file("run");
  const std::string output = test::run_talven_program(input, tables, run_directory, dir.file("out.rsa"));
  const std::string log = test::read_file(run_directory + "/talvenp.log");
  const std::string errors = test::read_file(run_directory + "/rsa.err");
  const test::ToolRun run = test::run_tool({input, tables, "--summary", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json summary = summary_of(run);
  const Json& stays = summary["stays"];
  const Json& rejections = summary["rejections"];

  // The total covers C05 stays too, as in the small input above, where 7 is 6 grouped and 1 C05.
  EXPECT_EQ(stays["total"].number(), leading_number(log, "RSA  \351crits"));
  EXPECT_EQ(stays["grouped_in_error"].number(), count_of(errors, "N\260 de RSS "));
  EXPECT_EQ(stays["c05"].number(), count_of(errors, "C05XXXXXXXXXX"));
  const long rejected = leading_number(log, "Enregistrements rejet\351s");
  // A log that has no such line gives -1, which stands for no rejected line.
  EXPECT_EQ(rejections["c05_lines"].number(), rejected < 0 ? 0 : rejected);

  // The return codes and the rejection records, from the output file.
  std::map<std::string, long> codes;
  long rejection_records = 0;
  // Starts after the header line. Each record keeps its carriage return, which does not matter to
  // the fixed columns read below.
  for (std::size_t begin = output.find('\n') + 1, end; (end = output.find('\n', begin)) != std::string::npos;
       begin = end + 1) {
    const std::string record = output.substr(begin, end - begin);
    // Both signs are asked for before a record counts as a rejection. In the RSA of a grouped
    // stay, "205XXXXXXXXXX" stands at offset 16, not 9, as the text output in
    // explain_paths_test.cpp shows.
    if (record.substr(9, 13) == "205XXXXXXXXXX" && record.find("Enregistrement N") != std::string::npos) {
      ++rejection_records;
    } else {
      // Every other record is taken as the RSA of a grouped stay, with its return code at offset
      // 51.
      ++codes[record.substr(51, 2)];
    }
  }
  std::map<std::string, long> summary_codes;
  for (const Json& code : summary["return_codes"].items()) summary_codes[code["code"].text()] = code["count"].number();
  EXPECT_EQ(summary_codes, codes);
  // The output's records are not told apart by reason here, so only the sum of the three reasons
  // is compared.
  EXPECT_EQ(rejections["unknown_tag"].number() + rejections["too_short"].number() +
                rejections["too_many_lines"].number(),
            rejection_records);

  const Json& comparison = summary["comparison"];
  // The log has other lines for an input without B lines, so one of two sets of checks is run.
  if (comparison.is_null()) {
    EXPECT_EQ(stays["in_cmd_90"].number(), last_number(log, "Nombre de s\351jours en erreur"));
    // The log's "sans erreur" means outside CMD 90, not return code 00: the small input above
    // would give 6 - 2 = 4, although only three of its stays have code 00.
    EXPECT_EQ(stays["grouped"].number() - stays["in_cmd_90"].number(),
              last_number(log, "Nombre de s\351jours group\351s sans erreur"));
    return;
  }
  // The three identical categories do not overlap, so the log's one figure is their sum; the next
  // check takes the two of them that lie in CMD 90.
  EXPECT_EQ(comparison["identical"].number() + comparison["identical_cm90"].number() +
                comparison["identical_cm90_other_return_code"].number(),
            number_before(log, "s\351jours group\351s \340 l'identique"));
  EXPECT_EQ(comparison["identical_cm90"].number() + comparison["identical_cm90_other_return_code"].number(),
            number_before(log, "s\351jours en CM 90"));
  EXPECT_EQ(comparison["ghm_ghm"].number(), last_number(log, "GHM yyy diff\351rent"));
  EXPECT_EQ(comparison["ghm_cm90"].number(), last_number(log, "GHM xxx            CM 90"));
  EXPECT_EQ(comparison["cm90_ghm"].number(), last_number(log, "CM 90             GHM xxx"));
  EXPECT_EQ(comparison["cm90_cm90"].number(), last_number(log, "CM 90, groupe diff\351rent"));
  EXPECT_EQ(comparison["identical_cm90_other_return_code"].number(),
            last_number(log, "code retour diff\351rent"));
  // The count stands before a line that ends in "RSA", so the line end is part of the text
  // searched. The log leaves the line out when there is nothing to count, read as 0.
  const long inconsistent = number_before(log, "RSA\r\n");
  EXPECT_EQ(comparison["inconsistent"].number(), inconsistent < 0 ? 0 : inconsistent);
}

std::string demo_tables() { return std::string(TALVEN_BINARY_DIR) + "/data/demo-tables"; }

TEST(ExplainSummary, AgreesWithTheRunFilesOnTheDemoInputs) {
  if (!std::filesystem::exists(demo_tables() + "/arbredec.tab")) GTEST_SKIP() << "demo tables not built";
  for (const char* name : {"demo.rss", "demo-b.rss"}) {
    SCOPED_TRACE(name);
    // The presence of the input is not tested first, so once the demo tables are built both demo
    // files are needed.
    expect_summary_agrees_with_run_files(std::string(TALVEN_SOURCE_DIR) + "/data/demo/" + name, demo_tables());
  }
}

TEST(ExplainSummary, AgreesWithTheRunFilesOnAGeneratedMonth) {
#ifndef BENCH_GENERATOR
  GTEST_SKIP() << "the input generator is not built";
#else
  if (!std::filesystem::exists(demo_tables() + "/arbredec.tab")) GTEST_SKIP() << "demo tables not built";
  test::TempDir dir;
  const std::string input = dir.file("month.rss");
  // The generator has to succeed, or the comparison would run on an input that is absent or cut
  // short.
  ASSERT_EQ(test::run_program(BENCH_GENERATOR,
                              test::generator_arguments(23000, 11, dir.file("codes.txt"), input)),
            0);
  expect_summary_agrees_with_run_files(input, demo_tables());
#endif
}

}  // namespace
}  // namespace talven
