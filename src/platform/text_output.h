#pragma once
// A text file written as the grouper's users expect it: every line end "\n" is written as CR+LF,
// every other byte as it is (the texts of the grouper are Latin-1 bytes; input bytes are carried
// through unchanged). Writing is buffered; flush() pushes the buffer to the file at once.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace talven {

class TextOutput {
 public:
  TextOutput() = default;
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;
  ~TextOutput();

  // Creates or empties `path` for writing; false when that is not possible.
  bool create(const std::string& path);
  bool is_open() const { return fd_ >= 0; }

  void write(std::string_view text);
  // printf-style formatted write; the formatted text goes through write().
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void flush();
  void close();

 private:
  void put_raw(const char* data, std::size_t size);

  int fd_ = -1;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

}  // namespace talven
