#include "platform/win32_file.h"

#include "platform/windows_api.h"

namespace talven::platform_detail {

NativeHandle open_for_reading(const std::string& path, bool disk_file_only) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open; its attributes are checked
  // as well, so that a file system that lets it through still refuses it.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return no_handle;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool described = GetFileInformationByHandle(handle, &info) != 0;
  const bool directory = described && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool on_disk = described && GetFileType(handle) == FILE_TYPE_DISK;
  if (directory || (disk_file_only && !on_disk)) {
    CloseHandle(handle);
    return no_handle;
  }
  return handle;
}

void close_handle(NativeHandle handle) {
  if (handle != no_handle) CloseHandle(handle);
}

}  // namespace talven::platform_detail
