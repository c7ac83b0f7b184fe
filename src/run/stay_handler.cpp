/*
 * Rejects a stay as a whole as soon as one line has format code 59, counting all its lines as
 * rejected; the run goes on either way.
 */
#include "run/stay_handler.h"

#include "run/reports.h"

namespace talven {

bool has_nonconforming_line(const StayLines& stay) {
  for (int i = 0; i < stay.count; ++i) {
    if (stay.slots[static_cast<std::size_t>(i)].format_code == 59) return true;
  }
  return false;
}

int ReleasingStayHandler::handle_stay(const StayLines& stay, RunContext& run) {
  if (has_nonconforming_line(stay)) {
    run.counters.rejected_lines += stay.count;
    write_c05_line(run.errors, run.finess, run.counters.lines_read);
  }
  return 0;
}

}  // namespace talven
