/*
 * Sets up a directory with run/ and a copy of four tables, starts programs inside it, and reads
 * back or compares the files they leave. Both ways of starting talven hold a scoped guard on the
 * working directory, so relative arguments resolve in the run's directory until the program has
 * ended. They also pass TALVEN_RUN_DIR and TALVEN_NOW. The working directory belongs to the whole
 * process, so runs must not overlap on several threads.
 */
#include "e2e_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace talven::e2e {
namespace {

// Changes the working directory for the lifetime of the object: the started program inherits
// it, and the test's own working directory is given back afterwards.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~WorkingDirectory() {
    // The error_code overload keeps a failed restore from throwing, since an exception leaving a
    // destructor ends the process.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

std::string printable(std::string_view line) {
  std::string shown;
  for (unsigned char c : line) {
    // The backslash is escaped too, so that the four characters \x0D in a file, shown as \x5Cx0D,
    // are not mistaken for a CR byte.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown.push_back(static_cast<char>(c));
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      shown += escape;
    }
  }
  return shown;
}

}  // namespace

RunDirectory::RunDirectory() {
  std::filesystem::create_directory(dir_.file("run"));
  std::filesystem::create_directory(dir_.file("tables"));
  for (const char* name : {"arbredec.tab", "diag10cr.tab", "actecara.tab", "codegeog.tab"}) {
    std::filesystem::copy_file(std::string(DEMO_TABLES_DIR) + "/" + name, tables(name));
  }
}

std::string RunDirectory::run_file(std::string_view name) const {
  return test::read_file(dir_.file("run/" + std::string(name)));
}

bool RunDirectory::has_run_file(std::string_view name) const {
  return test::file_exists(dir_.file("run/" + std::string(name)));
}

int RunDirectory::run(const std::vector<std::string>& arguments) const {
  WorkingDirectory here(dir_.path());
  return test::run_program(
      TALVEN_EXECUTABLE, arguments,
      {"TALVEN_RUN_DIR=" + dir_.file("run"), "TALVEN_NOW=" + std::string(fixed_now)});
}

test::ProgramResult RunDirectory::run_program(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& environment,
                                             const std::string& program) const {
  WorkingDirectory here(dir_.path());
  std::vector<std::string> all = {"TALVEN_RUN_DIR=" + dir_.file("run"),
                                  "TALVEN_NOW=" + std::string(fixed_now)};
  all.insert(all.end(), environment.begin(), environment.end());
  return test::run_program_keeping_errors(program, arguments, all);
}

// No WorkingDirectory is held here, so a relative source_dir resolves against the test's own
// directory.
bool RunDirectory::build_tables(const std::string& source_dir) const {
  return test::run_program(TALVEN_TABLES_TOOL, {"build", source_dir, dir_.file("tables")}) == 0;
}

// "a\r\n\r\nb" gives "a", "" and "b"; a final CR+LF adds no empty line, and a lone CR or LF stays
// inside its line.
std::vector<std::string> crlf_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(pos));
      break;
    }
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

void expect_same_bytes(std::string_view name, const std::string& expected,
                       const std::string& actual) {
  if (expected == actual) return;
  // Lines split on LF alone, so that a missing or extra CR shows in the escaped text.
  auto split = [](const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      // Each piece keeps its LF, so a last line without one differs from the same line with it.
      end = end == std::string::npos ? text.size() : end + 1;
      lines.push_back(text.substr(pos, end - pos));
      pos = end;
    }
    return lines;
  };
  const auto want = split(expected);
  const auto got = split(actual);
  std::size_t line = 0;
  while (line < want.size() && line < got.size() && want[line] == got[line]) ++line;
  ADD_FAILURE() << name << " differs from line " << line + 1 << " on (" << want.size()
                << " lines expected, " << got.size() << " written)\n  expected: "
                << (line < want.size() ? printable(want[line]) : "(end of file)")
                << "\n  written:  " << (line < got.size() ? printable(got[line]) : "(end of file)");
}

}  // namespace talven::e2e
