#pragma once
// A text file written as the grouper's users expect it: every line end "\n" is written as CR+LF,
// every other byte as it is (the texts of the grouper are Latin-1 bytes; input bytes are carried
// through unchanged). Writing is buffered; flush() pushes the buffer to the file at once.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_handle.h"

namespace talven {

class TextOutput {
 public:
  TextOutput() = default;
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;
  ~TextOutput();

  // Creates or empties `path` for writing; false when that is not possible.
  bool create(const std::string& path);
  bool is_open() const { return handle_ != platform_detail::no_handle; }

  // Writes `text`, every "\n" in it as CR+LF and every other byte as it is.
  void write(std::string_view text) {
    // A text of one line and its line end, as a record or a report line is, whose CR+LF form
    // fits the buffer goes in as one copy; any other text is cut at its line ends.
    if (handle_ != platform_detail::no_handle && !text.empty() && text.back() == '\n' &&
        text.size() < buffer_.size() - used_) {
      const std::size_t body = text.size() - 1;
      if (std::memchr(text.data(), '\n', body) == nullptr) {
        char* out = buffer_.data() + used_;
        std::memcpy(out, text.data(), body);
        out[body] = '\r';
        out[body + 1] = '\n';
        used_ += body + 2;
        return;
      }
    }
    write_pieces(text);
  }
  // printf-style formatted write; the formatted text goes through write().
#ifdef _WIN32
  // The mingw runtime's C99 formatting (as on Linux) is used, not the system DLL's: the
  // format is checked as such.
  void print(const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
#else
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif
  // Writes `bytes` exactly as they are, buffered: no line end is converted (the caller has
  // already put CR+LF where it wants them).
  void write_as_is(std::string_view bytes) {
    if (handle_ != platform_detail::no_handle) put_raw(bytes.data(), bytes.size());
  }
  // Room for `size` bytes after what the buffer holds, for the caller to fill in place; nullptr
  // when the file is not open or the buffer lacks that room. The bytes are written exactly as
  // the caller leaves them (no line end is converted) once keep(size) is called; until then
  // nothing is written.
  char* room_for(std::size_t size) {
    if (handle_ == platform_detail::no_handle || buffer_.size() - used_ < size) return nullptr;
    return buffer_.data() + used_;
  }
  // Keeps the `size` bytes filled in the room that room_for(size) gave.
  void keep(std::size_t size) { used_ += size; }
  void flush();
  // Writes `bytes` exactly as they are (no line end is converted: the caller has already put
  // CR+LF where it wants them), after what the buffer holds, and flushes: when they fit the
  // buffer, both go to the file in one write. With an empty buffer the bytes go out from where
  // they lie, without a copy.
  void write_through(std::string_view bytes);
  void close();

 private:
  // write() of any text: the pieces between its line ends, each line end as CR+LF.
  void write_pieces(std::string_view text);
  void put_raw(const char* data, std::size_t size);
  // Writes the bytes to the file; what cannot be written (a full disk) is lost.
  void write_out(const char* data, std::size_t size);

  platform_detail::NativeHandle handle_ = platform_detail::no_handle;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

}  // namespace talven
