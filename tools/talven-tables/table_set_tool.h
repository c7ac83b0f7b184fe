#pragma once
// The table-set tool: build a binary set from its text, dump a binary set as text, check a set.
#include <ostream>
#include <span>
#include <string>

#include "file_set.h"

namespace talven::tables_tool {

// "build SOURCE_DIR OUT_DIR", "dump TABLES_DIR OUT_DIR", "check TABLES_DIR", "--help" (or "-h")
// or "--version". Gives the exit status: 0 done (all checks hold, or the help or version
// printed), 1 mistakes found (a check does not hold, or the help or version could not be
// written), 2 bad usage.
int run_table_tool(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

// Writes the built files as one set (write_file_set with `steps`): a failure leaves the old set.
int build_table_set(const std::string& source_dir, const std::string& out_dir, std::ostream& out,
                    std::ostream& err, const FileSetSteps& steps = real_file_steps());
int dump_table_set(const std::string& tables_dir, const std::string& out_dir, std::ostream& out,
                   std::ostream& err);
int check_table_set(const std::string& tables_dir, std::ostream& out);

}  // namespace talven::tables_tool
