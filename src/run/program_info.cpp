/*
 * Answers a lone --help or --version with a text and an exit status. answer_program_query has
 * program_query_answer build the whole text in memory, then writes it to the stream it was given.
 * An empty optional from either means the command line is no query, and main goes on to a run.
 */
#include "run/program_info.h"

#include "talven/version.h"

namespace talven {
namespace {

std::string help_text(RunDirectoryRule rule) {
  std::string text =
      "Usage: talven INPUT OUTPUT TABLESDIR\n"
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
      "The run files rsa.err, talvenp.log, rsa.res and diffghm.rsa go to\n"
      "  ";
  text += run_directory_rule_text(rule);
  text +=
      ".\n"
      "TALVEN_NOW=\"YYYY-MM-DD HH:MM\" replaces the clock, for reproducible runs.\n"
      "During a run talven prints nothing here: its messages go to the run files and the\n"
      "outcome is the exit status (see talven(1) or the README).\n";
  return text;
}

}  // namespace

std::string_view run_directory_rule_text(RunDirectoryRule rule) {
  switch (rule) {
    case RunDirectoryRule::working_directory:
      return "TALVEN_RUN_DIR when it is set, else the current working directory";
    // Goes to the return below the switch, so that every path gives a text.
    case RunDirectoryRule::executable_directory:
      break;
  }
  return "TALVEN_RUN_DIR when it is set, else the directory of this executable";
}

std::optional<std::string> program_query_answer(std::string_view argument, RunDirectoryRule rule) {
  if (argument == "--help") return help_text(rule);
  if (argument == "--version") {
    return version_line("talven") + "Run files: " + std::string(run_directory_rule_text(rule)) +
           ".\n";
  }
  return std::nullopt;
}

std::optional<int> answer_program_query(int argc, char** argv, RunDirectoryRule rule,
                                        std::FILE* out, std::FILE* err) {
  // argc counts the program's name, so "talven --help x" has 3 and is a run. The null test must
  // come before argv[1] is turned into a string_view.
  if (argc != 2 || argv[1] == nullptr) return std::nullopt;
  const std::optional<std::string> answer = program_query_answer(argv[1], rule);
  if (!answer) return std::nullopt;
  const bool written = std::fwrite(answer->data(), 1, answer->size(), out) == answer->size();
  // fwrite may leave the text in the stdio buffer, so a full disk can show only at the flush,
  // which stands first to run even after a short write.
  if (std::fflush(out) == 0 && written && !std::ferror(out)) return 0;
  std::fprintf(err, "talven: %s: the standard output cannot be written\n", argv[1]);
  return 1;
}

}  // namespace talven
