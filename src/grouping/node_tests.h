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
  StayProfile profile;        // read through stay_profile(), which fills it on first use
  TreeNode node;              // the current node
  // Whether `profile` holds the stay's values. A walk starts without them: most walks run no
  // test that reads them, so they are taken from the stay only when a test first asks. Its
  // dr_active is the walk's own flag and is valid from the start.
  bool profile_filled = true;
};

// The stay profile of the walk, taken from the stay the first time it is asked for.
inline const StayProfile& stay_profile(WalkState& s) {
  if (!s.profile_filled) {
    const bool dr_active = s.profile.dr_active;
    s.profile = fill_stay_profile(s.workspace);
    s.profile.dr_active = dr_active;
    s.profile_filled = true;
  }
  return s.profile;
}

using NodeTest = int16_t (*)(WalkState& state);

inline constexpr int node_test_count = 33;
inline constexpr int16_t leaf_test = 12;
inline constexpr int16_t long_jump_test = 20;

// The NodeTest table, indexed by a node's test number. Entry 12 (the leaf marker) gives 0; the
// walk never runs it.
extern const std::array<NodeTest, node_test_count> node_tests;

}  // namespace talven
