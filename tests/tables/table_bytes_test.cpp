// Records read in place in the mapped file are the bytes a copying read gives, and a range that
// leaves the file or wraps its 32-bit position is never handed out in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "support/test_files.h"
#include "tables/table_file.h"
#include "tables/table_writer.h"

namespace talven {
namespace {

std::vector<uint8_t> counting_bytes(uint8_t first, std::size_t count) {
  std::vector<uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(first + i);
  return out;
}

class TwoBlockTable : public ::testing::Test {
 protected:
  void SetUp() override {
    file = build_table_file(make_table_image(
        {'1', '2'}, {TableBlock{3, counting_bytes(1, 12)}, TableBlock{4, counting_bytes(100, 20)}}));
    test::write_file(dir.file("t.tab"), file);
    ASSERT_EQ(open_table(table, dir.path() + "/", "t.tab", 2), 0);
  }

  test::TempDir dir;
  std::vector<uint8_t> file;
  TableFile table;
};

TEST_F(TwoBlockTable, InPlaceBytesAreWhatAReadGivesWhereverTheyLieInTheFile) {
  for (int block : {-1, 0, 1, 2}) {
    for (uint32_t offset = 0; offset <= file.size() + 4; ++offset) {
      for (uint32_t size : {0u, 1u, 2u, 9u}) {
        std::vector<uint8_t> read(size, 0xAA);
        read_table_bytes(table, block, offset, read);
        const uint8_t* in_place = table_bytes_in_place(table, block, offset, size);
        const bool known_block = block >= 0 && block < table.block_count;
        const uint64_t end =
            known_block ? uint64_t{table.blocks[static_cast<std::size_t>(block)].start} + offset + size : 0;
        EXPECT_EQ(in_place != nullptr, known_block && end <= file.size())
            << "block " << block << " offset " << offset << " size " << size;
        if (in_place != nullptr) {
          EXPECT_TRUE(std::equal(read.begin(), read.end(), in_place))
              << "block " << block << " offset " << offset << " size " << size;
        }
      }
    }
  }
}

// The views worked out at opening are what block_in_place gives, and stay so when the table is
// moved (the moved-from table then has none) and when it is closed.
TEST_F(TwoBlockTable, ViewsKeptInTheTableFollowItsFile) {
  const auto views_hold = [](const TableFile& t) {
    for (int block = 0; block < 4; ++block) {
      const BlockInPlace expected = block_in_place(t, block);
      const BlockInPlace& kept = t.in_place[static_cast<std::size_t>(block)];
      EXPECT_EQ(kept.data, expected.data) << block;
      EXPECT_EQ(kept.size, expected.size) << block;
    }
  };
  views_hold(table);
  EXPECT_NE(table.in_place[1].data, nullptr);
  EXPECT_EQ(table.in_place[2].data, nullptr);  // no third block

  TableFile moved(std::move(table));
  views_hold(moved);
  views_hold(table);
  EXPECT_EQ(table.in_place[0].data, nullptr);
  EXPECT_EQ(moved.in_place[1].size, file.size() - moved.blocks[1].start);

  table = std::move(moved);
  views_hold(table);
  views_hold(moved);
  close_table(table);
  views_hold(table);
  EXPECT_EQ(table.in_place[0].data, nullptr);
}

TEST_F(TwoBlockTable, APositionThatWrapsIsReadByCopyFromItsWrappedPlace) {
  // A descriptor that starts the block near the top of the 32-bit range: offset 0x20 wraps to
  // position 0x10 of the file, which only the copying read reproduces.
  table.blocks[0].start = 0xFFFFFFF0u;
  EXPECT_EQ(table_bytes_in_place(table, 0, 0x20, 4), nullptr);
  std::vector<uint8_t> read(4);
  read_table_bytes(table, 0, 0x20, read);
  EXPECT_EQ(read, std::vector<uint8_t>(file.begin() + 0x10, file.begin() + 0x14));
  EXPECT_EQ(table_bytes_in_place(table, 0, 0x0C, 8), nullptr);  // runs across the wrap
}

}  // namespace
}  // namespace talven
