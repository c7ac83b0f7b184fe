#include "set_checks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "tables/decision_tree.h"

namespace talven::tables_tool {

namespace {

// The branch numbers that the test of `node` can give for some stay, with dr_active as given.
// Most tests answer yes (1) or no (0); a few give one fixed value. Tests 0, 1 and 25 give an
// attribute byte of the diagnosis table, which depends on the codes that reach the node: of
// those only the node's regular branches, 0 to p3 (up to 127, the highest signed byte), are
// taken, so that a tree is judged without guessing which stays reach which node.
std::vector<long> possible_results(const TreeNode& node, bool dr_active) {
  const auto regular_branches = [&] {
    std::vector<long> results;
    for (long r = 0; r <= std::min<long>(node.p3, 127); ++r) results.push_back(r);
    return results;
  };
  switch (node.test) {
    case 0:
    case 1: return regular_branches();
    case 25: return dr_active ? regular_branches() : std::vector<long>{0};
    case 3: return node.p2 == 0 || node.p2 == 1 ? std::vector<long>{0, 1} : std::vector<long>{9999};
    case 11:
    case 23:
    case 24:
    case 28: return {0};
    case 13: return node.p2 < 128 ? std::vector<long>{0, 1} : std::vector<long>{0};  // a signed byte never equals 128 or more
    case 19: return node.p2 <= 3 ? std::vector<long>{0, 1} : std::vector<long>{node.p1 == 0 ? 1 : 0};
    case long_jump_test: return {static_cast<int16_t>(static_cast<uint16_t>(node.p1 << 8 | node.p2))};
    case 26: return dr_active ? std::vector<long>{0, 1} : std::vector<long>{0};
    case 27:
      if (node.p2 >= 128) return {0};
      return dr_active ? std::vector<long>{0, node.p2} : std::vector<long>{0, 1};
    default: return {0, 1};
  }
}

bool follows_result(const TreeNode& node, long r) { return node.test == long_jump_test || r <= node.p3; }

// dr_active after a node of test `test`.
bool dr_active_after(int16_t test, bool dr_active) {
  if (test == 23) return false;
  if (test == 24) return true;
  return dr_active;
}

std::string nodes_text(long count) {
  return count == 1 ? "node 0" : "nodes 0 to " + std::to_string(count - 1);
}

// The first thing wrong with node `n` for a walk that reaches it, or nothing.
std::string node_problem(const TableFile& tree, long n, long count) {
  const TreeNode node = read_tree_node(tree, n);
  const std::string at = "node " + std::to_string(n) + ": ";
  if (node.test == leaf_test) {
    if (!leaf_out_of_range(node)) return {};
    return at + "leaf cmd=" + std::to_string(node.p2) + " ghm=" + std::to_string(node.child_base) +
           " return=" + std::to_string(node.p1) +
           " does not fit its digits (cmd and return are 0 to 99, ghm 0 to 999)";
  }
  if (node.test >= node_test_count)
    return at + "test " + std::to_string(node.test) + " does not exist (tests are 0 to 32, 12 marks a leaf)";
  if (node.test == 3 && node.p2 != 0 && node.p2 != 1)
    return at + "test 3 takes p2=0 (years) or p2=1 (days), not " + std::to_string(node.p2) +
           ": with any other it gives 9999, above p3";
  std::vector<long> results = possible_results(node, true);
  for (long r : possible_results(node, false)) results.push_back(r);
  std::sort(results.begin(), results.end());
  for (long r : results) {
    if (!follows_result(node, r))
      return at + "test " + std::to_string(node.test) + " can give " + std::to_string(r) + ", above its p3=" +
             std::to_string(node.p3);
    const long next = static_cast<long>(node.child_base) + r;
    if (!is_admissible_node(tree, next))
      return at + "branch " + std::to_string(r) + " (child=" + std::to_string(node.child_base) +
             (r < 0 ? " - " : " + ") + std::to_string(r < 0 ? -r : r) + ") leads to node " + std::to_string(next) +
             ", outside the tree (" + nodes_text(count) + ")";
  }
  return {};
}

// The first branch that leads a walk from the root back to a node it has passed with the same
// dr_active (the walk would then go round for ever), as "node A ... node B", or nothing. A depth-
// first search over (node, dr_active), each followed once.
std::string first_cycle(const TableFile& tree, long count) {
  enum : uint8_t { unseen, on_path, done };
  std::vector<uint8_t> state(static_cast<std::size_t>(count) * 2, unseen);
  struct Step {
    long node;
    bool dr_active;
    std::vector<long> nexts;  // the nodes its branches lead to, still to follow
  };
  const auto index = [](long n, bool dr) { return static_cast<std::size_t>(n) * 2 + (dr ? 1 : 0); };
  const auto step_at = [&](long n, bool dr) {
    Step step{n, dr, {}};
    const TreeNode node = read_tree_node(tree, n);
    if (node.test == leaf_test || node.test >= node_test_count) return step;
    for (long r : possible_results(node, dr)) {
      const long next = static_cast<long>(node.child_base) + r;
      if (follows_result(node, r) && is_admissible_node(tree, next)) step.nexts.push_back(next);
    }
    std::reverse(step.nexts.begin(), step.nexts.end());
    return step;
  };
  std::vector<Step> path;
  path.push_back(step_at(0, true));
  state[index(0, true)] = on_path;
  while (!path.empty()) {
    Step& top = path.back();
    if (top.nexts.empty()) {
      state[index(top.node, top.dr_active)] = done;
      path.pop_back();
      continue;
    }
    const long next = top.nexts.back();
    top.nexts.pop_back();
    const bool dr = dr_active_after(read_tree_node(tree, top.node).test, top.dr_active);
    uint8_t& seen = state[index(next, dr)];
    if (seen == on_path)
      return "node " + std::to_string(top.node) + " leads back to node " + std::to_string(next) +
             ", which the walk has passed: a stay that goes this way never reaches a leaf (the grouper stops it with return code 04)";
    if (seen == unseen) {
      seen = on_path;
      path.push_back(step_at(next, dr));
    }
  }
  return {};
}

// The postcodes of prefix index m, as "123xx" or "2A0xx".
std::string prefix_postcodes(long m) {
  std::string digits;
  if (m >= 300 && m < 320) {
    digits = std::string(m < 310 ? "2A" : "2B") + static_cast<char>('0' + m % 10);
  } else {
    const long n = m >= 320 ? m - 20 : m;
    digits = std::to_string(n);
    digits.insert(0, 3 - std::min<std::size_t>(3, digits.size()), '0');
  }
  return digits + "xx";
}

// Index entry k of codegeog.tab.
uint16_t index_entry(const ReadOnlyFile& file, long k) {
  return geographic_detail::read_u16(file, geographic_detail::index_offset + 2 * static_cast<uint64_t>(k));
}

}  // namespace

void Problems::add(std::string problem) {
  if (listed.size() < listed_limit) {
    listed.push_back(std::move(problem));
  } else {
    ++not_listed;
  }
}

Problems tree_problems(const TableFile& tree) {
  Problems problems;
  const long count = tree_node_count(tree);
  if (count == 0) {
    problems.add("the tree has no node: its block of " + std::to_string(tree.blocks[0].size) +
                 " bytes holds no record of length " + std::to_string(tree.blocks[0].record_length) +
                 ", so every walk fails at the root (return code 04)");
    return problems;
  }
  for (long n = 0; n < count; ++n) {
    std::string problem = node_problem(tree, n, count);
    if (!problem.empty()) problems.add(std::move(problem));
  }
  std::string cycle = first_cycle(tree, count);
  if (!cycle.empty()) problems.add(std::move(cycle));
  return problems;
}

Problems geographic_problems(const GeographicTable& table) {
  using namespace geographic_detail;
  const ReadOnlyFile& file = table.file;
  Problems problems;
  if (file.size() < entries_offset) {
    problems.add("the file has " + std::to_string(file.size()) + " bytes, fewer than the " +
                 std::to_string(entries_offset) +
                 " of its header and index: it is cut short, and the missing index entries read as 0");
    return problems;
  }
  uint64_t entries_named = 0;  // one more than the highest entry that a prefix names
  for (long m = 1; m <= highest_prefix; ++m) {
    entries_named = std::max<uint64_t>(entries_named, index_entry(file, m));
  }
  const uint64_t needed = entries_offset + 4 * entries_named;
  if (file.size() < needed)
    problems.add("the index names entries 0 to " + std::to_string(entries_named - 1) + " (" + std::to_string(needed) +
                 " bytes in all), but the file has " + std::to_string(file.size()) +
                 " bytes: it is cut short, and the missing entries read as 0");
  for (long m = 1; m <= highest_prefix; ++m) {
    const uint16_t start = index_entry(file, m - 1);
    const uint16_t end = index_entry(file, m);
    const std::string prefix = "prefix " + std::to_string(m) + " (postcodes " + prefix_postcodes(m) + ")";
    if (end < start) {
      problems.add(prefix + ": its index entry " + std::to_string(m) + " is " + std::to_string(end) +
                   ", below entry " + std::to_string(m - 1) + "'s " + std::to_string(start) +
                   ": the index goes backwards and these postcodes get only fallback codes");
      continue;
    }
    for (uint32_t e = start; e < end; ++e) {
      std::array<uint8_t, 4> entry{};
      file.read_at(entries_offset + 4 * static_cast<uint64_t>(e), entry);
      const uint32_t packed = static_cast<uint32_t>(entry[1]) << 16 | static_cast<uint32_t>(entry[2]) << 8 | entry[3];
      if (entry[0] <= 99 && packed < packed_limit) continue;
      if (problems.full()) {
        ++problems.not_listed;
        continue;
      }
      const std::string at = prefix + ", entry " + std::to_string(e) + ": ";
      if (entry[0] > 99) {
        problems.add(at + "key " + std::to_string(entry[0]) +
                     " is above 99 (the last two digits of a postcode): no postcode finds it");
      } else {
        problems.add(at + "packed value " + std::to_string(packed) + " is not a code (below " +
                     std::to_string(packed_limit) + "): the postcode gets its fallback code");
      }
    }
  }
  return problems;
}

}  // namespace talven::tables_tool
