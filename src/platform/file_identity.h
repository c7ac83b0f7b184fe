#pragma once
// Whether two paths name the same file on disk, whatever the paths look like: "..", symbolic
// links and hard links lead to the same identity. A file that does not exist yet is known by
// its directory's identity and its name, so that two paths that would create it are the same.
#include <cstdint>
#include <string>

namespace talven {

struct FileIdentity {
  enum class Kind {
    regular,      // an existing regular file: device (volume) and file index
    absent,       // no such file yet: its directory's device and index, and its name
    by_path,      // neither it nor its directory can be looked at: its path, made absolute
    not_a_file,   // a directory, a device, a pipe: never the same file as another path
  };
  Kind kind = Kind::not_a_file;
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  std::string name;  // absent: the file name (on Windows in lower case); by_path: the path
};

FileIdentity identify_file(const std::string& path);

// True when both name one file: the same regular file, or the same file yet to be created.
bool same_file(const FileIdentity& a, const FileIdentity& b);

}  // namespace talven
