/*
 * Derives lookup results and integrity verdicts directly from a table file's raw bytes, giving the
 * fuzz target a second answer to compare with. For diagnoses, procedures and exclusion bits, a
 * block descriptor is decoded first, a record or matrix offset is turned into a file position, and
 * the bytes are copied out. Geographic codes use fixed positions instead. Nothing is kept between
 * calls, so they may come in any order, and damaged tables still have to give a defined answer.
 */
#include "reference_lookups.h"

#include <string>

namespace talven::fuzz {
namespace {

// A position past the end reads as 0, so corrupt starts and record numbers need no bounds check in
// the callers.
uint8_t byte_at(std::span<const uint8_t> file, uint64_t at) { return at < file.size() ? file[at] : 0; }

// High byte first: bytes 01 02 give 258.
uint32_t be16_at(std::span<const uint8_t> file, uint64_t at) {
  return static_cast<uint32_t>(byte_at(file, at)) << 8 | byte_at(file, at + 1);
}

uint32_t be32_at(std::span<const uint8_t> file, uint64_t at) {
  return be16_at(file, at) << 16 | be16_at(file, at + 2);
}

// The start counts from the first byte of the file, not from the end of the descriptors.
struct Block {
  uint32_t start;
  uint32_t length;  // record length
};

// Descriptors of 32 bytes follow a 32-byte header. Block 1's is at 64, with its record length at
// 84 and its start at 89 to 92.
Block block(std::span<const uint8_t> file, int i) {
  const uint64_t at = 32 + 32 * static_cast<uint64_t>(i);
  return {be32_at(file, at + 25), byte_at(file, at + 20)};
}

// Where a read at `offset` in a block starts: a 32-bit position. The bytes of one read follow
// each other in the file from there (beyond its end they read as 0).
uint64_t position(const Block& b, uint32_t offset) { return static_cast<uint32_t>(b.start + offset); }

std::vector<uint8_t> block_bytes(std::span<const uint8_t> file, const Block& b, uint32_t offset,
                                 uint32_t count) {
  std::vector<uint8_t> bytes(count);
  for (uint32_t k = 0; k < count; ++k) bytes[k] = byte_at(file, position(b, offset) + k);
  return bytes;
}

// Spaces and tabs, one optional sign, then digits up to the first other character.
long decimal(std::string_view text) {
  // Text without digits gives 0. Callers pass at most three characters, so the value cannot
  // overflow.
  std::size_t k = 0;
  while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
  bool negative = false;
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
  long value = 0;
  for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) value = value * 10 + (text[k] - '0');
  return negative ? -value : value;
}

// Going through unsigned char keeps bytes above 127 positive.
int upper(char c) {
  const int letter = static_cast<unsigned char>(c);
  return letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter;
}

// Maps a space to 0, digits to 1 to 10 and an allowed plus to 11; -1 makes the whole code invalid.
int subcode(char c, bool plus) {
  if (c == ' ') return 0;
  if (c >= '0' && c <= '9') return c - '0' + 1;
  return plus && c == '+' ? 11 : -1;
}

}  // namespace

