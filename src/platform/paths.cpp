/*
 * Works out the directory for run files, trying each source in turn until one gives a non-empty
 * result. The directories it returns end with a separator, so a file name can be appended
 * directly.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace talven {
namespace {

std::string parent_directory(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(path.substr(0, slash + 1));
}

std::string executable_path() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    // readlink cuts a long path without an error and adds no terminator. A completely filled
    // buffer may therefore hold a cut path, and the call is repeated with double the size.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string directory_prefix(std::string_view directory) {
  std::string result(directory);
  if (!result.empty() && result.back() != path_separator) result.push_back(path_separator);
  return result;
}

std::string run_directory(RunDirectoryRule rule, const char* argv0) {
  if (const char* forced = std::getenv("TALVEN_RUN_DIR"); forced != nullptr && *forced != '\0') {
    return directory_prefix(forced);
  }
  if (rule == RunDirectoryRule::working_directory) return "./";
  if (std::string exe = parent_directory(executable_path()); !exe.empty()) return exe;
  if (argv0 != nullptr) {
    // An argv0 without a slash has no directory part and falls through to "./".
    if (std::string dir = parent_directory(argv0); !dir.empty()) return dir;
  }
  return "./";
}

}  // namespace talven
