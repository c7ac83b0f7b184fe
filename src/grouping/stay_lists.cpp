#include "grouping/stay_lists.h"

#include <algorithm>

namespace talven {
namespace {

// Appends `index` when the list has room; true when it did.
bool append(IndexList& list, long index) {
  if (list.count < 0) list.count = 0;
  if (static_cast<std::size_t>(list.count) >= list.entries.size()) return false;
  list.entries[static_cast<std::size_t>(list.count)] = static_cast<int16_t>(index);
  ++list.count;
  return true;
}

// The list's used entries with the codes they name as integers, kept beside the list while it is
// built, so that the repeat check of a candidate compares integers instead of going through the
// list and the code array again. It answers as is_duplicate_code does; past the kept length
// (far more codes than a stay has) it asks is_duplicate_code itself.
template <std::size_t Width>
class ListedCodes {
 public:
  ListedCodes(const IndexList& list, std::span<const std::array<char, Width>> codes)
      : list_(list), codes_(codes) {
    const auto used = std::min<std::size_t>(
        static_cast<std::size_t>(std::max<int16_t>(list.count, 0)), list.entries.size());
    for (std::size_t k = 0; k < used; ++k) keep(list.entries[k]);
  }

  // Appends `index` to the list, and keeps it when the list took it.
  void append_kept(IndexList& list, long index) {
    if (append(list, index)) keep(static_cast<int16_t>(index));
  }

  bool is_duplicate(int16_t candidate) const {
    if (count_ > capacity) return is_duplicate_code(candidate, list_, codes_);
    if (candidate < 0 || static_cast<std::size_t>(candidate) >= codes_.size()) return false;
    const uint64_t key = code_key(codes_[static_cast<std::size_t>(candidate)]);
    for (std::size_t k = 0; k < count_; ++k) {
      if (keys_[k] == key && entries_[k] != candidate) return true;
    }
    return false;
  }

 private:
  static constexpr std::size_t capacity = 256;
  // Never equal to the key of a code: the keys of codes use the low 8 x Width bits only.
  static constexpr uint64_t no_code = ~uint64_t{0};

  void keep(int16_t entry) {
    if (count_ < capacity) {
      const bool names_a_code = entry >= 0 && static_cast<std::size_t>(entry) < codes_.size();
      keys_[count_] = names_a_code ? code_key(codes_[static_cast<std::size_t>(entry)]) : no_code;
      entries_[count_] = entry;
    }
    ++count_;
  }

  const IndexList& list_;
  std::span<const std::array<char, Width>> codes_;
  std::size_t count_ = 0;
  std::array<uint64_t, capacity> keys_;
  std::array<int16_t, capacity> entries_;
};

constexpr DiagnosisCode blank_diagnosis{' ', ' ', ' ', ' ', ' ', ' '};
constexpr ProcedureCode blank_procedure{' ', ' ', ' ', ' '};

bool is_blank(const DiagnosisCode& code) { return code_key(code) == code_key(blank_diagnosis); }
bool is_blank(const ProcedureCode& code) { return code_key(code) == code_key(blank_procedure); }

bool begins_with_u_to_y(const DiagnosisCode& code) { return code[0] >= 'U' && code[0] <= 'Y'; }

// Slots first..end-1 of a RUM, bounded by the code array.
struct SlotRange {
  long first;
  long end;
};

SlotRange diagnosis_slots(const StayWorkspace& workspace, int r) {
  const long size = static_cast<long>(workspace.diagnosis_codes.size());
  return {std::clamp<long>(workspace.diagnosis_start[r], 0, size),
          std::clamp<long>(workspace.diagnosis_start[r + 1], 0, size)};
}

}  // namespace

void build_diagnosis_list(StayWorkspace& workspace, int main_rum) {
  const int rum_count = std::clamp<int>(workspace.rum_count, 0, max_rums);
  if (main_rum < 0 || main_rum >= rum_count) return;
  IndexList& list = workspace.diagnosis_list;
  const std::span<const DiagnosisCode> codes(workspace.diagnosis_codes);
  const long size = static_cast<long>(codes.size());
  ListedCodes<6> listed(list, codes);

  const long main_dp = workspace.diagnosis_start[main_rum];
  listed.append_kept(list, main_dp);
  listed.append_kept(list, main_dp + 1);

  // The DP of every other RUM, checked for repeats only.
  for (int r = 0; r < rum_count; ++r) {
    if (r == main_rum) continue;
    const long dp = workspace.diagnosis_start[r];
    if (dp < 0 || dp >= size) continue;
    if (!listed.is_duplicate(static_cast<int16_t>(dp))) listed.append_kept(list, dp);
  }

  // The associated diagnoses: after the DR for the main RUM, from the DR for the others.
  for (int r = 0; r < rum_count; ++r) {
    SlotRange slots = diagnosis_slots(workspace, r);
    slots.first = std::min(slots.first + (r == main_rum ? 2 : 1), slots.end);
    for (long i = slots.first; i < slots.end; ++i) {
      const DiagnosisCode& code = codes[static_cast<std::size_t>(i)];
      if (is_blank(code) || begins_with_u_to_y(code)) continue;
      if (listed.is_duplicate(static_cast<int16_t>(i))) continue;
      listed.append_kept(list, i);
    }
  }
}

void build_procedure_list(StayWorkspace& workspace) {
  const int rum_count = std::clamp<int>(workspace.rum_count, 0, max_rums);
  IndexList& list = workspace.procedure_list;
  const std::span<const ProcedureCode> codes(workspace.procedure_codes);
  const long size = static_cast<long>(codes.size());
  ListedCodes<4> listed(list, codes);
  for (int r = 0; r < rum_count; ++r) {
    const long first = std::clamp<long>(workspace.procedure_start[r], 0, size);
    const long end = std::clamp<long>(workspace.procedure_start[r + 1], 0, size);
    for (long j = first; j < end; ++j) {
      if (is_blank(codes[static_cast<std::size_t>(j)])) continue;
      if (listed.is_duplicate(static_cast<int16_t>(j))) continue;
      listed.append_kept(list, j);
    }
  }
}

}  // namespace talven
