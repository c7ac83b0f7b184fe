#pragma once
// The prefilter of the field controls: whether the fields of a RUM's fixed part whose pictures a
// faultless RUM fills with digits alone are all digits (the FINESS number's second character a
// letter or a digit). When they are, each of their pictures holds, so no picture check of them
// can give a code and the controls skip those checks. A field may be skipped only when
// plain_field_passes holds for its picture: a stricter picture then fails to compile instead of
// going unchecked.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "controls/dates.h"
#include "controls/pictures.h"
#include "stay/rum_record.h"

namespace talven {
namespace plain_part_detail {

// The position of the FINESS number that may hold a letter; its picture character is 'A'.
inline constexpr std::size_t finess_letter_position = 1;

// The fields judged as all digits. The dates are not among them: their reading already tells
// whether they are eight digits.
inline constexpr RumField digit_fields[] = {
    {0, finess_letter_position},  // FINESS number, before the letter position
    {finess_letter_position + 1, rum_field::finess.width - finess_letter_position - 1},
    rum_field::rss_number,
    rum_field::sex,
    rum_field::unit_number,
    rum_field::entry_mode,
    rum_field::exit_mode,
    rum_field::postcode,
    rum_field::seance_count,
    rum_field::das_count,
    rum_field::procedure_count,
};

// The fixed part is read as eight words of eight characters (load_eight), placed so
// that together they cover every position of digit_fields; for each word, the bytes that those
// fields hold.
inline constexpr std::array<std::size_t, 8> word_offsets = {0, 8, 16, 24, 40, 49, 57, 65};
static_assert(word_offsets.back() + 8 <= rum_record_size);

struct DigitLanes {
  std::array<uint64_t, word_offsets.size()> lanes{};
  bool covers_every_field = true;
};

constexpr bool in_digit_field(std::size_t p) {
  for (const RumField& f : digit_fields) {
    if (p >= f.offset && p < f.offset + f.width) return true;
  }
  return false;
}

constexpr DigitLanes make_digit_lanes() {
  DigitLanes d;
  for (std::size_t p = 0; p < rum_record_size; ++p) {
    if (!in_digit_field(p)) continue;
    bool covered = false;
    for (std::size_t k = 0; k < word_offsets.size() && !covered; ++k) {
      const std::size_t begin = word_offsets[k];
      if (p >= begin && p < begin + 8) {
        d.lanes[k] |= uint64_t{0xFF} << (8 * (p - begin));
        covered = true;
      }
    }
    d.covers_every_field = d.covers_every_field && covered;
  }
  return d;
}
inline constexpr DigitLanes digit_lanes = make_digit_lanes();
static_assert(digit_lanes.covers_every_field);

// Whether fixed_part_is_plain can hold with byte `c` at position `p` of the fixed part: a digit
// in a digit field, a letter or a digit at the FINESS letter position; any byte elsewhere, which
// the prefilter does not judge.
constexpr bool may_hold_when_plain(std::size_t p, char c) {
  if (p == finess_letter_position) return picture_detail::accepts('A', c);
  if (in_digit_field(p)) return is_digit(c);
  return true;
}

// Whether position `p` is judged by the prefilter.
constexpr bool judged(std::size_t p) { return p == finess_letter_position || in_digit_field(p); }

}  // namespace plain_part_detail

// Whether the picture check of `field` (picture `picture`, at least `minimum` characters, any
// span) holds whenever fixed_part_is_plain does: every position of the field is judged by the
// prefilter, the picture is as wide as the field, and its character at each position accepts
// every byte that the prefilter lets through there. A field without a blank is examined whole
// by every span, so the span does not matter.
constexpr bool plain_field_passes(RumField field, std::string_view picture, int minimum) {
  using namespace plain_part_detail;
  if (picture.size() != field.width || minimum > static_cast<int>(field.width)) return false;
  if (field.offset + field.width > rum_record_size) return false;
  for (std::size_t k = 0; k < field.width; ++k) {
    const std::size_t p = field.offset + k;
    if (!judged(p)) return false;
    for (int value = 0; value < 256; ++value) {
      const char c = static_cast<char>(value);
      if (may_hold_when_plain(p, c) && !picture_detail::accepts(picture[k], c)) return false;
    }
  }
  return true;
}

// Whether every field of digit_fields is all digits and the FINESS number's letter position holds
// a letter or a digit. The bytes of a word outside the fields are cleared after '0' is taken from
// every byte, and a cleared byte is the value of a digit.
inline bool fixed_part_is_plain(const RumRecord& rum) {
  using namespace plain_part_detail;
  uint64_t marks = 0;
  for (std::size_t k = 0; k < word_offsets.size(); ++k) {
    const uint64_t bytes = load_eight(rum.text.data() + word_offsets[k]);
    marks |= non_digit_marks((bytes ^ zero_digits) & digit_lanes.lanes[k]);
  }
  return marks == 0 && picture_detail::accepts('A', rum.text[finess_letter_position]);
}

}  // namespace talven
