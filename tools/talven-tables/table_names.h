#pragma once
// The names file that `talven-tables build` writes beside the binary tables: the names that the
// text sources give to attribute bits and the comment of each tree node. A compiled table holds
// no names; tools that explain a grouping read them from here. The grouper never reads it.
//
// Lines (Latin-1, LF or CR+LF), in any order:
//   diagnosis_bit BYTE MASK NAME
//   procedure_bit BYTE MASK NAME
//   node NUMBER TEXT
// where TEXT runs to the end of the line.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace talven {

inline constexpr std::string_view table_names_file = "libelles.txt";

struct TableNames {
  // (byte, mask) -> name
  std::map<std::pair<unsigned, unsigned>, std::string> diagnosis_bits;
  std::map<std::pair<unsigned, unsigned>, std::string> procedure_bits;
  std::map<long, std::string> nodes;  // node number -> its comment

  bool empty() const { return diagnosis_bits.empty() && procedure_bits.empty() && nodes.empty(); }
};

std::string write_table_names(const TableNames& names);

// Reads a names file's text. Lines that do not follow the form are skipped: the file only adds
// words, and a word missing falls back to bytes and masks.
TableNames read_table_names(std::string_view text);

// The names file beside the tables of `tables_directory` (empty: the current directory), read;
// nothing when there is none or it cannot be read.
std::optional<TableNames> load_table_names(const std::string& tables_directory);

// The name of a bit, or nullptr.
const std::string* bit_name(const std::map<std::pair<unsigned, unsigned>, std::string>& bits,
                            unsigned byte, unsigned mask);

}  // namespace talven
