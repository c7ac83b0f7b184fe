// Fuzz target: the grouping tables on fuzzed files. The input is a table set (see
// table_input.h), a mutation of a valid one; on half of the inputs the sums and checksums are
// made right again so that the mutation reaches the lookups and the tree. Each input runs the
// checksum check and the opening of the three tables, lookups of a spread of codes in each
// (compared with a plain second reading of the same bytes), geographic codes, and the grouping
// of the sample stays through the stay dispatch (which walks the tree and builds the RSA
// records). Walk failures and table failures are results, not findings; a crash, a hang, a
// lookup that differs from its reading of the file, or a result field that is not all digits is a
// finding.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "run/run_context.h"
#include "run/stay_dispatch.h"
#include "reference_lookups.h"
#include "sample_set.h"
#include "scratch_directory.h"
#include "stay/rum_format.h"
#include "table_input.h"
#include "tables/decision_tree.h"
#include "tables/diagnosis_table.h"
#include "tables/geographic_table.h"
#include "tables/grouping_tables.h"
#include "tables/procedure_table.h"
#include "tables/table_file.h"

namespace {

using namespace talven;

constexpr std::array<const char*, 4> file_names = {"arbredec.tab", "diag10cr.tab", "actecara.tab",
                                                   "codegeog.tab"};

constexpr std::array<const char*, 18> diagnosis_codes = {
    "A00   ", "A01   ", "A011  ", "Z99   ", "K358  ", "K35+8 ", "k358  ", "E11   ", "O80   ",
    "A0+   ", "K35++ ", "K3588+", "@00   ", "[00   ", "      ", "AAA   ", "Z9999 ", "B2 0  "};
constexpr std::array<char, 3> sexes = {'1', '2', ' '};
constexpr std::array<const char*, 11> procedure_codes = {
    "A000", "A001", "a001", "B012", "B12 ", "E050", "Z999", "@999", " 001", "A-01", "Z+99"};
constexpr std::array<uint16_t, 6> matrix_rows = {0, 1, 2, 3, 255, 65535};
constexpr std::array<uint16_t, 7> matrix_columns = {0, 1, 2, 7, 8, 37, 65535};
constexpr std::array<const char*, 16> postcodes = {
    "75012", "75001", "2A004", "2B123", "13001", "13005", "13100", "99999",
    "99000", "00000", "     ", "2a004", "9999A", "30100", "01000", "99998"};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_tables: %s\n", what);
  std::abort();
}

struct TablesSetup {
  std::string directory;  // ends with '/'
  std::vector<std::vector<std::string>> texts;  // the lines the stays view
  std::vector<StayLines> stays;
};

TablesSetup make_setup() {
  TablesSetup setup;
  setup.directory = fuzz::scratch_directory() + "/";
  setenv("TALVEN_NOW", fuzz::sample_now, 1);
  setup.texts = fuzz::sample_stays();
  for (const auto& lines : setup.texts) {
    StayLines stay;
    for (const auto& text : lines) {
      StayLine& slot = stay.slots[static_cast<std::size_t>(stay.count++)];
      slot.text = text;
      slot.format_code = text.compare(9, 3, "A05") == 0 ? 5 : 4;
      slot.layout = read_rum_layout(slot.text);  // as the input stream hands it on
    }
    setup.stays.push_back(std::move(stay));
  }
  return setup;
}

const TablesSetup& setup() {
  static const TablesSetup tables_setup = make_setup();
  return tables_setup;
}

// Lookups of a spread of codes in the open tables, each compared with its plain second reading
// of the same file bytes.
void look_up_codes(const std::array<TableFile, 3>& tables,
                   const std::array<std::span<const uint8_t>, 3>& bytes) {
  const TableFile& tree = tables[0];
  if (tree.is_open) {
    const long count = tree_node_count(tree);
    for (long n : {0L, 1L, count - 1, count, 32767L, -1L}) {
      if (is_admissible_node(tree, n)) (void)read_tree_node(tree, n);
    }
  }
  const TableFile& diagnoses = tables[1];
  if (diagnoses.is_open) {
    DiagnosisInfo info;
    for (const char* code : diagnosis_codes) {
      for (char sex : sexes) {
        lookup_diagnosis(diagnoses, std::span<const char, 6>(code, 6), sex, info);
        const fuzz::ReferenceDiagnosis expected = fuzz::reference_diagnosis(bytes[1], code, sex);
        if (info.width != expected.attributes.size() ||
            !std::equal(expected.attributes.begin(), expected.attributes.end(), info.attributes.begin()) ||
            info.exclusion_column != expected.exclusion_column ||
            info.exclusion_row != expected.exclusion_row) {
          std::fprintf(stderr, "fuzz_tables: diagnosis \"%s\", sex '%c'\n", code, sex);
          fail("a diagnosis lookup differs from its reading of the table");
        }
      }
    }
    for (uint16_t row : matrix_rows) {
      for (uint16_t column : matrix_columns) {
        if (exclusion_bit(diagnoses, row, column) != fuzz::reference_exclusion_bit(bytes[1], row, column)) {
          fail("an exclusion bit differs from its reading of the table");
        }
      }
    }
  }
  const TableFile& procedures = tables[2];
  if (procedures.is_open) {
    for (const char* code : procedure_codes) {
      ProcedureInfo info;
      const int found = lookup_procedure(procedures, std::span<const char, 4>(code, 4), info);
      const fuzz::ReferenceProcedure expected = fuzz::reference_procedure(bytes[2], std::string_view(code, 4));
      if ((found == 1) != expected.found ||
          (expected.found && (info.width != expected.attributes.size() ||
                              !std::equal(expected.attributes.begin(), expected.attributes.end(),
                                          info.attributes.begin())))) {
        std::fprintf(stderr, "fuzz_tables: procedure \"%.4s\"\n", code);
        fail("a procedure lookup differs from its reading of the table");
      }
    }
  }
}

