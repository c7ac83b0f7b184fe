#include "platform/text_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace talven {
namespace {
constexpr std::size_t buffer_size = 1 << 16;
}

TextOutput::~TextOutput() { close(); }

bool TextOutput::create(const std::string& path) {
  close();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  fd_ = fd;
  buffer_.resize(buffer_size);
  used_ = 0;
  return true;
}

void TextOutput::put_raw(const char* data, std::size_t size) {
  while (size > 0) {
    if (used_ == buffer_.size()) flush();
    std::size_t room = buffer_.size() - used_;
    std::size_t take = size < room ? size : room;
    std::memcpy(buffer_.data() + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
  }
}

void TextOutput::write(std::string_view text) {
  if (fd_ < 0) return;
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

void TextOutput::flush() {
  if (fd_ < 0) return;
  std::size_t done = 0;
  while (done < used_) {
    ssize_t wrote = ::write(fd_, buffer_.data() + done, used_ - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      break;  // a full disk or a closed pipe: the bytes are lost, the run goes on
    }
    done += static_cast<std::size_t>(wrote);
  }
  used_ = 0;
}

void TextOutput::close() {
  if (fd_ < 0) return;
  flush();
  ::close(fd_);
  fd_ = -1;
}

}  // namespace talven
