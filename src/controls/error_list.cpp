#include "controls/error_list.h"

#include <algorithm>
#include <tuple>

namespace talven {
namespace {

ErrorPlace record_general(ErrorList& errors, int code) {
  if (errors.general_count < static_cast<int16_t>(errors.general_errors.size())) {
    errors.general_errors[errors.general_count++] = static_cast<int16_t>(code);
    return ErrorPlace::general;
  }
  return ErrorPlace::dropped;
}

// The `rum` array is cleared in groups of this many entries, each group one fixed-size store.
constexpr int rum_clear_group = 4;
static_assert(std::tuple_size_v<decltype(ErrorList::rum_errors)> % rum_clear_group == 0);

}  // namespace

void reset_errors(ErrorList& errors, int rum_count) {
  // Only the entries the previous stay wrote are cleared: record_error writes the `grouping` and
  // `general` arrays below their counts and the `rum` array below rum_entries_in_use, so the
  // arrays end as a clear of all their entries leaves them.
  const int rum_used = std::clamp<int>(errors.rum_entries_in_use, 1,
                                       static_cast<int>(errors.rum_errors.size()));
  for (int first = 0; first < rum_used; first += rum_clear_group) {
    std::fill_n(errors.rum_errors.begin() + first, rum_clear_group, int16_t{0});
  }
  if (errors.grouping_count != 0) errors.grouping_errors.fill(0);
  if (errors.general_count != 0) errors.general_errors.fill(0);
  errors.rum_errors[0] = static_cast<int16_t>(rum_count);
  errors.rum_entries_in_use = 1;
  errors.next_rum_slot = static_cast<int16_t>(rum_count + 1);
  errors.grouping_count = 0;
  errors.general_count = 0;
}

void record_error(ErrorList& errors, ErrorKind kind, int code, int rum) {
  ErrorPlace place = ErrorPlace::dropped;
  switch (kind) {
    case ErrorKind::general:
      place = record_general(errors, code);
      break;
    case ErrorKind::grouping:
      if (errors.grouping_count < static_cast<int16_t>(errors.grouping_errors.size())) {
        errors.grouping_errors[errors.grouping_count++] = static_cast<int16_t>(code);
        place = ErrorPlace::grouping;
      } else {
        place = record_general(errors, code);
      }
      break;
    case ErrorKind::rum:
      if (errors.next_rum_slot >= 0 &&
          errors.next_rum_slot < static_cast<int16_t>(errors.rum_errors.size())) {
        errors.rum_errors[errors.next_rum_slot++] = static_cast<int16_t>(code);
        errors.rum_entries_in_use = std::max(errors.rum_entries_in_use, errors.next_rum_slot);
        place = ErrorPlace::rum;
      } else {
        place = record_general(errors, code);
      }
      if (rum >= 0 && rum + 1 < static_cast<int>(errors.rum_errors.size())) {
        ++errors.rum_errors[rum + 1];
        errors.rum_entries_in_use =
            std::max(errors.rum_entries_in_use, static_cast<int16_t>(rum + 2));
      }
      break;
  }
  if (errors.observer != nullptr) errors.observer->on_error(kind, code, rum, place);
}

}  // namespace talven
