#pragma once
// A small, valid table set and a few clean stays, for the fuzz targets and the robustness tests.
//
// The tree has 64 nodes and reaches most node tests; the diagnosis table holds codes of four
// CMD with usable, refused and sex-specific codes, CMA codes and an exclusion matrix; the
// procedure table holds classifying and plain codes; the geographic table lists a few prefixes.
//
// Diagnosis attribute bytes (width 8): 0 the CMD number, 1 flags (0x01 chronic), 2 CMA (0x01),
// 3 a small value the DR tests branch on, 5 the usable (0x01) and refusal (0x02) bits.
// Procedure attribute bytes (width 20): 0 the classifying flag (0x80), 1 flags (0x01 major,
// 0x02 minor), 16 the usable (0x01) and refusal (0x02) bits.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talven::fuzz {

struct TableSetFiles {
  std::vector<uint8_t> tree;        // arbredec.tab
  std::vector<uint8_t> diagnoses;   // diag10cr.tab
  std::vector<uint8_t> procedures;  // actecara.tab
  std::vector<uint8_t> geographic;  // codegeog.tab; not written when empty
};

inline constexpr char sample_version[2] = {'1', '1'};

TableSetFiles sample_table_set();

// Writes the files of `set` into `directory` (which must exist); false when one cannot be
// written. Each file is written as a new file, so a table still mapped elsewhere keeps its bytes.
bool write_table_set(const std::string& directory, const TableSetFiles& set);

// The directory of the demo table set compiled by the build, when it holds the three grouping
// tables; otherwise empty.
std::string demo_tables_directory();

// Fields of one RUM of format 2000 (A05) or format 97 (A04).
struct RumFields {
  std::string finess = "123456789";
  std::string rss = "0000001";
  std::string birth = "01011970";
  char sex = '1';
  std::string unit = "0001";
  std::string entry = "01032020";
  char entry_mode = '8';
  char provenance = ' ';
  std::string exit = "05032020";
  char exit_mode = '8';
  char destination = ' ';
  std::string postcode = "75012";
  std::string weight = "    ";
  std::string seances = "00";
  std::string dp = "A01";
  std::string dr;  // format 2000 only
  std::string score = "000";
  char x_flag = ' ';  // format 97 only
  std::vector<std::string> das;
  std::vector<std::string> procedures;
};

std::string a05_line(const RumFields& rum);
std::string a04_line(const RumFields& rum);
// A B line: the clinic's 9 characters of grouping, "B05" or "B04", then the A-shaped line.
std::string b_line(std::string_view clinic, const std::string& a_line);

inline constexpr std::string_view sample_header = "123456789001  0101202031122020";
// The processing date the samples are meant for (their dates lie before it).
inline constexpr const char* sample_now = "2024-12-21 14:05";

// A few clean stays (lines as the input stream hands them over) that reach different leaves of
// the sample tree: surgical, CMA, newborn, female, séance, two units, format 97.
std::vector<std::vector<std::string>> sample_stays();

// A whole input file: the header line and the sample stays, every line ended by CR+LF.
std::string sample_input();

}  // namespace talven::fuzz
