#pragma once
// The RUM line layouts: format 97 (6-character diagnosis codes, no DR) and format 2000
// (8-character diagnosis codes, a DR and ignored entries), each with ("A04", "A05") or without
// ("004", "005") the 16-character prefix zone after the RSS number. The conversion turns a line
// into its RumRecord, its DAS codes and its procedure codes. It writes them either straight into
// the places the caller gives (the workspace fill does that) or, as a ConvertedRum, into one
// block of text: the 91-character RumRecord followed by the DAS and procedure codes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "base/decimal.h"
#include "stay/rum_record.h"

namespace talven {

enum class RumVersion { none, v004, a04, v005, a05 };

// The version at offset 9, compared with "004", "A04", "005", "A05" in that order.
RumVersion recognise_rum_version(std::string_view line);

// A 2-character count: spaces and tabs skipped, an optional sign, digits to the first
// non-digit; no digit reads 0. Characters beyond the field's end read as blanks.
inline int read_count(std::string_view field) {
  return static_cast<int>(read_decimal_at(field, 0, 2));
}

// read_count of the two characters at `field`, both within the text. Two digits, the form of
// nearly every count, are read at once: the two characters as one 16-bit number, the tens in
// its low byte, less "00" in each byte. Both are digits when no byte went below 0 (a borrow
// sets bit 7 of the low byte or the bits above 16) and none exceeds 9 (adding 0x76 sets bit 7).
// Multiplied by 10 x 256 + 1, the number holds 10 x tens + ones in its second byte.
inline int read_count_field(const char* field) {
  const uint32_t pair = static_cast<uint32_t>(static_cast<unsigned char>(field[0])) |
                        static_cast<uint32_t>(static_cast<unsigned char>(field[1])) << 8;
  const uint32_t digits = pair - 0x3030u;
  if (((digits | (digits + 0x7676u)) & 0xFFFF8080u) == 0) {
    return static_cast<int>((digits * 0x0A01u) >> 8 & 0xFFu);
  }
  return static_cast<int>(read_decimal(std::string_view(field, 2)));
}

// What the conversion needs to know of a line before it copies anything: its version and its
// counts, each read once at the offsets of its version. For a line of no known version every
// count is -1; the ignored-entry count of format 97 is 0.
struct RumLayout {
  RumVersion version = RumVersion::none;
  int das_count = -1;
  int ignored_count = -1;
  int procedure_count = -1;
};

RumLayout read_rum_layout(std::string_view line);

// Where the first DAS code of a line of each version lies: the length of a line without
// codes. Format 2000 has the 8-character ignored entries after its DAS.
inline constexpr long first_code_97 = 85;     // "004"; "A04" has the 16-character prefix zone more
inline constexpr long first_code_2000 = 103;  // "005"; "A05" likewise
inline constexpr long rum_prefix_zone = 16;

// The length a line of this layout must have (line end excluded), or -1 for a line of no known
// version. A line any of whose counts reads negative gets -1 as well: no line length equals it,
// so such a line is refused as a length mismatch and never converted.
inline long expected_rum_length(const RumLayout& layout) {
  const long nd = layout.das_count;
  const long ni = layout.ignored_count;
  const long np = layout.procedure_count;
  if (nd < 0 || ni < 0 || np < 0) return -1;
  switch (layout.version) {
    case RumVersion::v004:
      return first_code_97 + 6 * nd + 4 * np;
    case RumVersion::a04:
      return first_code_97 + rum_prefix_zone + 6 * nd + 4 * np;
    case RumVersion::v005:
      return first_code_2000 + 8 * nd + 8 * ni + 4 * np;
    case RumVersion::a05:
      return first_code_2000 + rum_prefix_zone + 8 * nd + 8 * ni + 4 * np;
    case RumVersion::none:
      break;
  }
  return -1;
}

// Counts of a line at the offsets of its version; -1 for a line of no known version
// (the ignored-entry count is 0 for format 97).
int rum_das_count(std::string_view line, RumVersion version);
int rum_procedure_count(std::string_view line, RumVersion version);
int rum_ignored_count(std::string_view line, RumVersion version);
inline int rum_das_count(std::string_view line) { return rum_das_count(line, recognise_rum_version(line)); }
inline int rum_procedure_count(std::string_view line) {
  return rum_procedure_count(line, recognise_rum_version(line));
}

long expected_rum_length(std::string_view line, RumVersion version);
inline long expected_rum_length(std::string_view line) {
  return expected_rum_length(read_rum_layout(line));
}

// The entries a count stands for: a negative count stands for none.
inline std::size_t rum_entries(int count) {
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// A DAS code as stored (6 characters) and a procedure code (4 characters).
using StoredDasCode = std::array<char, 6>;
using StoredProcedureCode = std::array<char, 4>;

// Format 2000 codes: when the sixth character is not a space, trailing '+' are made spaces.
inline void strip_trailing_plus(std::span<char, 6> code) {
  if (code[5] == ' ') return;
  for (std::size_t i = code.size(); i-- > 0;) {
    if (code[i] != '+') return;
    code[i] = ' ';
  }
}
inline void strip_trailing_plus(char* code6) { strip_trailing_plus(std::span<char, 6>(code6, 6)); }

// The parts of convert_rum_fields below, here so that it is made in place in its caller.
namespace rum_conversion {

// A line shorter than the fields its conversion reads, or of no known version (blanks
// everywhere), converted with a bound check per field: kept out of line, as no line of the
// length its counts call for comes here.
[[gnu::cold]] void convert_short_rum_line(std::string_view line, const RumLayout& layout,
                                          char* record, std::span<StoredDasCode> das,
                                          std::span<StoredProcedureCode> procedures);

// Where the fields read by the conversion lie in a line of each layout. The "004" and "005"
// versions are the "A04" and "A05" layouts without the 16-character prefix zone.
inline constexpr std::size_t prefix_zone = rum_prefix_zone;

struct Format97Offsets {
  std::size_t birth_date;  // start of the block copied to record offsets 19 to 84
  std::size_t das_count;
  std::size_t procedure_count;
  std::size_t codes;  // first DAS code
};

struct Format2000Offsets {
  std::size_t birth_date;  // birth date through destination, 33 characters
  std::size_t postcode;    // postcode, weight and séance count, 11 characters
  std::size_t das_count;
  std::size_t ignored_count;
  std::size_t procedure_count;
  std::size_t main_diagnosis;
  std::size_t related_diagnosis;
  std::size_t rum_score;
  std::size_t codes;  // first DAS code
};

constexpr Format97Offsets format_97(std::size_t shift) {
  return {19 + shift, 69 + shift, 71 + shift, 85 + shift};
}

constexpr Format2000Offsets format_2000(std::size_t shift) {
  return {19 + shift, 52 + shift, 63 + shift, 65 + shift, 67 + shift,
          69 + shift, 77 + shift, 85 + shift, 103 + shift};
}

inline constexpr std::size_t das_width_97 = 6;
inline constexpr std::size_t das_width_2000 = 8;
inline constexpr std::size_t ignored_width = 8;
inline constexpr std::size_t procedure_width = 4;
inline constexpr std::size_t stored_code_width = 6;

// The N characters of `line` from `pos` into `out`. `Checked` false: the caller has made sure
// the field lies within the line, so it is one fixed-size copy. `Checked` true: the part of the
// field beyond the line's end is copied as blanks.
template <std::size_t N, bool Checked>
void copy_fixed(std::string_view line, std::size_t pos, char* out) {
  if constexpr (Checked) {
    if (pos > line.size() || N > line.size() - pos) {
      copy_field(line, pos, std::span<char>(out, N));
      return;
    }
  }
  std::memcpy(out, line.data() + pos, N);
}

// The fixed part of a line, the `size` characters in front of its first DAS code: the line
// itself when it holds them, else a blank-padded copy in `spare`. Its fields are then copied
// without a bound check each.
inline const char* fixed_part(std::string_view line, std::size_t size, std::span<char> spare) {
  if (line.size() >= size) return line.data();
  copy_field(line, 0, spare.first(size));
  return spare.data();
}

template <std::size_t N>
void fill_blanks(char* out) {
  std::memset(out, ' ', N);
}

// The first 6 characters of a format-2000 diagnosis field, trailing '+' made spaces.
template <bool Checked>
void copy_code_2000(std::string_view line, std::size_t pos, char* out) {
  copy_fixed<stored_code_width, Checked>(line, pos, out);
  strip_trailing_plus(std::span<char, 6>(out, stored_code_width));
}

// True when the line ends before a field the conversion reads: the last DAS code it copies
// (ending at `das_end`) or the last of its `procedures` codes (from `procedures_start`). A line
// that holds them all is converted without a bound check per field; the checked conversion
// never asks.
template <bool Checked>
bool lacks_fields(std::string_view line, std::size_t das_end, std::size_t procedures_start,
                  std::size_t procedures) {
  if constexpr (Checked) return false;
  return line.size() < std::max(das_end, procedures_start + procedure_width * procedures);
}

// The text the fixed part of a line is copied from: the line itself, or for the checked
// conversion the line blank-padded to the first DAS code in `spare`.
template <bool Checked, std::size_t Codes>
const char* fixed_text(std::string_view line, std::array<char, Codes>& spare) {
  return Checked ? fixed_part(line, Codes, spare) : line.data();
}

// The procedure codes of a line, from `pos` on, in line order.
template <bool Checked>
void copy_procedures(std::string_view line, std::size_t pos,
                     std::span<StoredProcedureCode> procedures) {
  if constexpr (!Checked) {
    // The codes lie side by side in the line as in their slots: one copy of them all.
    if (!procedures.empty()) {
      std::memcpy(procedures.data(), line.data() + pos, procedures.size_bytes());
    }
  } else {
    for (StoredProcedureCode& code : procedures) {
      copy_fixed<procedure_width, true>(line, pos, code.data());
      pos += procedure_width;
    }
  }
}

// The two conversions are written once for both versions of their layout; `Prefix` (the width
// of the prefix zone, 0 or 16) makes every offset a constant. Each is instantiated twice: for a
// line that holds every field it reads (`Checked` false, nearly every line: a line of the length
// its counts call for) and, out of line, for a shorter one, whose fields past its end read as
// blanks.
template <std::size_t Prefix, bool Checked = false>
[[gnu::always_inline]] inline void convert_format_97(std::string_view line,
                                                     const RumLayout& layout, char* record,
                                                     std::span<StoredDasCode> das,
                                                     std::span<StoredProcedureCode> procedures) {
  constexpr Format97Offsets at = format_97(Prefix);
  const std::size_t procedures_start = at.codes + das_width_97 * rum_entries(layout.das_count);
  if (lacks_fields<Checked>(line, at.codes + das_width_97 * das.size(), procedures_start,
                           procedures.size())) [[unlikely]] {
    return convert_short_rum_line(line, layout, record, das, procedures);
  }
  std::array<char, at.codes> spare;
  const char* fixed = fixed_text<Checked>(line, spare);
  std::memcpy(record, fixed, 19);
  std::memcpy(record + 19, fixed + at.birth_date, 85 - 19);
  fill_blanks<rum_field::related_diagnosis.width>(record + rum_field::related_diagnosis.offset);

  std::size_t pos = at.codes;
  for (StoredDasCode& code : das) {
    copy_fixed<das_width_97, Checked>(line, pos, code.data());
    pos += das_width_97;
  }
  copy_procedures<Checked>(line, procedures_start, procedures);
}

template <std::size_t Prefix, bool Checked = false>
[[gnu::always_inline]] inline void convert_format_2000(std::string_view line,
                                                       const RumLayout& layout, char* record,
                                                       std::span<StoredDasCode> das,
                                                       std::span<StoredProcedureCode> procedures) {
  constexpr Format2000Offsets at = format_2000(Prefix);
  // The ignored entries are skipped.
  const std::size_t procedures_start = at.codes +
                                       das_width_2000 * rum_entries(layout.das_count) +
                                       ignored_width * rum_entries(layout.ignored_count);
  if (lacks_fields<Checked>(line, at.codes + das_width_2000 * das.size(), procedures_start,
                           procedures.size())) [[unlikely]] {
    return convert_short_rum_line(line, layout, record, das, procedures);
  }
  std::array<char, at.codes> spare;
  const char* fixed = fixed_text<Checked>(line, spare);
  std::memcpy(record, fixed, 19);
  std::memcpy(record + 19, fixed + at.birth_date, 52 - 19);
  fill_blanks<2>(record + rum_field::short_stay_code.offset);  // short-stay code and X flag
  // Three fields are copied in wider blocks, each of which runs over a field written after it:
  // fewer copies of whole words. Every block lies in front of the first DAS code of the line.
  // The postcode, weight and séance count (11 characters) with the 5 after them: the filler and
  // the DAS count cover those.
  static_assert(rum_field::postcode.offset + 16 <= rum_field::das_count.offset + 2 &&
                at.postcode + 16 <= at.codes);
  std::memcpy(record + rum_field::postcode.offset, fixed + at.postcode, 16);
  fill_blanks<rum_field::filler_1.width>(record + rum_field::filler_1.offset);
  std::memcpy(record + rum_field::das_count.offset, fixed + at.das_count, 2);
  std::memcpy(record + rum_field::procedure_count.offset, fixed + at.procedure_count, 2);
  // The DP, the first 8 characters of its field: the RUM score covers the last 2.
  static_assert(rum_field::main_diagnosis.offset + 8 <= rum_field::rum_score.offset + 3 &&
                at.main_diagnosis + 8 <= at.codes);
  std::memcpy(record + rum_field::main_diagnosis.offset, fixed + at.main_diagnosis, 8);
  std::memcpy(record + rum_field::rum_score.offset, fixed + at.rum_score, 3);
  // The DR with the 2 characters in front of it in the line: the filler covers those.
  static_assert(rum_field::filler_2.offset + 1 == rum_field::related_diagnosis.offset - 2 &&
                at.related_diagnosis >= 2 && at.related_diagnosis + 6 <= at.codes);
  std::memcpy(record + rum_field::related_diagnosis.offset - 2, fixed + at.related_diagnosis - 2,
              8);
  fill_blanks<rum_field::filler_2.width>(record + rum_field::filler_2.offset);
  strip_trailing_plus(record + rum_field::main_diagnosis.offset);
  strip_trailing_plus(record + rum_field::related_diagnosis.offset);

  std::size_t pos = at.codes;
  for (StoredDasCode& code : das) {
    copy_code_2000<Checked>(line, pos, code.data());
    pos += das_width_2000;
  }
  copy_procedures<Checked>(line, procedures_start, procedures);
}

}  // namespace rum_conversion

// Converts `line`, whose layout is `layout` (read_rum_layout of that line): writes its RumRecord
// into `record`, its first das.size() DAS codes into `das` and its first procedures.size()
// procedure codes into `procedures`, in line order. The caller sizes them with rum_entries of
// the layout's counts. The conversion copies characters and checks nothing; it
// reads nothing outside the line: fields beyond its end read as blanks. A layout of no known
// version gives blanks everywhere. It is defined here, and made in place in the caller's loop
// over the lines of a stay, as the call and its saved registers cost as much as a line's copies.
[[gnu::always_inline]] inline void convert_rum_fields(std::string_view line,
                                                      const RumLayout& layout, RumRecord& record,
                                                      std::span<StoredDasCode> das,
                                                      std::span<StoredProcedureCode> procedures) {
  using namespace rum_conversion;
  char* text = record.text.data();
  switch (layout.version) {
    case RumVersion::v004:
      return convert_format_97<0>(line, layout, text, das, procedures);
    case RumVersion::a04:
      return convert_format_97<prefix_zone>(line, layout, text, das, procedures);
    case RumVersion::v005:
      return convert_format_2000<0>(line, layout, text, das, procedures);
    case RumVersion::a05:
      return convert_format_2000<prefix_zone>(line, layout, text, das, procedures);
    case RumVersion::none:
      break;
  }
  convert_short_rum_line(line, layout, text, das, procedures);
}

// A ConvertedRum: 91 + 6 x nd + 4 x np characters, no terminator.
using ConvertedRum = std::string;

enum class ConversionStatus { converted, no_version, out_of_memory };

// Converts `line` into `out` (its previous content is replaced; its storage is reused), by
// convert_rum_fields. Whatever the line, nothing outside it is read and a negative count is
// taken as no entry, so no ConvertedRum is ever shorter than 91 characters (the pipeline refuses
// a line with a negative count as a length mismatch before). On out_of_memory `out` is left
// empty and the caller records general error 3.
ConversionStatus convert_rum_line(std::string_view line, ConvertedRum& out);

}  // namespace talven
