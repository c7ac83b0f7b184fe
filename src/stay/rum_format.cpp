#include "stay/rum_format.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/decimal.h"

namespace talven {
namespace {

// Where the fields read by the conversion lie in a line of each layout. The "004" and "005"
// versions are the "A04" and "A05" layouts without the 16-character prefix zone.
constexpr std::size_t prefix_zone = 16;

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

bool is_format_97(RumVersion version) {
  return version == RumVersion::v004 || version == RumVersion::a04;
}

std::size_t prefix_of(RumVersion version) {
  return version == RumVersion::a04 || version == RumVersion::a05 ? prefix_zone : 0;
}

constexpr std::size_t das_width_97 = 6;
constexpr std::size_t das_width_2000 = 8;
constexpr std::size_t ignored_width = 8;
constexpr std::size_t procedure_width = 4;
constexpr std::size_t stored_code_width = 6;

int count_at(std::string_view line, std::size_t pos) {
  return static_cast<int>(read_decimal_at(line, pos, 2));
}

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
const char* fixed_part(std::string_view line, std::size_t size, std::span<char> spare) {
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

void copy_code_2000(const char* field, char* out) {
  std::memcpy(out, field, stored_code_width);
  strip_trailing_plus(std::span<char, 6>(out, stored_code_width));
}

using Conversion = void (*)(std::string_view, const RumLayout&, char*, std::span<StoredDasCode>,
                           std::span<StoredProcedureCode>);

// A line shorter than the fields its conversion reads, converted by `checked`: kept out of line,
// as no line of the length its counts call for comes here.
[[gnu::noinline, gnu::cold]] void convert_short_line(Conversion checked, std::string_view line,
                                                     const RumLayout& layout, char* record,
                                                     std::span<StoredDasCode> das,
                                                     std::span<StoredProcedureCode> procedures) {
  checked(line, layout, record, das, procedures);
}

// The characters a conversion reads: up to the end of the last DAS code it copies or of the last
// procedure code, whichever lies further. A line that holds them all is converted without a
// bound check per field.
std::size_t read_end(std::size_t das_end, std::size_t procedures_start, std::size_t procedures) {
  return std::max(das_end, procedures_start + procedure_width * procedures);
}

// The two conversions are written once for both versions of their layout; `Prefix` (the width
// of the prefix zone, 0 or 16) makes every offset a constant. Each is instantiated twice: for a
// line that holds every field it reads (`Checked` false, nearly every line: a line of the length
// its counts call for) and, out of line, for a shorter one, whose fields past its end read as
// blanks.
template <std::size_t Prefix, bool Checked = false>
void convert_format_97(std::string_view line, const RumLayout& layout, char* record,
                       std::span<StoredDasCode> das, std::span<StoredProcedureCode> procedures) {
  constexpr Format97Offsets at = format_97(Prefix);
  const std::size_t procedures_start = at.codes + das_width_97 * rum_entries(layout.das_count);
  if constexpr (!Checked) {
    if (line.size() < read_end(at.codes + das_width_97 * das.size(), procedures_start,
                               procedures.size())) [[unlikely]] {
      return convert_short_line(convert_format_97<Prefix, true>, line, layout, record, das,
                                procedures);
    }
  }
  std::array<char, at.codes> spare;
  const char* fixed = Checked ? fixed_part(line, at.codes, spare) : line.data();
  std::memcpy(record, fixed, 19);
  std::memcpy(record + 19, fixed + at.birth_date, 85 - 19);
  fill_blanks<rum_field::related_diagnosis.width>(record + rum_field::related_diagnosis.offset);

  std::size_t pos = at.codes;
  for (StoredDasCode& code : das) {
    copy_fixed<das_width_97, Checked>(line, pos, code.data());
    pos += das_width_97;
  }
  pos = procedures_start;
  for (StoredProcedureCode& code : procedures) {
    copy_fixed<procedure_width, Checked>(line, pos, code.data());
    pos += procedure_width;
  }
}

template <std::size_t Prefix, bool Checked = false>
void convert_format_2000(std::string_view line, const RumLayout& layout, char* record,
                         std::span<StoredDasCode> das, std::span<StoredProcedureCode> procedures) {
  constexpr Format2000Offsets at = format_2000(Prefix);
  // The ignored entries are skipped.
  const std::size_t procedures_start = at.codes +
                                       das_width_2000 * rum_entries(layout.das_count) +
                                       ignored_width * rum_entries(layout.ignored_count);
  if constexpr (!Checked) {
    if (line.size() < read_end(at.codes + das_width_2000 * das.size(), procedures_start,
                               procedures.size())) [[unlikely]] {
      return convert_short_line(convert_format_2000<Prefix, true>, line, layout, record, das,
                                procedures);
    }
  }
  std::array<char, at.codes> spare;
  const char* fixed = Checked ? fixed_part(line, at.codes, spare) : line.data();
  std::memcpy(record, fixed, 19);
  std::memcpy(record + 19, fixed + at.birth_date, 52 - 19);
  fill_blanks<2>(record + rum_field::short_stay_code.offset);  // short-stay code and X flag
  std::memcpy(record + rum_field::postcode.offset, fixed + at.postcode, 11);
  fill_blanks<rum_field::filler_1.width>(record + rum_field::filler_1.offset);
  std::memcpy(record + rum_field::das_count.offset, fixed + at.das_count, 2);
  std::memcpy(record + rum_field::procedure_count.offset, fixed + at.procedure_count, 2);
  copy_code_2000(fixed + at.main_diagnosis, record + rum_field::main_diagnosis.offset);
  std::memcpy(record + rum_field::rum_score.offset, fixed + at.rum_score, 3);
  fill_blanks<rum_field::filler_2.width>(record + rum_field::filler_2.offset);
  copy_code_2000(fixed + at.related_diagnosis, record + rum_field::related_diagnosis.offset);

  std::size_t pos = at.codes;
  for (StoredDasCode& code : das) {
    copy_code_2000<Checked>(line, pos, code.data());
    pos += das_width_2000;
  }
  pos = procedures_start;
  for (StoredProcedureCode& code : procedures) {
    copy_fixed<procedure_width, Checked>(line, pos, code.data());
    pos += procedure_width;
  }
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

int rum_ignored_count(std::string_view line, RumVersion version) {
  if (version == RumVersion::none) return -1;
  if (is_format_97(version)) return 0;
  return count_at(line, format_2000(prefix_of(version)).ignored_count);
}

long expected_rum_length(std::string_view line, RumVersion version) {
  if (version == RumVersion::none) return -1;
  RumLayout layout;
  layout.version = version;
  layout.das_count = rum_das_count(line, version);
  layout.ignored_count = rum_ignored_count(line, version);
  layout.procedure_count = rum_procedure_count(line, version);
  return expected_rum_length(layout);
}

void convert_rum_fields(std::string_view line, const RumLayout& layout, RumRecord& record,
                        std::span<StoredDasCode> das, std::span<StoredProcedureCode> procedures) {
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
  // Not a RUM line: nothing of it is taken.
  record.text.fill(' ');
  for (StoredDasCode& code : das) code.fill(' ');
  for (StoredProcedureCode& code : procedures) code.fill(' ');
}

ConversionStatus convert_rum_line(std::string_view line, ConvertedRum& out) {
  const RumLayout layout = read_rum_layout(line);
  if (layout.version == RumVersion::none) return ConversionStatus::no_version;
  // A count has two characters: at most 99 entries of each.
  std::array<StoredDasCode, 99> das;
  std::array<StoredProcedureCode, 99> procedures;
  const std::size_t nd = std::min(rum_entries(layout.das_count), das.size());
  const std::size_t np = std::min(rum_entries(layout.procedure_count), procedures.size());
  RumRecord record;
  convert_rum_fields(line, layout, record, std::span(das.data(), nd),
                     std::span(procedures.data(), np));
  try {
    out.resize(rum_record_size + stored_code_width * nd + procedure_width * np);
  } catch (const std::bad_alloc&) {
    out.clear();
    return ConversionStatus::out_of_memory;
  }
  char* block = out.data();
  std::copy(record.text.begin(), record.text.end(), block);
  block += rum_record_size;
  for (std::size_t i = 0; i < nd; ++i, block += stored_code_width) {
    std::copy(das[i].begin(), das[i].end(), block);
  }
  for (std::size_t j = 0; j < np; ++j, block += procedure_width) {
    std::copy(procedures[j].begin(), procedures[j].end(), block);
  }
  return ConversionStatus::converted;
}

}  // namespace talven
