// codegeog.tab as text: one "geo" line per code entry, grouped by index place in the file.
#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "container_text.h"
#include "table_texts.h"
#include "tables/table_file.h"

namespace talven::tables_tool {

namespace {

// The 64 header bytes come first, then 1020 big-endian 16-bit counts, then the entries of four
// bytes each. Anything after the last entry is kept as the file tail.
constexpr std::size_t header_size = 64;
// One count for each place from 0 to 1019. The highest place belongs to the prefix 999, which
// place_of moves up by 20.
constexpr std::size_t index_entries = 1020;
constexpr std::size_t entries_offset = header_size + 2 * index_entries;  // 2104
// One more than the highest packed value that unpack_code can spell: 10 first characters times
// 23958.
constexpr uint32_t packed_limit = 239580;
// The characters allowed at each of the five positions. A character's place in its string is its
// digit value, so 'C' counts 10 at the third position and 'A' counts 10 at the second, fourth and
// fifth.
constexpr std::array<std::string_view, 5> alphabets = {"0123456789", "0123456789ABCDEFGH", "0123456789C",
                                                       "0123456789A", "0123456789A"};
// The weight of each position is the product of the alphabet sizes after it: 11, 11 * 11 = 121, 11
// * 121 = 1331 and 18 * 1331 = 23958. A change to an alphabet's length must be carried into these
// weights and packed_limit.
constexpr std::array<uint32_t, 5> places = {23958, 1331, 121, 11, 1};

// One entry as stored under its index place: the key in one byte and the packed code in the low 24
// bits.
struct GeoEntry {
  uint8_t key = 0;
  uint32_t packed = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The index place (1 to 1019) of the first three characters of a postcode; 0 when it has none.
int place_of(std::string_view prefix) {
  if (prefix.size() != 3 || !is_digit(prefix[2])) return 0;
  // 2A0 to 2A9 take the places 300 to 309, and 2B0 to 2B9 take 310 to 319.
  if (prefix[0] == '2' && (prefix[1] == 'A' || prefix[1] == 'B'))
    return (prefix[1] == 'A' ? 300 : 310) + (prefix[2] - '0');
  if (!is_digit(prefix[0]) || !is_digit(prefix[1])) return 0;
  int n = (prefix[0] - '0') * 100 + (prefix[1] - '0') * 10 + (prefix[2] - '0');
  // Prefixes from 300 up move by 20 to leave room for 2A and 2B, so 750 becomes place 770. The
  // prefix 000 gives 0 and so counts as having no place.
  if (prefix[0] >= '3') n += 20;
  return n;
}

// The inverse of place_of for the places 1 to 1019: 299 gives "299", 304 gives "2A4" and 770 gives
// "750".
std::string prefix_of(int place) {
  auto three = [](int n) { return std::string(1, static_cast<char>('0' + n / 100)) + static_cast<char>('0' + n / 10 % 10) + static_cast<char>('0' + n % 10); };
  if (place < 300) return three(place);
  if (place < 310) return "2A" + std::string(1, static_cast<char>('0' + place - 300));
  if (place < 320) return "2B" + std::string(1, static_cast<char>('0' + place - 310));
  return three(place - 20);
}

// Sums digit value times weight, so "01001" gives 1 * 1331 + 1 = 1332. An empty result means
// success; after an error text, packed may hold a partial sum and must not be used.
std::string pack_code(std::string_view code, uint32_t& packed) {
  if (code.size() != 5) return "a geographic code has 5 characters, not " + std::to_string(code.size());
  packed = 0;
  for (std::size_t p = 0; p < 5; ++p) {
    std::size_t digit = alphabets[p].find(code[p]);
    if (digit == std::string_view::npos)
      return "character " + std::to_string(p + 1) + " of a geographic code is one of " + std::string(alphabets[p]) +
             ", not '" + std::string(1, code[p]) + "'";
    packed += static_cast<uint32_t>(digit) * places[p];
  }
  return {};
}

// Undoes pack_code by dividing by each weight and going on with the remainder. The value must be
// below packed_limit, or the first quotient would reach past the ten characters of the first
// alphabet.
std::string unpack_code(uint32_t v) {
  std::string out;
  for (std::size_t p = 0; p < 5; ++p) {
    out += alphabets[p][v / places[p]];
    v %= places[p];
  }
  return out;
}

// Reads line.args[0] without a test, so check_args must have accepted the line first. Repeated
// lines append in source order, and a bad one adds nothing.
void append_hex(const SourceLine& line, Report& report, std::vector<uint8_t>& out) {
  std::string error;
  auto bytes = parse_hex(line.args[0], error);
  if (!bytes)
    report.error(line.number, error);
  else
    out.insert(out.end(), bytes->begin(), bytes->end());
}

}  // namespace

// Collects and checks all lines first and lays out the file only when the report holds no errors,
// so one run can show many mistakes. Entries may come in any order of places, but those of one
// place keep their source order.
bool compile_geographic(std::vector<SourceLine>& lines, Report& report, std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> raw, tail;
  std::array<uint8_t, header_size> header{};
  int raw_line = 0, other_line = 0, header_line = 0;
  // The sorted map yields the places in index order, which the entry loop at the end relies on.
  std::map<int, std::vector<GeoEntry>> places_entries;
  // The source line that first gave each pair of place and key, for the messages about duplicates.
  std::map<std::pair<int, int>, int> first_line;
  std::size_t total = 0;

  for (SourceLine& line : lines) {
    const std::string& k = line.keyword;
    // Only remembered here, because a 'raw' line may still follow. The clash is reported after the
    // loop.
    if (k != "raw" && !other_line) other_line = line.number;
    if (k == "raw") {
      raw_line = raw_line ? raw_line : line.number;
      if (check_args(line, report, 1, 1)) append_hex(line, report, raw);
    } else if (k == "header") {
      if (header_line) report.error(line.number, "'header' is already given on line " + std::to_string(header_line));
      header_line = line.number;
      check_args(line, report, 0, 0);
      std::vector<uint8_t> filler;
      // A shorter filler leaves the rest of the header zero, which is why dump_geographic can drop
      // trailing zeros.
      if (get_bytes(line, report, "filler0", header_size, filler)) std::copy(filler.begin(), filler.end(), header.begin());
    } else if (k == "file_tail") {
      if (check_args(line, report, 1, 1)) append_hex(line, report, tail);
    } else if (k == "geo") {
      if (!check_args(line, report, 1, 1)) {
        reject_unused_fields(line, report);
        continue;
      }
      const std::string& postcode = line.args[0];
      GeoEntry entry;
      int place = 0;
      bool good = true;
      uint64_t value = 0;
      const bool has_key = has_field(line, "key");
      if (has_key && get_number(line, report, "key", 255, value)) entry.key = static_cast<uint8_t>(value);
      // "75001" splits into the prefix 750 (place 770) and the key 1; "2A004" gives place 300 and
      // key 4.
      if (postcode.size() == 5 && !has_key && is_digit(postcode[3]) && is_digit(postcode[4])) {
        place = place_of(std::string_view(postcode).substr(0, 3));
        entry.key = static_cast<uint8_t>((postcode[3] - '0') * 10 + (postcode[4] - '0'));
      } else if (postcode.size() == 3 && has_key) {
        place = place_of(postcode);
      } else {
        report.error(line.number, "'" + postcode + "' is not a postcode: five digits, or 2A or 2B and three digits "
                                  "(a three-character prefix with key=...)");
        good = false;
      }
      if (good && place == 0) {
        report.error(line.number, "'" + postcode + "' has no place in the index (its first three characters are "
                                  "001 to 999, or 2A or 2B and a digit)");
        good = false;
      }
      std::string code;
      const bool has_code = get_text(line, report, "code", code);
      const bool has_packed = get_number(line, report, "packed", 0xFFFFFF, value);
      // Asks has_field rather than has_packed, so that a malformed 'packed' beside a 'code' is
      // still seen as a conflict.
      if (has_code && has_field(line, "packed")) {
        report.error(line.number, "give 'code' or 'packed', not both");
        good = false;
      } else if (has_code) {
        std::string error = pack_code(code, entry.packed);
        if (!error.empty()) {
          report.error(line.number, error);
          good = false;
        }
      } else if (has_packed) {
        entry.packed = static_cast<uint32_t>(value);
      } else {
        // A 'packed' field that is present but bad has already been reported by get_number.
        if (!has_field(line, "packed")) report.error(line.number, "'geo' needs the field 'code' (or 'packed')");
        good = false;
      }
      // Read even when the line is already bad; otherwise reject_unused_fields would call
      // 'duplicate' an unknown field.
      bool duplicate = false;
      get_flag(line, report, "duplicate", duplicate);
      reject_unused_fields(line, report);
      if (!good) continue;
      // try_emplace keeps the first line number, so a third copy is also reported against the
      // first.
      auto [it, added] = first_line.try_emplace({place, entry.key}, line.number);
      if (!added && !duplicate)
        report.error(line.number, "the postcode " + postcode + " is already listed on line " + std::to_string(it->second) +
                                      " (a lookup finds only the first; mark a deliberate copy duplicate=yes)");
      if (added && duplicate) report.error(line.number, "duplicate=yes, but no earlier line lists this postcode");
      places_entries[place].push_back(entry);
      ++total;
      continue;
    } else {
      report.error(line.number, "unknown keyword '" + k + "' (this file takes header, geo, file_tail, raw)");
      continue;
    }
    reject_unused_fields(line, report);
  }
  if (raw_line) {
    if (other_line)
      report.error(other_line, "a file given by 'raw' lines (from line " + std::to_string(raw_line) + ") holds nothing else");
    bytes = raw;
    return !report.has_errors();
  }
  // The counts are cumulative, so the last one equals the total and is the largest to fit 16 bits.
  if (total > 65535) report.error(0, "more than 65535 entries: the index counts are 16-bit numbers");
  if (report.has_errors()) return false;

  bytes.assign(header.begin(), header.end());
  std::size_t count = 0;
  // Place 0 holds no entries. Its zero count serves as the start of place 1.
  append_be16(bytes, 0);
  for (int m = 1; m < static_cast<int>(index_entries); ++m) {
    // Each count covers the entries up to and including its place, so place m owns the entries
    // from index[m - 1] to index[m] - 1. Two entries at place 1 and one at place 3 give 0, 2, 2,
    // 3; the empty place 2 repeats the count before it.
    if (auto it = places_entries.find(m); it != places_entries.end()) count += it->second.size();
    append_be16(bytes, static_cast<uint16_t>(count));
  }
  for (const auto& [m, list] : places_entries) {
    for (const GeoEntry& e : list) {
      bytes.push_back(e.key);
      // The packed code goes out with its high byte first: 1332 is written as 00 05 34.
      bytes.push_back(static_cast<uint8_t>(e.packed >> 16));
      bytes.push_back(static_cast<uint8_t>(e.packed >> 8));
      bytes.push_back(static_cast<uint8_t>(e.packed));
    }
  }
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return true;
}

// Writes lines that compile_geographic can read, or the whole file as raw text when the index does
// not hold together.
std::string dump_geographic(std::span<const uint8_t> bytes) {
  bool structured = bytes.size() >= entries_offset;
  std::array<std::size_t, index_entries> index{};
  for (std::size_t k = 0; structured && k < index_entries; ++k) {
    index[k] = read_be16(bytes.data() + header_size + 2 * k);
    // Counts that fall would give a place a negative range, so the first must be 0 and no later
    // one may be smaller than the one before.
    structured = k == 0 ? index[0] == 0 : index[k] >= index[k - 1];
  }
  // The last count fixes where the entries end. Bytes beyond that are allowed and come out as
  // file_tail.
  structured = structured && entries_offset + 4 * index[index_entries - 1] <= bytes.size();
  if (!structured)
    return raw_text("codegeog.tab", "its index does not fit the structured form", bytes);

  std::string out = "# codegeog.tab: the geographic code table\n";
  auto filler = trim_zeros(bytes.first(header_size));
  if (!filler.empty()) out += "header filler0=" + hex_text(filler) + "\n";
  std::set<std::pair<std::size_t, unsigned>> seen;
  for (std::size_t m = 1; m < index_entries; ++m) {
    for (std::size_t e = index[m - 1]; e < index[m]; ++e) {
      const uint8_t* p = bytes.data() + entries_offset + 4 * e;
      const unsigned key = p[0];
      const uint32_t v = static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
      out += "geo " + prefix_of(static_cast<int>(m));
      // Only keys up to 99 can be the last two digits of a postcode. Others are written as a
      // prefix with key=.
      if (key <= 99)
        out += std::string(1, static_cast<char>('0' + key / 10)) + static_cast<char>('0' + key % 10);
      else
        out += " key=" + std::to_string(key);
      // A value from packed_limit up has no five-character spelling, so its number is written
      // instead.
      out += v < packed_limit ? " code=" + unpack_code(v) : " packed=" + std::to_string(v);
      // compile_geographic refuses a repeated postcode without this flag, and refuses the flag on
      // a first one.
      if (!seen.insert({m, key}).second) out += " duplicate=yes";
      out += "\n";
    }
  }
  write_hex_lines("file_tail ", bytes.subspan(entries_offset + 4 * index[index_entries - 1]), out);
  return out;
}

}  // namespace talven::tables_tool
