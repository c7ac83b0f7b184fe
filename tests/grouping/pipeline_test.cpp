/*
 * Runs whole stays through group_stay against small table files in a temporary directory, and
 * checks the return code, the result's texts, the error lists and the state of the workspace. The
 * fixture's group() resets the workspace and the result before each stay but leaves the context's
 * tables as they are, so one test can follow them from stay to stay. A test therefore writes its
 * tables before its first stay, and must close the open ones before a new set can take effect. The
 * last test calls fill_identity_lists on a bare workspace, without tables.
 */
#include "grouping/pipeline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "stay/workspace_fill.h"
#include "support/stay_builder.h"
#include "support/test_files.h"
#include "support/stay_builder.h"
#include "table_fixtures.h"

namespace talven {
namespace {

using test::leaf;
using test::NodeRecord;
using test::test_node;
using test::a04_line;
using test::chained;
using RumLine = test::RumFields;

// Holds for 0 to 99 only: 24 gives '2' and '4', while 100 would put ':' in the first place.
std::string two_digits(std::size_t n) {
  return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// Keeps the leading zero that the result's return code has: 9 becomes "09".
std::string code_text(int code) { return two_digits(static_cast<std::size_t>(code)); }

// Diagnoses of the test tables: A01, B01 usable; R01 usable but refused (68); any other code is
// unknown to the table (67, then 40, as a DP). Procedures: P001 usable and classifying.
std::vector<uint8_t> diagnoses() {
  return test::diagnosis_table({{"A01", test::usable_diagnosis()},
                                {"B01", test::usable_diagnosis()},
                                {"R01", test::usable_diagnosis({0, 0, 0, 0, 0, 0x02})}});
}

// The default version equals that of test::tree_table's default, which the first stay needs to
// open the set; a test passes another one to make the versions disagree.
std::vector<uint8_t> procedures(std::array<char, 2> version = {'1', '1'}) {
  return test::procedure_table({{"P001", test::usable_procedure({0x80})}}, version);
}

// Takes its table by value, so the caller's bytes stay whole. The exclusive or flips one bit and
// so changes the byte whatever it held; the table must be longer than 160 bytes.
std::vector<uint8_t> corrupted(std::vector<uint8_t> table) {
  table[32 + 4 * 32] ^= 0x01;  // the first data byte: the sums no longer match
  return table;
}

class GroupStay : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed time keeps the results from depending on the day of the run; the last argument
    // replaces a value already in the environment.
    setenv("TALVEN_NOW", "2024-06-01 10:00", 1);
    context.tables_prefix = dir.path() + "/";
  }
  // GoogleTest calls this before the fixture's members are destroyed, so the tables are closed
  // while the directory object still exists, even when an ASSERT ended the test early.
  void TearDown() override { close_all_tables(context.tables); }

  // Writes a table set, replacing any earlier file (a new file, not the open one rewritten).
  void write_table(const char* name, const std::vector<uint8_t>& bytes) {
    // Removing a file that does not exist is no error, so the first write of a table takes the
    // same path as a replacement.
    std::filesystem::remove(dir.file(name));
    test::write_file(dir.file(name), bytes);
  }
  // With the default tree, a single leaf, a stay that reaches the tree ends in "05" and "024".
  void write_tables(const std::vector<NodeRecord>& tree = {leaf(5, 24)}) {
    write_table("arbredec.tab", test::tree_table(tree));
    write_table("actecara.tab", procedures());
    write_table("diag10cr.tab", diagnoses());
  }

  // The views point into `lines`, which must live until group_stay returns. The tables are left
  // alone here: a stay finds them open or closed as the one before left them.
  ReturnCode group(const std::vector<std::string>& lines) {
    std::vector<std::string_view> views(lines.begin(), lines.end());
    release_stay_arrays(context.workspace);
    begin_stay(context.workspace);
    result = GroupingResult{};
    // "ZZ" is a marker: it is still there afterwards when the stay ended before the tree table's
    // version was copied.
    result.version = {'Z', 'Z', '\0'};
    return group_stay(context, views, result);
  }