void look_up_places(const GeographicTable& geographic, std::span<const uint8_t> bytes) {
  if (!geographic.is_open()) return;
  for (const char* postcode : postcodes) {
    const std::string_view text(postcode, 5);
    if (geographic_code(geographic, text) != fuzz::reference_geographic_code(bytes, text)) {
      std::fprintf(stderr, "fuzz_tables: postcode \"%s\"\n", postcode);
      fail("a geographic code differs from its reading of the table");
    }
  }
}

bool digits(const char* text, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
  }
  return text[count] == '\0';
}

void group_sample_stays(const TablesSetup& s, std::span<const uint8_t> geographic_bytes) {
  GroupingStayHandler handler;
  RunContext run;
  run.tables_prefix = s.directory;
  run.finess = "123456789";
  open_geographic_table(run.geographic, run.tables_prefix);
  look_up_places(run.geographic, geographic_bytes);
  handler.start_run(run);
  for (const StayLines& stay : s.stays) {
    const int status = handler.handle_stay(stay, run);
    const int code = handler.last_return_code();
    if (status != (code == 9 ? 1 : 0)) fail("the dispatch ended with an unexpected status");
    const GroupingResult& result = handler.last_result();
    // A test-28 node records its p1 as it stands, so a code may reach 255; its field keeps the
    // first two digits.
    if (code < 0 || code > 255 || !digits(result.cmd.data(), 2) || !digits(result.ghm.data(), 3) ||
        !digits(result.return_code.data(), 2)) {
      std::fprintf(stderr, "fuzz_tables: code %d, CMD \"%s\", GHM \"%s\", return code \"%s\"\n",
                   code, result.cmd.data(), result.ghm.data(), result.return_code.data());
      fail("a grouping result outside its digits");
    }
  }
  close_all_tables(handler.context().tables);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const TablesSetup& s = setup();
  fuzz::TableInput input = fuzz::split_table_input(std::span<const uint8_t>(data, size));

  bool must_pass[3] = {false, false, false};
  for (std::size_t k = 0; k < file_names.size(); ++k) {
    const std::string path = s.directory + file_names[k];
    if (!input.files[k]) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
      continue;
    }
    std::vector<uint8_t>& bytes = *input.files[k];
    if (input.repair && k < 3) must_pass[k] = fuzz::repair_table(bytes, fuzz::section_block_counts[k]);
    if (!fuzz::write_scratch_file(path, bytes.data(), bytes.size())) fail("cannot write a table");
  }

  std::array<TableFile, 3> tables;
  for (std::size_t k = 0; k < 3; ++k) {
    const ChecksumStatus checksum = verify_table_checksum(s.directory + file_names[k]);
    const int opened = open_table(tables[k], s.directory, file_names[k], fuzz::section_block_counts[k]);
    if (opened != 0 && opened != 8 && opened != 9) fail("open_table gave an unknown code");
    if ((checksum == ChecksumStatus::not_found) != (opened == 9)) {
      fail("the checksum check and the opening disagree on whether the file exists");
    }
    if (must_pass[k] && (checksum != ChecksumStatus::passed || opened != 0)) {
      fail("a table with right sums and checksum failed its checks");
    }
    if (input.files[k]) {
      const std::span<const uint8_t> file(*input.files[k]);
      if ((checksum == ChecksumStatus::passed) != fuzz::reference_checksum_holds(file)) {
        fail("the checksum check differs from its reading of the table");
      }
      if ((opened == 0) != fuzz::reference_sums_hold(file, fuzz::section_block_counts[k])) {
        fail("the sum check differs from its reading of the table");
      }
    }
  }
  std::array<std::span<const uint8_t>, 3> bytes;
  for (std::size_t k = 0; k < 3; ++k) {
    if (input.files[k]) bytes[k] = *input.files[k];
  }
  look_up_codes(tables, bytes);
  for (TableFile& table : tables) close_table(table);

  group_sample_stays(s, input.files[3] ? std::span<const uint8_t>(*input.files[3])
                                       : std::span<const uint8_t>());
  return 0;
}
