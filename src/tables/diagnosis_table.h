#pragma once
// diag10cr.tab: block 1 the code index (2600 cumulative counts, then 9-byte entries), block 2 the
// attribute records (two halves of H bytes: sex other than '2', sex '2'), block 3 carried only
// through the sum check, block 4 the CMA exclusion matrix.
#include <array>
#include <cstdint>
#include <span>

#include "tables/table_file.h"

namespace talven {

struct DiagnosisInfo {
  // Only the first `width` bytes are set and read (the record's half); the rest is left as it
  // is, so that making the workspace's infos for a stay's codes does not clear 128 bytes each.
  DiagnosisInfo() {}

  std::array<uint8_t, 128> attributes;
  uint8_t width = 0;  // H, the attribute size of the table
  uint16_t exclusion_column = 0;
  uint16_t exclusion_row = 0;

  // Attribute byte `i`; a byte at or beyond the record's width reads as 0.
  uint8_t attribute(unsigned i) const { return i < width ? attributes[i] : 0; }
  bool is_known() const;  // some attribute byte is not 0
};

// Fills `info` for a 6-character code and the sex of the stay's first RUM. Never fails: a code
// the index does not hold takes attribute record 0, column 0 and row 0.
void lookup_diagnosis(const TableFile& diagnoses, std::span<const char, 6> code, char sex,
                      DiagnosisInfo& info);

// The same lookup for every code of `codes` into the info of the same index (as many as both
// spans hold), the table's blocks and widths being read once for them all.
void lookup_diagnoses(const TableFile& diagnoses, std::span<const std::array<char, 6>> codes,
                      char sex, std::span<DiagnosisInfo> infos);

// Column `column` of row `row` of the CMA exclusion matrix.
bool exclusion_bit(const TableFile& diagnoses, uint16_t row, uint16_t column);

}  // namespace talven