  void expect_result(const char* cmd, const char* ghm, const char* return_code) {
    EXPECT_STREQ(result.cmd.data(), cmd);
    EXPECT_STREQ(result.ghm.data(), ghm);
    EXPECT_STREQ(result.return_code.data(), return_code);
  }

  bool any_table_open() const {
    const GroupingTables& t = context.tables;
    return t.tree.is_open || t.procedures.is_open || t.diagnoses.is_open;
  }

  // Declared before the context, so destroyed after it.
  test::TempDir dir;
  GroupingContext context;
  GroupingResult result;
};

TEST_F(GroupStay, MalformedLineEndsTheStayBeforeAnyTableIsOpened) {
  const std::string good = a04_line({});
  std::string bad_version = good;
  bad_version.replace(9, 3, "A06");
  // "-1" takes the two places of the count, so the line keeps its length and only the count can be
  // refused.
  std::string negative_count = a04_line({.das = {"B01"}});
  negative_count.replace(85, 2, "-1");
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"unknown version", bad_version},
      {"one character too long", good + " "},
      {"one character too short", good.substr(0, 100)},
      {"a count read negative", negative_count},
  };
  // No table files at all: opening them would end the stay with 09 instead.
  for (const auto& [name, second] : cases) {
    EXPECT_EQ(group({good, second}), 59) << name;
    expect_result("90", "900", "59");
    EXPECT_STREQ(result.version.data(), "ZZ") << name;
    EXPECT_FALSE(any_table_open()) << name;
    const ErrorList& e = context.workspace.errors;
    // The list holds the number of RUM, then for each RUM a count followed by its codes: 2 RUM, 0
    // errors on the first, 1 on the second, which is 59.
    EXPECT_EQ(e.rum_errors[0], 2) << name;
    EXPECT_EQ(e.rum_errors[1], 0) << name;
    EXPECT_EQ(e.rum_errors[2], 1) << name;
    EXPECT_EQ(e.rum_errors[3], 59) << name;
    EXPECT_EQ(e.general_count, 0) << name;
  }
}

// Each replacement would show if it were read: the new tree would give "07" and "007", the
// versions would give 9 and the damaged diagnosis table 8.
TEST_F(GroupStay, FirstStayOpensTheTablesAndLaterStaysKeepThem) {
  write_tables();
  EXPECT_EQ(group({a04_line({})}), 0);
  expect_result("05", "024", "00");
  EXPECT_STREQ(result.version.data(), "11");
  EXPECT_TRUE(context.workspace.main_unit_chosen);

  // New files in the directory, with another tree and versions that disagree: the open tables
  // are used as they are, and no version is compared again.
  write_table("arbredec.tab", test::tree_table({leaf(7, 7)}, {'2', '2'}));
  write_table("actecara.tab", procedures({'3', '3'}));
  write_table("diag10cr.tab", corrupted(diagnoses()));
  EXPECT_EQ(group({a04_line({})}), 0);
  expect_result("05", "024", "00");
  EXPECT_STREQ(result.version.data(), "11");
}

TEST_F(GroupStay, VersionMismatchClosesEveryTableBeforeTheDiagnosisTable) {
  write_table("arbredec.tab", test::tree_table({leaf(5, 24)}));
  write_table("actecara.tab", procedures({'1', '2'}));
  write_table("diag10cr.tab", corrupted(diagnoses()));  // would give 08 if it were opened
  EXPECT_EQ(group({a04_line({})}), 9);
  expect_result("90", "910", "09");
  EXPECT_STREQ(result.version.data(), "11");  // copied before the procedure table was opened
  EXPECT_FALSE(any_table_open());
  EXPECT_EQ(context.workspace.errors.general_count, 1);
  EXPECT_EQ(context.workspace.errors.general_errors[0], 9);
}

