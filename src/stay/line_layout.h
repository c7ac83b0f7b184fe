#pragma once
// The layouts of the input's RUM lines, one table entry per tag, and the reading of their counts.
// Every reader of a line takes its positions from here: the input stream's recognition and
// length check, the conversion into a RumRecord and the RSA writer's check of a line.
//
// Every line starts with the FINESS (positions 0-8), its tag (9-11) and the RSS number (12-18).
// A line of format 97 ("004") then holds, from 19: the birth date through the RUM score, the DAS
// count at 69 and the procedure count at 71, the codes from 85 on (6 characters a DAS code, 4 a
// procedure code). A line of format 2000 ("005") holds its DAS count at 63, the count of ignored
// entries at 65, the procedure count at 67, its DP, DR and RUM score, and the codes from 103 on
// (8 characters a DAS code or ignored entry). "A04" and "A05" carry a 16-character prefix zone
// after the RSS number, which moves every later position by 16. A B line ("B04", "B05") is the
// clinic's grouping (9 characters) and the B tag in front of an A line: 12 more.
//
// The length a line must have (its line end excluded) is the position of its first code plus
// its diagnosis width times its DAS and ignored entries plus 4 times its procedures.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "base/decimal.h"

namespace talven {

enum class RumVersion { none, v004, a04, v005, a05 };

// Positions of a format's fields in a line without the prefix zone.
struct LineFormat {
  int format_code;              // 4 for format 97, 5 for format 2000
  std::size_t diagnosis_width;  // a DAS code or an ignored entry in the line
  std::size_t das_count;
  std::size_t ignored_count;  // 0: the format has no ignored entries
  std::size_t procedure_count;
  std::size_t first_code;  // the first DAS code: the length of a line without codes
};

inline constexpr LineFormat format_97{4, 6, 69, 0, 71, 85};
inline constexpr LineFormat format_2000{5, 8, 63, 65, 67, 103};

inline constexpr std::size_t procedure_code_width = 4;
inline constexpr std::size_t count_width = 2;

// Where the prefix zone of "A04" and "A05" lies, and its width.
inline constexpr std::size_t prefix_zone_at = 19;
inline constexpr std::size_t prefix_zone_width = 16;
// What stands in front of the A line in a B line: the clinic's grouping and the B tag.
inline constexpr std::size_t b_line_prefix = 12;

// The layout of the lines of one tag: the format's positions moved by what stands in front.
struct LineLayout {
  std::string_view tag;  // at position 9
  RumVersion version;    // none for a B line: its version is read once the prefix is removed
  bool b_line;
  int format_code;
  std::size_t shift;  // added to the format's positions from prefix_zone_at on
  std::size_t diagnosis_width;
  std::size_t das_count;
  std::size_t ignored_count;  // 0: none
  std::size_t procedure_count;
  std::size_t first_code;

