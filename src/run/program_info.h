#pragma once
// What talven prints about itself: `talven --help` and `talven --version`. Either one, alone on
// the command line, is answered on the standard output before any file is opened; every other
// command line is a run.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace talven {

// The run-directory rule of this talven executable, compiled into it: each executable is linked
// with one of the definitions in run/rule_*.cpp.
extern const RunDirectoryRule program_run_directory_rule;

// Where the run files go under `rule`, in words, for --help, --version and the manual.
std::string_view run_directory_rule_text(RunDirectoryRule rule);

// The text that answers `talven ARGUMENT` when ARGUMENT is "--help" or "--version" (the only
// argument); nothing for any other argument.
std::optional<std::string> program_query_answer(std::string_view argument, RunDirectoryRule rule);

// Answers `talven --help` or `talven --version` (the only argument) on `out` and gives the exit
// status: 0 once written, 1 when `out` could not take it (with a line on `err`). Nothing for
// every other command line. Written with stdio: talven has no other use for iostreams.
std::optional<int> answer_program_query(int argc, char** argv, RunDirectoryRule rule,
                                        std::FILE* out, std::FILE* err);

}  // namespace talven
