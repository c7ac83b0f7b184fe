#pragma once
// actecara.tab: block 1 the code index (one record per index number, first two bytes the
// attribute record number), block 2 the attribute records of length R2.
#include <array>
#include <cstdint>
#include <span>

#include "tables/table_file.h"

namespace talven {

struct ProcedureInfo {
  // Only the first `width` bytes are set and read; the rest is left as it is, so that making
  // the workspace's infos for a stay's codes does not clear 256 bytes each.
  ProcedureInfo() {}

  std::array<uint8_t, 256> attributes;
  uint8_t width = 0;  // R2; 0 when the code has no record

  uint8_t attribute(unsigned i) const { return i < width ? attributes[i] : 0; }
  bool is_classifying() const { return (attribute(0) & 0x80) != 0; }
};

// Fills `info` for a 4-character code; 1 when the code has an index record, else 0 (`info` is
// then left as it was).
int lookup_procedure(const TableFile& procedures, std::span<const char, 4> code,
                     ProcedureInfo& info);

// What a lookup of several codes does with the info of a code that has no index record: leaves
// it as it was, as lookup_procedure does, or sets its width to 0 so that it reads as unknown
// whatever an earlier stay left in it.
enum class WithoutRecord { left_as_it_was, width_zero };

// The same lookup for every code of `codes` into the info of the same index (as many as both
// spans hold), the table's blocks and record lengths being read once for them all.
void lookup_procedures(const TableFile& procedures, std::span<const std::array<char, 4>> codes,
                       std::span<ProcedureInfo> infos,
                       WithoutRecord without_record = WithoutRecord::left_as_it_was);

}  // namespace talven
