#pragma once
// codegeog.tab: a 64-byte header, 1020 16-bit index entries, then 4-byte code entries (a key and
// a 24-bit mixed-radix packed code). Optional: without it every postcode gets the fallback code.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/bytes.h"
#include "base/decimal.h"
#include "platform/read_only_file.h"

namespace talven {

struct GeographicTable {
  ReadOnlyFile file;
  bool is_open() const { return file.is_open(); }
};

// Opens `tables_prefix` + "codegeog.tab"; false (table absent for the run) when it cannot be.
bool open_geographic_table(GeographicTable& table, std::string_view tables_prefix);

// The first two characters of the postcode followed by "999".
std::array<char, 5> fallback_geographic_code(std::string_view postcode);

namespace geographic_detail {

inline constexpr uint64_t index_offset = 64;
inline constexpr uint64_t entries_offset = 2104;  // after the header and the 1020 index entries
inline constexpr long highest_prefix = 1019;
inline constexpr uint32_t packed_limit = 10 * 23958;  // a first digit of 10 or more is not a code

// The prefix index of a postcode of five digits or "2A"/"2B" and three digits; 0 for any other.
inline long prefix_index(const std::array<char, 5>& code) {
  if (all_digits<5>(code.data())) {
    // Five digits: the number that the first three read as, computed directly.
    long m = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    if (code[0] >= '3') m += 20;  // the first two characters are "30" or above
    return m;
  }
  if (code[0] == '2' && (code[1] == 'A' || code[1] == 'B') && all_digits<3>(code.data() + 2)) {
    return (code[1] == 'A' ? 300 : 310) + (code[2] - '0');
  }
  return 0;
}

// The big-endian 16-bit number at `offset`; bytes beyond the end of the file read as 0.
uint16_t read_u16(const ReadOnlyFile& file, uint64_t offset);

// The code of `code` found among the prefix's entries `start` to `end` - 1, or its fallback
// (its first two characters and "999") when none has its key or the one found is not a code.
std::array<char, 5> code_among_entries(const ReadOnlyFile& file, const std::array<char, 5>& code,
                                       uint16_t start, uint16_t end);

}  // namespace geographic_detail

// The geographic code of a 5-character postcode, read from the open table. The steps up to the
// prefix's range of entries are defined here, as the record of every stay takes them and most
// prefixes have no entries.
inline std::array<char, 5> geographic_code(const GeographicTable& table,
                                           std::string_view postcode) {
  using namespace geographic_detail;
  std::array<char, 5> code;
  if (postcode.size() >= code.size()) {
    std::copy_n(postcode.begin(), code.size(), code.begin());
  } else {
    copy_field(postcode, 0, code);
  }
  const std::string_view text(code.data(), code.size());
  if (text == "99999" || text == "99000") return code;
  const std::array<char, 5> fallback{code[0], code[1], '9', '9', '9'};

  const long m = prefix_index(code);
  if (m < 1 || m > highest_prefix) return fallback;
  const uint64_t at = index_offset + 2 * static_cast<uint64_t>(m - 1);
  const ReadOnlyFile& file = table.file;
  uint16_t start = 0;
  uint16_t end = 0;
  if (at + 4 <= file.size()) {
    const uint8_t* in_place = file.bytes().data() + at;
    start = static_cast<uint16_t>(in_place[0] << 8 | in_place[1]);
    end = static_cast<uint16_t>(in_place[2] << 8 | in_place[3]);
  } else {
    start = read_u16(file, at);
    end = read_u16(file, at + 2);
  }
  if (end <= start) return fallback;
  return code_among_entries(file, code, start, end);
}

}  // namespace talven
