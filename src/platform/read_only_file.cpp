#include "platform/read_only_file.h"

#ifdef _WIN32
#include "platform/windows_api.h"

#include "platform/win32_file.h"
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <utility>

namespace talven {

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept { *this = std::move(other); }

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, platform_detail::no_handle);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    fallback_ = std::move(other.fallback_);
    data_ = mapped_ ? std::exchange(other.data_, nullptr)
                    : reinterpret_cast<const uint8_t*>(fallback_.data());
    other.data_ = nullptr;
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() { close(); }

#ifdef _WIN32

// Windows: the content is read once, with positioned reads, when the file is opened. A mapping
// would lock the file against being emptied or rewritten by others while it is open, which
// POSIX systems allow; the file itself stays open (and shared) until close().
bool ReadOnlyFile::open(const std::string& path) {
  close();
  HANDLE handle = platform_detail::open_for_reading(path, true);
  if (handle == platform_detail::no_handle) return false;
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(handle, &length) || length.QuadPart < 0) {
    CloseHandle(handle);
    return false;
  }
  fallback_.resize(static_cast<std::size_t>(length.QuadPart));
  std::size_t done = 0;
  while (done < fallback_.size()) {
    const std::size_t left = fallback_.size() - done;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(done) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(done) >> 32);
    const DWORD wanted = left < (DWORD{1} << 30) ? static_cast<DWORD>(left) : DWORD{1} << 30;
    DWORD got = 0;
    if (!ReadFile(handle, fallback_.data() + done, wanted, &got, &at) || got == 0) break;
    done += got;
  }
  if (done == 0 && !fallback_.empty()) {
    // Not readable at all: it does not count as open.
    CloseHandle(handle);
    fallback_.clear();
    return false;
  }
  // A file that shrank while it was read holds what could be read.
  fallback_.resize(done);
  size_ = done;
  data_ = reinterpret_cast<const uint8_t*>(fallback_.data());
  handle_ = handle;
  return true;
}

void ReadOnlyFile::close() {
  platform_detail::close_handle(handle_);
  handle_ = platform_detail::no_handle;
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
  fallback_.clear();
}

#else

bool ReadOnlyFile::open(const std::string& path) {
  close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  size_ = static_cast<uint64_t>(info.st_size);
  if (size_ > 0) {
    void* map = mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      data_ = static_cast<const uint8_t*>(map);
      mapped_ = true;
    } else {
      // Not mappable: read it once (the file must still be readable to count as open).
      fallback_.resize(static_cast<std::size_t>(size_));
      std::size_t done = 0;
      while (done < fallback_.size()) {
        ssize_t got = ::pread(fd, fallback_.data() + done, fallback_.size() - done,
                              static_cast<off_t>(done));
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
      }
      if (done == 0) {
        ::close(fd);
        fallback_.clear();
        size_ = 0;
        return false;
      }
      fallback_.resize(done);
      size_ = done;
      data_ = reinterpret_cast<const uint8_t*>(fallback_.data());
    }
  } else {
    // An empty file (or a directory-like object of size 0) must still be readable.
    char probe;
    if (::read(fd, &probe, 0) < 0) {
      ::close(fd);
      return false;
    }
  }
  handle_ = fd;
  return true;
}

void ReadOnlyFile::close() {
  if (mapped_ && data_ != nullptr) munmap(const_cast<uint8_t*>(data_), static_cast<std::size_t>(size_));
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
  fallback_.clear();
}

#endif

void ReadOnlyFile::read_at(uint64_t offset, std::span<uint8_t> out) const {
  std::size_t available = 0;
  if (offset < size_) available = static_cast<std::size_t>(std::min<uint64_t>(out.size(), size_ - offset));
  if (available > 0) std::memcpy(out.data(), data_ + offset, available);
  if (available < out.size()) std::memset(out.data() + available, 0, out.size() - available);
}

}  // namespace talven