TEST_F(GroupStay, SumMismatchFailsEveryStayUntilTheTableIsMended) {
  write_table("arbredec.tab", test::tree_table({leaf(5, 24)}));
  write_table("actecara.tab", procedures());
  write_table("diag10cr.tab", corrupted(diagnoses()));
  // The second pass shows that a failure is not remembered as an opened set: every table was
  // closed, so the next stay opens them again, fails the same way, and succeeds once the file is
  // mended.
  for (int stay = 0; stay < 2; ++stay) {
    EXPECT_EQ(group({a04_line({.das = {"B01"}})}), 8) << "stay " << stay;
    expect_result("90", "910", "08");
    EXPECT_FALSE(any_table_open());
    EXPECT_FALSE(context.workspace.stay_loaded);
    EXPECT_EQ(context.workspace.diagnosis_list.count, 0);
    EXPECT_EQ(context.workspace.procedure_list.count, 0);
  }
  write_table("diag10cr.tab", diagnoses());
  EXPECT_EQ(group({a04_line({})}), 0);
  expect_result("05", "024", "00");
}

TEST_F(GroupStay, BlockingRumErrorEndsWithTheSmallestCodeAndTheStayTotals) {
  write_tables();
  struct Case {
    const char* name;
    std::string first_dp;
    ReturnCode code;
  };
  // RUM 1's DP "101" fails its picture: 41. On RUM 0, a refused DP only warns (68); a DP the
  // table does not know gives 67 and then 40, which is smaller than 41.
  const std::vector<Case> cases = {
      {"68 on RUM 0, 41 on RUM 1", "R01", 41},
      {"67 and 40 on RUM 0, 41 on RUM 1", "K99", 40},
  };
  for (const auto& c : cases) {
    const auto lines = chained({{.dp = c.first_dp, .das = {"B01", "A01"}, .procedures = {"P001"}},
                                {.dp = "101", .das = {"B01"}, .procedures = {"P001", "P001"}}});
    EXPECT_EQ(group(lines), c.code) << c.name;
    expect_result("90", "900", code_text(c.code).c_str());
    const StayWorkspace& w = context.workspace;
    // Each RUM has a slot for its DP and one for its DR, even when blank, before its DAS.
    EXPECT_EQ(w.diagnosis_list.count, 7) << c.name;  // (2 + 2) + (1 + 2) slots
    EXPECT_EQ(w.procedure_list.count, 3) << c.name;
    EXPECT_TRUE(w.stay_loaded) << c.name;
    EXPECT_FALSE(w.main_unit_chosen) << c.name;
    // Both RUM have the default unit and would be merged into one; a count of 2 shows that the
    // stay ended before the merge.
    EXPECT_EQ(w.rum_count, 2) << c.name;
  }
}

TEST_F(GroupStay, WarningsAloneLetTheStayBeGrouped) {
  write_tables();
  EXPECT_EQ(group({a04_line({.dp = "R01", .das = {"K99"}})}), 0);  // 68, then 70 for the DAS
  expect_result("05", "024", "00");
  const ErrorList& e = context.workspace.errors;
  EXPECT_EQ(e.rum_errors[1], 2);
  EXPECT_EQ(e.rum_errors[2], 68);
  EXPECT_EQ(e.rum_errors[3], 70);
  EXPECT_EQ(context.workspace.diagnosis_list.count, 3);
}

