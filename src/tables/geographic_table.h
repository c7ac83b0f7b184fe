#pragma once
// codegeog.tab: a 64-byte header, 1020 16-bit index entries, then 4-byte code entries (a key and
// a 24-bit mixed-radix packed code). Optional: without it every postcode gets the fallback code.
#include <array>
#include <string_view>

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

// The geographic code of a 5-character postcode, read from the open table.
std::array<char, 5> geographic_code(const GeographicTable& table, std::string_view postcode);

}  // namespace talven
