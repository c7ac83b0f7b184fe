#pragma once
// The stay's ordered lists of diagnosis and procedure indexes, without repeats, that the node
// tests and the RSA writer read. The builders only append: the caller has given each list its
// storage (entries sized to the stay's totals) and set its count to 0.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "stay/stay_workspace.h"

namespace talven {

// The characters of a code of at most 8 characters as one integer: equal codes give equal
// integers, so codes compare with one instruction instead of a character loop.
template <std::size_t Width>
uint64_t code_key(const std::array<char, Width>& code) {
  static_assert(Width <= sizeof(uint64_t));
  if constexpr (Width == 6) {
    uint32_t head = 0;
    uint16_t tail = 0;
    std::memcpy(&head, code.data(), 4);
    std::memcpy(&tail, code.data() + 4, 2);
    return uint64_t{tail} << 32 | head;
  } else if constexpr (Width == 4) {
    uint32_t all = 0;
    std::memcpy(&all, code.data(), 4);
    return all;
  } else {
    uint64_t key = 0;
    for (char c : code) key = key << 8 | static_cast<unsigned char>(c);
    return key;
  }
}

// True when some entry among the list's first `count` entries is an index other than
// `candidate` whose code equals the candidate's code on all Width characters.
template <std::size_t Width>
bool is_duplicate_code(int16_t candidate, const IndexList& list,
                       std::span<const std::array<char, Width>> codes) {
  if (candidate < 0 || static_cast<std::size_t>(candidate) >= codes.size()) return false;
  const uint64_t key = code_key(codes[static_cast<std::size_t>(candidate)]);
  const auto used = std::min<std::size_t>(static_cast<std::size_t>(std::max<int16_t>(list.count, 0)),
                                          list.entries.size());
  const int16_t* entries = list.entries.data();
  for (std::size_t k = 0; k < used; ++k) {
    const int16_t entry = entries[k];
    if (entry == candidate || entry < 0 || static_cast<std::size_t>(entry) >= codes.size()) continue;
    if (code_key(codes[static_cast<std::size_t>(entry)]) == key) return true;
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
