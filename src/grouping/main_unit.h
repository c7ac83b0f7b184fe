#pragma once
// The merge of consecutive RUM of one medical unit, and the choice of the stay's main RUM.
#include "grouping/grouping_observer.h"
#include "stay/stay_workspace.h"

namespace talven {

// The class of RUM `r` for the main RUM choice, from its has_classifying_procedure entry (which
// choose_main_rum fills) and the first character of its DP:
// 'A' classifying procedure, DP not a Z code; 'B' classifying procedure, Z code;
// 'C' no classifying procedure, not a Z code; 'D' no classifying procedure, Z code.
char main_rum_class(const StayWorkspace& workspace, int r);

// Fills rum_length_of_stay and has_classifying_procedure of RUM first..last and gives the index
// of the main RUM of that range: the longest RUM of the best class (A, then B, C, D), lengths
// compared as unsigned 16-bit values, a tie going to the later RUM. Gives -1 for an empty range.
int choose_main_rum(StayWorkspace& workspace, int first, int last);

// Merges every run of two or more consecutive RUM with equal unit_number into the first RUM of
// the run, lowering rum_count. The merged record is the run's main RUM with the entry block of
// the run's first RUM, the exit block of its last RUM and the summed counts (capped at 99); its
// DP and DR slots are exchanged with those of the run's main RUM, and it owns every diagnosis and
// procedure slot of the run. Gives 0.
int merge_same_unit_runs(StayWorkspace& workspace, GroupingObserver* observer = nullptr);

}  // namespace talven
