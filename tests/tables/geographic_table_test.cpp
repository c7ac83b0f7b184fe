#include "tables/geographic_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "table_fixture.h"

namespace talven {
namespace {

struct GeoEntry {
  uint8_t key;
  uint32_t packed;
};

// codegeog.tab with the entries of each prefix index m (1 to 1019), in the order given.
std::vector<uint8_t> geographic_file(const std::map<int, std::vector<GeoEntry>>& prefixes) {
  std::vector<uint8_t> file(64, 'h');
  std::vector<uint8_t> entries;
  uint16_t count = 0;
  file.resize(64 + 2 * 1020, 0);
  for (int m = 1; m < 1020; ++m) {
    auto it = prefixes.find(m);
    if (it != prefixes.end()) {
      for (const GeoEntry& e : it->second) {
        entries.push_back(e.key);
        entries.push_back(static_cast<uint8_t>(e.packed >> 16));
        entries.push_back(static_cast<uint8_t>(e.packed >> 8));
        entries.push_back(static_cast<uint8_t>(e.packed));
        ++count;
      }
    }
    test::put_be16(file, 64 + 2 * static_cast<std::size_t>(m), count);
  }
  file.insert(file.end(), entries.begin(), entries.end());
  return file;
}

std::string code_of(const GeographicTable& table, std::string_view postcode) {
  auto code = geographic_code(table, postcode);
  return std::string(code.begin(), code.end());
}

constexpr uint32_t pack(int d0, int d1, int d2, int d3, int d4) {
  return static_cast<uint32_t>(d0 * 23958 + d1 * 1331 + d2 * 121 + d3 * 11 + d4);
}

TEST(GeographicTable, LookupsOfPostcodes) {
  test::TempDir dir;
  test::write_file(dir.file("codegeog.tab"),
                   geographic_file({
                       {300, {{4, pack(2, 10, 0, 0, 4)}}},                        // 2A004
                       {321, {{0, pack(3, 0, 1, 0, 0)}}},                         // 30100
                       {320, {{7, 61599}, {7, pack(1, 1, 1, 1, 1)}}},             // 30007 twice
                       {311, {{5, pack(9, 17, 10, 10, 10)}, {6, 239580}}},        // 2B1xx
                       {10, {{1, pack(0, 1, 0, 0, 0)}, {2, 239579}, {3, 0xFFFFFF}}},  // 010xx
                       {1019, {{98, pack(9, 9, 9, 9, 8)}}},                       // 99998
                   }));
  GeographicTable table;
  ASSERT_TRUE(open_geographic_table(table, dir.path() + "/"));
  ASSERT_TRUE(table.is_open());

  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"2A004", "2A004"},  // m 300, key 4
      {"30100", "30100"},  // m 301 + 20
      {"30007", "2A30A"},  // 61599; the first entry of a repeated key wins
      {"2B105", "9HCAA"},  // the highest digit of every position
      {"2B106", "2B999"},  // packed value 239580 is not a code
      {"01002", "9HCAA"},  // 239579, the last valid packed value
      {"01003", "01999"},
      {"01001", "01000"},
      {"01004", "01999"},  // no entry with the key
      {"12345", "12999"},  // a prefix without entries
      {"99999", "99999"},  // given back as they are, never looked up
      {"99000", "99000"},
      {"99998", "99998"},  // the last prefix, m 1019
      {"00012", "00999"},  // m 0 has no place in the index
      {"2a004", "2a999"},  // lower case is not Corsica
      {"2A04 ", "2A999"},
      {"     ", "  999"},
      {"AB123", "AB999"},
      {" 1234", " 1999"},
      {"+1234", "+1999"},
      {"12:45", "12999"},  // the characters just past '9' and before '0' are not digits
      {"1234:", "12999"},
      {"/2345", "/2999"},
      {"3010", "30999"},   // a short postcode reads blanks
      {"", "  999"},
  };
  for (auto [postcode, expected] : cases) EXPECT_EQ(code_of(table, postcode), expected) << postcode;
}

TEST(GeographicTable, AbsentOrDamagedTables) {
  test::TempDir dir;
  GeographicTable table;
  EXPECT_FALSE(open_geographic_table(table, dir.path() + "/"));
  EXPECT_FALSE(table.is_open());
  EXPECT_EQ(code_of(table, "75012"), "75999");
  EXPECT_EQ(code_of(table, "99000"), "99000");
  auto fallback = fallback_geographic_code("75012");
  EXPECT_EQ(std::string(fallback.begin(), fallback.end()), "75999");

  std::filesystem::create_directory(dir.file("codegeog.tab"));
  EXPECT_FALSE(open_geographic_table(table, dir.path() + "/"));

  // An index that points beyond the file reads zero entries: key 0 then matches "00000".
  std::vector<uint8_t> file(64 + 2 * 1020, 0);
  test::put_be16(file, 64 + 2 * 75, 60000);
  test::put_be16(file, 64 + 2 * 76, 60001);
  test::put_be16(file, 64 + 2 * 77, 1);  // counts out of order: no entry
  test::TempDir other;
  test::write_file(other.file("codegeog.tab"), file);
  ASSERT_TRUE(open_geographic_table(table, other.path() + "/"));
  EXPECT_EQ(code_of(table, "07600"), "00000");
  EXPECT_EQ(code_of(table, "07601"), "07999");
  EXPECT_EQ(code_of(table, "07700"), "07999");
}

}  // namespace
}  // namespace talven
