#include "controls/pictures.h"

namespace talven {
namespace picture_detail {
namespace {

// What each picture character admits, as one bit per picture character ('9', 'Z', 'Y', 'A',
// 'X', '+'), and one bit that every character has, for the picture characters that admit
// everything.
constexpr uint8_t digit_picture = 1;    // '9': a digit
constexpr uint8_t blank_picture = 2;    // 'Z': a digit or a blank
constexpr uint8_t any_picture = 4;      // 'Y': a letter, a digit or a blank
constexpr uint8_t alnum_picture = 8;    // 'A': a letter or a digit
constexpr uint8_t letter_picture = 16;  // 'X': a letter
constexpr uint8_t plus_picture = 32;    // '+': a digit, a blank or '+'
constexpr uint8_t free_picture = 64;    // any other picture character: anything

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

}  // namespace

constinit const std::array<uint8_t, 256> picture_bits = make_picture_bits();
constinit const std::array<uint8_t, 256> field_classes = make_field_classes();

}  // namespace picture_detail
}  // namespace talven
