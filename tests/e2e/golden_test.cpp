// Whole runs of the executable on small inputs, compared byte for byte with expected files
// written by hand (golden/<case>/): the output file and the four run files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "e2e_run.h"
#include "support/test_files.h"

namespace talven::e2e {
namespace {

const std::string golden_dir = GOLDEN_DIR;

struct GoldenCase {
  const char* name;  // directory under golden/
  // Changes the copy of the demo tables before the run; false when that failed.
  std::function<bool(RunDirectory&)> prepare_tables;
  int status;
};

// Test names and failure messages show the case's name.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

bool keep_demo_tables(RunDirectory&) { return true; }

// Rebuilds tables/ from the demo sources with `tree` as the source of the decision tree.
bool build_with_tree(RunDirectory& run, const std::string& tree) {
  const std::string source = run.file("source");
  std::filesystem::create_directory(source);
  for (const char* name : {"diag10cr.txt", "actecara.txt", "codegeog.txt"}) {
    std::filesystem::copy_file(std::string(DEMO_TABLES_SOURCE) + "/" + name, source + "/" + name);
  }
  test::write_file(source + "/arbredec.txt", tree);
  return run.build_tables(source);
}

// A table set whose tree gives return code 09 to the stays that reach one leaf (the stroke
// with death leaf), built from the demo source at test time. Tables that cannot be used end the
// run the same way when a stay meets them, but the executable opens the tables on the first stay
// and keeps them open for the whole run, so tables spoilt in a file cannot reach the third
// stay; a leaf whose return code is 09 goes through the same handling of the stay.
bool tree_with_return_code_9(RunDirectory& run) {
  std::string tree = test::read_file(std::string(DEMO_TABLES_SOURCE) + "/arbredec.txt");
  const std::string leaf = "node 41 leaf cmd=1 ghm=14 ";
  const std::size_t at = tree.find(leaf);
  if (at == std::string::npos) {
    ADD_FAILURE() << "the demo tree has no line beginning with \"" << leaf << "\"";
    return false;
  }
  tree.insert(at + leaf.size(), "return=9 ");
  return build_with_tree(run, tree);
}

// Trees whose test 28 nodes record code 0 on every visit: past 5 codes in grouping_errors and
// 20 in general_errors every code is dropped, the walk's own code with them, so that grouping
// gives back the number 0 while the result holds the walk's ReturnCode.

// 40 nodes that all lead back to node 0: the walk fails on its move limit with 04.
bool looping_tree(RunDirectory& run) {
  std::string tree = "version \"11\"\n";
  for (int i = 0; i < 40; ++i) tree += "node " + std::to_string(i) + " test=28 p1=0 p3=1 child=0\n";
  return build_with_tree(run, tree);
}

// Nodes 0 to 29 each lead to the next; node 30 is a leaf of CMD 05, GHM 024 and `return_code`.
bool chain_to_leaf(RunDirectory& run, int return_code) {
  std::string tree = "version \"11\"\n";
  for (int i = 0; i < 30; ++i) {
    tree += "node " + std::to_string(i) + " test=28 p1=0 child=" + std::to_string(i + 1) + "\n";
  }
  tree += "node 30 leaf cmd=5 ghm=24 return=" + std::to_string(return_code) + "\n";
  return build_with_tree(run, tree);
}

// diag10cr.tab with one bit of its data changed: its trailing checksum no longer matches.
bool spoil_diagnosis_table(RunDirectory& run) {
  const std::string path = run.tables("diag10cr.tab");
  std::string bytes = test::read_file(path);
  if (bytes.size() < 8) return false;
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
  test::write_file(path, bytes);
  return true;
}

bool remove_geographic_table(RunDirectory& run) {
  return std::filesystem::remove(run.tables("codegeog.tab"));
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, RunLeavesTheExpectedFiles) {
  const GoldenCase& c = GetParam();
  const std::string expected = golden_dir + "/" + c.name + "/";
  RunDirectory run;
  ASSERT_TRUE(c.prepare_tables(run));
  std::filesystem::copy_file(expected + "input.rss", run.file("input.rss"));

  EXPECT_EQ(run.run(), c.status);

  expect_same_bytes("output.rsa", test::read_file(expected + "output.rsa"),
                    test::read_file(run.file("output.rsa")));
  for (const char* name : {"rsa.err", "talvenp.log", "rsa.res", "diffghm.rsa"}) {
    EXPECT_TRUE(run.has_run_file(name)) << name;
    expect_same_bytes(name, test::read_file(expected + name), run.run_file(name));
  }
}

INSTANTIATE_TEST_SUITE_P(
    E2e, Golden,
    testing::Values(
        // Clean stays of several leaves, a blocked stay, stays with warnings only, a newborn
        // of 12 days, a dialysis stay in GHM 680, C-range and kept procedures.
        GoldenCase{"a_lines", keep_demo_tables, 0},
        // Clinic groupings: identical, differing, inconsistent, CM 90 on either side.
        GoldenCase{"b_lines", keep_demo_tables, 0},
        // Rejected lines and stays of every kind, between stays that are grouped.
        GoldenCase{"rejections", keep_demo_tables, 0},
        // The third stay gets return code 09: the run ends there without its reports.
        GoldenCase{"tables_fail_while_grouping", tree_with_return_code_9, 1},
        GoldenCase{"checksum_failure", spoil_diagnosis_table, 1},
        // The ReturnCode that the result holds decides, not the number grouping gives back:
        // grouping-error entries and lists in workspace order for 04, a rejection for 59, the
        // end of the run for 09.
        GoldenCase{"looping_tree", looping_tree, 0},
        GoldenCase{"chain_to_return_code_59", [](RunDirectory& r) { return chain_to_leaf(r, 59); },
                   0},
        GoldenCase{"chain_to_return_code_09", [](RunDirectory& r) { return chain_to_leaf(r, 9); },
                   1},
        // Every postcode gets its fallback geographic code.
        GoldenCase{"no_geographic_table", remove_geographic_table, 0}),
    [](const testing::TestParamInfo<GoldenCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace talven::e2e
