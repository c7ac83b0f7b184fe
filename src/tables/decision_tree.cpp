#include "tables/decision_tree.h"

#include <algorithm>

namespace talven {

namespace {

TreeNode decode_node(const uint8_t* bytes) {
  TreeNode node;
  node.test = bytes[0];
  node.p1 = bytes[1];
  node.p2 = bytes[2];
  node.p3 = bytes[3];
  node.child_base = read_be16(bytes + 4);
  return node;
}

}  // namespace

TreeNode read_tree_node(const TableFile& tree, long n) {
  const BlockDescriptor& block = tree.blocks[0];
  std::array<uint8_t, 6> bytes{};
  const std::size_t length = std::min<std::size_t>(block.record_length, bytes.size());
  const uint32_t offset = static_cast<uint32_t>(n) * block.record_length;
  const uint8_t* record = table_bytes_in_place(tree, 0, offset, static_cast<uint32_t>(length));
  // A record of 6 bytes or more inside the file, the usual case, is decoded where it lies.
  if (record != nullptr && length == bytes.size()) return decode_node(record);
  if (record != nullptr) {
    std::copy_n(record, length, bytes.begin());
  } else {
    read_table_record(tree, 0, static_cast<uint32_t>(n), block.record_length,
                      std::span<uint8_t>(bytes.data(), length));
  }
  return decode_node(bytes.data());
}

}  // namespace talven
