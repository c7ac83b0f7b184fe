#include "base/error_codes.h"

#include <gtest/gtest.h>

namespace talven {
namespace {

// Codes 1 to 59 block a stay, the malformed-line code among them; 0 is no error, and from 60
// on a code is a warning.
TEST(ErrorCodes, OnlyCodesOneToFiftyNineBlock) {
  struct Case {
    int code;
    bool blocking;
  };
  const Case cases[] = {{0, false},  {1, true},   {41, true},  {58, true},
                        {59, true},  {60, false}, {64, false}, {99, false}, {-1, false}};
  for (const Case& c : cases) EXPECT_EQ(is_blocking(c.code), c.blocking) << c.code;
  EXPECT_TRUE(is_blocking(error_code::malformed_line));
}

}  // namespace
}  // namespace talven
