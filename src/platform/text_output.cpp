#include "platform/text_output.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif
#ifdef __linux__
#include <sys/syscall.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace talven {
namespace {
constexpr std::size_t buffer_size = 1 << 16;

#ifndef _WIN32
// write(2). On Linux it is called without the C library's wrapper, which in a process with a
// second thread (the writer thread) turns thread cancellation on and off around every call: a
// few percent of the time of a write of one record, and talven cancels no thread.
inline ssize_t raw_write(int fd, const char* data, std::size_t size) {
#ifdef __linux__
  return ::syscall(SYS_write, fd, data, size);
#else
  return ::write(fd, data, size);
#endif
}
#endif

// The last line end among `size` bytes, or nullptr.
const void* last_line_end(const char* data, std::size_t size) {
  const std::size_t at = std::string_view(data, size).rfind('\n');
  return at == std::string_view::npos ? nullptr : data + at;
}

// How many bytes from `data` to just after the line end at `last`.
std::uint64_t line_end_offset(const char* data, const void* last) {
  return static_cast<std::uint64_t>(static_cast<const char*>(last) - data) + 1;
}

std::optional<platform_detail::WriteFault>& write_fault() {
  static std::optional<platform_detail::WriteFault> fault;
  return fault;
}

std::string_view file_name_of(std::string_view path) {
  const std::size_t last = path.find_last_of(
#ifdef _WIN32
      "\\/"
#else
      "/"
#endif
  );
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

#ifdef _WIN32
// The system's text for an error code, without its line end and final period.
std::string system_reason(unsigned long code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length > 0 && text != nullptr ? std::string(text, length) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() &&
         (reason.back() == '\r' || reason.back() == '\n' || reason.back() == '.' ||
          reason.back() == ' ')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "erreur syst\350me " + std::to_string(code);
  return reason;
}
#else
std::string system_reason(unsigned long code) { return std::strerror(static_cast<int>(code)); }
#endif

}  // namespace

void platform_detail::set_write_fault(std::optional<WriteFault> fault) {
  write_fault() = std::move(fault);
}

TextOutput::~TextOutput() { close(); }

bool TextOutput::seam_takes(std::size_t& size) {
  if (fault_budget_ == 0) return false;
  if (size > fault_budget_) size = static_cast<std::size_t>(fault_budget_);
  fault_budget_ -= size;
  return true;
}

void TextOutput::opened(platform_detail::NativeHandle handle) {
  handle_ = handle;
  buffer_.resize(buffer_size);
  used_ = 0;
  written_ = 0;
  whole_end_ = 0;
  const auto& fault = write_fault();
  fault_armed_ = fault.has_value() && fault->file_name == file_name_of(path_);
  fault_budget_ = fault_armed_ ? fault->accepted_bytes : 0;
  fault_at_close_ = fault_armed_ && fault->fail_at_close;
}

#ifdef _WIN32

// Windows: the file is written in binary mode; the CR+LF line ends come from write() alone.
TextOutput::CreateStatus TextOutput::create(const std::string& path, Lock lock) {
  close();
  path_ = path;
  reason_.clear();
  failed_ = false;
  // Opened (or created) and then emptied, as POSIX O_CREAT | O_TRUNC does: CREATE_ALWAYS would
  // refuse an existing hidden or system file. A directory does not open for writing.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason_ = system_reason(GetLastError());
    return CreateStatus::failed;
  }
  regular_ = GetFileType(handle) == FILE_TYPE_DISK;
  if (lock == Lock::exclusive && regular_) {
    // One byte far beyond any end of file is locked: the lock keeps a second run out without
    // standing in the way of anyone reading or writing the file's bytes.
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFE;
    at.OffsetHigh = 0x7FFFFFFF;
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      const DWORD code = GetLastError();
      CloseHandle(handle);
      if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return CreateStatus::locked;
      reason_ = system_reason(code);
      return CreateStatus::failed;
    }
  }
  // Only a file that holds bytes is cut, as on POSIX systems.
  LARGE_INTEGER size{};
  if (regular_ && GetFileSizeEx(handle, &size) && size.QuadPart > 0 && !SetEndOfFile(handle)) {
    reason_ = system_reason(GetLastError());
    CloseHandle(handle);
    return CreateStatus::failed;
  }
  opened(handle);
  return CreateStatus::created;
}

