/*
 * Decodes a node through a zeroed six-byte buffer, so a record shorter than six bytes leaves its
 * missing bytes 0 instead of borrowing the next record's.
 */
#include "tables/decision_tree.h"

#include <algorithm>

namespace talven {

TreeNode read_tree_node_by_copy(const TableFile& tree, long n) {
  const BlockDescriptor& block = tree.blocks[0];
  std::array<uint8_t, 6> bytes{};
  const std::size_t length = std::min<std::size_t>(block.record_length, bytes.size());
  read_table_record(tree, 0, static_cast<uint32_t>(n), block.record_length,
                    std::span<uint8_t>(bytes.data(), length));
  return decode_tree_node(bytes.data());
}

}  // namespace talven
