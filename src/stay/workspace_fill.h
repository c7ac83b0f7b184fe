#pragma once
// Filling and releasing the stay workspace.
#include <span>

#include "stay/rum_format.h"
#include "stay/stay_workspace.h"
#include "tables/grouping_tables.h"

namespace talven {

enum class FillStatus { done, out_of_memory };

// Fills rums, the code arrays, the start indexes, procedure_total and the info arrays from the
// stay's ConvertedRums, and runs the table lookups with the sex of the first RUM. Precondition:
// rum_count set to converted.size(), the error list reset, the tables open. On a memory failure
// it records general error 3 and stops.
FillStatus load_stay(StayWorkspace& workspace, std::span<const ConvertedRum> converted,
                     const GroupingTables& tables);

// Releases every per-stay array (info arrays, code arrays, both lists) and marks it none.
// Harmless at any time and any number of times.
void release_stay_arrays(StayWorkspace& workspace);

}  // namespace talven
