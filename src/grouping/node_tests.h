#pragma once
// The 33 node tests of the decision tree. Each reads the current node's p1 and p2, the stay
// profile, the stay's lists and table information, and gives back a 16-bit branch offset.
// Tests 23 and 24 change dr_active, test 28 records an error; no other test changes anything.
#include <array>
#include <cstdint>

#include "grouping/tree_walk.h"
#include "stay/stay_workspace.h"
#include "tables/decision_tree.h"
#include "tables/table_file.h"

namespace talven {

// What a node test sees of the walk.
struct WalkState {
  StayWorkspace& workspace;   // lists, table information, ages, error list
  const TableFile& diagnoses; // the open diag10cr.tab, for rows of the CMA exclusion matrix
  StayProfile profile;
  TreeNode node;              // the current node
};

using NodeTest = int16_t (*)(WalkState& state);

inline constexpr int node_test_count = 33;
inline constexpr int16_t leaf_test = 12;
inline constexpr int16_t long_jump_test = 20;

// The NodeTest table, indexed by a node's test number. Entry 12 (the leaf marker) gives 0; the
// walk never runs it.
extern const std::array<NodeTest, node_test_count> node_tests;

}  // namespace talven
