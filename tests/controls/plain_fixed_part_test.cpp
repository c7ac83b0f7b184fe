#include "controls/plain_fixed_part.h"

#include <gtest/gtest.h>

#include <string>

namespace talven {
namespace {

// The check that lets the controls skip a picture: it must hold for the pictures the controls
// skip, and fail for any picture that a plain fixed part could still break, so that such a
// picture cannot be skipped by mistake.
TEST(PlainFixedPart, OnlyPicturesThatEveryPlainFieldFillsMayBeSkipped) {
  struct Case {
    const char* name;
    RumField field;
    std::string_view picture;
    int minimum;
    bool passes;
  };
  namespace f = rum_field;
  const Case cases[] = {
      {"FINESS, a letter or a digit second", f::finess, "9A9999999", 9, true},
      {"unit number, digits or blanks", f::unit_number, "ZZZZ", 0, true},
      {"postcode", f::postcode, "99999", 5, true},
      {"entry mode", f::entry_mode, "9", 1, true},
      {"DAS count", f::das_count, "99", 0, true},
      {"FINESS, a digit second: a letter there would fail", f::finess, "999999999", 9, false},
      {"postcode, a letter first", f::postcode, "X9999", 5, false},
      {"postcode, a picture wider than the field", f::postcode, "999999", 5, false},
      {"postcode, a picture narrower than the field", f::postcode, "9999", 4, false},
      {"postcode, a minimum above the width", f::postcode, "99999", 6, false},
      {"weight, not judged by the prefilter", f::weight, "9999", 3, false},
      {"X flag, not judged by the prefilter", f::x_flag, "9", 1, false},
      {"entry date, not judged by the prefilter", f::entry_date, "Z9Z99999", 7, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain_field_passes(c.field, c.picture, c.minimum), c.passes) << c.name;
  }
}

// The prefilter judges exactly the positions of its fields: a byte that is not a digit there
// makes the fixed part not plain, a byte anywhere else is not looked at.
TEST(PlainFixedPart, EveryJudgedPositionAndNoOtherDecides) {
  RumRecord plain;
  plain.text.fill('0');
  ASSERT_TRUE(fixed_part_is_plain(plain));
  for (std::size_t p = 0; p < rum_record_size; ++p) {
    RumRecord rum = plain;
    rum.text[p] = ' ';
    const bool judged = plain_part_detail::judged(p);
    EXPECT_EQ(fixed_part_is_plain(rum), !judged) << "position " << p;
    rum.text[p] = 'K';  // a letter: accepted only at the FINESS number's letter position
    EXPECT_EQ(fixed_part_is_plain(rum), !judged || p == plain_part_detail::finess_letter_position)
        << "position " << p;
  }
}

}  // namespace
}  // namespace talven
