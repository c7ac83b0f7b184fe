#include "tables/diagnosis_table.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "table_fixture.h"
#include "tables/diagnosis_key.h"

namespace talven {
namespace {

struct Entry {
  uint16_t key;
  uint16_t record;
  uint16_t column = 0;
  uint16_t row = 0;
};

int category(std::string_view code) { return (code[0] - 'A') * 100 + (code[1] - '0') * 10 + (code[2] - '0'); }

// Block 1 of diag10cr.tab from the entries of each category (by its three-character code).
std::vector<uint8_t> index_block(const std::map<std::string, std::vector<Entry>>& categories) {
  std::vector<uint8_t> counts(5200, 0);
  std::vector<uint8_t> entries;
  std::map<int, std::vector<Entry>> by_number;
  for (const auto& [code, list] : categories) by_number[category(code)] = list;
  uint16_t total = 0;
  for (int k = 0; k < 2600; ++k) {
    if (auto it = by_number.find(k); it != by_number.end()) {
      for (const Entry& e : it->second) {
        append_be16(entries, e.key);
        append_be16(entries, e.record);
        entries.push_back(0);  // block-3 record, never read
        append_be16(entries, e.column);
        append_be16(entries, e.row);
        ++total;
      }
    }
    test::put_be16(counts, 2 * static_cast<std::size_t>(k), total);
  }
  counts.insert(counts.end(), entries.begin(), entries.end());
  return counts;
}

std::string info_of(const TableFile& table, std::string_view code, char sex = '1') {
  std::array<char, 6> field{' ', ' ', ' ', ' ', ' ', ' '};
  std::copy(code.begin(), code.end(), field.begin());
  DiagnosisInfo info;
  info.attributes.fill(0xEE);  // every byte is rewritten
  lookup_diagnosis(table, field, sex, info);
  std::string out;
  for (unsigned i = 0; i < info.width; ++i) out += std::to_string(info.attributes[i]) + " ";
  // Bytes past the width are not written by the lookup: they read as 0 through attribute().
  for (unsigned i = info.width; i < info.attributes.size(); ++i) EXPECT_EQ(info.attribute(i), 0);
  return out + "c" + std::to_string(info.exclusion_column) + " r" + std::to_string(info.exclusion_row);
}

// Attribute records of 7 stored bytes: H = 3, so record r lies at 6 x r and the seventh stored
// byte is the first of the next record.
std::vector<uint8_t> attribute_block() {
  std::vector<uint8_t> bytes;
  for (uint8_t r = 0; r < 8; ++r)
    for (uint8_t i = 0; i < 6; ++i) bytes.push_back(static_cast<uint8_t>(r * 10 + i));
  return bytes;
}

class DiagnosisTable : public ::testing::Test {
 protected:
  DiagnosisTable()
      : table_(make_table_image(
            {'1', '1'},
            {TableBlock{7, index_block({
                               {"A00", {{0, 1, 37, 5}, {1, 2}}},
                               {"A05", {{0, 3}}},
                               {"K35", {{1188, 2}, {0, 3, 1, 0}, {1551, 4, 0, 2}, {1188, 5}}},
                               {"Z99", {{11 * 132 + 11 * 11 + 10, 6, 65535, 65535}}},
                           })},
             TableBlock{7, attribute_block()}, TableBlock{1, {0, 0, 0}},
             // Rows of 5 bytes: row 5 has column 37 (byte 4, 0x04) clear; row 6 has it set.
             TableBlock{5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0xFF, 0xFF, 0xFF, 0xFF, 0xFB, 0, 0, 0, 0, 0x04, 0x80}}})) {}
  const TableFile& table() {
    EXPECT_EQ(table_.status, 0);
    return table_.table;
  }
  test::OpenTable table_;
};

// Every byte at every subcode place: the accepted ones (blank, digits, '+' but in the sixth
// character) give keys that no other accepted triple gives, within 0 to 1583, and read back as
// their values; any other byte gives no key.
TEST(DiagnosisKey, EveryAcceptedSubcodeHasAKeyOfItsOwnThatReadsBack) {
  std::vector<std::array<char, 3>> accepted;
  std::array<std::vector<char>, 3> by_place;
  for (std::size_t place = 0; place < 3; ++place) {
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      const bool expected = c == ' ' || (c >= '0' && c <= '9') || (c == '+' && place < 2);
      EXPECT_EQ(diagnosis_key::subcode_value(c, place) >= 0, expected) << b << " at " << place;
      if (expected) by_place[place].push_back(c);
    }
  }
  std::map<int, std::string> seen;
  for (char a : by_place[0]) {
    for (char b : by_place[1]) {
      for (char c : by_place[2]) {
        const int key = diagnosis_key::subcode_key(a, b, c);
        ASSERT_GE(key, 0);
        ASSERT_LE(key, diagnosis_key::max_key);
        const std::string text{a, b, c};
        ASSERT_TRUE(seen.emplace(key, text).second) << text << " and " << seen[key];
        const std::array<int, 3> values = diagnosis_key::values_of(key);
        EXPECT_EQ(values[0], diagnosis_key::subcode_value(a, 0)) << text;
        EXPECT_EQ(values[1], diagnosis_key::subcode_value(b, 1)) << text;
        EXPECT_EQ(values[2], diagnosis_key::subcode_value(c, 2)) << text;
      }
    }
  }
  EXPECT_EQ(seen.size(), 12u * 12u * 11u);
  EXPECT_EQ(diagnosis_key::subcode_key('1', 'x', '2'), -1);
  EXPECT_EQ(diagnosis_key::subcode_key('1', '2', '+'), -1);
}

