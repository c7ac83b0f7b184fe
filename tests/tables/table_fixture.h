#pragma once
// Small table files for the lookup tests: built in memory, written to a temporary directory and
// opened like a real table.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "tables/table_file.h"
#include "tables/table_writer.h"

namespace talven::test {

// Writes `image` as "t.tab" and opens it with all of its blocks.
class OpenTable {
 public:
  explicit OpenTable(const TableImage& image) : OpenTable(build_table_file(image), static_cast<int>(image.blocks.size())) {}
  OpenTable(const std::vector<uint8_t>& bytes, int block_count) {
    write_file(dir_.file("t.tab"), bytes);
    status = open_table(table, dir_.path() + "/", "t.tab", block_count);
  }
  TableFile table;
  int status = -1;

 private:
  TempDir dir_;
};

inline void put_be16(std::vector<uint8_t>& bytes, std::size_t at, uint16_t value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2);
  bytes[at] = static_cast<uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<uint8_t>(value);
}

}  // namespace talven::test
