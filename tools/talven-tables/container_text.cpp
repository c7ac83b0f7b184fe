/*
 * Reads and writes the parts of a table text that do not depend on the table: version, header
 * filler, block lines, tails, raw bytes and named bits. read_common_lines comes first and fills a
 * ContainerText, leaving the table's own lines there as pointers into the caller's vector.
 * get_attributes and reject_if_raw then consult that object, and assemble_container joins it with
 * finished block bytes into a file. In the other direction, read_well_formed splits a file and the
 * write functions print its parts, or raw_text prints it whole. Problems are collected in a Report
 * with their line number.
 */
#include "container_text.h"

#include <algorithm>

#include "tables/table_file.h"

namespace talven::tables_tool {

namespace {

// A 32-byte header and one 32-byte descriptor per block come before the block data, so with four
// blocks the first data byte is at 32 + 4 * 32 = 160.
uint64_t table_header_size_for(std::size_t block_count) { return 32 + 32 * static_cast<uint64_t>(block_count); }

// An empty term would pass, since all_of holds for no characters; both callers rule it out before
// they ask.
bool is_hex_term(std::string_view term) {
  if (term == "-") return true;
  return std::all_of(term.begin(), term.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.';
  });
}

// A name made of hex digits alone would be taken for a byte list in get_attributes, so "face" is
// refused, while "face_1" passes because of its '_'.
bool is_bit_name(std::string_view name) {
  bool chars = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  });
  return chars && !is_hex_term(name);
}

std::string list_keywords(std::span<const std::string_view> content, bool allow_bits) {
  std::string out = "version, header, block, block_tail, block_bytes, raw";
  if (allow_bits) out += ", bit";
  for (std::string_view k : content) {
    out += ", ";
    out += k;
  }
  return out;
}

// "block N" of the positional values: N from 1 to block_count; 0 when bad (reported).
int block_number(const SourceLine& line, Report& report, int block_count) {
  uint64_t n = 0;
  // The bound of 1000 is wider than the table, so that a number such as 5 in a four-block table
  // reaches the next test, whose message names the blocks that exist.
  if (!arg_number(line, report, 0, "block number", 1000, n)) return 0;
  if (n < 1 || n > static_cast<uint64_t>(block_count)) {
    report.error(line.number, "this table has blocks 1 to " + std::to_string(block_count) +
                                  ", not " + std::to_string(n));
    return 0;
  }
  return static_cast<int>(n);
}

// Appends, so several lines for the same target join up in file order. Bad hex is reported and
// adds nothing. The caller must have checked the argument count, as `index` is used unchecked.
void append_hex_arg(const SourceLine& line, Report& report, std::size_t index,
                    std::vector<uint8_t>& out) {
  std::string error;
  auto bytes = parse_hex(line.args[index], error);
  if (!bytes) {
    report.error(line.number, error);
    return;
  }
  out.insert(out.end(), bytes->begin(), bytes->end());
}

}  // namespace

