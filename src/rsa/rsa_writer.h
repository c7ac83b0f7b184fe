#pragma once
// The anonymised RSA record of a stay, the comparison with the clinic's grouping, and the
// release of the stay's grouping memory.
#include <array>
#include <span>
#include <string_view>

#include "grouping/grouping_result.h"
#include "platform/text_output.h"
#include "rsa/run_counters.h"
#include "stay/stay_lines.h"
#include "stay/stay_workspace.h"
#include "tables/geographic_table.h"

namespace talven {

// The clinic's grouping of a stay: CMD, GHM and return code of its first line, each replaced by
// "ZZ", "ZZZ" or "ZZ" when lines 0 to n - 1 disagree on it.
struct ClinicGroupingOfStay {
  std::array<char, 2> cmd{' ', ' '};
  std::array<char, 3> ghm{' ', ' ', ' '};
  std::array<char, 2> return_code{' ', ' '};
};

ClinicGroupingOfStay clinic_grouping_of_stay(const StayLines& lines, int n, RunCounters& counters);

void compare_grouping(const ClinicGroupingOfStay& clinic, const GroupingResult& computed, int n,
                      std::string_view rss_number, RunCounters& counters, TextOutput& differences);

struct RsaOutputs {
  TextOutput& output;       // the output file
  TextOutput& differences;  // diffghm.rsa
  TextOutput& errors;       // rsa.err, for the memory failure message
};

// Writes the stay's RsaRecord and a line end, flushes the output, compares the grouping and
// releases the stay's arrays. Gives 0, or 99 after a memory failure (message written to
// rsa.err; the run must end with that status).
int write_rsa(const StayLines& lines, StayWorkspace& workspace, const GroupingResult& result,
              const GeographicTable* geographic, RunCounters& counters, RsaOutputs outputs);

}  // namespace talven
