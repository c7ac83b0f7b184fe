#include "tables/procedure_table.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "table_fixture.h"

namespace talven {
namespace {

// Block 1 with `count` index records of `r1` bytes; record i names attribute record
// `record_of(i)` (its first two bytes, big-endian, as far as r1 holds them).
std::vector<uint8_t> index_block(std::size_t count, uint8_t r1, uint16_t (*record_of)(std::size_t)) {
  std::vector<uint8_t> bytes(count * r1, 0xCC);
  for (std::size_t i = 0; i < count; ++i) {
    uint16_t record = record_of(i);
    if (r1 > 0) bytes[i * r1] = static_cast<uint8_t>(record >> 8);
    if (r1 > 1) bytes[i * r1 + 1] = static_cast<uint8_t>(record);
  }
  return bytes;
}

// Attribute records of 17 bytes: byte 0 is the record number, byte 16 its usable/refusal bits.
std::vector<uint8_t> attribute_block(std::size_t count) {
  std::vector<uint8_t> bytes(count * 17, 0);
  for (std::size_t r = 0; r < count; ++r) {
    bytes[r * 17] = static_cast<uint8_t>(r | (r == 3 ? 0x80 : 0));
    bytes[r * 17 + 16] = 1;
  }
  return bytes;
}

// The record number a lookup found (byte 0 of the attributes), or -1 when it found none.
int record_of(const TableFile& table, std::string_view code) {
  std::array<char, 4> field{' ', ' ', ' ', ' '};
  std::copy(code.begin(), code.end(), field.begin());
  ProcedureInfo info;
  int found = lookup_procedure(table, field, info);
  if (found == 0) {
    EXPECT_EQ(info.width, 0) << code;
    EXPECT_EQ(info.attribute(0), 0) << code;  // nothing of the width-0 info reads as set
    return -1;
  }
  EXPECT_EQ(found, 1);
  EXPECT_EQ(info.width, 17);
  return info.attributes[0] & 0x7F;
}

TEST(ProcedureTable, DirectIndexLookups) {
  // 1013 index records of 3 bytes (A000 to B012); record i names attribute record i % 7.
  test::OpenTable table(make_table_image(
      {'1', '1'}, {TableBlock{3, index_block(1013, 3, [](std::size_t i) { return static_cast<uint16_t>(i % 7); })},
                   TableBlock{17, attribute_block(7)}}));
  ASSERT_EQ(table.status, 0);
  const std::vector<std::pair<std::string_view, int>> cases = {
      {"A000", -1},  // index 0 lies at the block start: never a record
      {"A001", 1},   {"A999", 999 % 7}, {"B000", 1000 % 7}, {"b000", 1000 % 7},
      {"B012", 1012 % 7}, {"B12 ", 1012 % 7}, {"B 12", 1012 % 7}, {"A+12", 12 % 7},
      {"B013", -1},  // reaches the start of block 2
      {"Z999", -1},  {"A-01", -1}, {"A   ", -1}, {"    ", -1}, {" A01", -1}, {"", -1},
      {"@999", -1},  {"\351001", -1},
  };
  for (auto [code, expected] : cases) EXPECT_EQ(record_of(table.table, code), expected) << code;

  std::array<char, 4> code{'A', '0', '0', '3'};
  ProcedureInfo info;
  ASSERT_EQ(lookup_procedure(table.table, code, info), 1);
  EXPECT_TRUE(info.is_classifying());
  EXPECT_EQ(info.attribute(16), 1);
  EXPECT_EQ(info.attribute(17), 0);
}

// A stay's codes looked up in one call: each info holds what a lookup of its own code gives, a
// code without a record leaves its info as it was, and no info past the shorter span is written.
TEST(ProcedureTable, AStaysCodesLookedUpTogether) {
  test::OpenTable table(make_table_image(
      {'1', '1'}, {TableBlock{3, index_block(1013, 3, [](std::size_t i) { return static_cast<uint16_t>(i % 7); })},
                   TableBlock{17, attribute_block(7)}}));
  ASSERT_EQ(table.status, 0);
  const std::vector<std::array<char, 4>> codes = {{'A', '0', '0', '3'}, {' ', ' ', ' ', ' '},
                                                  {'B', '0', '1', '3'}, {'b', '0', '1', '2'},
                                                  {'A', '0', '0', '0'}, {'A', '9', '9', '9'}};
  const auto untouched = [] {
    ProcedureInfo info;
    info.attributes.fill(0xEE);
    info.width = 5;
    return info;
  };
  std::vector<ProcedureInfo> infos(codes.size(), untouched());
  lookup_procedures(table.table, codes, infos);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    ProcedureInfo alone = untouched();
    lookup_procedure(table.table, codes[i], alone);
    EXPECT_EQ(infos[i].width, alone.width) << i;
    EXPECT_EQ(infos[i].attributes, alone.attributes) << i;
  }
  EXPECT_EQ(infos[0].attribute(0), 0x83);
  EXPECT_EQ(infos[1].width, 5);  // the blank slot keeps what it held

  std::vector<ProcedureInfo> two(2, untouched());
  lookup_procedures(table.table, codes, std::span(two).first(1));
  EXPECT_EQ(two[0].width, 17);
  EXPECT_EQ(two[1].width, 5);  // never written
  lookup_procedures(table.table, std::span(codes).first(0), two);
  EXPECT_EQ(two[1].width, 5);

