#pragma once
// A window on the grouping of one stay, for tools that explain a grouping step by step. Every
// method has an empty default, so an observer overrides only what it wants. The pipeline and the
// walk hold an optional pointer to one and test it once per event: with no observer attached
// the grouping costs nothing more.
#include <array>
#include <cstdint>

#include "tables/decision_tree.h"

namespace talven {

struct StayWorkspace;  // stay/stay_workspace.h

// What a node test read of the stay, as the test itself read it. Which value is which depends
// on the test: `value` is the one it compared (an attribute byte, the age in years, the sex,
// the length of stay, ...), `second` the other one that some tests read (the age in days, the
// DR's attribute byte beside whether the DR counts, the number of classifying procedures).
// `entries` are the list entries (DiagnosisList or ProcedureList) that decided the answer: the
// ones found with the attribute, the CMA found, the first one lacking the attribute.
struct NodeReading {
  long value = 0;
  long second = 0;
  bool has_value = false;
  bool has_second = false;
  int entry_count = 0;
  std::array<int16_t, 2> entries{};

  void read(long v) {
    value = v;
    has_value = true;
  }
  void read_second(long v) {
    second = v;
    has_second = true;
  }
  void found(int entry) {
    if (entry_count >= static_cast<int>(entries.size())) return;
    entries[static_cast<std::size_t>(entry_count++)] = static_cast<int16_t>(entry);
  }
};

// One test node run by the walk.
struct NodeVisit {
  long number = 0;    // node number
  TreeNode node;      // test, p1, p2, p3, child_base as read
  int16_t result = 0; // what the node test gave
  long next = 0;      // child_base + result, as a whole number
};

// Why a walk ended without a usable leaf (return code 04).
enum class WalkFailure {
  root_not_admissible,  // node 0 does not lie within the tree
  unknown_test,         // a node names a test number of 33 or more
  result_above_p3,      // a test other than 20 gave more than the node's p3
  node_not_admissible,  // the next node does not lie within the tree
  move_limit,           // one move more than the tree has nodes (a cycle)
  leaf_out_of_range,    // a leaf whose p1 or p2 is 100 or more, or child_base 1000 or more
};

class GroupingObserver {
 public:
  virtual ~GroupingObserver() = default;

  // A run of consecutive RUM first..last of one unit was merged into RUM `first`; `main_rum`
  // is the run's main RUM (position before the merge).
  virtual void on_merge(int /*first*/, int /*last*/, int /*main_rum*/) {}
  // The stay's main RUM (after the merge) and its class, 'A' to 'D'.
  virtual void on_main_rum(int /*main_rum*/, char /*rum_class*/) {}
  // A test node was run; called before the walk checks the result.
  virtual void on_node(const NodeVisit& /*visit*/) {}
  // The same, with what the node's test read; by default, on_node.
  virtual void on_node_read(const NodeVisit& visit, const NodeReading& /*reading*/) {
    on_node(visit);
  }
  // The walk reached leaf `number` and takes its values.
  virtual void on_leaf(long /*number*/, const TreeNode& /*leaf*/) {}
  // The walk failed at node `number` (for node_not_admissible and move_limit: the node whose
  // branch could not be followed).
  virtual void on_walk_failure(WalkFailure /*reason*/, long /*number*/) {}
  // group_stay gave back `code`; called by the stay dispatch before it acts on the stay's
  // written ReturnCode (which `code` may not match, see written_return_code), with the
  // workspace as the pipeline left it (codes, lists and their counts, errors).
  virtual void on_stay_grouped(const StayWorkspace& /*workspace*/, int /*code*/) {}
};

}  // namespace talven
