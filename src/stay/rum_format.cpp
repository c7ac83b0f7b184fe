#include "stay/rum_format.h"

#include <algorithm>
#include <new>
#include <span>

#include "base/decimal.h"
#include "stay/rum_record.h"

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
  return read_count(pos < line.size() ? line.substr(pos) : std::string_view());
}

// A count used to size or walk a conversion: a negative count counts no entry.
std::size_t entries(int count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

void fill_blanks(char* out, std::size_t width) { std::fill(out, out + width, ' '); }

void copy_from_line(std::string_view line, std::size_t pos, char* out, std::size_t width) {
  copy_field(line, pos, std::span<char>(out, width));
}

// The first 6 characters of a format-2000 diagnosis field, trailing '+' made spaces.
void copy_code_2000(std::string_view line, std::size_t pos, char* out) {
  copy_from_line(line, pos, out, stored_code_width);
  strip_trailing_plus(std::span<char, 6>(out, stored_code_width));
}

void convert_format_97(std::string_view line, RumVersion version, std::string& out) {
  const Format97Offsets at = format_97(prefix_of(version));
  const std::size_t nd = entries(count_at(line, at.das_count));
  const std::size_t np = entries(count_at(line, at.procedure_count));
  const std::size_t codes = das_width_97 * nd + procedure_width * np;
  out.resize(rum_record_size + codes);
  char* record = out.data();
  copy_from_line(line, 0, record, 19);
  copy_from_line(line, at.birth_date, record + 19, 85 - 19);
  fill_blanks(record + rum_field::related_diagnosis.offset, rum_field::related_diagnosis.width);
  copy_from_line(line, at.codes, record + rum_record_size, codes);
}

void convert_format_2000(std::string_view line, RumVersion version, std::string& out) {
  const Format2000Offsets at = format_2000(prefix_of(version));
  const std::size_t nd = entries(count_at(line, at.das_count));
  const std::size_t ni = entries(count_at(line, at.ignored_count));
  const std::size_t np = entries(count_at(line, at.procedure_count));
  out.resize(rum_record_size + stored_code_width * nd + procedure_width * np);
  char* record = out.data();
  copy_from_line(line, 0, record, 19);
  copy_from_line(line, at.birth_date, record + 19, 52 - 19);
  fill_blanks(record + rum_field::short_stay_code.offset, 2);  // short-stay code and X flag
  copy_from_line(line, at.postcode, record + rum_field::postcode.offset, 11);
  fill_blanks(record + rum_field::filler_1.offset, rum_field::filler_1.width);
  copy_from_line(line, at.das_count, record + rum_field::das_count.offset, 2);
  copy_from_line(line, at.procedure_count, record + rum_field::procedure_count.offset, 2);
  copy_code_2000(line, at.main_diagnosis, record + rum_field::main_diagnosis.offset);
  copy_from_line(line, at.rum_score, record + rum_field::rum_score.offset, 3);
  fill_blanks(record + rum_field::filler_2.offset, rum_field::filler_2.width);
  copy_code_2000(line, at.related_diagnosis, record + rum_field::related_diagnosis.offset);

  char* das = record + rum_record_size;
  for (std::size_t i = 0; i < nd; ++i) {
    copy_code_2000(line, at.codes + das_width_2000 * i, das + stored_code_width * i);
  }
  const std::size_t procedures = at.codes + das_width_2000 * nd + ignored_width * ni;
  copy_from_line(line, procedures, das + stored_code_width * nd, procedure_width * np);
}

}  // namespace

RumVersion recognise_rum_version(std::string_view line) {
  if (field_equals(line, 9, "004")) return RumVersion::v004;
  if (field_equals(line, 9, "A04")) return RumVersion::a04;
  if (field_equals(line, 9, "005")) return RumVersion::v005;
  if (field_equals(line, 9, "A05")) return RumVersion::a05;
  return RumVersion::none;
}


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
  const long nd = rum_das_count(line, version);
  const long ni = rum_ignored_count(line, version);
  const long np = rum_procedure_count(line, version);
  if (nd < 0 || ni < 0 || np < 0) return -1;
  if (is_format_97(version)) {
    return static_cast<long>(format_97(prefix_of(version)).codes) + 6 * nd + 4 * np;
  }
  return static_cast<long>(format_2000(prefix_of(version)).codes) + 8 * nd + 8 * ni + 4 * np;
}

ConversionStatus convert_rum_line(std::string_view line, ConvertedRum& out) {
  const RumVersion version = recognise_rum_version(line);
  if (version == RumVersion::none) return ConversionStatus::no_version;
  try {
    if (is_format_97(version)) {
      convert_format_97(line, version, out);
    } else {
      convert_format_2000(line, version, out);
    }
  } catch (const std::bad_alloc&) {
    out.clear();
    return ConversionStatus::out_of_memory;
  }
  return ConversionStatus::converted;
}

void strip_trailing_plus(std::span<char, 6> code) {
  if (code[5] == ' ') return;
  for (std::size_t i = code.size(); i-- > 0;) {
    if (code[i] != '+') return;
    code[i] = ' ';
  }
}

void strip_trailing_plus(char* code6) { strip_trailing_plus(std::span<char, 6>(code6, 6)); }

}  // namespace talven
