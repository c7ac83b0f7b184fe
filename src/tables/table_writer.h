#pragma once
// Writing table files in the grouping-table container: used by the table-set tool and by tests
// that build small tables of their own.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace talven {

struct TableBlock {
  uint8_t record_length = 0;
  std::vector<uint8_t> bytes;
  // Descriptor bytes the grouper does not read (offsets 0-19 and 29-31), carried as given.
  std::array<uint8_t, 20> descriptor_head{};
  std::array<uint8_t, 3> descriptor_tail{};
};

struct TableImage {
  // Header bytes; 8-9 hold the classification version; 28-31 (the data total) are computed.
  std::array<uint8_t, 32> header{};
  std::vector<TableBlock> blocks;
};

// n, the number of row sums and of column sums of a data area of `size` bytes: floor(sqrt) + 1.
uint32_t sum_area_side(uint64_t size);

// The row sums and column sums of a data area, n of each.
void compute_sum_area(std::span<const uint8_t> data, std::vector<uint32_t>& row_sums,
                      std::vector<uint32_t>& column_sums);

// A complete file: header (with its data total), one descriptor per block with the blocks back to
// back right after the descriptors, the data area, the sums and the trailing checksum.
std::vector<uint8_t> build_table_file(const TableImage& image);

// Shorthand for tests: a header carrying only `version`.
TableImage make_table_image(std::array<char, 2> version, std::vector<TableBlock> blocks);

// Appends the big-endian bytes of a number.
void append_be16(std::vector<uint8_t>& out, uint16_t value);
void append_be32(std::vector<uint8_t>& out, uint32_t value);

}  // namespace talven
