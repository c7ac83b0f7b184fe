#pragma once
// Runs of the real talven executable for the end-to-end tests: a fresh directory per run with
// its own copy of the demo table set, and exact comparisons of the files that a run leaves.
#include <string>
#include <string_view>
#include <vector>

#include "support/test_files.h"

namespace talven::e2e {

// The processing date of every end-to-end run.
inline constexpr std::string_view fixed_now = "2026-07-03 09:05";

// A directory for one run. The run files go to run/, the tables are read from tables/ (a copy
// of the demo table set, which a test may change), and talven is started in this directory
// with relative paths ("input.rss output.rsa tables/" by default), so that the paths that it
// prints in its reports are the same on every machine.
class RunDirectory {
 public:
  RunDirectory();

  // path() + "/" + name.
  std::string file(std::string_view name) const { return dir_.file(name); }
  std::string tables(std::string_view name) const {
    return dir_.file("tables/" + std::string(name));
  }
  // The bytes of a run file (rsa.err, talvenp.log, rsa.res, diffghm.rsa); empty when absent.
  std::string run_file(std::string_view name) const;
  bool has_run_file(std::string_view name) const;

  // Starts talven in this directory and gives its exit status.
  int run(const std::vector<std::string>& arguments = {"input.rss", "output.rsa", "tables/"}) const;
  // Starts `program` (talven by default) in this directory, with `environment` over the run's
  // own (TALVEN_RUN_DIR, TALVEN_NOW), and gives its status and its standard error.
  test::ProgramResult run_program(const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment = {},
                                  const std::string& program = TALVEN_EXECUTABLE) const;
  const std::string& path() const { return dir_.path(); }

  // Rebuilds tables/ from a text source directory with the table-set tool; true on success.
  bool build_tables(const std::string& source_dir) const;

 private:
  test::TempDir dir_;
};

// The lines of a text, each without its CR+LF; a text that does not end with CR+LF has a last
// line of its own (without line end).
std::vector<std::string> crlf_lines(std::string_view text);

// Compares two files' bytes; on a difference, the message names the first line that differs
// and shows both lines with every byte outside printable ASCII escaped.
void expect_same_bytes(std::string_view name, const std::string& expected,
                       const std::string& actual);

}  // namespace talven::e2e
