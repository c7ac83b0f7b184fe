#include "tables/diagnosis_table.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>

#include "base/bytes.h"
#include "base/decimal.h"
#include "tables/diagnosis_key.h"

namespace talven {

namespace {

constexpr int index_block = 0;
constexpr int attribute_block = 1;
constexpr int matrix_block = 3;
constexpr uint32_t entries_offset = 5200;  // after the 2600 cumulative counts
constexpr uint32_t entry_size = 9;
constexpr uint32_t last_category = 2599;

uint16_t read_u16(const TableFile& table, int block, uint32_t offset) {
  if (const uint8_t* bytes = table_bytes_in_place(table, block, offset, 2)) return read_be16(bytes);
  std::array<uint8_t, 2> bytes{};
  read_table_bytes(table, block, offset, bytes);
  return read_be16(bytes.data());
}

// Character values of a code, one table lookup per character.
//
// Hundreds of the category number for the first character: (letter - 'A') x 100, a lower-case
// letter counting as its upper-case one; any other byte b gives (b - 'A') x 100, as the rule
// reads it.
//
// Subcode parts for characters 4 to 6: the character's value times its weight (see
// diagnosis_key.h). A character not accepted takes a part so far below 0 that the sum of the
// three parts (at most 1583 otherwise) is below 0 whatever the others are.
//
// Tens and units for characters 2 and 3: a digit's value times 10 and times 1; any other
// character 10000, so that a pair holding one reads above 99, and the sum of the hundreds
// (at least -6500), the tens and the units above the last category.
struct CodeValues {
  std::array<int16_t, 256> hundreds{};
  std::array<uint16_t, 256> tens{};
  std::array<uint16_t, 256> units{};
  std::array<std::array<int16_t, 256>, 3> subcode_parts{};
};

constexpr uint16_t not_a_digit = 10000;

constexpr int16_t rejected_part = -4096;

constexpr CodeValues make_code_values() {
  CodeValues values;
  for (int c = 0; c < 256; ++c) {
    const int letter = c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
    values.hundreds[static_cast<std::size_t>(c)] = static_cast<int16_t>((letter - 'A') * 100);
    const bool digit = is_digit(static_cast<char>(c));
    values.tens[static_cast<std::size_t>(c)] = digit ? static_cast<uint16_t>((c - '0') * 10) : not_a_digit;
    values.units[static_cast<std::size_t>(c)] = digit ? static_cast<uint16_t>(c - '0') : not_a_digit;
  }
  for (std::size_t place = 0; place < 3; ++place) {
    for (int c = 0; c < 256; ++c) {
      const int value = diagnosis_key::subcode_value(static_cast<char>(c), place);
      values.subcode_parts[place][static_cast<std::size_t>(c)] =
          value < 0 ? rejected_part : static_cast<int16_t>(value * diagnosis_key::weights[place]);
    }
  }
  return values;
}

constexpr CodeValues code_values = make_code_values();

unsigned code_byte(char c) { return static_cast<unsigned char>(c); }

// The category number of a code: its letter (either case) counts hundreds from A, characters 2
// and 3 are read as a number. Two digits, the form of every real code, are read directly; any
// other pair by the decimal reading rule.
int category_of(std::span<const char, 6> code) {
  long number = code_values.tens[code_byte(code[1])] + code_values.units[code_byte(code[2])];
  if (number > 99) number = read_decimal(std::string_view(code.data() + 1, 2));  // -9 to 99
  return code_values.hundreds[code_byte(code[0])] + static_cast<int>(number);
}

// The category number of a code whose characters 2 and 3 are digits; a number above the last
// category when either is not.
[[gnu::always_inline]] inline long two_digit_category(std::span<const char, 6> code) {
  return long{code_values.hundreds[code_byte(code[0])]} + code_values.tens[code_byte(code[1])] +
         code_values.units[code_byte(code[2])];
}

// The subcode key of characters 4 to 6, or a number below 0 when one of them is not accepted.
[[gnu::always_inline]] inline int subcode_key(std::span<const char, 6> code) {
  const auto& parts = code_values.subcode_parts;
  return parts[0][code_byte(code[3])] + parts[1][code_byte(code[4])] + parts[2][code_byte(code[5])];
}

// Entries first..end-1 of the category (cumulative counts: the count before the category, or 0
// for the first one, and the category's own count).
struct EntryRange {
  uint16_t first = 0;
  uint16_t end = 0;
};

// The entries of a category read one by one, where some of them lie beyond the end of the file.
// The matching entry is copied to `found`; nullptr when none matches.
[[gnu::cold, gnu::noinline]] const uint8_t* find_entry_by_copy(
    const TableFile& table, EntryRange range, uint16_t key, std::array<uint8_t, entry_size>& found) {
  for (uint32_t e = range.first; e < range.end; ++e) {
    read_table_bytes(table, index_block, entries_offset + e * entry_size, found);
    if (read_be16(found.data()) == key) return found.data();
  }
  return nullptr;
}

// What every lookup reads of the table and the sex, read once for all the codes of a stay: the
// counts and the entries in place as far as they lie in the file, the halves of the stay's sex
// in place as far as they lie in the file, and the half width H.
struct LookupViews {
  // The index block when its 2600 counts all lie in the file; its entries follow the counts, and
  // entries 0 up to `entries_in_place` (excluded) lie in the file.
  const uint8_t* counts = nullptr;
  uint32_t entries_in_place = 0;
  // The attribute block from the sex's half of record 0 on: the half of record r lies at r x 2H,
  // wholly in the file when r x 2H is below `halves_in_place`.
  const uint8_t* halves = nullptr;
  uint64_t halves_in_place = 0;
  uint32_t half = 0;
  uint32_t sex_offset = 0;
};

// H, half the attribute record length (0 without an attribute block).
uint32_t half_width(const TableFile& diagnoses) {
  return diagnoses.block_count > attribute_block
             ? diagnoses.blocks[attribute_block].record_length / 2u
             : 0u;
}

// The views for half width `half` (what half_width gives; the caller passes it so that a
// width known at the call is a constant here).
[[gnu::always_inline]] inline LookupViews lookup_views(const TableFile& diagnoses, uint32_t half,
                                                      char sex) {
  LookupViews views;
  const BlockInPlace& index = diagnoses.in_place[index_block];
  if (index.size >= entries_offset) {
    views.counts = index.data;
    views.entries_in_place = static_cast<uint32_t>((index.size - entries_offset) / entry_size);
  }
  views.half = half;
  views.sex_offset = sex == '2' ? views.half : 0u;
  const BlockInPlace& attributes = diagnoses.in_place[attribute_block];
  if (attributes.data != nullptr && attributes.size >= uint64_t{views.sex_offset} + views.half) {
    views.halves = attributes.data + views.sex_offset;
    views.halves_in_place = attributes.size - views.sex_offset - views.half + 1;
  }
  return views;
}

// The entries of the category of `code` (nullopt when it has no category from 0 to 2599), read
// in place from `counts` when the counts lie in the file (not nullptr), one by one otherwise.
[[gnu::cold, gnu::noinline]] std::optional<EntryRange> category_entries(
    const TableFile& table, const uint8_t* counts, std::span<const char, 6> code) {
  const auto k = static_cast<uint32_t>(category_of(code));  // below 0 wraps above the last one
  if (k > last_category) return std::nullopt;
  if (counts != nullptr) {
    return EntryRange{k == 0 ? uint16_t{0} : read_be16(counts + std::size_t{2} * (k - 1)),
                      read_be16(counts + std::size_t{2} * k)};
  }
  if (k == 0) return EntryRange{0, read_u16(table, index_block, 0)};
  return EntryRange{read_u16(table, index_block, 2 * (k - 1)), read_u16(table, index_block, 2 * k)};
}

// The index entry of a code, in place or copied to `copy`; nullptr when the index does not hold
// the code. Bytes 2 and 3 of the entry are the attribute record number, bytes 5 and 6 the
// exclusion column, bytes 7 and 8 the exclusion row, big-endian. `counts_in_place` tells that
// the counts are known to lie in the file.
template <bool counts_in_place>
[[gnu::always_inline]] inline const uint8_t* find_entry(const TableFile& table,
                                                      const LookupViews& views,
                                                      std::span<const char, 6> code,
                                                      std::array<uint8_t, entry_size>& copy) {
  if (code[0] == ' ') return nullptr;

  // Categories 1 to 2599 written with two digits, the form of every real code, read their counts
  // here when they lie in the file; every other code by the general reading.
  const auto quick = static_cast<std::size_t>(two_digit_category(code));  // below 0 wraps
  uint32_t first;
  uint32_t end;
  if (quick - 1 < last_category && (counts_in_place || views.counts != nullptr)) [[likely]] {
    const uint32_t counts = read_be32(views.counts + 2 * (quick - 1));  // both in one read
    first = counts >> 16;
    end = counts & 0xFFFF;
  } else if (const auto range = category_entries(table, views.counts, code)) {
    first = range->first;
    end = range->end;
  } else {
    return nullptr;
  }
  if (first >= end) return nullptr;  // an empty category (or counts out of order)

  const int key = subcode_key(code);
  if (key < 0) return nullptr;

  // The category's entries, read in place when they lie inside the file; one by one otherwise.
  if (end > views.entries_in_place) {
    return find_entry_by_copy(table, {static_cast<uint16_t>(first), static_cast<uint16_t>(end)},
                              static_cast<uint16_t>(key), copy);
  }
  // The key as it lies in an entry (big-endian), so that each entry is compared in one load.
  const uint16_t stored_key = stored_be16(static_cast<uint16_t>(key));
  const uint8_t* const entries = views.counts + entries_offset;
  const uint8_t* entry = entries + first * entry_size;
  const uint8_t* const last = entries + end * entry_size;
  do {
    if (load_u16(entry) == stored_key) return entry;
    entry += entry_size;
  } while (entry != last);
  return nullptr;
}

static_assert(offsetof(DiagnosisInfo, exclusion_row) == offsetof(DiagnosisInfo, exclusion_column) + 2,
              "the exclusion row follows the column");

// Sets the exclusion column and row of `info` from `column_row` (column << 16 | row, as the
// four entry bytes read big-endian) with one 32-bit store: the two numbers lie side by side.
[[gnu::always_inline]] inline void set_exclusion(DiagnosisInfo& info, uint32_t column_row) {
  const uint32_t stored =
      std::endian::native == std::endian::little ? std::rotl(column_row, 16) : column_row;
  std::memcpy(reinterpret_cast<unsigned char*>(&info) + offsetof(DiagnosisInfo, exclusion_column),
              &stored, sizeof stored);
}

// The lookups of a stay's codes. `usual` tells that the counts lie in the file and that H is 8,
// the width of the tables in use, so that a half is copied as one fixed-size move; otherwise the
// half is copied by a copy of exactly H bytes.
template <bool usual>
void lookup_each(const TableFile& diagnoses, const LookupViews& views,
                 std::span<const std::array<char, 6>> codes, DiagnosisInfo* info) {
  const uint32_t half = usual ? 8 : views.half;
  std::array<uint8_t, entry_size> copy;
  for (const std::array<char, 6>& code : codes) {
    // A code the index does not hold takes attribute record 0, column 0 and row 0.
    uint32_t record_offset = 0;
    if (const uint8_t* entry = find_entry<usual>(diagnoses, views, code, copy)) {
      record_offset = read_be16(entry + 2) * 2 * half;
      set_exclusion(*info, read_be32(entry + 5));
    } else {
      set_exclusion(*info, 0);
    }
    info->width = static_cast<uint8_t>(half);
    // Only the record's half is written: an attribute at or beyond the width reads as 0 whatever
    // the array holds there.
    if (record_offset < views.halves_in_place) {
      std::memcpy(info->attributes.data(), views.halves + record_offset, half);
    } else {
      read_table_bytes(diagnoses, attribute_block, record_offset + views.sex_offset,
                       std::span<uint8_t>(info->attributes.data(), half));
    }
    ++info;
  }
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
  const auto stay_codes = codes.first(std::min(codes.size(), infos.size()));
  // The usual shape (the counts in the file, H 8) is told before the views are taken, so that
  // its views are worked out with H as a constant.
  const uint32_t half = half_width(diagnoses);
  if (diagnoses.in_place[index_block].size >= entries_offset && half == 8) {
    lookup_each<true>(diagnoses, lookup_views(diagnoses, 8, sex), stay_codes, infos.data());
  } else {
    lookup_each<false>(diagnoses, lookup_views(diagnoses, half, sex), stay_codes, infos.data());
  }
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
  const uint8_t mask = static_cast<uint8_t>(0x80u >> (column % 8u));
  // The row is read from its 32-bit position onwards (up to the byte needed): in place when all
  // of it lies in the file, else as one read, where a row that runs past the end of the file
  // reads zeros.
  const uint32_t row_offset = row * row_length;
  if (const uint8_t* in_place = diagnoses.in_place[matrix_block].at(row_offset, byte_index + 1))
    return (in_place[byte_index] & mask) != 0;
  std::array<uint8_t, 256> bytes{};
  read_table_bytes(diagnoses, matrix_block, row_offset,
                   std::span<uint8_t>(bytes.data(), byte_index + 1));
  return (bytes[byte_index] & mask) != 0;
}

}  // namespace talven