  // Asked to, the lookup gives the info of a code without a record width 0 (the blank slot, the
  // number 0 and one beyond the index) and writes the others as before.
  std::vector<ProcedureInfo> zeroed(codes.size(), untouched());
  lookup_procedures(table.table, codes, zeroed, WithoutRecord::width_zero);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const bool has_record = infos[i].width != 5;
    EXPECT_EQ(zeroed[i].width, has_record ? infos[i].width : 0) << i;
    if (has_record) {
      EXPECT_EQ(zeroed[i].attributes, infos[i].attributes) << i;
    }
  }
  EXPECT_EQ(zeroed[1].width, 0);
}

// Records are copied by width classes (up to 32 bytes in fixed moves): every width gives exactly
// the record's bytes, and nothing of the next record.
TEST(ProcedureTable, RecordsOfEveryWidthAreCopiedExactly) {
  for (uint8_t width : {1, 3, 15, 16, 17, 20, 31, 32, 33, 64, 255}) {
    // Three records; byte k of record r holds r * 64 + k (mod 256).
    std::vector<uint8_t> records(3u * width);
    for (std::size_t i = 0; i < records.size(); ++i) {
      records[i] = static_cast<uint8_t>((i / width) * 64 + i % width);
    }
    test::OpenTable table(make_table_image(
        {'1', '1'}, {TableBlock{2, index_block(3, 2, [](std::size_t) -> uint16_t { return 1; })},
                     TableBlock{width, records}}));
    ASSERT_EQ(table.status, 0) << int{width};
    ProcedureInfo info;
    info.attributes.fill(0xEE);
    const std::array<char, 4> code{'A', '0', '0', '1'};
    ASSERT_EQ(lookup_procedure(table.table, code, info), 1) << int{width};
    ASSERT_EQ(info.width, width);
    for (unsigned k = 0; k < width; ++k) {
      EXPECT_EQ(info.attributes[k], static_cast<uint8_t>(64 + k)) << int{width} << " byte " << k;
    }
    if (width < info.attributes.size()) {
      EXPECT_EQ(info.attributes[width], 0xEE) << int{width};  // the array past the record untouched
    }
  }
}

TEST(ProcedureTable, ANotFoundCodeLeavesTheInfoAsItWas) {
  test::OpenTable table(make_table_image(
      {'1', '1'}, {TableBlock{2, index_block(3, 2, [](std::size_t) -> uint16_t { return 1; })},
                   TableBlock{17, attribute_block(2)}}));
  ASSERT_EQ(table.status, 0);
  ProcedureInfo info;
  info.attributes[4] = 9;
  info.width = 5;
  std::array<char, 4> code{'A', '0', '0', '3'};
  EXPECT_EQ(lookup_procedure(table.table, code, info), 0);
  EXPECT_EQ(info.attributes[4], 9);
  EXPECT_EQ(info.width, 5);
}

// A code looked up again among many others gives what the table holds, found or not, and
// another opening of the same TableFile gives what its own file holds.
TEST(ProcedureTable, RepeatedLookupsGiveWhatTheOpenFileHolds) {
  auto image = [](uint16_t (*record)(std::size_t)) {
    return make_table_image({'1', '1'}, {TableBlock{2, index_block(5000, 2, record)},
                                         TableBlock{17, attribute_block(7)}});
  };
  test::TempDir dir;
  test::write_file(dir.file("first.tab"),
                   build_table_file(image([](std::size_t i) { return static_cast<uint16_t>(i % 7); })));
  test::write_file(dir.file("second.tab"),
                   build_table_file(image([](std::size_t i) { return static_cast<uint16_t>((i + 1) % 7); })));
  TableFile table;
  for (int opening = 0; opening < 4; ++opening) {
    const bool second = opening % 2 == 1;
    ASSERT_EQ(open_table(table, dir.path() + "/", second ? "second.tab" : "first.tab", 2), 0);
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 6000; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%c%03d", 'A' + i / 1000, i % 1000);
        const int expected = i == 0 || i >= 5000 ? -1 : (i + (second ? 1 : 0)) % 7;
        ASSERT_EQ(record_of(table, code), expected) << code << " opening " << opening;
      }
    }
  }
  close_table(table);
  EXPECT_EQ(record_of(table, "A001"), -1);  // a closed table has no records
}

TEST(ProcedureTable, ShortIndexRecordsAndRecordsBeyondTheFile) {
  // One-byte index records: the record number is that byte x 256 (the missing low byte reads 0).
  std::vector<uint8_t> attributes = attribute_block(2);
  attributes.resize(257 * 17, 0);
  attributes[256 * 17] = 42;
  test::OpenTable short_index(make_table_image(
      {'1', '1'}, {TableBlock{1, {0, 1, 1, 2}}, TableBlock{17, attributes}}));
  ASSERT_EQ(short_index.status, 0);
  EXPECT_EQ(record_of(short_index.table, "A001"), 42);
  // Record 512 lies beyond the file: a record is still found, all its bytes read 0.
  EXPECT_EQ(record_of(short_index.table, "A003"), 0);

  // Zero-length index records: every position is the block start, so no code has a record.
  test::OpenTable empty_index(make_table_image(
      {'1', '1'}, {TableBlock{0, {1, 2, 3}}, TableBlock{17, attribute_block(2)}}));
  ASSERT_EQ(empty_index.status, 0);
  EXPECT_EQ(record_of(empty_index.table, "A001"), -1);
}

}  // namespace
}  // namespace talven
