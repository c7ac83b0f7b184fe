/*
 * Recognises the version of a RUM line, reads its counts and converts it into stored text. The
 * version tag selects a table of offsets, the counts found there give both the length the line
 * must have and the place of its codes, and the conversion then copies the fields. The
 * single-count functions and the layout reader use the same offset tables, so they agree on where
 * a count lies. The checked conversion here takes over from the inline one in the header when a
 * line ends too early.
 */
#include "stay/rum_format.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/decimal.h"

namespace talven {
using namespace rum_conversion;

namespace {

// Gives false for a line of no known version too, so callers must rule out none first or its
// counts would be read at format 2000 offsets.
bool is_format_97(RumVersion version) {
  return version == RumVersion::v004 || version == RumVersion::a04;
}

// The shift of every offset behind the RSS number: the DAS count lies at 69 in a "004" line and at
// 69 + 16 = 85 in an "A04" line.
std::size_t prefix_of(RumVersion version) {
  return version == RumVersion::a04 || version == RumVersion::a05 ? prefix_zone : 0;
}

// Bounded by the line's end: a count field lying beyond it reads as blanks, which gives 0 and not
// -1.
int count_at(std::string_view line, std::size_t pos) {
  return static_cast<int>(read_decimal_at(line, pos, 2));
}

}  // namespace

RumVersion recognise_rum_version(std::string_view line) {
  // "004", "A04", "005", "A05": '0' or 'A', then '0', then '4' or '5'.
  if (line.size() < 12 || line[10] != '0') return RumVersion::none;
  const char first = line[9];
  const char last = line[11];
  if (first != '0' && first != 'A') return RumVersion::none;
  if (last == '4') return first == '0' ? RumVersion::v004 : RumVersion::a04;
  if (last == '5') return first == '0' ? RumVersion::v005 : RumVersion::a05;
  return RumVersion::none;
}

RumLayout read_rum_layout(std::string_view line) {
  const RumVersion version = recognise_rum_version(line);
  constexpr Format97Offsets short_97 = format_97(0);
  constexpr Format97Offsets long_97 = format_97(prefix_zone);
  constexpr Format2000Offsets short_2000 = format_2000(0);
  constexpr Format2000Offsets long_2000 = format_2000(prefix_zone);
  // The count fields of every version end here at the latest (those of "A04").
  constexpr std::size_t count_fields_end = long_97.procedure_count + 2;
  static_assert(long_2000.procedure_count + 2 <= count_fields_end);
  // The limit is 71 + 16 + 2 = 89 characters. A "004" line without codes has only 85, so it takes
  // the bounded reads further down although its own counts end at 73.
  if (line.size() >= count_fields_end) {
    // Every count field lies within the line.
    const char* text = line.data();
    switch (version) {
      case RumVersion::v004:
        return {version, read_count_field(text + short_97.das_count), 0,
                read_count_field(text + short_97.procedure_count)};
      case RumVersion::a04:
        return {version, read_count_field(text + long_97.das_count), 0,
                read_count_field(text + long_97.procedure_count)};
      case RumVersion::v005:
        return {version, read_count_field(text + short_2000.das_count),
                read_count_field(text + short_2000.ignored_count),
                read_count_field(text + short_2000.procedure_count)};
      case RumVersion::a05:
        return {version, read_count_field(text + long_2000.das_count),
                read_count_field(text + long_2000.ignored_count),
                read_count_field(text + long_2000.procedure_count)};
      case RumVersion::none:
        return RumLayout{};
    }
  }
  // Reached by lines under 89 characters, whatever their version; the offsets are the same as
  // above, but the reads stop at the line's end.
  switch (version) {
    case RumVersion::v004:
      return {version, count_at(line, short_97.das_count), 0,
              count_at(line, short_97.procedure_count)};
    case RumVersion::a04:
      return {version, count_at(line, long_97.das_count), 0,
              count_at(line, long_97.procedure_count)};
    case RumVersion::v005:
      return {version, count_at(line, short_2000.das_count),
              count_at(line, short_2000.ignored_count), count_at(line, short_2000.procedure_count)};
    case RumVersion::a05:
      return {version, count_at(line, long_2000.das_count), count_at(line, long_2000.ignored_count),
              count_at(line, long_2000.procedure_count)};
    case RumVersion::none:
      break;
  }
  return RumLayout{};
}

// The offset of the first code is written twice in the header, for the expected length and for the
// conversion. Were they to differ, a line of accepted length could have its codes read from the
// wrong place.
static_assert(format_97(0).codes == first_code_97 && format_2000(0).codes == first_code_2000 &&
              prefix_zone == rum_prefix_zone);

int rum_das_count(std::string_view line, RumVersion version) {
  if (version == RumVersion::none) return -1;
  return is_format_97(version) ? count_at(line, format_97(prefix_of(version)).das_count)
                               : count_at(line, format_2000(prefix_of(version)).das_count);
}

int rum_procedure_count(std::string_view line, RumVersion version) {
  if (version == RumVersion::none) return -1;
  return is_format_97(version) ? count_at(line, format_97(prefix_of(version)).procedure_count)
                               : count_at(line, format_2000(prefix_of(version)).procedure_count);
}

// Format 97 has no ignored entries and gives 0. With -1 instead, the expected length would be -1
// and no line of that format could match it.
int rum_ignored_count(std::string_view line, RumVersion version) {
  if (version == RumVersion::none) return -1;
  if (is_format_97(version)) return 0;
  return count_at(line, format_2000(prefix_of(version)).ignored_count);
}

// For a "005" line with 2 DAS, 1 ignored entry and 3 procedures this gives 103 + 16 + 8 + 12 =
// 139.
long expected_rum_length(std::string_view line, RumVersion version) {
  if (version == RumVersion::none) return -1;
  RumLayout layout;
  layout.version = version;
  layout.das_count = rum_das_count(line, version);
  layout.ignored_count = rum_ignored_count(line, version);
  layout.procedure_count = rum_procedure_count(line, version);
  return expected_rum_length(layout);
}

namespace rum_conversion {

// The true argument makes lacks_fields give false, so the conversions called here never come back
// to this function; without it a short line would recurse without end.
void convert_short_rum_line(std::string_view line, const RumLayout& layout, char* record,
                            std::span<StoredDasCode> das,
                            std::span<StoredProcedureCode> procedures) {
  switch (layout.version) {
    case RumVersion::v004:
      return convert_format_97<0, true>(line, layout, record, das, procedures);
    case RumVersion::a04:
      return convert_format_97<prefix_zone, true>(line, layout, record, das, procedures);
    case RumVersion::v005:
      return convert_format_2000<0, true>(line, layout, record, das, procedures);
    case RumVersion::a05:
      return convert_format_2000<prefix_zone, true>(line, layout, record, das, procedures);
    case RumVersion::none:
      break;
  }
  // Not a RUM line: nothing of it is taken.
  std::memset(record, ' ', rum_record_size);
  for (StoredDasCode& code : das) code.fill(' ');
  for (StoredProcedureCode& code : procedures) code.fill(' ');
}

}  // namespace rum_conversion

ConversionStatus convert_rum_line(std::string_view line, ConvertedRum& out) {
  const RumLayout layout = read_rum_layout(line);
  // On this return `out` keeps its previous content, so the caller must look at the status before
  // using it.
  if (layout.version == RumVersion::none) return ConversionStatus::no_version;
  // A count has two characters: at most 99 entries of each.
  std::array<StoredDasCode, 99> das;
  // Neither array is initialised: the conversion fills the first nd and np entries, and only those
  // are copied out below.
  std::array<StoredProcedureCode, 99> procedures;
  // The spans made from these sizes must stay within the arrays; a negative count becomes 0
  // entries.
  const std::size_t nd = std::min(rum_entries(layout.das_count), das.size());
  const std::size_t np = std::min(rum_entries(layout.procedure_count), procedures.size());
  RumRecord record;
  convert_rum_fields(line, layout, record, std::span(das.data(), nd),
                     std::span(procedures.data(), np));
  try {
    // With 2 DAS and 3 procedures the block has 91 + 12 + 12 = 115 characters. The line has been
    // copied into the local buffers by now, so resizing `out` cannot disturb the source.
    out.resize(rum_record_size + stored_code_width * nd + procedure_width * np);
  } catch (const std::bad_alloc&) {
    out.clear();
    return ConversionStatus::out_of_memory;
  }
  // Taken after the resize, which may move the string's storage.
  char* block = out.data();
  std::copy(record.text.begin(), record.text.end(), block);
  block += rum_record_size;
  for (std::size_t i = 0; i < nd; ++i, block += stored_code_width) {
    std::copy(das[i].begin(), das[i].end(), block);
  }
  // `block` now stands just behind the last DAS code, so the procedures follow without a gap or
  // separator.
  for (std::size_t j = 0; j < np; ++j, block += procedure_width) {
    std::copy(procedures[j].begin(), procedures[j].end(), block);
  }
  return ConversionStatus::converted;
}

}  // namespace talven
