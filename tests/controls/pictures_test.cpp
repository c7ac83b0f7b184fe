#include "controls/pictures.h"

#include <gtest/gtest.h>

namespace talven {
namespace {

TEST(Pictures, SpansMinimumsAndCharacterClasses) {
  using R = PictureResult;
  using S = PictureSpan;
  struct Case {
    std::string_view field;
    std::string_view picture;
    PictureSpan span;
    int minimum;
    PictureResult result;
  };
  const Case cases[] = {
      {"1A3456789", "9A9999999", S::whole, 9, R::ok},
      {"12A456789", "9A9999999", S::whole, 9, R::bad_character},
      {"12345678 ", "9A9999999", S::whole, 9, R::bad_character},
      {"         ", "9A9999999", S::whole, 9, R::blank},
      {" 5 31999", "Z9Z99999", S::from_first, 7, R::ok},
      {"  031999", "Z9Z99999", S::from_first, 7, R::too_short},
      {"        ", "Z9Z99999", S::from_first, 7, R::blank},
      {"05 31999", "Z9Z99999", S::from_first, 7, R::ok},
      {"0503199 ", "Z9Z99999", S::from_first, 7, R::bad_character},
      {" 12 ", "ZZZZ", S::trimmed, 0, R::ok},
      {"1A2 ", "ZZZZ", S::trimmed, 0, R::bad_character},
      {"  12", "9999", S::from_first, 3, R::too_short},
      {" 123", "9999", S::from_first, 3, R::ok},
      {"A12+1 ", "X99++Z", S::whole, 3, R::ok},
      {"A12  +", "X99++Z", S::whole, 3, R::bad_character},
      {"a12++ ", "X99++Z", S::whole, 3, R::ok},
      {"\31112   ", "X99++Z", S::whole, 3, R::bad_character},  // an accented letter is not one
      {"A1", "X999", S::whole, 4, R::bad_character},           // beyond the field: blanks
      {"A123xyz", "X999", S::whole, 4, R::ok},                 // beyond the picture: unread
      {"Ab 1", "YYYY", S::whole, 0, R::ok},
      {"A-", "YY", S::whole, 0, R::bad_character},
      {"1%", "9*", S::whole, 0, R::ok},  // any other picture character
      {"5 ", "99", S::trimmed, 0, R::ok},
      {"5 ", "99", S::from_first, 0, R::bad_character},
      {" 5", "99", S::trimmed, 3, R::too_short},
      {"\t", "9", S::whole, 1, R::bad_character},  // only a space is blank
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_picture(c.field, c.picture, c.span, c.minimum), c.result)
        << '"' << c.field << "\" against " << c.picture;
    // The one-pass test of a good field and the full check agree.
    EXPECT_EQ(check_picture_in_full(c.field, c.picture, c.span, c.minimum), c.result)
        << '"' << c.field << "\" against " << c.picture;
    if (fills_picture(c.field, c.picture, c.span, c.minimum)) {
      EXPECT_EQ(c.result, R::ok) << '"' << c.field << "\" against " << c.picture;
    }
  }
}

TEST(Pictures, IsOneOf) {
  EXPECT_TRUE(is_one_of('1', "12"));
  EXPECT_FALSE(is_one_of('3', "12"));
  EXPECT_TRUE(is_one_of(' ', " Xx"));
  EXPECT_FALSE(is_one_of('\0', " 01"));
}

}  // namespace
}  // namespace talven
