/*
 * Ties each table kind to its file names and to the functions that turn its text into bytes and
 * back. compile_table splits the text into lines and passes them to the compiler for that kind.
 * dump_table picks the matching dumper and compiles its result again, so text that does not
 * rebuild the same bytes is replaced by a raw listing.
 */
#include "table_texts.h"

#include <array>

#include "container_text.h"

namespace talven::tables_tool {

namespace {

// The build command relies on the three required tables coming first, and the check command on the
// tree preceding the others.
constexpr std::array<TableKindInfo, 4> kinds = {{
    {TableKind::tree, "arbredec.tab", "arbredec.txt", 1, true},
    {TableKind::diagnoses, "diag10cr.tab", "diag10cr.txt", 4, true},
    {TableKind::procedures, "actecara.tab", "actecara.txt", 2, true},
    {TableKind::geographic, "codegeog.tab", "codegeog.txt", 0, false},
}};

// "raw " counts only at the start of the text or right after a newline.
bool is_raw_text(std::string_view text) {
  return text.find("\nraw ") != std::string_view::npos || text.rfind("raw ", 0) == 0;
}

}  // namespace

std::span<const TableKindInfo> table_kinds() { return kinds; }

const TableKindInfo& kind_info(TableKind kind) {
  for (const TableKindInfo& info : kinds)
    if (info.kind == kind) return info;
  return kinds[0];
}

bool compile_table(TableKind kind, std::string_view text, Report& report, std::vector<uint8_t>& bytes) {
  std::vector<SourceLine> lines = split_source(text, report);
  bool built = false;
  switch (kind) {
    case TableKind::tree: built = compile_tree(lines, report, bytes); break;
    case TableKind::diagnoses: built = compile_diagnoses(lines, report, bytes); break;
    case TableKind::procedures: built = compile_procedures(lines, report, bytes); break;
    case TableKind::geographic: built = compile_geographic(lines, report, bytes); break;
  }
  // Malformed lines are reported and left out by split_source, so a compiler may succeed on the
  // rest; the report still makes the table fail.
  return built && !report.has_errors();
}

std::string dump_table(TableKind kind, std::span<const uint8_t> bytes, bool* raw_form) {
  std::string text;
  switch (kind) {
    case TableKind::tree: text = dump_tree(bytes); break;
    case TableKind::diagnoses: text = dump_diagnoses(bytes); break;
    case TableKind::procedures: text = dump_procedures(bytes); break;
    case TableKind::geographic: text = dump_geographic(bytes); break;
  }
  // A dump must build back to the same bytes; should the structured form ever miss, the raw
  // form still does.
  Report report(std::string(kind_info(kind).text_name));
  std::vector<uint8_t> rebuilt;
  if (!compile_table(kind, text, report, rebuilt) ||
      !std::equal(rebuilt.begin(), rebuilt.end(), bytes.begin(), bytes.end()))
    text = raw_text(kind_info(kind).binary_name, "the structured form did not reproduce it", bytes);
  if (raw_form != nullptr) *raw_form = is_raw_text(text);
  return text;
}

}  // namespace talven::tables_tool
