#pragma once
// The run reports: the header shared by rsa.err, diffghm.rsa and talvenp.log, the per-stay
// entries of rsa.err, the execution report and the history line. Texts are Latin-1 and every
// "\n" is written as CR+LF by TextOutput. Fields copied from input lines are written as the
// bytes they hold (blanks where a line ends early).
#include <string_view>

#include "grouping/grouping_result.h"
#include "platform/clock.h"
#include "platform/text_output.h"
#include "rsa/run_counters.h"
#include "run/input_stream.h"
#include "stay/stay_lines.h"

namespace talven {

// The version the reports' titles carry.
inline constexpr const char* program_version = "056";

// The header of rsa.err, then the header of diffghm.rsa. `finess` is empty when the input
// holds no RUM line.
void write_report_headers(TextOutput& errors, TextOutput& differences, std::string_view finess,
                          const HeaderLine& header, const LocalTime& processing_time);

// The grouping-error entry of a stay: its RSS number, computed GHM and return code.
void write_grouping_error(TextOutput& errors, const StayLines& stay, const GroupingResult& result);

// The C05 line of a stay rejected as format not conforming; `line_number` is the number of the
// stay's last line.
void write_c05_line(TextOutput& errors, std::string_view finess, long line_number);

struct ExecutionReport {
  std::string_view finess;
  const HeaderLine& header;
  LocalTime processing_time;
  const RunCounters& counters;
  std::string_view input_path;
  std::string_view output_path;
  std::string_view classification_version;  // empty when no stay set it
};

void write_execution_report(TextOutput& log, const ExecutionReport& report);

void write_history_line(TextOutput& history, std::string_view input_path, const HeaderLine& header,
                        const RunCounters& counters);

}  // namespace talven
