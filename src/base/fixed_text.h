#pragma once
// A short text put together in a fixed buffer, so that a report entry made of many pieces goes
// to its file in one write.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace talven {

// What "%<Width>.<Width>s" prints of a NUL-terminated field: its characters up to the
// terminator, at most `Width` of them, right-aligned over `Width` characters already blank.
template <std::size_t Width, std::size_t N>
void put_right_aligned(char* out, const std::array<char, N>& field) {
  static_assert(Width < N, "the field holds its terminator after the printed width");
  std::size_t length = 0;
  while (length < Width && field[length] != '\0') ++length;
  if (length == Width) {
    std::memcpy(out, field.data(), Width);  // the field fills its width, as nearly every one does
    return;
  }
  std::copy_n(field.data(), length, out + (Width - length));
}

template <std::size_t Capacity>
class FixedText {
 public:
  // Appends `text`; what would go beyond the capacity is left out (callers size the buffer
  // for the longest entry they write).
  void append(std::string_view text) {
    const std::size_t take = std::min(text.size(), Capacity - used_);
    std::copy_n(text.data(), take, text_.data() + used_);
    used_ += take;
  }
  void append(char c) {
    if (used_ < Capacity) text_[used_++] = c;
  }
  // The characters of a NUL-terminated field up to its terminator, at most `width` of them,
  // right-aligned with blanks over `width` characters: what "%<width>.<width>s" prints.
  template <std::size_t N>
  void append_terminated(const std::array<char, N>& field, std::size_t width) {
    std::size_t length = 0;
    while (length < width && length < N && field[length] != '\0') ++length;
    for (std::size_t pad = length; pad < width; ++pad) append(' ');
    append(std::string_view(field.data(), length));
  }

  std::string_view view() const { return {text_.data(), used_}; }

 private:
  std::array<char, Capacity> text_;  // only the first used_ characters are ever read
  std::size_t used_ = 0;
};

}  // namespace talven
