/*
 * Opens, checks, reads and closes the table files. open_table drops whatever the table held, opens
 * the file and has check_table_sums judge it straight from its bytes; only when the sums hold are
 * descriptors, version and in-place views stored in the TableFile. The views point into the file's
 * bytes, so they are worked out again or cleared whenever the file is moved or closed. The copying
 * reads go from a record number to an offset in the block, then to a 32-bit file position.
 */
#include "tables/table_file.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/error_codes.h"
#include "tables/grouping_tables.h"

namespace talven {

namespace {

uint32_t read_file_be32(const ReadOnlyFile& file, uint64_t offset) {
  std::array<uint8_t, 4> bytes{};
  file.read_at(offset, bytes);
  return read_be32(bytes.data());
}

// floor(sqrt(size)) + 1, exact for every size.
uint64_t sum_side(uint64_t size) {
  // The double can round for large sizes, so the two loops settle the root exactly. Sizes 9 and 10
  // both give 4, and 0 gives 1: n x n always exceeds the size, and n is never 0.
  auto root = static_cast<uint64_t>(std::sqrt(static_cast<double>(size)));
  while (root * root > size) --root;
  while ((root + 1) * (root + 1) <= size) ++root;
  return root + 1;
}

BlockDescriptor read_descriptor(const ReadOnlyFile& file, int i) {
  // Block 1, for example, has its descriptor at 64, its record length at 84, its size at 85 and
  // its start at 89.
  const uint64_t at = table_header_size + block_descriptor_size * static_cast<uint64_t>(i);
  BlockDescriptor block;
  block.record_length = file.byte_at(at + 20);
  block.size = read_file_be32(file, at + 21);
  block.start = read_file_be32(file, at + 25);
  return block;
}

// Works out the in-place view of every block from the table's descriptors and file.
void place_blocks(TableFile& table) {
  // Entries from block_count on get an empty view, so no view of an earlier file survives.
  for (std::size_t i = 0; i < table.in_place.size(); ++i)
    table.in_place[i] = block_in_place(table, static_cast<int>(i));
}

}  // namespace

TableFile::TableFile(TableFile&& other) noexcept { *this = std::move(other); }

TableFile& TableFile::operator=(TableFile&& other) noexcept {
  if (this != &other) {
    // The file moves first, because place_blocks reads its address and size.
    file = std::move(other.file);
    is_open = other.is_open;
    block_count = other.block_count;
    blocks = other.blocks;
    version = other.version;
    place_blocks(*this);
    place_blocks(other);
  }
  return *this;
}

SumCheck check_table_sums(const ReadOnlyFile& file, int block_count) {
  using Status = SumCheck::Status;
  SumCheck check;
  if (block_count < 1) return check;
  check.data_start = read_descriptor(file, 0).start;
  for (int i = 0; i < block_count; ++i) check.data_size += read_descriptor(file, i).size;
  // Widened to 64 bits so that the bounds test below cannot wrap.
  const uint64_t start = check.data_start;
  const uint64_t size = check.data_size;
  const uint64_t n = sum_side(size);
  check.side = n;

  // The data area and its 2 x n sums must lie wholly inside the file before anything is summed.
  if (start + size + 8 * n > file.size()) {
    check.status = Status::outside_file;
    return check;
  }
  const uint8_t* data = file.bytes().data() + start;
  // With S = 10, n is 4: rows of 4, 4, 2 and 0 bytes, row sums at data + 10, column sums at data +
  // 26, end at data + 42.
  const uint8_t* stored_rows = data + size;
  const uint8_t* stored_columns = stored_rows + 4 * n;

  // Rows of n bytes; the last row holding data may be shorter, the rows after it are empty.
  std::vector<uint32_t> rows(static_cast<std::size_t>(n), 0);
  std::vector<uint32_t> columns(static_cast<std::size_t>(n), 0);
  for (uint64_t i = 0; i * n < size; ++i) {
    const uint8_t* row = data + i * n;
    const uint64_t length = std::min(n, size - i * n);
    uint32_t sum = 0;
    for (uint64_t j = 0; j < length; ++j) {
      sum += row[j];
      columns[static_cast<std::size_t>(j)] += row[j];
    }
    rows[static_cast<std::size_t>(i)] = sum;
  }
  uint32_t total = 0;
  for (uint32_t s : rows) total += s;
  // Fills in the place before comparing, so a failing call leaves it ready to return; passing
  // calls leave values that are reset at the end.
  auto differs = [&check](Status status, uint64_t index, uint32_t stored, uint32_t computed) {
    check.status = status;
    check.index = index;
    check.stored = stored;
    check.computed = computed;
    return stored != computed;
  };
  if (differs(Status::total_differs, 0, read_file_be32(file, 28), total)) return check;
  for (uint64_t i = 0; i < n; ++i)
    if (differs(Status::row_differs, i, read_be32(stored_rows + 4 * i), rows[static_cast<std::size_t>(i)]))
      return check;
  for (uint64_t j = 0; j < n; ++j)
    if (differs(Status::column_differs, j, read_be32(stored_columns + 4 * j), columns[static_cast<std::size_t>(j)]))
      return check;
  check.index = 0;
  check.stored = check.computed = 0;
  check.status = Status::holds;
  return check;
}

ChecksumStatus verify_table_checksum(const std::string& path) {
  ReadOnlyFile file;
  if (!file.open(path)) return ChecksumStatus::not_found;
  std::span<const uint8_t> bytes = file.bytes();
  if (bytes.size() < 4) return ChecksumStatus::mismatch;
  std::array<uint8_t, 4> expected = table_checksum(bytes.first(bytes.size() - 4));
  return std::equal(expected.begin(), expected.end(), bytes.end() - 4) ? ChecksumStatus::passed
                                                                     : ChecksumStatus::mismatch;
}

int open_table(TableFile& table, std::string_view tables_prefix, std::string_view file_name,
               int block_count) {
  close_table(table);
  std::string path(tables_prefix);
  path.append(file_name);
  if (!table.file.open(path)) return error_code::table_unusable;
  // The count is tested first, as `blocks` has only 4 entries. A count below 1 also ends here,
  // with status no_block.
  if (block_count > static_cast<int>(table.blocks.size()) ||
      check_table_sums(table.file, block_count).status != SumCheck::Status::holds) {
    close_table(table);
    return error_code::table_sums_differ;
  }
  table.block_count = block_count;
  for (int i = 0; i < block_count; ++i)
    table.blocks[static_cast<std::size_t>(i)] = read_descriptor(table.file, i);
  table.version = {static_cast<char>(table.file.byte_at(8)), static_cast<char>(table.file.byte_at(9))};
  // Needs the file, block_count and the descriptors already set.
  place_blocks(table);
  table.is_open = true;
  return 0;
}

void close_table(TableFile& table) {
  table.file.close();
  table.is_open = false;
  table.block_count = 0;
  table.blocks = {};
  table.version = {' ', ' '};
  table.in_place = {};
}

void read_table_bytes(const TableFile& table, int block, uint32_t offset_in_block,
                      std::span<uint8_t> out) {
  // A closed table has block_count 0, so every read from it gives zeros.
  if (block < 0 || block >= table.block_count) {
    std::fill(out.begin(), out.end(), uint8_t{0});
    return;
  }
  // The sum wraps at 32 bits: start 0xFFFFFFF0 plus offset 0x20 reads at 0x10.
  const uint32_t position = table.blocks[static_cast<std::size_t>(block)].start + offset_in_block;
  table.file.read_at(position, out);
}


void read_table_record(const TableFile& table, int block, uint32_t record_number,
                       uint32_t record_length, std::span<uint8_t> out) {
  read_table_bytes(table, block, record_number * record_length, out);
}

void close_all_tables(GroupingTables& tables) {
  close_table(tables.tree);
  close_table(tables.procedures);
  close_table(tables.diagnoses);
}

}  // namespace talven
