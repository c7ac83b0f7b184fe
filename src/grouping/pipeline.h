#pragma once
// Grouping one stay: conversion of its lines, the tables (opened on first use and kept open),
// the workspace fill, the controls, the main unit choice, the stay lists, the tree walk and the
// final return code.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grouping/grouping_result.h"
#include "stay/rum_format.h"
#include "stay/stay_workspace.h"
#include "tables/grouping_tables.h"

namespace talven {

// What the pipeline keeps between stays: the open tables and the classification version read
// from arbredec.tab, plus the run's single workspace and reusable conversion buffers.
struct GroupingContext {
  std::string tables_prefix;  // tables directory, ending with a separator (or empty)
  GroupingTables tables;
  std::array<char, 2> kept_version{'\0', '\0'};
  StayWorkspace workspace;
  std::vector<ConvertedRum> converted;  // one per line of the stay being grouped
};

// Groups a stay of 1 to 25 lines (each as the input stream handed it over). Fills `result`
// (CMD, GHM, return code, classification version) and gives the return code as a number. The
// stay stays in context.workspace, with its lists, for the RSA writer.
ReturnCode group_stay(GroupingContext& context, std::span<const std::string_view> lines,
                      GroupingResult& result);

}  // namespace talven
