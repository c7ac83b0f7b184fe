#pragma once
// The errors recorded for the stay being grouped. Errors are bare numbers from 1 to 99; a `rum`
// error blocks the grouping of its stay or is a warning as is_blocking (base/error_codes.h) says.
#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>

namespace talven {

enum class ErrorKind : int { general = 0, grouping = 1, rum = 2 };

// Where a recording went: the array of its kind, `general_errors` when that array was full, or
// nowhere when `general_errors` was full too.
enum class ErrorPlace : int { rum, grouping, general, dropped };

// Told of every recording, in recording order, for tools that explain a stay's errors.
class ErrorObserver {
 public:
  virtual ~ErrorObserver() = default;
  virtual void on_error(ErrorKind kind, int code, int rum, ErrorPlace place) = 0;
};

struct ErrorList {
  // Entry 0: the stay's RUM count n; entries 1..n: number of `rum` errors of each RUM;
  // entries n+1..99: the `rum` codes in recording order.
  std::array<int16_t, 100> rum_errors{};
  int16_t next_rum_slot = 1;
  // Entries of rum_errors from this one on are all 0: reset_errors clears only those below it.
  int16_t rum_entries_in_use = 0;
  std::array<int16_t, 5> grouping_errors{};
  int16_t grouping_count = 0;
  // `general` codes, and the codes that did not fit in the two other arrays.
  std::array<int16_t, 20> general_errors{};
  int16_t general_count = 0;
  // Optional, null by default; reset_errors leaves it in place.
  ErrorObserver* observer = nullptr;
};

// The `rum` array is cleared in groups of this many entries, each group one fixed-size store.
inline constexpr int rum_clear_group = 4;
static_assert(std::tuple_size_v<decltype(ErrorList::rum_errors)> % rum_clear_group == 0);

// Starts the list of a stay of `rum_count` RUM (1 to 25). Defined here so that the caller's
// once-per-stay reset is a few stores in place rather than a call.
inline void reset_errors(ErrorList& errors, int rum_count) {
  // Only the entries the previous stay wrote are cleared: record_error writes the `grouping` and
  // `general` arrays below their counts and the `rum` array below rum_entries_in_use, so the
  // arrays end as a clear of all their entries leaves them.
  // The first group always holds an entry in use (entry 0); the loop is for the others.
  const int rum_used = std::min<int>(errors.rum_entries_in_use,
                                     static_cast<int>(errors.rum_errors.size()));
  std::fill_n(errors.rum_errors.begin(), rum_clear_group, int16_t{0});
  for (int first = rum_clear_group; first < rum_used; first += rum_clear_group) {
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

// Records one error; `rum` (from 0) is read only for the `rum` kind. Never fails: a full array
// passes the code on to `general_errors`, and a full `general_errors` drops it.
void record_error(ErrorList& errors, ErrorKind kind, int code, int rum);

}  // namespace talven
