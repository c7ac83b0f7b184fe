#pragma once
// Judgments and writes on a few bytes at a time, each written once for every caller: whether N
// bytes are all digits, whether a range holds a line end, and the digits of a number below 100
// or 1000. Each reads or writes exactly the bytes it is given, whatever the machine's byte order.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace talven {

// The N bytes at `text` as one number, the first byte in the lowest place: one load where the
// machine's byte order is that order, byte by byte elsewhere.
template <std::size_t N>
inline uint64_t load_bytes(const char* text) {
  static_assert(N >= 1 && N <= 8);
  uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, text, N);
  } else {
    for (std::size_t i = 0; i < N; ++i) {
      word |= static_cast<uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    }
  }
  return word;
}

inline uint64_t load_eight(const char* text) { return load_bytes<8>(text); }

// Whether one character is a digit '0' to '9': the judgment of a single character, in tables
// built at compile time and in loops over a field.
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// '0' in each of the eight bytes of a word.
inline constexpr uint64_t zero_digits = 0x3030303030303030u;

// For a word (32 or 64 bits) of bytes from which '0' was taken by an exclusive or: the marks are 0 exactly when
// every byte was a digit (a byte beyond the N loaded ones is 0 and is taken as a digit, so a
// caller may clear the bytes it does not judge). A byte is a digit when its value is at most 9:
// its high half is 0, and adding 6 to it leaves that half 0. An addition carries into the next
// byte only from a value of at least 0xFA, whose own high half is already marked, so a word of
// digits alone never carries and a word with any other byte always keeps a mark.
template <typename Word>
constexpr Word non_digit_marks(Word values) {
  constexpr auto sixes = static_cast<Word>(0x0606060606060606u);
  constexpr auto high_halves = static_cast<Word>(0xF0F0F0F0F0F0F0F0u);
  return (values | (values + sixes)) & high_halves;
}

// The N bytes at `text` less '0' each, the first in the lowest place: the digit values when
// all_digits<N> holds.
template <std::size_t N>
inline uint64_t digit_values(const char* text) {
  return load_bytes<N>(text) ^ (zero_digits >> (8 * (8 - N)));
}

// True when the N bytes at `text` are all digits '0' to '9': non_digit_marks of their digit
// values, in a 32-bit word for up to four bytes.
template <std::size_t N>
inline bool all_digits(const char* text) {
  using Word = std::conditional_t<(N <= 4), uint32_t, uint64_t>;
  return non_digit_marks(static_cast<Word>(digit_values<N>(text))) == 0;
}

namespace byte_detail {

// True when one of the `size` bytes at `bytes` (one to two words of them) is a line end: the
// first and the last word are read, and a word holds a line end when its exclusive or with a
// word of line ends has a zero byte.
template <typename Word>
inline bool words_hold_line_end(const char* bytes, std::size_t size) {
  constexpr Word ones = static_cast<Word>(0x0101010101010101u);
  constexpr Word line_ends = ones * '\n';
  Word head;
  Word tail;
  std::memcpy(&head, bytes, sizeof head);
  std::memcpy(&tail, bytes + size - sizeof tail, sizeof tail);
  head ^= line_ends;
  tail ^= line_ends;
  return ((((head - ones) & ~head) | ((tail - ones) & ~tail)) & (ones * 0x80)) != 0;
}

}  // namespace byte_detail

// True when one of the `size` bytes at `bytes` is a line end ('\n'). A range of 16 bytes or more
// is compared 16 bytes at a time (the last block may overlap the one before it), in the vector
// type that GCC and Clang give every target; a shorter one as two overlapping words. `AtLeast` is a
// size the caller knows the range to reach: the blocks within it are compared without a test of
// the size each.
template <std::size_t AtLeast = 0>
inline bool holds_line_end(const char* bytes, std::size_t size) {
  if (AtLeast >= 16 || size >= 16) {
    using Block = signed char __attribute__((vector_size(16)));
    const Block line_ends = Block{} + '\n';
    Block found{};  // all ones where a block compared held a line end
    Block block;
    constexpr std::size_t sure_blocks = AtLeast / sizeof block;
    for (std::size_t k = 0; k < sure_blocks; ++k) {
      std::memcpy(&block, bytes + k * sizeof block, sizeof block);
      found |= block == line_ends;
    }
    for (std::size_t at = sure_blocks * sizeof block; at + sizeof block < size; at += sizeof block) {
      std::memcpy(&block, bytes + at, sizeof block);
      found |= block == line_ends;
    }
    std::memcpy(&block, bytes + size - sizeof block, sizeof block);
    found |= block == line_ends;
    uint64_t halves[2];
    std::memcpy(halves, &found, sizeof found);
    return (halves[0] | halves[1]) != 0;
  }
  if (size >= 8) return byte_detail::words_hold_line_end<uint64_t>(bytes, size);
  if (size >= 4) return byte_detail::words_hold_line_end<uint32_t>(bytes, size);
  for (std::size_t k = 0; k < size; ++k) {
    if (bytes[k] == '\n') return true;
  }
  return false;
}

// "000 " to "999 ", four characters a number: the one digit table, from which every number below
// 100 or 1000 is written. The blank lets a three-digit field be stored in one store of four
// characters, where the character after the field is a blank or is written afterwards.
inline constexpr std::array<char, 4000> three_digit_text = [] {
  std::array<char, 4000> text{};
  for (std::size_t v = 0; v < 1000; ++v) {
    text[4 * v] = static_cast<char>('0' + v / 100);
    text[4 * v + 1] = static_cast<char>('0' + v / 10 % 10);
    text[4 * v + 2] = static_cast<char>('0' + v % 10);
    text[4 * v + 3] = ' ';
  }
  return text;
}();

// The two digits of `value` (below 100) at `out`.
inline void put_two_digits(char* out, unsigned value) {
  std::memcpy(out, three_digit_text.data() + 4 * value + 1, 2);
}

// The three digits of `value` (below 1000) at `out`, and a blank after them: four characters.
inline void put_three_digits_and_blank(char* out, unsigned value) {
  std::memcpy(out, three_digit_text.data() + 4 * value, 4);
}

}  // namespace talven
