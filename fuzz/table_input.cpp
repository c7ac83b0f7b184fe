/*
 * Converts between one flat fuzz input and a set of table files, and can bring a mutated file's
 * sums and checksum back into line with its bytes. split_table_input and join_table_input share
 * one layout: a flag byte, then the files with separators between them. repair_table works in
 * place on a single file.
 */
#include "table_input.h"

#include <algorithm>
#include <utility>

#include "tables/table_file.h"
#include "tables/table_writer.h"

namespace talven::fuzz {
namespace {

uint32_t be32_at(const std::vector<uint8_t>& file, std::size_t at) {
  uint8_t bytes[4] = {};
  for (std::size_t k = 0; k < 4; ++k) bytes[k] = at + k < file.size() ? file[at + k] : 0;
  return read_be32(bytes);
}

void put_be32(std::vector<uint8_t>& file, std::size_t at, uint32_t value) {
  for (std::size_t k = 0; k < 4; ++k) file[at + k] = static_cast<uint8_t>(value >> (24 - 8 * k));
}

}  // namespace

TableInput split_table_input(std::span<const uint8_t> data) {
  TableInput input;
  if (data.empty()) return input;
  input.repair = (data[0] & 1) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data.data()) + 1, data.size() - 1);
  for (int k = 0; k < table_section_count; ++k) {
    // The last section takes all that remains, separators included. Sections that are not reached
    // stay unset, unlike a present but empty one.
    const std::size_t end = k + 1 < table_section_count ? rest.find(section_separator)
                                                        : std::string_view::npos;
    const std::string_view section = rest.substr(0, end);
    input.files[k].emplace(section.begin(), section.end());
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + section_separator.size());
  }
  return input;
}

// Stops at the first unset file, since a gap could not be told from an empty section.
std::vector<uint8_t> join_table_input(const TableInput& input) {
  std::vector<uint8_t> data{static_cast<uint8_t>(input.repair ? 1 : 0)};
  for (int k = 0; k < table_section_count && input.files[k]; ++k) {
    if (k > 0) data.insert(data.end(), section_separator.begin(), section_separator.end());
    data.insert(data.end(), input.files[k]->begin(), input.files[k]->end());
  }
  return data;
}

// A false result can still come with a changed file, because the checksum is rewritten whenever
// there are four bytes for it.
bool repair_table(std::vector<uint8_t>& file, int block_count, std::size_t max_size) {
  const std::size_t descriptors_end =
      table_header_size + block_descriptor_size * static_cast<std::size_t>(block_count);
  bool consistent = false;
  if (file.size() >= descriptors_end) {
    // The same reading of the descriptors as the sum check: the data area starts at the first
    // block's start and holds the 32-bit sum of the block sizes.
    const uint64_t start = be32_at(file, table_header_size + 25);
    uint32_t size = 0;
    for (int i = 0; i < block_count; ++i) {
      size += be32_at(file, table_header_size + block_descriptor_size * static_cast<std::size_t>(i) + 21);
    }
    const uint64_t n = sum_area_side(size);
    const uint64_t sums_end = start + size + 8 * n;
    if (sums_end + 4 <= max_size) {
      if (file.size() < sums_end + 4) file.resize(static_cast<std::size_t>(sums_end + 4), 0);
      std::vector<uint32_t> rows, columns;
      compute_sum_area(std::span<const uint8_t>(file.data() + start, size), rows, columns);
      uint32_t total = 0;
      for (uint32_t s : rows) total += s;
      put_be32(file, 28, total);
      std::size_t at = static_cast<std::size_t>(start + size);
      for (uint32_t s : rows) put_be32(file, std::exchange(at, at + 4), s);
      for (uint32_t s : columns) put_be32(file, std::exchange(at, at + 4), s);
      // With a start inside the header or descriptors, the writes above may have changed the very
      // fields they were computed from.
      consistent = start >= descriptors_end;
    }
  }
  if (file.size() >= 4) {
    // Must come last: the checksum covers everything before the final four bytes, including the
    // sums just written.
    const auto checksum = table_checksum(std::span<const uint8_t>(file.data(), file.size() - 4));
    std::copy(checksum.begin(), checksum.end(), file.end() - 4);
  }
  return consistent;
}

}  // namespace talven::fuzz
