// talven-explain runs talven's own steps: for every stay, the GHM, the return code and the RSA
// line it prints are those that talven writes, and its records, put back in order, are talven's
// output file byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "explain_fixture.h"

namespace talven {
namespace {

using test::a04_line;
using test::chained;
using test::Json;
using test::RumFields;

// The search restarts one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Runs talven and then the tool on the same input and tables, and rebuilds talven's output from
// the tool's JSON. An ASSERT that fails leaves only this helper, not the test that called it.
void expect_same_as_talven(const std::string& input, const std::string& tables) {
  test::TempDir dir;
  const std::string run_directory = dir.file("run");
  const std::string expected =
      test::run_talven_program(input, tables, run_directory, dir.file("out.rsa"));
  // The header is cut at the first line feed below, so an output without one stops here and is
  // shown.
  ASSERT_NE(expected.find('\n'), std::string::npos) << expected;

  const test::ToolRun run = test::run_tool({input, tables, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  // The tool's stays hold no header record, so this line comes from talven's own output; all that
  // follows it must come from the tool.
  std::string rebuilt = expected.substr(0, expected.find('\n') + 1);  // the header line's copy
  int c05_stays = 0;
  for (const Json& stay : run.stays()) {
    SCOPED_TRACE(stay["rss"].text());
    if (stay["outcome"].text() == "c05") ++c05_stays;
    // The order of the appends is part of the check: the stays as the tool lists them, and within
    // a stay its record before its RSA, each closed by CR+LF.
    if (!stay["record"].is_null()) rebuilt += stay["record"].text() + "\r\n";
    if (stay["rsa"].is_null()) continue;
    const std::string& rsa = stay["rsa"].text();
    rebuilt += rsa + "\r\n";
    const Json& result = stay["result"];
    // Fixed columns of the RSA: "9090017" at offset 46 reads as CMD 90, GHM 900, return code 17.
    EXPECT_EQ(result["cmd"].text(), rsa.substr(46, 2));
    EXPECT_EQ(result["ghm"].text(), rsa.substr(48, 3));
    EXPECT_EQ(result["return_code"].text(), rsa.substr(51, 2));
  }
  EXPECT_EQ(rebuilt, expected);
  // The C05 stays are counted against rsa.err, since the loop checks nothing else that is
  // particular to them.
  EXPECT_EQ(c05_stays, count_of(test::read_file(run_directory + "/rsa.err"), "C05XXXXXXXXXX"));
}

TEST(ExplainSameResults, OwnTableSet) {
  std::vector<std::string> lines = test::stream_lines();
  auto add = [&lines](const std::vector<std::string>& stay) {
    lines.insert(lines.end(), stay.begin(), stay.end());
  };
  // Each added stay has an RSS number of its own, 0000021 to 0000025, and takes another way
  // through the grouping: a grouping error, a failed walk, RUM errors, a merge, a main RUM that is
  // not the first.
  add({a04_line(RumFields{.rss = "0000021", .dp = "G01"})});
  add({a04_line(RumFields{.rss = "0000022", .dp = "F01", .procedures = {"P002", "C050"}})});
  add(chained({RumFields{.rss = "0000023", .dp = "101"}, RumFields{.rss = "0000023", .sex = '3'}}));
  add(chained({RumFields{.rss = "0000024", .dp = "B01"},
               RumFields{.rss = "0000024", .dp = "A01", .procedures = {"P001"}},
               RumFields{.rss = "0000024", .unit = "0002", .dp = "Z01"}}));
  add(chained(
      {RumFields{.rss = "0000025", .dp = "Z01"}, RumFields{.rss = "0000025", .unit = "0002", .dp = "B01"}}));
  test::ExplainFiles files(lines);
  expect_same_as_talven(files.input, files.tables);
}

TEST(ExplainSameResults, DemoInputs) {
  const std::string tables = std::string(TALVEN_BINARY_DIR) + "/data/demo-tables";
  if (!std::filesystem::exists(tables + "/arbredec.tab")) {
    GTEST_SKIP() << "the demo tables are not built in " << tables;
  }
  for (const char* name : {"demo.rss", "demo-b.rss"}) {
    SCOPED_TRACE(name);
    const std::string input = std::string(TALVEN_SOURCE_DIR) + "/data/demo/" + name;
    // An absent input is passed over, so the test compares only the demo files it finds.
    if (!std::filesystem::exists(input)) continue;
    expect_same_as_talven(input, tables);
  }
}

TEST(ExplainSameResults, GeneratedMonth) {
#ifndef BENCH_GENERATOR
  GTEST_SKIP() << "the input generator is not built";
#else
  const std::string tables = std::string(TALVEN_BINARY_DIR) + "/data/demo-tables";
  if (!std::filesystem::exists(tables + "/arbredec.tab")) {
    GTEST_SKIP() << "the demo tables are not built in " << tables;
  }
  // A month of a clinic, 23,000 stays of its mix: clean and faulty stays, B lines, refused and
  // rejected lines, with the codes of the demo tables.
  test::TempDir dir;
  const std::string input = dir.file("generated.rss");
  ASSERT_EQ(test::run_program(BENCH_GENERATOR,
                              test::generator_arguments(23000, 7, dir.file("codes.txt"), input)),
            0);
  expect_same_as_talven(input, tables);
#endif
}

}  // namespace
}  // namespace talven
