/*
 * Recognises the version of a RUM line, reads its counts and turns the line into one block of
 * text. The version selects the layout, the layout places the counts, and the counts size the code
 * slots, so the steps run in that order. convert_rum_line fills local buffers first and touches
 * the caller's string only once the line has been read.
 */
#include "stay/rum_format.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "stay/rum_conversion.h"

namespace talven {
using namespace rum_conversion;

RumVersion recognise_rum_version(std::string_view line) {
  // "004", "A04", "005", "A05": '0' or 'A', then '0', then '4' or '5'.
  static_assert(layout_004.tag == "004" && layout_a04.tag == "A04" && layout_005.tag == "005" &&
                layout_a05.tag == "A05");
  // The length test comes first: it covers offsets 9 to 11, read here and below.
  if (line.size() < 12 || line[10] != '0') return RumVersion::none;
  const char first = line[9];
  const char last = line[11];
  if (first != '0' && first != 'A') return RumVersion::none;
  if (last == '4') return first == '0' ? RumVersion::v004 : RumVersion::a04;
  if (last == '5') return first == '0' ? RumVersion::v005 : RumVersion::a05;
  return RumVersion::none;
}

// An ignored_count position of 0 marks a layout without that count, which then reads as 0 entries.
RumLayout read_short_line_counts(std::string_view line, const LineLayout& layout) {
  return {layout.version, read_count(line, layout.das_count),
          layout.ignored_count == 0 ? 0 : read_count(line, layout.ignored_count),
          read_count(line, layout.procedure_count)};
}

RumLayout read_rum_layout(std::string_view line) {
  return with_rum_layout(recognise_rum_version(line), RumLayout{},
                         [line]<const LineLayout& L>() { return read_counts(line, L); });
}

namespace rum_conversion {

void convert_short_rum_line(std::string_view line, const RumLayout& layout, char* record,
                            std::span<StoredDasCode> das,
                            std::span<StoredProcedureCode> procedures) {
  // False means no known version and nothing written, so the fills below must cover the record and
  // every slot.
  if (convert_known_version<Reach::padded>(line, layout, record, das, procedures)) return;
  // Not a RUM line: nothing of it is taken.
  std::memset(record, ' ', rum_record_size);
  for (StoredDasCode& code : das) code.fill(' ');
  for (StoredProcedureCode& code : procedures) code.fill(' ');
}

}  // namespace rum_conversion

ConversionStatus convert_rum_line(std::string_view line, ConvertedRum& out) {
  const RumLayout layout = read_rum_layout(line);
  if (layout.version == RumVersion::none) return ConversionStatus::no_version;
  // A count has two characters: at most 99 entries of each.
  std::array<StoredDasCode, 99> das;
  std::array<StoredProcedureCode, 99> procedures;
  // Entries past nd stay uninitialised, so the copy loops below stop at nd and np.
  const std::size_t nd = std::min(rum_entries(layout.das_count), das.size());
  const std::size_t np = std::min(rum_entries(layout.procedure_count), procedures.size());
  RumRecord record;
  convert_rum_fields(line, layout, record, std::span(das.data(), nd),
                     std::span(procedures.data(), np));
  try {
    // With 2 DAS and 3 procedure codes: 91 + 12 + 12 = 115 characters.
    out.resize(rum_record_size + sizeof(StoredDasCode) * nd + procedure_code_width * np);
  } catch (const std::bad_alloc&) {
    // A failed resize keeps the old text, which would otherwise pass for this line's conversion.
    out.clear();
    return ConversionStatus::out_of_memory;
  }
  char* block = out.data();
  std::copy(record.text.begin(), record.text.end(), block);
  block += rum_record_size;
  for (std::size_t i = 0; i < nd; ++i, block += sizeof(StoredDasCode)) {
    std::copy(das[i].begin(), das[i].end(), block);
  }
  for (std::size_t j = 0; j < np; ++j, block += procedure_code_width) {
    std::copy(procedures[j].begin(), procedures[j].end(), block);
  }
  return ConversionStatus::converted;
}

}  // namespace talven