TEST_F(DiagnosisTable, CodesFoundByCategoryAndSubcodeKey) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"A00", "10 11 12 c37 r5"},     // category 0: entries from 0 to the first count
      {"A00  0", "20 21 22 c0 r0"},   // key 1
      {"A0", "10 11 12 c37 r5"},      // "0 " reads 0: category A00
      {"A05", "30 31 32 c0 r0"},
      {"A 5", "30 31 32 c0 r0"},      // the category number is read like any number
      {"K35", "30 31 32 c1 r0"},      // key 0
      {"K358", "20 21 22 c0 r0"},     // key 1188: the first of two entries wins
      {"k358", "20 21 22 c0 r0"},     // lower case
      {"K35+8", "40 41 42 c0 r2"},    // key 1551
      {"Z99+++", "0 1 2 c0 r0"},      // '+' in the sixth character: unlisted
      {"Z99++9", "60 61 62 c65535 r65535"},  // the last category and the highest key
  };
  for (auto [code, expected] : cases) EXPECT_EQ(info_of(table(), code), expected) << code;
}

// Halves of 8 bytes, the width of the tables in use, are read by a loop of their own: the codes
// that take each of its paths give what the table holds.
TEST(DiagnosisLookups, HalvesOfEightBytes) {
  std::vector<uint8_t> attributes;
  for (uint8_t r = 0; r < 6; ++r)
    for (uint8_t i = 0; i < 16; ++i) attributes.push_back(static_cast<uint8_t>(r * 16 + i));
  test::OpenTable table(make_table_image(
      {'1', '1'}, {TableBlock{7, index_block({{"A00", {{0, 1, 37, 5}}},
                                              {"A05", {{0, 3}}},
                                              {"K35", {{1188, 2}, {0, 3, 1, 0}, {1551, 4, 0, 2}, {1188, 5}}}})},
                   TableBlock{16, attributes}, TableBlock{1, {0}}, TableBlock{1, {0}}}));
  ASSERT_EQ(table.status, 0);
  const auto half = [](int record, char sex) {
    std::string out;
    for (int i = 0; i < 8; ++i) out += std::to_string(record * 16 + (sex == '2' ? 8 : 0) + i) + " ";
    return out;
  };
  const std::vector<std::tuple<std::string_view, int, std::string_view>> cases = {
      {"A00", 1, "c37 r5"},  {"A0", 1, "c37 r5"},   {"A 5", 3, "c0 r0"}, {"K358", 2, "c0 r0"},
      {"k35+8", 4, "c0 r2"}, {"K35", 3, "c1 r0"},   {"K359", 0, "c0 r0"}, {"A01", 0, "c0 r0"},
      {"[00", 0, "c0 r0"},   {"Z99", 0, "c0 r0"},   {"", 0, "c0 r0"},     {"A+5", 3, "c0 r0"},
  };
  for (char sex : {'1', '2'}) {
    for (const auto& [code, record, rest] : cases) {
      EXPECT_EQ(info_of(table.table, code, sex), half(record, sex) + std::string(rest)) << code << " " << sex;
    }
  }
}

