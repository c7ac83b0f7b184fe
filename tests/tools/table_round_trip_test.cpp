// Dumps of binary tables build back to the same bytes: on generated tables of every kind, well
// formed or not.
#include <gtest/gtest.h>

#include <random>

#include "table_texts.h"
#include "tables/table_writer.h"

namespace talven::tables_tool {
namespace {

using Bytes = std::vector<uint8_t>;

// Makes pseudo-random table files from a seed. Every draw comes from the one engine, so the
// content depends on the order of calls: an added or moved draw changes all that follows for the
// same seed. The distribution's algorithm is left to the standard library, so a seed may give
// other tables on another platform.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}
  // Gives 0 to n - 1. For n of 0 or less it returns 0 and draws nothing, which lets callers pass
  // computed sizes that may be zero.
  int below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool chance(int percent) { return below(100) < percent; }
  // A byte is forced to 0 with the given percentage. The other draws cover 0 to 255, so they can
  // give 0 as well; a percentage of 100 gives zeros only.
  Bytes bytes(std::size_t n, int zero_percent = 30) {
    Bytes out(n);
    for (auto& b : out) b = chance(zero_percent) ? 0 : static_cast<uint8_t>(below(256));
    return out;
  }
  // All zeros about seven times in ten, otherwise random bytes, so that both plain and unusual
  // descriptor and header bytes have to survive the round trip.
  template <std::size_t N>
  std::array<uint8_t, N> filler() {
    std::array<uint8_t, N> out{};
    if (chance(30))
      for (auto& b : out) b = static_cast<uint8_t>(below(256));
    return out;
  }
  TableBlock block(uint8_t record_length, Bytes content) {
    TableBlock b{record_length, std::move(content)};
    b.descriptor_head = filler<20>();
    b.descriptor_tail = filler<3>();
    return b;
  }
  std::vector<uint8_t> container(std::vector<TableBlock> blocks) {
    TableImage image;
    image.header = filler<32>();
    // Bytes 8 and 9 are set after the filler, which would otherwise overwrite them.
    image.header[8] = static_cast<uint8_t>(below(256));
    image.header[9] = static_cast<uint8_t>(chance(50) ? '1' : below(256));
    image.blocks = std::move(blocks);
    return build_table_file(image);
  }

  Bytes tree() {
    // Mostly 6, otherwise 0 to 11, so record lengths of zero and others shorter or longer than
    // usual occur.
    const auto r = static_cast<uint8_t>(chance(70) ? 6 : below(12));
    Bytes nodes = bytes(static_cast<std::size_t>(below(12)) * r);
    // Plants 12, the test number that marks a leaf, at the start of many nodes; random bytes alone
    // would seldom give one.
    for (std::size_t n = 0; r > 0 && n < nodes.size(); n += r)
      if (chance(40)) nodes[n] = 12;
    // Adds 0 to r + 1 bytes. With r = 6 that is up to 7: a partial node, or a whole node and one
    // byte more.
    Bytes tail = chance(20) ? bytes(static_cast<std::size_t>(below(r + 2))) : Bytes{};
    nodes.insert(nodes.end(), tail.begin(), tail.end());
    return container({block(r, nodes)});
  }

