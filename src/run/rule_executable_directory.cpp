// The rule of a talven run from its build tree or from the Windows zip: run files beside it.
#include "run/program_info.h"

namespace talven {

const RunDirectoryRule program_run_directory_rule = RunDirectoryRule::executable_directory;

}  // namespace talven
