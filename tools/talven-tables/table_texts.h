#pragma once
// One table file as text and back: the compilers read the text of one table, the dumpers write
// one binary table as text that compiles back to the same bytes.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "source_text.h"

namespace talven::tables_tool {

enum class TableKind { tree, diagnoses, procedures, geographic };

struct TableKindInfo {
  TableKind kind;
  std::string_view binary_name;  // e.g. "arbredec.tab"
  std::string_view text_name;    // e.g. "arbredec.txt"
  int block_count;               // 0 for codegeog.tab, which is no container
  bool required;
};

// The four tables, in the order arbredec, diag10cr, actecara, codegeog.
std::span<const TableKindInfo> table_kinds();
const TableKindInfo& kind_info(TableKind kind);

// Compiles the text of one table; false (with every mistake in `report`) on any error.
bool compile_table(TableKind kind, std::string_view text, Report& report, std::vector<uint8_t>& bytes);

// The text of one binary table; compile_table of it gives `bytes` back exactly. `raw_form` is set
// when the file could only be written as raw bytes.
std::string dump_table(TableKind kind, std::span<const uint8_t> bytes, bool* raw_form = nullptr);

// Per-table parts, used by compile_table and dump_table.
bool compile_tree(std::vector<SourceLine>& lines, Report& report, std::vector<uint8_t>& bytes);
bool compile_diagnoses(std::vector<SourceLine>& lines, Report& report, std::vector<uint8_t>& bytes);
bool compile_procedures(std::vector<SourceLine>& lines, Report& report, std::vector<uint8_t>& bytes);
bool compile_geographic(std::vector<SourceLine>& lines, Report& report, std::vector<uint8_t>& bytes);
std::string dump_tree(std::span<const uint8_t> bytes);
std::string dump_diagnoses(std::span<const uint8_t> bytes);
std::string dump_procedures(std::span<const uint8_t> bytes);
std::string dump_geographic(std::span<const uint8_t> bytes);

}  // namespace talven::tables_tool
