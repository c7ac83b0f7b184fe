#include "platform/text_output.h"

#include <gtest/gtest.h>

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
  }
  EXPECT_EQ(test::read_file(dir.file("out")),
            std::string("N\260 de RSS\r\na\0b\r", 15) + "    42|ab| 12.35%\r\n");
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

}  // namespace
}  // namespace talven