TEST_F(GroupStay, FinalReturnCodePrefersGeneralCodesToGroupingCodes) {
  struct Case {
    const char* name;
    std::vector<NodeRecord> tree;
    ReturnCode code;
    const char* cmd;
    const char* ghm;
  };
  const NodeRecord bad_test = test_node(33, 0, 0, 0, 1);
  std::vector<NodeRecord> six_errors;
  // Node k leads to node k + 1, so the walk records six errors at nodes 0 to 5 and then fails at
  // bad_test, node 6.
  for (int k = 0; k < 6; ++k) six_errors.push_back(test_node(28, 2, 0, 0, k + 1));
  six_errors.push_back(bad_test);
  const std::vector<Case> cases = {
      {"a leaf's return code", {leaf(5, 24, 12)}, 12, "05", "024"},
      {"a test 28 code under a clean leaf", {test_node(28, 7, 0, 0, 1), leaf(5, 24)}, 7, "05", "024"},
      {"the smaller of two grouping codes", {test_node(28, 7, 0, 0, 1), leaf(5, 24, 12)}, 7, "05",
       "024"},
      {"a walk failure", {bad_test}, 4, "90", "910"},
      {"a grouping code never overrides a walk failure", {test_node(28, 1, 0, 0, 1), bad_test}, 4,
       "90", "910"},
      // The sixth grouping error goes to the general codes, where 2 is below the walk's 4.
      {"a smaller general code recorded before the walk failure", six_errors, 2, "90", "910"},
  };
  for (const auto& c : cases) {
    // Open tables are kept from stay to stay, so without this every case would be grouped with the
    // first case's tree.
    close_all_tables(context.tables);
    write_tables(c.tree);
    EXPECT_EQ(group({a04_line({})}), c.code) << c.name;
    expect_result(c.cmd, c.ghm, code_text(c.code).c_str());
  }
}

class MergeObserver : public GroupingObserver {
 public:
  void on_merge(int first, int last, int main_rum) override { merges.push_back({first, last, main_rum}); }
  void on_main_rum(int main_rum, char rum_class) override {
    chosen = main_rum;
    chosen_class = rum_class;
  }
  std::vector<std::array<int, 3>> merges;
  // Neither start value is a possible choice, so a call that never came would show.
  int chosen = -1;
  char chosen_class = ' ';
};

TEST_F(GroupStay, ThreeRumMergedIntoOneStillReleaseThreeConversions) {
  write_tables();
  MergeObserver observer;
  context.observer = &observer;
  const auto lines = chained({{.das = {"B01"}}, {.dp = "B01", .procedures = {"P001"}}, {}});
  EXPECT_EQ(group(lines), 0);
  expect_result("05", "024", "00");
  const StayWorkspace& w = context.workspace;
  EXPECT_EQ(w.rum_count, 1);
  ASSERT_EQ(observer.merges.size(), 1u);
  EXPECT_EQ(observer.merges[0], (std::array<int, 3>{0, 2, 1}));
  // The merge reports RUM 1 as main, the only one with the classifying P001; the later choice
  // counts the RUM left after it, so its index is 0.
  EXPECT_EQ(observer.chosen, 0);
  EXPECT_EQ(observer.chosen_class, 'A');
  // The merged RUM: DP B01 of RUM 1, then its slots B01 (DR blank), RUM 0's DP A01 ...
  EXPECT_EQ(w.rums[0].entry_date(), "01032020");
  EXPECT_EQ(w.rums[0].exit_date(), "07032020");
  // The seven slots after the merge are B01, blank, B01, A01, blank, A01, blank; the list keeps
  // the first slot of each different code, which leaves three.
  EXPECT_EQ(test::diagnosis_list_codes(w), (std::vector<std::string>{"B01", "", "A01"}));
  EXPECT_EQ(w.procedure_list.count, 1);
}

TEST(FillIdentityLists, NumbersEverySlotOfANonEmptyList) {
  StayWorkspace w;
  // Two stale entries under a count of 5: the fill must both overwrite them and lengthen the
  // array. The count is the input and stays as it was; a count of 0 leaves its array empty.
  w.diagnosis_list.entries = {9, 9};
  w.diagnosis_list.count = 5;
  w.procedure_list.count = 0;
  EXPECT_TRUE(fill_identity_lists(w));
  const StayArray<int16_t>& entries = w.diagnosis_list.entries;
  EXPECT_EQ(std::vector<int16_t>(entries.begin(), entries.end()),
            (std::vector<int16_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(w.diagnosis_list.count, 5);
  EXPECT_TRUE(w.procedure_list.entries.empty());
}

}  // namespace
}  // namespace talven
