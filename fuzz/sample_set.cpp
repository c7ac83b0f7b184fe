#include "sample_set.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "tables/diagnosis_key.h"
#include "tables/table_writer.h"

namespace talven::fuzz {
namespace {

// ---------------------------------------------------------------------------------------------
// Decision tree

struct Node {
  uint8_t test;
  uint8_t p1;
  // Node 18 spreads one threshold over p1 and p2, high byte first: 9 * 256 + 196 = 2500.
  uint8_t p2;
  // In the branching nodes below, the number of branches less one: 4 in node 0, 2 in node 31, 1 in
  // two-way nodes.
  uint8_t p3;
  // Entry number of the first branch; the others follow it directly, so siblings must stay side by
  // side. A leaf keeps its ghm here.
  uint16_t child_base;
};

// A leaf reuses the fields of a test: leaf(3, 54, 1) becomes {12, 1, 3, 0, 54}, with the return
// code in p1.
constexpr Node leaf(uint8_t cmd, uint16_t ghm, uint8_t return_code = 0) {
  return {12, return_code, cmd, 0, ghm};
}

// Node n is entry n. Comments name what a test asks and where its branches go.
constexpr std::array<Node, 64> sample_tree = {{
    {0, 0, 0, 4, 1},      // 0: CMD byte of the DP: 0 -> 1, 1 -> 2, ..., 4 -> 5
    leaf(23, 1),          // 1
    {9, 1, 1, 1, 6},      // 2: CMD 1, every classifying procedure major: 6 / 7
    {3, 17, 0, 1, 8},     // 3: CMD 2, older than 17 years: 8 / 9
    {14, 50, 0, 1, 10},   // 4: CMD 3, sex '2': 10 / 11
    {15, 8, 0, 1, 12},    // 5: CMD 4, same-day stay with seances: 12 / 13
    {6, 130, 1, 1, 14},   // 6: CMA, exclusion matrix on: 14 / 15
    {10, 1, 3, 1, 16},    // 7: two major or minor procedures: 16 / 17
    {3, 28, 1, 1, 18},    // 8: older than 28 days: 18 / 19
    {22, 0, 2, 1, 22},    // 9: length of stay below 2: 22 / 23
    {26, 2, 1, 1, 28},    // 10: DR with CMA: 28 / 29
    {17, 88, 0, 1, 37},   // 11: X flag 'X': 37 / 38
    {20, 0, 30, 0, 12},   // 12: jump to 12 + 30 = 42
    {30, 0, 1, 1, 55},    // 13: one seance: 55 / 56
    leaf(1, 10),          // 14
    leaf(1, 11),          // 15
    leaf(1, 20),          // 16
    leaf(1, 21),          // 17
    {16, 9, 196, 1, 20},  // 18: weight above 2500: 20 / 21
    leaf(2, 32),          // 19
    leaf(2, 30),          // 20
    leaf(2, 31),          // 21
    {4, 2, 1, 1, 24},     // 22: older than 69 or a CMA: 24 / 25
    {19, 9, 0, 1, 26},    // 23: last exit mode 9: 26 / 27
    leaf(2, 40),          // 24
    leaf(2, 41),          // 25
    leaf(2, 42),          // 26
    leaf(2, 43),          // 27
    {23, 0, 0, 0, 30},    // 28: the DR counts as an associated diagnosis from here: 30
    {24, 0, 0, 0, 31},    // 29: the DR is a DR again: 31
    {6, 2, 1, 1, 32},     // 30: CMA among DR and DAS, no exclusion: 32 / 33
    {25, 3, 0, 2, 34},    // 31: byte 3 of the DR: 34 / 35 / 36
    leaf(3, 50),          // 32
    leaf(3, 51),          // 33
    leaf(3, 52),          // 34
    leaf(3, 53),          // 35
    leaf(3, 54, 1),       // 36: an error leaf
    {13, 3, 1, 1, 39},    // 37: byte 3 of the DP equals 1: 39 / 40
    {28, 80, 0, 0, 41},   // 38: grouping error 80, then 41
    leaf(3, 60),          // 39
    leaf(3, 61),          // 40
    leaf(3, 62),          // 41
    {21, 0, 5, 1, 43},    // 42: greatest RUM score above 5: 43 / 44
    {18, 2, 1, 1, 45},    // 43: two diagnoses with a CMA: 45 / 46
    {8, 5, 1, 1, 49},     // 44: every known diagnosis usable: 49 / 50
    {29, 0, 1, 1, 47},    // 45: length of stay 1: 47 / 48
    leaf(4, 72),          // 46
    leaf(4, 70),          // 47
    leaf(4, 71),          // 48
    {31, 2, 1, 1, 51},    // 49: some known diagnosis without a CMA: 51 / 52
    {32, 16, 1, 1, 53},   // 50: some procedure not usable: 53 / 54
    leaf(4, 73),          // 51
    leaf(4, 74),          // 52
    leaf(4, 75),          // 53
    leaf(4, 76),          // 54
    {2, 1, 2, 1, 57},     // 55: a minor procedure: 57 / 58
    {27, 3, 1, 1, 59},    // 56: byte 3 of the DR equals 1: 59 / 60
    leaf(28, 1),          // 57
    leaf(28, 2),          // 58
    {11, 0, 0, 0, 61},    // 59: a plain step to 61
    leaf(28, 6),          // 60
    {5, 1, 1, 1, 62},     // 61: chronic DP: 62 / 63
    leaf(28, 3),          // 62
    leaf(28, 4),          // 63
}};

// Each node takes six bytes, child_base last, and its place in the array is its number: node 18
// starts at byte 108. A node inserted in the middle shifts those behind it, so child_base values
// pointing there must change too.
std::vector<uint8_t> tree_file() {
  TableBlock block;
  block.record_length = 6;
  for (const Node& n : sample_tree) {
    block.bytes.insert(block.bytes.end(), {n.test, n.p1, n.p2, n.p3});
    append_be16(block.bytes, n.child_base);
  }
  return build_table_file(make_table_image({sample_version[0], sample_version[1]}, {block}));
}

// ---------------------------------------------------------------------------------------------
// Diagnosis table

constexpr uint8_t diagnosis_width = 8;

struct Diagnosis {
  const char* code;
  std::array<uint8_t, diagnosis_width> other_sex;  // the half for a sex other than '2'
  std::array<uint8_t, diagnosis_width> sex_2;
  // Bit within a matrix row, counted from the highest: column 2 is 0x80 >> 2 = 0x20.
  uint16_t exclusion_column;
  // Index of a byte in sample_matrix. Row 0 is 0x00, so nothing excludes a code that has row 0.
  uint16_t exclusion_row;
};

constexpr std::array<uint8_t, diagnosis_width> attributes(uint8_t cmd, uint8_t flags, uint8_t cma,
                                                          uint8_t value, uint8_t usable) {
  return {cmd, flags, cma, value, 0, usable, 0, 0};
}

// The position gives the record number, A01 being record 1, and codes of one category enter the
// index in this order, here with rising keys. O80 is usable in its half for sex '2' only.
const Diagnosis sample_diagnoses[] = {
    {"A01", attributes(1, 0, 0, 0, 1), attributes(1, 0, 0, 0, 1), 1, 0},
    {"A011", attributes(1, 1, 0, 0, 1), attributes(1, 1, 0, 0, 1), 0, 0},
    {"B20", attributes(2, 0, 0, 0, 1), attributes(2, 0, 0, 0, 1), 2, 0},
    {"C34", attributes(3, 0, 0, 1, 1), attributes(3, 0, 0, 1, 1), 0, 0},
    {"D50", attributes(4, 1, 0, 0, 1), attributes(4, 1, 0, 0, 1), 0, 0},
    {"E11", attributes(1, 1, 1, 0, 1), attributes(1, 1, 1, 0, 1), 0, 1},
    {"J18", attributes(2, 0, 1, 2, 1), attributes(2, 0, 1, 2, 1), 3, 2},
    {"K358", attributes(1, 0, 0, 2, 1), attributes(1, 0, 0, 2, 1), 4, 0},
    {"K35+8", attributes(1, 0, 0, 0, 1), attributes(1, 0, 0, 0, 1), 4, 0},
    {"N18", attributes(4, 0, 1, 0, 1), attributes(4, 0, 1, 0, 1), 0, 0},
    {"O80", attributes(3, 0, 0, 0, 0), attributes(3, 0, 0, 1, 1), 0, 0},
    {"P07", attributes(2, 1, 0, 0, 1), attributes(2, 1, 0, 0, 1), 0, 0},
    {"R69", attributes(4, 0, 0, 0, 3), attributes(4, 0, 0, 0, 3), 0, 0},
    {"Z511", attributes(4, 0, 0, 0, 1), attributes(4, 0, 0, 0, 1), 0, 0},
};

// Rows of the exclusion matrix, one byte each: row 1 is excluded by column 2 (B20), row 2 by
// column 1 (A01).
const std::vector<uint8_t> sample_matrix = {0x00, 0x20, 0x40};

std::vector<uint8_t> diagnosis_file() {
  std::map<int, std::vector<std::vector<uint8_t>>> entries;  // by category, in category order
  TableBlock records;
  records.record_length = 2 * diagnosis_width;
  records.bytes.assign(2 * diagnosis_width, 0);  // record 0: every code the index does not hold
  uint16_t record = 1;
  for (const Diagnosis& d : sample_diagnoses) {
    std::string code = d.code;
    code.resize(6, ' ');
    const int category = (code[0] - 'A') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    const int key = diagnosis_key::subcode_key(code[3], code[4], code[5]);
    std::vector<uint8_t> entry;
    append_be16(entry, static_cast<uint16_t>(key));
    append_be16(entry, record++);
    entry.push_back(0);
    append_be16(entry, d.exclusion_column);
    append_be16(entry, d.exclusion_row);
    entries[category].push_back(entry);
    records.bytes.insert(records.bytes.end(), d.other_sex.begin(), d.other_sex.end());
    records.bytes.insert(records.bytes.end(), d.sex_2.begin(), d.sex_2.end());
  }
  TableBlock index;
  index.record_length = 7;
  std::vector<uint8_t> entry_bytes;
  uint16_t cumulative = 0;
  for (int category = 0; category < 2600; ++category) {
    if (auto found = entries.find(category); found != entries.end()) {
      for (const auto& e : found->second) entry_bytes.insert(entry_bytes.end(), e.begin(), e.end());
      cumulative = static_cast<uint16_t>(cumulative + found->second.size());
    }
    append_be16(index.bytes, cumulative);
  }
  index.bytes.insert(index.bytes.end(), entry_bytes.begin(), entry_bytes.end());

  TableBlock unused;  // block 3 is carried only through the sums
  unused.record_length = 1;
  unused.bytes = {0x5A};
  TableBlock matrix;
  matrix.record_length = 1;
  matrix.bytes = sample_matrix;
  return build_table_file(make_table_image({sample_version[0], sample_version[1]},
                                           {index, records, unused, matrix}));
}

// ---------------------------------------------------------------------------------------------
// Procedure table

constexpr uint8_t procedure_width = 20;

struct Procedure {
  const char* code;
  uint8_t classifying;  // byte 0
  uint8_t flags;        // byte 1
  uint8_t usable;       // byte 16
};

const Procedure sample_procedures[] = {
    {"A001", 0x80, 0x01, 0x01}, {"A002", 0x80, 0x02, 0x01}, {"B012", 0x00, 0x02, 0x01},
    {"C050", 0x00, 0x00, 0x01}, {"D999", 0x00, 0x00, 0x03}, {"E050", 0x80, 0x03, 0x01},
};

// B012 is 1 * 1000 + 12 = 1012. The characters are not checked, so codes need a capital letter and
// three digits.
int procedure_number(const char* code) {
  return (code[0] - 'A') * 1000 + (code[1] - '0') * 100 + (code[2] - '0') * 10 + (code[3] - '0');
}

// The index is addressed directly by code number, two bytes each, and gives a record number. It
// ends at the highest code, E050: 4051 entries. Unlisted codes below that keep 0, the all-zero
// record.
std::vector<uint8_t> procedure_file() {
  int highest = 0;
  for (const Procedure& p : sample_procedures) highest = std::max(highest, procedure_number(p.code));
  TableBlock index;
  index.record_length = 2;
  index.bytes.assign(2u * static_cast<unsigned>(highest + 1), 0);
  TableBlock records;
  records.record_length = procedure_width;
  records.bytes.assign(procedure_width, 0);  // record 0: codes without attributes
  uint16_t record = 1;
  for (const Procedure& p : sample_procedures) {
    const auto at = 2u * static_cast<unsigned>(procedure_number(p.code));
    index.bytes[at] = static_cast<uint8_t>(record >> 8);
    index.bytes[at + 1] = static_cast<uint8_t>(record);
    ++record;
    std::array<uint8_t, procedure_width> bytes{};
    bytes[0] = p.classifying;
    bytes[1] = p.flags;
    bytes[16] = p.usable;
    records.bytes.insert(records.bytes.end(), bytes.begin(), bytes.end());
  }
  return build_table_file(
      make_table_image({sample_version[0], sample_version[1]}, {index, records}));
}

// ---------------------------------------------------------------------------------------------
// Geographic table

struct Place {
  int prefix;  // m, from the first three characters of the postcode
  uint8_t key;
  const char* code;
};

// Must stay sorted by prefix: geographic_file passes over the list once, so an entry out of order
// would be dropped with all behind it.
const Place sample_places[] = {
    {130, 1, "13055"}, {130, 5, "1300A"}, {300, 4, "2A004"}, {770, 1, "75101"}, {770, 12, "75056"},
};

// Adds each character's index in the alphabet of its position times that position's weight: 13055
// is 1 * 23958 + 3 * 1331 + 0 * 121 + 5 * 11 + 5 = 28011. Each character must be in its alphabet,
// as a failed find is not caught.
uint32_t packed_code(const char* code) {
  static constexpr std::string_view alphabets[5] = {"0123456789", "0123456789ABCDEFGHJ",
                                                    "0123456789C", "0123456789A", "0123456789A"};
  static constexpr uint32_t places[5] = {23958, 1331, 121, 11, 1};
  uint32_t value = 0;
  for (int p = 0; p < 5; ++p) {
    value += static_cast<uint32_t>(alphabets[p].find(code[p])) * places[p];
  }
  return value;
}

// Not built as a container table like the other three: 64 zero bytes, 1020 two-byte counts, then
// four-byte entries from offset 2104.
std::vector<uint8_t> geographic_file() {
  std::vector<uint8_t> file(64, 0);
  std::vector<uint8_t> entries;
  uint16_t count = 0;
  std::size_t next = 0;
  for (int k = 0; k < 1020; ++k) {
    // index[k] is the number of entries of the prefixes up to k.
    for (; next < std::size(sample_places) && sample_places[next].prefix == k; ++next) {
      const uint32_t v = packed_code(sample_places[next].code);
      entries.insert(entries.end(), {sample_places[next].key, static_cast<uint8_t>(v >> 16),
                                     static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
      ++count;
    }
    append_be16(file, count);
  }
  file.insert(file.end(), entries.begin(), entries.end());
  return file;
}

// Removing the old name first makes the stream create a new file instead of truncating the old one
// in place. A removal error is ignored, since the file may not exist yet.
bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

TableSetFiles sample_table_set() {
  return {tree_file(), diagnosis_file(), procedure_file(), geographic_file()};
}

bool write_table_set(const std::string& directory, const TableSetFiles& set) {
  const std::string prefix = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  bool ok = write_bytes(prefix + "arbredec.tab", set.tree) &&
            write_bytes(prefix + "diag10cr.tab", set.diagnoses) &&
            write_bytes(prefix + "actecara.tab", set.procedures);
  // Removed even when the set has no geographic table; otherwise one from an earlier call would
  // stay beside the new files.
  std::error_code ignored;
  std::filesystem::remove(prefix + "codegeog.tab", ignored);
  if (ok && !set.geographic.empty()) ok = write_bytes(prefix + "codegeog.tab", set.geographic);
  return ok;
}

std::string demo_tables_directory() {
#ifdef TALVEN_DEMO_TABLES_DIR
  const std::string directory = TALVEN_DEMO_TABLES_DIR;
  for (const char* name : {"arbredec.tab", "diag10cr.tab", "actecara.tab"}) {
    if (!std::filesystem::is_regular_file(directory + "/" + name)) return {};
  }
  return directory;
#else
  return {};
#endif
}

std::vector<std::vector<std::string>> sample_stays() {
  std::vector<std::vector<std::string>> stays;

  test::RumFields surgical;  // CMD 1, two procedures, the classifying one major: 01 021
  surgical.rss = "0000001";
  surgical.procedures = {"A001", "B012"};
  stays.push_back({test::a05_line(surgical)});

  test::RumFields cma;  // CMD 1, a CMA the DP does not exclude: 01 011
  cma.rss = "0000002";
  cma.dp = "A011";
  cma.das = {"E11"};
  stays.push_back({test::a05_line(cma)});

  test::RumFields newborn;  // five days old, 3200 g: 02 031
  newborn.rss = "0000003";
  newborn.birth = "25022020";
  newborn.dp = "P07";
  newborn.weight = "3200";
  stays.push_back({test::a05_line(newborn)});

  test::RumFields female;  // a code usable for sex '2' only, with a DR: 03 061
  female.rss = "0000004";
  female.sex = '2';
  female.dp = "O80";
  female.dr = "C34";
  stays.push_back({test::a05_line(female)});

  test::RumFields seance;  // one seance on one day: 28 003
  seance.rss = "0000005";
  seance.dp = "Z511";
  seance.entry = seance.exit = "10032020";
  seance.seances = "01";
  stays.push_back({test::a05_line(seance)});

  test::RumFields first;  // two units linked by a transfer, CMA among the DAS: 02 041
  first.rss = "0000006";
  first.exit = "03032020";
  first.exit_mode = '6';
  first.destination = '1';
  first.dp = "B20";
  first.das = {"J18"};
  test::RumFields second = first;
  second.unit = "0002";
  second.entry = "03032020";
  second.entry_mode = '6';
  second.provenance = '1';
  second.exit = "08032020";
  second.exit_mode = '8';
  second.destination = ' ';
  second.dp = "J18";
  second.das = {"E11", "N18"};
  stays.push_back({test::a05_line(first), test::a05_line(second)});

  test::RumFields with_dr;  // a DR with a CMA, byte 3 of the DR 2: the error leaf 03 054, code 01
  with_dr.rss = "0000007";
  with_dr.dp = "C34";
  with_dr.dr = "J18";
  with_dr.das = {"K358"};
  stays.push_back({test::a05_line(with_dr)});

  test::RumFields format_97;  // format 97, a score of 7, a refused procedure: 04 075
  format_97.rss = "0000008";
  format_97.dp = "D50";
  format_97.score = "007";
  format_97.procedures = {"C050", "D999"};
  stays.push_back({test::a04_line(format_97)});
  return stays;
}

std::string sample_input() {
  std::string text(sample_header);
  text += "\r\n";
  for (const auto& stay : sample_stays()) {
    for (const auto& line : stay) text += line + "\r\n";
  }
  return text;
}

}  // namespace talven::fuzz
