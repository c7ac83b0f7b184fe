#include "controls/pictures.h"

#include "base/decimal.h"

namespace talven {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether picture character `p` accepts field character `c` at the same position.
bool accepts(char p, char c) {
  switch (p) {
    case '9':
      return is_digit(c);
    case 'Z':
      return is_digit(c) || c == ' ';
    case 'Y':
      return is_letter(c) || is_digit(c) || c == ' ';
    case 'A':
      return is_letter(c) || is_digit(c);
    case 'X':
      return is_letter(c);
    case '+':
      return is_digit(c) || c == ' ' || c == '+';
    default:
      return true;
  }
}

}  // namespace

PictureResult check_picture(std::string_view field, std::string_view picture, PictureSpan span,
                            int minimum) {
  const std::size_t length = picture.size();
  std::size_t first = length;
  std::size_t last = 0;
  for (std::size_t p = 0; p < length; ++p) {
    if (char_or_blank(field, p) != ' ') {
      if (first == length) first = p;
      last = p;
    }
  }
  if (first == length) return PictureResult::blank;

  std::size_t begin = 0;
  std::size_t end = length;  // one past the last examined position
  if (span == PictureSpan::from_first) {
    begin = first;
  } else if (span == PictureSpan::trimmed) {
    begin = first;
    end = last + 1;
  }
  if (static_cast<long>(end - begin) < minimum) return PictureResult::too_short;

  for (std::size_t p = begin; p < end; ++p) {
    if (!accepts(picture[p], char_or_blank(field, p))) return PictureResult::bad_character;
  }
  return PictureResult::ok;
}

bool is_one_of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

}  // namespace talven
