// diag10cr.tab as text: attribute records, codes of the index, block-3 records, matrix rows.
#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "container_text.h"
#include "table_texts.h"
#include "tables/diagnosis_key.h"
#include "tables/table_file.h"

namespace talven::tables_tool {

namespace {

// One category for each letter and two digits: 26 * 100.
constexpr uint64_t category_count = 2600;
// The index opens with one 16-bit cumulative count per category, 5200 bytes, and the entries
// follow.
constexpr uint64_t counts_size = 2 * category_count;
// An entry holds key (2 bytes), record (2), block3 (1), column (2) and row (2).
constexpr uint64_t entry_size = 9;
// The first two subcode places take 12 values each (blank, ten digits, '+') and the third takes
// 11, having no '+': 12 * 12 * 11 = 1584 keys, from 0.
constexpr uint64_t highest_key = 1583;
// Serves both as the largest record number accepted and as the largest size of a block in bytes.
constexpr uint64_t block_limit = 0xFFFFFFFFu;

// One "code" line, read but not yet written to the index. Fields that the line leaves out stay 0,
// which is why the dump can omit zero columns, rows and block3 values.
struct CodeText {
  uint16_t category = 0;
  uint16_t key = 0;
  uint16_t record = 0;
  uint8_t block3 = 0;
  uint16_t column = 0;
  // 0 stands for no row: neither the compile check nor the dump's check looks it up in the matrix.
  uint16_t row = 0;
  int line = 0;
  std::string code;
};

// The bytes of one numbered record and the line that gave them. They may be fewer than the record
// length; sparse_block leaves the rest zero.
struct Listed {
  std::vector<uint8_t> bytes;
  int line = 0;
};

// Category and subcode key of a code text; an empty string, or what is wrong.
std::string parse_code(std::string_view code, uint16_t& category, uint16_t& key, bool& has_suffix) {
  // The length is tested first because the next checks read the first three characters directly.
  if (code.size() < 3 || code.size() > 6)
    return "a code has 3 to 6 characters";
  if (code[0] < 'A' || code[0] > 'Z')
    return "a code starts with an upper-case letter";
  if (code[1] < '0' || code[1] > '9' || code[2] < '0' || code[2] > '9')
    return "a code has two digits after its letter";
  // "B07" gives 1 * 100 + 0 * 10 + 7 = 107.
  category = static_cast<uint16_t>((code[0] - 'A') * 100 + (code[1] - '0') * 10 + (code[2] - '0'));
  // Places that the code does not reach stay 0, the value of a blank, so "A01" and "A01_" have the
  // same key.
  std::array<int, 3> values{0, 0, 0};
  for (std::size_t i = 3; i < code.size(); ++i) {
    const char c = code[i];
    // The text form writes a blank as '_'.
    const int value = c == ' ' ? -1 : diagnosis_key::subcode_value(c == '_' ? ' ' : c, i - 3);
    if (value >= 0) {
      values[i - 3] = value;
    } else if (c == '+') {
      return "'+' may not be the sixth character of a code";
    } else {
      return std::string("'") + c + "' cannot appear in a code (digits, '+' and '_' for a blank)";
    }
  }
  key = static_cast<uint16_t>(diagnosis_key::key_of(values));
  // True even for a suffix of blanks only, since it tells whether characters were written, not
  // whether the key is above 0.
  has_suffix = code.size() > 3;
  return {};
}

// The code text of a category and a key of at most 1583.
std::string code_text(unsigned category, unsigned key) {
  std::string code;
  // Undoes the sum in parse_code: category 107 gives 'B', '0', '7'.
  code += static_cast<char>('A' + category / 100);
  code += static_cast<char>('0' + category / 10 % 10);
  code += static_cast<char>('0' + category % 10);
  // Value 0 is a blank, 1 to 10 are the digits 0 to 9, and 11 is '+'.
  for (int v : diagnosis_key::values_of(static_cast<int>(key))) {
    code += v == 0 ? '_' : v == 11 ? '+' : static_cast<char>('0' + v - 1);
  }
  while (code.back() == '_') code.pop_back();
  // Trailing blanks are dropped without loss, because parse_code reads missing places as blanks.
  // Blanks inside stay, as in "A01_2".
  return code;
}

// "3,17,40-47" or "-": the set columns of a row of `length` bytes.
bool parse_columns(std::string_view list, std::size_t length, std::vector<uint8_t>& row, std::string& error) {
  // The row is sized and cleared before anything can fail, so "-" leaves a complete row of zeros.
  row.assign(length, 0);
  if (list == "-") return true;
  const uint64_t limit = 8 * static_cast<uint64_t>(length);
  std::size_t start = 0;
  // The test is <= so that an empty item after a trailing comma still reaches parse_number. After
  // the last item `start` is list.size() + 1, which ends the loop.
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string_view item = list.substr(start, comma - start);
    start = comma + 1;
    std::size_t dash = item.find('-');
    auto first = parse_number(item.substr(0, dash), 0xFFFFFFFFu, error);
    if (!first) return false;
    auto last = dash == std::string_view::npos ? first : parse_number(item.substr(dash + 1), 0xFFFFFFFFu, error);
    if (!last) return false;
    if (*last < *first) {
      error = "the range " + std::string(item) + " runs backwards";
      return false;
    }
    // Must come before the loop that sets the bits, which would otherwise write past the end of
    // the row.
    if (*last >= limit) {
      error = "column " + std::to_string(*last) + " lies beyond the row (columns 0 to " +
              std::to_string(limit == 0 ? 0 : limit - 1) + ")";
      return false;
    }
    // Column 0 is the highest bit of the first byte: column 10 falls in byte 1 with mask 0x20.
    for (uint64_t c = *first; c <= *last; ++c) row[c / 8] |= static_cast<uint8_t>(0x80u >> (c % 8));
  }
  return true;
}

// The reverse of parse_columns. It gathers runs of set bits, so the result is in ascending order
// without overlaps, whatever way the source listed the columns.
std::string columns_text(std::span<const uint8_t> row) {
  std::string out;
  const std::size_t bits = row.size() * 8;
  auto set = [&](std::size_t c) { return (row[c / 8] & (0x80u >> (c % 8))) != 0; };
  for (std::size_t c = 0; c < bits;) {
    if (!set(c)) {
      ++c;
      continue;
    }
    std::size_t end = c;
    while (end + 1 < bits && set(end + 1)) ++end;
    if (!out.empty()) out += ",";
    out += std::to_string(c);
    if (end > c) {
      // Two neighbours are written "3,4"; a run of three or more is written "3-5".
      out += end == c + 1 ? ',' : '-';
      out += std::to_string(end);
    }
    c = end + 1;
  }
  return out.empty() ? "-" : out;
}

// Records of a sparse block (unlisted ones zero): `count` records of `length` bytes, then tail.
std::vector<uint8_t> sparse_block(const std::map<uint64_t, Listed>& listed, uint64_t count,
                                  uint64_t length, const std::vector<uint8_t>& tail) {
  // Each listed number must be below `count` and each record no longer than `length`, or the copy
  // below would leave the buffer. sparse_count ensures the first and the checks on reading the
  // lines the second.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(count * length), 0);
  for (const auto& [n, record] : listed)
    std::copy(record.bytes.begin(), record.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(n * length));
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// Reports a gap in records that must all be listed.
bool check_dense(const std::map<uint64_t, Listed>& listed, std::string_view what, Report& report) {
  // The map yields the numbers in ascending order, so the first mismatch is the first gap. With 0,
  // 1 and 4 listed, the message on the line of record 4 says that 2 to 3 are missing; later gaps
  // are not reported.
  uint64_t expected = 0;
  for (const auto& [n, record] : listed) {
    if (n != expected) {
      report.error(record.line, std::string(what) + " " + std::to_string(expected) +
                                    (n == expected + 1 ? " is" : " to " + std::to_string(n - 1) + " are") +
                                    " missing: every record from 0 to the highest must be listed");
      return false;
    }
    ++expected;
  }
  return true;
}

// The count of a sparse block: its "records" field or the highest listed + 1.
uint64_t sparse_count(const BlockText& block, const std::map<uint64_t, Listed>& listed, int n, Report& report) {
  // With 6 as the highest listed number, 7 records are needed. A larger "records" field adds zero
  // records at the end.
  const uint64_t needed = listed.empty() ? 0 : listed.rbegin()->first + 1;
  if (!block.records) return needed;
  if (*block.records < needed)
    report.error(block.line, "block " + std::to_string(n) + " has records=" + std::to_string(*block.records) +
                                 " but lists record " + std::to_string(needed - 1));
  // After the error above, the larger count is still returned, so the later row checks do not add
  // messages that follow from the same mistake.
  return std::max(*block.records, needed);
}

}  // namespace

// Works in stages: the shared lines, the attribute size, the table's own lines into maps and a
// code list, checks across blocks, and last the bytes. Errors are gathered in `report` so that one
// run shows as many as possible; `bytes` is left for the final stage, which starts only when there
// are none.
bool compile_diagnoses(std::vector<SourceLine>& lines, Report& report, std::vector<uint8_t>& bytes) {
  ContainerText text;
  static constexpr std::string_view content[] = {"attribute_size", "record", "code", "block3_record", "row"};
  read_common_lines(lines, 4, content, true, text, report);
  // A file given as raw lines is taken byte for byte and skips every check of the structured form.
  if (text.whole_raw) {
    bytes = text.raw;
    return !report.has_errors();
  }
  BlockText& index = text.blocks[0];
  BlockText& attributes = text.blocks[1];
  BlockText& extra = text.blocks[2];
  BlockText& matrix = text.blocks[3];
  // Their sizes follow from the lines listed, so a stated count is refused; blocks 3 and 4 may
  // state one because their zero records can go unlisted.
  for (int i : {0, 1})
    if (text.blocks[static_cast<std::size_t>(i)].records)
      report.error(text.blocks[static_cast<std::size_t>(i)].line,
                   "block " + std::to_string(i + 1) + " takes no 'records'");

  // The attribute size first: the record lines depend on it.
  std::optional<uint64_t> half;
  int half_line = 0;
  for (SourceLine* line : text.content) {
    if (line->keyword != "attribute_size") continue;
    uint64_t h = 0;
    if (half_line) {
      report.error(line->number, "attribute_size is already given on line " + std::to_string(half_line));
    } else if (check_args(*line, report, 1, 1) && arg_number(*line, report, 0, "attribute_size", 127, h)) {
      half = h;
      half_line = line->number;
    }
    reject_unused_fields(*line, report);
  }
  if (!half) {
    if (!half_line) report.error(0, "attribute_size is missing (the size H of one half of an attribute record)");
    return false;
  }
  const uint64_t h = *half;
  // Each record is two halves of H bytes, one after the other.
  uint64_t record_length = 2 * h;
  if (attributes.record_length) {
    // Integer division lets an odd length through: H = 5 goes with 10 or 11. The length only goes
    // into the block's length field; the records themselves are always written 2 * H bytes apart,
    // as the dump reads them.
    if (*attributes.record_length / 2 != h)
      report.error(attributes.line, "block 2 record_length " + std::to_string(*attributes.record_length) +
                                        " does not hold attribute_size " + std::to_string(h) + " (use " +
                                        std::to_string(2 * h) + " or " + std::to_string(2 * h + 1) + ")");
    record_length = *attributes.record_length;
  }
  // Without a record length the value is 0, and any listed record of that block is then an error.
  const uint64_t r3 = extra.record_length.value_or(0);
  const uint64_t r4 = matrix.record_length.value_or(0);

  std::map<uint64_t, Listed> records, block3, rows;
  std::vector<CodeText> codes;
  // The line that first gave each pair of category and key, used to tell repeated codes.
  std::map<std::pair<uint16_t, uint16_t>, int> first_code;
  for (SourceLine* line_ptr : text.content) {
    SourceLine& line = *line_ptr;
    const std::string& k = line.keyword;
    if (k == "attribute_size") continue;
    const int block = k == "code" ? 1 : k == "record" ? 2 : k == "block3_record" ? 3 : 4;
    // A block given as bytes cannot also be listed line by line, so its lines are reported and
    // left out.
    if (reject_if_raw(text, block, line, report)) continue;
    if (k == "code") {
      if (!check_args(line, report, 1, 1)) continue;
      CodeText code;
      code.line = line.number;
      code.code = line.args[0];
      bool has_suffix = false;
      std::string error = parse_code(line.args[0], code.category, code.key, has_suffix);
      // Reading goes on after a bad code so that errors in the other fields of the line show up
      // too; the code itself is dropped further down.
      if (!error.empty()) report.error(line.number, error + ", not '" + line.args[0] + "'");
      uint64_t value = 0;
      // The key can be given as a number because keys above 1583 have no spelling as characters.
      // It replaces the key of the code text, which must then be the bare category.
      if (get_number(line, report, "key", 65535, value)) {
        if (has_suffix) report.error(line.number, "with key=... give the category alone (three characters)");
        code.key = static_cast<uint16_t>(value);
      }
      if (get_number(line, report, "record", 65535, value, true)) code.record = static_cast<uint16_t>(value);
      if (get_number(line, report, "column", 65535, value)) code.column = static_cast<uint16_t>(value);
      if (get_number(line, report, "row", 65535, value)) code.row = static_cast<uint16_t>(value);
      if (get_number(line, report, "block3", 255, value)) code.block3 = static_cast<uint8_t>(value);
      bool duplicate = false;
      get_flag(line, report, "duplicate", duplicate);
      reject_unused_fields(line, report);
      if (!error.empty()) continue;
      // try_emplace keeps the first line on a repeat, so messages name the original and not the
      // latest copy.
      auto [it, added] = first_code.try_emplace({code.category, code.key}, line.number);
      if (!added && !duplicate)
        report.error(line.number, "the code " + line.args[0] + " is already listed on line " + std::to_string(it->second) +
                                      " (a lookup finds only the first; mark a deliberate copy duplicate=yes)");
      // The mark is checked in both directions, so a stray duplicate=yes is caught as well as a
      // missing one.
      if (added && duplicate)
        report.error(line.number, "duplicate=yes, but no earlier line lists this code");
      codes.push_back(code);
      continue;
    }
    uint64_t n = 0;
    const std::size_t args = k == "block3_record" ? 2 : 1;
    if (!check_args(line, report, args, args) || !arg_number(line, report, 0, "record number", block_limit, n)) {
      reject_unused_fields(line, report);
      continue;
    }
    Listed listed{{}, line.number};
    std::map<uint64_t, Listed>* target = nullptr;
    if (k == "record") {
      target = &records;
      if (h == 0) {
        report.error(line.number, "with attribute_size 0 there is no attribute record");
        continue;
      }
      if (has_field(line, "both") && (has_field(line, "sex1") || has_field(line, "sex2")))
        report.error(line.number, "give 'both', or 'sex1' and 'sex2', not both forms");
      // Both halves start as H zero bytes, so their order in the record is fixed: the first half,
      // then the one for sex 2.
      std::vector<uint8_t> first(h, 0), second(h, 0);
      if (get_attributes(text, line, report, "both", h, first, false)) second = first;
      get_attributes(text, line, report, "sex1", h, first, false);
      get_attributes(text, line, report, "sex2", h, second, false);
      listed.bytes = first;
      listed.bytes.insert(listed.bytes.end(), second.begin(), second.end());
    } else if (k == "block3_record") {
      target = &block3;
      std::string error;
      auto parsed = parse_hex(line.args[1], error);
      if (r3 == 0) {
        report.error(line.number, "block 3 records need a record length: add 'block 3 record_length=N'");
      } else if (!parsed) {
        report.error(line.number, error);
      } else if (parsed->size() > r3) {
        report.error(line.number, std::to_string(parsed->size()) + " bytes given, the records of block 3 have " + std::to_string(r3));
      } else {
        // A record shorter than r3 is accepted here and filled with zeros when the block is built.
        listed.bytes = *parsed;
      }
    } else {
      target = &rows;
      std::string list;
      // The field is required only when rows have a length; otherwise the message about the
      // missing length is enough.
      const bool has_list = get_text(line, report, "columns", list, r4 != 0);
      if (r4 == 0) {
        report.error(line.number, "matrix rows need a row length: add 'block 4 record_length=N'");
      } else if (has_list) {
        std::string error;
        if (!parse_columns(list, r4, listed.bytes, error)) report.error(line.number, "columns: " + error);
      }
    }
    reject_unused_fields(line, report);
    // The record is stored even if its content was wrong, so that its number does not also show up
    // as a gap. A repeated number leaves the first record in place.
    auto [it, added] = target->try_emplace(n, std::move(listed));
    if (!added)
      report.error(line.number, k + " " + std::to_string(n) + " is already given on line " + std::to_string(it->second.line));
  }
  // The result is not needed: a gap is an error in `report`, and the test before the bytes are
  // built stops there.
  check_dense(records, "record", report);
  const uint64_t count3 = sparse_count(extra, block3, 3, report);
  const uint64_t count4 = sparse_count(matrix, rows, 4, report);
  // The last cumulative count equals the number of codes, so that number must fit 16 bits.
  if (codes.size() > 65535) report.error(0, "more than 65535 codes: the index counts are 16-bit numbers");
  // Tested before sparse_block allocates count * length bytes.
  if (count3 * r3 > block_limit || count4 * r4 > block_limit)
    report.error(0, "a block would exceed 4 GiB, beyond 32-bit offsets");
  // References are checked only now because a code line may stand before the record or row it
  // names. A block given as raw bytes has no listed records to check against, so references into
  // it pass unchecked.
  for (const CodeText& code : codes) {
    if (!attributes.is_raw && code.record >= records.size())
      report.error(code.line, "the code " + code.code + " names attribute record " + std::to_string(code.record) +
                                  ", which is not listed" +
                                  (records.empty() ? std::string() : " (records 0 to " + std::to_string(records.size() - 1) + ")"));
    if (!matrix.is_raw && code.row != 0 && code.row >= count4)
      report.error(code.line, "the code " + code.code + " names matrix row " + std::to_string(code.row) +
                                  ", beyond the " + std::to_string(count4) + " rows of block 4");
  }
  // Everything below relies on this stop: dense attribute records, rows within their length, and
  // counts that fit their fields.
  if (report.has_errors()) return false;

  std::vector<TableBlock> blocks(4);
  // Only the length field of the block is set from this; the entries below take entry_size bytes
  // whatever it says.
  blocks[0].record_length = static_cast<uint8_t>(index.record_length.value_or(7));
  blocks[1].record_length = static_cast<uint8_t>(record_length);
  blocks[2].record_length = static_cast<uint8_t>(r3);
  blocks[3].record_length = static_cast<uint8_t>(r4);

  if (index.is_raw) {
    blocks[0].bytes = index.raw;
  } else {
    // Sorted by category alone, and stably, so codes of one category keep the order of the text.
    // That order decides which of two duplicates a lookup finds first.
    std::stable_sort(codes.begin(), codes.end(),
                     [](const CodeText& a, const CodeText& b) { return a.category < b.category; });
    std::vector<uint8_t>& out = blocks[0].bytes;
    out.assign(counts_size, 0);
    // `next` ends up as the number of codes in categories 0 to k. With two codes in category 0,
    // none in 1 and three in 2, the counts are 2, 2, 5, and the entries of category 2 are numbers
    // 2 to 4. An empty category repeats the count before it.
    std::size_t next = 0;
    for (uint64_t k = 0; k < category_count; ++k) {
      while (next < codes.size() && codes[next].category == k) ++next;
      // High byte first, matching the read_be16 of the dump.
      out[2 * k] = static_cast<uint8_t>(next >> 8);
      out[2 * k + 1] = static_cast<uint8_t>(next);
    }
    // The order and widths of these fields must stay in step with the offsets 0, 2, 4, 5 and 7
    // that dump_diagnoses reads.
    for (const CodeText& code : codes) {
      append_be16(out, code.key);
      append_be16(out, code.record);
      out.push_back(code.block3);
      append_be16(out, code.column);
      append_be16(out, code.row);
    }
    out.insert(out.end(), index.tail.begin(), index.tail.end());
  }
  if (attributes.is_raw) {
    blocks[1].bytes = attributes.raw;
  } else {
    // A record's number is its position only because the map is in ascending order and check_dense
    // found no gap from 0.
    for (const auto& [n, record] : records) blocks[1].bytes.insert(blocks[1].bytes.end(), record.bytes.begin(), record.bytes.end());
    blocks[1].bytes.insert(blocks[1].bytes.end(), attributes.tail.begin(), attributes.tail.end());
  }
  blocks[2].bytes = extra.is_raw ? extra.raw : sparse_block(block3, count3, r3, extra.tail);
  blocks[3].bytes = matrix.is_raw ? matrix.raw : sparse_block(rows, count4, r4, matrix.tail);
  // Can still fail, as the four blocks together may pass the 32-bit offsets although each one
  // fits.
  return assemble_container(text, std::move(blocks), bytes, report);
}

// Writes text that compile_diagnoses can read back. Each part that the structured form cannot
// carry falls back to bytes: the whole file as raw lines, the index as block_bytes, and what is
// left after the last full record as block_tail.
std::string dump_diagnoses(std::span<const uint8_t> bytes) {
  TableImage image;
  if (!read_well_formed(bytes, 4, image))
    return raw_text("diag10cr.tab", "not a well-formed table file of four blocks", bytes);
  const TableBlock& index = image.blocks[0];
  const TableBlock& attributes = image.blocks[1];
  const TableBlock& extra = image.blocks[2];
  const TableBlock& matrix = image.blocks[3];
  // Halving drops the odd byte of a length of 2 * H + 1; the block line carries the length itself.
  const std::size_t h = attributes.record_length / 2;
  // Counts full records only, and a length of 0 gives no records instead of a division by zero.
  const std::size_t record_count = h == 0 ? 0 : attributes.bytes.size() / (2 * h);
  const std::size_t r3 = extra.record_length;
  const std::size_t count3 = r3 == 0 ? 0 : extra.bytes.size() / r3;
  const std::size_t r4 = matrix.record_length;
  const std::size_t count4 = r4 == 0 ? 0 : matrix.bytes.size() / r4;

  // The index in structured form: counts that never decrease, entries inside the block, and
  // records and rows that exist.
  bool structured = index.bytes.size() >= counts_size;
  // After the loop this holds the last cumulative count, which is the total number of entries.
  std::size_t entries = 0;
  for (std::size_t k = 0; structured && k < category_count; ++k) {
    std::size_t cumulative = read_be16(index.bytes.data() + 2 * k);
    // A count that falls would give a category a negative number of entries.
    structured = cumulative >= entries;
    entries = cumulative;
  }
  // Must come before the loop over the entries, which reads entry_size bytes for each without a
  // test of its own.
  structured = structured && counts_size + entry_size * entries <= index.bytes.size();
  for (std::size_t e = 0; structured && e < entries; ++e) {
    const uint8_t* p = index.bytes.data() + counts_size + entry_size * e;
    const unsigned row = read_be16(p + 7);
    // The same conditions that the compile step sets for code lines, so a structured dump does not
    // name records or rows that it would refuse.
    structured = read_be16(p + 2) < record_count && (row == 0 || row < count4);
  }

  std::string out = "# diag10cr.tab: the diagnosis table\n";
  write_head(image, out);
  out += "attribute_size " + std::to_string(h) + "\n";
  // No count is passed for blocks 1 and 2, because the compile step rejects a "records" field
  // there.
  write_block_line(1, index, std::nullopt, out);
  write_block_line(2, attributes, std::nullopt, out);
  // The count is stated because zero records are not listed below; without it, zero records at the
  // end of the block would be lost.
  write_block_line(3, extra, count3, out);
  write_block_line(4, matrix, count4, out);

  out += "\n# attribute records: first half for every sex but \"2\", second half for sex \"2\"\n";
  // All records are written, even those of zeros, since the compile step accepts no gaps in this
  // block.
  for (std::size_t r = 0; r < record_count; ++r) {
    std::span<const uint8_t> first(attributes.bytes.data() + r * 2 * h, h);
    std::span<const uint8_t> second(first.data() + h, h);
    out += "record " + std::to_string(r);
    // Equal halves are given once as "both"; otherwise each half has its own field.
    if (std::equal(first.begin(), first.end(), second.begin()))
      out += " both=" + hex_text(trim_zeros(first));
    else
      out += " sex1=" + hex_text(trim_zeros(first)) + " sex2=" + hex_text(trim_zeros(second));
    out += "\n";
  }
  write_hex_lines("block_tail 2 ", std::span<const uint8_t>(attributes.bytes).subspan(record_count * 2 * h), out);

  out += "\n# codes\n";
  if (structured) {
    // Finds repeats of a category and key, which need duplicate=yes to be accepted again.
    std::set<std::pair<std::size_t, unsigned>> seen;
    // An entry belongs to the first category whose cumulative count exceeds its number: with
    // counts 2, 2, 5, entry 2 moves from category 0 past the empty 1 to 2. The search stays inside
    // the counts because e is below the last of them.
    std::size_t category = 0;
    for (std::size_t e = 0; e < entries; ++e) {
      while (read_be16(index.bytes.data() + 2 * category) <= e) ++category;
      const uint8_t* p = index.bytes.data() + counts_size + entry_size * e;
      const unsigned key = read_be16(p);
      out += "code ";
      // A key above 1583 has no character form, so the bare category is written with the number
      // beside it.
      if (key <= highest_key)
        out += code_text(static_cast<unsigned>(category), key);
      else
        out += code_text(static_cast<unsigned>(category), 0) + " key=" + std::to_string(key);
      out += " record=" + std::to_string(read_be16(p + 2));
      if (unsigned column = read_be16(p + 5); column != 0) out += " column=" + std::to_string(column);
      if (unsigned row = read_be16(p + 7); row != 0) out += " row=" + std::to_string(row);
      if (p[4] != 0) out += " block3=" + std::to_string(p[4]);
      if (!seen.insert({category, key}).second) out += " duplicate=yes";
      out += "\n";
    }
    write_hex_lines("block_tail 1 ", std::span<const uint8_t>(index.bytes).subspan(counts_size + entry_size * entries), out);
  } else {
    out += "# the index does not fit the structured form: its bytes as they stand\n";
    // An empty index is written as "-", so the block still has its block_bytes line.
    if (index.bytes.empty()) out += "block_bytes 1 -\n";
    write_hex_lines("block_bytes 1 ", index.bytes, out);
  }

  if (count3 > 0 || !extra.bytes.empty()) out += "\n# block 3\n";
  for (std::size_t r = 0; r < count3; ++r) {
    auto record = trim_zeros(std::span<const uint8_t>(extra.bytes.data() + r * r3, r3));
    // Zero records are skipped, and the others keep their number, so their position is not lost.
    if (!record.empty()) out += "block3_record " + std::to_string(r) + " " + hex_text(record) + "\n";
  }
  // When the record length is 0 the count is 0 too, and the whole block goes out as tail.
  write_hex_lines("block_tail 3 ", std::span<const uint8_t>(extra.bytes).subspan(count3 * r3), out);

  if (count4 > 0 || !matrix.bytes.empty()) out += "\n# exclusion matrix\n";
  for (std::size_t r = 0; r < count4; ++r) {
    std::span<const uint8_t> row(matrix.bytes.data() + r * r4, r4);
    // Rows with no column set are left out; the count on the block line restores them.
    if (!trim_zeros(row).empty()) out += "row " + std::to_string(r) + " columns=" + columns_text(row) + "\n";
  }
  write_hex_lines("block_tail 4 ", std::span<const uint8_t>(matrix.bytes).subspan(count4 * r4), out);
  return out;
}

}  // namespace talven::tables_tool
