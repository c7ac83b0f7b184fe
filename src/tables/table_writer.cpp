/*
 * Turns a table image into the bytes of a table file, with numbers written big-endian.
 * build_table_file joins the blocks' bytes first, because the data total in the header and both
 * sets of sums are taken over the joined data. The checksum is appended last, since it is computed
 * over all the bytes before it.
 */
#include "tables/table_writer.h"

#include <cmath>

#include "tables/table_file.h"

namespace talven {

uint32_t sum_area_side(uint64_t size) {
  // The square root of a double may round for very large sizes, so the two loops settle the exact
  // integer root.
  auto root = static_cast<uint64_t>(std::sqrt(static_cast<double>(size)));
  while (root * root > size) --root;
  while ((root + 1) * (root + 1) <= size) ++root;
  // The extra 1 makes n * n exceed the size, which keeps k / n below n: 9 bytes give n = 4, and an
  // empty area gives 1.
  return static_cast<uint32_t>(root + 1);
}

void compute_sum_area(std::span<const uint8_t> data, std::vector<uint32_t>& row_sums,
                      std::vector<uint32_t>& column_sums) {
  uint32_t n = sum_area_side(data.size());
  row_sums.assign(n, 0);
  column_sums.assign(n, 0);
  for (std::size_t k = 0; k < data.size(); ++k) {
    row_sums[k / n] += data[k];
    column_sums[k % n] += data[k];
  }
}

void append_be16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void append_be32(std::vector<uint8_t>& out, uint32_t value) {
  append_be16(out, static_cast<uint16_t>(value >> 16));
  append_be16(out, static_cast<uint16_t>(value));
}

std::vector<uint8_t> build_table_file(const TableImage& image) {
  std::vector<uint8_t> data;
  for (const auto& block : image.blocks) data.insert(data.end(), block.bytes.begin(), block.bytes.end());
  uint32_t total = 0;
  for (uint8_t b : data) total += b;

  // Bytes 28-31 are left out of the copy because the total is appended in their place.
  std::vector<uint8_t> file(image.header.begin(), image.header.begin() + 28);
  append_be32(file, total);
  // Block offsets count from the start of the file: the first is the end of the descriptors, and
  // each later one adds the sizes before it.
  uint32_t start = static_cast<uint32_t>(table_header_size + block_descriptor_size * image.blocks.size());
  for (const auto& block : image.blocks) {
    file.insert(file.end(), block.descriptor_head.begin(), block.descriptor_head.end());
    file.push_back(block.record_length);
    append_be32(file, static_cast<uint32_t>(block.bytes.size()));
    append_be32(file, start);
    file.insert(file.end(), block.descriptor_tail.begin(), block.descriptor_tail.end());
    start += static_cast<uint32_t>(block.bytes.size());
  }
  file.insert(file.end(), data.begin(), data.end());
  std::vector<uint32_t> rows, columns;
  compute_sum_area(data, rows, columns);
  for (uint32_t s : rows) append_be32(file, s);
  for (uint32_t s : columns) append_be32(file, s);
  auto checksum = table_checksum(file);
  file.insert(file.end(), checksum.begin(), checksum.end());
  return file;
}

TableImage make_table_image(std::array<char, 2> version, std::vector<TableBlock> blocks) {
  TableImage image;
  image.header[8] = static_cast<uint8_t>(version[0]);
  image.header[9] = static_cast<uint8_t>(version[1]);
  image.blocks = std::move(blocks);
  return image;
}

}  // namespace talven
