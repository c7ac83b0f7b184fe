#include "tables/decision_tree.h"

#include <algorithm>

namespace talven {

long tree_node_count(const TableFile& tree) {
  const BlockDescriptor& block = tree.blocks[0];
  if (tree.block_count < 1 || block.record_length == 0) return 0;
  return static_cast<long>(block.size / block.record_length);
}

bool is_admissible_node(const TableFile& tree, long n) {
  if (n < 0) return false;
  return n < tree_node_count(tree);  // (n + 1) x R <= block size
}

TreeNode read_tree_node(const TableFile& tree, long n) {
  const BlockDescriptor& block = tree.blocks[0];
  std::array<uint8_t, 6> bytes{};
  const std::size_t length = std::min<std::size_t>(block.record_length, bytes.size());
  read_table_record(tree, 0, static_cast<uint32_t>(n), block.record_length,
                    std::span<uint8_t>(bytes.data(), length));
  TreeNode node;
  node.test = bytes[0];
  node.p1 = bytes[1];
  node.p2 = bytes[2];
  node.p3 = bytes[3];
  node.child_base = read_be16(bytes.data() + 4);
  return node;
}

}  // namespace talven
