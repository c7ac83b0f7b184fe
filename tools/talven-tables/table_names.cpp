/*
 * Turns the names of attribute bits and tree nodes into the lines of a small text file and back
 * into maps. Writing walks the ordered maps, so equal names give the same text. Reading cuts the
 * text into lines and takes words off the front of each, passing over a line whose numbers or name
 * do not parse. Loading reads the file from a tables directory and hands its text to the reader; a
 * lookup then finds a name by its byte and mask.
 */
#include "table_names.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace talven {
namespace {

void write_bits(std::string& out, std::string_view keyword,
                const std::map<std::pair<unsigned, unsigned>, std::string>& bits) {
  for (const auto& [key, name] : bits) {
    out += keyword;
    out += ' ' + std::to_string(key.first) + ' ' + std::to_string(key.second) + ' ' + name + '\n';
  }
}

// The next word of `line` (blanks skipped), removed from it.
std::string_view next_word(std::string_view& line) {
  std::size_t begin = line.find_first_not_of(" \t");
  if (begin == std::string_view::npos) begin = line.size();
  std::size_t end = line.find_first_of(" \t", begin);
  if (end == std::string_view::npos) end = line.size();
  const std::string_view word = line.substr(begin, end - begin);
  line.remove_prefix(end);
  return word;
}

// The whole word must be a decimal number that is not negative: "12" gives 12, while "12x" stops
// before its end and "-3" falls below zero, so both give nullopt, as does an empty word.
std::optional<long> number(std::string_view word) {
  long value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

std::string write_table_names(const TableNames& names) {
  std::string out =
      "# Names of the table set's attribute bits and comments of its tree nodes, from its text\n"
      "# source. Written by talven-tables build; the grouper does not read this file.\n";
  write_bits(out, "diagnosis_bit", names.diagnosis_bits);
  write_bits(out, "procedure_bit", names.procedure_bits);
  for (const auto& [node, text] : names.nodes) out += "node " + std::to_string(node) + ' ' + text + '\n';
  return out;
}

TableNames read_table_names(std::string_view text) {
  TableNames names;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline `end` is npos, so the rest of the text is removed at once and the
    // loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Otherwise a node's text from a CR+LF file would end in a carriage return.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view keyword = next_word(line);
    if (keyword == "node") {
      const std::optional<long> node = number(next_word(line));
      // The text keeps its inner blanks: "node 7  two words" stores "two words" under 7.
      const std::size_t begin = line.find_first_not_of(" \t");
      if (node && begin != std::string_view::npos) names.nodes[*node] = std::string(line.substr(begin));
    } else if (keyword == "diagnosis_bit" || keyword == "procedure_bit") {
      const std::optional<long> byte = number(next_word(line));
      const std::optional<long> mask = number(next_word(line));
      const std::string_view name = next_word(line);
      if (!byte || !mask || name.empty()) continue;
      auto& bits = keyword == "diagnosis_bit" ? names.diagnosis_bits : names.procedure_bits;
      bits[{static_cast<unsigned>(*byte), static_cast<unsigned>(*mask)}] = std::string(name);
    }
  }
  return names;
}

std::optional<TableNames> load_table_names(const std::string& tables_directory) {
  std::ifstream in(std::filesystem::path(tables_directory.empty() ? "." : tables_directory) /
                       std::string(table_names_file),
                   std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return read_table_names(text);
}

const std::string* bit_name(const std::map<std::pair<unsigned, unsigned>, std::string>& bits,
                            unsigned byte, unsigned mask) {
  const auto it = bits.find({byte, mask});
  return it == bits.end() ? nullptr : &it->second;
}

}  // namespace talven
