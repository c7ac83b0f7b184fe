/*
 * Runs prepared stays through small decision trees and checks where the walk ends, which errors it
 * records and what it reports to an observer. A test node yields a result for the stay, and the
 * next node is child_base plus that result, until a leaf gives the CMD, GHM and return code. Most
 * trees rest on probe_stay, whose DP bytes make test 0 yield 2 or -1 depending on p1, so each path
 * can be worked out by hand. The profile values that node tests read from a stay are checked
 * first, without any tree.
 */
#include "grouping/tree_walk.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tables/table_writer.h"
#include "walk_harness.h"

namespace talven {
namespace {

using test::leaf;
using test::NodeRecord;
using test::StayBuilder;
using test::test_node;
using test::WalkHarness;

// The stay profile's values, as the node tests read them.
struct Profile {
  char first_sex = ' ';
  int16_t last_exit_mode = 0;
  int16_t last_destination = 0;
  int16_t last_entry_mode = 0;
  int16_t first_destination = 0;
  char first_x_flag = ' ';
  int16_t first_weight = 0;
  int16_t first_seance_count = 0;
  int16_t max_rum_score = 0;
  int16_t total_length_of_stay = 0;
  // In the cases below this is 1 for several days without seances, 2 for several days with them, 4
  // for a single day without and 8 for a single day with them.
  uint8_t stay_kind = 0;
};

TEST(StayProfile, TakesFirstAndLastRumValues) {
  struct Case {
    const char* name;
    StayBuilder stay;
    Profile expected;
  };
  // The builder's defaults: entry on 01032020 and exit on 05032020 make 4 days, and both modes are
  // 8. The other profiles start as copies and change only what their stay changes.
  Profile one_rum;
  one_rum.first_sex = '1';
  one_rum.last_exit_mode = 8;
  one_rum.last_entry_mode = 8;
  one_rum.total_length_of_stay = 4;
  one_rum.stay_kind = 1;

  // The two RUM differ in sex, exit mode and score, so a value taken from the wrong end shows up.
  // The lengths 4 and 3 add up to 7, and the scores 120 and -20 give the larger one, not their
  // sum.
  Profile two_rum = one_rum;
  two_rum.first_sex = '2';
  two_rum.last_exit_mode = 9;
  // The second RUM leaves its destination blank, which reads as 0 although the first RUM has 1.
  two_rum.last_destination = 0;
  two_rum.last_entry_mode = 6;
  two_rum.first_destination = 1;
  two_rum.first_x_flag = 'X';
  two_rum.first_weight = 3200;
  two_rum.max_rum_score = 120;
  two_rum.total_length_of_stay = 7;

  Profile same_day_seances = one_rum;
  same_day_seances.first_seance_count = 3;
  same_day_seances.total_length_of_stay = 0;
  same_day_seances.stay_kind = 8;

  Profile seances = one_rum;
  seances.first_seance_count = 2;
  seances.stay_kind = 2;

  Profile same_day = one_rum;
  same_day.total_length_of_stay = 0;
  // A blank exit mode reads as 0.
  same_day.last_exit_mode = 0;
  same_day.stay_kind = 4;

  const std::vector<Case> cases = {
      {"one RUM", StayBuilder().rum(), one_rum},
      {"two RUM",
       StayBuilder().rum("0001").set(rum_field::sex, "2").set(rum_field::exit_mode, "6")
           .set(rum_field::destination, "1").set(rum_field::x_flag, "X")
           .set(rum_field::weight, "3200").set(rum_field::rum_score, "120")
           .rum("0002").dates("05032020", "08032020").set(rum_field::sex, "1")
           .set(rum_field::entry_mode, "6").set(rum_field::exit_mode, "9")
           .set(rum_field::rum_score, "-20"),
       two_rum},
      {"same day with seances",
       StayBuilder().rum().dates("02032020", "02032020").set(rum_field::seance_count, "03"),
       same_day_seances},
      {"seances over several days", StayBuilder().rum().set(rum_field::seance_count, " 2"),
       seances},
      {"same day, exit mode blank",
       StayBuilder().rum().dates("02032020", "02032020").set(rum_field::exit_mode, " "),
       same_day},
  };
  for (const auto& c : cases) {
    StayWorkspace w;
    WalkHarness::prepare(c.stay, w);
    const Profile& e = c.expected;
    namespace v = profile_value;
    EXPECT_EQ(v::first_sex(w), e.first_sex) << c.name;
    EXPECT_EQ(v::last_exit_mode(w), e.last_exit_mode) << c.name;
    EXPECT_EQ(v::last_destination(w), e.last_destination) << c.name;
    EXPECT_EQ(v::last_entry_mode(w), e.last_entry_mode) << c.name;
    EXPECT_EQ(v::first_destination(w), e.first_destination) << c.name;
    EXPECT_EQ(v::first_x_flag(w), e.first_x_flag) << c.name;
    EXPECT_EQ(v::first_weight(w), e.first_weight) << c.name;
    EXPECT_EQ(v::first_seance_count(w), e.first_seance_count) << c.name;
    EXPECT_EQ(v::max_rum_score(w), e.max_rum_score) << c.name;
    EXPECT_EQ(v::total_length_of_stay(w), e.total_length_of_stay) << c.name;
    EXPECT_EQ(v::stay_kind(w), e.stay_kind) << c.name;
  }
}

// The walk's numeric code beside its text fields, which are padded with zeros: CMD 5 is "05" and
// GHM 24 is "024".
struct Expected {
  int16_t code;
  const char* cmd;
  const char* ghm;
  const char* return_code;
};

// Uses EXPECT throughout, so one failing case still reports all four fields under its name.
void expect_outcome(const test::WalkOutcome& outcome, const Expected& e, const char* name) {
  EXPECT_EQ(outcome.code, e.code) << name;
  EXPECT_EQ(outcome.cmd, e.cmd) << name;
  EXPECT_EQ(outcome.ghm, e.ghm) << name;
  EXPECT_EQ(outcome.return_code, e.return_code) << name;
}

// Whatever stops a walk, the outcome is the same; only the observer learns the reason.
constexpr Expected walk_failure{4, "90", "910", "04"};

// A stay whose DP has attribute byte 0 = 2 (test 0 gives 2) and byte 1 = 255 (gives -1).
StayBuilder probe_stay() {
  StayBuilder stay;
  // Information is held by code and laid on the slots by fill, so it can be given before the RUM
  // exists.
  stay.info("A01", test::diagnosis_info({2, 255})).rum().dp("A01");
  return stay;
}

// A leaf with a nonzero return code is a completed walk that records one grouping error, while a
// walk that cannot go on records one general error, 4, and no grouping error.
TEST(WalkDecisionTree, EndsAtALeafOrFailsWithFixedValues) {
  struct Case {
    const char* name;
    std::vector<NodeRecord> tree;
    Expected expected;
    int grouping_errors;  // recorded by the walk
    int general_errors;
  };
  // Test 0 reads the DP byte numbered p1, giving 2 for p1 = 0 and -1 for p1 = 1, and test 11 gives
  // 0 for this stay. Within p3 2 the walk goes to 1 + 2 = node 3; with child_base 2 and result -1
  // it goes to node 1. For child_base 65535 the sum is 65537, which in 16 bits would be 1, a valid
  // leaf, so the sum has to be kept wider.
  const std::vector<Case> cases = {
      {"the root is a leaf", {leaf(5, 24)}, {0, "05", "024", "00"}, 0, 0},
      {"a leaf's return code is recorded", {leaf(5, 24, 12)}, {12, "05", "024", "12"}, 1, 0},
      {"the largest leaf values", {leaf(99, 999, 99)}, {99, "99", "999", "99"}, 1, 0},
      {"result 2 above p3 1", {test_node(0, 0, 0, 1, 1), leaf(1, 1), leaf(1, 2), leaf(1, 3)},
       walk_failure, 0, 1},
      {"result 2 within p3 2", {test_node(0, 0, 0, 2, 1), leaf(1, 1), leaf(1, 2), leaf(1, 3)},
       {0, "01", "003", "00"}, 0, 0},
      {"a negative result branches below child_base",
       {test_node(0, 1, 0, 0, 2), leaf(1, 1), leaf(1, 2)}, {0, "01", "001", "00"}, 0, 0},
      {"next node beyond the tree", {test_node(0, 0, 0, 5, 1), leaf(1, 1), leaf(1, 2)},
       walk_failure, 0, 1},
      {"next node negative", {test_node(0, 1, 0, 0, 0), leaf(1, 1)}, walk_failure, 0, 1},
      {"child_base + r beyond 65535 does not wrap to node 0",
       {test_node(0, 0, 0, 2, 65535), leaf(1, 1)}, walk_failure, 0, 1},
      {"test number 33", {test_node(33, 0, 0, 0, 1), leaf(1, 1)}, walk_failure, 0, 1},
      {"test number 255", {test_node(255, 0, 0, 0, 1), leaf(1, 1)}, walk_failure, 0, 1},
      {"a node that leads back to itself", {test_node(11, 0, 0, 0, 0)}, walk_failure, 0, 1},
      {"a cycle over two nodes", {test_node(11, 0, 0, 0, 1), test_node(11, 0, 0, 0, 0), leaf(1, 1)},
       walk_failure, 0, 1},
      {"a path through every node is not a cycle",
       {test_node(11, 0, 0, 0, 2), leaf(1, 1), test_node(11, 0, 0, 0, 1)}, {0, "01", "001", "00"},
       0, 0},
      {"leaf p1 of 100", {leaf(5, 24, 100)}, walk_failure, 0, 1},
      {"leaf p2 of 100", {leaf(100, 24)}, walk_failure, 0, 1},
      {"leaf child_base of 1000", {leaf(5, 1000)}, walk_failure, 0, 1},
      {"an empty tree", {}, walk_failure, 0, 1},
  };
  for (const auto& c : cases) {
    // A new harness and workspace for each case keep errors of one walk out of the counts of the
    // next.
    WalkHarness harness;
    harness.load_tree(c.tree);
    StayWorkspace w;
    WalkHarness::prepare(probe_stay(), w);
    expect_outcome(harness.walk(w), c.expected, c.name);
    EXPECT_EQ(w.errors.grouping_count, c.grouping_errors) << c.name;
    EXPECT_EQ(w.errors.general_count, c.general_errors) << c.name;
    // The entry is read only when one error is expected; otherwise the list holds nothing to
    // compare.
    if (c.general_errors == 1) {
      EXPECT_EQ(w.errors.general_errors[0], 4) << c.name;
    }
    if (c.grouping_errors == 1) {
      EXPECT_EQ(w.errors.grouping_errors[0], c.expected.code) << c.name;
    }
  }
}

// With record length 0 no node can be counted, and with 7 the six bytes fall short of one record,
// so the walk fails at the root.
TEST(WalkDecisionTree, TreeWithoutWholeNodeHasNoRoot) {
  // A leaf's 6 bytes in a block of record length 0, or of record length 7.
  for (uint8_t record_length : {uint8_t{0}, uint8_t{7}}) {
    // The block is made by hand because tree_table fits each node to the record length and could
    // not leave a record incomplete.
    TableBlock block;
    block.record_length = record_length;
    // These are the bytes of leaf(5, 24), which would end the walk normally with a record length
    // of 6.
    block.bytes = {12, 0, 5, 0, 0, 24};
    WalkHarness harness;
    harness.load_tree_file(build_table_file(make_table_image({'1', '1'}, {block})));
    StayWorkspace w;
    WalkHarness::prepare(probe_stay(), w);
    expect_outcome(harness.walk(w), walk_failure, "no whole node");
  }
}

// A tree whose node 0 is a test 20 node with the given p1, p2 (and p3 0), child_base 400, and
// every other node of 0 to 1023 a leaf whose GHM is its node number.
std::vector<NodeRecord> long_jump_tree(int p1, int p2) {
  std::vector<NodeRecord> nodes{test_node(20, p1, p2, 0, 400)};
  // Stops at GHM 999, the largest a leaf may hold. The tree therefore has nodes 0 to 999, and the
  // GHM reached tells the node number.
  for (int n = 1; n < 1000; ++n) nodes.push_back(leaf(1, n));
  return nodes;
}

// Test 20 takes its jump from p1 and p2 as a signed 16-bit number, high byte first: 1 and 44 give
// 256 + 44 = 300, and 255 and 56 give 65336 - 65536 = -200. Since p3 is 0, the jump of 300 would
// fail if it were compared with p3.
TEST(WalkDecisionTree, LongJumpIsNeverComparedWithP3) {
  struct Case {
    int p1;
    int p2;
    const char* ghm;
  };
  const std::vector<Case> cases = {
      {1, 44, "700"},   // 400 + 300
      {0, 0, "400"},    // child_base itself
      {255, 56, "200"}, // T = -200
  };
  for (const auto& c : cases) {
    WalkHarness harness;
    harness.load_tree(long_jump_tree(c.p1, c.p2));
    StayWorkspace w;
    WalkHarness::prepare(probe_stay(), w);
    EXPECT_EQ(harness.walk(w).ghm, c.ghm) << "p1 " << c.p1 << " p2 " << c.p2;
  }
  // A jump beyond the tree is still a walk failure.
  WalkHarness harness;
  // p1 = 4 jumps by 4 * 256 = 1024, and 400 + 1024 lies past the last node.
  harness.load_tree(long_jump_tree(4, 0));
  StayWorkspace w;
  WalkHarness::prepare(probe_stay(), w);
  expect_outcome(harness.walk(w), walk_failure, "jump to 1424");
}

// Keeps what the walk reports. The starting values -1 and the empty failure show which callbacks
// were not made.
class RecordingObserver : public GroupingObserver {
 public:
  void on_node(const NodeVisit& visit) override { visits.push_back(visit); }
  void on_leaf(long number, const TreeNode& node) override {
    leaf_number = number;
    leaf_ghm = node.child_base;
  }
  void on_walk_failure(WalkFailure why, long number) override {
    failure = why;
    failed_at = number;
  }
  std::vector<NodeVisit> visits;
  long leaf_number = -1;
  int leaf_ghm = -1;
  std::optional<WalkFailure> failure;
  long failed_at = -1;
};

// Node 0 yields -1 and leads to 3 - 1 = 2; node 2 yields 2, within its p3, and leads to 2 + 2 = 4,
// a leaf. The leaf comes through on_leaf only, so there are two visits for three nodes.
TEST(WalkDecisionTree, ObserverSeesEveryNodeVisited) {
  WalkHarness harness;
  harness.load_tree({test_node(0, 1, 0, 0, 3), leaf(1, 1), test_node(0, 0, 0, 2, 2), leaf(1, 3),
                     leaf(1, 4)});
  StayWorkspace w;
  WalkHarness::prepare(probe_stay(), w);
  RecordingObserver observer;
  harness.walk(w, &observer);
  // ASSERT ends the test here if the count is wrong, since the lines below index both visits.
  ASSERT_EQ(observer.visits.size(), 2u);
  EXPECT_EQ(observer.visits[0].number, 0);
  EXPECT_EQ(observer.visits[0].node.p1, 1);
  EXPECT_EQ(observer.visits[0].result, -1);
  EXPECT_EQ(observer.visits[0].next, 2);
  EXPECT_EQ(observer.visits[1].number, 2);
  EXPECT_EQ(observer.visits[1].result, 2);
  EXPECT_EQ(observer.visits[1].next, 4);
  EXPECT_EQ(observer.leaf_number, 4);
  EXPECT_EQ(observer.leaf_ghm, 4);
  EXPECT_FALSE(observer.failure.has_value());

  struct Failure {
    std::vector<NodeRecord> tree;
    WalkFailure reason;
    long at;
  };
  // The number reported is the node where the walk stood, not the one it could not reach:
  // child_base 2 in a tree of one node fails at node 0. The unknown test 40 is met after one move,
  // hence node 1, and an empty tree reports 0, the root.
  const std::vector<Failure> failures = {
      {{test_node(0, 0, 0, 1, 1), leaf(1, 1)}, WalkFailure::result_above_p3, 0},
      {{test_node(11, 0, 0, 0, 1), test_node(11, 0, 0, 0, 0)}, WalkFailure::move_limit, 0},
      {{test_node(11, 0, 0, 0, 1), test_node(40, 0, 0, 0, 0)}, WalkFailure::unknown_test, 1},
      {{test_node(11, 0, 0, 0, 2)}, WalkFailure::node_not_admissible, 0},
      {{leaf(1, 1000)}, WalkFailure::leaf_out_of_range, 0},
      {{}, WalkFailure::root_not_admissible, 0},
  };
  for (const auto& f : failures) {
    WalkHarness h;
    h.load_tree(f.tree);
    StayWorkspace ws;
    WalkHarness::prepare(probe_stay(), ws);
    RecordingObserver o;
    h.walk(ws, &o);
    // An empty optional never equals a reason, so a walk that reports no failure fails this check
    // too.
    EXPECT_EQ(o.failure, f.reason);
    EXPECT_EQ(o.failed_at, f.at);
  }
}

}  // namespace
}  // namespace talven
