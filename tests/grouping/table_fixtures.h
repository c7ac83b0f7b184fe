#pragma once
// Small grouping tables built by the tests: a decision tree assembled from a list of nodes, a
// diagnosis table holding a few codes and an exclusion matrix, a procedure table holding a few
// codes. Each helper gives the bytes of a complete, verified table file.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace talven::test {

struct NodeRecord {
  uint8_t test = 12;
  uint8_t p1 = 0;
  uint8_t p2 = 0;
  uint8_t p3 = 0;
  uint16_t child_base = 0;
};

// A leaf: CMD `cmd`, GHM `ghm`, return code `return_code`.
NodeRecord leaf(int cmd, int ghm, int return_code = 0);
// A test node.
NodeRecord test_node(int test, int p1, int p2, int p3, int child_base);

// arbredec.tab: the nodes back to back, each `record_length` bytes (its first 6 bytes the node,
// the rest zero).
std::vector<uint8_t> tree_table(const std::vector<NodeRecord>& nodes,
                                std::array<char, 2> version = {'1', '1'},
                                uint8_t record_length = 6);

struct DiagnosisEntry {
  std::string code;               // up to 6 characters
  std::vector<uint8_t> attributes;  // the same half for both sexes
  uint16_t exclusion_column = 0;
  uint16_t exclusion_row = 0;
};

// diag10cr.tab with attribute width `width` and the given exclusion matrix rows (each
// `row_length` bytes, padded with zeros).
std::vector<uint8_t> diagnosis_table(const std::vector<DiagnosisEntry>& codes, uint8_t width = 8,
                                     const std::vector<std::vector<uint8_t>>& matrix_rows = {},
                                     uint8_t row_length = 8,
                                     std::array<char, 2> version = {'1', '1'});

struct ProcedureEntry {
  std::string code;                 // a letter and three digits
  std::vector<uint8_t> attributes;  // record of width 20
};

// actecara.tab with index records of 2 bytes and attribute records of 20 bytes.
std::vector<uint8_t> procedure_table(const std::vector<ProcedureEntry>& codes,
                                     std::array<char, 2> version = {'1', '1'});

// Attribute bytes with byte 5 = 0x01: a diagnosis the controls accept as usable.
std::vector<uint8_t> usable_diagnosis(std::vector<uint8_t> bytes = {});
// Attribute bytes with byte 16 = 0x01: a procedure the controls accept as usable.
std::vector<uint8_t> usable_procedure(std::vector<uint8_t> bytes = {});

}  // namespace talven::test
