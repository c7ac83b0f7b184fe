// Every node test, run as the root of a small tree whose leaves tell the branch taken.
#include "grouping/node_tests.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "walk_harness.h"

namespace talven {
namespace {

using test::diagnosis_info;
using test::procedure_info;
using test::StayBuilder;
using test::test_node;

// The cases name their fields, which must follow this order; a field left out takes its default.
// expected has no value of its own, so a case that omits it expects a failed walk.
struct Case {
  const char* name;
  StayBuilder stay;
  int p1 = 0;
  int p2 = 0;
  std::optional<int> expected;  // empty: the walk fails
  std::vector<test::NodeRecord> steps = {};
  int age_years = 40;
  int age_days = 0;
};

// Each case gets a new harness, so nothing loaded or walked for one case can reach the next.
// EXPECT_EQ lets the remaining cases run after a mismatch.
void expect_results(int test, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    test::WalkHarness harness;
    EXPECT_EQ(harness.node_result(c.stay, test, c.p1, c.p2, c.steps, c.age_years, c.age_days),
              c.expected)
        << "test " << test << ": " << c.name;
  }
}

// One RUM, DP A01 with the given attribute bytes, DR and DAS as given.
StayBuilder dp_with(std::vector<uint8_t> bytes) {
  StayBuilder stay;
  // The attribute bytes are tied to the code A01, not to the slot: info() registers them and dp()
  // then names the code.
  stay.info("A01", diagnosis_info(std::move(bytes))).rum().dp("A01");
  return stay;
}

// These nodes are walked in list order before the node under test. Test 23 turns the DR flag off
// and test 24 turns it on again, so the second list shows that the clearing can be undone.
const std::vector<test::NodeRecord> clear_dr = {test_node(23, 0, 0, 0, 0)};
const std::vector<test::NodeRecord> clear_then_set_dr = {test_node(23, 0, 0, 0, 0),
                                                       test_node(24, 0, 0, 0, 0)};

// The byte itself is the branch, read as a signed 8-bit number: 200 gives 200 - 256 = -56 and 255
// gives -1. An index past the record gives 0 and does not fail the walk.
TEST(NodeTests, DpByteAsSignedBranch) {  // tests 0 and 1
  for (int test : {0, 1}) {
    expect_results(test, {
        {.name = "byte 1", .stay = dp_with({0, 5, 200}), .p1 = 1, .expected = 5},
        {.name = "byte of 128 or more is negative", .stay = dp_with({0, 5, 200}), .p1 = 2,
         .expected = -56},
        {.name = "byte 255", .stay = dp_with({255}), .p1 = 0, .expected = -1},
        {.name = "beyond the record width", .stay = dp_with({0, 5, 200}), .p1 = 8, .expected = 0},
    });
  }
}

StayBuilder with_procedures(std::vector<std::pair<uint8_t, bool>> procedures) {
  // Procedure k has byte 3 = the given value and the classifying flag as given.
  StayBuilder stay;
  stay.rum();
  for (std::size_t k = 0; k < procedures.size(); ++k) {
    // Each procedure needs a code of its own, because the information is registered by code: B001
    // for k = 0, B002 for k = 1. Two procedures sharing a code could not have different bytes or
    // flags.
    const std::string code = "B00" + std::to_string(k + 1);
    stay.info(code, procedure_info({0, 0, 0, procedures[k].first}, procedures[k].second));
    stay.procedure(code);
  }
  return stay;
}

// p1 picks the byte and p2 is a mask; one procedure with a common bit is enough. 0x04 & 0x08 is 0,
// so the second case fails on the bit alone, and without procedures even the mask 0xFF finds
// nothing.
TEST(NodeTests, SomeProcedureHasAttribute) {  // test 2
  expect_results(2, {
      {.name = "one of two", .stay = with_procedures({{0, false}, {0x04, false}}), .p1 = 3,
       .p2 = 0x04, .expected = 1},
      {.name = "other bit", .stay = with_procedures({{0x04, false}}), .p1 = 3, .p2 = 0x08,
       .expected = 0},
      {.name = "no procedure", .stay = StayBuilder().rum(), .p1 = 3, .p2 = 0xFF, .expected = 0},
  });
}

// p2 chooses the unit of the limit p1: 1 for days, 0 for years. The comparison is strict, so 17
// years is not above 17. Against a limit in days, a full year of age counts as above it even
// though age_days is 0 in that case.
TEST(NodeTests, Age) {  // test 3
  const StayBuilder stay = StayBuilder().rum();
  expect_results(3, {
      {.name = "20 days, above 28 days?", .stay = stay, .p1 = 28, .p2 = 1, .expected = 0,
       .age_years = 0, .age_days = 20},
      {.name = "29 days", .stay = stay, .p1 = 28, .p2 = 1, .expected = 1, .age_years = 0,
       .age_days = 29},
      {.name = "1 year", .stay = stay, .p1 = 28, .p2 = 1, .expected = 1, .age_years = 1},
      {.name = "17 years, above 17?", .stay = stay, .p1 = 17, .p2 = 0, .expected = 0,
       .age_years = 17},
      {.name = "18 years", .stay = stay, .p1 = 17, .p2 = 0, .expected = 1, .age_years = 18},
      {.name = "p2 2 gives 9999, a walk failure", .stay = stay, .p1 = 17, .p2 = 2,
       .expected = std::nullopt},
  });
}

// DP A01 (exclusion column `column`), then DAS B01 with attribute byte 2 = 0x01 and exclusion
// row `row`.
StayBuilder cma_stay(uint16_t column, uint16_t row) {
  StayBuilder stay;
  // The two numbers after the bytes are the exclusion column and the exclusion row. The search
  // takes the column from the DP and the row from the candidate, so each diagnosis here sets only
  // the one it needs; 0 means that it has none.
  stay.info("A01", diagnosis_info({}, column, 0))
      .info("B01", diagnosis_info({0, 0, 0x01}, 0, row))
      .rum().dp("A01").das("B01");
  return stay;
}

// Either condition is enough. At 70 the age decides without a CMA; at 69 the answer depends on the
// search, where p1 = 2 and p2 = 1 name the byte and bit that B01 carries.
TEST(NodeTests, AgeOrCmaSearch) {  // test 4
  expect_results(4, {
      {.name = "70 years, no CMA", .stay = StayBuilder().rum(), .p1 = 2, .p2 = 1, .expected = 1,
       .age_years = 70},
      {.name = "69 years, a CMA", .stay = cma_stay(0, 0), .p1 = 2, .p2 = 1, .expected = 1,
       .age_years = 69},
      {.name = "69 years, no CMA", .stay = StayBuilder().rum(), .p1 = 2, .p2 = 1, .expected = 0,
       .age_years = 69},
  });
}

// One common bit is enough: 0x10 & 0x30 is 0x10, so the first case passes though bit 0x20 is
// missing. The last case keeps the test on the DP, since there only a DAS has the bit.
TEST(NodeTests, DpHasAttribute) {  // test 5
  StayBuilder das_only;
  das_only.info("B01", diagnosis_info({0, 0, 0x10})).rum().dp("A01").das("B01");
  expect_results(5, {
      {.name = "DP bit set", .stay = dp_with({0, 0, 0x10}), .p1 = 2, .p2 = 0x30, .expected = 1},
      {.name = "other bit", .stay = dp_with({0, 0, 0x10}), .p1 = 2, .p2 = 0x01, .expected = 0},
      {.name = "only a DAS has it", .stay = das_only, .p1 = 2, .p2 = 0x10, .expected = 0},
  });
}

// Unlike expect_results, a test here keeps one harness for all its walks, so the matrix stays
// loaded from one result() to the next until load_matrix replaces it.
class CmaSearch : public ::testing::Test {
 protected:
  // Row 5 of the matrix has column 37 (byte 4, mask 0x04) set or clear; row 6 has it clear.
  void load_matrix(bool set) {
    // Columns count from the high bit of each byte: 37 / 8 = 4 gives the byte and 37 % 8 = 5 gives
    // the mask 0x80 >> 5 = 0x04. Seven rows are needed for row 6 to exist.
    std::vector<std::vector<uint8_t>> rows(7, std::vector<uint8_t>(8, 0));
    // 0xFB is every bit except 0x04. In the clear case all the neighbouring bits are set, so
    // reading a wrong bit of this byte would show as an exclusion.
    rows[5][4] = set ? 0x04 : 0xFB;
    rows[6][4] = 0xFB;
    harness.load_diagnoses(test::diagnosis_table({}, 8, rows, 8));
  }
  std::optional<int> result(const StayBuilder& stay, int p1, int p2,
                            const std::vector<test::NodeRecord>& steps = {}) {
    return harness.node_result(stay, 6, p1, p2, steps);
  }
  test::WalkHarness harness;
};

TEST_F(CmaSearch, ExclusionBitOfTheDpColumnInTheCandidatesRow) {
  load_matrix(false);
  // p1 above 128 asks for the exclusion rule and names the byte by what remains: 130 - 128 = 2.
  // Plain 2 searches the same byte without looking at the matrix.
  EXPECT_EQ(result(cma_stay(37, 5), 130, 1), 1);
  load_matrix(true);
  EXPECT_EQ(result(cma_stay(37, 5), 130, 1), 0);
  // Without the exclusion rule the same stay has its CMA.
  EXPECT_EQ(result(cma_stay(37, 5), 2, 1), 1) << "p1 of 128 or less";
  // The matrix still has the bit set here, so the result 1 comes from the missing column, and in
  // the next line from the missing row.
  EXPECT_EQ(result(cma_stay(0, 5), 130, 1), 1) << "DP without exclusion column";
  EXPECT_EQ(result(cma_stay(37, 0), 130, 1), 1) << "candidate without row";
  EXPECT_EQ(result(cma_stay(37, 5), 130, 2), 0) << "candidate without the attribute";
}

TEST_F(CmaSearch, GoesOnPastAnExcludedCandidate) {
  load_matrix(true);
  StayBuilder stay = cma_stay(37, 5);
  // B01 points to row 5, where the bit is set, and C01 to row 6, where it is clear. A search that
  // ended at the first excluded candidate would give 0.
  stay.info("C01", diagnosis_info({0, 0, 0x01}, 0, 6)).das("C01");
  EXPECT_EQ(result(stay, 130, 1), 1);
}

TEST_F(CmaSearch, MainDrIsACandidateOnlyWhileDrIsInactive) {
  StayBuilder stay;
  // E01 has no registered information, so D01 is the only diagnosis that can satisfy the search.
  // The result therefore follows the DR flag alone: 0 while it is on, 1 after test 23, and 0 again
  // after test 24.
  stay.info("D01", diagnosis_info({0, 0, 0x01})).rum().dp("A01").dr("D01").das("E01");
  EXPECT_EQ(result(stay, 2, 1), 0);
  EXPECT_EQ(result(stay, 2, 1, clear_dr), 1);
  EXPECT_EQ(result(stay, 2, 1, clear_then_set_dr), 0);
}

// DP A01, DR D01, DAS B01 and C01, each with the given attribute byte 0 (0 = all zero).
StayBuilder four_diagnoses(uint8_t dp, uint8_t dr, uint8_t b01, uint8_t c01) {
  StayBuilder stay;
  stay.info("A01", diagnosis_info({dp})).info("D01", diagnosis_info({dr}))
      .info("B01", diagnosis_info({b01})).info("C01", diagnosis_info({c01}));
  stay.rum().dp("A01").dr("D01").das("B01").das("C01");
  return stay;
}

// Test 7 asks for one diagnosis with the bit, test 18 for two, and test 8 for all the known ones,
// where an entry whose bytes are all zero is unknown and skipped. With no known entry nothing
// contradicts test 8, so it gives 1 while tests 7 and 18 give 0.
TEST(NodeTests, DiagnosisScans) {  // tests 7, 8, 18 and 31
  struct Scan {
    const char* name;
    StayBuilder stay;
    int some;       // test 7
    int all_known;  // test 8
    int two;        // test 18
  };
  // The mask is 0x01. A byte of 0x02 makes an entry known but lacking the attribute, while 0x03
  // has it along with another bit.
  const std::vector<Scan> scans = {
      {"none has it", four_diagnoses(0x02, 0x02, 0x02, 0x02), 0, 0, 0},
      {"only the DP has it", four_diagnoses(0x01, 0x02, 0x02, 0x02), 1, 0, 0},
      {"the DR counts whatever dr_active", four_diagnoses(0x02, 0x01, 0x02, 0x01), 1, 0, 1},
      {"every known entry has it, an all-zero DR aside", four_diagnoses(0x01, 0, 0x03, 0x01), 1,
       1, 1},
      {"no known entry", four_diagnoses(0, 0, 0, 0), 0, 1, 0},
  };
  for (const Scan& s : scans) {
    test::WalkHarness harness;
    EXPECT_EQ(harness.node_result(s.stay, 7, 0, 0x01), s.some) << s.name;
    EXPECT_EQ(harness.node_result(s.stay, 8, 0, 0x01), s.all_known) << s.name;
    // Test 31 is the opposite of test 8 on each of these stays, including the one without known
    // entries, where it gives 0.
    EXPECT_EQ(harness.node_result(s.stay, 31, 0, 0x01), 1 - s.all_known) << s.name;
    EXPECT_EQ(harness.node_result(s.stay, 18, 0, 0x01), s.two) << s.name;
  }
}

TEST(NodeTests, ProcedureScans) {  // tests 9, 10 and 32, with test 2 alongside
  struct Scan {
    const char* name;
    std::vector<std::pair<uint8_t, bool>> procedures;  // byte 3, classifying
    int classifying_have_it;  // test 9
    int two_have_it;          // test 10
    int one_lacks_it;         // test 32
  };
  // Test 9 needs at least one classifying procedure and the bit on all of them, so it is 0 when
  // none is classifying and when one of two lacks the bit. Test 32 looks at the others as well: in
  // the third scan the procedure that lacks the bit is not classifying.
  const std::vector<Scan> scans = {
      {"no procedure", {}, 0, 0, 0},
      {"all have it, none classifying", {{0x04, false}, {0x04, false}}, 0, 1, 0},
      {"the classifying one has it", {{0x04, true}, {0, false}}, 1, 0, 1},
      {"one classifying procedure lacks it", {{0x04, true}, {0, true}}, 0, 0, 1},
      {"exactly one has it", {{0x04, true}}, 1, 0, 0},
  };
  for (const Scan& s : scans) {
    test::WalkHarness harness;
    const StayBuilder stay = with_procedures(s.procedures);
    EXPECT_EQ(harness.node_result(stay, 9, 3, 0x04), s.classifying_have_it) << s.name;
    EXPECT_EQ(harness.node_result(stay, 10, 3, 0x04), s.two_have_it) << s.name;
    EXPECT_EQ(harness.node_result(stay, 32, 3, 0x04), s.one_lacks_it) << s.name;
  }
}

TEST(NodeTests, ConstantZero) {  // tests 11 and 12
  expect_results(11, {{.name = "any stay", .stay = dp_with({0xFF}), .p1 = 255, .p2 = 255,
                       .expected = 0}});
  // Entry 12 marks leaves; its routine still gives 0.
  StayWorkspace workspace;
  // The routine is called directly, because in a tree this entry would be taken for a leaf. It is
  // a constant, so an unfilled workspace and a table that was never opened are enough.
  TableFile no_table;
  WalkState state{workspace, no_table};
  // Starts at a value other than the expected one, so the 0 checked below must have been written
  // by the call.
  int16_t result = -1;
  EXPECT_TRUE(run_node_test(state, leaf_test, 0, 0, result));
  EXPECT_EQ(result, 0);
}

// The byte is signed while p2 is not: 200 is read as -56 and compared with 200. Bytes up to 127
// compare as expected, as 7 does.
TEST(NodeTests, DpByteEquals) {  // test 13
  expect_results(13, {
      {.name = "equal", .stay = dp_with({7}), .p1 = 0, .p2 = 7, .expected = 1},
      {.name = "different", .stay = dp_with({7}), .p1 = 0, .p2 = 8, .expected = 0},
      {.name = "a byte of 128 or more never equals", .stay = dp_with({200}), .p1 = 0, .p2 = 200,
       .expected = 0},
  });
}

// p1 is the character's code: 49 is '1', 50 is '2', 32 is a blank and 88 is 'X'. In the case with
// two RUM, only the first has sex 2, so reading the last one would give 0.
TEST(NodeTests, ProfileCharacters) {  // tests 14 and 17
  expect_results(14, {
      {.name = "sex 1", .stay = StayBuilder().rum(), .p1 = 49, .expected = 1},
      {.name = "sex 1 against 2", .stay = StayBuilder().rum(), .p1 = 50, .expected = 0},
      {.name = "sex 2 of RUM 0",
       .stay = StayBuilder().rum().set(rum_field::sex, "2").rum().set(rum_field::sex, "1"),
       .p1 = 50, .expected = 1},
  });
  expect_results(17, {
      {.name = "blank", .stay = StayBuilder().rum(), .p1 = 32, .expected = 1},
      {.name = "X", .stay = StayBuilder().rum().set(rum_field::x_flag, "X"), .p1 = 88,
       .expected = 1},
      {.name = "x is not X", .stay = StayBuilder().rum().set(rum_field::x_flag, "x"), .p1 = 88,
       .expected = 0},
  });
}

TEST(NodeTests, StayKind) {  // test 15
  const StayBuilder same_day_seances =
      StayBuilder().rum().dates("02032020", "02032020").set(rum_field::seance_count, "03");
  // p1 is a set of kinds, one bit each, and the stay's kind must be among them: 1 & 6 is 0, while
  // 8 & 12 is 8. Three seances on one day make the kind 8.
  expect_results(15, {
      {.name = "kind 1", .stay = StayBuilder().rum(), .p1 = 1, .expected = 1},
      {.name = "kind 1 against 2|4", .stay = StayBuilder().rum(), .p1 = 6, .expected = 0},
      {.name = "kind 8", .stay = same_day_seances, .p1 = 12, .expected = 1},
  });
}

TEST(NodeTests, SignedThresholds) {  // tests 16, 21, 22, 29, 30 compare with T = p1 x 256 + p2
  const StayBuilder weight = StayBuilder().rum().set(rum_field::weight, "3500");
  // 13 x 256 + 171 = 3499, just under the weight, and 172 makes it equal, which is not above. 255
  // and 255 give 65535, read as the signed value -1, so a blank weight, counted as 0, is above it.
  expect_results(16, {
      {.name = "3500 > 3499", .stay = weight, .p1 = 13, .p2 = 171, .expected = 1},
      {.name = "3500 > 3500", .stay = weight, .p1 = 13, .p2 = 172, .expected = 0},
      {.name = "blank weight > -1", .stay = StayBuilder().rum(), .p1 = 255, .p2 = 255,
       .expected = 1},
  });
  const StayBuilder scores =
      StayBuilder().rum("0001").set(rum_field::rum_score, "010").rum("0002").set(rum_field::rum_score, "050");
  // The highest RUM score is compared, not the sum: 10 + 50 = 60 would be above 50. With p1 = 200,
  // T is 51200 - 65536 = -14336; a score of 50 is above that, but a score of 0 gives 0 whatever T
  // is.
  expect_results(21, {
      {.name = "max 50 > 49", .stay = scores, .p1 = 0, .p2 = 49, .expected = 1},
      {.name = "max 50 > 50", .stay = scores, .p1 = 0, .p2 = 50, .expected = 0},
      {.name = "max 50 > negative T", .stay = scores, .p1 = 200, .p2 = 0, .expected = 1},
      {.name = "score 0 is never above", .stay = StayBuilder().rum(), .p1 = 200, .p2 = 0,
       .expected = 0},
  });
  // Two RUM of 4 and 3 days.
  const StayBuilder seven_days = StayBuilder().rum("0001").dates("01032020", "05032020")
                                     .rum("0002").dates("05032020", "08032020");
  expect_results(22, {
      {.name = "7 < 8", .stay = seven_days, .p2 = 8, .expected = 1},
      {.name = "7 < 7", .stay = seven_days, .p2 = 7, .expected = 0},
  });
  // p1 = 1 makes T = 256 + 7 = 263. The result 0 shows that the high byte takes part; comparing p2
  // alone would find 7 equal.
  expect_results(29, {
      {.name = "7 = 7", .stay = seven_days, .p2 = 7, .expected = 1},
      {.name = "7 = 263", .stay = seven_days, .p1 = 1, .p2 = 7, .expected = 0},
  });
  const StayBuilder seances = StayBuilder().rum().set(rum_field::seance_count, "03");
  expect_results(30, {
      {.name = "3 = 3", .stay = seances, .p2 = 3, .expected = 1},
      {.name = "3 = 4", .stay = seances, .p2 = 4, .expected = 0},
      {.name = "0 = 0", .stay = StayBuilder().rum(), .expected = 1},
  });
}

TEST(NodeTests, ModeSelectedByP2) {  // test 19
  // RUM 0 leaves to destination 1; the last RUM enters with mode 6 and leaves with mode 9.
  StayBuilder stay;
  // The two RUM differ in the fields that are read, so taking the wrong one changes the result:
  // exit mode 6 against 9, and destination 1 against a blank, which reads as 0.
  stay.rum("0001").set(rum_field::exit_mode, "6").set(rum_field::destination, "1");
  stay.rum("0002").set(rum_field::entry_mode, "6").set(rum_field::provenance, "1")
      .set(rum_field::exit_mode, "9");
  // p2 selects the field: 0 the last exit mode, 1 the last destination, 2 the last entry mode and
  // 3 the first destination. Any other selector tried here reads as 0, which equals p1 only when
  // p1 is 0.
  expect_results(19, {
      {.name = "last exit mode 9", .stay = stay, .p1 = 9, .p2 = 0, .expected = 1},
      {.name = "last destination blank reads 0", .stay = stay, .p1 = 0, .p2 = 1, .expected = 1},
      {.name = "last entry mode is the second RUM's", .stay = stay, .p1 = 6, .p2 = 2,
       .expected = 1},
      {.name = "not the first RUM's entry mode", .stay = stay, .p1 = 8, .p2 = 2, .expected = 0},
      {.name = "first destination", .stay = stay, .p1 = 1, .p2 = 3, .expected = 1},
      {.name = "other selector compares 0 with p1 0", .stay = stay, .p1 = 0, .p2 = 4,
       .expected = 1},
      {.name = "other selector compares 0 with p1 9", .stay = stay, .p1 = 9, .p2 = 200,
       .expected = 0},
  });
}

TEST(NodeTests, MainDrUnderDrActive) {  // tests 23 and 24 with 25, 26 and 27
  // DP A01, DR D01 whose byte 1 is 0x90 (-112 signed) and byte 2 is 3.
  StayBuilder stay;
  stay.info("D01", diagnosis_info({0, 0x90, 3})).rum().dp("A01").dr("D01");
  // The result is the signed byte, 0x90 = 144 - 256 = -112. With the flag off it is 0, so that
  // branch cannot be told from a byte that is 0.
  expect_results(25, {
      {.name = "active", .stay = stay, .p1 = 1, .expected = -112},
      {.name = "cleared by 23", .stay = stay, .p1 = 1, .expected = 0, .steps = clear_dr},
      {.name = "set again by 24", .stay = stay, .p1 = 1, .expected = -112,
       .steps = clear_then_set_dr},
  });
  expect_results(26, {
      {.name = "active", .stay = stay, .p1 = 1, .p2 = 0x10, .expected = 1},
      {.name = "other bit", .stay = stay, .p1 = 1, .p2 = 0x01, .expected = 0},
      {.name = "cleared by 23", .stay = stay, .p1 = 1, .p2 = 0x10, .expected = 0,
       .steps = clear_dr},
      // The stay's values are first taken by test 14 after 23 has run: the flag stays cleared.
      {.name = "cleared by 23, then the stay's values read", .stay = stay, .p1 = 1, .p2 = 0x10,
       .expected = 0, .steps = {test_node(23, 0, 0, 0, 0), test_node(14, 0, 0, 1, 0)}},
  });
  // The byte is compared with p2 whether the flag is on or off; the flag only decides what a match
  // returns. When it is on, a match returns the byte itself, so a match on 0 gives 0, the same as
  // a mismatch. Byte 5 is 0 because D01 sets only its first three.
  expect_results(27, {
      {.name = "equal, active: the byte", .stay = stay, .p1 = 2, .p2 = 3, .expected = 3},
      {.name = "equal, cleared: 1", .stay = stay, .p1 = 2, .p2 = 3, .expected = 1,
       .steps = clear_dr},
      {.name = "different", .stay = stay, .p1 = 2, .p2 = 4, .expected = 0},
      {.name = "byte 0 equal to p2 0, active: 0", .stay = stay, .p1 = 5, .p2 = 0, .expected = 0},
      {.name = "byte 0 equal to p2 0, cleared: 1", .stay = stay, .p1 = 5, .p2 = 0, .expected = 1,
       .steps = clear_dr},
  });
}

TEST(NodeTests, RecordErrorStepRecordsP1AndGoesOn) {  // test 28
  test::WalkHarness harness;
  harness.load_tree({test_node(28, 41, 0, 0, 1), test::leaf(5, 24)});
  StayWorkspace workspace;
  // The stay is prepared and walked by hand, not through node_result, because the checks below
  // need the error lists that the walk leaves in the workspace.
  test::WalkHarness::prepare(StayBuilder().rum(), workspace);
  const test::WalkOutcome outcome = harness.walk(workspace);
  EXPECT_EQ(outcome.ghm, "024");
  EXPECT_EQ(outcome.code, 0);  // the walk gives the leaf's code; the pipeline weighs the rest
  EXPECT_EQ(workspace.errors.grouping_count, 1);
  EXPECT_EQ(workspace.errors.grouping_errors[0], 41);
  EXPECT_EQ(workspace.errors.general_count, 0);
}

// An error code has two digits: a test 28 node whose p1 is 100 or more records nothing and fails
// the walk, as a leaf whose p1 does not fit its digits does, instead of making the stay's return
// code a number of three digits.
TEST(NodeTests, RecordErrorStepRecordsACodeOfThreeDigitsAsItStands) {  // test 28
  for (int p1 : {100, 255}) {
    SCOPED_TRACE(p1);
    test::WalkHarness harness;
    harness.load_tree({test_node(28, p1, 0, 0, 1), test::leaf(5, 24)});
    StayWorkspace workspace;
    test::WalkHarness::prepare(StayBuilder().rum(), workspace);
    const test::WalkOutcome outcome = harness.walk(workspace);
    EXPECT_EQ(outcome.cmd, "05");
    EXPECT_EQ(outcome.ghm, "024");
    // Both values come back unchanged from grouping_errors, and the walk still goes on to leaf(5,
    // 24), whose numbers are given as "05" and "024".
    EXPECT_EQ(workspace.errors.grouping_count, 1);
    EXPECT_EQ(workspace.errors.grouping_errors[0], p1);
    EXPECT_EQ(workspace.errors.general_count, 0);
  }
}

}  // namespace
}  // namespace talven
