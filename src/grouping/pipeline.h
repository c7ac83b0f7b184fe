#pragma once
// Grouping one stay: conversion of its lines, the tables (opened on first use and kept open),
// the workspace fill, the controls, the main unit choice, the stay lists, the tree walk and the
// final return code.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "grouping/grouping_observer.h"
#include "grouping/grouping_result.h"
#include "controls/today.h"
#include "platform/clock.h"
#include "stay/rum_format.h"
#include "stay/stay_lines.h"
#include "stay/stay_workspace.h"
#include "stay/workspace_fill.h"
#include "tables/grouping_tables.h"

namespace talven {

// What the pipeline keeps between stays: the open tables and the classification version read
// from arbredec.tab, plus the run's single workspace and room for the layouts of a stay's lines
// (used when the caller hands over the bare lines).
struct GroupingContext {
  std::string tables_prefix;  // tables directory, ending with a separator (or empty)
  GroupingTables tables;
  std::array<char, 2> kept_version{'\0', '\0'};
  StayWorkspace workspace;
  // The bare lines handed over, with their layouts; one more than a stay can hold, for a stay
  // refused on its number of lines.
  std::array<StayLine, max_rums + 1> lines;
  GroupingObserver* observer = nullptr;  // optional; told of the merge, the main RUM, the walk
  std::optional<RunClock> clock;  // made when the first stay reaches the controls
  TodayReading today;             // the date of the clock's last reading, for the controls
};

// Groups a stay of 1 to 25 lines (each as the input stream handed it over), in a workspace that
// begin_stay has started for it (see stay/workspace_fill.h). Fills `result`
// (CMD, GHM, return code, classification version) and gives the return code as a number. The
// stay stays in context.workspace, with its lists, for the RSA writer (after a blocking error the
// list counts are the stay's totals and the lists are not built: see fill_identity_lists).
// Any other number of lines is refused like a malformed line (59, CMD "90", GHM "900").
// The lines are converted straight into the workspace: no copy of them outlives the call.
ReturnCode group_stay(GroupingContext& context, std::span<const std::string_view> lines,
                      GroupingResult& result);

// The same, for lines whose layouts were read already (each the read_rum_layout of its text, as
// the input stream keeps it): the layouts are not read again, only checked against the lengths.
// The lines are read where their holder keeps them; the dispatch hands a stay over this way,
// without copying its lines.
ReturnCode group_stay(GroupingContext& context, std::span<const StayLine> lines,
                      GroupingResult& result);

// Makes `list` hold its `count` entries as 0, 1, 2, ... (every slot in workspace order), when
// count is above 0. False when the storage cannot be had (the list is then left empty).
bool fill_identity_list(IndexList& list);

// The lists of a stay that did not end with "00": fill_identity_list on the DiagnosisList, then
// on the ProcedureList. False on a memory failure of either (call fill_identity_list on each to
// tell which).
bool fill_identity_lists(StayWorkspace& workspace);

}  // namespace talven
