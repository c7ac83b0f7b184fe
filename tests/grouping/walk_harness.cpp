/*
 * Writes test tables as files in a temporary directory, opens them into the shared `tables`
 * member, and runs the real tree walk over them. Loading a table replaces the one open before it,
 * so a later walk sees the latest tree together with whatever diagnoses were loaded earlier. A
 * workspace has to be prepared before it is walked; `node_result` does both on a tree it
 * generates.
 */
#include "walk_harness.h"

#include <stdexcept>

#include "grouping/main_unit.h"
#include "grouping/stay_lists.h"
#include "grouping/tree_walk.h"
#include "stay/stay_summary.h"
#include "tables/table_file.h"

namespace talven::test {
namespace {

// The table is closed before its file is rewritten, so no mapping of the old file is in use.
void write_and_open(TableFile& table, const TempDir& dir, std::string_view name, int blocks,
                    const std::vector<uint8_t>& bytes) {
  close_table(table);
  write_file(dir.file(std::string(name)), bytes);
  if (open_table(table, dir.path() + "/", name, blocks) != 0) {
    throw std::runtime_error("test table does not open");
  }
}

}  // namespace

WalkHarness::WalkHarness() = default;
// The body runs before members are destroyed, so the tables are closed while `dir_` still exists.
WalkHarness::~WalkHarness() { close_all_tables(tables); }

void WalkHarness::load_tree(const std::vector<NodeRecord>& nodes, uint8_t record_length) {
  write_and_open(tables.tree, dir_, "arbredec.tab", 1, tree_table(nodes, {'1', '1'}, record_length));
}

void WalkHarness::load_tree_file(const std::vector<uint8_t>& table) {
  write_and_open(tables.tree, dir_, "arbredec.tab", 1, table);
}

void WalkHarness::load_diagnoses(const std::vector<uint8_t>& table) {
  write_and_open(tables.diagnoses, dir_, "diag10cr.tab", 4, table);
}

WalkOutcome WalkHarness::walk(StayWorkspace& workspace, GroupingObserver* observer) {
  GroupingResult result;
  WalkOutcome outcome;
  outcome.code = walk_decision_tree(workspace, tables, result, observer);
  // The strings copy the text up to its first NUL, so they outlive the local `result`.
  outcome.cmd = result.cmd.data();
  outcome.ghm = result.ghm.data();
  outcome.return_code = result.return_code.data();
  return outcome;
}

void WalkHarness::prepare(const StayBuilder& stay, StayWorkspace& workspace, int age_years,
                          int age_days) {
  stay.fill(workspace);
  // Needs the RUM count that `fill` has just set.
  reset_errors(workspace.errors, workspace.rum_count);
  const int main_rum = choose_main_rum(workspace, 0, workspace.rum_count - 1);
  workspace.summary = summarise_chosen_stay(workspace);
  workspace.main_unit_chosen = true;
  build_diagnosis_list(workspace, main_rum);
  build_procedure_list(workspace);
  workspace.age_years = static_cast<int16_t>(age_years);
  workspace.age_days = static_cast<int16_t>(age_days);
}

std::optional<int> WalkHarness::node_result(const StayBuilder& stay, int test, int p1, int p2,
                                            const std::vector<NodeRecord>& steps, int age_years,
                                            int age_days) {
  std::vector<NodeRecord> nodes = steps;
  // Overwrites the caller's `child_base`: a step giving 0 goes on to the next node, the last one
  // to the probe.
  for (std::size_t k = 0; k < nodes.size(); ++k) nodes[k].child_base = static_cast<uint16_t>(k + 1);
  const int first_leaf = static_cast<int>(nodes.size()) + 1;
  const int zero_branch = first_leaf + 128;  // results -128 to 127 all reach a leaf
  nodes.push_back(test_node(test, p1, p2, 255, zero_branch));
  // Each leaf carries its own node index as GHM number. With two steps the probe is node 2, the
  // leaves start at 3 and `zero_branch` is 131, so a result of 1 reaches leaf 132 and 132 - 131
  // gives 1 back.
  for (int n = first_leaf; n < first_leaf + 256; ++n) nodes.push_back(leaf(1, n));
  load_tree(nodes);

  StayWorkspace workspace;
  prepare(stay, workspace, age_years, age_days);
  const WalkOutcome outcome = walk(workspace);
  if (outcome.code == 4) return std::nullopt;
  return std::stoi(outcome.ghm) - zero_branch;
}

}  // namespace talven::test
