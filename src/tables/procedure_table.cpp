#include "tables/procedure_table.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/decimal.h"

namespace talven {

namespace {

// Character values of a code, one table read per character. The first character gives its
// thousands, (letter - 'A') x 1000, a lower-case letter counting as its upper-case one; any other
// byte b gives (b - 'A') x 1000, as the rule reads it. Characters 2 to 4 give a digit's value
// times 100, 10 and 1, and any other character 1000, so that three characters holding one read
// above 999.
struct CodeValues {
  std::array<int32_t, 256> thousands{};
  std::array<std::array<uint16_t, 256>, 3> digits{};
};

constexpr uint16_t not_a_digit = 1000;

constexpr CodeValues make_code_values() {
  CodeValues values;
  constexpr std::array<uint16_t, 3> weights{100, 10, 1};
  for (int c = 0; c < 256; ++c) {
    const int letter = c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
    values.thousands[static_cast<std::size_t>(c)] = (letter - 'A') * 1000;
    const bool digit = is_digit(static_cast<char>(c));
    for (std::size_t place = 0; place < 3; ++place) {
      values.digits[place][static_cast<std::size_t>(c)] =
          digit ? static_cast<uint16_t>((c - '0') * weights[place]) : not_a_digit;
    }
  }
  return values;
}

constexpr CodeValues code_values = make_code_values();

unsigned code_byte(char c) { return static_cast<unsigned char>(c); }

// The number read from characters 2 to 4 by the decimal reading rule.
[[gnu::cold, gnu::noinline]] int read_code_number(std::span<const char, 4> code) {
  return static_cast<int>(read_decimal(std::string_view(code.data() + 1, 3)));
}

// The index number of a code: its letter (either case) counts thousands from A, characters 2 to 4
// are read as a number. Three digits, the form of every real code, are read directly; any other
// text by the decimal reading rule.
[[gnu::always_inline]] inline int index_number(std::span<const char, 4> code) {
  const auto& digits = code_values.digits;
  int number = digits[0][code_byte(code[1])] + digits[1][code_byte(code[2])] +
               digits[2][code_byte(code[3])];
  if (number > 999) number = read_code_number(code);
  return code_values.thousands[code_byte(code[0])] + number;
}

// What every lookup reads of the table, read once for all the codes of a stay.
struct LookupViews {
  // Index numbers 1 to `numbers` have an index record: its position, block-1 start + number x R1,
  // lies strictly between the starts of the two blocks. Number 0 and the negative ones have none.
  uint32_t numbers = 0;
  // Where block 2 starts inside the file and R1 is at least 2, every index record has its first
  // two bytes in the file (it starts before block 2): `numbers_in_place` is then `numbers`, and
  // the records are read in place from `index`. Otherwise it is 0 and every record is read by
  // copy, which gives the same bytes.
  uint32_t numbers_in_place = 0;
  const uint8_t* index = nullptr;
  uint32_t index_length = 0;  // R1
  // Attribute record r lies at r x R2 in block 2, wholly in the file when r x R2 is below
  // `records_in_place`.
  const uint8_t* records = nullptr;
  uint64_t records_in_place = 0;
  uint32_t record_length = 0;  // R2
};

LookupViews lookup_views(const TableFile& procedures) {
  LookupViews views;
  if (procedures.block_count < 2) return views;  // no code has a record
  const BlockDescriptor& index = procedures.blocks[0];
  const BlockDescriptor& records = procedures.blocks[1];
  const BlockInPlace& record_view = procedures.in_place[1];
  views.index_length = index.record_length;
  if (index.record_length > 0 && records.start > index.start) {
    views.numbers = (records.start - index.start - 1) / index.record_length;
    // Block 2 starts inside the file when its view holds a byte; block 1, which starts before
    // it, then has its view from its start.
    if (index.record_length >= 2 && record_view.size > 0) {
      views.numbers_in_place = views.numbers;
      views.index = procedures.in_place[0].data;
    }
  }
  views.record_length = records.record_length;
  if (record_view.data != nullptr && record_view.size >= records.record_length) {
    views.records = record_view.data;
    views.records_in_place = record_view.size - records.record_length + 1;
  }
  return views;
}

// The attribute record number in the index record of index number `number` (one with a record),
// read by copy: an index record shorter than 2 bytes (R1 is `index_length`), or one that runs
// past the end of the file, reads its missing bytes as 0.
[[gnu::cold, gnu::noinline]] uint32_t index_record_by_copy(const TableFile& procedures,
                                                           uint32_t index_length, uint32_t number) {
  std::array<uint8_t, 2> index_record{};
  const std::size_t length = std::min<std::size_t>(index_length, index_record.size());
  const uint64_t at = uint64_t{procedures.blocks[0].start} + uint64_t{number} * index_length;
  procedures.file.read_at(at, std::span<uint8_t>(index_record.data(), length));
  return read_be16(index_record.data());
}

// True when the table has the shape of the tables in use: index records of 2 bytes, all read in
// place, and attribute records of 16 to 32 bytes (20 in those tables). The lookups of such a
// table are compiled for that shape; any other table goes through the same steps with its
// lengths read at run time.
bool is_usual(const LookupViews& views) {
  return views.index_length == 2 && views.numbers_in_place == views.numbers &&
         views.record_length >= 16 && views.record_length <= 32;
}

// The lookup of one code.
template <bool usual>
[[gnu::always_inline]] inline int lookup_one(const TableFile& procedures, const LookupViews& views,
                                             std::span<const char, 4> code, ProcedureInfo& info) {
  if (code[0] == ' ') return 0;
  const auto number = static_cast<uint32_t>(index_number(code));
  const uint32_t index_length = usual ? 2 : views.index_length;
  uint32_t record = 0;
  if (number - 1 < views.numbers_in_place) {
    record = read_be16(views.index + std::size_t{number} * index_length);
  } else if (!usual && number - 1 < views.numbers) {
    record = index_record_by_copy(procedures, views.index_length, number);
  } else {
    return 0;
  }

  const uint32_t record_length = views.record_length;
  info.width = static_cast<uint8_t>(record_length);
  const uint32_t offset = record * record_length;
  // Only the record is written: an attribute at or beyond the width reads as 0 whatever the
  // array holds there.
  if (offset < views.records_in_place) {
    const uint8_t* from = views.records + offset;
    if (usual) {
      // Two fixed-size moves of 16 bytes that overlap in the middle: a few instructions, where a
      // copy of a variable length costs a few dozen.
      std::memcpy(info.attributes.data(), from, 16);
      std::memcpy(info.attributes.data() + record_length - 16, from + record_length - 16, 16);
    } else {
      std::memcpy(info.attributes.data(), from, record_length);
    }
  } else {
    read_table_record(procedures, 1, record, record_length,
                      std::span<uint8_t>(info.attributes.data(), record_length));
  }
  return 1;
}

// The lookups of a stay's codes, into the infos from `info` on; `width_zero` tells that the info
// of a code without a record takes width 0.
template <bool usual, bool width_zero>
void lookup_all(const TableFile& procedures, const LookupViews& views,
                std::span<const std::array<char, 4>> codes, ProcedureInfo* info) {
  for (const std::array<char, 4>& code : codes) {
    const int found = lookup_one<usual>(procedures, views, code, *info);
    if (width_zero && found == 0) info->width = 0;
    ++info;
  }
}

template <bool width_zero>
[[gnu::noinline]] void lookup_each(const TableFile& procedures,
                                   std::span<const std::array<char, 4>> codes, ProcedureInfo* info) {
  const LookupViews views = lookup_views(procedures);
  if (is_usual(views)) {
    lookup_all<true, width_zero>(procedures, views, codes, info);
  } else {
    lookup_all<false, width_zero>(procedures, views, codes, info);
  }
}

}  // namespace

int lookup_procedure(const TableFile& procedures, std::span<const char, 4> code,
                     ProcedureInfo& info) {
  const LookupViews views = lookup_views(procedures);
  return is_usual(views) ? lookup_one<true>(procedures, views, code, info)
                         : lookup_one<false>(procedures, views, code, info);
}

void lookup_procedures(const TableFile& procedures, std::span<const std::array<char, 4>> codes,
                       std::span<ProcedureInfo> infos, WithoutRecord without_record) {
  const std::size_t count = std::min(codes.size(), infos.size());
  if (count == 0) return;  // a stay without procedures reads nothing of the table
  if (without_record == WithoutRecord::width_zero) {
    lookup_each<true>(procedures, codes.first(count), infos.data());
  } else {
    lookup_each<false>(procedures, codes.first(count), infos.data());
  }
}

}  // namespace talven
