#pragma once
// The handling of one complete stay, as the run hands it over.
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

// True when some line of the stay has the format code 59 (tag known, length wrong).
bool has_nonconforming_line(const StayLines& stay);

// Rejects a stay with a nonconforming line (its C05 line in rsa.err, its lines counted as
// rejected) and releases every other stay without writing anything for it.
class ReleasingStayHandler final : public StayHandler {
 public:
  int handle_stay(const StayLines& stay, RunContext& run) override;
};

}  // namespace talven
