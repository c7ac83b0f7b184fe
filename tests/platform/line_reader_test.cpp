#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "support/test_files.h"

namespace talven {
namespace {

// Opens `reader` on a file of `bytes` in `dir`.
bool open_on(LineReader& reader, const test::TempDir& dir, std::string_view bytes) {
  test::write_file(dir.file("in"), bytes);
  return reader.open(dir.file("in"));
}

std::vector<std::string> read_all(std::string_view bytes, std::size_t limit) {
  test::TempDir dir;
  LineReader reader;
  EXPECT_TRUE(open_on(reader, dir, bytes));
  std::vector<std::string> lines;
  std::string line;
  while (reader.read_line(limit, line)) lines.push_back(line);
  return lines;
}

using Lines = std::vector<std::string>;

// The same reading through read_line_text, each line end it reports written back as "\n".
Lines read_all_text(std::string_view bytes, std::size_t limit) {
  test::TempDir dir;
  LineReader reader;
  EXPECT_TRUE(open_on(reader, dir, bytes));
  Lines lines;
  std::string text;
  bool ended = false;
  while (reader.read_line_text(limit, text, ended)) {
    EXPECT_EQ(text.find('\n'), std::string::npos);
    lines.push_back(ended ? text + "\n" : text);
  }
  return lines;
}

TEST(LineReader, CrLfIsOneLineEndAndALoneCrIsACharacter) {
  EXPECT_EQ(read_all("ab\r\ncd\n", 100), (Lines{"ab\n", "cd\n"}));
  EXPECT_EQ(read_all("a\rb\r\r\n", 100), (Lines{"a\rb\r\n"}));
  EXPECT_EQ(read_all("tail\r", 100), (Lines{"tail\r"}));
  EXPECT_EQ(read_all("last", 100), (Lines{"last"}));
  EXPECT_EQ(read_all("ab\ncd\r\n", 100), (Lines{"ab\n", "cd\n"}));
  EXPECT_EQ(read_all("a\rb\nc", 100), (Lines{"a\rb\n", "c"}));
}

TEST(LineReader, LimitCountsCrLfAsOneCharacter) {
  EXPECT_EQ(read_all("abc\r\n", 4), (Lines{"abc\n"}));
  EXPECT_EQ(read_all("abcd\r\n", 4), (Lines{"abcd", "\n"}));
  EXPECT_EQ(read_all("abcdefghij\n", 4), (Lines{"abcd", "efgh", "ij\n"}));
}

TEST(LineReader, CtrlZEndsTheInput) {
  EXPECT_EQ(read_all("ab\n\x1A" "cd\n", 100), (Lines{"ab\n"}));
  EXPECT_EQ(read_all("ab\x1A\n", 100), (Lines{"ab"}));
  EXPECT_EQ(read_all("ab\r\x1A\n", 100), (Lines{"ab\r"}));
  EXPECT_TRUE(read_all("\x1A", 100).empty());
  EXPECT_TRUE(read_all("", 100).empty());
}

TEST(LineReader, CrLfAcrossTheReadBufferBoundary) {
  // The reader's buffer holds 65536 bytes: put the CR as its last byte.
  std::string first(65535, 'x');
  std::string bytes = first + "\r\nnext\n";
  auto lines = read_all(bytes, 70000);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], first + "\n");
  EXPECT_EQ(lines[1], "next\n");
}

TEST(LineReader, HeldLinesFollowRefillsAndGrowth) {
  // Every line held from the first on, over 145,000 bytes: the buffer is refilled and then grows
  // twice, and each view taken, relocated after every reading call that moved it, still reads
  // its line.
  Lines expected;
  std::string bytes;
  for (int i = 0; i < 200; ++i) {
    expected.push_back(std::to_string(i) + std::string(700 + i % 50, static_cast<char>('a' + i % 26)));
    bytes += expected.back() + (i % 2 == 0 ? "\r\n" : "\n");
  }
  test::TempDir dir;
  LineReader reader;
  ASSERT_TRUE(open_on(reader, dir, bytes));
  std::vector<std::string_view> views;
  std::string_view line;
  bool ended = false;
  while (reader.read_line_view(1000, line, ended)) {
    EXPECT_TRUE(ended);
    if (reader.moved()) {
      for (std::string_view& view : views) view = reader.relocated(view);
    }
    views.push_back(line);
    reader.hold(views.front().data());
  }
  ASSERT_EQ(views.size(), expected.size());
  for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(views[i], expected[i]) << "line " << i;
}

// The reading rules applied one byte at a time, as the reference for the reader's block copies.
Lines read_by_rule(std::string_view bytes, std::size_t limit) {
  if (std::size_t z = bytes.find('\x1A'); z != std::string_view::npos) bytes = bytes.substr(0, z);
  Lines lines;
  std::string line;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      line.push_back('\n');
      i += 2;
    } else {
      line.push_back(bytes[i++]);
    }
    if (line.back() == '\n' || line.size() == limit) lines.push_back(std::exchange(line, {}));
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(LineReader, RandomInputsFollowTheByteRules) {
  // Dense line ends, lone CR and Ctrl-Z, in inputs that cross the 65536-byte buffer.
  std::mt19937 random(7);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\x1A'};
  for (int round = 0; round < 40; ++round) {
    const std::size_t size = round < 20 ? random() % 300 : 65400 + random() % 300;
    std::string bytes(size, 'x');
    for (char& c : bytes) {
      const unsigned pick = random() % 100;
      c = pick < 88 ? 'x' : alphabet[pick % (round % 4 == 0 ? 6 : 5)];
    }
    const std::size_t limit = 1 + random() % 40;
    const Lines expected = read_by_rule(bytes, limit);
    ASSERT_EQ(read_all(bytes, limit), expected) << "round " << round;
    ASSERT_EQ(read_all_text(bytes, limit), expected) << "round " << round;
  }
}

TEST(LineReader, DirectoriesAndMissingFilesDoNotOpen) {
  test::TempDir dir;
  LineReader reader;
  EXPECT_FALSE(reader.open(dir.path()));
  EXPECT_FALSE(reader.open(dir.file("missing")));
}

}  // namespace
}  // namespace talven
