#pragma once
// The container shared by the grouping tables: a 32-byte header, 32-byte block descriptors, a
// data area of fixed-length-record blocks, row and column sums guarding the data area, and a
// trailing 4-byte checksum guarding the whole file. Numbers are unsigned big-endian.
//
// Tables are read on demand from the open (read-only mapped) file; every byte beyond the end of
// the file reads as 0, so no descriptor or record number can make a read leave the file.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/read_only_file.h"

namespace talven {

struct BlockDescriptor {
  uint32_t start = 0;         // offset of the block in the file
  uint32_t size = 0;          // block size in bytes
  uint8_t record_length = 0;  // record length of the block
};

// The bytes of a block that lie in the mapped file and are reached from the block start without
// the 32-bit position wrapping. A lookup takes this view once and checks each of its reads
// against one size.
struct BlockInPlace {
  const uint8_t* data = nullptr;
  uint64_t size = 0;  // 0 when the block is unknown or starts beyond the end of the file

  // The `count` bytes at `offset` in place, or nullptr when any of them lies outside the view.
  const uint8_t* at(uint32_t offset, uint32_t count) const {
    return uint64_t{offset} + count <= size ? data + offset : nullptr;
  }
};

struct TableFile {
  TableFile() = default;
  // A moved table's views are worked out again from the file it now holds (the bytes of a file
  // read into memory move with it), and the moved-from table's from its emptied file.
  TableFile(TableFile&& other) noexcept;
  TableFile& operator=(TableFile&& other) noexcept;

  ReadOnlyFile file;
  bool is_open = false;
  int block_count = 0;
  std::array<BlockDescriptor, 4> blocks{};
  std::array<char, 2> version{' ', ' '};  // classification version, header bytes 8 and 9
  // What block_in_place gives for each block, worked out from the descriptors and the file size
  // when the table is opened (and cleared when it is closed), so that a lookup takes its views
  // without recomputing them for every stay. They hold no byte of the table's content.
  std::array<BlockInPlace, 4> in_place{};
};

inline constexpr std::size_t table_header_size = 32;
inline constexpr std::size_t block_descriptor_size = 32;

// The 4 checksum bytes of the covered part of a table file (every byte but the last 4).
std::array<uint8_t, 4> table_checksum(std::span<const uint8_t> covered);

enum class ChecksumStatus { passed, not_found, mismatch };

// Opens `path`, verifies its trailing checksum, closes it. A file shorter than 4 bytes fails.
ChecksumStatus verify_table_checksum(const std::string& path);

// Opens `tables_prefix` + `file_name` (the prefix already ends with a separator, or is empty),
// reads its header and `block_count` descriptors and verifies its sum area.
// Gives 0 (open and verified), error_code::table_sums_differ (8: the sum area does not match)
// or error_code::table_unusable (9: it cannot be opened).
// On 0 the table stays open; otherwise it is left closed.
int open_table(TableFile& table, std::string_view tables_prefix, std::string_view file_name,
               int block_count);

void close_table(TableFile& table);

// The sum area check of an open file read with `block_count` descriptors, with the place of the
// first difference. open_table passes exactly when the status is `holds`.
struct SumCheck {
  enum class Status { holds, no_block, outside_file, total_differs, row_differs, column_differs };
  Status status = Status::no_block;
  uint32_t data_start = 0;  // the first block's start offset
  uint32_t data_size = 0;   // S, the sum of the block sizes (32 bits)
  uint64_t side = 0;        // n, the number of row sums and of column sums
  uint64_t index = 0;       // the row or column whose stored sum differs
  uint32_t stored = 0;      // the differing stored value (header total, row or column sum)
  uint32_t computed = 0;    // and the value the data area gives
};
SumCheck check_table_sums(const ReadOnlyFile& file, int block_count);

// Reads out.size() bytes of `block` (0-based) at `offset_in_block`; positions are computed in
// 32 bits from the block start, and bytes beyond the end of the file read as 0.
void read_table_bytes(const TableFile& table, int block, uint32_t offset_in_block,
                      std::span<uint8_t> out);

inline BlockInPlace block_in_place(const TableFile& table, int block) {
  if (block < 0 || block >= table.block_count) return {};
  const uint64_t start = table.blocks[static_cast<std::size_t>(block)].start;
  const uint64_t limit = std::min<uint64_t>(table.file.size(), uint64_t{1} << 32);
  if (start > limit) return {};
  return {table.file.bytes().data() + start, limit - start};
}

// The `size` bytes that read_table_bytes would give for `block` and `offset_in_block`, in place
// in the mapped file: a pointer when they lie wholly inside the file and no 32-bit position from
// the block start up to the last of them wraps; nullptr otherwise (read them with
// read_table_bytes, which gives zeros beyond the end). Lookups read records through it without
// copying them.
inline const uint8_t* table_bytes_in_place(const TableFile& table, int block,
                                           uint32_t offset_in_block, uint32_t size) {
  return block_in_place(table, block).at(offset_in_block, size);
}

// Reads record `record_number` of `block`, records being `record_length` bytes apart; reads
// out.size() bytes.
void read_table_record(const TableFile& table, int block, uint32_t record_number,
                       uint32_t record_length, std::span<uint8_t> out);

// Big-endian helpers.
constexpr uint16_t read_be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
constexpr uint32_t read_be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}


// The two bytes at `p` as one number in the machine's own byte order, for comparing them with a
// value made by stored_be16 in a single load.
inline uint16_t load_u16(const uint8_t* p) {
  uint16_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// What load_u16 gives for two bytes holding `value` big-endian.
constexpr uint16_t stored_be16(uint16_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<uint16_t>(value >> 8 | value << 8);
  } else {
    return value;
  }
}

}  // namespace talven
