#pragma once
// Windows only: the file openings that the platform classes share.
#include <string>

#include "platform/native_handle.h"

namespace talven::platform_detail {

// Opens an existing file for reading, shared with other readers and writers so that it behaves
// as an open file does on POSIX systems; no_handle when it cannot be opened or is a directory.
// With `disk_file_only`, anything but a file on disk (a console, a pipe, a device) is refused
// too.
NativeHandle open_for_reading(const std::string& path, bool disk_file_only);

// Closes a handle that open_for_reading (or CreateFile) gave; no_handle is ignored.
void close_handle(NativeHandle handle);

}  // namespace talven::platform_detail
