/*
 * Files each error code in the array of its kind, with general_errors taking the overflow of the
 * other two, then tells the observer where it went. reset_errors must run first for each stay, as
 * it sets the slot where the `rum` codes start.
 */
#include "controls/error_list.h"

namespace talven {
namespace {

ErrorPlace record_general(ErrorList& errors, int code) {
  if (errors.general_count < static_cast<int16_t>(errors.general_errors.size())) {
    errors.general_errors[errors.general_count++] = static_cast<int16_t>(code);
    return ErrorPlace::general;
  }
  return ErrorPlace::dropped;
}

}  // namespace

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
      // The RUM's count rises even when its code went elsewhere or was dropped. In a stay of 3
      // RUM, a first error with rum = 1 puts its code in entry 4 and raises entry 2.
      if (rum >= 0 && rum + 1 < static_cast<int>(errors.rum_errors.size())) {
        ++errors.rum_errors[rum + 1];
        // The bound must pass entry rum + 1, or the next reset_errors could leave this count
        // behind.
        errors.rum_entries_in_use =
            std::max(errors.rum_entries_in_use, static_cast<int16_t>(rum + 2));
      }
      break;
  }
  if (errors.observer != nullptr) errors.observer->on_error(kind, code, rum, place);
}

}  // namespace talven