// An invalid or unlisted code leaves the result at zero, so record 0 is still read and returned
// with exclusion row and column 0.
ReferenceDiagnosis reference_diagnosis(std::span<const uint8_t> file, std::string_view code,
                                       char sex) {
  const Block index = block(file, 0);
  const Block records = block(file, 1);
  std::array<uint8_t, 7> result{};
  std::string c(code);
  c.resize(6, ' ');
  // "K358  " gives 10 * 100 + 35 = 1035. The range test below is needed because a sign or a
  // non-letter can take this outside 0 to 2599.
  const long category = c[0] == ' ' ? -1 : (upper(c[0]) - 'A') * 100L + decimal(c.substr(1, 2));
  const int v4 = subcode(c[3], true), v5 = subcode(c[4], true), v6 = subcode(c[5], false);
  if (category >= 0 && category <= 2599 && v4 >= 0 && v5 >= 0 && v6 >= 0) {
    const auto k = static_cast<uint32_t>(category);
    // The index holds only the end of each category, so a category starts where the previous one
    // ends. These 2600 two-byte ends fill the 5200 bytes before the entries.
    const uint32_t start = k == 0 ? 0 : be16_at(file, position(index, 2 * (k - 1)));
    const uint32_t end = be16_at(file, position(index, 2 * k));
    // The last position has 11 values and the middle one 12, hence the weights 11 and 132, which
    // keep keys distinct. "K358  " gives 9 * 132 = 1188.
    const uint32_t key = static_cast<uint32_t>(v4 * 132 + v5 * 11 + v6);
    // The category's entries, read at once from the first one on.
    const uint64_t first = position(index, 5200 + 9 * start);
    for (uint32_t e = start; e < end; ++e) {  // a start above the end: no entries
      const uint64_t entry = first + 9 * static_cast<uint64_t>(e - start);
      if (be16_at(file, entry) == key) {
        for (uint32_t b = 0; b < 7; ++b) result[b] = byte_at(file, entry + 2 + b);
        break;
      }
    }
  }
  // Each record number covers two halves, the second for sex '2'. The stride is twice the
  // rounded-down half: length 9 gives halves of 4 and a stride of 8.
  const uint32_t half = records.length / 2;
  const uint32_t record = static_cast<uint32_t>(result[0]) << 8 | result[1];
  ReferenceDiagnosis info;
  info.attributes = block_bytes(file, records, record * 2 * half + (sex == '2' ? half : 0), half);
  info.exclusion_column = static_cast<uint16_t>(result[3] << 8 | result[4]);
  info.exclusion_row = static_cast<uint16_t>(result[5] << 8 | result[6]);
  return info;
}

bool reference_exclusion_bit(std::span<const uint8_t> file, uint16_t row, uint16_t column) {
  const Block matrix = block(file, 3);
  // Keeps the byte index below inside the copied row, also when the record length is 0.
  if (column / 8u >= matrix.length) return false;
  const std::vector<uint8_t> bytes = block_bytes(file, matrix, row * matrix.length, matrix.length);
  // Columns count from the high bit: column 37 is byte 4, mask 0x04.
  return (bytes[column / 8u] & (0x80u >> (column % 8u))) != 0;
}

ReferenceProcedure reference_procedure(std::span<const uint8_t> file, std::string_view code) {
  ReferenceProcedure info;
  std::string c(code);
  c.resize(4, ' ');
  if (c[0] == ' ') return info;
  const Block index = block(file, 0);
  const Block records = block(file, 1);
  // "B012" gives 1012, while "@999" gives -1, so the position must be computed signed.
  const long number = (upper(c[0]) - 'A') * 1000L + decimal(c.substr(1, 3));
  const long long position = static_cast<long long>(index.start) + number * static_cast<long long>(index.length);
  // Number 0 ("A000") lands on the block start and counts as not found, as does every code when
  // the index record length is 0.
  if (position <= index.start || position >= records.start) return info;
  const auto at = static_cast<uint64_t>(position);
  // A one-byte index entry supplies the high byte: 01 means record 256.
  const uint32_t record = (index.length > 0 ? static_cast<uint32_t>(byte_at(file, at)) << 8 : 0) |
                          (index.length > 1 ? byte_at(file, at + 1) : 0);
  info.found = true;
  info.attributes = block_bytes(file, records, record * records.length, records.length);
  return info;
}

