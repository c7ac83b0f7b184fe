#pragma once
// The 33 node tests of the decision tree. Each reads the current node's p1 and p2, the stay
// profile, the stay's lists and table information, and gives back a 16-bit branch offset.
// Tests 23 and 24 change dr_active, test 28 records an error; no other test changes anything.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "grouping/tree_walk.h"
#include "stay/stay_workspace.h"
#include "tables/decision_tree.h"
#include "tables/diagnosis_table.h"
#include "tables/procedure_table.h"
#include "tables/table_file.h"

namespace talven {

// The table information of a list's entries: entry k names a slot of `infos`; an entry that
// names no slot reads as an unknown code. The walk takes the used entries and the slots once.
template <class Info>
class ListedInfo {
 public:
  ListedInfo(const IndexList& list, std::span<const Info> infos, const Info& unknown)
      : entries_(list.entries.data(),
                 static_cast<std::size_t>(std::max(
                     0, std::min<int>(list.count, static_cast<int>(list.entries.size()))))),
        infos_(infos),
        unknown_(&unknown) {}

  int size() const { return static_cast<int>(entries_.size()); }
  const Info& operator[](int k) const {
    // A negative index converts to a value beyond any slot count.
    const auto index = static_cast<std::size_t>(entries_[static_cast<std::size_t>(k)]);
    return index < infos_.size() ? infos_[index] : *unknown_;
  }
  // Entry k, or an unknown code when the list has no entry k.
  const Info& at_or_unknown(int k) const { return k >= 0 && k < size() ? (*this)[k] : *unknown_; }

 private:
  std::span<const int16_t> entries_;
  std::span<const Info> infos_;
  const Info* unknown_;
};

// The information of a code that no table holds: every attribute byte reads as 0.
extern const DiagnosisInfo unknown_diagnosis;
extern const ProcedureInfo unknown_procedure;

// What a node test sees of the walk.
struct WalkState {
  WalkState(StayWorkspace& w, const TableFile& diagnosis_table, StayProfile p, TreeNode n)
      : workspace(w),
        diagnoses(diagnosis_table),
        node(n),
        dr_active(p.dr_active),
        diagnosis_list(w.diagnosis_list, w.diagnosis_info, unknown_diagnosis),
        procedure_list(w.procedure_list, w.procedure_info, unknown_procedure),
        main_dp(&diagnosis_list.at_or_unknown(0)),
        main_dr(&diagnosis_list.at_or_unknown(1)) {}

  StayWorkspace& workspace;   // lists, table information, ages, error list
  const TableFile& diagnoses; // the open diag10cr.tab, for rows of the CMA exclusion matrix
  TreeNode node;              // the current node
  // The walk's own flag, from the dr_active of the profile it starts with; tests 23 and 24 change
  // it. The other profile values the tests take from the stay through profile_value.
  bool dr_active;
  // The lists and the table information of their entries, which do not change during a walk,
  // taken once when the walk starts; main_dp and main_dr are entries 0 and 1 of the list.
  ListedInfo<DiagnosisInfo> diagnosis_list;
  ListedInfo<ProcedureInfo> procedure_list;
  const DiagnosisInfo* main_dp;
  const DiagnosisInfo* main_dr;
};

using NodeTest = int16_t (*)(WalkState& state);

inline constexpr int node_test_count = 33;
inline constexpr int16_t leaf_test = 12;
inline constexpr int16_t long_jump_test = 20;

// The NodeTest table, indexed by a node's test number. Entry 12 (the leaf marker) gives 0; the
// walk never runs it.
extern const std::array<NodeTest, node_test_count> node_tests;

}  // namespace talven
