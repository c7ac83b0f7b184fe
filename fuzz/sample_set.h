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

#include "support/stay_builder.h"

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

inline constexpr std::string_view sample_header = "123456789001  0101202031122020";
// The processing date the samples are meant for (their dates lie before it).
inline constexpr const char* sample_now = "2024-12-21 14:05";

// A few clean stays (lines as the input stream hands them over, built with test::RumFields)
// that reach different leaves of the sample tree: surgical, CMA, newborn, female, séance, two
// units, format 97.
std::vector<std::vector<std::string>> sample_stays();

// A whole input file: the header line and the sample stays, every line ended by CR+LF.
std::string sample_input();

}  // namespace talven::fuzz
