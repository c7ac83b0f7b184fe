#pragma once
// The decision tree walk: from node 0, run the test that each node names and follow the branch
// its result selects, until a leaf gives the stay's CMD, GHM and return code.
#include <cstdint>

#include "grouping/grouping_observer.h"
#include "grouping/grouping_result.h"
#include "stay/stay_workspace.h"
#include "tables/grouping_tables.h"

namespace talven {

// The stay-level values the node tests read, taken from the stay as it stands after the unit
// merge, during the walk, when a test asks for them. Numeric values follow the one
// number-reading rule.
struct StayProfile {
  char first_sex = ' ';              // sex of RUM 0, as stored
  int16_t last_exit_mode = 0;        // exit_mode of the last RUM
  int16_t last_destination = 0;      // destination of the last RUM
  int16_t last_entry_mode = 0;       // entry_mode of the last RUM
  int16_t first_destination = 0;     // destination of RUM 0
  char first_x_flag = ' ';           // x_flag of RUM 0, as stored
  int16_t first_weight = 0;          // weight of RUM 0
  int16_t first_seance_count = 0;    // seance_count of RUM 0
  int16_t max_rum_score = 0;         // greatest rum_score over all RUM, starting from 0
  int16_t total_length_of_stay = 0;  // 16-bit sum of rum_length_of_stay over all RUM
  uint8_t stay_kind = 0;             // 1, 2, 4 or 8: same-day or not, with or without séances
  bool dr_active = true;             // set at the start of every walk; tests 23 and 24 change it
};

StayProfile fill_stay_profile(const StayWorkspace& workspace);

// The values of the stay profile one at a time, each as fill_stay_profile takes it (dr_active
// aside): a node test reads only the value it compares.
namespace profile_value {
char first_sex(const StayWorkspace& workspace);
int16_t last_exit_mode(const StayWorkspace& workspace);
int16_t last_destination(const StayWorkspace& workspace);
int16_t last_entry_mode(const StayWorkspace& workspace);
int16_t first_destination(const StayWorkspace& workspace);
char first_x_flag(const StayWorkspace& workspace);
int16_t first_weight(const StayWorkspace& workspace);
int16_t first_seance_count(const StayWorkspace& workspace);
int16_t max_rum_score(const StayWorkspace& workspace);
int16_t total_length_of_stay(const StayWorkspace& workspace);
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
