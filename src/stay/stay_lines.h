#pragma once
// The lines of the stay being assembled by the input stream: up to 25 converted RUM lines (B lines
// already turned into A-shaped lines), each with its format code and the clinic's grouping that
// stood in front of it. The texts are views: the stream's point into its reader's buffer, and
// whoever builds a stay by hand keeps the texts alive as long as the stay is used.
#include <array>
#include <string_view>

#include "base/error_codes.h"
#include "stay/rum_format.h"
#include "stay/stay_workspace.h"

namespace talven {

// Format code of a line: 0 tag not recognised, 4 format 97 (A04/B04) of correct length,
// 5 format 2000 (A05/B05) of correct length, error_code::malformed_line (59) tag recognised but
// length wrong: the code the stay is rejected with.
using LineFormatCode = int;

// The 9 characters in front of a B line (9 blanks for other lines): 0-1 carried into the RSA,
// 2-3 the clinic's CMD, 4-6 its GHM, 7-8 its return code.
using ClinicGrouping = std::array<char, 9>;

inline constexpr ClinicGrouping blank_clinic_grouping{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

struct StayLine {
  std::string_view text;  // the line without its line end, after B-line conversion
  LineFormatCode format_code = 0;
  ClinicGrouping clinic_grouping = blank_clinic_grouping;
  RumLayout layout;  // read_rum_layout of text: the dispatch hands it to the pipeline as it is
};

struct StayLines {
  std::array<StayLine, max_rums> slots;
  int count = 0;  // lines gathered, 0 to 25
};

}  // namespace talven
