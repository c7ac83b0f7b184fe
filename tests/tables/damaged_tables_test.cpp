// Truncated and damaged tables: the checks fail cleanly and no lookup reads outside the file,
// whatever the descriptors say.
#include <gtest/gtest.h>

#include "table_fixture.h"
#include "tables/decision_tree.h"
#include "tables/diagnosis_table.h"
#include "tables/geographic_table.h"
#include "tables/procedure_table.h"

namespace talven {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes small_diagnoses() {
  Bytes index(5200, 0);
  for (std::size_t k = 0; k < 2600; ++k) test::put_be16(index, 2 * k, static_cast<uint16_t>(k >= 1035 ? 2 : 0));
  for (uint8_t b : {0, 0, 0, 1, 0, 0, 5, 0, 1, 4, 0xA4, 0, 2, 0, 0, 0, 0, 0}) index.push_back(b);  // K35, K358
  return build_table_file(make_table_image({'1', '1'}, {TableBlock{7, index}, TableBlock{4, {0, 0, 1, 1, 3, 3, 2, 2, 9, 9}},
                                                        TableBlock{1, {0}}, TableBlock{2, {0, 0, 0xFF, 0xFF}}}));
}

Bytes small_procedures() {
  return build_table_file(make_table_image({'1', '1'}, {TableBlock{2, {0, 0, 0, 1, 0, 0, 0, 1}},
                                                        TableBlock{3, {0, 0, 0, 0x80, 0, 1}}}));
}

Bytes small_tree() {
  return build_table_file(make_table_image({'1', '1'}, {TableBlock{6, {5, 0, 1, 1, 0, 1, 12, 0, 1, 0, 0, 2}}}));
}

// Every lookup the grouper makes, over codes that reach every kind of path.
void exercise(const TableFile& tree, const TableFile& diagnoses, const TableFile& procedures) {
  for (long n : {0L, 1L, 2L, 100L, 65535L, 1L << 30}) {
    if (is_admissible_node(tree, n)) {
      EXPECT_LT(n, tree_node_count(tree));
    }
    read_tree_node(tree, n);
  }
  for (std::string_view code : {"A00   ", "K35   ", "K358  ", "K35+8 ", "Z99+++", "z99   ", "      "}) {
    DiagnosisInfo info;
    lookup_diagnosis(diagnoses, std::span<const char, 6>(code.data(), 6), '2', info);
    EXPECT_LE(info.width, 127);
    exclusion_bit(diagnoses, info.exclusion_row, info.exclusion_column);
  }
  for (uint16_t row : {0, 1, 2, 65535}) exclusion_bit(diagnoses, row, 65535);
  for (std::string_view code : {"A001", "A003", "Z999", "a002", "    "}) {
    ProcedureInfo info;
    lookup_procedure(procedures, std::span<const char, 4>(code.data(), 4), info);
  }
}

TEST(DamagedTables, TruncatedAtEveryOffset) {
  const std::vector<std::pair<Bytes, int>> files = {{small_tree(), 1}, {small_diagnoses(), 4}, {small_procedures(), 2}};
  test::TempDir dir;
  for (const auto& [good, block_count] : files) {
    for (std::size_t size = 0; size <= good.size(); ++size) {
      test::write_file(dir.file("t.tab"), Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
      // A few bytes of zeros are a valid empty file (their checksum is 0 0 0 0, their sums 0);
      // once the header and descriptors are whole, only the full file passes.
      const std::size_t head = 32 + 32 * static_cast<std::size_t>(block_count);
      const bool passed = verify_table_checksum(dir.file("t.tab")) == ChecksumStatus::passed;
      if (size >= head) {
        EXPECT_EQ(passed, size == good.size()) << size;
      }
      TableFile table;
      const int status = open_table(table, dir.path() + "/", "t.tab", block_count);
      // Only the trailing checksum lies outside what the sum check needs.
      if (size >= head) {
        EXPECT_EQ(status, size + 4 >= good.size() ? 0 : 8) << size;
      }
      EXPECT_EQ(table.is_open, status == 0);
      exercise(table, table, table);
    }
  }
}

TEST(DamagedTables, DescriptorsPointingAnywhere) {
  // The sum check covers the first block's start and the sum of the sizes; the other starts and
  // every record length may hold anything in an opened table.
  const Bytes tree = small_tree(), diagnoses = small_diagnoses(), procedures = small_procedures();
  test::TempDir dir;
  int opened = 0;
  for (std::size_t at = 0; at < 32 + 4 * 32; ++at) {
    for (uint8_t value : {0x00, 0x01, 0x06, 0x7F, 0x80, 0xFF}) {
      auto damaged = [&](const Bytes& good, std::string_view name, int blocks, TableFile& table) {
        Bytes bad = good;
        if (at < 32 + 32 * static_cast<std::size_t>(blocks)) bad[at] = value;
        test::write_file(dir.file(std::string(name)), bad);
        if (open_table(table, dir.path() + "/", name, blocks) == 0) ++opened;
      };
      TableFile t, d, p;
      damaged(tree, "a.tab", 1, t);
      damaged(diagnoses, "d.tab", 4, d);
      damaged(procedures, "p.tab", 2, p);
      exercise(t, d, p);
    }
  }
  EXPECT_GT(opened, 1000);  // most damage is outside what the sum check covers
}

TEST(DamagedTables, GeographicTableOfAnyShape) {
  Bytes good(2104, 0);
  for (std::size_t k = 300; k < 1020; ++k) test::put_be16(good, 64 + 2 * k, 2);
  for (uint8_t b : {4, 0, 0xF0, 0x9F, 4, 0xFF, 0xFF, 0xFF}) good.push_back(b);
  const std::vector<std::string_view> postcodes = {"2A004", "2A005", "30100", "99999", "00100", "2B999", "99998", "     "};
  test::TempDir dir;
  GeographicTable table;
  for (std::size_t size = 0; size <= good.size(); ++size) {
    test::write_file(dir.file("codegeog.tab"), Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
    ASSERT_TRUE(open_geographic_table(table, dir.path() + "/"));
    auto code = geographic_code(table, "2A004");
    // Bytes beyond the end read 0: a key of 0 never matches postcode key 4, a cut packed value
    // reads as its leading bytes followed by zeros.
    const char* expected = size <= 2104 ? "2A999" : size <= 2106 ? "00000" : size == 2107 ? "2A185" : "2A30A";
    EXPECT_EQ(std::string(code.begin(), code.end()), expected) << size;
    for (std::string_view postcode : postcodes) geographic_code(table, postcode);
  }
  for (std::size_t at = 64; at < 2104; at += 7) {
    Bytes bad = good;
    bad[at] = 0xFF;
    test::write_file(dir.file("codegeog.tab"), bad);
    ASSERT_TRUE(open_geographic_table(table, dir.path() + "/"));
    for (std::string_view postcode : postcodes) geographic_code(table, postcode);
  }
}

}  // namespace
}  // namespace talven
