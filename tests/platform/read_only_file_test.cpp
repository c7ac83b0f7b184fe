#include "platform/read_only_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_files.h"

namespace talven {
namespace {

TEST(ReadOnlyFile, AnOpenFileStaysFreeToBeRewritten) {
  // Tables stay open for a whole run; another program may still replace them meanwhile (a
  // memory mapping on Windows would refuse that).
  test::TempDir dir;
  const std::string path = dir.file("t.tab");
  test::write_file(path, "first content");
  ReadOnlyFile open_one;
  ASSERT_TRUE(open_one.open(path));
  test::write_file(path, "second");
  ReadOnlyFile again;
  ASSERT_TRUE(again.open(path));
  EXPECT_EQ(std::string(again.bytes().begin(), again.bytes().end()), "second");
}

}  // namespace
}  // namespace talven
