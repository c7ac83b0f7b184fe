#include "controls/pictures.h"

#include <algorithm>

namespace talven {

PictureResult check_picture_in_full(std::string_view field, std::string_view picture,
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

}  // namespace talven
