/*
 * Assembles table files in memory from short lists of nodes or codes, so that tests can run
 * against data they choose. Each table function lays out its blocks byte by byte, with two-byte
 * numbers high byte first, and passes them in file order to make_table_image and build_table_file.
 * In the two code tables an index leads to attribute records: record 0 is all zeros and stands for
 * codes that are not listed, and the code at position k gets record k + 1.
 */
#include "table_fixtures.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "tables/diagnosis_key.h"
#include "tables/table_writer.h"

namespace talven::test {

// A leaf is a node with test 12 that reuses the other fields: p1 holds the return code, p2 the CMD
// and child_base the GHM. Values such as 100 or 1000 are kept as given, so tests can build leaves
// that the walk refuses.
NodeRecord leaf(int cmd, int ghm, int return_code) {
  return {12, static_cast<uint8_t>(return_code), static_cast<uint8_t>(cmd), 0,
          static_cast<uint16_t>(ghm)};
}

NodeRecord test_node(int test, int p1, int p2, int p3, int child_base) {
  return {static_cast<uint8_t>(test), static_cast<uint8_t>(p1), static_cast<uint8_t>(p2),
          static_cast<uint8_t>(p3), static_cast<uint16_t>(child_base)};
}

// leaf(5, 24) becomes the bytes 12 0 5 0 0 24. A record_length above 6 adds zeros; one below 6
// would cut the node.
std::vector<uint8_t> tree_table(const std::vector<NodeRecord>& nodes, std::array<char, 2> version,
                                uint8_t record_length) {
  TableBlock block;
  block.record_length = record_length;
  for (const NodeRecord& n : nodes) {
    std::vector<uint8_t> record{n.test, n.p1, n.p2, n.p3};
    append_be16(record, n.child_base);
    record.resize(record_length, 0);
    block.bytes.insert(block.bytes.end(), record.begin(), record.end());
  }
  return build_table_file(make_table_image(version, {block}));
}

std::vector<uint8_t> diagnosis_table(const std::vector<DiagnosisEntry>& codes, uint8_t width,
                                     const std::vector<std::vector<uint8_t>>& matrix_rows,
                                     uint8_t row_length, std::array<char, 2> version) {
  // Index entries grouped by category, in category order; attribute record k + 1 is code k's.
  std::map<int, std::vector<std::vector<uint8_t>>> entries;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    std::string code = codes[k].code;
    // Padding to six characters lets positions 3 to 5 be read for a short code such as "A01".
    code.resize(6, ' ');
    // The code must start with a capital letter and two digits, which gives 0 to 2599: A01 is 1,
    // B01 is 101.
    const int category = (code[0] - 'A') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    const int key = diagnosis_key::subcode_key(code[3], code[4], code[5]);
    if (key < 0) throw std::invalid_argument("bad subcode character");
    std::vector<uint8_t> entry;
    append_be16(entry, static_cast<uint16_t>(key));
    append_be16(entry, static_cast<uint16_t>(k + 1));
    entry.push_back(0);
    append_be16(entry, codes[k].exclusion_column);
    append_be16(entry, codes[k].exclusion_row);
    entries[category].push_back(entry);
  }
  TableBlock index;
  index.record_length = 7;
  // Entries are collected apart because all 2600 counts must come before the first entry in the
  // block.
  std::vector<uint8_t> entry_bytes;
  uint16_t cumulative = 0;
  for (int category = 0; category < 2600; ++category) {
    const auto found = entries.find(category);
    if (found != entries.end()) {
      for (const auto& e : found->second) entry_bytes.insert(entry_bytes.end(), e.begin(), e.end());
      cumulative = static_cast<uint16_t>(cumulative + found->second.size());
    }
    // A count is written for empty categories as well, so the entries of a category lie between
    // the previous count and its own. With A01 and B01 listed, the counts are 0 for category 0, 1
    // for categories 1 to 100, and 2 from 101 on.
    append_be16(index.bytes, cumulative);
  }
  index.bytes.insert(index.bytes.end(), entry_bytes.begin(), entry_bytes.end());

  TableBlock attributes;
  // The doubled length is stored in one byte, so width may be at most 127.
  attributes.record_length = static_cast<uint8_t>(2 * width);
  attributes.bytes.assign(2u * width, 0);  // record 0: every code the index does not hold
  for (const auto& listed : codes) {
    std::vector<uint8_t> half = listed.attributes;
    half.resize(width, 0);
    for (int sex = 0; sex < 2; ++sex) attributes.bytes.insert(attributes.bytes.end(), half.begin(), half.end());
  }

  // Keeps the third place filled so that the matrix is the fourth block.
  TableBlock unused;
  unused.record_length = 1;
  unused.bytes = {0};

  TableBlock matrix;
  matrix.record_length = row_length;
  // Each row is copied, so padding it leaves the caller's rows unchanged; a row longer than
  // row_length is cut.
  for (auto row : matrix_rows) {
    row.resize(row_length, 0);
    matrix.bytes.insert(matrix.bytes.end(), row.begin(), row.end());
  }
  return build_table_file(make_table_image(version, {index, attributes, unused, matrix}));
}

std::vector<uint8_t> procedure_table(const std::vector<ProcedureEntry>& codes,
                                     std::array<char, 2> version) {
  constexpr uint8_t attribute_size = 20;
  std::vector<int> numbers;
  int highest = 0;
  for (const auto& listed : codes) {
    // The letter counts thousands: A001 is 1 and B012 is 1012. Characters that are not digits make
    // std::stoi throw.
    const int number = (listed.code[0] - 'A') * 1000 + std::stoi(listed.code.substr(1, 3));
    numbers.push_back(number);
    highest = std::max(highest, number);
  }
  TableBlock index;
  index.record_length = 2;
  // The index covers every number from 0 to the highest one listed, which is why the numbers are
  // gathered in a first pass. The zeros send unlisted numbers to attribute record 0.
  index.bytes.assign(2u * static_cast<unsigned>(highest + 1), 0);
  TableBlock attributes;
  attributes.record_length = attribute_size;
  attributes.bytes.assign(attribute_size, 0);
  for (std::size_t k = 0; k < codes.size(); ++k) {
    const auto record = static_cast<uint16_t>(k + 1);
    // If a code is given twice, the later one takes over the index entry.
    index.bytes[2u * static_cast<unsigned>(numbers[k])] = static_cast<uint8_t>(record >> 8);
    index.bytes[2u * static_cast<unsigned>(numbers[k]) + 1] = static_cast<uint8_t>(record);
    std::vector<uint8_t> bytes = codes[k].attributes;
    bytes.resize(attribute_size, 0);
    attributes.bytes.insert(attributes.bytes.end(), bytes.begin(), bytes.end());
  }
  return build_table_file(make_table_image(version, {index, attributes}));
}

std::vector<uint8_t> usable_diagnosis(std::vector<uint8_t> bytes) {
  // Lengthens the bytes to reach byte 5 but never shortens them, and the bit is added to what is
  // there: {2} becomes 2 0 0 0 0 1.
  bytes.resize(std::max<std::size_t>(bytes.size(), 6), 0);
  bytes[5] |= 0x01;
  return bytes;
}

std::vector<uint8_t> usable_procedure(std::vector<uint8_t> bytes) {
  // Works as usable_diagnosis does, but for byte 16, so at least 17 bytes come back.
  bytes.resize(std::max<std::size_t>(bytes.size(), 17), 0);
  bytes[16] |= 0x01;
  return bytes;
}

}  // namespace talven::test
