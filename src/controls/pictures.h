#pragma once
// Field pictures: each picture character states what the field may hold at the same position.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"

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
    const bool digit = is_digit(static_cast<char>(c));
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

// For each position of a constant picture of N characters and each byte value, 1 when the
// picture's character at that position accepts the byte, else 0; built by the compiler, so
// that a field is judged by one load per position, the loads joined by AND, with no shift to
// bring each class bit into place.
template <std::size_t N>
using PositionFlags = std::array<std::array<uint8_t, 256>, N>;

template <std::size_t N>
constexpr PositionFlags<N> make_position_flags(std::string_view picture) {
  PositionFlags<N> flags{};
  for (std::size_t p = 0; p < N && p < picture.size(); ++p) {
    for (int c = 0; c < 256; ++c) {
      flags[p][static_cast<std::size_t>(c)] = accepts(picture[p], static_cast<char>(c)) ? 1 : 0;
    }
  }
  return flags;
}

// Whether each of the N characters at `text` is accepted at its position.
template <std::size_t N>
bool every_position_accepts(const PositionFlags<N>& flags, const char* text) {
  uint8_t all_accepted = 1;
  for (std::size_t p = 0; p < N; ++p) all_accepted &= flags[p][static_cast<unsigned char>(text[p])];
  return all_accepted != 0;
}

}  // namespace picture_detail

// The whole check, for any field (pictures.cpp).
PictureResult check_picture_in_full(std::string_view field, std::string_view picture,
                                    PictureSpan span, int minimum);

// A field that fills the picture and has no blank at an end that the span trims: every span
// examines all of it, so one pass over the positions tells whether it is good. False says only
// that the full check must decide.
inline bool fills_picture(std::string_view field, std::string_view picture, PictureSpan span,
                          int minimum) {
  const std::size_t length = picture.size();
  if (length == 0 || field.size() < length || field[0] == ' ') return false;
  if (span == PictureSpan::trimmed && field[length - 1] == ' ') return false;
  if (static_cast<long>(length) < minimum) return false;
  bool all_accepted = true;
  for (std::size_t p = 0; p < length; ++p) {
    all_accepted &= picture_detail::accepts(picture[p], field[p]);
  }
  return all_accepted;
}

// The field is read over the picture's length (blank-padded when `field` is shorter).
inline PictureResult check_picture(std::string_view field, std::string_view picture,
                                   PictureSpan span, int minimum) {
  if (fills_picture(field, picture, span, minimum)) return PictureResult::ok;
  return check_picture_in_full(field, picture, span, minimum);
}

inline bool is_one_of(char c, std::string_view set) {
  for (char member : set) {
    if (member == c) return true;
  }
  return false;
}

}  // namespace talven
