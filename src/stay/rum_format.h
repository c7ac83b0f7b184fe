#pragma once
// The RUM line versions and what a line's counts make of it: its version ("004", "A04", "005",
// "A05"), its counts, the length they call for, and its conversion into one block of text
// (ConvertedRum): the 91-character RumRecord followed by the DAS and procedure codes. The
// layouts are in stay/line_layout.h; the conversion itself in stay/rum_conversion.h.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "stay/line_layout.h"
#include "stay/rum_record.h"

namespace talven {

// The version at offset 9, compared with "004", "A04", "005", "A05" in that order.
RumVersion recognise_rum_version(std::string_view line);

// The version of `line` and its counts at the positions of that version.
RumLayout read_rum_layout(std::string_view line);

// The length a line of this layout must have (line end excluded), or -1 for a line of no known
// version. A line any of whose counts reads negative gets -1 as well: no line length equals it,
// so such a line is refused as a length mismatch and never converted.
inline long expected_rum_length(const RumLayout& layout) {
  if (layout.das_count < 0 || layout.ignored_count < 0 || layout.procedure_count < 0) return -1;
  return with_rum_layout(layout.version, -1L, [&layout]<const LineLayout& L>() {
    return line_length(L, layout);
  });
}
inline long expected_rum_length(std::string_view line) {
  return expected_rum_length(read_rum_layout(line));
}

// The entries a count stands for: a negative count stands for none.
inline std::size_t rum_entries(int count) {
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// A DAS code as stored (6 characters) and a procedure code (4 characters).
using StoredDasCode = std::array<char, 6>;
using StoredProcedureCode = std::array<char, procedure_code_width>;

// Format 2000 codes: when the sixth character is not a space, trailing '+' are made spaces.
inline void strip_trailing_plus(std::span<char, 6> code) {
  if (code[5] == ' ') return;
  for (std::size_t i = code.size(); i-- > 0;) {
    if (code[i] != '+') return;
    code[i] = ' ';
  }
}
inline void strip_trailing_plus(char* code6) { strip_trailing_plus(std::span<char, 6>(code6, 6)); }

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
