// Windows side of the run directory and of directory paths: '\' is the separator, '/' is
// accepted wherever a separator may stand, and a path may begin with a drive ("C:").
#include "platform/paths.h"

#include "platform/windows_api.h"

#include <cstdlib>
#include <vector>

namespace talven {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Drive and directory of a path, as they stand: everything up to its last separator, or the
// drive alone ("C:talven.exe" gives "C:"); empty when the path has neither.
std::string drive_and_directory(std::string_view path) {
  auto last = path.find_last_of("\\/");
  if (last != std::string_view::npos) return std::string(path.substr(0, last + 1));
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  return {};
}

std::string executable_path() {
  std::vector<char> buffer(MAX_PATH);
  while (buffer.size() <= 65536) {
    const DWORD length =
        GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A path that fills the buffer may have been cut: try again with more room.
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
  return {};
}

}  // namespace

std::string directory_prefix(std::string_view directory) {
  std::string result(directory);
  if (!result.empty() && !is_separator(result.back())) result.push_back(path_separator);
  return result;
}

std::string run_directory(RunDirectoryRule rule, const char* argv0) {
  if (const char* forced = std::getenv("TALVEN_RUN_DIR"); forced != nullptr && *forced != '\0') {
    return directory_prefix(forced);
  }
  if (rule == RunDirectoryRule::working_directory) return ".\\";
  if (std::string exe = drive_and_directory(executable_path()); !exe.empty()) return exe;
  if (argv0 != nullptr) {
    if (std::string dir = drive_and_directory(argv0); !dir.empty()) return dir;
  }
  return ".\\";
}

}  // namespace talven
