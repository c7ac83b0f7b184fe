#pragma once
// The RUM line layouts: format 97 (6-character diagnosis codes, no DR) and format 2000
// (8-character diagnosis codes, a DR and ignored entries), each with ("A04", "A05") or without
// ("004", "005") the 16-character prefix zone after the RSS number. The conversion turns a line
// into a ConvertedRum: the 91-character RumRecord followed by its DAS and procedure codes.
#include <span>
#include <string>
#include <string_view>

#include "base/decimal.h"

namespace talven {

enum class RumVersion { none, v004, a04, v005, a05 };

// The version at offset 9, compared with "004", "A04", "005", "A05" in that order.
RumVersion recognise_rum_version(std::string_view line);

// A 2-character count: spaces and tabs skipped, an optional sign, digits to the first
// non-digit; no digit reads 0. Characters beyond the field's end read as blanks.
inline int read_count(std::string_view field) {
  return static_cast<int>(read_decimal_at(field, 0, 2));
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

// The length the line must have (line end excluded), or -1 for a line of no known version.
// A line any of whose counts reads negative gets -1 as well: no line length equals it, so such a
// line is refused as a length mismatch and never converted.
long expected_rum_length(std::string_view line, RumVersion version);
inline long expected_rum_length(std::string_view line) {
  return expected_rum_length(line, recognise_rum_version(line));
}

// A ConvertedRum: 91 + 6 x nd + 4 x np characters, no terminator.
using ConvertedRum = std::string;

enum class ConversionStatus { converted, no_version, out_of_memory };

// Converts `line` into `out` (its previous content is replaced; its storage is reused). The
// caller has checked the line's length against expected_rum_length, so every field lies within
// the line; a line with a negative count is never converted (it is refused as a length
// mismatch before), so no ConvertedRum is ever shorter than 91 characters.
// Whatever the line, the conversion reads nothing outside it: fields beyond its end read as
// blanks, and a negative count is taken as no entry. On out_of_memory `out` is left empty and
// the caller records general error 3.
ConversionStatus convert_rum_line(std::string_view line, ConvertedRum& out);

// Format 2000 codes: when the sixth character is not a space, trailing '+' are made spaces.
void strip_trailing_plus(std::span<char, 6> code);
void strip_trailing_plus(char* code6);

}  // namespace talven
