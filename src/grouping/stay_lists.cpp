#include "grouping/stay_lists.h"

#include <algorithm>

namespace talven {
namespace {

void append(IndexList& list, long index) {
  if (list.count < 0) list.count = 0;
  if (static_cast<std::size_t>(list.count) >= list.entries.size()) return;
  list.entries[static_cast<std::size_t>(list.count)] = static_cast<int16_t>(index);
  ++list.count;
}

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

  const long main_dp = workspace.diagnosis_start[main_rum];
  append(list, main_dp);
  append(list, main_dp + 1);

  // The DP of every other RUM, checked for repeats only.
  for (int r = 0; r < rum_count; ++r) {
    if (r == main_rum) continue;
    const long dp = workspace.diagnosis_start[r];
    if (dp < 0 || dp >= size) continue;
    if (!is_duplicate_code(static_cast<int16_t>(dp), list, codes)) append(list, dp);
  }

  // The associated diagnoses: after the DR for the main RUM, from the DR for the others.
  for (int r = 0; r < rum_count; ++r) {
    SlotRange slots = diagnosis_slots(workspace, r);
    slots.first = std::min(slots.first + (r == main_rum ? 2 : 1), slots.end);
    for (long i = slots.first; i < slots.end; ++i) {
      const DiagnosisCode& code = codes[static_cast<std::size_t>(i)];
      if (is_blank(code) || begins_with_u_to_y(code)) continue;
      if (is_duplicate_code(static_cast<int16_t>(i), list, codes)) continue;
      append(list, i);
    }
  }
}

void build_procedure_list(StayWorkspace& workspace) {
  const int rum_count = std::clamp<int>(workspace.rum_count, 0, max_rums);
  IndexList& list = workspace.procedure_list;
  const std::span<const ProcedureCode> codes(workspace.procedure_codes);
  const long size = static_cast<long>(codes.size());
  for (int r = 0; r < rum_count; ++r) {
    const long first = std::clamp<long>(workspace.procedure_start[r], 0, size);
    const long end = std::clamp<long>(workspace.procedure_start[r + 1], 0, size);
    for (long j = first; j < end; ++j) {
      if (is_blank(codes[static_cast<std::size_t>(j)])) continue;
      if (is_duplicate_code(static_cast<int16_t>(j), list, codes)) continue;
      append(list, j);
    }
  }
}

}  // namespace talven
