#pragma once
// The input file read as text: a CR directly followed by LF reads as the single line end LF
// (it counts as one character for the reading limits), a lone CR is an ordinary character, and a
// byte 0x1A (Ctrl-Z) ends the input. Nothing else is changed.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_handle.h"

namespace talven {

class LineReader {
 public:
  // The size of the buffer at the opening of a file; it grows only when held bytes and the line
  // being read do not fit in it.
  static constexpr std::size_t buffer_size = 1 << 16;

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
  bool read_line_text(std::size_t limit, std::string& out, bool& ended) {
    std::string_view line;
    const bool read = read_line_view(limit, line, ended);
    out.assign(line);
    return read;
  }

  // The same reading with `out` a view of the line's characters in the reader's buffer, valid
  // until the next reading call; the held lines below stay readable longer.
  bool read_line_view(std::size_t limit, std::string_view& out, bool& ended);

  // Holding: the bytes from `from` on (a character of a line this reader gave, or the end of
  // one) are kept by the refills until the next hold() or release(), so that a caller can keep
  // views of several consecutive lines. A refill moves what is kept to the front of the buffer
  // (into a larger buffer when the kept bytes and the line being read do not fit): moved() then
  // tells that the last reading call moved them, and relocated() gives where a view of held
  // bytes taken before that call now stands.
  void hold(const char* from) { hold_ = static_cast<std::size_t>(from - buffer_.data()); }
  void release() { hold_ = no_hold; }
  bool moved() const { return moved_from_ != nullptr; }
  std::string_view relocated(std::string_view held) const {
    return std::string_view(moved_to_ + (held.data() - moved_from_), held.size());
  }

 private:
  static constexpr std::size_t no_hold = static_cast<std::size_t>(-1);

  // Refills the buffer, keeping the bytes from the line being read (begin_) or from the hold,
  // whichever comes first; false at end of file, read error or after Ctrl-Z.
  bool fill();
  // Forgets the move of the last reading call, its views relocated by now.
  void forget_move();
  // Reads at most `size` bytes into `data`: the count read, 0 at end of file, -1 on an error.
  std::ptrdiff_t read_some(char* data, std::size_t size);

  platform_detail::NativeHandle handle_ = platform_detail::no_handle;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the first byte not yet given
  std::size_t end_ = 0;    // the end of the bytes read
  std::size_t hold_ = no_hold;
  bool ended_ = false;
  // Set by a refill that moved held bytes during the current reading call: where the first held
  // byte stood before (in buffer_, or in the buffer it replaced, kept in retired_ until the next
  // reading call) and where it stands now.
  const char* moved_from_ = nullptr;
  const char* moved_to_ = nullptr;
  std::vector<char> retired_;
};

// Defined here so that the stream's reading of every line makes it in place.
inline bool LineReader::read_line_view(std::size_t limit, std::string_view& out, bool& ended) {
  if (moved_from_ != nullptr) [[unlikely]] forget_move();
  ended = false;
  if (handle_ == platform_detail::no_handle || limit == 0) {
    out = {};
    return false;
  }
  // The line is the bytes from begin_ on; `taken` of them are its characters so far. A refill
  // moves them with the rest of what is kept, so begin_ is read again after each.
  std::size_t taken = 0;
  while (taken < limit) {
    if (begin_ + taken == end_ && !fill()) break;
    if (begin_ + taken == end_) break;  // Ctrl-Z at the very start of a refill
    // One search for the next LF decides the line: a CR just before it makes the pair one line
    // end, any other CR is an ordinary character. The window reaches one byte past the room
    // left, where the LF of a CR+LF that still fits may stand.
    const char* window = buffer_.data() + begin_ + taken;
    const std::size_t room = limit - taken;
    const std::size_t available = end_ - begin_ - taken;
    const std::size_t width = available <= room ? available : room + 1;
    const char* lf = static_cast<const char*>(std::memchr(window, '\n', width));
    if (lf != nullptr) {
      const std::size_t run = static_cast<std::size_t>(lf - window);
      if (run > 0 && lf[-1] == '\r') {
        out = std::string_view(buffer_.data() + begin_, taken + run - 1);
        begin_ += taken + run + 1;
        ended = true;
        return true;
      }
      if (run < room) {
        out = std::string_view(buffer_.data() + begin_, taken + run);
        begin_ += taken + run + 1;
        ended = true;
        return true;
      }
      // The LF stands one past the limit: the line is cut before it.
      taken += room;
      break;
    }
    if (width > room) {
      // No LF within the room and one byte beyond: the line is cut at the limit.
      taken += room;
      break;
    }
    // The buffer ends before the limit without an LF. A CR as its last byte is kept back: it
    // starts a line end when the next byte read is an LF, and is an ordinary character when
    // nothing follows it.
    if (window[available - 1] == '\r') {
      taken += available - 1;
      if (!fill() || end_ - begin_ - taken == 1) ++taken;
      continue;
    }
    taken += available;
  }
  out = std::string_view(buffer_.data() + begin_, taken);
  begin_ += taken;
  return taken > 0;
}

}  // namespace talven
