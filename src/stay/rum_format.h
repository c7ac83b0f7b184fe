#pragma once
// The RUM line layouts: format 97 (6-character diagnosis codes, no DR) and format 2000
// (8-character diagnosis codes, a DR and ignored entries), each with ("A04", "A05") or without
// ("004", "005") the 16-character prefix zone after the RSS number. The conversion turns a line
// into its RumRecord, its DAS codes and its procedure codes. It writes them either straight into
// the places the caller gives (the workspace fill does that) or, as a ConvertedRum, into one
// block of text: the 91-character RumRecord followed by the DAS and procedure codes.
#include <array>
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
// nearly every count, are read at once.
inline int read_count_field(const char* field) {
  const unsigned tens = static_cast<unsigned char>(field[0]) - unsigned{'0'};
  const unsigned ones = static_cast<unsigned char>(field[1]) - unsigned{'0'};
  if (tens <= 9 && ones <= 9) return static_cast<int>(tens * 10 + ones);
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

// Converts `line`, whose layout is `layout` (read_rum_layout of that line): writes its RumRecord
// into `record`, its first das.size() DAS codes into `das` and its first procedures.size()
// procedure codes into `procedures`, in line order. The caller sizes them with rum_entries of
// the layout's counts. The conversion copies characters and checks nothing; it
// reads nothing outside the line: fields beyond its end read as blanks. A layout of no known
// version gives blanks everywhere.
void convert_rum_fields(std::string_view line, const RumLayout& layout, RumRecord& record,
                        std::span<StoredDasCode> das, std::span<StoredProcedureCode> procedures);

// A ConvertedRum: 91 + 6 x nd + 4 x np characters, no terminator.
using ConvertedRum = std::string;

enum class ConversionStatus { converted, no_version, out_of_memory };

// Converts `line` into `out` (its previous content is replaced; its storage is reused), by
// convert_rum_fields. Whatever the line, nothing outside it is read and a negative count is
// taken as no entry, so no ConvertedRum is ever shorter than 91 characters (the pipeline refuses
// a line with a negative count as a length mismatch before). On out_of_memory `out` is left
// empty and the caller records general error 3.
ConversionStatus convert_rum_line(std::string_view line, ConvertedRum& out);

// Format 2000 codes: when the sixth character is not a space, trailing '+' are made spaces.
inline void strip_trailing_plus(std::span<char, 6> code) {
  if (code[5] == ' ') return;
  for (std::size_t i = code.size(); i-- > 0;) {
    if (code[i] != '+') return;
    code[i] = ' ';
  }
}
inline void strip_trailing_plus(char* code6) { strip_trailing_plus(std::span<char, 6>(code6, 6)); }

}  // namespace talven
