#include "run/stay_dispatch.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "base/error_codes.h"
#include "rsa/rsa_writer.h"
#include "run/reports.h"
#include "stay/workspace_fill.h"

namespace talven {
namespace {

// Rejection as format not conforming: the stay's lines count as rejected, C05 line in rsa.err.
void reject_stay(const StayLines& stay, RunContext& run) {
  run.counters.rejected_lines += stay.count;
  write_c05_line(run.errors, run.finess, run.counters.lines_read);
}

}  // namespace

GroupingStayHandler::GroupingStayHandler() : context_(std::make_unique<GroupingContext>()) {}

void GroupingStayHandler::start_run(const RunContext& run) {
  context_->tables_prefix = run.tables_prefix;
}

int GroupingStayHandler::handle_stay(const StayLines& stay, RunContext& run) {
  last_return_code_ = -1;
  // A line of wrong length rejects the stay (as has_nonconforming_line tells); otherwise the
  // stream's lines are handed over in place, with the layouts the stream read.
  const std::span<const StayLine> lines(stay.slots.data(), static_cast<std::size_t>(stay.count));
  for (const StayLine& line : lines) {
    if (line.format_code == 59) [[unlikely]] {
      reject_stay(stay, run);
      return 0;
    }
  }
  GroupingContext& context = *context_;
  result_.return_code = {'0', '0', '\0'};
  const ReturnCode given = group_stay(context, lines, result_);
  if (context.observer != nullptr) context.observer->on_stay_grouped(context.workspace, given);
  // The stay goes where its written ReturnCode sends it (see written_return_code).
  const ReturnCode code = written_return_code(result_);
  last_return_code_ = code;
  run.classification_version = result_.version;

  if (code == error_code::table_unusable) {
    report_failure(run.failure, run.log, "Probleme d'ouverture des tables\n");
    release_stay_arrays(context.workspace);
    return 1;
  }
  if (code != 0) {
    write_grouping_error(run.errors, stay, result_);
    StayWorkspace& workspace = context.workspace;
    if (!fill_identity_list(workspace.diagnosis_list)) {
      report_failure(run.failure, run.log, "10\n");
      release_stay_arrays(workspace);
      return 99;
    }
    if (!fill_identity_list(workspace.procedure_list)) {
      report_failure(run.failure, run.log, "11\n");
      release_stay_arrays(workspace);
      return 99;
    }
  }
  if (code == error_code::malformed_line) {
    release_stay_arrays(context.workspace);
    reject_stay(stay, run);
    return 0;
  }
  const int status = write_rsa(stay, context.workspace, result_, &run.geographic, run.counters,
                               RsaOutputs{run.output, run.differences, run.errors});
  if (status != 0) [[unlikely]] {
    note_failure(run.failure, run.errors, record_memory_failure_text);
  }
  return status;
}

}  // namespace talven
