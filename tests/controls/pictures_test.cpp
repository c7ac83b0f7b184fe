/*
 * Holds check_picture to a table of fields, pictures, spans and minimum lengths with the expected
 * verdicts, and holds its quicker relatives to the same verdicts. Each row goes through
 * check_picture, check_picture_in_full and fills_picture, so a change in one that the others do
 * not share shows up on the row concerned. The flag tables built from the pictures X99++Z and X999
 * are compared with check_picture directly, and is_one_of is tried on a few characters.
 */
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
  // Leading blanks do not shift the picture: in " 5 31999" the span starts at index 1 and its
  // seven characters meet the minimum, while "  031999" starts at index 2 and has only six.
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
    // The check goes one way: true must mean ok, but false decides nothing, so a good field that
    // is turned down here does not fail the test.
    if (fills_picture(c.field, c.picture, c.span, c.minimum)) {
      EXPECT_EQ(c.result, R::ok) << '"' << c.field << "\" against " << c.picture;
    }
  }
}

// The per-position flags of the diagnosis and procedure pictures accept a code exactly when the
// picture check of the whole code holds.
TEST(Pictures, PositionFlagsAgreeWithThePictureCheck) {
  constexpr auto diagnosis = picture_detail::make_position_flags<6>("X99++Z");
  constexpr auto procedure = picture_detail::make_position_flags<4>("X999");
  const std::string_view diagnoses[] = {"A12+1 ", "a12++ ", "Z9999 ", "A12  +", "      ",
                                        " A1234", "112345", "A1B345", "\31112   ",
                                        std::string_view("A12+\0 ", 6)};
  for (std::string_view code : diagnoses) {
    // every_position_accepts gets a bare pointer, so the length has to be settled before the call.
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(picture_detail::every_position_accepts(diagnosis, code.data()),
              check_picture(code, "X99++Z", PictureSpan::whole, 6) == PictureResult::ok)
        << '"' << code << '"';
  }
  // An octal escape takes at most three digits, so "A1\3772" is four characters: A, 1, byte 255
  // and 2.
  const std::string_view procedures[] = {"A123", "z999", "    ", " 123", "A12 ", "1234", "AB12",
                                         "A1\3772"};
  for (std::string_view code : procedures) {
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ(picture_detail::every_position_accepts(procedure, code.data()),
              check_picture(code, "X999", PictureSpan::whole, 4) == PictureResult::ok)
        << '"' << code << '"';
  }
}

TEST(Pictures, IsOneOf) {
  EXPECT_TRUE(is_one_of('1', "12"));
  EXPECT_FALSE(is_one_of('3', "12"));
  EXPECT_TRUE(is_one_of(' ', " Xx"));
  // The zero byte that ends the literal is not part of the set.
  EXPECT_FALSE(is_one_of('\0', " 01"));
}

}  // namespace
}  // namespace talven
