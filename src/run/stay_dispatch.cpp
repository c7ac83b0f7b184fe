#include "run/stay_dispatch.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "base/error_codes.h"
#include "rsa/rsa_writer.h"
#include "run/reports.h"
#include "stay/workspace_fill.h"

namespace talven {

GroupingStayHandler::GroupingStayHandler() : context_(std::make_unique<GroupingContext>()) {}

void GroupingStayHandler::start_run(const RunContext& run) {
  context_->tables_prefix = run.tables_prefix;
}

int GroupingStayHandler::handle_stay(const StayLines& stay, RunContext& run) {
  // The dispatch holds the stay from its start to its end: the workspace starts empty of any
  // earlier stay, the pipeline fills it, the writer reads it, and whichever way the stay goes
  // its arrays are released here before the next one.
  StayWorkspace& workspace = context_->workspace;
  begin_stay(workspace);
  const int status = dispatch_stay(stay, run);
  release_stay_arrays(workspace);
  return status;
}

int GroupingStayHandler::dispatch_stay(const StayLines& stay, RunContext& run) {
  last_return_code_ = -1;
  // A line of wrong length rejects the stay; otherwise the stream's lines are handed over in
  // place, with the layouts the stream read.
  if (has_nonconforming_line(stay)) [[unlikely]] {
    reject_stay(stay, run);
    return 0;
  }
  const std::span<const StayLine> lines(stay.slots.data(), static_cast<std::size_t>(stay.count));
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
    return 1;
  }
  if (code != 0) {
    write_grouping_error(run.errors, stay, result_);
    StayWorkspace& workspace = context.workspace;
    if (!fill_identity_list(workspace.diagnosis_list)) {
      report_failure(run.failure, run.log, "10\n");
      return 99;
    }
    if (!fill_identity_list(workspace.procedure_list)) {
      report_failure(run.failure, run.log, "11\n");
      return 99;
    }
  }
  if (code == error_code::malformed_line) {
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
