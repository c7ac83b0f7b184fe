#include "platform/text_output.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace talven {
namespace {
constexpr std::size_t buffer_size = 1 << 16;
}

TextOutput::~TextOutput() { close(); }

#ifdef _WIN32

// Windows: the file is written in binary mode; the CR+LF line ends come from write() alone.
bool TextOutput::create(const std::string& path) {
  close();
  // Opened (or created) and then emptied, as POSIX O_CREAT | O_TRUNC does: CREATE_ALWAYS would
  // refuse an existing hidden or system file. A directory does not open for writing.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  if (!SetEndOfFile(handle)) {
    CloseHandle(handle);
    return false;
  }
  handle_ = handle;
  buffer_.resize(buffer_size);
  used_ = 0;
  return true;
}

void TextOutput::write_out(const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = size < (DWORD{1} << 30) ? static_cast<DWORD>(size) : DWORD{1} << 30;
    DWORD wrote = 0;
    // A full disk or a closed pipe: the bytes are lost, the run goes on.
    if (!WriteFile(handle_, data, chunk, &wrote, nullptr) || wrote == 0) return;
    data += wrote;
    size -= wrote;
  }
}

void TextOutput::close() {
  if (handle_ == platform_detail::no_handle) return;
  flush();
  CloseHandle(handle_);
  handle_ = platform_detail::no_handle;
}

#else

bool TextOutput::create(const std::string& path) {
  close();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  handle_ = fd;
  buffer_.resize(buffer_size);
  used_ = 0;
  return true;
}

void TextOutput::write_out(const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t wrote = ::write(handle_, data + done, size - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      break;  // a full disk or a closed pipe: the bytes are lost, the run goes on
    }
    done += static_cast<std::size_t>(wrote);
  }
}

void TextOutput::close() {
  if (handle_ < 0) return;
  flush();
  ::close(handle_);
  handle_ = -1;
}

#endif

void TextOutput::put_raw(const char* data, std::size_t size) {
  while (size > 0) {
    if (used_ == buffer_.size()) {
      // The buffer is full between two flushes: only its whole lines go out, and the line being
      // written stays, so the file never ends inside a line (a run killed at that moment leaves
      // complete records). A line longer than the buffer goes out in pieces.
      const std::size_t last_end = std::string_view(buffer_.data(), used_).rfind('\n');
      const std::size_t whole = last_end == std::string_view::npos ? used_ : last_end + 1;
      write_out(buffer_.data(), whole);
      std::memmove(buffer_.data(), buffer_.data() + whole, used_ - whole);
      used_ -= whole;
    }
    std::size_t room = buffer_.size() - used_;
    std::size_t take = size < room ? size : room;
    std::memcpy(buffer_.data() + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
  }
}

void TextOutput::write_pieces(std::string_view text) {
  if (handle_ == platform_detail::no_handle || text.empty()) return;
  if (text.size() <= (buffer_.size() - used_) / 2) {
    // Room for the text even if every byte were a line end: the pieces between the line ends
    // are copied straight into the buffer, each line end stored as CR+LF.
    char* out = buffer_.data() + used_;
    const char* rest = text.data();
    const char* const end = rest + text.size();
    while (rest != end) {
      const std::size_t left = static_cast<std::size_t>(end - rest);
      const void* found = std::memchr(rest, '\n', left);
      const std::size_t piece =
          found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - rest) : left;
      std::memcpy(out, rest, piece);
      out += piece;
      rest += piece;
      if (found == nullptr) break;
      *out++ = '\r';
      *out++ = '\n';
      ++rest;
    }
    used_ = static_cast<std::size_t>(out - buffer_.data());
    return;
  }
  while (!text.empty()) {
    auto newline = text.find('\n');
    if (newline == std::string_view::npos) {
      put_raw(text.data(), text.size());
      return;
    }
    put_raw(text.data(), newline);
    put_raw("\r\n", 2);
    text.remove_prefix(newline + 1);
  }
}

void TextOutput::print(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) {
    va_end(copy);
    return;
  }
  if (static_cast<std::size_t>(length) < sizeof small) {
    va_end(copy);
    write(std::string_view(small, static_cast<std::size_t>(length)));
    return;
  }
  std::string large(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(large.data(), large.size(), format, copy);
  va_end(copy);
  write(std::string_view(large.data(), static_cast<std::size_t>(length)));
}

void TextOutput::write_through(std::string_view bytes) {
  if (handle_ == platform_detail::no_handle) return;
  if (used_ == 0) {
    write_out(bytes.data(), bytes.size());
    return;
  }
  put_raw(bytes.data(), bytes.size());
  flush();
}

void TextOutput::flush() {
  if (handle_ == platform_detail::no_handle) return;
  write_out(buffer_.data(), used_);
  used_ = 0;
}

}  // namespace talven
