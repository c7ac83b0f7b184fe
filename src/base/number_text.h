#pragma once
// Zero-padded decimal text without the formatted-output machinery, for the fields written once
// or more per stay (return codes, CMD and GHM numbers, the numbers of an RSA record).
#include <array>
#include <cstddef>
#include <string_view>

namespace talven {

// The text that "%0<width>ld" gives for `value`: a '-' for a negative value, then its digits,
// with leading zeros after the sign up to a total length of `width`; a value wider than `width`
// keeps all its digits. `width` is taken as at most 20.
struct ZeroPadded {
  std::array<char, 24> text{};
  std::size_t length = 0;

  std::string_view view() const { return {text.data(), length}; }
};

ZeroPadded zero_padded(long value, std::size_t width);

}  // namespace talven
