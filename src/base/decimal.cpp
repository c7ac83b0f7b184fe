/*
 * Reads numbers and fixed-width fields out of text lines. The field readers fetch characters
 * through char_or_blank, so positions past the end of a line yield blanks, and read_decimal_at
 * copies its field to a local buffer before read_decimal parses it.
 */
#include "base/decimal.h"

#include <algorithm>

namespace talven {

long read_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr long limit = 999'999'999;
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min(limit, value * 10 + (text[i] - '0'));
  }
  return negative ? -value : value;
}

void copy_field(std::string_view line, std::size_t pos, std::span<char> out) {
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = char_or_blank(line, pos + k);
}

bool field_equals(std::string_view line, std::size_t pos, std::string_view expected) {
  for (std::size_t k = 0; k < expected.size(); ++k) {
    if (char_or_blank(line, pos + k) != expected[k]) return false;
  }
  return true;
}

long read_decimal_at(std::string_view line, std::size_t pos, std::size_t width) {
  char buffer[16];
  // Cut before the span is made, which must not reach past the buffer; characters of a wider field
  // after the sixteenth are ignored.
  width = std::min<std::size_t>(width, sizeof buffer);
  copy_field(line, pos, std::span<char>(buffer, width));
  return read_decimal(std::string_view(buffer, width));
}

}  // namespace talven
