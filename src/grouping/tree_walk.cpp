#include "grouping/tree_walk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "base/bytes.h"
#include "base/decimal.h"
#include "base/error_codes.h"
#include "controls/error_list.h"
#include "grouping/node_tests.h"
#include "tables/decision_tree.h"

namespace talven {
namespace {

// A number field: blanks then digits up to its end, the form of every filled or empty field, read
// directly; any other text by the reading rule.
int16_t numeric(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  long value = 0;
  for (; i < field.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(field[i]) - unsigned{'0'};
    if (digit > 9) return wrap16(read_decimal(field));
    value = value * 10 + static_cast<long>(digit);
  }
  return wrap16(value);
}
// A one-character field: its digit, and 0 for any other character, as the reading rule gives.
int16_t numeric(char c) { return is_digit(c) ? static_cast<int16_t>(c - '0') : int16_t{0}; }

// A leaf value from 0 up to the limit of its field (100, 1000), written as write_number writes
// it: "%02d" into a 3-character field, "%03d" into a 4-character one, then the NUL.
void write_leaf_number(std::array<char, 3>& field, int value) {
  put_two_digits(field.data(), static_cast<unsigned>(value));
  field[2] = '\0';
}
void write_leaf_number(std::array<char, 4>& field, int value) {
  put_three_digits_and_blank(field.data(), static_cast<unsigned>(value));
  field[3] = '\0';
}

// The end of a walk on a malformed tree: "90", "910", "04" and `general` error 4.
int16_t fail_walk(StayWorkspace& workspace, GroupingResult& result) {
  write_text(result.cmd, "90");
  write_text(result.ghm, "910");
  write_text(result.return_code, "04");
  record_error(workspace.errors, ErrorKind::general, error_code::walk_failure, 0);
  return error_code::walk_failure;
}

}  // namespace

namespace profile_value {
namespace {

const RumRecord& first_rum(const StayWorkspace& workspace) { return workspace.rums[0]; }
// The last RUM of the stay; RUM 0 when the count is 0 or less.
const RumRecord& last_rum(const StayWorkspace& workspace) {
  const int count = std::clamp<int>(workspace.rum_count, 1, max_rums);
  return workspace.rums[static_cast<std::size_t>(count - 1)];
}

}  // namespace

char first_sex(const StayWorkspace& workspace) { return first_rum(workspace).sex(); }
int16_t last_exit_mode(const StayWorkspace& workspace) { return numeric(last_rum(workspace).exit_mode()); }
int16_t last_destination(const StayWorkspace& workspace) {
  return numeric(last_rum(workspace).destination());
}
int16_t last_entry_mode(const StayWorkspace& workspace) { return numeric(last_rum(workspace).entry_mode()); }
int16_t first_destination(const StayWorkspace& workspace) {
  return numeric(first_rum(workspace).destination());
}
char first_x_flag(const StayWorkspace& workspace) { return first_rum(workspace).x_flag(); }
int16_t first_weight(const StayWorkspace& workspace) { return numeric(first_rum(workspace).weight()); }
int16_t first_seance_count(const StayWorkspace& workspace) {
  return numeric(first_rum(workspace).seance_count());
}

uint8_t stay_kind(const StayWorkspace& workspace) {
  const bool same_day = first_rum(workspace).entry_date() == last_rum(workspace).exit_date();
  const bool seances = first_seance_count(workspace) != 0;
  return same_day ? (seances ? 8 : 4) : (seances ? 2 : 1);
}

}  // namespace profile_value

namespace {

// The nodes of the tree as the walk reads them: `count` nodes of `record_length` bytes. When every
// node lies inside the file with its first 6 bytes, the usual case, `in_place` points at node 0
// and admissible nodes are decoded where they lie without a bounds check each; otherwise it is
// nullptr and each node is read on its own.
struct TreeNodes {
  const TableFile& tree;
  long count;
  uint32_t record_length;
  const uint8_t* in_place;
};

TreeNodes tree_nodes(const TableFile& tree) {
  const long count = tree_node_count(tree);
  const uint32_t record_length = tree.blocks[0].record_length;
  const uint32_t tree_size = static_cast<uint32_t>(count) * record_length;  // <= block size
  // The tree block's view was worked out when the table was opened.
  const uint8_t* in_place = record_length >= 6 ? tree.in_place[0].at(0, tree_size) : nullptr;
  return {tree, count, record_length, in_place};
}

// The walk, made for the three ways it runs: with no observer and the nodes in place, the usual
// case, where no node tests for an observer or for where the nodes lie; with no observer and each
// node read on its own; with an observer, each node read on its own.
template <bool Observed, bool InPlace>
int16_t walk(StayWorkspace& workspace, const GroupingTables& tables, GroupingResult& result,
             GroupingObserver* observer, const TreeNodes& tree) {
  WalkState state{workspace, tables.diagnoses};

  // is_admissible_node with the node count taken once: the tree does not change during a walk.
  const long node_count = tree.count;
  const auto admissible = [node_count](long n) { return n >= 0 && n < node_count; };
  const uint8_t* const nodes = tree.in_place;
  const uint32_t record_length = tree.record_length;
  const auto read_node = [&](long n) {
    if constexpr (InPlace) return decode_tree_node(nodes + static_cast<std::size_t>(n) * record_length);
    return read_tree_node(tree.tree, n);
  };

  long number = 0;  // the node being run; the walk tells it only to an observer
  const auto fail = [&](WalkFailure reason) {
    if constexpr (Observed) observer->on_walk_failure(reason, number);
    return fail_walk(workspace, result);
  };
  if (!admissible(number)) [[unlikely]] {
    return fail(WalkFailure::root_not_admissible);
  }
  TreeNode node = read_node(number);

  // A walk over distinct nodes makes fewer moves than the tree has nodes; one move more can only
  // come back to a node already visited, so the walk stops there instead of running forever.
  const long move_limit = node_count;
  long moves = 0;
  while (node.test != leaf_test) {
    int16_t r = 0;
    // What the test read is kept only for an observer.
    std::conditional_t<Observed, NodeReading, NoReading> reading;
    if (!run_node_test(state, node.test, static_cast<unsigned>(node.p1), static_cast<unsigned>(node.p2),
                       r, reading)) [[unlikely]] {
      return fail(WalkFailure::unknown_test);
    }
    const long next = static_cast<long>(node.child_base) + r;
    if constexpr (Observed) observer->on_node_read(NodeVisit{number, node, r, next}, reading);

    if (r > node.p3 && node.test != long_jump_test) [[unlikely]] {
      return fail(WalkFailure::result_above_p3);
    }
    if (!admissible(next)) [[unlikely]] {
      return fail(WalkFailure::node_not_admissible);
    }
    if (moves >= move_limit) [[unlikely]] {
      return fail(WalkFailure::move_limit);
    }
    ++moves;
    number = next;
    node = read_node(number);
  }

  const TreeNode& leaf = node;
  if (leaf_out_of_range(leaf)) [[unlikely]] {
    return fail(WalkFailure::leaf_out_of_range);
  }
  if constexpr (Observed) observer->on_leaf(number, leaf);
  write_leaf_number(result.cmd, leaf.p2);
  write_leaf_number(result.ghm, leaf.child_base);
  write_leaf_number(result.return_code, leaf.p1);
  if (leaf.p1 != 0) record_error(workspace.errors, ErrorKind::grouping, leaf.p1, 0);
  return leaf.p1;
}

// The observed walk, kept out of the usual one so that what it gathers for its observer leaves
// the usual walk's code as it is.
[[gnu::noinline]] int16_t observed_walk(StayWorkspace& workspace, const GroupingTables& tables,
                                        GroupingResult& result, GroupingObserver* observer) {
  return walk<true, false>(workspace, tables, result, observer, tree_nodes(tables.tree));
}

}  // namespace

int16_t walk_decision_tree(StayWorkspace& workspace, const GroupingTables& tables,
                           GroupingResult& result, GroupingObserver* observer) {
  if (observer != nullptr) [[unlikely]] return observed_walk(workspace, tables, result, observer);
  const TreeNodes tree = tree_nodes(tables.tree);
  if (tree.in_place == nullptr) [[unlikely]] return walk<false, false>(workspace, tables, result, nullptr, tree);
  return walk<false, true>(workspace, tables, result, nullptr, tree);
}

}  // namespace talven
