#pragma once
// The anonymised RSA record of a stay and the comparison with the clinic's grouping. The writer
// only reads the stay: the stay dispatch, which holds the stay from its start to its end,
// releases its arrays afterwards.
#include <span>
#include <string_view>

#include "grouping/grouping_result.h"
#include "platform/text_output.h"
#include "rsa/grouping_comparison.h"
#include "rsa/run_counters.h"
#include "stay/stay_lines.h"
#include "stay/stay_workspace.h"
#include "tables/geographic_table.h"

namespace talven {

// What rsa.err receives when a record's storage cannot be had.
inline constexpr std::string_view record_memory_failure_text =
    "Pb d'allocation de m\351moire n\260 15\n";

struct RsaOutputs {
  TextOutput& output;       // the output file
  TextOutput& differences;  // diffghm.rsa
  TextOutput& errors;       // rsa.err, for the memory failure message
};

// Writes the stay's RsaRecord and a line end, flushes the output and compares the grouping. A
// stay whose workspace was never filled (stay_loaded false) is written from its lines. Gives 0,
// or 99 after a memory failure (message written to rsa.err; the run must end with that status).
int write_rsa(const StayLines& lines, const StayWorkspace& workspace, const GroupingResult& result,
              const GeographicTable* geographic, RunCounters& counters, const RsaOutputs& outputs);

}  // namespace talven
