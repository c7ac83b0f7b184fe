#pragma once
// Runs the tree walk on small trees written to a temporary directory and opened as the grouping
// pipeline opens them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "grouping/grouping_observer.h"
#include "grouping/grouping_result.h"
#include "stay/stay_workspace.h"
#include "support/stay_builder.h"
#include "table_fixtures.h"
#include "tables/grouping_tables.h"
#include "support/test_files.h"

namespace talven::test {

struct WalkOutcome {
  int16_t code = 0;
  std::string cmd;
  std::string ghm;
  std::string return_code;
};

class WalkHarness {
 public:
  WalkHarness();
  ~WalkHarness();
  WalkHarness(const WalkHarness&) = delete;
  WalkHarness& operator=(const WalkHarness&) = delete;

  // Writes and opens arbredec.tab made of `nodes`.
  void load_tree(const std::vector<NodeRecord>& nodes, uint8_t record_length = 6);
  // Writes and opens arbredec.tab from its bytes.
  void load_tree_file(const std::vector<uint8_t>& table);
  // Writes and opens diag10cr.tab from its bytes (for the CMA exclusion matrix).
  void load_diagnoses(const std::vector<uint8_t>& table);

  // Walks the open tree for `workspace` as it stands.
  WalkOutcome walk(StayWorkspace& workspace, GroupingObserver* observer = nullptr);

  // Fills a workspace from `stay` as the pipeline leaves it before the walk: main RUM chosen,
  // lists built; then sets the ages.
  static void prepare(const StayBuilder& stay, StayWorkspace& workspace, int age_years = 40,
                      int age_days = 0);

  // The result of node test `test` with `p1` and `p2`, run after the plain-step nodes `steps`
  // (each must give 0): the tree is the steps, the probe node, then one leaf per possible branch
  // whose GHM tells the branch taken. Empty when the walk failed.
  std::optional<int> node_result(const StayBuilder& stay, int test, int p1, int p2,
                                 const std::vector<NodeRecord>& steps = {}, int age_years = 40,
                                 int age_days = 0);

  GroupingTables tables;

 private:
  TempDir dir_;
};

}  // namespace talven::test
