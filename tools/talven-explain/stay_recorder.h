#pragma once
// The stay handler of an explained run: every stay goes to talven's own grouping dispatch, while
// the recorder watches the grouping, the error list and the input stream's rejections, and hands
// over one StayExplanation per stay or rejection, in input order.
#include <array>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "controls/error_list.h"
#include "error_fields.h"
#include "grouping/grouping_observer.h"
#include "run/input_stream.h"
#include "run/stay_dispatch.h"
#include "run/stay_handler.h"
#include "stay_explanation.h"

namespace talven::explain {

class StayRecorder final : public StayHandler,
                           public GroupingObserver,
                           public ErrorObserver,
                           public InputObserver {
 public:
  // `sink` receives each explanation as soon as talven is done with it (for a stay that gets an
  // RSA record, the record has been written and flushed to the output file by then); it may
  // move it away. It gives false to stop: the run then ends at the next stay, with status
  // `stop_status`.
  using Sink = std::function<bool(StayExplanation&)>;
  static constexpr int stop_status = 1;
  // What the recorder gathers: everything, or, for a run summary, what the summary counts (the
  // lines, the result, the error codes, the comparison): the grouping is then not observed,
  // and runs as in talven.
  enum class Detail { full, counts };
  explicit StayRecorder(Sink sink, Detail detail = Detail::full);
  StayRecorder(const StayRecorder&) = delete;
  StayRecorder& operator=(const StayRecorder&) = delete;

  void start_run(const RunContext& run) override { grouping_.start_run(run); }
  int handle_stay(const StayLines& stay, RunContext& run) override {
    return handle_stay(stay, run, own_);
  }
  // The same, the explanation made in `into` (emptied first, its storage kept), which the sink
  // then receives: a sink that keeps its explanations in storage of its own, used again from
  // stay to stay, gives that storage here and spares most of each stay's allocations.
  int handle_stay(const StayLines& stay, RunContext& run, StayExplanation& into);

  void on_merge(int first, int last, int main_rum) override;
  void on_main_rum(int main_rum, char rum_class) override;
  void on_node_read(const NodeVisit& visit, const NodeReading& reading) override;
  void on_leaf(long number, const TreeNode& leaf) override;
  void on_walk_failure(WalkFailure reason, long number) override;
  void on_stay_grouped(const StayWorkspace& workspace, int code) override;

  void on_error(ErrorKind kind, int code, int rum, ErrorPlace place) override;

  void on_rejection(long line_number, std::string_view line, std::string_view message) override;

 private:
  void mark_deciding_error(int code);
  void read_judged_fields(ErrorFacts& error);
  int judged_slot(const ErrorFacts& error, JudgedSlot slot);
  WalkFacts& walk();  // the walk of the stay being handled, begun at its first event
  // Empties `current_` for the next stay, its storage kept.
  void reset_current();

  Sink sink_;
  Detail detail_;
  GroupingStayHandler grouping_;
  StayExplanation own_;                 // where stays are explained unless told otherwise
  StayExplanation* current_ = &own_;    // the stay being handled
  // The storage of the walk and of the main unit choice of earlier explanations, handed to the
  // next stay that has one.
  std::vector<NodeVisit> spare_nodes_;
  std::vector<NodeReading> spare_readings_;
  std::vector<RumChoiceFacts> spare_candidates_;
  bool in_stay_ = false;
  int given_code_ = 0;  // the number group_stay gave for the stay being handled
  // RUM of the stay (line order) that each position of the stay being merged stands for.
  std::vector<std::pair<int, int>> spans_;
  long last_line_ = 0;  // the last line that a stay or a rejection accounted for
  // Per RUM of the stay being handled: the next DAS slot and procedure slot that an error may be
  // about (errors come in slot order).
  std::array<std::size_t, max_rums> next_das_{};
  std::array<std::size_t, max_rums> next_procedure_{};
  bool stopped_ = false;
};

}  // namespace talven::explain
