#pragma once
// Field pictures: each picture character states what the field may hold at the same position.
#include <string_view>

namespace talven {

enum class PictureResult { ok, blank, too_short, bad_character };

enum class PictureSpan {
  whole,       // every position of the field
  from_first,  // from the first non-blank character to the end
  trimmed,     // from the first to the last non-blank character
};

// The field is read over the picture's length (blank-padded when `field` is shorter).
PictureResult check_picture(std::string_view field, std::string_view picture, PictureSpan span,
                            int minimum);

bool is_one_of(char c, std::string_view set);

}  // namespace talven
