#include "base/number_text.h"

#include <algorithm>

namespace talven {

ZeroPadded zero_padded(long value, std::size_t width) {
  width = std::min<std::size_t>(width, 20);
  // The magnitude in unsigned arithmetic, so that the most negative value has one too.
  const bool negative = value < 0;
  unsigned long magnitude = negative ? 0ul - static_cast<unsigned long>(value)
                                     : static_cast<unsigned long>(value);
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);

  ZeroPadded out;
  if (negative) out.text[out.length++] = '-';
  const std::size_t used = out.length + count;
  for (std::size_t pad = used; pad < width; ++pad) out.text[out.length++] = '0';
  while (count > 0) out.text[out.length++] = digits[--count];
  return out;
}

}  // namespace talven