inline long long TextOutput::system_write(const char* data, std::size_t size) {
  if (fault_armed_ && !seam_takes(size)) [[unlikely]] {
    error_code_ = ERROR_DISK_FULL;
    return -1;
  }
  const DWORD chunk = size < (DWORD{1} << 30) ? static_cast<DWORD>(size) : DWORD{1} << 30;
  DWORD wrote = 0;
  if (!WriteFile(handle_, data, chunk, &wrote, nullptr)) [[unlikely]] {
    error_code_ = GetLastError();
    return -1;
  }
  if (wrote == 0) [[unlikely]] {
    error_code_ = ERROR_DISK_FULL;
    return -1;
  }
  return wrote;
}

bool TextOutput::system_close() {
  const bool closed = CloseHandle(handle_) != 0;
  const DWORD code = closed ? ERROR_SUCCESS : GetLastError();
  handle_ = platform_detail::no_handle;
  if (fault_at_close_) [[unlikely]] {
    reason_ = system_reason(ERROR_IO_DEVICE);
    return false;
  }
  if (!closed) reason_ = system_reason(code);
  return closed;
}

void TextOutput::cut_to(std::uint64_t size) {
  if (!regular_) return;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  if (SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN)) SetEndOfFile(handle_);
}

#else

TextOutput::CreateStatus TextOutput::create(const std::string& path, Lock lock) {
  close();
  path_ = path;
  reason_.clear();
  failed_ = false;
  // Not emptied at the opening: the lock comes first, so that a file that another run holds is
  // left as it is.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason_ = system_reason(errno);
    return CreateStatus::failed;
  }
  struct stat status{};
  regular_ = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (lock == Lock::exclusive && regular_ && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return CreateStatus::locked;
    reason_ = system_reason(code);
    return CreateStatus::failed;
  }
  // Only a file that holds bytes is cut: cutting an empty one costs its writer later (a file
  // system may then push the whole file to disk at its close, as for a file rewritten in place).
  if (regular_ && status.st_size > 0 && ::ftruncate(fd, 0) != 0) {
    reason_ = system_reason(errno);
    ::close(fd);
    return CreateStatus::failed;
  }
  opened(fd);
  return CreateStatus::created;
}

inline long long TextOutput::system_write(const char* data, std::size_t size) {
  if (fault_armed_ && !seam_takes(size)) [[unlikely]] {
    error_code_ = ENOSPC;
    return -1;
  }
  for (;;) {
    const ssize_t wrote = raw_write(handle_, data, size);
    if (wrote > 0) [[likely]] return wrote;
    if (wrote < 0 && errno == EINTR) continue;
    // write() gives 0 for a non-empty buffer only on a device that takes no more.
    error_code_ = wrote < 0 ? static_cast<unsigned long>(errno) : ENOSPC;
    return -1;
  }
}

bool TextOutput::system_close() {
  // A close that fails (an error that the file system reports late) is not retried: the
  // descriptor is gone either way.
  const bool closed = ::close(handle_) == 0;
  const int code = errno;
  handle_ = platform_detail::no_handle;
  if (fault_at_close_) [[unlikely]] {
    reason_ = system_reason(EIO);
    return false;
  }
  if (!closed) reason_ = system_reason(code);
  return closed;
}

void TextOutput::cut_to(std::uint64_t size) {
  if (regular_) (void)::ftruncate(handle_, static_cast<off_t>(size));
}

#endif

void TextOutput::write_out(const char* data, std::size_t size) {
  if (failed_ || size == 0) [[unlikely]] return;
  const long long wrote = system_write(data, size);
  if (static_cast<std::size_t>(wrote) != size) [[unlikely]] return write_rest(data, size, wrote);
  written_ += size;
  // Records and report lines end with their line end: only a piece of a long line looks back.
  if (data[size - 1] == '\n') [[likely]] {
    whole_end_ = written_;
  } else {
    note_line_piece(data, size);
  }
}

