#pragma once
// The input file read as text: a CR directly followed by LF reads as the single line end LF
// (it counts as one character for the reading limits), a lone CR is an ordinary character, and a
// byte 0x1A (Ctrl-Z) ends the input. Nothing else is changed.
#include <cstddef>
#include <cstring>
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

// Defined here so that the stream's reading of every line makes it in place.
inline bool LineReader::read_line_text(std::size_t limit, std::string& out, bool& ended) {
  out.clear();
  ended = false;
  if (handle_ == platform_detail::no_handle || limit == 0) return false;
  while (out.size() < limit) {
    if (begin_ == end_ && !fill()) break;
    if (begin_ == end_) break;  // Ctrl-Z at the very start of a refill
    // One search for the next LF decides the line: a CR just before it makes the pair one line
    // end, any other CR is an ordinary character. The window reaches one byte past the room
    // left, where the LF of a CR+LF that still fits may stand.
    const char* window = buffer_.data() + begin_;
    const std::size_t room = limit - out.size();
    const std::size_t available = end_ - begin_;
    const std::size_t width = available <= room ? available : room + 1;
    const char* lf = static_cast<const char*>(std::memchr(window, '\n', width));
    if (lf != nullptr) {
      const std::size_t run = static_cast<std::size_t>(lf - window);
      if (run > 0 && lf[-1] == '\r') {
        out.append(window, run - 1);
        begin_ += run + 1;
        ended = true;
        return true;
      }
      if (run < room) {
        out.append(window, run);
        begin_ += run + 1;
        ended = true;
        return true;
      }
      // The LF stands one past the limit: the line is cut before it.
      out.append(window, room);
      begin_ += room;
      return true;
    }
    if (width > room) {
      // No LF within the room and one byte beyond: the line is cut at the limit.
      out.append(window, room);
      begin_ += room;
      return true;
    }
    // The buffer ends before the limit without an LF. A CR as its last byte is kept back: it
    // starts a line end when the next byte read is an LF, and is an ordinary character when
    // nothing follows it.
    if (window[available - 1] == '\r') {
      out.append(window, available - 1);
      begin_ += available - 1;
      if (!fill() || end_ - begin_ == 1) {
        out.push_back('\r');
        ++begin_;
      }
      continue;
    }
    out.append(window, available);
    begin_ += available;
  }
  return !out.empty();
}

}  // namespace talven
