#pragma once
// talven-report INPUT TABLESDIR --html FILE [--csv DIR] [--csv-excel] [--rsa-fields]: runs
// talven's own reading, controls, grouping and RSA steps on INPUT, with its run files and output
// in a private temporary directory (removed at the end), and writes the month at a glance as one
// HTML page and, with --csv, the stays and their errors as CSV files.
#include <ostream>
#include <string>
#include <vector>

#include "report_collector.h"
#include "report_data.h"

namespace talven::report {

inline constexpr int usage_status = 2;

// Reads the arguments (the program name excluded). False, with the reason in `error`, when they
// do not make a command.
bool parse_arguments(const std::vector<std::string>& arguments, ReportOptions& options,
                     std::string& error);

// The figures of an execution report (talvenp.log, Latin-1, CR+LF).
LogFigures read_log_figures(const std::string& text);

// The whole tool; --help and --version answered on `out`, problems to `err`. Gives 0 after a
// complete run with its files written (or an answer written), 2 for
// wrong arguments, talven's own exit status when it ended its run early (no file is written
// then), and 1 when the temporary directory cannot be made, a file cannot be written or the
// output file does not follow the stays.
int run_report_tool(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err);

}  // namespace talven::report
