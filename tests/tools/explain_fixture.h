#pragma once
// What the tests of talven-explain share: RUM lines of format 97, a small table set whose tree
// has a known path for each kind of stay, and runs of the tool and of talven on an input.
#include <string>
#include <string_view>
#include <vector>

#include "explain_json.h"
#include "support/stay_builder.h"
#include "stay/line_layout.h"
#include "stay/rum_record.h"
#include "support/test_files.h"

namespace talven::test {

inline constexpr const char* explain_now = "2024-06-01 10:00";
inline constexpr std::string_view explain_header = "HEADER...042..0102202431122024";

// Where a RUM field lies in an "A04" line of a04_line(): a format-97 line holds its record's
// fields at the record's offsets, moved past the prefix zone by the tag's layout.
constexpr std::size_t a04_at(RumField field) { return layout_a04.at(field.offset); }
inline constexpr std::size_t birth_at = a04_at(rum_field::birth_date);
inline constexpr std::size_t entry_at = a04_at(rum_field::entry_date);
inline constexpr std::size_t postcode_at = a04_at(rum_field::postcode);
inline constexpr std::size_t x_flag_at = a04_at(rum_field::x_flag);
static_assert(birth_at == 35 && entry_at == 48 && x_flag_at == 69 && postcode_at == 70);

// `line` with `text` written over it from `position`.
inline std::string with(std::string line, std::size_t position, std::string_view text) {
  line.replace(position, text.size(), text);
  return line;
}

// Lines 1 to 32 of an input that exercises the input stream: a clean stay (RSS 0000011); a line
// (0000012) dropped with the line of unknown tag after it; a line too short (0000013); a line
// one character too long for its counts (0000014); 26 lines of one RSS (0000015); a B line
// (0000016).
std::vector<std::string> stream_lines();

// The header line, then the lines, each ended by CR+LF.
std::string input_text(const std::vector<std::string>& lines);

// The three tables, version "11". Diagnoses (all usable): A01, B01 and Z01 with attribute byte
// 0 = 0, F01 with 1, G01 with 2. Procedures: P001 classifying, P002 not. The tree:
//   node 0: test 0 on byte 0 of the DP, p3 2: 0 -> node 1, 1 -> node 2, 2 -> node 3
//   node 1: test 2, a procedure with bit 0x80 of byte 0 (p3 1): 0 -> leaf 4, 1 -> leaf 5
//   node 2: test 3 with p2 5: gives 9999, above p3, a walk failure
//   node 3: test 28 recording grouping error 12, then leaf 6
//   leaf 4: CMD 05, GHM 150; leaf 5: CMD 06, GHM 210; leaf 6: CMD 05, GHM 151
void write_explain_tables(const std::string& directory);

struct ToolRun {
  int status = 0;
  std::string out;
  std::string err;
  // Every line of `out` read as JSON.
  std::vector<Json> stays() const;
};

// Runs the tool in this process with TALVEN_NOW fixed.
ToolRun run_tool(const std::vector<std::string>& arguments);

// Runs the talven executable on `input` with its run files in `run_directory`; gives the bytes
// of the output file it writes.
std::string run_talven_program(const std::string& input, const std::string& tables,
                               const std::string& run_directory, const std::string& output);

// The generator's arguments for `stays` stays of seed `seed` written to `output`, with the code
// list of the demo table set (bench/extract-codes, written to `codes`) where a POSIX shell can
// extract it, so that the demo tables know the codes; else with the generator's own codes.
std::vector<std::string> generator_arguments(int stays, int seed, const std::string& codes,
                                             const std::string& output);

// A directory with the tables written in tables/, and an input file.
struct ExplainFiles {
  TempDir dir;
  std::string tables = dir.file("tables");
  std::string input = dir.file("in.rss");

  ExplainFiles();
  explicit ExplainFiles(const std::vector<std::string>& lines);
  void write_input(const std::vector<std::string>& lines) const;
};

}  // namespace talven::test
