/*
 * Turns an error code into the record fields that the error concerns, and turns field ids into
 * French words for display. judged_fields picks a prepared list by code; each listed field carries
 * a string id and says which RUM it is read from. The same string ids are the keys that
 * field_words and beyond_rsa look up in one table, so the two halves must keep identical
 * spellings. field_rum_words and field_rum_id then name the RUM, in French or as a plain id.
 * Everything is constant data, so there is no state to set up and no call order to respect.
 */
#include "error_fields.h"

#include <array>

namespace talven::explain {
namespace {

namespace f = rum_field;

// The string id and the f:: constant name the same field, so change them together. The string must
// also match a key in field_entries, otherwise field_words shows the raw id. Variants such as
// first_rss keep the id and differ only in the RUM they point to.
constexpr JudgedField finess{"finess", f::finess, FieldRum::self};
constexpr JudgedField rss{"rss_number", f::rss_number, FieldRum::self};
constexpr JudgedField first_rss{"rss_number", f::rss_number, FieldRum::first};
constexpr JudgedField birth{"birth_date", f::birth_date, FieldRum::self};
constexpr JudgedField first_birth{"birth_date", f::birth_date, FieldRum::first};
constexpr JudgedField sex{"sex", f::sex, FieldRum::self};
constexpr JudgedField first_sex{"sex", f::sex, FieldRum::first};
constexpr JudgedField unit{"unit_number", f::unit_number, FieldRum::self};
constexpr JudgedField entry{"entry_date", f::entry_date, FieldRum::self};
constexpr JudgedField first_entry{"entry_date", f::entry_date, FieldRum::first};
constexpr JudgedField entry_mode{"entry_mode", f::entry_mode, FieldRum::self};
constexpr JudgedField first_entry_mode{"entry_mode", f::entry_mode, FieldRum::first};
constexpr JudgedField next_entry_mode{"entry_mode", f::entry_mode, FieldRum::next};
constexpr JudgedField provenance{"provenance", f::provenance, FieldRum::self};
// Inside this namespace the name hides the C library function exit, which would have to be called
// as ::exit here.
constexpr JudgedField exit{"exit_date", f::exit_date, FieldRum::self};
constexpr JudgedField previous_exit{"exit_date", f::exit_date, FieldRum::previous};
constexpr JudgedField exit_mode{"exit_mode", f::exit_mode, FieldRum::self};
constexpr JudgedField previous_exit_mode{"exit_mode", f::exit_mode, FieldRum::previous};
constexpr JudgedField last_exit_mode{"exit_mode", f::exit_mode, FieldRum::last};
constexpr JudgedField destination{"destination", f::destination, FieldRum::self};
constexpr JudgedField short_stay{"short_stay_code", f::short_stay_code, FieldRum::self};
constexpr JudgedField postcode{"postcode", f::postcode, FieldRum::self};
constexpr JudgedField weight{"weight", f::weight, FieldRum::self};
constexpr JudgedField seances{"seance_count", f::seance_count, FieldRum::self};
constexpr JudgedField x_flag{"x_flag", f::x_flag, FieldRum::self};
constexpr JudgedField filler{"filler_1", f::filler_1, FieldRum::self};
constexpr JudgedField das_count{"das_count", f::das_count, FieldRum::self};
constexpr JudgedField procedure_count{"procedure_count", f::procedure_count, FieldRum::self};

// Each list starts with a field of the RUM itself, and fields it is compared with follow. The size
// is written out: adding a field without raising it does not compile, while raising it alone can
// leave a blank entry at the end.
constexpr std::array<JudgedField, 1> only_finess{finess};
constexpr std::array<JudgedField, 1> only_rss{rss};
constexpr std::array<JudgedField, 2> rss_and_first{rss, first_rss};
constexpr std::array<JudgedField, 1> only_birth{birth};
constexpr std::array<JudgedField, 2> birth_and_entry{birth, first_entry};
constexpr std::array<JudgedField, 2> birth_and_first{birth, first_birth};
constexpr std::array<JudgedField, 1> only_sex{sex};
constexpr std::array<JudgedField, 2> sex_and_first{sex, first_sex};
constexpr std::array<JudgedField, 1> only_unit{unit};
constexpr std::array<JudgedField, 1> only_entry{entry};
constexpr std::array<JudgedField, 2> entry_and_previous_exit{entry, previous_exit};
constexpr std::array<JudgedField, 1> only_entry_mode{entry_mode};
constexpr std::array<JudgedField, 2> entry_mode_provenance{entry_mode, provenance};
// The first RUM has no previous one, so its entry mode is paired with the exit mode of the last
// RUM. Later RUMs use the list below, with the exit mode of the previous RUM.
constexpr std::array<JudgedField, 3> first_entry_modes{entry_mode, provenance, last_exit_mode};
constexpr std::array<JudgedField, 3> later_entry_modes{entry_mode, provenance, previous_exit_mode};
constexpr std::array<JudgedField, 1> only_exit{exit};
constexpr std::array<JudgedField, 2> exit_and_entry{exit, entry};
constexpr std::array<JudgedField, 1> only_exit_mode{exit_mode};
constexpr std::array<JudgedField, 2> exit_mode_destination{exit_mode, destination};
// Mirror of the entry lists: the exit mode of the last RUM is set against the entry mode of the
// first, and other exits against the entry mode of the next RUM.
constexpr std::array<JudgedField, 3> last_exit_modes{exit_mode, destination, first_entry_mode};
constexpr std::array<JudgedField, 3> other_exit_modes{exit_mode, destination, next_entry_mode};
// 50 comes from the entry after a mode-0 exit of the previous RUM, or from the mode-0 exit of
// the last RUM after the first entry: both pairs of dates are shown.
constexpr std::array<JudgedField, 6> day_gap{entry_mode, entry,     previous_exit,
                                             exit_mode,  exit,      first_entry};
constexpr std::array<JudgedField, 3> short_stay_dates{short_stay, entry, exit};
constexpr std::array<JudgedField, 1> only_postcode{postcode};
constexpr std::array<JudgedField, 1> only_weight{weight};
constexpr std::array<JudgedField, 1> only_seances{seances};
constexpr std::array<JudgedField, 1> only_x_flag{x_flag};
constexpr std::array<JudgedField, 1> only_filler{filler};
constexpr std::array<JudgedField, 1> only_das_count{das_count};
constexpr std::array<JudgedField, 1> only_procedure_count{procedure_count};

}  // namespace

// Cases are grouped by field, not by number, and a code listed twice does not compile. Code 23,
// for example, gives the entry date of the RUM and the exit date of the previous one. The lists
// have static storage, so a result that refers to them stays valid after the return.
JudgedFields judged_fields(int code) {
  switch (code) {
    case 75: case 76: return {only_finess};
    case 11: case 61: return {only_rss};
    case 10: return {rss_and_first};
    case 13: case 14: case 39: case 44: return {only_birth};
    case 15: return {birth_and_entry};
    case 45: return {birth_and_first};
    case 16: case 17: return {only_sex};
    case 46: return {sex_and_first};
    case 62: return {only_unit};
    case 19: case 20: case 21: case 47: case 64: case 77: return {only_entry};
    case 23: return {entry_and_previous_exit};
    case 24: return {only_entry_mode};
    case 25: case 53: return {entry_mode_provenance};
    case 26: return {first_entry_modes};
    case 27: return {later_entry_modes};
    case 50: return {day_gap};
    case 28: case 29: case 30: case 48: case 65: return {only_exit};
    case 32: return {exit_and_entry};
    case 33: return {only_exit_mode};
    case 34: case 54: return {exit_mode_destination};
    case 35: return {last_exit_modes};
    case 49: return {other_exit_modes};
    case 78: return {short_stay_dates};
    case 80: case 81: return {only_postcode};
    case 82: return {only_weight};
    case 36: case 37: case 66: return {only_seances};
    case 79: return {only_x_flag};
    case 83: return {only_filler};
    case 55: case 56: return {only_das_count};
    case 57: case 58: return {only_procedure_count};
    // These codes have no fixed field to list: the field list is empty and the slot tells the
    // caller where to look. The last value separates groups sharing a slot, such as 40 and 67,
    // both diagnosis.
    case 40: case 41: case 42: case 51: return {{}, JudgedSlot::diagnosis, false};
    case 67: case 68: case 70: case 71: case 94: case 95:
      return {{}, JudgedSlot::diagnosis, true};
    case 43: return {{}, JudgedSlot::procedure, false};
    case 73: case 74: return {{}, JudgedSlot::procedure, true};
    case 59: return {{}, JudgedSlot::line, false};
    // A code without a case, such as 12, gets a default result rather than an error.
    default: return {};
  }
}

namespace {

struct FieldEntry {
  std::string_view field;
  std::string_view words;
  // False unless an entry sets it, as the three dates and the postcode do.
  bool beyond_rsa = false;
};

// \351 is the single Latin-1 byte for é, so these words are not UTF-8. An octal escape stops after
// three digits; a hex escape would also swallow a following letter such as the a in "séances".
constexpr FieldEntry field_entries[] = {
    {"finess", "num\351ro FINESS"},
    {"rss_number", "num\351ro RSS"},
    {"birth_date", "date de naissance", true},
    {"sex", "sexe"},
    {"unit_number", "unit\351 m\351dicale"},
    {"entry_date", "date d'entr\351e", true},
    {"entry_mode", "mode d'entr\351e"},
    {"provenance", "provenance"},
    {"exit_date", "date de sortie", true},
    {"exit_mode", "mode de sortie"},
    {"destination", "destination"},
    {"short_stay_code", "code s\351jour court"},
    {"postcode", "code postal", true},
    {"weight", "poids"},
    {"seance_count", "nombre de s\351ances"},
    {"x_flag", "indicateur X"},
    {"filler_1", "zone de remplissage"},
    {"das_count", "nombre de DAS"},
    {"procedure_count", "nombre d'actes"},
    {"dp", "DP"},
    {"dr", "DR"},
    {"das", "DAS"},
    {"procedure", "acte"},
};

// Exact, case-sensitive match by linear scan; the first matching entry wins. The pointer refers to
// the static table, and null means the id is unknown.
const FieldEntry* field_entry(std::string_view field) {
  for (const FieldEntry& known : field_entries) {
    if (known.field == field) return &known;
  }
  return nullptr;
}

}  // namespace

// "exit_date" gives "date de sortie". An unknown id comes back unchanged, and that view still
// points at the caller's characters, so it lives only as long as they do.
std::string_view field_words(std::string_view field) {
  const FieldEntry* known = field_entry(field);
  return known != nullptr ? known->words : field;
}

// An unknown id answers false, the same as a known field without the mark, so a new field that
// needs the mark must be added to the table.
bool beyond_rsa(std::string_view field) {
  const FieldEntry* known = field_entry(field);
  return known != nullptr && known->beyond_rsa;
}

// The phrases are worded to follow a noun from field_words, as in "date de sortie" and "du RUM
// précédent", and use the same Latin-1 bytes.
std::string_view field_rum_words(FieldRum which) {
  switch (which) {
    case FieldRum::self: return "";
    case FieldRum::first: return "du premier RUM";
    case FieldRum::previous: return "du RUM pr\351c\351dent";
    case FieldRum::next: return "du RUM suivant";
    case FieldRum::last: return "du dernier RUM";
  }
  // Reached only by a value outside the listed enumerators. Without a default case, compilers can
  // warn when a new enumerator is not handled.
  return "";
}

std::string_view field_rum_id(FieldRum which) {
  switch (which) {
    case FieldRum::self: return "self";
    case FieldRum::first: return "first";
    case FieldRum::previous: return "previous";
    case FieldRum::next: return "next";
    case FieldRum::last: return "last";
  }
  // An unlisted value is reported as self, so it cannot be told apart from a real self in the
  // output.
  return "self";
}

}  // namespace talven::explain