  // A diagnosis table; `wild_index` gives block 1 content that the structured form cannot hold.
  Bytes diagnoses(bool wild_index) {
    const int h = below(6);
    // An attribute record has two halves of h bytes. One time in five the record length is odd: h
    // = 2 then gives 5 instead of 4.
    const auto r2 = static_cast<uint8_t>(2 * h + (chance(20) ? 1 : 0));
    const int records = h == 0 ? 0 : below(6);
    Bytes attributes = bytes(static_cast<std::size_t>(records * 2 * h));
    if (chance(20)) {
      Bytes tail = bytes(static_cast<std::size_t>(h == 0 ? below(5) : below(2 * h)));
      attributes.insert(attributes.end(), tail.begin(), tail.end());
    }
    const auto r3 = static_cast<uint8_t>(below(4));
    Bytes extra = bytes(static_cast<std::size_t>(below(4) * r3 + (chance(20) ? below(3) : 0)), 60);
    const auto r4 = static_cast<uint8_t>(below(5));
    const int rows = r4 == 0 ? 0 : below(8);
    Bytes matrix = bytes(static_cast<std::size_t>(rows * r4), 60);
    if (chance(20)) matrix.push_back(static_cast<uint8_t>(below(256)));

    Bytes index;
    if (wild_index) {
      // Random bytes in place of the index: either under 100 bytes, too short for its 5200, or a
      // full-size index whose running totals are arbitrary.
      index = bytes(static_cast<std::size_t>(chance(30) ? below(100) : 5200 + below(40)));
    } else {
      // 2600 categories, each with a two-byte running total of the entries up to and including it;
      // the 9-byte entries follow. If category 5 is the first to have entries, two of them, slots
      // 0 to 4 hold 0 and slot 5 holds 2.
      index.assign(5200, 0);
      Bytes entries;
      uint16_t total = 0;
      for (int k = 0; k < 2600; ++k) {
        if (records > 0 && chance(1)) {
          for (int e = below(3) + 1; e > 0; --e) {
            // The larger keys run from 1584 to 61583, so they still fit in 16 bits.
            append_be16(entries, static_cast<uint16_t>(chance(10) ? 1584 + below(60000) : below(1584)));
            // Entries name only existing attribute records, and below only existing matrix rows,
            // as the structured form requires.
            append_be16(entries, static_cast<uint16_t>(below(records)));
            entries.push_back(static_cast<uint8_t>(chance(70) ? 0 : below(256)));
            append_be16(entries, static_cast<uint16_t>(chance(50) ? 0 : below(65536)));
            append_be16(entries, static_cast<uint16_t>(rows == 0 || chance(50) ? 0 : below(rows)));
            if (chance(10)) {  // a repeated key right after
              // The last entry is copied out first, because inserting a vector's own range into
              // itself is not allowed. The copy is counted in `total`, or the running totals would
              // fall behind the entries.
              Bytes copy(entries.end() - 9, entries.end());
              entries.insert(entries.end(), copy.begin(), copy.end());
              ++total;
            }
            ++total;
          }
        }
        index[2 * k] = static_cast<uint8_t>(total >> 8);
        index[2 * k + 1] = static_cast<uint8_t>(total);
      }
      index.insert(index.end(), entries.begin(), entries.end());
      if (chance(20)) index.push_back(static_cast<uint8_t>(below(256)));
    }
    return container({block(static_cast<uint8_t>(chance(80) ? 7 : below(256)), index), block(r2, attributes),
                      block(r3, extra), block(r4, matrix)});
  }

  Bytes procedures(bool wild_index) {
    // Only the first two bytes of an index record hold the attribute record number; longer records
    // get random bytes after it.
    const auto r1 = static_cast<uint8_t>(chance(60) ? 2 : below(6));
    const auto r2 = static_cast<uint8_t>(chance(50) ? 17 : below(20));
    const int records = r2 == 0 ? 0 : below(5) + 1;
    const int count = chance(10) ? 26000 + below(5) : below(40);
    Bytes index(static_cast<std::size_t>(count) * r1, 0);
    for (int i = 0; records > 0 && i < count; ++i) {
      if (!chance(30) && !wild_index) continue;
      Bytes record = bytes(r1);
      unsigned number = static_cast<unsigned>(wild_index ? below(65536) : below(records));
      // With one-byte index records only the high byte is stored. There are at most 5 records, so
      // the mask always leaves 0, which names record 0.
      if (r1 == 1) number = static_cast<unsigned>(below(records)) & 0xFF00u;
      if (r1 > 0) record[0] = static_cast<uint8_t>(number >> 8);
      if (r1 > 1) record[1] = static_cast<uint8_t>(number);
      std::copy(record.begin(), record.end(), index.begin() + static_cast<std::ptrdiff_t>(i) * r1);
    }
    if (records == 0 && !wild_index) std::fill(index.begin(), index.end(), 0);
    // Even an all-zero index record names attribute record 0, so a well-formed table without
    // attribute records must have an empty index.
    if (records == 0 && !wild_index && count * r1 > 0) index.clear();  // nothing to name
    if (chance(20)) index.push_back(1);
    Bytes attributes = bytes(static_cast<std::size_t>(records) * r2);
    if (chance(20)) attributes.push_back(static_cast<uint8_t>(below(256)));
    return container({block(r1, index), block(r2, attributes)});
  }

