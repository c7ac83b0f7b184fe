#pragma once
// The handling of one complete stay, as the run hands it over.
#include "base/error_codes.h"
#include "run/run_context.h"
#include "stay/stay_lines.h"

namespace talven {

class StayHandler {
 public:
  virtual ~StayHandler() = default;
  // Told once per run, before its first stay, with the run's context (tables prefix and files
  // set); the run's settings are taken here rather than for every stay.
  virtual void start_run(const RunContext& run) { (void)run; }
  // Handles one complete stay given back by the input stream (1 to 25 lines). Gives 0 to go
  // on with the next stay, or the exit status that ends the run at once (1 or 99).
  virtual int handle_stay(const StayLines& stay, RunContext& run) = 0;
};

// True when some line of the stay has the format code of a known tag of the wrong length.
// Defined here: the dispatch asks it for every stay.
inline bool has_nonconforming_line(const StayLines& stay) {
  for (int i = 0; i < stay.count; ++i) {
    if (stay.slots[static_cast<std::size_t>(i)].format_code == error_code::malformed_line) {
      return true;
    }
  }
  return false;
}

// Rejects a stay as not conforming: its lines count as rejected, and rsa.err receives its C05
// line.
void reject_stay(const StayLines& stay, RunContext& run);

// Rejects a stay with a nonconforming line (reject_stay) and releases every other stay without
// writing anything for it.
class ReleasingStayHandler final : public StayHandler {
 public:
  int handle_stay(const StayLines& stay, RunContext& run) override;
};

}  // namespace talven
