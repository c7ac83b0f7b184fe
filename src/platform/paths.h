#pragma once
// Where the run files go and how directory paths are joined with file names.
#include <string>
#include <string_view>

namespace talven {

// The path separator that the platform appends to a directory. On Windows a directory that
// already ends with '/' is accepted as it is, as one ending with '\\' is.
#ifdef _WIN32
inline constexpr char path_separator = '\\';
#else
inline constexpr char path_separator = '/';
#endif

// Where an executable puts its run files when TALVEN_RUN_DIR is not set. Each talven executable
// is linked with one rule; nothing is guessed at run time.
enum class RunDirectoryRule {
  // A talven run from its build tree or from the Windows zip: the run files go beside it.
  executable_directory,
  // An installed talven: an install directory is shared and not writable by its users, so the
  // run files go to the current working directory.
  working_directory,
};

// The run directory, ending with a separator: TALVEN_RUN_DIR when set and not empty. Otherwise,
// under `executable_directory`, the directory of the running executable, else the directory part
// of `argv0`, else the current directory; under `working_directory`, the current directory. The
// current directory is "./" (on Windows ".\\").
std::string run_directory(RunDirectoryRule rule, const char* argv0);

// A directory argument made ready for appending file names: empty stays empty (bare file names,
// the current directory); otherwise one separator is appended unless it already ends with one.
std::string directory_prefix(std::string_view directory);

}  // namespace talven
