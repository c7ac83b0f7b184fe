#pragma once
// Field pictures: each picture character states what the field may hold at the same position.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace talven {

enum class PictureResult { ok, blank, too_short, bad_character };

enum class PictureSpan {
  whole,       // every position of the field
  from_first,  // from the first non-blank character to the end
  trimmed,     // from the first to the last non-blank character
};

namespace picture_detail {

// For every picture byte, the bit of what it admits; for every field byte, the bits of the
// picture characters that accept it (pictures.cpp).
extern const std::array<uint8_t, 256> picture_bits;
extern const std::array<uint8_t, 256> field_classes;

// Whether picture character `p` accepts field character `c` at the same position.
inline bool accepts(char p, char c) {
  return (field_classes[static_cast<unsigned char>(c)] & picture_bits[static_cast<unsigned char>(p)]) != 0;
}

}  // namespace picture_detail

// The field is read over the picture's length (blank-padded when `field` is shorter).
inline PictureResult check_picture(std::string_view field, std::string_view picture,
                                   PictureSpan span, int minimum) {
  // The field over the picture's length: the characters it holds, blanks after them.
  const std::size_t length = picture.size();
  const std::size_t held = std::min(field.size(), length);
  std::size_t first = 0;
  while (first < held && field[first] == ' ') ++first;
  if (first == held) return PictureResult::blank;
  std::size_t last = held - 1;
  while (field[last] == ' ') --last;  // stops at `first` at the latest

  std::size_t begin = 0;
  std::size_t end = length;  // one past the last examined position
  if (span == PictureSpan::from_first) {
    begin = first;
  } else if (span == PictureSpan::trimmed) {
    begin = first;
    end = last + 1;
  }
  if (static_cast<long>(end - begin) < minimum) return PictureResult::too_short;

  // The field's own characters, then the blanks that pad it to the picture's length.
  const std::size_t inside = std::min(end, held);
  for (std::size_t p = begin; p < inside; ++p) {
    if (!picture_detail::accepts(picture[p], field[p])) return PictureResult::bad_character;
  }
  for (std::size_t p = std::max(begin, inside); p < end; ++p) {
    if (!picture_detail::accepts(picture[p], ' ')) return PictureResult::bad_character;
  }
  return PictureResult::ok;
}



inline bool is_one_of(char c, std::string_view set) {
  for (char member : set) {
    if (member == c) return true;
  }
  return false;
}

}  // namespace talven
