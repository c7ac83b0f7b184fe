#include "tables/procedure_table.h"

#include <algorithm>
#include <cstring>

#include "base/decimal.h"

namespace talven {

namespace {

// Copies an attribute record of `count` bytes. One of 16 to 32 bytes (20 in the tables in use)
// is copied as two fixed-size moves of 16 bytes that overlap in the middle: a few instructions,
// where a copy of a variable length costs a few dozen. Never touches a byte beyond `count`.
void copy_record(uint8_t* to, const uint8_t* from, uint32_t count) {
  if (count >= 16 && count <= 32) {
    std::memcpy(to, from, 16);
    std::memcpy(to + count - 16, from + count - 16, 16);
  } else {
    std::memcpy(to, from, count);
  }
}

}  // namespace

int lookup_procedure(const TableFile& procedures, std::span<const char, 4> code,
                     ProcedureInfo& info) {
  if (code[0] == ' ' || procedures.block_count < 2) return 0;
  const BlockDescriptor& index = procedures.blocks[0];
  const BlockDescriptor& records = procedures.blocks[1];

  int letter = static_cast<unsigned char>(code[0]);
  if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
  // Three digits, the form of every real code, read directly; any other text by the rule.
  const unsigned d1 = static_cast<unsigned char>(code[1]) - unsigned{'0'};
  const unsigned d2 = static_cast<unsigned char>(code[2]) - unsigned{'0'};
  const unsigned d3 = static_cast<unsigned char>(code[3]) - unsigned{'0'};
  const long digits = d1 <= 9 && d2 <= 9 && d3 <= 9
                          ? static_cast<long>(d1 * 100 + d2 * 10 + d3)
                          : read_decimal(std::string_view(code.data() + 1, 3));
  const long number = (letter - 'A') * 1000L + digits;

  // The index record must lie strictly between the starts of the two blocks, so A000 and every
  // negative index number have none. Compared as whole numbers, so no value can wrap into range.
  const int64_t position = static_cast<int64_t>(index.start) + number * index.record_length;
  if (position <= static_cast<int64_t>(index.start) || position >= static_cast<int64_t>(records.start))
    return 0;

  // An index record shorter than 2 bytes reads its missing bytes as 0.
  std::array<uint8_t, 2> index_record{};
  const std::size_t length = std::min<std::size_t>(index.record_length, index_record.size());
  const uint64_t at = static_cast<uint64_t>(position);
  uint32_t record = 0;
  if (length == index_record.size() && at + length <= procedures.file.size()) {
    record = read_be16(procedures.file.bytes().data() + at);  // read where it lies
  } else {
    procedures.file.read_at(at, std::span<uint8_t>(index_record.data(), length));
    record = read_be16(index_record.data());
  }

  info.width = records.record_length;
  const uint32_t offset = record * records.record_length;
  // Only the record is written: an attribute at or beyond the width reads as 0 whatever the
  // array holds there.
  if (const uint8_t* bytes = table_bytes_in_place(procedures, 1, offset, records.record_length)) {
    copy_record(info.attributes.data(), bytes, records.record_length);
  } else {
    read_table_record(procedures, 1, record, records.record_length,
                      std::span<uint8_t>(info.attributes.data(), records.record_length));
  }
  return 1;
}

}  // namespace talven
