#pragma once
// The day count of a RUM, which the controls leave in the workspace's counted_days for the later
// steps of the same stay (the main unit choice, the RSA writer).
#include <cstdint>
#include <string_view>

#include "controls/dates.h"
#include "stay/stay_workspace.h"

namespace talven {

// days_between of the RUM's dates, out of line: few RUM need it, and the callers' loops stay short.
[[gnu::noinline]] inline int16_t recounted_days(const RumRecord& rum) {
  return days_between(rum.entry_date(), rum.exit_date());
}

// days_between(rum.entry_date(), rum.exit_date()): `counted` when it was counted from these two
// dates, else counted here. A RUM whose dates changed since the controls (a unit merge joins the
// entry of one RUM to the exit of another) or that the controls never saw is counted again.
inline int16_t rum_day_count(const CountedDays& counted, const RumRecord& rum) {
  const std::string_view entry = rum.entry_date();
  const std::string_view exit = rum.exit_date();
  if (load_eight(entry.data()) == counted.entry_date &&
      load_eight(exit.data()) == counted.exit_date) {
    return counted.days;
  }
  return recounted_days(rum);
}

}  // namespace talven
