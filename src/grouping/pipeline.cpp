#include "grouping/pipeline.h"

#include <algorithm>
#include <new>

#include "base/error_codes.h"
#include "controls/error_list.h"
#include "controls/rum_controls.h"
#include "grouping/main_unit.h"
#include "grouping/stay_lists.h"
#include "grouping/tree_walk.h"
#include "platform/clock.h"
#include "stay/stay_summary.h"
#include "stay/workspace_fill.h"
#include "tables/table_file.h"

namespace talven {
namespace {

using error_code::malformed_line;
using error_code::memory_failure;

// The smallest non-zero code of `codes`, or 0.
int smallest_code(std::span<const int16_t> codes) {
  int smallest = 0;
  for (int16_t code : codes) {
    if (code != 0 && (smallest == 0 || code < smallest)) smallest = code;
  }
  return smallest;
}

// The entries of an error array that this stay recorded. The pipeline starts every stay with
// reset_errors, which empties the arrays, and records only through record_error, which appends
// after the entries in use (the per-RUM counters stay within entries 1 to n of the `rum` array):
// no entry past the recorded ones holds a code, so scanning them gives the result of a scan of
// the whole array. A count outside the array gives the whole array.
template <std::size_t N>
std::span<const int16_t> recorded_codes(const std::array<int16_t, N>& codes, std::size_t first,
                                        long end) {
  const std::size_t last = end < 0 || static_cast<std::size_t>(end) > N ? N : static_cast<std::size_t>(end);
  first = std::min(first, last);
  return std::span<const int16_t>(codes.data() + first, last - first);
}

// The grouping of one stay, its lines read where their holder keeps them (each line's text and
// its layout).
class StayGrouping {
 public:
  // `line_count` is the number of lines handed over; `lines` holds them all when it is 1 to 25
  // (any other number is refused before a line is read).
  StayGrouping(GroupingContext& context, std::span<const StayLine> lines,
               std::size_t line_count, GroupingResult& result)
      : context_(context),
        workspace_(context.workspace),
        lines_(lines),
        line_count_(line_count),
        result_(result) {}

  ReturnCode run();

 private:
  int check_lines();
  int open_tables();
  int open_one(TableFile& table, std::string_view name, int blocks, bool check_version);
  int blocking_code() const;
  bool obtain_list(IndexList& list, int16_t size);

  ReturnCode error_finish(int code, const char* ghm);
  ReturnCode final_code();