  // The position in this line of `position` of the format's line without prefix zone.
  constexpr std::size_t at(std::size_t position) const {
    return position >= prefix_zone_at ? position + shift : position;
  }
};

constexpr LineLayout layout_of(std::string_view tag, RumVersion version, const LineFormat& format,
                               std::size_t shift) {
  const bool b_line = tag[0] == 'B';
  return {tag,
          version,
          b_line,
          format.format_code,
          shift,
          format.diagnosis_width,
          format.das_count + shift,
          format.ignored_count == 0 ? 0 : format.ignored_count + shift,
          format.procedure_count + shift,
          format.first_code + shift};
}

inline constexpr LineLayout layout_004 = layout_of("004", RumVersion::v004, format_97, 0);
inline constexpr LineLayout layout_a04 =
    layout_of("A04", RumVersion::a04, format_97, prefix_zone_width);
inline constexpr LineLayout layout_b04 =
    layout_of("B04", RumVersion::none, format_97, prefix_zone_width + b_line_prefix);
inline constexpr LineLayout layout_005 = layout_of("005", RumVersion::v005, format_2000, 0);
inline constexpr LineLayout layout_a05 =
    layout_of("A05", RumVersion::a05, format_2000, prefix_zone_width);
inline constexpr LineLayout layout_b05 =
    layout_of("B05", RumVersion::none, format_2000, prefix_zone_width + b_line_prefix);

// f.template operator()<L>() for the layout L of `version`, a constant in each of the four
// calls, so that the positions of every version are constants where f reads them; `none` for
// RumVersion::none.
template <typename R, typename F>
[[gnu::always_inline]] inline R with_rum_layout(RumVersion version, R none, F&& f) {
  switch (version) {
    case RumVersion::v004:
      return f.template operator()<layout_004>();
    case RumVersion::a04:
      return f.template operator()<layout_a04>();
    case RumVersion::v005:
      return f.template operator()<layout_005>();
    case RumVersion::a05:
      return f.template operator()<layout_a05>();
    case RumVersion::none:
      break;
  }
  return none;
}

constexpr bool procedure_count_last(const LineLayout& l) {
  return l.das_count < l.procedure_count && l.ignored_count < l.procedure_count;
}
static_assert(procedure_count_last(layout_004) && procedure_count_last(layout_a04) &&
              procedure_count_last(layout_b04) && procedure_count_last(layout_005) &&
              procedure_count_last(layout_a05) && procedure_count_last(layout_b05));
static_assert(layout_a04.first_code == 101 && layout_b04.first_code == 113 &&
              layout_a05.first_code == 119 && layout_b05.first_code == 131);

// What the conversion needs to know of a line before it copies anything: its version and its
// counts, each read once at the positions of its layout. For a line of no known version every
// count is -1; the ignored-entry count of format 97 is 0.
struct RumLayout {
  RumVersion version = RumVersion::none;
  int das_count = -1;
  int ignored_count = -1;
  int procedure_count = -1;
};

// The count in the two characters at `field`, both within the text, by the decimal reading rule
// (spaces and tabs skipped, an optional sign, digits to the first non-digit; no digit reads 0).
// Two digits, the form of nearly every count, are read at once: their digit values, the tens in
// the low byte, times 10 x 256 + 1 hold 10 x tens + ones in their second byte.
inline int read_count(const char* field) {
  const auto values = static_cast<uint32_t>(digit_values<count_width>(field));
  if (non_digit_marks(values) == 0) [[likely]] {
    return static_cast<int>((values * 0x0A01u) >> 8 & 0xFFu);
  }
  return static_cast<int>(read_decimal(std::string_view(field, count_width)));
}

// The count in the two characters of `line` at `pos`, those beyond the line's end read as blanks.
inline int read_count(std::string_view line, std::size_t pos) {
  return static_cast<int>(read_decimal_at(line, pos, count_width));
}

// The counts of a line that ends within its count fields, read with a bound check each: kept out
// of line, as a line of the length its counts call for holds them all.
[[gnu::cold]] RumLayout read_short_line_counts(std::string_view line, const LineLayout& layout);

// The counts of `line` at the positions of `layout`, its version the layout's. The procedure
// count is the last count field of every layout.
inline RumLayout read_counts(std::string_view line, const LineLayout& layout) {
  if (line.size() < layout.procedure_count + count_width) [[unlikely]] {
    return read_short_line_counts(line, layout);
  }
  const char* const text = line.data();
  return {layout.version, read_count(text + layout.das_count),
          layout.ignored_count == 0 ? 0 : read_count(text + layout.ignored_count),
          read_count(text + layout.procedure_count)};
}

// The length a line of `layout` with these counts must have, line end excluded; a count that
// reads negative takes its part away.
constexpr long line_length(const LineLayout& layout, const RumLayout& counts) {
  return static_cast<long>(layout.first_code) +
         static_cast<long>(layout.diagnosis_width) *
             (long{counts.das_count} + counts.ignored_count) +
         static_cast<long>(procedure_code_width) * counts.procedure_count;
}

}  // namespace talven
