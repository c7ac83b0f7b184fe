// actecara.tab as text: attribute records and the index records of the codes that have one.
#include <algorithm>
#include <map>

#include "container_text.h"
#include "table_texts.h"
#include "tables/table_file.h"

namespace talven::tables_tool {

namespace {

constexpr uint64_t code_count = 26000;  // A000 to Z999
// The largest 32-bit number, used as the limit for index numbers, record numbers and the size of
// block 1.
constexpr uint64_t block_limit = 0xFFFFFFFFu;

// What one 'procedure' line gives, kept until block 1 is laid out. The line number and the code as
// written are there for messages.
struct IndexText {
  uint16_t record = 0;
  // The bytes of the index record after the two-byte record number.
  std::vector<uint8_t> extra;
  int line = 0;
  std::string code;
};

// The index number of "A001" or of a plain number; an error text when neither.
std::string parse_procedure(std::string_view code, uint64_t& index) {
  const bool digits_only = !code.empty() && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits_only) {
    std::string error;
    // A plain number may lie beyond the 26000 codes; procedure_text writes such index records as
    // numbers.
    auto n = parse_number(code, block_limit, error);
    if (!n) return error;
    index = *n;
    return {};
  }
  if (code.size() != 4 || code[0] < 'A' || code[0] > 'Z' ||
      !std::all_of(code.begin() + 1, code.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return "a procedure code is an upper-case letter and three digits (or an index number), not '" +
           std::string(code) + "'";
  // Each letter spans 1000 numbers, so "B012" is 1 * 1000 + 12 = 1012.
  index = static_cast<uint64_t>(code[0] - 'A') * 1000 + static_cast<uint64_t>(std::stoi(std::string(code.substr(1))));
  return {};
}

// Gives back what parse_procedure reads: 1012 becomes "B012", with the number padded to three
// digits, and 26000 stays "26000".
std::string procedure_text(std::size_t index) {
  if (index >= code_count) return std::to_string(index);
  std::string code(1, static_cast<char>('A' + index / 1000));
  std::string number = std::to_string(index % 1000);
  return code + std::string(3 - number.size(), '0') + number;
}

}  // namespace

// Gathers the records and procedures into sorted maps, checks them against each other, and only
// then builds the two blocks: block 1 with an index record per code, block 2 with the attribute
// records those name. A block given as raw bytes is taken over as it is.
bool compile_procedures(std::vector<SourceLine>& lines, Report& report, std::vector<uint8_t>& bytes) {
  ContainerText text;
  static constexpr std::string_view content[] = {"record", "procedure"};
  read_common_lines(lines, 2, content, true, text, report);
  if (text.whole_raw) {
    bytes = text.raw;
    return !report.has_errors();
  }
  BlockText& index = text.blocks[0];
  BlockText& attributes = text.blocks[1];
  if (attributes.records) report.error(attributes.line, "block 2 takes no 'records': every record is listed");
  // Without a stated length an index record is just the two-byte record number. Block 2 has no
  // such default, so its 0 makes every 'record' line an error below.
  const uint64_t r1 = index.record_length.value_or(2);
  const uint64_t r2 = attributes.record_length.value_or(0);

  // Each attribute record by number, with its source line. The sorted order serves both the search
  // for gaps and the final layout.
  std::map<uint64_t, std::pair<std::vector<uint8_t>, int>> records;
  std::map<uint64_t, IndexText> procedures;
  for (SourceLine* line_ptr : text.content) {
    SourceLine& line = *line_ptr;
    const int block = line.keyword == "procedure" ? 1 : 2;
    if (reject_if_raw(text, block, line, report)) continue;
    if (!check_args(line, report, 1, 1)) {
      reject_unused_fields(line, report);
      continue;
    }
    if (line.keyword == "record") {
      uint64_t n = 0;
      std::vector<uint8_t> value;
      if (arg_number(line, report, 0, "record number", block_limit, n)) {
        if (r2 == 0) {
          report.error(line.number, "attribute records need a record length: add 'block 2 record_length=N'");
        } else {
          // A record with mistakes still counts as given, so that it is not reported missing too.
          get_attributes(text, line, report, "attributes", r2, value, false);
          // Short values are padded with zeros to the full record length, since dump_procedures
          // leaves trailing zeros out.
          value.resize(r2, 0);
          auto [it, added] = records.try_emplace(n, std::move(value), line.number);
          if (!added)
            report.error(line.number, "record " + std::to_string(n) + " is already given on line " +
                                          std::to_string(it->second.second));
        }
      }
      reject_unused_fields(line, report);
      continue;
    }
    IndexText entry;
    entry.line = line.number;
    entry.code = line.args[0];
    uint64_t n = 0;
    std::string error = parse_procedure(line.args[0], n);
    if (!error.empty()) report.error(line.number, error);
    uint64_t value = 0;
    if (get_number(line, report, "record", 65535, value, true)) entry.record = static_cast<uint16_t>(value);
    // Record lengths 0 and 1 leave no room for extra bytes. The test also keeps r1 - 2 from
    // wrapping round to a huge limit.
    get_bytes(line, report, "extra", r1 > 2 ? r1 - 2 : 0, entry.extra);
    reject_unused_fields(line, report);
    // Left until now so that mistakes in the fields are reported along with a bad code.
    if (!error.empty()) continue;
    if (r1 == 0) {
      report.error(line.number, "with block 1 record_length 0 no code has an index record");
      continue;
    }
    // Record 512 is 02 00 and survives as the single byte 02, while 513 is 02 01 and would lose
    // its low byte.
    if (r1 == 1 && (entry.record & 0xFF) != 0) {
      report.error(line.number, "with block 1 record_length 1 only the high byte of the record number is "
                                "stored: record " + std::to_string(entry.record) + " does not fit (use a multiple of 256)");
      continue;
    }
    // The key is the index number, so "A001" and "1" count as the same code.
    auto [it, added] = procedures.try_emplace(n, std::move(entry));
    if (!added)
      report.error(line.number, "the code " + line.args[0] + " is already listed on line " + std::to_string(it->second.line));
  }

  // The keys come in rising order, so the first one that differs from the counter shows a gap: 0,
  // 1, 3 reports record 2 as missing, on the line of record 3. The loop stops there, as each later
  // record would differ too.
  uint64_t expected = 0;
  for (const auto& [n, record] : records) {
    if (n != expected) {
      report.error(record.second, "record " + std::to_string(expected) + " is missing: every record from 0 to the highest must be listed");
      break;
    }
    ++expected;
  }
  // Block 1 must reach the highest listed index number, so A001 alone needs two index records.
  const uint64_t needed = procedures.empty() ? 0 : procedures.rbegin()->first + 1;
  uint64_t count = needed;
  if (index.records) {
    if (*index.records < needed)
      report.error(index.line, "block 1 has records=" + std::to_string(*index.records) + " but lists index number " +
                                   std::to_string(needed - 1) + " (" + procedure_text(needed - 1) + ")");
    // A larger 'records' value adds zero index records after the last listed code.
    count = std::max(count, *index.records);
  }
  if (count * r1 > block_limit) report.error(index.line, "block 1 would exceed 4 GiB, beyond 32-bit offsets");
  // The 'record' lines do not describe a raw block 2, so the record numbers are checked only when
  // it is not raw.
  if (!attributes.is_raw) {
    for (const auto& [n, entry] : procedures)
      if (entry.record >= records.size())
        report.error(entry.line, "the code " + entry.code + " names attribute record " + std::to_string(entry.record) +
                                     ", which is not listed");
    // A count above the number of lines means some index records will be filled with zeros and so
    // name record 0. When any records are listed, the gap check has made sure that 0 is among
    // them.
    if (!index.is_raw && count > procedures.size() && records.empty())
      report.error(index.line ? index.line : 0,
                   "index records without a 'procedure' line name attribute record 0, which is not listed");
  }
  if (report.has_errors()) return false;

  std::vector<TableBlock> blocks(2);
  blocks[0].record_length = static_cast<uint8_t>(r1);
  blocks[1].record_length = static_cast<uint8_t>(r2);
  if (index.is_raw) {
    blocks[0].bytes = index.raw;
  } else {
    std::vector<uint8_t>& out = blocks[0].bytes;
    // Zeros everywhere first, so codes without a line name attribute record 0.
    out.assign(static_cast<std::size_t>(count * r1), 0);
    for (const auto& [n, entry] : procedures) {
      // The record number goes in high byte first, followed by the extra bytes.
      std::vector<uint8_t> record{static_cast<uint8_t>(entry.record >> 8), static_cast<uint8_t>(entry.record)};
      record.insert(record.end(), entry.extra.begin(), entry.extra.end());
      // Pads to the record length. With length 1 it cuts off the low byte, which was checked to be
      // zero above.
      record.resize(r1, 0);
      std::copy(record.begin(), record.end(), out.begin() + static_cast<std::ptrdiff_t>(n * r1));
    }
    out.insert(out.end(), index.tail.begin(), index.tail.end());
  }
  if (attributes.is_raw) {
    blocks[1].bytes = attributes.raw;
  } else {
    // The numbers run from 0 without gaps, so record n lands at byte n * r2.
    for (const auto& [n, record] : records)
      blocks[1].bytes.insert(blocks[1].bytes.end(), record.first.begin(), record.first.end());
    blocks[1].bytes.insert(blocks[1].bytes.end(), attributes.tail.begin(), attributes.tail.end());
  }
  return assemble_container(text, std::move(blocks), bytes, report);
}

// Turns the table back into lines for compile_procedures. Whatever the line form cannot express is
// written as raw bytes: the whole file if it is not well formed, or block 1 alone if its record
// numbers do not fit block 2.
std::string dump_procedures(std::span<const uint8_t> bytes) {
  TableImage image;
  if (!read_well_formed(bytes, 2, image))
    return raw_text("actecara.tab", "not a well-formed table file of two blocks", bytes);
  const TableBlock& index = image.blocks[0];
  const TableBlock& attributes = image.blocks[1];
  const std::size_t r1 = index.record_length;
  // The division leaves out an incomplete record at the end, whose bytes go to block_tail. A
  // record length of 0 counts as no records, which also avoids dividing by zero.
  const std::size_t count = r1 == 0 ? 0 : index.bytes.size() / r1;
  const std::size_t r2 = attributes.record_length;
  const std::size_t record_count = r2 == 0 ? 0 : attributes.bytes.size() / r2;
  // Reads the number high byte first. With one-byte records that byte is the high one, so 02 means
  // record 512, as in compile_procedures.
  auto record_of = [&](std::size_t i) {
    const uint8_t* p = index.bytes.data() + i * r1;
    return static_cast<std::size_t>((r1 > 0 ? p[0] << 8 : 0) | (r1 > 1 ? p[1] : 0));
  };
  // One index record naming an absent attribute record is enough to give up the line form, since
  // compile_procedures would refuse it.
  bool structured = true;
  for (std::size_t i = 0; structured && i < count; ++i) structured = record_of(i) < record_count;

  std::string out = "# actecara.tab: the procedure table\n";
  write_head(image, out);
  write_block_line(1, index, count, out);
  // No record count is passed here, because compile_procedures refuses 'records' for block 2.
  write_block_line(2, attributes, std::nullopt, out);

  out += "\n# attribute records\n";
  // All-zero records are listed too, with '-' as their value, because compile_procedures accepts
  // no gaps.
  for (std::size_t r = 0; r < record_count; ++r)
    out += "record " + std::to_string(r) + " attributes=" +
           hex_text(trim_zeros(std::span<const uint8_t>(attributes.bytes.data() + r * r2, r2))) + "\n";
  write_hex_lines("block_tail 2 ", std::span<const uint8_t>(attributes.bytes).subspan(record_count * r2), out);

  out += "\n# index records (codes not listed name record 0)\n";
  if (structured) {
    for (std::size_t i = 0; i < count; ++i) {
      std::span<const uint8_t> record(index.bytes.data() + i * r1, r1);
      // An index record of zeros needs no line, as compile_procedures fills unlisted places with
      // zeros.
      if (trim_zeros(record).empty()) continue;
      out += "procedure " + procedure_text(i) + " record=" + std::to_string(record_of(i));
      if (r1 > 2) {
        auto extra = trim_zeros(record.subspan(2));
        if (!extra.empty()) out += " extra=" + hex_text(extra);
      }
      out += "\n";
    }
    write_hex_lines("block_tail 1 ", std::span<const uint8_t>(index.bytes).subspan(count * r1), out);
  } else {
    out += "# the index names records that block 2 does not hold: its bytes as they stand\n";
    if (index.bytes.empty()) out += "block_bytes 1 -\n";
    write_hex_lines("block_bytes 1 ", index.bytes, out);
  }
  return out;
}

}  // namespace talven::tables_tool