  // This format has no container: 64 leading bytes, 1020 two-byte running totals (2104 bytes so
  // far), then 4-byte entries of a suffix byte and a 24-bit value.
  Bytes geographic(bool wild_index) {
    Bytes file = bytes(64, chance(50) ? 100 : 20);
    Bytes entries;
    uint16_t total = 0;
    append_be16(file, 0);
    for (int m = 1; m < 1020; ++m) {
      if (chance(3)) {
        for (int e = below(3) + 1; e > 0; --e) {
          entries.push_back(static_cast<uint8_t>(chance(90) ? below(100) : 100 + below(156)));
          // 239580 + 16537636 is 2 to the power 24, so the largest draw, 16777215, still fits in
          // the three bytes written below.
          uint32_t v = static_cast<uint32_t>(chance(90) ? below(239580) : 239580 + below(16537636));
          entries.push_back(static_cast<uint8_t>(v >> 16));
          entries.push_back(static_cast<uint8_t>(v >> 8));
          entries.push_back(static_cast<uint8_t>(v));
          ++total;
        }
      }
      append_be16(file, total);
    }
    // The mask is never 0, so one running total always changes. The even offset hits its high
    // byte, which shifts it by a multiple of 256.
    if (wild_index) file[64 + 2 * below(1020)] ^= static_cast<uint8_t>(1 + below(255));
    file.insert(file.end(), entries.begin(), entries.end());
    if (chance(20)) file.push_back(7);
    if (wild_index && chance(30)) file.resize(static_cast<std::size_t>(below(2200)));
    return file;
  }

 private:
  std::mt19937 random_;
};

// Dumps the bytes to text, compiles the text and compares. With `expect_structured` false nothing
// is asserted about `raw`: either form of dump is accepted as long as the bytes come back.
void expect_round_trip(TableKind kind, const Bytes& bytes, bool expect_structured, const std::string& what) {
  bool raw = false;
  std::string text = dump_table(kind, bytes, &raw);
  Report report("dump");
  Bytes rebuilt;
  EXPECT_TRUE(compile_table(kind, text, report, rebuilt)) << what << "\n" << text;
  EXPECT_EQ(rebuilt, bytes) << what;
  if (expect_structured) {
    EXPECT_FALSE(raw) << what << "\n" << text;
  }
}

TEST(TableRoundTrip, GeneratedWellFormedTables) {
  for (unsigned seed = 0; seed < 150; ++seed) {
    // The four tables of a seed share one generator, so to reproduce a later one the earlier ones
    // must be drawn first, in this order.
    Generator g(seed);
    const std::string what = "seed " + std::to_string(seed);
    expect_round_trip(TableKind::tree, g.tree(), true, what);
    expect_round_trip(TableKind::diagnoses, g.diagnoses(false), true, what);
    expect_round_trip(TableKind::procedures, g.procedures(false), true, what);
    expect_round_trip(TableKind::geographic, g.geographic(false), true, what);
  }
}

TEST(TableRoundTrip, ContentOutsideTheStructuredForms) {
  for (unsigned seed = 0; seed < 100; ++seed) {
    Generator g(seed);
    const std::string what = "seed " + std::to_string(seed);
    expect_round_trip(TableKind::diagnoses, g.diagnoses(true), false, what);
    expect_round_trip(TableKind::procedures, g.procedures(true), false, what);
    expect_round_trip(TableKind::geographic, g.geographic(true), false, what);
  }
}

TEST(TableRoundTrip, DamagedAndTruncatedFiles) {
  Generator g(7);
  // A braced list is evaluated from left to right, so the tree is always drawn before the
  // procedures.
  const std::vector<std::pair<TableKind, Bytes>> files = {{TableKind::tree, g.tree()},
                                                         {TableKind::procedures, g.procedures(false)}};
  for (const auto& [kind, good] : files) {
    // Tries every length from 0 up to the whole file; only the uncut file must dump in structured
    // form.
    for (std::size_t size = 0; size <= good.size(); ++size) {
      Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
      expect_round_trip(kind, cut, size == good.size(), "cut at " + std::to_string(size));
    }
    for (std::size_t i = 0; i < good.size(); i += 3) {
      Bytes flipped = good;
      // The mask is not zero, so the byte always changes. The step of 3 only limits the number of
      // runs.
      flipped[i] ^= 0x5A;
      expect_round_trip(kind, flipped, false, "flipped at " + std::to_string(i));
    }
    Bytes longer = good;
    longer.push_back(0);
    bool raw = false;
    dump_table(kind, longer, &raw);
    EXPECT_TRUE(raw);  // a byte after the checksum: not a well-formed container
  }
  expect_round_trip(TableKind::diagnoses, {}, false, "empty");
  expect_round_trip(TableKind::geographic, {}, false, "empty");
}

}  // namespace
}  // namespace talven::tables_tool
