#pragma once
// The decision tree walk: from node 0, run the test that each node names and follow the branch
// its result selects, until a leaf gives the stay's CMD, GHM and return code.
#include <cstdint>

#include "grouping/grouping_observer.h"
#include "grouping/grouping_result.h"
#include "stay/stay_workspace.h"
#include "tables/grouping_tables.h"

namespace talven {

// The stay profile: the stay-level values the node tests read, each taken from the stay as it
// stands after the unit merge when a test asks for it, so that a walk works out only the values
// its tests compare; the two that the RSA record needs as well are the stay's summary, worked
// out once by the pipeline. RUM 0 and the last RUM are those of the merged stay, the last being RUM 0
// when the count is 0 or less; numeric values follow the one number-reading rule. The age is
// read from the workspace, and the flag dr_active, which tests 23 and 24 change, is the walk's
// own (WalkState).
namespace profile_value {
char first_sex(const StayWorkspace& workspace);            // sex of RUM 0, as stored
int16_t last_exit_mode(const StayWorkspace& workspace);     // exit_mode of the last RUM
int16_t last_destination(const StayWorkspace& workspace);   // destination of the last RUM
int16_t last_entry_mode(const StayWorkspace& workspace);    // entry_mode of the last RUM
int16_t first_destination(const StayWorkspace& workspace);  // destination of RUM 0
char first_x_flag(const StayWorkspace& workspace);          // x_flag of RUM 0, as stored
int16_t first_weight(const StayWorkspace& workspace);       // weight of RUM 0
int16_t first_seance_count(const StayWorkspace& workspace); // seance_count of RUM 0
// The greatest rum_score over all RUM, starting from 0, and the 16-bit sum of
// rum_length_of_stay over all RUM: the stay's summary, which the pipeline works out once.
inline int16_t max_rum_score(const StayWorkspace& workspace) {
  return workspace.summary.best_rum_score;
}
inline int16_t total_length_of_stay(const StayWorkspace& workspace) {
  return workspace.summary.total_length_of_stay;
}
// 1, 2, 4 or 8: not same-day without séances, not same-day with séances, same-day without,
// same-day with. Same-day: the entry date of RUM 0 is the exit date of the last RUM.
uint8_t stay_kind(const StayWorkspace& workspace);
}  // namespace profile_value

// Walks the tree of `tables.tree` for the stay in `workspace` (main RUM chosen, lists built).
// At a leaf: CMD = p2 "%02d", GHM = child_base "%03d", return code = p1 "%02d"; a non-zero p1 is
// recorded as a `grouping` error and given back. A malformed tree (a node outside the tree, a
// test number of 33 or more, a result above p3, a cycle, a leaf whose values do not fit their
// digits) ends the walk with "90", "910", "04", `general` error 4, and gives back 4.
// The classification version of `result` is left alone.
int16_t walk_decision_tree(StayWorkspace& workspace, const GroupingTables& tables,
                           GroupingResult& result, GroupingObserver* observer = nullptr);

}  // namespace talven