TEST_F(DiagnosisTable, UnlistedCodesTakeRecordZero) {
  const std::string record_zero = "0 1 2 c0 r0";
  for (std::string_view code : {"", "      ", " A00", "A000", "A01", "K36", "K359", "K35X", "K35 8+",
                                "K35-", "[00", "@99", "100", "\351", "K3580A"})
    EXPECT_EQ(info_of(table(), code), record_zero) << code;
}

TEST_F(DiagnosisTable, SexTwoTakesTheSecondHalf) {
  EXPECT_EQ(info_of(table(), "A00", '2'), "13 14 15 c37 r5");
  for (char sex : {'1', ' ', '3', '\0', 'F'}) EXPECT_EQ(info_of(table(), "A00", sex), "10 11 12 c37 r5");
  EXPECT_EQ(info_of(table(), "Q12", '2'), "3 4 5 c0 r0");
}

// A stay's codes looked up in one call: each info holds its own code's result for the sex given,
// blank slots included, and no info past the shorter of the two spans is written.
TEST_F(DiagnosisTable, AStaysCodesLookedUpTogether) {
  const std::vector<std::array<char, 6>> codes = {
      {'K', '3', '5', '+', '8', ' '}, {' ', ' ', ' ', ' ', ' ', ' '},
      {'A', '0', '0', ' ', ' ', ' '}, {'Z', '9', '9', '+', '+', '9'}};
  const auto describe = [](const DiagnosisInfo& info) {
    std::string out;
    for (unsigned i = 0; i < info.width; ++i) out += std::to_string(info.attributes[i]) + " ";
    return out + "c" + std::to_string(info.exclusion_column) + " r" +
           std::to_string(info.exclusion_row);
  };
  for (char sex : {'1', '2'}) {
    std::vector<DiagnosisInfo> infos(codes.size());
    lookup_diagnoses(table(), codes, sex, infos);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      EXPECT_EQ(describe(infos[i]), info_of(table(), std::string_view(codes[i].data(), 6), sex))
          << i << " sex " << sex;
    }
  }
  std::vector<DiagnosisInfo> two(2);
  lookup_diagnoses(table(), codes, '2', std::span(two).first(1));
  EXPECT_EQ(describe(two[0]), "43 44 45 c0 r2");
  EXPECT_EQ(two[1].width, 0);  // never written
  lookup_diagnoses(table(), std::span(codes).first(0), '2', two);
  EXPECT_EQ(two[1].width, 0);
}

// A code looked up again among thousands of other codes, for either sex, gives what the table
// holds each time: nothing of an earlier lookup is carried into a later one.
TEST_F(DiagnosisTable, RepeatedLookupsGiveWhatTheTableHolds) {
  const std::vector<std::tuple<std::string, char, std::string>> listed = {
      {"A00", '1', "10 11 12 c37 r5"}, {"A00", '2', "13 14 15 c37 r5"},
      {"K358", '1', "20 21 22 c0 r0"}, {"K358", '2', "23 24 25 c0 r0"},
      {"K35+8", ' ', "40 41 42 c0 r2"}, {"Z99++9", '2', "63 64 65 c65535 r65535"},
  };
  for (int round = 0; round < 3; ++round) {
    for (int n = 0; n < 6000; ++n) {
      // Unlisted codes of every letter, interleaved with the listed ones.
      const std::string other = std::string(1, static_cast<char>('A' + n % 26)) + std::to_string(10000 + n);
      const char sex = n % 3 == 0 ? '2' : '1';
      ASSERT_EQ(info_of(table(), other, sex), sex == '2' ? "3 4 5 c0 r0" : "0 1 2 c0 r0") << other;
      const auto& [code, code_sex, expected] = listed[static_cast<std::size_t>(n) % listed.size()];
      ASSERT_EQ(info_of(table(), code, code_sex), expected) << code << " sex " << code_sex;
    }
  }
}

