#pragma once
// The input of the tables fuzz target: one control byte, then the table files of a set separated
// by a marker line, in the order arbredec.tab, diag10cr.tab, actecara.tab, codegeog.tab. A file
// that is not there (fewer sections) is absent from the set. Bit 0 of the control byte asks for
// the sums and the trailing checksum to be made right again after the mutation, so that the
// fuzzer gets past the integrity checks on half of its inputs.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace talven::fuzz {

inline constexpr std::string_view section_separator = "\n=TABLE=\n";
inline constexpr int table_section_count = 4;
// Block counts of the three container tables, in section order.
inline constexpr int section_block_counts[3] = {1, 4, 2};

struct TableInput {
  bool repair = false;
  std::optional<std::vector<uint8_t>> files[table_section_count];
};

TableInput split_table_input(std::span<const uint8_t> data);

// The input that split_table_input gives back as `input` (for seeds).
std::vector<uint8_t> join_table_input(const TableInput& input);

// Makes the header total, the row and column sums and the trailing checksum of a table file agree
// with its descriptors and data, as far as the file's descriptors allow: the file grows (with
// zeros) when its sums or its checksum would lie beyond its end. Descriptors that place the data
// area far beyond the file (over `max_size` bytes) leave the sums alone; the checksum is always
// made right for a file of 4 bytes or more. True when the sums were made right without writing
// over the descriptors or the data area: the table must then pass both integrity checks.
bool repair_table(std::vector<uint8_t>& file, int block_count, std::size_t max_size = 1 << 20);

}  // namespace talven::fuzz
