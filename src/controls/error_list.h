#pragma once
// The errors recorded for the stay being grouped. Errors are bare numbers from 1 to 99; a `rum`
// error from 1 to 59 blocks the grouping of its stay, 60 and above are warnings.
#include <array>
#include <cstdint>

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

// Starts the list of a stay of `rum_count` RUM (1 to 25).
void reset_errors(ErrorList& errors, int rum_count);

// Records one error; `rum` (from 0) is read only for the `rum` kind. Never fails: a full array
// passes the code on to `general_errors`, and a full `general_errors` drops it.
void record_error(ErrorList& errors, ErrorKind kind, int code, int rum);

}  // namespace talven