  GroupingContext& context_;
  StayWorkspace& workspace_;
  std::span<const StayLine> lines_;
  std::size_t line_count_;
  GroupingResult& result_;
};

// Each line: a known version and the length its version and counts call for. A count read
// negative never matches a line length. Gives 0, or 59 once recorded on the line's RUM.
int StayGrouping::check_lines() {
  const int n = static_cast<int>(lines_.size());
  for (int i = 0; i < n; ++i) {
    const StayLine& line = lines_[static_cast<std::size_t>(i)];
    const long expected = expected_rum_length(line.layout);
    if (expected < 0 || static_cast<std::size_t>(expected) != line.text.size()) [[unlikely]] {
      record_error(workspace_.errors, ErrorKind::rum, malformed_line, i);
      return malformed_line;
    }
  }
  return 0;
}

int StayGrouping::open_one(TableFile& table, std::string_view name, int blocks,
                           bool check_version) {
  if (table.is_open) return 0;
  const int code = open_table(table, context_.tables_prefix, name, blocks);
  if (code != 0) return code;
  if (check_version && table.version != context_.kept_version) return error_code::table_unusable;
  return 0;
}

// The tables are opened by the first stay that gets here and stay open; versions are compared
// only when a table is opened. Gives 0 or the table failure code.
int StayGrouping::open_tables() {
  GroupingTables& tables = context_.tables;
  if (!tables.tree.is_open) {
    const int code = open_one(tables.tree, tree_table_name, 1, false);
    if (code != 0) return code;
    context_.kept_version = tables.tree.version;
  }
  result_.version = {context_.kept_version[0], context_.kept_version[1], '\0'};
  if (const int code = open_one(tables.procedures, procedure_table_name, 2, true); code != 0) {
    return code;
  }
  return open_one(tables.diagnoses, diagnosis_table_name, 4, true);
}

// The smallest blocking code among the `rum` codes (entries n + 1 to 99; entries 1 to n are
// per-RUM counters), or 0.
int StayGrouping::blocking_code() const {
  const ErrorList& errors = workspace_.errors;
  // No code recorded after the counters, the usual case: the scan below would cover no entry.
  const int next_slot = errors.next_rum_slot;
  if (next_slot >= 0 && static_cast<std::size_t>(next_slot) <= lines_.size() + 1) return 0;
  int smallest = 0;
  for (int16_t code : recorded_codes(errors.rum_errors, lines_.size() + 1, errors.next_rum_slot)) {
    if (is_blocking(code) && (smallest == 0 || code < smallest)) smallest = code;
  }
  return smallest;
}

// Gives the list storage for `size` entries and a count of 0. The entries are not written: the
// builders append from entry 0 on, and every reader of a list stops at its count.
bool StayGrouping::obtain_list(IndexList& list, int16_t size) {
  try {
    list.entries.resize_for_overwrite(static_cast<std::size_t>(std::max<int16_t>(size, 0)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  list.count = 0;
  return true;
}

ReturnCode StayGrouping::error_finish(int code, const char* ghm) {
  write_text(result_.cmd, "90");
  write_number(result_.return_code, code, 2);
  write_text(result_.ghm, ghm);
  return code;
}

// The smallest `general` code, else the smallest `grouping` code, replaces what the walk wrote.
ReturnCode StayGrouping::final_code() {
  const ErrorList& errors = workspace_.errors;
  // Neither array holds a recorded code, the usual case: the walk's code stands.
  if ((errors.general_count | errors.grouping_count) == 0) return 0;
  int code = smallest_code(recorded_codes(errors.general_errors, 0, errors.general_count));
  if (code == 0) code = smallest_code(recorded_codes(errors.grouping_errors, 0, errors.grouping_count));
  if (code == 0) return 0;
  write_number(result_.return_code, code, 2);
  return code;
}

// Built into group_stay, its one caller: a call of its own would save and restore registers
// for every stay.
[[gnu::always_inline]] inline ReturnCode StayGrouping::run() {
  const int n = static_cast<int>(std::min<std::size_t>(line_count_, max_rums + 1));

  // The run hands over 1 to 25 lines; anything else is refused like a malformed line.
  if (n < 1 || n > max_rums) [[unlikely]] {
    workspace_.rum_count = static_cast<int16_t>(std::clamp(n, 0, max_rums));
    reset_errors(workspace_.errors, workspace_.rum_count);
    if (n > 0) record_error(workspace_.errors, ErrorKind::rum, malformed_line, 0);
    return error_finish(malformed_line, "900");
  }
  workspace_.rum_count = static_cast<int16_t>(n);
  reset_errors(workspace_.errors, n);

  if (const int code = check_lines(); code != 0) [[unlikely]] return error_finish(code, "900");

  if (const int code = open_tables(); code != 0) [[unlikely]] {
    record_error(workspace_.errors, ErrorKind::general, code, 0);
    close_all_tables(context_.tables);
    return error_finish(code, "910");
  }

  FillStatus fill = FillStatus::out_of_memory;
  try {
    fill = load_stay(workspace_, lines_, context_.tables);
  } catch (const std::bad_alloc&) {
    record_error(workspace_.errors, ErrorKind::general, memory_failure, 0);
    fill = FillStatus::out_of_memory;
  }
  if (fill != FillStatus::done) [[unlikely]] return error_finish(memory_failure, "910");

  if (!context_.clock) context_.clock.emplace();
  // The clock is read once per stay: a run that crosses midnight compares the later stays'
  // dates with the new day.
  run_controls(workspace_, context_.today.at(context_.clock->now()));

  if (const int code = blocking_code(); code != 0) {
    workspace_.diagnosis_list.count = workspace_.diagnosis_total();
    workspace_.procedure_list.count = workspace_.procedure_total;
    return error_finish(code, "900");
  }

  if (n >= 2) merge_same_unit_runs(workspace_, context_.observer);
  const int main_rum = choose_main_rum(workspace_, 0, workspace_.rum_count - 1);
  workspace_.summary = summarise_chosen_stay(workspace_);
  workspace_.main_unit_chosen = true;
  if (context_.observer != nullptr) [[unlikely]] {
    context_.observer->on_main_rum(main_rum, main_rum_class(workspace_, main_rum));
  }

  if (!obtain_list(workspace_.diagnosis_list, workspace_.diagnosis_total())) [[unlikely]] {
    record_error(workspace_.errors, ErrorKind::general, memory_failure, 0);
    return error_finish(memory_failure, "910");
  }
  build_diagnosis_list(workspace_, main_rum);
  if (workspace_.procedure_total > 0) {
    if (!obtain_list(workspace_.procedure_list, workspace_.procedure_total)) [[unlikely]] {
      record_error(workspace_.errors, ErrorKind::general, memory_failure, 0);
      return error_finish(memory_failure, "910");
    }
    build_procedure_list(workspace_);
  } else {
    workspace_.procedure_list.entries.clear();  // a stay without procedures has no list storage
  }

  walk_decision_tree(workspace_, context_.tables, result_, context_.observer);
  return final_code();
}

}  // namespace

ReturnCode group_stay(GroupingContext& context, std::span<const StayLine> lines,
                      GroupingResult& result) {
  return StayGrouping(context, lines, lines.size(), result).run();
}

ReturnCode group_stay(GroupingContext& context, std::span<const std::string_view> lines,
                      GroupingResult& result) {
  // More than 25 lines are refused on their number alone: 26 of them are handed on, which the
  // grouping refuses as it refuses any more.
  const std::size_t n = std::min<std::size_t>(lines.size(), context.lines.size());
  for (std::size_t i = 0; i < n; ++i) {
    StayLine& line = context.lines[i];
    line.text = lines[i];
    line.layout = read_rum_layout(lines[i]);
  }
  return group_stay(context, std::span<const StayLine>(context.lines.data(), n), result);
}

bool fill_identity_list(IndexList& list) {
  if (list.count <= 0) return true;
  try {
    list.entries.resize_for_overwrite(static_cast<std::size_t>(list.count));
  } catch (const std::bad_alloc&) {
    list.entries.clear();
    list.count = 0;
    return false;
  }
  for (int16_t k = 0; k < list.count; ++k) list.entries[static_cast<std::size_t>(k)] = k;
  return true;
}

bool fill_identity_lists(StayWorkspace& workspace) {
  return fill_identity_list(workspace.diagnosis_list) &&
         fill_identity_list(workspace.procedure_list);
}

}  // namespace talven
