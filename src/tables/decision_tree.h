#pragma once
// arbredec.tab: one block of nodes of record length R; node n lies at block start + n x R.
#include <cstdint>

#include "tables/table_file.h"

namespace talven {

struct TreeNode {
  int16_t test = 0;        // node test number; 12 marks a leaf
  int16_t p1 = 0;          // first parameter; a leaf's return code
  int16_t p2 = 0;          // second parameter; a leaf's CMD number
  int16_t p3 = 0;          // highest branch number allowed
  uint16_t child_base = 0;  // node of branch 0; a leaf's GHM number
};

// Node tests are numbered 0 to node_test_count - 1; test 12 marks a leaf, and the result of
// test 20 (a long jump) is never compared with p3.
inline constexpr int node_test_count = 33;
inline constexpr int16_t leaf_test = 12;
inline constexpr int16_t long_jump_test = 20;

// True when a leaf's values do not fit the digits they are written with: CMD (p2) and return
// code (p1) "%02d", GHM (child_base) "%03d". A walk that reaches such a leaf fails.
inline bool leaf_out_of_range(const TreeNode& leaf) {
  // p1 and p2 come from bytes and are never negative; compared as unsigned, a negative value
  // would still fail instead of reaching a digit table.
  return static_cast<uint16_t>(leaf.p1) >= 100 || static_cast<uint16_t>(leaf.p2) >= 100 ||
         leaf.child_base >= 1000;
}

// Number of nodes of the tree (block size / R; 0 when R is 0).
inline long tree_node_count(const TableFile& tree) {
  const BlockDescriptor& block = tree.blocks[0];
  if (tree.block_count < 1 || block.record_length == 0) return 0;
  return static_cast<long>(block.size / block.record_length);
}

// True when node `n` lies wholly inside the tree block: n >= 0 and (n + 1) x R <= block size.
inline bool is_admissible_node(const TableFile& tree, long n) {
  if (n < 0) return false;
  return n < tree_node_count(tree);  // (n + 1) x R <= block size
}

// A node from the first 6 bytes of its record.
inline TreeNode decode_tree_node(const uint8_t* bytes) {
  TreeNode node;
  node.test = bytes[0];
  node.p1 = bytes[1];
  node.p2 = bytes[2];
  node.p3 = bytes[3];
  node.child_base = read_be16(bytes + 4);
  return node;
}

// Node `n` from its first 6 bytes, read by copy: bytes beyond a record shorter than 6 bytes, or
// beyond the end of the file, read as 0.
TreeNode read_tree_node_by_copy(const TableFile& tree, long n);

// Reads node `n` (its first 6 bytes; missing bytes read as 0). A record of 6 bytes or more that
// lies inside the file, the usual case, is decoded where it lies.
inline TreeNode read_tree_node(const TableFile& tree, long n) {
  const uint32_t record_length = tree.blocks[0].record_length;
  if (record_length >= 6) {
    const uint32_t offset = static_cast<uint32_t>(n) * record_length;
    if (const uint8_t* bytes = table_bytes_in_place(tree, 0, offset, 6)) return decode_tree_node(bytes);
  }
  return read_tree_node_by_copy(tree, n);
}

}  // namespace talven
