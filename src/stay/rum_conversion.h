#pragma once
// The conversion of a RUM line into its RumRecord, its DAS codes and its procedure codes, for
// the two places that convert lines: the workspace fill, which writes them straight into the
// stay's record and code slots, and convert_rum_line. It is defined here so that it is made in
// place in the caller's loop over the lines of a stay.
//
// The record's fixed part is built by a short list of copy steps per format, in order. Some
// steps copy more than the field they fill, so that each is one copy of a whole word; the
// characters a step writes outside its field are written again by a later step, which the
// compile-time check below makes sure of.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "base/decimal.h"
#include "stay/line_layout.h"
#include "stay/rum_format.h"
#include "stay/rum_record.h"

namespace talven {
namespace rum_conversion {

// Whether a conversion may meet a field that runs past the end of its line.
enum class Reach {
  inside_line,  // the caller made sure every field read lies within the line
  padded,       // a field, or its part, beyond the line's end reads as blanks
};

// One step of building the record: `width` characters from the line at `from` (a position of
// the format's line without prefix zone), or blanks when `from` is `blanks`, to record offset
// `to`. `field` is the field the step fills; the rest of what it writes is written again later.
struct CopyStep {
  std::size_t to;
  std::size_t width;
  std::size_t from;
  RumField field;
};

inline constexpr std::size_t blanks = ~std::size_t{0};

// The FINESS, the version and the RSS number, copied as they stand.
inline constexpr RumField identity{0, 19};

struct FormatConversion {
  const LineFormat* format;
  std::array<CopyStep, 11> steps;
  std::size_t step_count;
  bool strips_plus;  // diagnosis codes lose their trailing '+' (strip_trailing_plus)
};

inline constexpr FormatConversion conversion_97{
    &format_97,
    {{
        {0, 19, 0, identity},
        {19, 66, 19, {19, 66}},  // birth date through the filler after the RUM score
        {85, 6, blanks, rum_field::related_diagnosis},  // the format has no DR
    }},
    3,
    false};

inline constexpr FormatConversion conversion_2000{
    &format_2000,
    {{
        {0, 19, 0, identity},
        {19, 33, 19, {19, 33}},  // birth date through destination
        {52, 2, blanks, {52, 2}},  // short-stay code and X flag
        {54, 16, 52, {54, 11}},  // postcode, weight and séance count
        {65, 4, blanks, rum_field::filler_1},
        {69, 2, 63, rum_field::das_count},
        {71, 2, 67, rum_field::procedure_count},
        {73, 8, 69, rum_field::main_diagnosis},  // the first 8 characters of its 8
        {79, 3, 85, rum_field::rum_score},
        {83, 8, 75, rum_field::related_diagnosis},  // the DR and the 2 characters before it
        {82, 3, blanks, rum_field::filler_2},
    }},
    11,
    true};

// The steps write every character of the record; each stays within the record and within the
// line's fixed part, on one side of the prefix zone; and each character a step writes outside
// its field is written again by a later step.
constexpr bool steps_hold(const FormatConversion& c) {
  std::array<bool, rum_record_size> written{};
  for (std::size_t s = 0; s < c.step_count; ++s) {
    const CopyStep& step = c.steps[s];
    if (step.to + step.width > rum_record_size) return false;
    if (step.field.offset < step.to || step.field.offset + step.field.width > step.to + step.width) {
      return false;
    }
    if (step.from != blanks) {
      if (step.from + step.width > c.format->first_code) return false;
      if (step.from < prefix_zone_at && step.from + step.width > prefix_zone_at) return false;
    }
    for (std::size_t k = step.to; k < step.to + step.width; ++k) {
      written[k] = true;
      if (k >= step.field.offset && k < step.field.offset + step.field.width) continue;
      bool rewritten = false;
      for (std::size_t later = s + 1; later < c.step_count; ++later) {
        const CopyStep& next = c.steps[later];
        rewritten = rewritten || (k >= next.to && k < next.to + next.width);
      }
      if (!rewritten) return false;
    }
  }
  for (bool w : written) {
    if (!w) return false;
  }
  return true;
}
static_assert(steps_hold(conversion_97) && steps_hold(conversion_2000));

// The N characters of `line` from `pos` into `out`: one fixed-size copy inside the line, the
// part beyond its end as blanks when the reach is padded.
template <std::size_t N, Reach R>
void copy_fixed(std::string_view line, std::size_t pos, char* out) {
  if constexpr (R == Reach::padded) {
    if (pos > line.size() || N > line.size() - pos) {
      copy_field(line, pos, std::span<char>(out, N));
      return;
    }
  }
  std::memcpy(out, line.data() + pos, N);
}

// The steps of `C`, in order, from `fixed` (the line's fixed part) into `record`.
template <const FormatConversion& C, const LineLayout& L, std::size_t... I>
void run_steps(const char* fixed, char* record, std::index_sequence<I...>) {
  const auto run = [fixed, record]<std::size_t S>() {
    constexpr CopyStep step = C.steps[S];
    if constexpr (step.from == blanks) {
      std::memset(record + step.to, ' ', step.width);
    } else {
      std::memcpy(record + step.to, fixed + L.at(step.from), step.width);
    }
  };
  (run.template operator()<I>(), ...);
}

// A line shorter than the fields its conversion reads, or of no known version (blanks
// everywhere), converted with a bound check per field: kept out of line, as no line of the
// length its counts call for comes here.
[[gnu::cold]] void convert_short_rum_line(std::string_view line, const RumLayout& layout,
                                          char* record, std::span<StoredDasCode> das,
                                          std::span<StoredProcedureCode> procedures);

// The conversion of a line of layout `L`, by the steps of `C`. For reach inside_line it is
// made for a line that holds every field it reads, nearly every line: one that is shorter goes
// to convert_short_rum_line, whose padded conversion never sends it back.
template <const LineLayout& L, const FormatConversion& C, Reach R>
[[gnu::always_inline]] inline void convert_line(std::string_view line, const RumLayout& layout,
                                                char* record, std::span<StoredDasCode> das,
                                                std::span<StoredProcedureCode> procedures) {
  static_assert(L.first_code == L.at(C.format->first_code) &&
                L.diagnosis_width == C.format->diagnosis_width);
  constexpr std::size_t stored_width = std::tuple_size_v<StoredDasCode>;
  // The ignored entries of format 2000 lie between the DAS codes and the procedures.
  const std::size_t entries_before_procedures =
      rum_entries(layout.das_count) + (L.ignored_count == 0 ? 0 : rum_entries(layout.ignored_count));
  const std::size_t procedures_start = L.first_code + L.diagnosis_width * entries_before_procedures;
  if constexpr (R == Reach::inside_line) {
    const std::size_t das_end = L.first_code + L.diagnosis_width * das.size();
    const std::size_t procedures_end = procedures_start + procedure_code_width * procedures.size();
    if (line.size() < std::max(das_end, procedures_end)) [[unlikely]] {
      return convert_short_rum_line(line, layout, record, das, procedures);
    }
  }
  // The fixed part is the line itself, or for the padded conversion the line blank-padded to
  // its first DAS code.
  std::array<char, L.first_code> spare;
  const char* fixed = line.data();
  if constexpr (R == Reach::padded) {
    if (line.size() < L.first_code) {
      copy_field(line, 0, spare);
      fixed = spare.data();
    }
  }
  run_steps<C, L>(fixed, record, std::make_index_sequence<C.step_count>{});
  if constexpr (C.strips_plus) {
    strip_trailing_plus(record + rum_field::main_diagnosis.offset);
    strip_trailing_plus(record + rum_field::related_diagnosis.offset);
  }

  std::size_t pos = L.first_code;
  for (StoredDasCode& code : das) {
    copy_fixed<stored_width, R>(line, pos, code.data());
    if constexpr (C.strips_plus) strip_trailing_plus(code);
    pos += L.diagnosis_width;
  }
  if constexpr (R == Reach::inside_line) {
    // The codes lie side by side in the line as in their slots: one copy of them all.
    if (!procedures.empty()) {
      std::memcpy(procedures.data(), line.data() + procedures_start, procedures.size_bytes());
    }
  } else {
    pos = procedures_start;
    for (StoredProcedureCode& code : procedures) {
      copy_fixed<procedure_code_width, R>(line, pos, code.data());
      pos += procedure_code_width;
    }
  }
}

// convert_line for the layout of `layout.version`; false, with nothing written, for a line of
// no known version.
template <Reach R>
[[gnu::always_inline]] inline bool convert_known_version(std::string_view line,
                                                         const RumLayout& layout, char* record,
                                                         std::span<StoredDasCode> das,
                                                         std::span<StoredProcedureCode> procedures) {
  return with_rum_layout(layout.version, false, [&]<const LineLayout& L>() {
    constexpr const FormatConversion& C = L.format_code == format_97.format_code ? conversion_97
                                                                                 : conversion_2000;
    convert_line<L, C, R>(line, layout, record, das, procedures);
    return true;
  });
}

}  // namespace rum_conversion

// Converts `line`, whose layout is `layout` (read_rum_layout of that line): writes its RumRecord
// into `record`, its first das.size() DAS codes into `das` and its first procedures.size()
// procedure codes into `procedures`, in line order. The caller sizes them with rum_entries of
// the layout's counts. The conversion copies characters and checks nothing; it reads nothing
// outside the line: fields beyond its end read as blanks. A layout of no known version gives
// blanks everywhere.
[[gnu::always_inline]] inline void convert_rum_fields(std::string_view line,
                                                      const RumLayout& layout, RumRecord& record,
                                                      std::span<StoredDasCode> das,
                                                      std::span<StoredProcedureCode> procedures) {
  using namespace rum_conversion;
  char* text = record.text.data();
  if (!convert_known_version<Reach::inside_line>(line, layout, text, das, procedures)) {
    convert_short_rum_line(line, layout, text, das, procedures);
  }
}

}  // namespace talven
