#pragma once
// Plain second readings of the table lookups and integrity checks, written straight from the file layouts and kept
// apart from the grouper's own code: the tables target compares the two on every fuzzed table,
// so that a lookup that gives another answer than its layout calls for is a finding too.
//
// They read the raw bytes of a table file (every byte beyond its end reads as 0) and take the
// descriptors from the file itself, as an opened table holds them.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace talven::fuzz {

struct ReferenceDiagnosis {
  std::vector<uint8_t> attributes;  // H bytes
  uint16_t exclusion_column = 0;
  uint16_t exclusion_row = 0;
};

ReferenceDiagnosis reference_diagnosis(std::span<const uint8_t> file, std::string_view code,
                                       char sex);
bool reference_exclusion_bit(std::span<const uint8_t> file, uint16_t row, uint16_t column);

// `found` is false when the code has no record (its attributes are then empty).
struct ReferenceProcedure {
  bool found = false;
  std::vector<uint8_t> attributes;  // R2 bytes
};
ReferenceProcedure reference_procedure(std::span<const uint8_t> file, std::string_view code);

std::array<char, 5> reference_geographic_code(std::span<const uint8_t> file,
                                              std::string_view postcode);

// The two integrity checks of a container table with `block_count` descriptors.
bool reference_checksum_holds(std::span<const uint8_t> file);
bool reference_sums_hold(std::span<const uint8_t> file, int block_count);

}  // namespace talven::fuzz
