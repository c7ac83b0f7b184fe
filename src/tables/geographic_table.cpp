/*
 * Turns a postcode into a geographic code through the open table file. The inline geographic_code
 * in the header finds the prefix's entry range, and code_among_entries then scans it for the last
 * two digits and unpacks the match. Reads use the file's bytes in place when they all lie inside
 * it, and read_at otherwise. A failed search yields the fallback code.
 */
#include "tables/geographic_table.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/decimal.h"

namespace talven {

namespace {

using geographic_detail::entries_offset;
using geographic_detail::packed_limit;

// The `size` bytes at `offset` in place in the file, or nullptr when they do not all lie in it.
const uint8_t* bytes_in_place(const ReadOnlyFile& file, uint64_t offset, uint64_t size) {
  return offset + size <= file.size() ? file.bytes().data() + offset : nullptr;
}

// Peels off one mixed-radix digit per place, highest first: 174484 gives 7, 5, 1, 0, 2, so
// "75102". v must be below packed_limit, or the first index runs past its ten-character alphabet.
std::array<char, 5> unpack(uint32_t v) {
  static constexpr std::string_view alphabets[5] = {"0123456789", "0123456789ABCDEFGHJ",
                                                    "0123456789C", "0123456789A",
                                                    "0123456789A"};
  static constexpr uint32_t places[5] = {23958, 1331, 121, 11, 1};
  std::array<char, 5> out{};
  for (std::size_t p = 0; p < 5; ++p) {
    out[p] = alphabets[p][v / places[p]];
    v %= places[p];
  }
  return out;
}

}  // namespace

bool open_geographic_table(GeographicTable& table, std::string_view tables_prefix) {
  // The name is appended with no separator, so a directory prefix must end with its own.
  std::string path(tables_prefix);
  path.append("codegeog.tab");
  return table.file.open(path);
}

std::array<char, 5> fallback_geographic_code(std::string_view postcode) {
  return {char_or_blank(postcode, 0), char_or_blank(postcode, 1), '9', '9', '9'};
}

namespace geographic_detail {

uint16_t read_u16(const ReadOnlyFile& file, uint64_t offset) {
  std::array<uint8_t, 2> bytes{};
  if (const uint8_t* in_place = bytes_in_place(file, offset, bytes.size())) {
    std::copy_n(in_place, bytes.size(), bytes.begin());
  } else {
    file.read_at(offset, bytes);
  }
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::array<char, 5> code_among_entries(const ReadOnlyFile& file, const std::array<char, 5>& code,
                                       uint16_t start, uint16_t end) {
  const std::array<char, 5> fallback{code[0], code[1], '9', '9', '9'};

  // Both characters must be digits, which prefix_index ensures by giving 0 for other codes;
  // "75056" gives key 56.
  const uint8_t key = static_cast<uint8_t>((code[3] - '0') * 10 + (code[4] - '0'));
  // The prefix's entries, in place when they lie in the file; beyond its end they read as 0.
  const uint64_t first = entries_offset + 4 * static_cast<uint64_t>(start);
  // Needs start < end, checked by geographic_code: a negative difference would become a huge
  // unsigned size.
  const uint8_t* entries = bytes_in_place(file, first, 4 * static_cast<uint64_t>(end - start));
  for (uint32_t e = start; e < end; ++e) {
    std::array<uint8_t, 4> entry{};
    if (entries != nullptr) {
      std::copy_n(entries + 4 * static_cast<std::size_t>(e - start), entry.size(), entry.begin());
    } else {
      file.read_at(entries_offset + 4 * static_cast<uint64_t>(e), entry);
    }
    if (entry[0] != key) continue;
    const uint32_t v = static_cast<uint32_t>(entry[1]) << 16 | static_cast<uint32_t>(entry[2]) << 8 |
                       entry[3];
    // The first entry with the key decides; later duplicates are not tried.
    if (v >= packed_limit) return fallback;
    return unpack(v);
  }
  return fallback;
}

}  // namespace geographic_detail

}  // namespace talven
