#pragma once
// The stay dispatch of a grouping run: every complete stay is grouped, then written as an RSA
// record, or rejected, or ends the run, according to its return code.
#include <array>
#include <memory>
#include <string_view>

#include "grouping/grouping_result.h"
#include "grouping/pipeline.h"
#include "run/stay_handler.h"

namespace talven {

class GroupingStayHandler final : public StayHandler {
 public:
  GroupingStayHandler();
  // Takes the run's tables prefix for the pipeline.
  void start_run(const RunContext& run) override;
  int handle_stay(const StayLines& stay, RunContext& run) override;

  // The pipeline's state, for tools that watch the grouping (an observer may be attached).
  GroupingContext& context() { return *context_; }
  // The result buffers, kept between stays as the pipeline leaves them.
  const GroupingResult& last_result() const { return result_; }
  // The ReturnCode of the last stay handled, as its result holds it (the one the dispatch acted
  // on), or -1 when it never reached the pipeline.
  int last_return_code() const { return last_return_code_; }

 private:
  // The stay's way through the grouping, the writer or the rejection; gives handle_stay's status.
  int dispatch_stay(const StayLines& stay, RunContext& run);

  std::unique_ptr<GroupingContext> context_;  // large: the workspace holds 25 records and lists
  GroupingResult result_;
  int last_return_code_ = -1;
};

}  // namespace talven
