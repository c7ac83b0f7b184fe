#include "platform/text_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/test_files.h"

namespace talven {
namespace {

TEST(TextOutput, WritesLineEndsAsCrLfAndEveryOtherByteAsItIs) {
  test::TempDir dir;
  {
    TextOutput out;
    ASSERT_TRUE(out.create(dir.file("out")));
    out.write("N\260 de RSS\n");
    out.write(std::string_view("a\0b\r", 4));
    out.print("%6ld|%2.2s|%6.2f%%\n", 42L, "abc", 12.345);
    out.write("two\nlines\n");
    out.write("\n\nend");
    out.write("\n");
  }
  EXPECT_EQ(test::read_file(dir.file("out")),
            std::string("N\260 de RSS\r\na\0b\r", 15) + "    42|ab| 12.35%\r\n" +
                "two\r\nlines\r\n\r\n\r\nend\r\n");
}

TEST(TextOutput, FlushPutsTheBytesOnDiskAndCreateEmptiesTheFile) {
  test::TempDir dir;
  test::write_file(dir.file("out"), "old content");
  TextOutput out;
  ASSERT_TRUE(out.create(dir.file("out")));
  EXPECT_EQ(test::read_file(dir.file("out")), "");
  out.write("record\n");
  out.flush();
  EXPECT_EQ(test::read_file(dir.file("out")), "record\r\n");
  EXPECT_FALSE(TextOutput().create(dir.path()));
}

// write_through takes bytes that are ready as they stand: they follow what the buffer holds and
// are on disk when it returns, whether the buffer was empty or not.
TEST(TextOutput, WriteThroughSendsTheBytesAsTheyStandAfterTheBuffer) {
  test::TempDir dir;
  TextOutput out;
  ASSERT_TRUE(out.create(dir.file("out")));
  out.write_through("first\r\n");
  EXPECT_EQ(test::read_file(dir.file("out")), "first\r\n");
  out.write("held\n");
  out.write_through(std::string_view("a\nb\0\r\n", 7));
  EXPECT_EQ(test::read_file(dir.file("out")), std::string("first\r\nheld\r\na\nb\0\r\n", 20));
  TextOutput().write_through("nowhere\r\n");  // not open: nothing happens
}

// Bytes filled in the room that room_for gives are written as they stand once kept, after what
// the buffer held; bytes not kept are never written. A closed file or a buffer without the room
// gives none.
TEST(TextOutput, RoomForTakesBytesInPlaceAndKeepsOnlyWhatIsKept) {
  test::TempDir dir;
  {
    TextOutput out;
    EXPECT_EQ(out.room_for(4), nullptr);  // not open
    ASSERT_TRUE(out.create(dir.file("out")));
    out.write("held\n");
    char* room = out.room_for(4);
    ASSERT_NE(room, nullptr);
    std::memcpy(room, "a\nb\r", 4);
    out.keep(4);
    std::memcpy(out.room_for(3), "not", 3);  // filled, never kept
    EXPECT_EQ(out.room_for(std::size_t{1} << 20), nullptr);
  }
  EXPECT_EQ(test::read_file(dir.file("out")), "held\r\na\nb\r");
}

// When the buffer fills up between two flushes, only whole lines go to the file: a process that
// is killed at any moment leaves a file that ends with a complete line. A line longer than the
// buffer still goes out in pieces, so nothing is lost.
TEST(TextOutput, AFullBufferGoesToTheFileInWholeLines) {
  test::TempDir dir;
  const std::string path = dir.file("out");
  std::string written;
  {
    TextOutput out;
    ASSERT_TRUE(out.create(path));
    std::size_t checked_size = 0;
    for (int i = 0; i < 1500; ++i) {
      const std::string line = "record " + std::to_string(i) + std::string(90 + i % 37, 'x');
      out.write(line.substr(0, 10));  // one line in three writes
      out.write(line.substr(10));
      out.write("\n");
      written += line + "\r\n";
      if (std::filesystem::file_size(path) == checked_size) continue;
      const std::string on_disk = test::read_file(path);
      checked_size = on_disk.size();
      ASSERT_EQ(on_disk, written.substr(0, on_disk.size())) << "after line " << i;
      ASSERT_EQ(on_disk.substr(on_disk.size() - 2), "\r\n") << "after line " << i;
    }
    ASSERT_GT(checked_size, 0u);  // the buffer did fill up
    const std::string long_line(200000, 'L');
    out.write(long_line);
    written += long_line;
  }
  EXPECT_EQ(test::read_file(path), written);
}

// The seam of the writer stands for the system: a file that takes N bytes and then refuses, or
// one whose close fails. The first failure is kept, later writes are dropped, the file is cut
// back to its last whole line (also when the line was written in pieces longer than the buffer)
// and the flag that several files share is set.
TEST(TextOutput, AFailedWriteIsKeptAndTheFileEndsOnItsLastWholeLine) {
  struct Case {
    const char* name;
    std::uint64_t accepted;
    std::string on_disk;  // of the lines below, as the file keeps them
  };
  const std::string first = "first line\r\n";
  const std::string second = "second " + std::string(100000, 's') + "\r\n";
  const Case cases[] = {
      {"refused at once", 0, ""},
      {"inside the first line", 5, ""},
      {"just after the first line", first.size(), first},
      {"inside the long line, after pieces of it went out", first.size() + 70000, first},
      {"inside the third line", first.size() + second.size() + 3, first + second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    platform_detail::set_write_fault(platform_detail::WriteFault{"out", c.accepted, false});
    bool any_failed = false;
    {
      TextOutput out;
      ASSERT_TRUE(out.create(dir.file("out")));
      TextOutput other;  // another name: not touched by the fault
      ASSERT_TRUE(other.create(dir.file("other")));
      out.set_failure_flag(&any_failed);
      out.write("first line\n");
      out.flush();
      out.write(second.substr(0, second.size() - 2) + "\n");
      out.write_through("third\r\n");
      out.write("dropped\n");
      EXPECT_FALSE(out.flush());
      EXPECT_TRUE(out.failed());
#ifdef _WIN32
      EXPECT_FALSE(out.failure_reason().empty());  // the system's words, in its language
#else
      EXPECT_EQ(out.failure_reason(), std::strerror(ENOSPC));
#endif
      EXPECT_EQ(out.path(), dir.file("out"));
      EXPECT_FALSE(out.close());
      other.write("kept\n");
      EXPECT_TRUE(other.close());
    }
    platform_detail::set_write_fault(std::nullopt);
    EXPECT_TRUE(any_failed);
    EXPECT_EQ(test::read_file(dir.file("out")), c.on_disk);
    EXPECT_EQ(test::read_file(dir.file("other")), "kept\r\n");
  }

  test::TempDir dir;
  platform_detail::set_write_fault(platform_detail::WriteFault{"out", UINT64_MAX, true});
  TextOutput out;
  ASSERT_TRUE(out.create(dir.file("out")));
  out.write("whole\n");
  EXPECT_FALSE(out.close());
  platform_detail::set_write_fault(std::nullopt);
  EXPECT_TRUE(out.failed());
  EXPECT_EQ(test::read_file(dir.file("out")), "whole\r\n");
}

// An exclusive lock keeps a second writer out for as long as the first keeps the file open,
// and the file is not emptied by the writer that was kept out.
TEST(TextOutput, AnExclusiveLockKeepsASecondWriterOutUntilTheFirstCloses) {
  test::TempDir dir;
  const std::string path = dir.file("locked");
  TextOutput first;
  ASSERT_EQ(first.create(path, TextOutput::Lock::exclusive), TextOutput::CreateStatus::created);
  first.write("first's\n");
  ASSERT_TRUE(first.flush());
  TextOutput second;
  EXPECT_EQ(second.create(path, TextOutput::Lock::exclusive), TextOutput::CreateStatus::locked);
  EXPECT_FALSE(second.is_open());
  EXPECT_EQ(test::read_file(path), "first's\r\n");
  EXPECT_TRUE(first.close());
  EXPECT_EQ(second.create(path, TextOutput::Lock::exclusive), TextOutput::CreateStatus::created);
  EXPECT_EQ(test::read_file(path), "");
}

}  // namespace
}  // namespace talven