void TextOutput::write_rest(const char* data, std::size_t size, long long wrote) {
  // A short write: the rest is asked for until it is all taken or the system refuses.
  std::size_t done = 0;
  while (wrote >= 0 && (done += static_cast<std::size_t>(wrote)) < size) {
    wrote = system_write(data + done, size - done);
  }
  if (wrote < 0) return write_failed(data, done);
  written_ += size;
  note_line_piece(data, size);
}

void TextOutput::note_line_piece(const char* data, std::size_t size) {
  if (const void* last = last_line_end(data, size); last != nullptr) {
    whole_end_ = written_ - size + line_end_offset(data, last);
  }
}

void TextOutput::write_failed(const char* data, std::size_t done) {
  // What the system took up to the failure may end inside a line: it is cut away.
  if (const void* last = last_line_end(data, done); last != nullptr) {
    whole_end_ = written_ + line_end_offset(data, last);
  }
  written_ += done;
  reason_ = system_reason(error_code_);
  record_failure();
}

void TextOutput::record_failure() {
  // The buffer is left to its callers (put_raw moves what follows the bytes it wrote): it goes
  // on taking bytes, and every flush of a failed file drops them.
  failed_ = true;
  if (failure_flag_ != nullptr) *failure_flag_ = true;
  if (written_ != whole_end_) cut_to(whole_end_);
}

bool TextOutput::close() {
  if (queue_ != nullptr) queue_->finish();
  if (handle_ == platform_detail::no_handle) return !failed_;
  flush_now();
  if (!system_close() && !failed_) {
    failed_ = true;
    if (failure_flag_ != nullptr) *failure_flag_ = true;
  }
  used_ = 0;
  return !failed_;
}

void TextOutput::empty() {
  if (queue_ != nullptr) queue_->finish();
  if (handle_ == platform_detail::no_handle) return;
  used_ = 0;
  cut_to(0);
}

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

void TextOutput::write_through_now(std::string_view bytes) {
  if (handle_ == platform_detail::no_handle) return;
  if (used_ == 0) {
    write_out(bytes.data(), bytes.size());
    return;
  }
  put_raw(bytes.data(), bytes.size());
  flush_now();
}

bool TextOutput::flush_now() {
  if (handle_ == platform_detail::no_handle) return !failed_;
  if (used_ > 0) write_out(buffer_.data(), used_);
  used_ = 0;
  return !failed_;
}

void TextOutput::queued(WriteQueue::Operation operation, std::string_view bytes) {
  if (bytes.size() > WriteQueue::largest_operation) [[unlikely]] {
    queue_->wait_until_empty();
    if (operation == WriteQueue::Operation::append) {
      put_raw(bytes.data(), bytes.size());
    } else {
      write_through_now(bytes);
    }
    return;
  }
  char* room = queue_->room(bytes.size());
  if (!bytes.empty()) std::memcpy(room, bytes.data(), bytes.size());
  queue_->push(*this, operation, bytes.size());
}

void TextOutput::queued_write(std::string_view text) {
  if (text.empty()) return;
  // Every "\n" takes two bytes in the queue: a text of which that could be too many for it is
  // written here once the queue is empty.
  if (text.size() > WriteQueue::largest_operation / 2) [[unlikely]] {
    queue_->wait_until_empty();
    write_now(text);
    return;
  }
  const std::size_t body = text.size() - 1;
  if (text.back() == '\n' && std::memchr(text.data(), '\n', body) == nullptr) {
    char* out = queue_->room(body + 2);
    std::memcpy(out, text.data(), body);
    out[body] = '\r';
    out[body + 1] = '\n';
    queue_->push(*this, WriteQueue::Operation::append, body + 2);
    return;
  }
  char* const start = queue_->room(2 * text.size());
  char* out = start;
  for (char c : text) {
    if (c == '\n') *out++ = '\r';
    *out++ = c;
  }
  queue_->push(*this, WriteQueue::Operation::append, static_cast<std::size_t>(out - start));
}

}  // namespace talven
