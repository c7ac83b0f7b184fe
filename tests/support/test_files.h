#pragma once
// Files for tests: a fresh directory per test, and whole-file reads and writes of exact bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talven::test {

// A new empty directory, removed with its content when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(std::string_view name) const;

 private:
  std::string path_;
};

void write_file(const std::string& path, std::string_view bytes);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
// The exact bytes of a file; empty when it does not exist.
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// Runs a program with arguments and extra environment entries ("NAME=value"), waits for it and
// gives its exit status (or -1 when it could not be started, 128 + n when killed by signal n).
// On Windows a program named without extension that does not exist is started as name.exe.
// When `output_path` is given, the program's standard output goes to that file (created or
// emptied).
int run_program(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {},
                const std::string& output_path = {});

// run_program, with the standard error of the program kept: its status and the bytes it wrote
// there.
struct ProgramResult {
  int status = -1;
  std::string standard_error;
};
ProgramResult run_program_keeping_errors(const std::string& program,
                                         const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& environment = {});

}  // namespace talven::test

#ifdef _WIN32
// Windows has no setenv and unsetenv: these change a variable for the C runtime (getenv) and
// for the programs that the test starts, as they do on POSIX systems.
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
#endif