// One pass in file order, then the checks that need the whole file. `lines` must not be resized
// while text.content is in use. A branch that reaches the end of the loop body has its leftover
// fields reported there; one that continues has dealt with them or skips that check.
void read_common_lines(std::vector<SourceLine>& lines, int block_count,
                       std::span<const std::string_view> content_keywords, bool allow_bits,
                       ContainerText& text, Report& report) {
  text.blocks.assign(static_cast<std::size_t>(block_count), BlockText{});
  // Line numbers of what has been seen, 0 meaning not yet. Conflicts between kinds of lines are
  // judged after the loop, because either kind may come first.
  int raw_line = 0;
  int other_line = 0;
  int version_line = 0;
  int header_line = 0;
  std::vector<int> tail_lines(text.blocks.size(), 0);
  std::vector<int> raw_block_lines(text.blocks.size(), 0);

  for (SourceLine& line : lines) {
    const std::string& k = line.keyword;
    if (k == "raw") {
      raw_line = raw_line ? raw_line : line.number;
      if (check_args(line, report, 1, 1)) append_hex_arg(line, report, 0, text.raw);
      reject_unused_fields(line, report);
      continue;
    }
    other_line = other_line ? other_line : line.number;
    if (k == "version") {
      if (version_line) {
        report.error(line.number, "the version is already given on line " + std::to_string(version_line));
      } else if (check_args(line, report, 1, 1)) {
        // Set before the text itself is checked, so a badly quoted version gives one error and not
        // a second one about a missing version.
        version_line = line.number;
        std::string error;
        auto value = parse_quoted(line.args[0], error);
        if (!value) {
          report.error(line.number, error);
        } else if (value->size() != 2) {
          report.error(line.number, "the version has two characters, not " + std::to_string(value->size()));
        } else {
          text.header[8] = static_cast<uint8_t>((*value)[0]);
          text.header[9] = static_cast<uint8_t>((*value)[1]);
        }
      }
    } else if (k == "header") {
      if (header_line) report.error(line.number, "'header' is already given on line " + std::to_string(header_line));
      header_line = line.number;
      check_args(line, report, 0, 0);
      std::vector<uint8_t> bytes;
      // Bytes 8 and 9 belong to the version line, and 28 to 31 have no field. The header starts
      // out zero, so a shorter list leaves zeros behind it; write_head relies on this when it
      // drops trailing zeros.
      if (get_bytes(line, report, "filler0", 8, bytes)) std::copy(bytes.begin(), bytes.end(), text.header.begin());
      if (get_bytes(line, report, "filler10", 18, bytes)) std::copy(bytes.begin(), bytes.end(), text.header.begin() + 10);
    } else if (k == "block") {
      if (!check_args(line, report, 1, 1)) {
        reject_unused_fields(line, report);  // still name the bad fields
        continue;
      }
      int n = block_number(line, report, block_count);
      if (n == 0) continue;
      BlockText& block = text.blocks[static_cast<std::size_t>(n - 1)];
      if (block.line) {
        report.error(line.number, "block " + std::to_string(n) + " is already described on line " + std::to_string(block.line));
        continue;
      }
      block.line = line.number;
      uint64_t value = 0;
      // The optional stays empty when the field is absent, which lets the table tell "not given"
      // from a given 0.
      if (get_number(line, report, "record_length", 255, value)) block.record_length = value;
      if (get_number(line, report, "records", 0xFFFFFFFFu, value)) block.records = value;
      std::vector<uint8_t> bytes;
      if (get_bytes(line, report, "filler0", 20, bytes)) std::copy(bytes.begin(), bytes.end(), block.filler0.begin());
      if (get_bytes(line, report, "filler29", 3, bytes)) std::copy(bytes.begin(), bytes.end(), block.filler29.begin());
    } else if (k == "block_tail" || k == "block_bytes") {
      if (!check_args(line, report, 2, 2)) continue;
      int n = block_number(line, report, block_count);
      if (n == 0) continue;
      auto i = static_cast<std::size_t>(n - 1);
      BlockText& block = text.blocks[i];
      if (k == "block_tail") {
        tail_lines[i] = tail_lines[i] ? tail_lines[i] : line.number;
        append_hex_arg(line, report, 1, block.tail);
      } else {
        raw_block_lines[i] = raw_block_lines[i] ? raw_block_lines[i] : line.number;
        // This flag marks the raw form, not the size of `raw`, because the bytes may be empty or
        // invalid and content lines for the block must still be refused.
        block.is_raw = true;
        append_hex_arg(line, report, 1, block.raw);
      }
    } else if (k == "bit" && allow_bits) {
      if (!check_args(line, report, 1, 1)) continue;
      const std::string& name = line.args[0];
      uint64_t position = 0;
      uint64_t mask = 0;
      bool good = get_number(line, report, "byte", 254, position, true);
      // The call stands before `&& good`, so the mask is read and checked even when the byte
      // position was bad.
      good = get_number(line, report, "mask", 255, mask, true) && good;
      if (good && mask == 0) {
        report.error(line.number, "mask: a bit name needs a mask of 1 to 255");
        good = false;
      }
      if (!is_bit_name(name)) {
        report.error(line.number, "'" + name + "' cannot name a bit: use letters, digits and '_', "
                                  "with at least one letter beyond 'f'");
      } else if (auto it = text.bits.find(name); it != text.bits.end()) {
        report.error(line.number, "the bit '" + name + "' is already named on line " + std::to_string(it->second.line));
      } else if (good) {
        // Names are looked up after this pass is over, so a bit line may stand below the records
        // that use it.
        text.bits[name] = BitName{static_cast<uint8_t>(position), static_cast<uint8_t>(mask), line.number};
      }
    } else if (std::find(content_keywords.begin(), content_keywords.end(), k) != content_keywords.end()) {
      text.content.push_back(&line);
      continue;  // the table reads its fields
    } else {
      report.error(line.number, "unknown keyword '" + k + "' (this file takes " +
                                    list_keywords(content_keywords, allow_bits) + ")");
      continue;
    }
    reject_unused_fields(line, report);
  }

  if (raw_line) {
    // Returns before the version check, since raw bytes bring their own header.
    text.whole_raw = true;
    if (other_line)
      report.error(other_line, "a file given by 'raw' lines (from line " + std::to_string(raw_line) +
                                   ") holds nothing else");
    return;
  }
  if (!version_line) report.error(0, "the version is missing (for example: version \"11\")");
  for (std::size_t i = 0; i < text.blocks.size(); ++i)
    if (raw_block_lines[i] && tail_lines[i])
      report.error(tail_lines[i], "block " + std::to_string(i + 1) + " is given by 'block_bytes' (line " +
                                      std::to_string(raw_block_lines[i]) + "): it has no tail");
}

