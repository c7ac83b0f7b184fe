#include "tables/table_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_files.h"
#include "tables/grouping_tables.h"
#include "tables/table_writer.h"

namespace talven {
namespace {

std::vector<uint8_t> with_checksum(std::vector<uint8_t> covered) {
  auto sum = table_checksum(covered);
  covered.insert(covered.end(), sum.begin(), sum.end());
  return covered;
}

std::vector<uint8_t> bytes_of(uint8_t first, std::size_t count) {
  std::vector<uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(first + i * 7);
  return out;
}

std::vector<uint8_t> one_block_table(std::vector<uint8_t> data, uint8_t record_length = 1) {
  return build_table_file(make_table_image({'1', '7'}, {TableBlock{record_length, std::move(data)}}));
}

int open_bytes(const std::vector<uint8_t>& file, int block_count, TableFile& table) {
  test::TempDir dir;
  test::write_file(dir.file("t.tab"), file);
  return open_table(table, dir.path() + "/", "t.tab", block_count);
}

int open_bytes(const std::vector<uint8_t>& file, int block_count) {
  TableFile table;
  return open_bytes(file, block_count, table);
}

TEST(TableChecksum, CoveredAbcGivesItsKnownBytes) {
  const std::vector<uint8_t> abc{'a', 'b', 'c'};
  EXPECT_EQ(table_checksum(abc), (std::array<uint8_t, 4>{5, 86, 0, 147}));

  test::TempDir dir;
  test::write_file(dir.file("abc"), with_checksum(abc));
  EXPECT_EQ(verify_table_checksum(dir.file("abc")), ChecksumStatus::passed);
}

TEST(TableChecksum, AnyChangedByteFails) {
  const std::vector<uint8_t> good = one_block_table(bytes_of(3, 10));
  test::TempDir dir;
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::vector<uint8_t> bad = good;
    bad[i] ^= 0x01;
    test::write_file(dir.file("t"), bad);
    EXPECT_EQ(verify_table_checksum(dir.file("t")), ChecksumStatus::mismatch) << "byte " << i;
  }
  test::write_file(dir.file("t"), good);
  EXPECT_EQ(verify_table_checksum(dir.file("t")), ChecksumStatus::passed);
}

TEST(TableChecksum, ShortMissingAndDirectoryPaths) {
  test::TempDir dir;
  // An empty covered part has the checksum 0 0 0 0, so four zero bytes pass; fewer bytes fail.
  test::write_file(dir.file("four"), std::string(4, '\0'));
  EXPECT_EQ(verify_table_checksum(dir.file("four")), ChecksumStatus::passed);
  for (std::size_t size = 0; size < 4; ++size) {
    test::write_file(dir.file("short"), std::string(size, '\0'));
    EXPECT_EQ(verify_table_checksum(dir.file("short")), ChecksumStatus::mismatch) << size;
  }
  EXPECT_EQ(verify_table_checksum(dir.file("missing")), ChecksumStatus::not_found);
  EXPECT_EQ(verify_table_checksum(dir.path()), ChecksumStatus::not_found);
}

// A 10-byte data area assembled by hand: n = 4, rows of 4, 4 and 2 bytes and an empty fourth.
TEST(TableSums, TenByteAreaByHand) {
  std::vector<uint8_t> file(32, 0);
  file[8] = '1';
  file[9] = '7';
  file[31] = 55;  // 1 + 2 + ... + 10
  std::vector<uint8_t> descriptor(32, 0);
  descriptor[20] = 5;
  descriptor[24] = 10;  // size
  descriptor[28] = 64;  // start
  file.insert(file.end(), descriptor.begin(), descriptor.end());
  for (uint8_t b = 1; b <= 10; ++b) file.push_back(b);
  for (uint32_t s : {10u, 26u, 19u, 0u, 15u, 18u, 10u, 12u}) append_be32(file, s);
  file = with_checksum(file);
  EXPECT_EQ(file, one_block_table({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5));

  TableFile table;
  ASSERT_EQ(open_bytes(file, 1, table), 0);
  EXPECT_TRUE(table.is_open);
  EXPECT_EQ(table.version, (std::array<char, 2>{'1', '7'}));
  EXPECT_EQ(table.blocks[0].start, 64u);
  EXPECT_EQ(table.blocks[0].size, 10u);
  EXPECT_EQ(table.blocks[0].record_length, 5);
}

TEST(TableSums, SideOfTheSumArea) {
  // size of the data area -> n; the file holds exactly header, descriptor, data, 2n sums, checksum
  for (auto [size, n] : std::vector<std::pair<std::size_t, std::size_t>>{
           {0, 1}, {1, 2}, {3, 2}, {4, 3}, {10, 4}, {9, 4}, {16, 5}, {1000, 32}, {1024, 33}}) {
    std::vector<uint8_t> file = one_block_table(bytes_of(1, size));
    EXPECT_EQ(file.size(), 64 + size + 8 * n + 4) << size;
    EXPECT_EQ(open_bytes(file, 1), 0) << size;
  }
  // Beyond the old limit of 1000 sums per side.
  EXPECT_EQ(open_bytes(one_block_table(bytes_of(1, 1002001)), 1), 0);
}

TEST(TableSums, MismatchesFail) {
  const std::vector<uint8_t> data = bytes_of(10, 16);  // n = 5: rows of 5 bytes
  const std::vector<uint8_t> good = one_block_table(data);
  ASSERT_EQ(open_bytes(good, 1), 0);

  std::vector<uint8_t> wrong_total = good;  // every stored row and column sum still matches
  wrong_total[31] ^= 1;
  EXPECT_EQ(open_bytes(wrong_total, 1), 8);

  std::vector<uint8_t> swapped = good;  // same row sums, two column sums differ
  std::swap(swapped[64 + 5], swapped[64 + 6]);
  EXPECT_EQ(open_bytes(swapped, 1), 8);

  for (std::size_t i = 64 + 16; i < good.size() - 4; ++i) {  // any stored sum
    std::vector<uint8_t> bad = good;
    bad[i] ^= 0x10;
    EXPECT_EQ(open_bytes(bad, 1), 8) << i;
  }
  std::vector<uint8_t> data_changed = good;  // a data byte changed with the header total kept
  data_changed[64] ^= 1;
  EXPECT_EQ(open_bytes(data_changed, 1), 8);
}

TEST(TableSums, AreasOutsideTheFileFailBeforeReading) {
  const std::vector<uint8_t> good = one_block_table(bytes_of(1, 10));
  // The last stored column sum ends 4 bytes before the end: cutting the checksum keeps it whole.
  EXPECT_EQ(open_bytes(std::vector<uint8_t>(good.begin(), good.end() - 4), 1), 0);
  EXPECT_EQ(open_bytes(std::vector<uint8_t>(good.begin(), good.end() - 5), 1), 8);

  std::vector<uint8_t> far_start = good;  // start offset beyond the file
  far_start[32 + 25] = 0x7F;
  EXPECT_EQ(open_bytes(far_start, 1), 8);
  std::vector<uint8_t> huge = good;  // size 0xFFFFFFFF
  for (int i = 21; i < 25; ++i) huge[32 + i] = 0xFF;
  EXPECT_EQ(open_bytes(huge, 1), 8);

  EXPECT_EQ(open_bytes(good, 0), 8);  // no descriptor to read
  EXPECT_EQ(open_bytes({}, 1), 8);    // an empty file
  // The second descriptor of a one-block file lies in its data: 2 blocks do not add up.
  EXPECT_EQ(open_bytes(good, 2), 8);
}

TEST(TableFiles, UnopenablePathsGive9AndLeaveTheTableClosed) {
  test::TempDir dir;
  TableFile table;
  EXPECT_EQ(open_table(table, dir.path() + "/", "missing.tab", 1), 9);
  EXPECT_FALSE(table.is_open);
  std::filesystem::create_directory(dir.file("sub.tab"));
  EXPECT_EQ(open_table(table, dir.path() + "/", "sub.tab", 1), 9);
  EXPECT_FALSE(table.is_open);
  // The prefix is used as given: an empty prefix names a file of the current directory.
  EXPECT_EQ(open_table(table, "", "talven-no-such-table.tab", 1), 9);
}

TEST(TableFiles, SeveralBlocksLieBackToBack) {
  TableImage image = make_table_image({'0', '9'}, {TableBlock{2, bytes_of(1, 6)},
                                                   TableBlock{3, bytes_of(50, 9)},
                                                   TableBlock{0, {}},
                                                   TableBlock{1, bytes_of(90, 1)}});
  TableFile table;
  ASSERT_EQ(open_bytes(build_table_file(image), 4, table), 0);
  EXPECT_EQ(table.block_count, 4);
  EXPECT_EQ(table.blocks[1].start, 32u + 4 * 32 + 6);
  EXPECT_EQ(table.blocks[3].start, 32u + 4 * 32 + 15);

  std::array<uint8_t, 3> record{};
  read_table_record(table, 1, 2, 3, record);  // block 2's third record
  EXPECT_EQ(record, (std::array<uint8_t, 3>{50 + 42, 50 + 49, 50 + 56}));
  read_table_bytes(table, 0, 5, record);  // runs on into the next block
  EXPECT_EQ(record, (std::array<uint8_t, 3>{1 + 35, 50, 57}));
  read_table_bytes(table, 5, 0, record);  // no such block
  EXPECT_EQ(record, (std::array<uint8_t, 3>{}));
  read_table_record(table, 3, 0xFFFFFFFFu, 0xFFFFFFFFu, record);  // far beyond: zeros
  EXPECT_EQ(record, (std::array<uint8_t, 3>{}));

  GroupingTables tables;
  tables.tree = std::move(table);
  close_all_tables(tables);
  EXPECT_FALSE(tables.tree.is_open);
  EXPECT_FALSE(tables.tree.file.is_open());
  read_table_bytes(tables.tree, 0, 0, record);
  EXPECT_EQ(record, (std::array<uint8_t, 3>{}));
}

TEST(TableFiles, BytesBeyondTheEndReadZero) {
  // A record that runs past the end of the file: the bytes inside are read, the rest are 0.
  std::vector<uint8_t> file = one_block_table({7, 7, 7});
  TableFile table;
  ASSERT_EQ(open_bytes(file, 1, table), 0);
  std::vector<uint8_t> tail(8, 0xAA);
  read_table_bytes(table, 0, static_cast<uint32_t>(file.size() - 64 - 2), tail);
  EXPECT_EQ(tail, (std::vector<uint8_t>{file[file.size() - 2], file.back(), 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace talven
