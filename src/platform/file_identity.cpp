/*
 * Builds a file's identity from stat, which follows symbolic links, so different spellings of one
 * file give the same device and inode. When the file is missing, its directory is looked up
 * instead, and the path text is the last resort.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace talven {
namespace {

FileIdentity by_path(const std::string& path) {
  FileIdentity identity;
  identity.kind = FileIdentity::Kind::by_path;
  std::error_code ignored;
  identity.name = std::filesystem::absolute(path, ignored).lexically_normal().string();
  if (identity.name.empty()) identity.name = path;
  return identity;
}

}  // namespace

FileIdentity identify_file(const std::string& path) {
  FileIdentity identity;
  struct stat status{};
  if (::stat(path.c_str(), &status) == 0) {
    // Leaves the default kind, not_a_file, which same_file never matches.
    if (!S_ISREG(status.st_mode)) return identity;
    identity.kind = FileIdentity::Kind::regular;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.index = static_cast<std::uint64_t>(status.st_ino);
    return identity;
  }
  if (errno != ENOENT) return by_path(path);
  // Not there yet: the directory that would hold it, and its name.
  const std::size_t slash = path.rfind('/');
  // The slash stays in the directory part, so "/x" splits into "/" and "x" rather than an empty
  // directory.
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || ::stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return by_path(path);
  }
  identity.kind = FileIdentity::Kind::absent;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.index = static_cast<std::uint64_t>(status.st_ino);
  identity.name = name;
  return identity;
}

}  // namespace talven
