// Windows side of file identities: the volume serial number and the file index that the system
// gives for an open handle.
#include <filesystem>
#include <system_error>

#include "platform/file_identity.h"
#include "platform/windows_api.h"

namespace talven {
namespace {

// Opens `path` without reading or writing it, only to ask for its identity; directories too.
HANDLE open_for_identity(const std::string& path) {
  // Access 0 asks for attributes only, and full sharing avoids conflicts with handles already open
  // on the file. CreateFile opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
  return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Closes the handle whether or not the query succeeds, so the caller must not use it afterwards.
bool described(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  const bool ok = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return ok;
}

std::uint64_t file_index(const BY_HANDLE_FILE_INFORMATION& info) {
  // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
  // and low 2 give 4294967298.
  return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}

// Changes ASCII letters only; other bytes stay as they are.
std::string lower_case(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

FileIdentity by_path(const std::string& path) {
  FileIdentity identity;
  identity.kind = FileIdentity::Kind::by_path;
  std::error_code ignored;
  identity.name =
      lower_case(std::filesystem::absolute(path, ignored).lexically_normal().string());
  if (identity.name.empty()) identity.name = lower_case(path);
  return identity;
}

}  // namespace

FileIdentity identify_file(const std::string& path) {
  FileIdentity identity;
  BY_HANDLE_FILE_INFORMATION info{};
  HANDLE handle = open_for_identity(path);
  if (handle != INVALID_HANDLE_VALUE) {
    // Asked before described(), which closes the handle.
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    if (!described(handle, info) || !disk) return by_path(path);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return identity;
    identity.kind = FileIdentity::Kind::regular;
    identity.device = info.dwVolumeSerialNumber;
    identity.index = file_index(info);
    return identity;
  }
  const DWORD code = GetLastError();
  // This code means that only the last component is missing. A missing directory gives
  // ERROR_PATH_NOT_FOUND instead, and the path text then serves as the identity.
  if (code != ERROR_FILE_NOT_FOUND) return by_path(path);
  const std::size_t last = path.find_last_of("\\/");
  std::string directory;
  std::string name;
  if (last != std::string::npos) {
    directory = path.substr(0, last + 1);
    name = path.substr(last + 1);
  } else if (path.size() >= 2 && path[1] == ':') {
    // A drive letter without a separator names that drive's current directory: "C:out.txt" splits
    // into "C:" and "out.txt".
    directory = path.substr(0, 2);
    name = path.substr(2);
  } else {
    directory = ".";
    name = path;
  }
  if (name.empty()) return by_path(path);
  HANDLE parent = open_for_identity(directory);
  // The order matters: described() runs only on an open handle and closes it, so no exit below has
  // to.
  if (parent == INVALID_HANDLE_VALUE || !described(parent, info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return by_path(path);
  }
  identity.kind = FileIdentity::Kind::absent;
  identity.device = info.dwVolumeSerialNumber;
  identity.index = file_index(info);
  // same_file compares names exactly, so lowering them here makes "Out.txt" and "OUT.TXT" one file
  // to come.
  identity.name = lower_case(name);
  return identity;
}

}  // namespace talven
