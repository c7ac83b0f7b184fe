#pragma once
// The stay's ordered lists of diagnosis and procedure indexes, without repeats, that the node
// tests and the RSA writer read. The builders only append: the caller has given each list its
// storage (entries sized to the stay's totals) and set its count to 0.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "stay/stay_workspace.h"

namespace talven {

// True when some entry among the list's first `count` entries is an index other than
// `candidate` whose code equals the candidate's code on all Width characters.
template <std::size_t Width>
bool is_duplicate_code(int16_t candidate, const IndexList& list,
                       std::span<const std::array<char, Width>> codes) {
  if (candidate < 0 || static_cast<std::size_t>(candidate) >= codes.size()) return false;
  const auto& code = codes[static_cast<std::size_t>(candidate)];
  const auto used = std::min<std::size_t>(static_cast<std::size_t>(std::max<int16_t>(list.count, 0)),
                                          list.entries.size());
  for (std::size_t k = 0; k < used; ++k) {
    const int16_t entry = list.entries[k];
    if (entry == candidate || entry < 0 || static_cast<std::size_t>(entry) >= codes.size()) continue;
    const auto& listed = codes[static_cast<std::size_t>(entry)];
    std::size_t same = 0;
    while (same < Width && listed[same] == code[same]) ++same;
    if (same == Width) return true;
  }
  return false;
}

// Appends the stay's diagnoses to the DiagnosisList: the DP and DR slots of `main_rum` (unchecked),
// the DP of every other RUM not yet listed, then the associated diagnoses of every RUM in RUM and
// slot order (the DR of the other RUM among them), leaving out repeats, blank codes and codes
// beginning with an upper-case U, V, W, X or Y.
void build_diagnosis_list(StayWorkspace& workspace, int main_rum);

// Appends every procedure slot of the stay, in slot order, to the ProcedureList, leaving out
// repeats and blank codes.
void build_procedure_list(StayWorkspace& workspace);

}  // namespace talven