bool reject_if_raw(const ContainerText& text, int block, const SourceLine& line, Report& report) {
  if (!text.blocks[static_cast<std::size_t>(block - 1)].is_raw) return false;
  report.error(line.number, "block " + std::to_string(block) +
                                " is given by 'block_bytes': it cannot also have '" + line.keyword + "' lines");
  return true;
}

// False means either that the field is absent or that it is bad. When get_text finds nothing,
// `out` is left untouched, and compile_diagnoses depends on that. Example with width 3 and a bit
// cc_1 at byte 1, mask 0x10: "80+cc_1" gives 80 10 00.
bool get_attributes(const ContainerText& text, SourceLine& line, Report& report,
                    std::string_view field, std::size_t width, std::vector<uint8_t>& out,
                    bool required) {
  std::string value;
  if (!get_text(line, report, field, value, required)) return false;
  out.assign(width, 0);
  std::string prefix = std::string(field) + ": ";
  std::size_t start = 0;
  bool first = true;
  bool good = true;
  // The test is <= so that a trailing '+' is seen: in "80+" the second round starts at 3, the
  // size, and finds an empty term. Without a trailing '+', start ends at size + 1 and the loop
  // stops.
  while (start <= value.size()) {
    std::size_t plus = value.find('+', start);
    if (plus == std::string::npos) plus = value.size();
    std::string_view term = std::string_view(value).substr(start, plus - start);
    start = plus + 1;
    if (term.empty()) {
      report.error(line.number, prefix + "an empty term in '" + value + "'");
      return false;
    }
    if (is_hex_term(term)) {
      // The copy below overwrites bytes from the front and would wipe bits already set. The same
      // test refuses a second byte list.
      if (!first) {
        report.error(line.number, prefix + "the byte list must come first, before the bit names");
        return false;
      }
      std::string error;
      auto bytes = parse_hex(term, error);
      if (!bytes) {
        report.error(line.number, prefix + error);
        return false;
      }
      if (bytes->size() > width) {
        report.error(line.number, prefix + std::to_string(bytes->size()) + " bytes given, the records have " +
                                      std::to_string(width));
        return false;
      }
      std::copy(bytes->begin(), bytes->end(), out.begin());
    } else {
      auto it = text.bits.find(term);
      if (it == text.bits.end()) {
        report.error(line.number, prefix + "no bit is named '" + std::string(term) + "'");
        // Reading goes on after a bad name, so that one run reports the other bad names in the
        // value too.
        good = false;
      } else if (it->second.position >= width) {
        report.error(line.number, prefix + "the bit '" + std::string(term) + "' lies in byte " +
                                      std::to_string(it->second.position) + ", beyond the " +
                                      std::to_string(width) + " bytes of the records");
        good = false;
      } else {
        out[it->second.position] |= it->second.mask;
      }
    }
    first = false;
  }
  return good;
}

