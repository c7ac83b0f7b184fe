/*
 * A rejection counts every line of the stay but writes one C05 line: a 3-line stay adds 3.
 */
#include "run/stay_handler.h"

#include "run/reports.h"

namespace talven {

void reject_stay(const StayLines& stay, RunContext& run) {
  run.counters.rejected_lines += stay.count;
  write_c05_line(run.errors, run.finess, run.counters.lines_read);
}

int ReleasingStayHandler::handle_stay(const StayLines& stay, RunContext& run) {
  if (has_nonconforming_line(stay)) reject_stay(stay, run);
  return 0;
}

}  // namespace talven
