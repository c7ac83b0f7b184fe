#include <cstdio>

#include "run/program_info.h"
#include "run/run.h"
#include "run/stay_dispatch.h"

int main(int argc, char** argv) {
  const talven::RunDirectoryRule rule = talven::program_run_directory_rule;
  // --help and --version are answered before any file is opened or created.
  if (auto status = talven::answer_program_query(argc, argv, rule, stdout, stderr)) {
    return *status;
  }
  talven::GroupingStayHandler handler;
  return talven::talven_program(argc, argv, handler, rule);
}
