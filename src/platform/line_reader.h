#pragma once
// The input file read as text: a CR directly followed by LF reads as the single line end LF
// (it counts as one character for the reading limits), a lone CR is an ordinary character, and a
// byte 0x1A (Ctrl-Z) ends the input. Nothing else is changed.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/native_handle.h"

namespace talven {

class LineReader {
 public:
  LineReader() = default;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader();

  // Opens `path` for reading; false when it cannot be opened or is not a readable file.
  bool open(const std::string& path);
  bool is_open() const { return handle_ != platform_detail::no_handle; }
  void close();

  // Reads the next line into `out`: characters up to and including the line end, but at most
  // `limit` characters (limit >= 1); the rest of a longer line is left for the next call.
  // Gives false, with `out` empty, when the input has ended.
  bool read_line(std::size_t limit, std::string& out) {
    bool ended = false;
    const bool read = read_line_text(limit, out, ended);
    if (ended) out.push_back('\n');
    return read;
  }

  // The same reading with the line end left out of `out`: `ended` is true when the line ended
  // with its line end (which still counts as one character of the `limit`), false when it was
  // cut at the limit or by the end of the input.
  bool read_line_text(std::size_t limit, std::string& out, bool& ended);

 private:
  bool fill();  // refills the buffer; false at end of file, read error or after Ctrl-Z
  // Reads at most `size` bytes into `data`: the count read, 0 at end of file, -1 on an error.
  std::ptrdiff_t read_some(char* data, std::size_t size);

  platform_detail::NativeHandle handle_ = platform_detail::no_handle;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace talven