bool assemble_container(const ContainerText& text, std::vector<TableBlock> blocks,
                        std::vector<uint8_t>& file, Report& report) {
  TableImage image;
  image.header = text.header;
  // Summed in 64 bits, so the comparison with the 32-bit limit below sees the real size and not a
  // wrapped one.
  uint64_t total = table_header_size_for(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    blocks[i].descriptor_head = text.blocks[i].filler0;
    blocks[i].descriptor_tail = text.blocks[i].filler29;
    total += blocks[i].bytes.size();
  }
  total += 8 * sum_area_side(total) + 4;
  if (total > 0xFFFFFFFFu) {
    report.error(0, "the table would exceed 4 GiB, beyond 32-bit offsets");
    return false;
  }
  image.blocks = std::move(blocks);
  file = build_table_file(image);
  return true;
}

// Checks the layout first, then lets the writer rebuild the file and compares every byte, so the
// area after the blocks needs no check of its own here. When the result is false, `image` may be
// partly filled and must not be used.
bool read_well_formed(std::span<const uint8_t> file, int block_count, TableImage& image) {
  const uint64_t head = table_header_size_for(static_cast<std::size_t>(block_count));
  if (file.size() < head) return false;
  std::copy(file.begin(), file.begin() + 32, image.header.begin());
  image.blocks.clear();
  uint64_t expected_start = head;
  for (int i = 0; i < block_count; ++i) {
    // Descriptor layout: bytes 0 to 19 head filler, 20 record length, 21 to 24 size, 25 to 28
    // start, 29 to 31 tail filler.
    const uint8_t* d = file.data() + 32 + 32 * i;
    TableBlock block;
    std::copy(d, d + 20, block.descriptor_head.begin());
    block.record_length = d[20];
    const uint64_t size = read_be32(d + 21);
    const uint64_t start = read_be32(d + 25);
    std::copy(d + 29, d + 32, block.descriptor_tail.begin());
    // Blocks must follow each other without gaps: with four blocks the first starts at 160, and if
    // it has 100 bytes the next starts at 260. The bounds test has to come before the copy below.
    if (start != expected_start || start + size > file.size()) return false;
    block.bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(start),
                       file.begin() + static_cast<std::ptrdiff_t>(start + size));
    expected_start = start + size;
    image.blocks.push_back(std::move(block));
  }
  std::vector<uint8_t> rebuilt = build_table_file(image);
  return std::equal(rebuilt.begin(), rebuilt.end(), file.begin(), file.end());
}

void write_head(const TableImage& image, std::string& out) {
  out += "version " +
         quoted_text(std::string_view(reinterpret_cast<const char*>(image.header.data() + 8), 2)) + "\n";
  auto filler0 = trim_zeros(std::span<const uint8_t>(image.header.data(), 8));
  auto filler10 = trim_zeros(std::span<const uint8_t>(image.header.data() + 10, 18));
  if (!filler0.empty() || !filler10.empty()) {
    out += "header";
    if (!filler0.empty()) out += " filler0=" + hex_text(filler0);
    if (!filler10.empty()) out += " filler10=" + hex_text(filler10);
    out += "\n";
  }
}

void write_block_line(int n, const TableBlock& block, std::optional<uint64_t> records,
                      std::string& out) {
  out += "block " + std::to_string(n) + " record_length=" + std::to_string(block.record_length);
  if (records) out += " records=" + std::to_string(*records);
  auto filler0 = trim_zeros(block.descriptor_head);
  auto filler29 = trim_zeros(block.descriptor_tail);
  if (!filler0.empty()) out += " filler0=" + hex_text(filler0);
  if (!filler29.empty()) out += " filler29=" + hex_text(filler29);
  out += "\n";
}

void write_hex_lines(std::string_view prefix, std::span<const uint8_t> bytes, std::string& out) {
  // Empty input writes no line at all, so callers that need to record an empty block or file write
  // a "-" line themselves.
  for (std::size_t at = 0; at < bytes.size(); at += 32) {
    out += prefix;
    out += hex_text(bytes.subspan(at, std::min<std::size_t>(32, bytes.size() - at)));
    out += "\n";
  }
}

std::string raw_text(std::string_view title, std::string_view reason, std::span<const uint8_t> file) {
  std::string out = "# " + std::string(title) + ", as raw bytes: " + std::string(reason) + "\n";
  // Without this line the text would hold no raw line, and reading it back would fail for want of
  // a version.
  if (file.empty()) out += "raw -\n";
  write_hex_lines("raw ", file, out);
  return out;
}

}  // namespace talven::tables_tool
