#include "tables/decision_tree.h"

#include <gtest/gtest.h>

#include "table_fixture.h"

namespace talven {
namespace {

TableImage tree_image(uint8_t record_length, std::vector<uint8_t> nodes) {
  return make_table_image({'1', '1'}, {TableBlock{record_length, std::move(nodes)}});
}

void expect_node(const TreeNode& node, int test, int p1, int p2, int p3, int child_base) {
  EXPECT_EQ(node.test, test);
  EXPECT_EQ(node.p1, p1);
  EXPECT_EQ(node.p2, p2);
  EXPECT_EQ(node.p3, p3);
  EXPECT_EQ(node.child_base, child_base);
}

TEST(DecisionTree, NodesOfSixAndMoreBytes) {
  // Two nodes of 8 bytes: bytes 6 and 7 of each are ignored.
  test::OpenTable tree(tree_image(8, {5, 1, 2, 1, 0x01, 0x02, 0xEE, 0xEE,  //
                                      12, 0, 5, 0xFF, 0xFF, 0xFE, 0x11, 0x22}));
  ASSERT_EQ(tree.status, 0);
  EXPECT_EQ(tree_node_count(tree.table), 2);
  expect_node(read_tree_node(tree.table, 0), 5, 1, 2, 1, 258);
  expect_node(read_tree_node(tree.table, 1), 12, 0, 5, 255, 65534);
  for (long n : {0L, 1L}) EXPECT_TRUE(is_admissible_node(tree.table, n)) << n;
  for (long n : {-1L, 2L, 40000L, -70000L}) EXPECT_FALSE(is_admissible_node(tree.table, n)) << n;
  // Nodes that are not admissible still read safely (bytes beyond the file read 0).
  expect_node(read_tree_node(tree.table, 1000000), 0, 0, 0, 0, 0);
}

TEST(DecisionTree, ShortRecordsAndPartialNodes) {
  // R = 4: a node holds test, p1, p2, p3 and its child_base reads as 0.
  test::OpenTable short_nodes(tree_image(4, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  ASSERT_EQ(short_nodes.status, 0);
  EXPECT_EQ(tree_node_count(short_nodes.table), 2);  // the last 2 bytes make no node
  expect_node(read_tree_node(short_nodes.table, 1), 11, 12, 13, 14, 0);
  EXPECT_FALSE(is_admissible_node(short_nodes.table, 2));

  // R = 0: no node at all.
  test::OpenTable no_nodes(tree_image(0, {12, 0, 1, 0, 0, 1}));
  ASSERT_EQ(no_nodes.status, 0);
  EXPECT_EQ(tree_node_count(no_nodes.table), 0);
  EXPECT_FALSE(is_admissible_node(no_nodes.table, 0));
  expect_node(read_tree_node(no_nodes.table, 0), 0, 0, 0, 0, 0);
}

TEST(DecisionTree, NodesBeyondTheSixteenBitOffsetRange) {
  // 6000 nodes of 6 bytes: node 5999 lies at 35994, past what a 16-bit offset could address.
  std::vector<uint8_t> nodes(6000 * 6, 0);
  for (std::size_t n = 0; n < 6000; ++n) {
    nodes[n * 6] = 12;
    test::put_be16(nodes, n * 6 + 4, static_cast<uint16_t>(n));
  }
  test::OpenTable tree(tree_image(6, nodes));
  ASSERT_EQ(tree.status, 0);
  EXPECT_EQ(tree_node_count(tree.table), 6000);
  EXPECT_TRUE(is_admissible_node(tree.table, 5999));
  EXPECT_FALSE(is_admissible_node(tree.table, 6000));
  expect_node(read_tree_node(tree.table, 5999), 12, 0, 0, 0, 5999);
}

}  // namespace
}  // namespace talven
