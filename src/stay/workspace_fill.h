#pragma once
// Filling and releasing the stay workspace.
#include <span>
#include <string_view>

#include "stay/rum_format.h"
#include "stay/stay_lines.h"
#include "stay/stay_workspace.h"
#include "tables/grouping_tables.h"

namespace talven {

enum class FillStatus { done, out_of_memory };

// Fills rums, the code arrays, the start indexes, procedure_total and the info arrays by
// converting the stay's lines straight into them, and runs the table lookups with the sex of the
// first RUM. Precondition: rum_count set to lines.size(), the error list reset, the tables open.
// Whatever the lines, nothing outside them is read (fields beyond a line's end read as blanks)
// and a negative count holds no entry. On a memory failure it records the general error
// memory_failure (3) and stops.
// The lines are read where their holder keeps them: each one's text and layout (the
// read_rum_layout of its text).
FillStatus load_stay(StayWorkspace& workspace, std::span<const StayLine> lines,
                     const GroupingTables& tables);

// Starts a stay in the workspace: nothing that an earlier stay left is taken as this one's (not
// loaded, no main unit chosen, both lists empty). The stay dispatch calls it before it hands a
// stay to the grouping, and the grouping takes the workspace as it leaves it.
inline void begin_stay(StayWorkspace& workspace) {
  workspace.stay_loaded = false;
  workspace.main_unit_chosen = false;
  workspace.diagnosis_list.count = 0;
  workspace.procedure_list.count = 0;
}

// Releases every per-stay array (info arrays, code arrays, both lists) and marks it none.
// Harmless at any time and any number of times. Emptied, not freed: the next stay reuses the
// storage. The stay dispatch calls it when it is done with a stay, whichever way the stay went.
// Defined here: a few stores rather than a call.
inline void release_stay_arrays(StayWorkspace& workspace) {
  workspace.diagnosis_info.clear();
  workspace.diagnosis_codes.clear();
  workspace.diagnosis_list.entries.clear();
  workspace.diagnosis_list.count = 0;
  workspace.procedure_list.entries.clear();
  workspace.procedure_list.count = 0;
  workspace.procedure_info.clear();
  workspace.procedure_codes.clear();
  workspace.stay_loaded = false;
}

}  // namespace talven
