#include "grouping/stay_lists.h"

#include <algorithm>

namespace talven {
namespace {

// Appends to a list, keeping beside it the codes of its used entries as integers, so that the
// repeat check of a candidate compares integers instead of going through the list and the code
// array again. Its answers are those of is_duplicate_code; past the kept length (far more codes
// than a stay has) it asks is_duplicate_code itself. With AllKept, the list's storage holds no
// more entries than the kept length (see all_kept), and the checks against it are left out.
template <std::size_t Width, bool AllKept>
class ListAppender {
 public:
  // A count beyond the storage is taken as the storage's size (nothing more can be appended),
  // a negative count as 0 (the list's count is set to 0 by the first append).
  ListAppender(IndexList& list, std::span<const std::array<char, Width>> codes)
      : list_(list), codes_(codes), entries_out_(list.entries.data()), room_(list.entries.size()),
        count_(std::min<std::size_t>(static_cast<std::size_t>(std::max<int>(list.count, 0)), room_)) {
    for (std::size_t k = 0; k < std::min(count_, capacity); ++k) keep(k, key_of(entries_out_[k]));
  }

  // Appends `index` when the list has room, repeat or not.
  void append(long index) {
    const auto entry = static_cast<int16_t>(index);
    push(entry, key_of(entry));
  }

  // Appends `index` when the list has room and no other entry has its code.
  void append_unless_repeated(long index) {
    const auto candidate = static_cast<int16_t>(index);
    append_unless_repeated(candidate, key_of(candidate));
  }

  // The same for a candidate whose key the caller has already taken.
  void append_unless_repeated(int16_t candidate, uint64_t key) {
    if (!AllKept && count_ > capacity) [[unlikely]] {
      if (!is_duplicate_code(candidate, list_, codes_)) push(candidate, key);
      return;
    }
    if (key != no_code && (seen_ >> seen_bit(key) & 1) != 0) [[unlikely]] {
      for (std::size_t k = 0; k < count_; ++k) {
        if (keys_[k] == key && entries_out_[k] != candidate) return;
      }
    }
    push(candidate, key);
  }

  static constexpr std::size_t capacity = 256;

  // Whether every entry that `list` has storage for has its key kept.
  static bool all_kept(const IndexList& list) { return list.entries.size() <= capacity; }

 private:
  // Never the key of a code: the keys of codes of fewer than 8 characters leave the high bits 0.
  static_assert(Width < sizeof(uint64_t));
  static constexpr uint64_t no_code = ~uint64_t{0};

  // One bit of `seen_` for a key, taken from the top of its product with an odd constant so that
  // every character of the code counts. A candidate whose bit is not set has no kept key equal
  // to its own, and the keys are not gone through.
  static unsigned seen_bit(uint64_t key) { return static_cast<unsigned>((key * 0x9E3779B97F4A7C15u) >> 58); }

  void keep(std::size_t k, uint64_t key) {
    keys_[k] = key;
    seen_ |= uint64_t{1} << seen_bit(key);
  }

  uint64_t key_of(int16_t entry) const {
    if (entry < 0 || static_cast<std::size_t>(entry) >= codes_.size()) [[unlikely]] return no_code;
    return code_key(codes_[static_cast<std::size_t>(entry)]);
  }

  // The list's count is followed in count_ and written back at every append: the list storage
  // itself does not change while the list is built. The key of entry k is keys_[k] for the
  // first `capacity` entries, and its bit is set in seen_.
  void push(int16_t entry, uint64_t key) {
    if (count_ >= room_) [[unlikely]] {
      if (list_.count < 0) list_.count = 0;
      return;
    }
    entries_out_[count_] = entry;
    if (AllKept || count_ < capacity) keep(count_, key);
    ++count_;
    list_.count = static_cast<int16_t>(count_);
  }

  IndexList& list_;
  std::span<const std::array<char, Width>> codes_;
  int16_t* entries_out_;
  std::size_t room_;
  std::size_t count_;
  std::array<uint64_t, capacity> keys_;
  uint64_t seen_ = 0;  // the bits of the kept keys
};

constexpr DiagnosisCode blank_diagnosis{' ', ' ', ' ', ' ', ' ', ' '};
constexpr ProcedureCode blank_procedure{' ', ' ', ' ', ' '};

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

// The appends of build_diagnosis_list, into an appender that keeps every key or not.
template <bool AllKept>
void append_diagnoses(StayWorkspace& workspace, int main_rum, int rum_count) {
  const std::span<const DiagnosisCode> codes(workspace.diagnosis_codes);
  const long size = static_cast<long>(codes.size());
  ListAppender<6, AllKept> listed(workspace.diagnosis_list, codes);

  const long main_dp = workspace.diagnosis_start[main_rum];
  listed.append(main_dp);
  listed.append(main_dp + 1);

  // The DP of every other RUM, checked for repeats only.
  for (int r = 0; r < rum_count; ++r) {
    if (r == main_rum) continue;
    const long dp = workspace.diagnosis_start[r];
    if (dp < 0 || dp >= size) [[unlikely]] continue;
    listed.append_unless_repeated(dp);
  }

  // The associated diagnoses: after the DR for the main RUM, from the DR for the others.
  for (int r = 0; r < rum_count; ++r) {
    SlotRange slots = diagnosis_slots(workspace, r);
    slots.first = std::min(slots.first + (r == main_rum ? 2 : 1), slots.end);
    for (long i = slots.first; i < slots.end; ++i) {
      const DiagnosisCode& code = codes[static_cast<std::size_t>(i)];
      const uint64_t key = code_key(code);
      if (key == code_key(blank_diagnosis) || begins_with_u_to_y(code)) continue;
      listed.append_unless_repeated(static_cast<int16_t>(i), key);
    }
  }
}

// The appends of build_procedure_list.
template <bool AllKept>
void append_procedures(StayWorkspace& workspace, int rum_count) {
  const std::span<const ProcedureCode> codes(workspace.procedure_codes);
  const long size = static_cast<long>(codes.size());
  ListAppender<4, AllKept> listed(workspace.procedure_list, codes);
  for (int r = 0; r < rum_count; ++r) {
    const long first = std::clamp<long>(workspace.procedure_start[r], 0, size);
    const long end = std::clamp<long>(workspace.procedure_start[r + 1], 0, size);
    for (long j = first; j < end; ++j) {
      const uint64_t key = code_key(codes[static_cast<std::size_t>(j)]);
      if (key == code_key(blank_procedure)) continue;
      listed.append_unless_repeated(static_cast<int16_t>(j), key);
    }
  }
}

}  // namespace

void build_diagnosis_list(StayWorkspace& workspace, int main_rum) {
  const int rum_count = std::clamp<int>(workspace.rum_count, 0, max_rums);
  if (main_rum < 0 || main_rum >= rum_count) [[unlikely]] return;
  if (ListAppender<6, true>::all_kept(workspace.diagnosis_list)) {
    append_diagnoses<true>(workspace, main_rum, rum_count);
  } else {
    append_diagnoses<false>(workspace, main_rum, rum_count);
  }
}

void build_procedure_list(StayWorkspace& workspace) {
  const int rum_count = std::clamp<int>(workspace.rum_count, 0, max_rums);
  if (ListAppender<4, true>::all_kept(workspace.procedure_list)) {
    append_procedures<true>(workspace, rum_count);
  } else {
    append_procedures<false>(workspace, rum_count);
  }
}

}  // namespace talven
