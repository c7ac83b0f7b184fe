#pragma once
// The operating system's handle of an open file, as the platform classes keep it: a file
// descriptor on POSIX systems, a HANDLE on Windows (held as void* so that no system header is
// needed here).

namespace talven::platform_detail {

#ifdef _WIN32
using NativeHandle = void*;
inline constexpr NativeHandle no_handle = nullptr;
#else
using NativeHandle = int;
inline constexpr NativeHandle no_handle = -1;
#endif

}  // namespace talven::platform_detail
