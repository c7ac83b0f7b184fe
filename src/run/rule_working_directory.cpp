// The rule of an installed talven: run files in the current working directory.
#include "run/program_info.h"

namespace talven {

const RunDirectoryRule program_run_directory_rule = RunDirectoryRule::working_directory;

}  // namespace talven
