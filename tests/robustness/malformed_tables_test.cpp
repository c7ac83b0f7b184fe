// Malformed table sets given to the real executable: each gives its failure message and exit
// status, or puts the stays in the error group with its return code, and never crashes or hangs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sample_set.h"
#include "support/test_files.h"
#include "table_input.h"
#include "tables/table_file.h"
#include "tables/table_writer.h"

namespace talven {
namespace {

using fuzz::TableSetFiles;

// The sample input, grouped against a table set written into tables/.
struct TableRun {
  test::TempDir dir;
  std::string run_dir = dir.file("run");
  std::string tables = dir.file("tables");
  std::string input = dir.file("in.rss");
  std::string output = dir.file("out.rsa");

  TableRun() {
    std::filesystem::create_directory(run_dir);
    std::filesystem::create_directory(tables);
    test::write_file(input, fuzz::sample_input());
  }
  int run() const {
    return test::run_program(TALVEN_EXECUTABLE, {input, output, tables},
                             {"TALVEN_RUN_DIR=" + run_dir, std::string("TALVEN_NOW=") + fuzz::sample_now});
  }
  std::string run_file(const char* name) const { return test::read_file(run_dir + "/" + name); }
  std::string table(const char* name) const { return tables + "/" + name; }
};

// The output's records (every line after the header copy), without their line ends.
std::vector<std::string> records(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t at = output.find("\r\n");
  while (at != std::string::npos) {
    const std::size_t end = output.find("\r\n", at + 2);
    if (end == std::string::npos) break;
    lines.push_back(output.substr(at + 2, end - at - 2));
    at = end;
  }
  return lines;
}

// Makes the trailing checksum right again, and nothing else.
void reseal(std::vector<uint8_t>& file) {
  const auto checksum = table_checksum(std::span<const uint8_t>(file.data(), file.size() - 4));
  std::copy(checksum.begin(), checksum.end(), file.end() - 4);
}

void put_be32(std::vector<uint8_t>& file, std::size_t at, uint32_t value) {
  for (std::size_t k = 0; k < 4; ++k) file[at + k] = static_cast<uint8_t>(value >> (24 - 8 * k));
}

// arbredec.tab made of the given node records, each `record_length` bytes.
std::vector<uint8_t> tree(std::vector<std::vector<uint8_t>> nodes, uint8_t record_length = 6) {
  TableBlock block;
  block.record_length = record_length;
  for (auto& node : nodes) {
    node.resize(record_length == 0 ? 6 : record_length, 0);
    block.bytes.insert(block.bytes.end(), node.begin(), node.end());
  }
  return build_table_file(make_table_image({fuzz::sample_version[0], fuzz::sample_version[1]}, {block}));
}

// Offsets in a table file.
constexpr std::size_t descriptor(int i) { return 32 + 32 * static_cast<std::size_t>(i); }
constexpr std::size_t record_length_at = 20;
constexpr std::size_t size_at = 21;
constexpr std::size_t start_at = 25;

// The index entries of the sample diagnosis table start after its 2600 cumulative counts.
constexpr std::size_t diagnosis_entries = descriptor(4) + 5200;
constexpr int sample_diagnosis_count = 14;

struct Case {
  const char* name;
  std::function<void(TableSetFiles&)> change;
  std::function<void(const TableRun&)> on_disk;  // after the set is written, may be empty
  int status;
  // What the run must have written: rsa.err for a table check failure, talvenp.log for a table
  // failure while grouping (both exact), or the CMD, GHM and return code of every record.
  std::function<std::string(const TableRun&)> errors;  // may be empty
  std::string log;
  std::string grouping;  // 7 characters at position 46 of every record; "any" for no check
};

TEST(MalformedTables, GiveTheirFailureOrTheErrorGroupAndNeverCrash) {
  const auto remove = [](const char* name) {
    return [name](const TableRun& r) { std::filesystem::remove(r.table(name)); };
  };
  const auto crc = [](const char* name, int index) {
    return [name, index](const TableRun& r) {
      return "Probleme de CRC sur table " + r.table(name) + " : " + std::to_string(index) + " \r\n";
    };
  };
  const auto not_found = [](const TableRun&) { return std::string("Tables non trouvees\r\n"); };
  const std::string tables_failure = "Probleme d'ouverture des tables\r\n";
  const auto same = [](TableSetFiles&) {};

  const Case cases[] = {
      // Failures of the checksum check, before any stay is read.
      {"a table missing", same, remove("actecara.tab"), 1, not_found, "", ""},
      {"a table that is a directory", same,
       [](const TableRun& r) {
         std::filesystem::remove(r.table("diag10cr.tab"));
         std::filesystem::create_directory(r.table("diag10cr.tab"));
       },
       1, not_found, "", ""},
      {"a truncated table", [](TableSetFiles& s) { s.diagnoses.resize(s.diagnoses.size() / 2); },
       nullptr, 1, crc("diag10cr.tab", 1), "", ""},
      {"an empty table", [](TableSetFiles& s) { s.tree.clear(); }, nullptr, 1,
       crc("arbredec.tab", 0), "", ""},

      // Sums that do not match (the checksum made right): every stay fails with 08.
      {"a data byte changed",
       [](TableSetFiles& s) {
         s.diagnoses[descriptor(4)] ^= 0x01;
         reseal(s.diagnoses);
       },
       nullptr, 0, nullptr, "", "9091008"},
      {"a header total changed",
       [](TableSetFiles& s) {
         s.tree[31] ^= 0x01;
         reseal(s.tree);
       },
       nullptr, 0, nullptr, "", "9091008"},
      {"a data area that starts beyond the file",
       [](TableSetFiles& s) {
         put_be32(s.procedures, descriptor(0) + start_at, 0xFFFFFF00u);
         reseal(s.procedures);
       },
       nullptr, 0, nullptr, "", "9091008"},
      {"a block size beyond the file",
       [](TableSetFiles& s) {
         put_be32(s.tree, descriptor(0) + size_at, 0xFFFFFFF0u);
         reseal(s.tree);
       },
       nullptr, 0, nullptr, "", "9091008"},

      // Trees the walk cannot finish: every stay fails with 04.
      {"a node leading to itself", [](TableSetFiles& s) { s.tree = tree({{11, 0, 0, 0, 0, 0}}); },
       nullptr, 0, nullptr, "", "9091004"},
      {"a cycle through a jump back",
       [](TableSetFiles& s) { s.tree = tree({{11, 0, 0, 0, 0, 1}, {20, 255, 255, 0, 0, 1}}); },
       nullptr, 0, nullptr, "", "9091004"},
      {"nodes of length 0", [](TableSetFiles& s) { s.tree = tree({{12, 0, 5, 0, 0, 7}}, 0); },
       nullptr, 0, nullptr, "", "9091004"},
      {"a test number beyond the tests", [](TableSetFiles& s) { s.tree = tree({{40, 0, 0, 9, 0, 0}}); },
       nullptr, 0, nullptr, "", "9091004"},
      {"a branch beyond the tree", [](TableSetFiles& s) { s.tree = tree({{11, 0, 0, 0, 0, 7}}); },
       nullptr, 0, nullptr, "", "9091004"},
      {"a branch before the tree",
       [](TableSetFiles& s) { s.tree = tree({{20, 255, 255, 0, 0, 0}}); }, nullptr, 0,
       nullptr, "", "9091004"},
      {"a leaf GHM of four digits",
       [](TableSetFiles& s) { s.tree = tree({{12, 0, 5, 0, 0x03, 0xE8}}); }, nullptr, 0,
       nullptr, "", "9091004"},
      {"a leaf return code of three digits",
       [](TableSetFiles& s) { s.tree = tree({{12, 100, 5, 0, 0, 7}}); }, nullptr, 0,
       nullptr, "", "9091004"},
      {"a grouping error code of three digits keeps the first two of them",
       [](TableSetFiles& s) { s.tree = tree({{28, 100, 0, 0, 0, 1}, {12, 0, 5, 0, 0, 7}}); }, nullptr,
       0, nullptr, "", "0500710"},
      {"nodes shorter than a node record read zeros beyond them",
       [](TableSetFiles& s) { s.tree = tree({{12, 0, 5, 0}}, 4); }, nullptr, 0,
       nullptr, "", "0500000"},

      // Tables that cannot be used while grouping: the run ends on the first stay.
      {"a table of another version",
       [](TableSetFiles& s) {
         s.procedures[9] = '2';
         reseal(s.procedures);
       },
       nullptr, 1, nullptr, tables_failure, ""},
      {"a leaf with return code 9",
       [](TableSetFiles& s) { s.tree = tree({{12, 9, 5, 0, 0, 7}}); }, nullptr, 1,
       nullptr, tables_failure, ""},

      // Lookups that read far outside their blocks: zeros, so every DP is unusable (40).
      {"records named beyond every block",
       [](TableSetFiles& s) {
         for (int e = 0; e < sample_diagnosis_count; ++e) {
           const std::size_t entry = diagnosis_entries + 9 * static_cast<std::size_t>(e);
           s.diagnoses[entry + 2] = s.diagnoses[entry + 3] = 0xFF;  // attribute record
           s.diagnoses[entry + 7] = s.diagnoses[entry + 8] = 0xFF;  // exclusion row
         }
         fuzz::repair_table(s.diagnoses, 4);
         std::fill(s.procedures.begin() + descriptor(2), s.procedures.end(), 0xFF);
         fuzz::repair_table(s.procedures, 2);
       },
       nullptr, 0, nullptr, "", "9090040"},
      {"categories of 65535 entries",
       [](TableSetFiles& s) {
         for (std::size_t k = 0; k < 2600; ++k) {
           s.diagnoses[descriptor(4) + 2 * k] = s.diagnoses[descriptor(4) + 2 * k + 1] =
               k % 2 == 0 ? 0x00 : 0xFF;
         }
         fuzz::repair_table(s.diagnoses, 4);
       },
       nullptr, 0, nullptr, "", "any"},
      {"attribute records of 255 bytes",
       [](TableSetFiles& s) {
         s.diagnoses[descriptor(1) + record_length_at] = 255;
         s.procedures[descriptor(1) + record_length_at] = 255;
         s.tree[descriptor(0) + record_length_at] = 255;
         reseal(s.diagnoses);
         reseal(s.procedures);
         reseal(s.tree);
       },
       nullptr, 0, nullptr, "", "any"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableRun r;
    TableSetFiles set = fuzz::sample_table_set();
    c.change(set);
    ASSERT_TRUE(fuzz::write_table_set(r.tables, set));
    if (c.on_disk) c.on_disk(r);

    EXPECT_EQ(r.run(), c.status);
    if (c.errors) {
      EXPECT_EQ(r.run_file("rsa.err"), c.errors(r));
      EXPECT_EQ(r.run_file("talvenp.log"), "");
      continue;
    }
    const std::string output = test::read_file(r.output);
    if (!c.log.empty()) {
      EXPECT_EQ(r.run_file("talvenp.log"), c.log);
      EXPECT_EQ(r.run_file("rsa.res"), "");
      EXPECT_EQ(output, std::string(fuzz::sample_header) + "\r\n");
      continue;
    }
    const std::vector<std::string> written = records(output);
    EXPECT_EQ(written.size(), fuzz::sample_stays().size());
    if (c.grouping != "any") {
      for (const std::string& record : written) {
        EXPECT_EQ(record.substr(46, 7), c.grouping) << record.substr(0, 7);
      }
    }
    EXPECT_NE(r.run_file("rsa.res"), "");
  }
}

}  // namespace
}  // namespace talven
