/*
 * Reduces the covered bytes to two 16-bit sums, rotating the first after each byte so that it
 * depends on byte order, and returns both big-endian.
 */
#include "tables/table_file.h"

namespace talven {

std::array<uint8_t, 4> table_checksum(std::span<const uint8_t> covered) {
  uint16_t a = 0;
  uint16_t b = 0;
  for (uint8_t c : covered) {
    a = static_cast<uint16_t>(a + c);
    a = static_cast<uint16_t>(a << 1 | a >> 15);
    b = static_cast<uint16_t>(b + c);
  }
  b = static_cast<uint16_t>(b >> 1 | b << 15);
  return {static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a), static_cast<uint8_t>(b >> 8),
          static_cast<uint8_t>(b)};
}

}  // namespace talven
