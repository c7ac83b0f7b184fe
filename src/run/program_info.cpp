#include "run/program_info.h"

#include <string>

#include "talven/version.h"

namespace talven {
namespace {

void write_help(RunDirectoryRule rule, std::ostream& out) {
  out << "Usage: talven INPUT OUTPUT TABLESDIR\n"
         "       talven --help | --version\n"
         "\n"
         "Groups every stay of INPUT with the grouping tables of TABLESDIR and writes one\n"
         "anonymised RSA record per stay to OUTPUT.\n"
         "\n"
         "  INPUT      the RSS file: a header line, then one RUM per line (A04, A05, B04, B05)\n"
         "  OUTPUT     the RSA file to write (created or emptied)\n"
         "  TABLESDIR  the directory of arbredec.tab, diag10cr.tab, actecara.tab and,\n"
         "             optionally, codegeog.tab\n"
         "\n"
         "The run files rsa.err, talvenp.log, rsa.res and diffghm.rsa go to "
      << run_directory_rule_text(rule)
      << ".\n"
         "TALVEN_NOW=\"YYYY-MM-DD HH:MM\" replaces the clock, for reproducible runs.\n"
         "During a run talven prints nothing here: its messages go to the run files and the\n"
         "outcome is the exit status (see talven(1) or the README).\n";
}

}  // namespace

std::string_view run_directory_rule_text(RunDirectoryRule rule) {
  switch (rule) {
    case RunDirectoryRule::working_directory:
      return "TALVEN_RUN_DIR when it is set, else the current working directory";
    case RunDirectoryRule::executable_directory:
      break;
  }
  return "TALVEN_RUN_DIR when it is set, else the directory of this executable";
}

std::optional<int> answer_program_query(int argc, char** argv, RunDirectoryRule rule,
                                        std::ostream& out, std::ostream& err) {
  if (argc != 2 || argv[1] == nullptr) return std::nullopt;
  const std::string_view argument = argv[1];
  if (argument == "--help") {
    write_help(rule, out);
  } else if (argument == "--version") {
    out << version_line("talven");
    out << "Run files: " << run_directory_rule_text(rule) << ".\n";
  } else {
    return std::nullopt;
  }
  out.flush();
  if (out) return 0;
  err << "talven: " << argument.substr(2) << ": the standard output cannot be written\n";
  return 1;
}

}  // namespace talven
