#include "tables/diagnosis_table.h"

#include <algorithm>
#include <cstring>

#include "base/decimal.h"

namespace talven {

namespace {

constexpr int index_block = 0;
constexpr int attribute_block = 1;
constexpr int matrix_block = 3;
constexpr uint32_t entries_offset = 5200;  // after the 2600 cumulative counts
constexpr uint32_t entry_size = 9;
constexpr long last_category = 2599;

uint16_t read_u16(const TableFile& table, int block, uint32_t offset) {
  if (const uint8_t* bytes = table_bytes_in_place(table, block, offset, 2)) return read_be16(bytes);
  std::array<uint8_t, 2> bytes{};
  read_table_bytes(table, block, offset, bytes);
  return read_be16(bytes.data());
}

// Value of a character of the subcode (characters 4 to 6 of the code): blank 0, digits 1 to 10,
// '+' 11 where it is accepted; -1 for any character not accepted.
struct SubcodeValues {
  std::array<int8_t, 256> with_plus{};
  std::array<int8_t, 256> without_plus{};
};

constexpr SubcodeValues make_subcode_values() {
  SubcodeValues values;
  for (auto& v : values.with_plus) v = -1;
  for (auto& v : values.without_plus) v = -1;
  values.with_plus[' '] = values.without_plus[' '] = 0;
  for (int d = 0; d <= 9; ++d) {
    values.with_plus['0' + d] = values.without_plus['0' + d] = static_cast<int8_t>(d + 1);
  }
  values.with_plus['+'] = 11;
  return values;
}

constexpr SubcodeValues subcode_values = make_subcode_values();

int subcode_value(char c, bool plus_allowed) {
  const auto& values = plus_allowed ? subcode_values.with_plus : subcode_values.without_plus;
  return values[static_cast<unsigned char>(c)];
}

// The category number of a code: its letter (either case) counts hundreds from A, characters 2
// and 3 are read as a number. Two digits, the form of every real code, are read directly; any
// other pair by the decimal reading rule.
long category_of(std::span<const char, 6> code) {
  int letter = static_cast<unsigned char>(code[0]);
  if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
  const unsigned tens = static_cast<unsigned char>(code[1]) - unsigned{'0'};
  const unsigned units = static_cast<unsigned char>(code[2]) - unsigned{'0'};
  const long number = tens <= 9 && units <= 9 ? static_cast<long>(tens * 10 + units)
                                              : read_decimal(std::string_view(code.data() + 1, 2));
  return (letter - 'A') * 100L + number;
}

// What an index entry gives: the 7 bytes after its key hold the attribute record number (bytes 0
// and 1), then the exclusion column (bytes 3 and 4) and row (bytes 5 and 6), big-endian.
struct EntryValues {
  uint16_t record = 0;
  uint16_t exclusion_column = 0;
  uint16_t exclusion_row = 0;
};

EntryValues entry_values(const uint8_t* entry) {
  return {read_be16(entry + 2), read_be16(entry + 5), read_be16(entry + 7)};
}

// Entries first..end-1 of the category (cumulative counts: the count before the category, or 0
// for the first one, and the category's own count).
struct EntryRange {
  uint16_t first = 0;
  uint16_t end = 0;
};

EntryRange category_entries(const TableFile& table, const BlockInPlace& index, uint32_t k) {
  if (k == 0) return {0, read_u16(table, index_block, 0)};
  // Both counts in one read when they lie inside the file.
  if (const uint8_t* counts = index.at(2 * (k - 1), 4)) {
    return {read_be16(counts), read_be16(counts + 2)};
  }
  return {read_u16(table, index_block, 2 * (k - 1)), read_u16(table, index_block, 2 * k)};
}

// The entries of a category read one by one, where some of them lie beyond the end of the file.
[[gnu::noinline]] EntryValues find_entry_by_copy(const TableFile& table, EntryRange range,
                                                 uint16_t key) {
  std::array<uint8_t, entry_size> entry{};
  for (uint32_t e = range.first; e < range.end; ++e) {
    read_table_bytes(table, index_block, entries_offset + e * entry_size, entry);
    if (read_be16(entry.data()) == key) return entry_values(entry.data());
  }
  return {};
}

// What every lookup reads of the table and the sex, read once for all the codes of a stay: the
// index and attribute blocks in place, the half width H and the offset of the sex's half.
struct LookupViews {
  BlockInPlace index;
  BlockInPlace attributes;
  uint32_t half = 0;
  uint32_t sex_offset = 0;
};

LookupViews lookup_views(const TableFile& diagnoses, char sex) {
  LookupViews views;
  views.index = block_in_place(diagnoses, index_block);
  views.attributes = block_in_place(diagnoses, attribute_block);
  views.half = diagnoses.block_count > attribute_block
                   ? diagnoses.blocks[attribute_block].record_length / 2u
                   : 0u;
  views.sex_offset = sex == '2' ? views.half : 0u;
  return views;
}

// The lookup result of a code (all zero when the index does not hold it).
EntryValues find_entry(const TableFile& table, const BlockInPlace& index,
                       std::span<const char, 6> code) {
  const EntryValues none{};
  if (code[0] == ' ') return none;

  const long category = category_of(code);
  if (category < 0 || category > last_category) return none;
  const EntryRange range = category_entries(table, index, static_cast<uint32_t>(category));
  if (range.first >= range.end) return none;  // an empty category (or counts out of order)

  const int v4 = subcode_value(code[3], true);
  const int v5 = subcode_value(code[4], true);
  const int v6 = subcode_value(code[5], false);
  if ((v4 | v5 | v6) < 0) return none;
  const unsigned key = static_cast<unsigned>(v4 * 132 + v5 * 11 + v6);
  const uint8_t key_high = static_cast<uint8_t>(key >> 8);
  const uint8_t key_low = static_cast<uint8_t>(key);

  // The category's entries, read in place when they lie inside the file; one by one otherwise.
  const uint32_t first = entries_offset + range.first * entry_size;
  const uint32_t size = static_cast<uint32_t>(range.end - range.first) * entry_size;
  const uint8_t* entry = index.at(first, size);
  if (entry == nullptr) return find_entry_by_copy(table, range, static_cast<uint16_t>(key));
  for (const uint8_t* const end = entry + size; entry != end; entry += entry_size) {
    if (entry[1] == key_low && entry[0] == key_high) return entry_values(entry);
  }
  return none;
}

// Copies an attribute half. Halves of 8 bytes, the width of the tables in use, are copied as one
// fixed-size move; any other width by a copy of exactly that many bytes.
void copy_half(uint8_t* to, const uint8_t* from, uint32_t count) {
  if (count == 8) {
    std::memcpy(to, from, 8);
  } else {
    std::memcpy(to, from, count);
  }
}

// The lookup of one code.
void lookup_one(const TableFile& diagnoses, const LookupViews& views,
                       std::span<const char, 6> code, DiagnosisInfo& info) {
  const EntryValues found = find_entry(diagnoses, views.index, code);
  const uint32_t half = views.half;
  info.width = static_cast<uint8_t>(half);
  const uint32_t record = found.record;
  const uint32_t offset = record * 2 * half + views.sex_offset;
  // Only the record's half is written: an attribute at or beyond the width reads as 0 whatever
  // the array holds there.
  if (const uint8_t* bytes = views.attributes.at(offset, half)) {
    copy_half(info.attributes.data(), bytes, half);
  } else {
    read_table_bytes(diagnoses, attribute_block, offset,
                     std::span<uint8_t>(info.attributes.data(), half));
  }
  info.exclusion_column = found.exclusion_column;
  info.exclusion_row = found.exclusion_row;
}

}  // namespace

void lookup_diagnosis(const TableFile& diagnoses, std::span<const char, 6> code, char sex,
                      DiagnosisInfo& info) {
  std::array<char, 6> one_code;
  std::copy(code.begin(), code.end(), one_code.begin());
  lookup_diagnoses(diagnoses, std::span(&one_code, 1), sex, std::span(&info, 1));
}

void lookup_diagnoses(const TableFile& diagnoses, std::span<const std::array<char, 6>> codes,
                      char sex, std::span<DiagnosisInfo> infos) {
  const LookupViews views = lookup_views(diagnoses, sex);
  const std::size_t count = std::min(codes.size(), infos.size());
  for (std::size_t i = 0; i < count; ++i) lookup_one(diagnoses, views, codes[i], infos[i]);
}

bool DiagnosisInfo::is_known() const {
  return std::any_of(attributes.begin(), attributes.begin() + width,
                     [](uint8_t b) { return b != 0; });
}

bool exclusion_bit(const TableFile& diagnoses, uint16_t row, uint16_t column) {
  if (diagnoses.block_count <= matrix_block) return false;
  const uint32_t row_length = diagnoses.blocks[matrix_block].record_length;
  const uint32_t byte_index = column / 8u;
  if (byte_index >= row_length) return false;  // beyond the row: reads as 0
  // The row is read from its 32-bit position onwards, as one read (up to the byte needed): a
  // row that runs past the end of the file reads zeros there.
  std::array<uint8_t, 256> bytes{};
  read_table_bytes(diagnoses, matrix_block, row * row_length,
                   std::span<uint8_t>(bytes.data(), byte_index + 1));
  return (bytes[byte_index] & (0x80u >> (column % 8u))) != 0;
}

}  // namespace talven
