// arbredec.tab as text: "node" lines, one per node, in the one block of the file.
#include <algorithm>
#include <map>

#include "container_text.h"
#include "table_texts.h"
#include "tables/decision_tree.h"

namespace talven::tables_tool {

namespace {

// Indexed as [leaf][i], this gives the text field that fills byte i of a record. The last name
// stands twice because its number spans bytes 4 and 5.
constexpr const char* field_names[2][6] = {{"test", "p1", "p2", "p3", "child", "child"},
                                           {"leaf", "return", "cmd", "p3", "ghm", "ghm"}};

// Empty bytes mark a node whose line had a mistake; the line number serves the duplicate and gap
// messages.
struct NodeText {
  std::vector<uint8_t> bytes;
  int line = 0;
};

// The record of one "node" line (R bytes), or nothing after a mistake.
std::optional<std::vector<uint8_t>> read_node(SourceLine& line, Report& report, uint64_t length) {
  const bool leaf = line.args.size() == 2;
  if (leaf && line.args[1] != "leaf") {
    report.error(line.number, "after the node number write 'leaf' or nothing, not '" + line.args[1] + "'");
    return std::nullopt;
  }
  std::array<uint8_t, 6> f{};
  uint64_t value = 0;
  // Comparing counts lets the line report all its mistakes before it is dropped, and keeps errors
  // from earlier lines from rejecting this one.
  const std::size_t errors_before = report.count();
  if (leaf) {
    f[0] = leaf_test;
    if (get_number(line, report, "return", 255, value)) f[1] = static_cast<uint8_t>(value);
    if (get_number(line, report, "cmd", 255, value, true)) f[2] = static_cast<uint8_t>(value);
    if (get_number(line, report, "p3", 255, value)) f[3] = static_cast<uint8_t>(value);
    // The high byte goes first: ghm=300 is stored as 1, 44.
    if (get_number(line, report, "ghm", 65535, value, true)) {
      f[4] = static_cast<uint8_t>(value >> 8);
      f[5] = static_cast<uint8_t>(value);
    }
  } else {
    if (get_number(line, report, "test", 255, value, true)) {
      // The first byte alone tells a leaf from a test when dumping, so this value here would come
      // back as a leaf with its fields misread.
      if (value == leaf_test)
        report.error(line.number, "test 12 marks a leaf: write 'node N leaf cmd=... ghm=... return=...'");
      f[0] = static_cast<uint8_t>(value);
    }
    if (get_number(line, report, "p1", 255, value)) f[1] = static_cast<uint8_t>(value);
    if (get_number(line, report, "p2", 255, value)) f[2] = static_cast<uint8_t>(value);
    if (get_number(line, report, "p3", 255, value)) f[3] = static_cast<uint8_t>(value);
    if (get_number(line, report, "child", 65535, value, true)) {
      f[4] = static_cast<uint8_t>(value >> 8);
      f[5] = static_cast<uint8_t>(value);
    }
  }
  std::vector<uint8_t> extra;
  // The lengths are unsigned, so without the guard a record length of 4 would wrap to a huge size.
  get_bytes(line, report, "extra", length > 6 ? length - 6 : 0, extra);
  reject_unused_fields(line, report);
  if (report.count() != errors_before) return std::nullopt;

  // Starting from zeros lets a short 'extra' stand for a longer one: with length 10, two extra
  // bytes fill 6 and 7 while 8 and 9 stay 0.
  std::vector<uint8_t> node(length, 0);
  for (std::size_t i = 0; i < f.size(); ++i) {
    // A short record may drop only zero bytes. With length 4, child=0 passes, but child=5 puts 5
    // in byte 5 and is refused.
    if (i < length) {
      node[i] = f[i];
    } else if (f[i] != 0) {
      report.error(line.number, "with record_length " + std::to_string(length) +
                                    " a node holds only its first " + std::to_string(length) +
                                    " bytes: '" + field_names[leaf][i] + "' must be 0");
      return std::nullopt;
    }
  }
  std::copy(extra.begin(), extra.end(), node.begin() + 6);
  return node;
}

}  // namespace

// Collects the node lines by number, checks that they run from 0 without gaps, then joins their
// records into one block for assemble_container. Content mistakes are gathered across the lines,
// and nothing is assembled if there are any.
bool compile_tree(std::vector<SourceLine>& lines, Report& report, std::vector<uint8_t>& bytes) {
  ContainerText text;
  static constexpr std::string_view content[] = {"node"};
  read_common_lines(lines, 1, content, false, text, report);
  if (text.whole_raw) {
    bytes = text.raw;
    return !report.has_errors();
  }
  const BlockText& block = text.blocks[0];
  const uint64_t length = block.record_length.value_or(6);
  if (block.records)
    report.error(block.line, "the tree takes no 'records': every node is listed");

  // The map sorts by node number, so lines may come in any order; both the gap check and the
  // joining below rely on that.
  std::map<uint64_t, NodeText> nodes;
  for (SourceLine* line : text.content) {
    if (reject_if_raw(text, 1, *line, report)) continue;
    uint64_t n = 0;
    if (!check_args(*line, report, 1, 2) || !arg_number(*line, report, 0, "node number", 0xFFFFFFFFu, n))
      continue;
    if (length == 0) {
      report.error(line->number, "with record_length 0 the tree holds no node");
      continue;
    }
    // A node with mistakes still counts as given, so that it is not reported missing too.
    auto node = read_node(*line, report, length);
    // On a duplicate the first line's node stays, and the message points back to it.
    auto [it, added] = nodes.try_emplace(n, NodeText{node.value_or(std::vector<uint8_t>{}), line->number});
    if (!added)
      report.error(line->number, "node " + std::to_string(n) + " is already given on line " +
                                     std::to_string(it->second.line));
  }
  // Only the first gap is reported: nodes 0, 1, 4 stop at 4 with expected 2, giving "node 2 to 3
  // are missing".
  uint64_t expected = 0;
  for (const auto& [n, node] : nodes) {
    if (n != expected) {
      report.error(node.line, "node " + std::to_string(expected) + (n == expected + 1 ? " is" : " to " + std::to_string(n - 1) + " are") +
                                  " missing: every node from 0 to the highest must be listed");
      break;
    }
    ++expected;
  }
  // This must come before joining, since a faulty node has empty bytes and would shift every later
  // record.
  if (report.has_errors()) return false;

  TableBlock tree{static_cast<uint8_t>(length), {}};
  if (block.is_raw) {
    tree.bytes = block.raw;
  } else {
    // The number itself is not stored: node n is found at offset n * length, and the tail follows
    // the last record.
    for (const auto& [n, node] : nodes) tree.bytes.insert(tree.bytes.end(), node.bytes.begin(), node.bytes.end());
    tree.bytes.insert(tree.bytes.end(), block.tail.begin(), block.tail.end());
  }
  std::vector<TableBlock> blocks;
  blocks.push_back(std::move(tree));
  return assemble_container(text, std::move(blocks), bytes, report);
}

std::string dump_tree(std::span<const uint8_t> bytes) {
  TableImage image;
  if (!read_well_formed(bytes, 1, image))
    return raw_text("arbredec.tab", "not a well-formed table file of one block", bytes);
  std::string out = "# arbredec.tab: the decision tree\n";
  write_head(image, out);
  const TableBlock& block = image.blocks[0];
  write_block_line(1, block, std::nullopt, out);
  const std::size_t length = block.record_length;
  // Whole records become nodes and the remainder becomes the tail: 20 bytes at length 6 give 3
  // nodes and 2 tail bytes. At length 0 everything is tail.
  const std::size_t count = length == 0 ? 0 : block.bytes.size() / length;
  for (std::size_t n = 0; n < count; ++n) {
    const uint8_t* p = block.bytes.data() + n * length;
    std::array<uint8_t, 6> f{};
    // Fields beyond a short record read as 0, which read_node accepts when the text is compiled
    // again.
    std::copy(p, p + std::min<std::size_t>(length, 6), f.begin());
    const unsigned child = static_cast<unsigned>(f[4] << 8 | f[5]);
    out += "node " + std::to_string(n);
    if (f[0] == leaf_test) {
      out += " leaf cmd=" + std::to_string(f[2]) + " ghm=" + std::to_string(child) +
             " return=" + std::to_string(f[1]);
      if (f[3] != 0) out += " p3=" + std::to_string(f[3]);
    } else {
      out += " test=" + std::to_string(f[0]) + " p1=" + std::to_string(f[1]) +
             " p2=" + std::to_string(f[2]) + " p3=" + std::to_string(f[3]) +
             " child=" + std::to_string(child);
    }
    if (length > 6) {
      // Trailing zeros can be left out because read_node fills them in again.
      auto extra = trim_zeros(std::span<const uint8_t>(p + 6, length - 6));
      if (!extra.empty()) out += " extra=" + hex_text(extra);
    }
    out += "\n";
  }
  write_hex_lines("block_tail 1 ", std::span<const uint8_t>(block.bytes).subspan(count * length), out);
  return out;
}

}  // namespace talven::tables_tool
