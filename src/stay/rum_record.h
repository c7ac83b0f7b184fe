/*
 * Keeps one RUM as plain characters and describes them by a table of offsets and widths, through
 * which the accessors read. Lines of both formats end up in this one arrangement, so readers need
 * not know which version a line had. Values stay text: counts, dates and weight are not turned
 * into numbers here. The offsets are shared with the conversion, which copies blocks spanning
 * several fields, so moving one field means checking those copies as well.
 */
#pragma once
// The fixed 91-character record of one RUM, as the conversion of a RUM line builds it.
#include <array>
#include <cstddef>
#include <string_view>

namespace talven {

// The fields adjoin without gaps, and the last one ends here: 85 + 6 = 91.
inline constexpr std::size_t rum_record_size = 91;

struct RumField {
  std::size_t offset;
  std::size_t width;
};

namespace rum_field {
inline constexpr RumField finess{0, 9};
inline constexpr RumField format_version{9, 3};
inline constexpr RumField rss_number{12, 7};
inline constexpr RumField birth_date{19, 8};
inline constexpr RumField sex{27, 1};
inline constexpr RumField unit_number{28, 4};
inline constexpr RumField entry_date{32, 8};
inline constexpr RumField entry_mode{40, 1};
inline constexpr RumField provenance{41, 1};
inline constexpr RumField exit_date{42, 8};
inline constexpr RumField exit_mode{50, 1};
inline constexpr RumField destination{51, 1};
// A format 2000 line has neither this character nor the X flag: its postcode, at 52 in a "005"
// line, goes to 54, and these two are set to blanks.
inline constexpr RumField short_stay_code{52, 1};
inline constexpr RumField x_flag{53, 1};
inline constexpr RumField postcode{54, 5};
inline constexpr RumField weight{59, 4};
inline constexpr RumField seance_count{63, 2};
// Blank for format 2000; for format 97 it holds whatever the line has there.
inline constexpr RumField filler_1{65, 4};
inline constexpr RumField das_count{69, 2};
inline constexpr RumField procedure_count{71, 2};
// Format 2000 has 8 characters for this code, of which the first 6 are kept.
inline constexpr RumField main_diagnosis{73, 6};
inline constexpr RumField rum_score{79, 3};
// For format 2000 the copy of the related diagnosis starts at 83, so this filler must be blanked
// after it.
inline constexpr RumField filler_2{82, 3};
// Blank for format 97, which has no such code.
inline constexpr RumField related_diagnosis{85, 6};
// Blocks moved as a whole by the unit merge.
inline constexpr RumField entry_block{32, 10};
// Exit date, mode and destination, 42 to 51; the entry block covers 32 to 41 in the same way, so a
// field moved out of either range would no longer travel with it.
inline constexpr RumField exit_block{42, 10};
}  // namespace rum_field

// A new record holds null characters, not blanks, until a conversion has written all 91 positions.
struct RumRecord {
  std::array<char, rum_record_size> text{};

  // The view points into this record and must not outlive it; the range is not checked.
  std::string_view field(RumField f) const { return {text.data() + f.offset, f.width}; }
  // For writing in place: there is no terminator, and going past the field's width overwrites the
  // next field.
  char* field_data(RumField f) { return text.data() + f.offset; }

  std::string_view finess() const { return field(rum_field::finess); }
  std::string_view format_version() const { return field(rum_field::format_version); }
  std::string_view rss_number() const { return field(rum_field::rss_number); }
  std::string_view birth_date() const { return field(rum_field::birth_date); }
  char sex() const { return text[rum_field::sex.offset]; }
  std::string_view unit_number() const { return field(rum_field::unit_number); }
  std::string_view entry_date() const { return field(rum_field::entry_date); }
  char entry_mode() const { return text[rum_field::entry_mode.offset]; }
  char provenance() const { return text[rum_field::provenance.offset]; }
  std::string_view exit_date() const { return field(rum_field::exit_date); }
  char exit_mode() const { return text[rum_field::exit_mode.offset]; }
  char destination() const { return text[rum_field::destination.offset]; }
  char short_stay_code() const { return text[rum_field::short_stay_code.offset]; }
  char x_flag() const { return text[rum_field::x_flag.offset]; }
  std::string_view postcode() const { return field(rum_field::postcode); }
  std::string_view weight() const { return field(rum_field::weight); }
  std::string_view seance_count() const { return field(rum_field::seance_count); }
  std::string_view filler_1() const { return field(rum_field::filler_1); }
  std::string_view das_count() const { return field(rum_field::das_count); }
  std::string_view procedure_count() const { return field(rum_field::procedure_count); }
  std::string_view main_diagnosis() const { return field(rum_field::main_diagnosis); }
  std::string_view rum_score() const { return field(rum_field::rum_score); }
  std::string_view filler_2() const { return field(rum_field::filler_2); }
  std::string_view related_diagnosis() const { return field(rum_field::related_diagnosis); }
};

}  // namespace talven
