#include "grouping/main_unit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "base/bytes.h"
#include "base/decimal.h"
#include "controls/day_counts.h"

namespace talven {
namespace {

bool dp_is_z_code(const RumRecord& rum) {
  const char first = rum.main_diagnosis()[0];
  return first == 'Z' || first == 'z';
}

// Class index 0 to 3 for 'A' to 'D'.
int class_index(const StayWorkspace& workspace, int r) {
  const bool classifying = workspace.has_classifying_procedure[r] == 1;
  const bool z_code = dp_is_z_code(workspace.rums[r]);
  return (classifying ? 0 : 2) + (z_code ? 1 : 0);
}

bool rum_has_classifying_procedure(const StayWorkspace& workspace, int r) {
  const long begin = std::max<long>(workspace.procedure_start[r], 0);
  const long end = std::min<long>(workspace.procedure_start[r + 1],
                                  static_cast<long>(workspace.procedure_info.size()));
  for (long j = begin; j < end; ++j) {
    if (workspace.procedure_info[static_cast<std::size_t>(j)].is_classifying()) return true;
  }
  return false;
}

// A count field rewritten as two digits; the sum of a run can exceed what the field holds, so
// it is capped at 99.
void write_count(RumRecord& rum, RumField field, long sum) {
  put_two_digits(rum.field_data(field), static_cast<unsigned>(std::clamp<long>(sum, 0, 99)));
}

// Merges RUM s..e (s < e, all within the stay) into RUM s.
void merge_run(StayWorkspace& workspace, int s, int e, GroupingObserver* observer) {
  const int m = choose_main_rum(workspace, s, e);
  if (observer != nullptr) observer->on_merge(s, e, m);

  auto& rums = workspace.rums;
  std::array<char, 10> entry_block{};
  std::array<char, 10> exit_block{};
  std::copy_n(rums[s].field_data(rum_field::entry_block), entry_block.size(), entry_block.data());
  std::copy_n(rums[e].field_data(rum_field::exit_block), exit_block.size(), exit_block.data());

  if (m != s) std::swap(rums[s], rums[m]);
  std::copy_n(entry_block.data(), entry_block.size(), rums[s].field_data(rum_field::entry_block));
  std::copy_n(exit_block.data(), exit_block.size(), rums[s].field_data(rum_field::exit_block));

  long das_sum = 0;
  long procedure_sum = 0;
  for (int r = s; r <= e; ++r) {
    // Each count read whole by read_decimal_at, which reads two digits, the usual form, directly.
    das_sum += read_decimal_at(rums[r].das_count(), 0, rum_field::das_count.width);
    procedure_sum += read_decimal_at(rums[r].procedure_count(), 0, rum_field::procedure_count.width);
  }
  write_count(rums[s], rum_field::das_count, das_sum);
  write_count(rums[s], rum_field::procedure_count, procedure_sum);

  const int count = workspace.rum_count;
  const int removed = e - s;
  std::copy(rums.begin() + e + 1, rums.begin() + count, rums.begin() + s + 1);

  // The DP and DR of the run's main RUM move into the merged RUM's first two slots, each with
  // its table information; the first RUM's DP and DR take the main RUM's former slots.
  if (m != s) {
    const auto slot_s = workspace.diagnosis_start[s];
    const auto slot_m = workspace.diagnosis_start[m];
    const auto size = static_cast<long>(std::min(workspace.diagnosis_codes.size(),
                                                 workspace.diagnosis_info.size()));
    for (int k = 0; k < 2; ++k) {
      const long a = slot_s + k;
      const long b = slot_m + k;
      if (a < 0 || b < 0 || a >= size || b >= size) continue;
      std::swap(workspace.diagnosis_codes[static_cast<std::size_t>(a)],
                workspace.diagnosis_codes[static_cast<std::size_t>(b)]);
      std::swap(workspace.diagnosis_info[static_cast<std::size_t>(a)],
                workspace.diagnosis_info[static_cast<std::size_t>(b)]);
    }
  }

  // RUM s now owns every slot of the run: drop the start entries of s + 1 .. e, the closing
  // entry moving up with the others.
  auto& ds = workspace.diagnosis_start;
  auto& ps = workspace.procedure_start;
  std::copy(ds.begin() + e + 1, ds.begin() + count + 1, ds.begin() + s + 1);
  std::copy(ps.begin() + e + 1, ps.begin() + count + 1, ps.begin() + s + 1);
  // The day counts of the RUM after the run move up with them; the merged RUM's dates are no
  // longer those of its count, which is then counted again.
  auto& counted = workspace.counted_days;
  std::copy(counted.begin() + e + 1, counted.begin() + count, counted.begin() + s + 1);

  workspace.rum_count = static_cast<int16_t>(count - removed);
}

}  // namespace

char main_rum_class(const StayWorkspace& workspace, int r) {
  if (r < 0 || r >= max_rums) return 'D';
  return static_cast<char>('A' + class_index(workspace, r));
}

int choose_main_rum(StayWorkspace& workspace, int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, max_rums - 1);
  if (first > last) return -1;

  std::array<int, 4> candidate{-1, -1, -1, -1};
  std::array<uint16_t, 4> best_length{0, 0, 0, 0};
  for (int r = first; r <= last; ++r) {
    const RumRecord& rum = workspace.rums[r];
    workspace.rum_length_of_stay[r] = rum_day_count(workspace.counted_days[r], rum);
    workspace.has_classifying_procedure[r] = rum_has_classifying_procedure(workspace, r) ? 1 : 0;

    const int c = class_index(workspace, r);
    const auto length = static_cast<uint16_t>(workspace.rum_length_of_stay[r]);
    if (length >= best_length[c]) {
      candidate[c] = r;
      best_length[c] = length;
    }
  }
  for (int c : candidate) {
    if (c >= 0) return c;
  }
  return -1;
}

int merge_same_unit_runs(StayWorkspace& workspace, GroupingObserver* observer) {
  workspace.rum_count = std::clamp<int16_t>(workspace.rum_count, 0, max_rums);
  int s = 0;
  while (s + 1 < workspace.rum_count) {
    const std::string_view key = workspace.rums[s].unit_number();
    int e = s;
    while (e + 1 < workspace.rum_count && workspace.rums[e + 1].unit_number() == key) ++e;
    if (e > s) merge_run(workspace, s, e, observer);
    ++s;
  }
  return 0;
}

}  // namespace talven