std::array<char, 5> reference_geographic_code(std::span<const uint8_t> file,
                                              std::string_view postcode) {
  std::string p(postcode.substr(0, 5));
  p.resize(5, ' ');
  if (p == "99999" || p == "99000") return {p[0], p[1], p[2], p[3], p[4]};
  const std::array<char, 5> fallback = {p[0], p[1], '9', '9', '9'};
  auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  if (!digit(p[2]) || !digit(p[3]) || !digit(p[4])) return fallback;
  long m = 0;
  // 2A and 2B take rows 300 to 319, which is why prefixes from 30 on move up by 20: "2A004" gives
  // 300, "30100" gives 321. Lowercase letters fall back.
  if (p[0] == '2' && (p[1] == 'A' || p[1] == 'B')) {
    m = decimal(std::string(p[1] == 'A' ? "30" : "31") + p[2]);
  } else if (digit(p[0]) && digit(p[1])) {
    m = decimal(p.substr(0, 3)) + (p.compare(0, 2, "30") >= 0 ? 20 : 0);
  } else {
    return fallback;
  }
  // Row m needs ends m - 1 and m, so 1019 is the last row the 1020 ends between 64 and 2104 can
  // serve.
  if (m < 1 || m > 1019) return fallback;
  const uint32_t start = be16_at(file, 64 + 2 * static_cast<uint64_t>(m - 1));
  const uint32_t end = be16_at(file, 64 + 2 * static_cast<uint64_t>(m));
  const long key = decimal(p.substr(3, 2));
  for (uint32_t e = start; e < end; ++e) {
    const uint64_t at = 2104 + 4 * static_cast<uint64_t>(e);
    if (byte_at(file, at) != key) continue;
    uint32_t v = static_cast<uint32_t>(byte_at(file, at + 1)) << 16 | be16_at(file, at + 2);
    // 239580 is 10 * 23958; from there on the first character would index past its alphabet. The
    // first matching entry decides, even when its value is rejected.
    if (v >= 239580) return fallback;
    static constexpr std::string_view alphabets[5] = {"0123456789", "0123456789ABCDEFGHJ",
                                                      "0123456789C", "0123456789A", "0123456789A"};
    // Each place is the product of the ranges after it. 174495 splits into 7, 5, 1, 1, 2 and gives
    // "75112".
    static constexpr uint32_t places[5] = {23958, 1331, 121, 11, 1};
    std::array<char, 5> out{};
    for (int k = 0; k < 5; ++k) {
      out[static_cast<std::size_t>(k)] = alphabets[k][v / places[k]];
      v %= places[k];
    }
    return out;
  }
  return fallback;
}

bool reference_checksum_holds(std::span<const uint8_t> file) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (file.size() < 4) return false;
  uint16_t a = 0, b = 0;
  for (std::size_t k = 0; k < file.size() - 4; ++k) {
    a = static_cast<uint16_t>(a + file[k]);
    // Rotating after each byte makes this sum depend on byte order; the other is a plain sum
    // rotated once at the end. A single data byte 01 must be followed by 00 02 80 00.
    a = static_cast<uint16_t>(a << 1 | a >> 15);
    b = static_cast<uint16_t>(b + file[k]);
  }
  b = static_cast<uint16_t>(b >> 1 | b << 15);
  const std::size_t end = file.size() - 4;
  return file[end] == (a >> 8) && file[end + 1] == (a & 0xFF) && file[end + 2] == (b >> 8) &&
         file[end + 3] == (b & 0xFF);
}

bool reference_sums_hold(std::span<const uint8_t> file, int block_count) {
  const uint64_t start = block(file, 0).start;
  uint32_t size = 0;
  // Block sizes are added up and the data is read as one run from block 0's start.
  for (int i = 0; i < block_count; ++i) size += be32_at(file, 32 + 32 * static_cast<uint64_t>(i) + 21);
  uint64_t n = 1;
  while (n * n <= size) ++n;  // floor(sqrt(size)) + 1
  // Must come before the loops, which index the file directly. The trailer is n row sums, then n
  // column sums, four bytes each: 10 data bytes give n = 4 and a 32-byte trailer.
  if (start + size + 8 * n > file.size()) return false;
  std::vector<uint32_t> rows(n, 0), columns(n, 0);
  for (uint64_t k = 0; k < size; ++k) {
    // The data is laid out as a grid n wide; n * n exceeds the size, so both indexes stay below n.
    rows[k / n] += file[start + k];
    columns[k % n] += file[start + k];
  }
  uint32_t total = 0;
  for (uint32_t r : rows) total += r;
  // The grand total is in the last four bytes of the file header. Sums wrap at 32 bits.
  if (total != be32_at(file, 28)) return false;
  for (uint64_t i = 0; i < n; ++i) {
    if (be32_at(file, start + size + 4 * i) != rows[i]) return false;
    if (be32_at(file, start + size + 4 * (n + i)) != columns[i]) return false;
  }
  return true;
}

}  // namespace talven::fuzz
