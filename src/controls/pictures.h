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

// What each picture character admits, as one bit per picture character ('9', 'Z', 'Y', 'A',
// 'X', '+'), and one bit that every character has, for the picture characters that admit
// everything.
inline constexpr uint8_t digit_picture = 1;    // '9': a digit
inline constexpr uint8_t blank_picture = 2;    // 'Z': a digit or a blank
inline constexpr uint8_t any_picture = 4;      // 'Y': a letter, a digit or a blank
inline constexpr uint8_t alnum_picture = 8;    // 'A': a letter or a digit
inline constexpr uint8_t letter_picture = 16;  // 'X': a letter
inline constexpr uint8_t plus_picture = 32;    // '+': a digit, a blank or '+'
inline constexpr uint8_t free_picture = 64;    // any other picture character: anything

constexpr std::array<uint8_t, 256> make_picture_bits() {
  std::array<uint8_t, 256> bits{};
  bits.fill(free_picture);
  bits['9'] = digit_picture;
  bits['Z'] = blank_picture;
  bits['Y'] = any_picture;
  bits['A'] = alnum_picture;
  bits['X'] = letter_picture;
  bits['+'] = plus_picture;
  return bits;
}

constexpr std::array<uint8_t, 256> make_field_classes() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool blank = c == ' ';
    uint8_t bits = free_picture;
    if (digit) bits |= digit_picture;
    if (digit || blank) bits |= blank_picture;
    if (letter || digit || blank) bits |= any_picture;
    if (letter || digit) bits |= alnum_picture;
    if (letter) bits |= letter_picture;
    if (digit || blank || c == '+') bits |= plus_picture;
    classes[static_cast<std::size_t>(c)] = bits;
  }
  return classes;
}

// For every picture byte, the bit of what it admits; for every field byte, the bits of the
// picture characters that accept it. Both are known to the compiler, so that the check of a
// constant picture reads one table per position.
inline constexpr std::array<uint8_t, 256> picture_bits = make_picture_bits();
inline constexpr std::array<uint8_t, 256> field_classes = make_field_classes();

// Whether picture character `p` accepts field character `c` at the same position.
constexpr bool accepts(char p, char c) {
  return (field_classes[static_cast<unsigned char>(c)] & picture_bits[static_cast<unsigned char>(p)]) != 0;
}

}  // namespace picture_detail

// The field is read over the picture's length (blank-padded when `field` is shorter).
inline PictureResult check_picture(std::string_view field, std::string_view picture,
                                   PictureSpan span, int minimum) {
  // The field over the picture's length: the characters it holds, blanks after them.
  const std::size_t length = picture.size();
  // A field that fills the picture and has no blank at an end that the span trims: every span
  // examines all of it, so one pass over the positions tells whether it is good.
  if (length > 0 && field.size() >= length && field[0] != ' ' &&
      (span != PictureSpan::trimmed || field[length - 1] != ' ') &&
      static_cast<long>(length) >= minimum) {
    bool all_accepted = true;
    for (std::size_t p = 0; p < length; ++p) {
      all_accepted &= picture_detail::accepts(picture[p], field[p]);
    }
    if (all_accepted) return PictureResult::ok;
  }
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
