#pragma once
// The field controls of every RUM of a stay; each fault is recorded as a `rum` error.
#include "platform/clock.h"
#include "stay/stay_workspace.h"

namespace talven {

// Sets the ages to 0, sets `today` from `now`, then checks every RUM in order. Each RUM's day
// count is left in counted_days (see controls/day_counts.h).
void run_controls(StayWorkspace& workspace, const LocalTime& now);

}  // namespace talven
