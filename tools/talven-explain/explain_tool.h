#pragma once
// talven-explain INPUT TABLESDIR [--rss NUMBER]... [--errors-only] [--warnings] [--summary]
// [--json]: runs talven's own reading, controls,
// grouping and RSA steps on INPUT, with its run files and output in a private temporary
// directory (removed at the end), and prints for every stay, or for the stays named, what
// happened to it and why.
#include <atomic>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace talven::explain {

struct ExplainOptions {
  std::string input;
  std::string tables;
  std::vector<std::string> rss_numbers;  // empty: every stay
  bool errors_only = false;  // only stays not "00", rejected lines and C05 stays
  bool warnings = false;     // with errors_only: also the stays grouped with warnings only
  bool summary = false;      // one run summary instead of the stays
  bool json = false;
};

inline constexpr int usage_status = 2;

// Reads the arguments (the program name excluded). False, with the reason in `error`, when they
// do not make a command.
bool parse_arguments(const std::vector<std::string>& arguments, ExplainOptions& options,
                     std::string& error);

// True when the RSS number field of a line (7 characters) is the number a user named: equal
// once blanks around both are removed, or, when both are digits only, equal as numbers.
bool rss_matches(std::string_view field, std::string_view wanted);

inline constexpr int interrupted_status = 130;

// The whole tool: explanations to `out`, problems to `err`; "--help" or "--version" alone prints
// the usage or the version to `out` and gives 0 (1 when it cannot be written). Gives 0 after a
// complete run, 2 for wrong arguments, the grouper's own exit status when it ended its run
// early, 1 when the temporary directory cannot be made, `out` cannot be written or the output
// file does not follow the stays, and 130 when `interrupt` became true (the run then stops at
// the next stay). The temporary directory is removed in every case.
int run_explain_tool(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err, const std::atomic<bool>* interrupt = nullptr);

}  // namespace talven::explain
