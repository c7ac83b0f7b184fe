#include "platform/line_reader.h"

#ifdef _WIN32
#include "platform/windows_api.h"

#include "platform/win32_file.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstring>

namespace talven {
namespace {
constexpr char ctrl_z = 0x1A;
}  // namespace

LineReader::~LineReader() { close(); }

#ifdef _WIN32

// Windows: the file is read in binary mode (no system text mode); the line ends and Ctrl-Z are
// dealt with by read_line and fill, as on every platform.
bool LineReader::open(const std::string& path) {
  close();
  platform_detail::NativeHandle handle = platform_detail::open_for_reading(path, false);
  if (handle == platform_detail::no_handle) return false;
  handle_ = handle;
  buffer_.resize(buffer_size);
  begin_ = end_ = 0;
  hold_ = no_hold;
  ended_ = false;
  return true;
}

void LineReader::close() {
  platform_detail::close_handle(handle_);
  handle_ = platform_detail::no_handle;
  begin_ = end_ = 0;
  ended_ = true;
}

std::ptrdiff_t LineReader::read_some(char* data, std::size_t size) {
  const DWORD wanted = size < (DWORD{1} << 30) ? static_cast<DWORD>(size) : DWORD{1} << 30;
  DWORD got = 0;
  if (!ReadFile(handle_, data, wanted, &got, nullptr)) {
    // The writer of a pipe has gone: that is the end of the input, not a failure.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

#else

bool LineReader::open(const std::string& path) {
  close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  char probe;
  if (::read(fd, &probe, 0) < 0) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  buffer_.resize(buffer_size);
  begin_ = end_ = 0;
  hold_ = no_hold;
  ended_ = false;
  return true;
}

void LineReader::close() {
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
  begin_ = end_ = 0;
  ended_ = true;
}

std::ptrdiff_t LineReader::read_some(char* data, std::size_t size) {
  for (;;) {
    ssize_t got = ::read(handle_, data, size);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

#endif

void LineReader::forget_move() {
  moved_from_ = moved_to_ = nullptr;
  if (!retired_.empty()) std::vector<char>().swap(retired_);
}

bool LineReader::fill() {
  if (ended_ || handle_ == platform_detail::no_handle) return false;
  // Keep the line being read and the held bytes before it, at the front.
  const std::size_t keep = hold_ < begin_ ? hold_ : begin_;
  const std::size_t kept = end_ - keep;
  const char* held = hold_ == no_hold ? nullptr : buffer_.data() + hold_;
  if (kept == buffer_.size()) {
    // Nothing read may be dropped: a buffer twice as large takes what is kept. The one that
    // held the views before this reading call stays until the next, for relocated().
    std::vector<char> larger(buffer_.size() * 2);
    std::memcpy(larger.data(), buffer_.data() + keep, kept);
    if (held != nullptr && retired_.empty()) retired_.swap(buffer_);
    buffer_.swap(larger);
  } else if (keep > 0) {
    std::memmove(buffer_.data(), buffer_.data() + keep, kept);
  } else {
    held = nullptr;  // nothing moved
  }
  if (held != nullptr) {
    if (moved_from_ == nullptr) moved_from_ = held;
    moved_to_ = buffer_.data() + (hold_ - keep);
  }
  if (hold_ != no_hold) hold_ -= keep;
  begin_ -= keep;
  end_ = kept;
  std::ptrdiff_t got = read_some(buffer_.data() + end_, buffer_.size() - end_);
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  // Ctrl-Z ends the input: drop it and everything after it.
  if (void* z = std::memchr(buffer_.data() + end_, ctrl_z, static_cast<std::size_t>(got))) {
    end_ = static_cast<std::size_t>(static_cast<char*>(z) - buffer_.data());
    ended_ = true;
    return true;
  }
  end_ += static_cast<std::size_t>(got);
  return true;
}

}  // namespace talven