// The same TableFile closed, moved from or opened on another file reads what it then holds.
TEST(DiagnosisLookups, ResultsBelongToOneOpeningOfOneFile) {
  auto image = [](uint8_t first_byte) {
    std::vector<uint8_t> attributes = {first_byte, 1, 2, 3, 4, 5, 6, 7};
    return make_table_image({'1', '1'}, {TableBlock{7, index_block({{"A00", {{0, 1, 9, 8}}}})},
                                         TableBlock{4, attributes}, TableBlock{1, {0}},
                                         TableBlock{1, {0}}});
  };
  test::TempDir dir;
  test::write_file(dir.file("first.tab"), build_table_file(image(100)));
  test::write_file(dir.file("second.tab"), build_table_file(image(200)));

  TableFile table;
  ASSERT_EQ(open_table(table, dir.path() + "/", "first.tab", 4), 0);
  EXPECT_EQ(info_of(table, "A00"), "4 5 c9 r8");
  EXPECT_EQ(info_of(table, "A01"), "100 1 c0 r0");

  TableFile moved = std::move(table);
  EXPECT_EQ(info_of(moved, "A00"), "4 5 c9 r8");
  EXPECT_EQ(info_of(table, "A00"), "0 0 c0 r0");  // its descriptors are left, its file is not

  close_table(moved);
  EXPECT_EQ(info_of(moved, "A00"), "c0 r0");
  ASSERT_EQ(open_table(moved, dir.path() + "/", "second.tab", 4), 0);
  EXPECT_EQ(info_of(moved, "A01"), "200 1 c0 r0");
  ASSERT_EQ(open_table(moved, dir.path() + "/", "first.tab", 4), 0);
  EXPECT_EQ(info_of(moved, "A01"), "100 1 c0 r0");
}

TEST_F(DiagnosisTable, KnownMeansSomeAttributeByteSet) {
  DiagnosisInfo info;
  EXPECT_FALSE(info.is_known());
  info.width = 3;
  info.attributes.fill(0);
  info.attributes[3] = 1;  // beyond the width: not part of the record
  EXPECT_FALSE(info.is_known());
  EXPECT_EQ(info.attribute(3), 0);
  info.attributes[2] = 1;
  EXPECT_TRUE(info.is_known());
}

TEST_F(DiagnosisTable, ExclusionMatrixBits) {
  EXPECT_FALSE(exclusion_bit(table(), 5, 37));
  EXPECT_TRUE(exclusion_bit(table(), 6, 37));
  EXPECT_TRUE(exclusion_bit(table(), 5, 36));
  EXPECT_TRUE(exclusion_bit(table(), 5, 0));
  EXPECT_FALSE(exclusion_bit(table(), 6, 0));
  EXPECT_TRUE(exclusion_bit(table(), 7, 0));  // a row cut short by the end of the block
  // Column 40 would be byte 5 of a row of 5 bytes: it reads 0, not the next row's first byte.
  EXPECT_FALSE(exclusion_bit(table(), 6, 40));
  EXPECT_FALSE(exclusion_bit(table(), 65535, 65535));
}

// A row is read in one read from its 32-bit position: a row that starts just below 2^32 runs on
// beyond the end of the file and reads zeros there, not the first bytes of the file.
TEST(DiagnosisMatrix, ARowRunningPastTheEndOfTheFileReadsZeros) {
  TableImage image = make_table_image(
      {'1', '1'}, {TableBlock{7, index_block({})}, TableBlock{2, {0, 0}}, TableBlock{1, {0}},
                   TableBlock{4, {0, 0, 0, 0}}});
  image.header.fill(0xFF);  // the bytes a wrapped position would read
  std::vector<uint8_t> bytes = build_table_file(image);
  const std::size_t matrix_start = 32 + 3 * 32 + 25;
  std::fill(bytes.begin() + matrix_start, bytes.begin() + matrix_start + 4, 0xFF);
  test::OpenTable table(bytes, 4);
  ASSERT_EQ(table.status, 0);  // only the first block's start places the data area
  for (uint16_t column : {0, 8, 31}) EXPECT_FALSE(exclusion_bit(table.table, 0, column)) << column;
}

}  // namespace
}  // namespace talven
