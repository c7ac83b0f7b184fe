#pragma once
// What the text files of the three container tables share: the raw forms, the version and
// header filler, block lines, block tails, named attribute bits; and the way back from bytes.
#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "source_text.h"
#include "tables/table_writer.h"

namespace talven::tables_tool {

struct BlockText {
  std::optional<uint64_t> record_length;
  std::optional<uint64_t> records;
  int line = 0;  // of its "block" line
  std::array<uint8_t, 20> filler0{};
  std::array<uint8_t, 3> filler29{};
  std::vector<uint8_t> tail;
  bool is_raw = false;
  std::vector<uint8_t> raw;
};

struct BitName {
  uint8_t position = 0;
  uint8_t mask = 0;
  int line = 0;
};

struct ContainerText {
  bool whole_raw = false;  // the file is given by "raw" lines
  std::vector<uint8_t> raw;
  std::array<uint8_t, 32> header{};
  std::vector<BlockText> blocks;
  std::map<std::string, BitName, std::less<>> bits;
  std::vector<SourceLine*> content;  // the table's own lines, in file order
};

// Reads the shared lines; lines whose keyword is one of `content_keywords` are left in
// text.content for the table's own pass. `allow_bits` admits "bit" lines.
void read_common_lines(std::vector<SourceLine>& lines, int block_count,
                       std::span<const std::string_view> content_keywords, bool allow_bits,
                       ContainerText& text, Report& report);

// Reports content lines of a block given as "block_bytes"; true when the block is raw.
bool reject_if_raw(const ContainerText& text, int block, const SourceLine& line, Report& report);

// An attribute value of at most `width` bytes: a byte list and/or bit names joined by '+'.
// The result has exactly `width` bytes.
bool get_attributes(const ContainerText& text, SourceLine& line, Report& report,
                    std::string_view field, std::size_t width, std::vector<uint8_t>& out,
                    bool required);

// The file built from the blocks' bytes and record lengths (header, fillers and tails from
// `text`); false, with a message, when the file would not fit 32-bit offsets.
bool assemble_container(const ContainerText& text, std::vector<TableBlock> blocks,
                        std::vector<uint8_t>& file, Report& report);

// Splits `file` into header and blocks when it is exactly what the writer makes of them.
bool read_well_formed(std::span<const uint8_t> file, int block_count, TableImage& image);

// Text writers for dumps.
void write_head(const TableImage& image, std::string& out);
void write_block_line(int n, const TableBlock& block, std::optional<uint64_t> records,
                      std::string& out);
// `prefix` followed by 32 bytes per line.
void write_hex_lines(std::string_view prefix, std::span<const uint8_t> bytes, std::string& out);
// The whole file as "raw" lines, with a comment that says why.
std::string raw_text(std::string_view title, std::string_view reason, std::span<const uint8_t> file);

}  // namespace talven::tables_tool
