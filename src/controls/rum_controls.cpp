#include "controls/rum_controls.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <tuple>

#include "base/decimal.h"
#include "base/error_codes.h"
#include "controls/dates.h"
#include "controls/pictures.h"
#include "controls/plain_fixed_part.h"
#include "controls/rum_dates.h"
#include "stay/rum_format.h"

namespace talven {
namespace {

// The picture of a field and the code that each of its failures gives (0: nothing).
struct PictureRule {
  std::string_view picture;
  PictureSpan span;
  int minimum;
  int blank;
  int too_short;
  int bad_character;
};

// The rule is a template argument, so that each field's check is compiled for its own picture.
template <const PictureRule& rule>
int picture_code(std::string_view field) {
  switch (check_picture(field, rule.picture, rule.span, rule.minimum)) {
    case PictureResult::ok:
      return 0;
    case PictureResult::blank:
      return rule.blank;
    case PictureResult::too_short:
      return rule.too_short;
    case PictureResult::bad_character:
      return rule.bad_character;
  }
  return 0;
}

// picture_code for a field that the prefilter judges: nothing to check when the fixed part is
// plain. Only a field whose picture holds on every plain fixed part may be skipped so.
template <const PictureRule& rule, RumField field>
int plain_field_code(bool plain, const RumRecord& rum) {
  static_assert(plain_field_passes(field, rule.picture, rule.minimum),
                "the prefilter may skip only a picture that every plain fixed part fills");
  return plain ? 0 : picture_code<rule>(rum.field(field));
}

// Day number of `later` minus day number of `earlier`, in 16 bits. Within one month of one year
// both day numbers count the same days before the month, so the days alone give the difference
// (in 16 bits, taking the same number from both sides does not change it). The day numbers are
// worked out only here, where a control needs them, and out of line: the common case is taken
// where it is asked.
int16_t days_by_number(const ParsedDate& earlier, const ParsedDate& later) {
  return wrap16(static_cast<long>(day_number(later)) - day_number(earlier));
}
inline int16_t days_from(const ParsedDate& earlier, const ParsedDate& later) {
  if (earlier.year == later.year && earlier.month == later.month) {
    return wrap16(later.day - earlier.day);
  }
  return days_by_number(earlier, later);
}

// The eight bytes of a DDMMYYYY date in YYYYMMDD order as one number, most significant byte
// first: two such numbers compare as the two rearranged texts compare, byte by byte.
uint64_t date_key(std::string_view date8) {
  constexpr std::size_t yyyymmdd_order[8] = {4, 5, 6, 7, 2, 3, 0, 1};
  uint64_t key = 0;
  for (std::size_t i : yyyymmdd_order) key = key << 8 | static_cast<unsigned char>(date8[i]);
  return key;
}

// What the controls of one RUM read, and the three flags that they set for the later controls
// of the same RUM.
struct RumCheck {
  RumCheck(StayWorkspace& w, int index, int count, const RumDates& rum_dates,
           const RumDates& first_rum_dates, const RumDates* previous_rum_dates,
           const TodayOrder& today)
      : workspace(w),
        r(index),
        rum(w.rums[static_cast<std::size_t>(index)]),
        first(w.rums[0]),
        last(w.rums[static_cast<std::size_t>(count - 1)]),
        previous(index > 0 ? &w.rums[static_cast<std::size_t>(index - 1)] : nullptr),
        next(index + 1 < count ? &w.rums[static_cast<std::size_t>(index + 1)] : nullptr),
        several(count > 1),
        dates(rum_dates),
        first_dates(first_rum_dates),
        previous_dates(previous_rum_dates),
        today_date(today),
        entry(dates.entry),
        exit(dates.exit),
        birth(dates.birth),
        days_in_unit(days_from(dates.entry, dates.exit)),
        plain(fixed_part_is_plain(rum)) {}

  StayWorkspace& workspace;
  int r;
  const RumRecord& rum;
  const RumRecord& first;
  const RumRecord& last;
  const RumRecord* previous;  // none on the first RUM
  const RumRecord* next;      // none on the last RUM
  bool several;               // the stay has more than one RUM
  const RumDates& dates;
  const RumDates& first_dates;
  const RumDates* previous_dates;  // none on the first RUM
  const TodayOrder& today_date;
  const ParsedDate& entry;
  const ParsedDate& exit;
  const ParsedDate& birth;
  // Exit day number minus entry day number, in 16 bits.
  int16_t days_in_unit;
  // fixed_part_is_plain(rum): the pictures of the fields that the prefilter judges hold.
  bool plain;
  bool entry_blocked = false;
  bool birth_blocked = false;
  bool exit_blocked = false;

  bool is_first() const { return previous == nullptr; }
  bool is_last() const { return next == nullptr; }

  // Records a nonzero code on this RUM; gives the code back.
  int raise(int code) {
    if (code != 0) record_error(workspace.errors, ErrorKind::rum, code, r);
    return code;
  }
};

// The date (DDMMYYYY) turned into YYYYMMDD and compared with `today` as 8 characters, so that a
// space sorts below any digit; `parsed` is the date as read, `digits` whether it is eight digits.
bool after_today(std::string_view date, bool digits, const ParsedDate& parsed, const RumCheck& c) {
  if (digits && c.today_date.digits) {
    // The year settles nearly every date.
    if (parsed.year != c.today_date.year) return parsed.year > c.today_date.year;
    return parsed.month * 100 + parsed.day > c.today_date.month_day;
  }
  return date_key(date) > c.today_date.key;
}

std::string_view year_of(std::string_view date) { return date.substr(4, 4); }

// ---------------------------------------------------------------------------------------------
// The controls of one RUM, in the order in which check_one_rum runs them. Each gives 0 or the
// code of the first of its rules that fails; the diagnosis and procedure controls record one
// code per slot themselves.

// FINESS number.
constexpr PictureRule finess_picture{"9A9999999", PictureSpan::whole, 9, 75, 76, 76};

int finess_control(const RumCheck& c) {
  return plain_field_code<finess_picture, rum_field::finess>(c.plain, c.rum);
}

// RSS number, the same on every RUM of the stay.
constexpr PictureRule rss_number_picture{"9999999", PictureSpan::from_first, 0, 11, 61, 61};

int rss_number_control(const RumCheck& c) {
  if (int code = plain_field_code<rss_number_picture, rum_field::rss_number>(c.plain, c.rum)) return code;
  // The first RUM is the one compared with: only a later RUM can differ.
  if (!c.is_first() && c.rum.rss_number() != c.first.rss_number()) return 10;
  return 0;
}

// Entry date.
constexpr PictureRule entry_date_picture{"Z9Z99999", PictureSpan::from_first, 7, 19, 47, 20};

int entry_date_control(const RumCheck& c) {
  const std::string_view entry = c.rum.entry_date();
  if (!c.dates.entry_digits) {
    if (int code = picture_code<entry_date_picture>(entry)) return code;
  }
  if (is_invalid_date(c.entry)) return 21;
  if (after_today(entry, c.dates.entry_digits, c.entry, c)) return 64;
  // The picture makes the year four digits, so its text and its value order alike.
  if (c.entry.year <= 1984) return 77;
  return 0;
}

// Date of birth: a plausible year against the first RUM's entry year, and the same date on
// every RUM ("0101" stands for an unknown day and month: then only the years must agree).
constexpr PictureRule birth_date_picture{"Z9Z99999", PictureSpan::from_first, 7, 13, 44, 14};

int birth_date_control(const RumCheck& c) {
  const std::string_view birth = c.rum.birth_date();
  if (!c.dates.birth_digits) {
    if (int code = picture_code<birth_date_picture>(birth)) return code;
  }
  if (is_invalid_date(c.birth)) return 39;
  if (!c.entry_blocked) {
    const long birth_year = c.birth.year;
    const long entry_year = c.first_dates.entry.year;  // the first RUM's year, by the reading rule
    // Born after the entry year or more than 120 years before it: the years apart, taken as an
    // unsigned number, are then negative (very large) or above 120. Both years are read from at
    // most four characters, so the difference never overflows.
    if (static_cast<unsigned long>(entry_year - birth_year) > 120) return 15;
  }
  if (!c.is_first()) {  // the first RUM is the one compared with
    const std::string_view first_birth = c.first.birth_date();
    const bool year_only = birth.starts_with("0101") || first_birth.starts_with("0101");
    const bool same = year_only ? year_of(birth) == year_of(first_birth) : birth == first_birth;
    if (!same) return 45;
  }
  return 0;
}

// Sex, the same on every RUM.
constexpr PictureRule sex_picture{"9", PictureSpan::whole, 1, 16, 16, 16};

int sex_control(const RumCheck& c) {
  if (int code = plain_field_code<sex_picture, rum_field::sex>(c.plain, c.rum)) return code;
  if (!is_one_of(c.rum.sex(), "12")) return 17;
  if (!c.is_first() && c.rum.sex() != c.first.sex()) return 46;  // as for the RSS number
  return 0;
}

// Medical unit number: only a blank one is reported.
constexpr PictureRule unit_number_picture{"ZZZZ", PictureSpan::trimmed, 0, 62, 0, 0};

int unit_number_control(const RumCheck& c) {
  return plain_field_code<unit_number_picture, rum_field::unit_number>(c.plain, c.rum);
}

// Entry mode: only a blank one is reported.
constexpr PictureRule entry_mode_picture{"9", PictureSpan::trimmed, 1, 24, 0, 0};

int entry_mode_control(const RumCheck& c) {
  return plain_field_code<entry_mode_picture, rum_field::entry_mode>(c.plain, c.rum);
}

// Entry mode and provenance, and how the entry chains with the stay's other RUM.
int entry_provenance_control(const RumCheck& c) {
  const char m = c.rum.entry_mode();
  const char p = c.rum.provenance();
  const bool transfer = is_one_of(m, "067");
  // Modes 0, 6 and 7 name a provenance.
  if (transfer && p == ' ') return 53;
  // Their provenance is one of 1 to 4; mode 8 (from home) has none; no other entry mode exists.
  if ((transfer && !is_one_of(p, "1234")) || (m == '8' && p != ' ') || (!transfer && m != '8')) {
    return 25;
  }
  if (c.is_first()) {
    // The first RUM: no entry by mode 6 from provenance 1, and an entry in mode 0 exactly when
    // the last RUM leaves in mode 0.
    const char last_exit = c.last.exit_mode();
    if (m == '6' && p == '1') return 26;
    if (m == '0' && last_exit != '0') return 26;
    if (m != '0' && last_exit == '0') return 26;
  } else {
    // A later RUM: provenance 1 only with mode 0 or 6; mode 0 only after a mode-0 exit of the
    // previous RUM, at most one day after it; no mode 6 from provenance 1 after a mode-0 exit.
    const RumRecord& previous = *c.previous;
    if (!is_one_of(m, "06") && p == '1') return 27;
    if (m == '0' && previous.exit_mode() != '0') return 27;
    if (m == '0' && days_from(c.previous_dates->exit, c.entry) > 1) return 50;
    if (m == '6' && p == '1' && previous.exit_mode() == '0') return 27;
  }
  return 0;
}

// Exit date: not before the entry, the next unit entered on the day the previous one was left
// (unless both are mode 0), and not after today.
constexpr PictureRule exit_date_picture{"Z9Z99999", PictureSpan::from_first, 7, 28, 48, 29};

int exit_date_control(const RumCheck& c) {
  const std::string_view exit = c.rum.exit_date();
  if (!c.dates.exit_digits) {
    if (int code = picture_code<exit_date_picture>(exit)) return code;
  }
  if (is_invalid_date(c.exit)) return 30;
  if (!c.entry_blocked) {
    if (c.days_in_unit < 0) return 32;
    if (!c.is_first()) {
      const bool both_mode_0 = c.previous->exit_mode() == '0' && c.rum.entry_mode() == '0';
      if (!both_mode_0 && c.rum.entry_date() != c.previous->exit_date()) return 23;
    }
  }
  if (after_today(exit, c.dates.exit_digits, c.exit, c)) return 65;
  return 0;
}

// Exit mode: only a blank one is reported.
constexpr PictureRule exit_mode_picture{"9", PictureSpan::trimmed, 1, 33, 0, 0};

int exit_mode_control(const RumCheck& c) {
  return plain_field_code<exit_mode_picture, rum_field::exit_mode>(c.plain, c.rum);
}

// Exit mode and destination, and how the exit chains with the stay's other RUM.
int exit_destination_control(const RumCheck& c) {
  const char m = c.rum.exit_mode();
  const char d = c.rum.destination();
  const bool transfer = is_one_of(m, "067");
  // Modes 0, 6 and 7 name a destination.
  if (transfer && d == ' ') return 54;
  // Their destination is one of 1 to 4; modes 8 and 9 (home, death) have none; no other exit
  // mode exists.
  if ((transfer && !is_one_of(d, "1234")) || (is_one_of(m, "89") && d != ' ') ||
      !is_one_of(m, "06789")) {
    return 34;
  }
  if (c.is_last()) {
    // The last RUM: no exit by mode 6 to destination 1, and an exit in mode 0 exactly when the
    // first RUM entered in mode 0, then at most one day after that entry.
    const char first_entry = c.first.entry_mode();
    if (m == '6' && d == '1') return 35;
    if (m == '0' && first_entry != '0') return 35;
    if (m == '0' && days_from(c.first_dates.entry, c.exit) > 1) return 50;
    if (m != '0' && first_entry == '0') return 35;
  } else {
    // A RUM before the last: destination 1 only with mode 0 or 6; mode 0 only before a mode-0
    // entry of the next RUM; no mode 6 to destination 1 before a mode-0 entry.
    const char next_entry = c.next->entry_mode();
    if (!is_one_of(m, "06") && d == '1') return 49;
    if (m == '0' && next_entry != '0') return 49;
    if (m == '6' && d == '1' && next_entry == '0') return 49;
  }
  return 0;
}

// Short-stay code of a last RUM of at most one day, when both its dates are usable.
int short_stay_control(const RumCheck& c) {
  if (c.entry_blocked || c.exit_blocked || !c.is_last()) return 0;
  if (c.days_in_unit <= 1 &&
      !is_one_of(c.rum.short_stay_code(), " 01")) {
    return 78;
  }
  return 0;
}

// Postcode.
constexpr PictureRule postcode_picture{"99999", PictureSpan::whole, 5, 80, 81, 81};

int postcode_control(const RumCheck& c) {
  return plain_field_code<postcode_picture, rum_field::postcode>(c.plain, c.rum);
}

// Weight, first RUM only: only a bad character is reported.
constexpr PictureRule weight_picture{"9999", PictureSpan::from_first, 3, 0, 0, 82};

int weight_control(const RumCheck& c) {
  // A blank weight, the common one, gives the blank code: none.
  if (!c.is_first() || c.rum.weight() == "    ") return 0;
  return picture_code<weight_picture>(c.rum.weight());
}

// Séance count: séances only in a stay of one RUM, at most 40.
constexpr PictureRule seance_count_picture{"99", PictureSpan::trimmed, 0, 0, 0, 36};

int seance_count_control(const RumCheck& c) {
  if (int code = plain_field_code<seance_count_picture, rum_field::seance_count>(c.plain, c.rum)) return code;
  const int n = read_count(c.rum.seance_count().data());
  if (c.several && n != 0) return 37;
  if (n > 40) return 66;
  return 0;
}

// X flag.
int x_flag_control(const RumCheck& c) { return is_one_of(c.rum.x_flag(), " Xx") ? 0 : 79; }

// First filler.
int filler_control(const RumCheck& c) { return c.rum.filler_1() == "    " ? 0 : 83; }

// DAS count: at most 15.
constexpr PictureRule das_count_picture{"99", PictureSpan::from_first, 0, 55, 56, 56};

int das_count_control(const RumCheck& c) {
  if (int code = plain_field_code<das_count_picture, rum_field::das_count>(c.plain, c.rum)) return code;
  return read_count(c.rum.das_count().data()) > 15 ? 56 : 0;
}

// Procedure count.
constexpr PictureRule procedure_count_picture{"99", PictureSpan::from_first, 0, 57, 58, 58};

int procedure_count_control(const RumCheck& c) {
  return plain_field_code<procedure_count_picture, rum_field::procedure_count>(c.plain, c.rum);
}

// Diagnosis slots: the DP, then the DR and the DAS, each judged by its form and by the
// usable (value 1) and refusal (value 2) bits of byte 5 of its table attributes.
constexpr std::string_view diagnosis_picture = "X99++Z";
constexpr std::string_view blank_diagnosis = "      ";

// Codes of an associated diagnosis; the DR has numbers of its own for the same three faults.
struct AssociatedCodes {
  int bad_character;
  int not_usable;
  int refused;
};
constexpr AssociatedCodes das_codes{42, 70, 71};
constexpr AssociatedCodes related_diagnosis_codes{51, 94, 95};

constexpr char upper_case(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

// Codes beginning with U to Y (after upper-casing) are not diagnoses of the patient's illness.
// The first characters that do so, one flag per byte value, built by the compiler.
constexpr std::array<bool, 256> u_to_y_first = [] {
  std::array<bool, 256> flags{};
  for (int c = 0; c < 256; ++c) {
    const char l = upper_case(static_cast<char>(c));
    flags[static_cast<std::size_t>(c)] = l >= 'U' && l <= 'Y';
  }
  return flags;
}();

bool begins_u_to_y(std::string_view code) {
  return u_to_y_first[static_cast<unsigned char>(code[0])];
}

// The form of a diagnosis code: every position accepts its character of the picture. The
// picture covers the whole code and its first position takes no blank, so the full picture
// check says the same.
constexpr auto diagnosis_form_flags =
    picture_detail::make_position_flags<std::tuple_size_v<DiagnosisCode>>(diagnosis_picture);

bool has_diagnosis_form(const DiagnosisCode& code) {
  return picture_detail::every_position_accepts(diagnosis_form_flags, code.data());
}
static_assert(diagnosis_picture.size() == std::tuple_size_v<DiagnosisCode>);
static_assert(!picture_detail::accepts(diagnosis_picture[0], ' '));

// The table bits of a code that is usable and not refused.
bool usable_not_refused(uint8_t bits) { return (bits & (usable_bit | refusal_bit)) == usable_bit; }

bool is_blank_diagnosis(const DiagnosisCode& code) {
  return std::string_view(code.data(), code.size()) == blank_diagnosis;
}

void main_diagnosis_control(RumCheck& c, const DiagnosisCode& code, const DiagnosisInfo& info) {
  const uint8_t bits = info.attribute(diagnosis_bits_byte);
  const bool form = has_diagnosis_form(code);
  const std::string_view text(code.data(), code.size());
  // The common DP, of good form, not U to Y, usable and not refused, gives no code. A blank
  // code has no letter first: it never passes here.
  if (form && !begins_u_to_y(text) && usable_not_refused(bits)) return;
  if (is_blank_diagnosis(code) || begins_u_to_y(text)) {
    c.raise(40);
  } else if (!form) {
    c.raise(41);
  } else if ((bits & usable_bit) == 0) {
    c.raise(67);
    c.raise(40);  // an unusable DP also blocks the stay
  } else if ((bits & refusal_bit) != 0) {
    c.raise(68);
  }
}

const DiagnosisInfo no_diagnosis_info{};

// The table information of code `i`; none for a code beyond the array of informations.
const DiagnosisInfo& info_at(std::span<const DiagnosisInfo> infos, std::size_t i) {
  return i < infos.size() ? infos[i] : no_diagnosis_info;
}

// The information of code `i` is looked up only for a code of good form.
template <const AssociatedCodes& codes>
int associated_diagnosis_code(const DiagnosisCode& code, std::span<const DiagnosisInfo> infos,
                              std::size_t i) {
  // A blank slot gives no code. A blank code never has the form (the picture's first position
  // takes no blank), so the blank test is needed only for a code without the form, which the
  // common code, of good form, then skips.
  if (!has_diagnosis_form(code)) return is_blank_diagnosis(code) ? 0 : codes.bad_character;
  const uint8_t bits = info_at(infos, i).attribute(diagnosis_bits_byte);
  if (usable_not_refused(bits)) return 0;
  if ((bits & usable_bit) == 0 && !begins_u_to_y(std::string_view(code.data(), code.size()))) {
    return codes.not_usable;
  }
  if ((bits & refusal_bit) != 0) return codes.refused;
  return 0;
}

// The entries [start[r], start[r + 1]) of an array of `size` entries, clipped to the array.
struct SlotRange {
  std::size_t begin;
  std::size_t end;
};

SlotRange slots_of(const std::array<int16_t, max_rums + 1>& start, int r, std::size_t size) {
  // A negative start counts as 0; the end is kept between the beginning and the size.
  const auto at_least_0 = [](int16_t v) { return static_cast<std::size_t>(std::max<int>(v, 0)); };
  const std::size_t begin = std::min(at_least_0(start[r]), size);
  return {begin, std::clamp(at_least_0(start[r + 1]), begin, size)};
}

const ProcedureInfo no_procedure_info{};

void diagnosis_control(RumCheck& c) {
  // The arrays are taken once: recording an error does not change them.
  const StayWorkspace& w = c.workspace;
  const std::span<const DiagnosisCode> codes(w.diagnosis_codes);
  const std::span<const DiagnosisInfo> infos(w.diagnosis_info);
  const SlotRange slots = slots_of(w.diagnosis_start, c.r, codes.size());
  // The DP, then the DR, then the DAS.
  std::size_t i = slots.begin;
  if (i == slots.end) return;
  main_diagnosis_control(c, codes[i], info_at(infos, i));
  if (++i == slots.end) return;
  // The DR of most RUM is blank: its form is not judged then.
  if (!is_blank_diagnosis(codes[i])) {
    c.raise(associated_diagnosis_code<related_diagnosis_codes>(codes[i], infos, i));
  }
  for (++i; i < slots.end; ++i) {
    c.raise(associated_diagnosis_code<das_codes>(codes[i], infos, i));
  }
}

// Procedures: an empty slot is skipped; otherwise its form, then the usable (value 1) and
// refusal (value 2) bits of byte 16 of its table attributes.
constexpr std::string_view procedure_picture = "X999";

// A code whose every position its picture character accepts fills the picture: the picture
// check then holds, and only another code needs it.
constexpr auto procedure_form_flags =
    picture_detail::make_position_flags<std::tuple_size_v<ProcedureCode>>(procedure_picture);
static_assert(procedure_picture.size() == std::tuple_size_v<ProcedureCode>);

int procedure_code(const ProcedureCode& code, const ProcedureInfo& info) {
  if (!picture_detail::every_position_accepts(procedure_form_flags, code.data())) {
    switch (check_picture(std::string_view(code.data(), code.size()), procedure_picture,
                          PictureSpan::whole, 4)) {
      case PictureResult::blank:
        return 0;
      case PictureResult::ok:
        break;
      default:
        return 43;
    }
  }
  const uint8_t bits = info.attribute(procedure_bits_byte);
  if ((bits & usable_bit) == 0) return 73;
  if ((bits & refusal_bit) != 0) return 74;
  return 0;
}

void procedure_control(RumCheck& c) {
  const StayWorkspace& w = c.workspace;
  const std::span<const ProcedureCode> codes(w.procedure_codes);
  const std::span<const ProcedureInfo> infos(w.procedure_info);
  const SlotRange slots = slots_of(w.procedure_start, c.r, codes.size());
  for (std::size_t j = slots.begin; j < slots.end; ++j) {
    const ProcedureInfo& info = j < infos.size() ? infos[j] : no_procedure_info;
    c.raise(procedure_code(codes[j], info));
  }
}

// Age, from the first RUM when its entry date and date of birth are usable.
void age_control(RumCheck& c) {
  if (!c.is_first() || c.birth_blocked || c.entry_blocked) return;
  const Age age = compute_age(c.entry, c.birth);
  c.workspace.age_years = age.years;
  c.workspace.age_days = age.days;
  if (age.days < 0) c.raise(15);
}

// The controls of RUM `r` of a stay of `count` RUM, with the dates of the RUM, of the first RUM
// and of the previous one (none for the first RUM). Gives the RUM's exit day number minus its
// entry day number, in 16 bits, which the controls worked out. Kept out of run_controls's loop:
// built into it, the loop holds more values across the controls than registers can, and costs
// more than the call.
[[gnu::noinline]] int16_t check_one_rum(StayWorkspace& workspace, int r, int count,
                                        const RumDates& dates, const RumDates& first_dates,
                                        const RumDates* previous_dates, const TodayOrder& today) {
  RumCheck c(workspace, r, count, dates, first_dates, previous_dates, today);

  c.raise(finess_control(c));
  c.raise(rss_number_control(c));
  c.entry_blocked = is_blocking(c.raise(entry_date_control(c)));
  c.birth_blocked = is_blocking(c.raise(birth_date_control(c)));
  c.raise(sex_control(c));
  c.raise(unit_number_control(c));
  c.raise(entry_mode_control(c));
  c.raise(entry_provenance_control(c));
  c.exit_blocked = is_blocking(c.raise(exit_date_control(c)));
  c.raise(exit_mode_control(c));
  c.raise(exit_destination_control(c));
  c.raise(short_stay_control(c));
  c.raise(postcode_control(c));
  c.raise(weight_control(c));
  c.raise(seance_count_control(c));
  c.raise(x_flag_control(c));
  c.raise(filler_control(c));
  c.raise(das_count_control(c));
  c.raise(procedure_count_control(c));
  diagnosis_control(c);
  procedure_control(c);
  age_control(c);
  return c.days_in_unit;
}

// Leaves in counted_days[r] the day count that days_between gives for the RUM's two dates, from
// `days_in_unit` (the same day numbers, wrapped the same way), for the main unit choice and the
// RSA writer.
void leave_day_count(StayWorkspace& workspace, int r, int16_t days_in_unit) {
  const RumRecord& rum = workspace.rums[static_cast<std::size_t>(r)];
  workspace.counted_days[static_cast<std::size_t>(r)] = {
      load_eight(rum.entry_date().data()),
      load_eight(rum.exit_date().data()), capped_day_count(days_in_unit)};
}

}  // namespace

void run_controls(StayWorkspace& workspace, const Today& today_now) {
  workspace.age_years = 0;
  workspace.age_days = 0;
  workspace.today = today_now.text;
  const int count = std::clamp<int>(workspace.rum_count, 0, max_rums);
  if (count == 0) return;
  const TodayOrder& today = today_now.order;
  // Each RUM's dates are read once, and kept for the next RUM and, the first RUM's, for all.
  // The RUM after the first take turns in two readings, each one the previous RUM's for the
  // next, so that no reading is copied. Every reading is filled before it is read.
  std::array<RumDates, 3> readings;
  const RumDates& first_dates = readings[0];
  read_dates(workspace.rums[0], readings[0]);
  const RumDates* previous_dates = nullptr;
  for (int r = 0; r < count; ++r) {
    RumDates* dates = &readings[0];
    if (r > 0) {
      dates = &readings[1 + static_cast<std::size_t>(r & 1)];
      read_next_dates(workspace.rums[static_cast<std::size_t>(r)],
                      workspace.rums[static_cast<std::size_t>(r - 1)], *previous_dates,
                      workspace.rums[0], first_dates, *dates);
    }
    leave_day_count(workspace, r,
                    check_one_rum(workspace, r, count, *dates, first_dates, previous_dates, today));
    previous_dates = dates;
  }
}

int das_control_code(const DiagnosisCode& code, const DiagnosisInfo& info) {
  return associated_diagnosis_code<das_codes>(code, std::span<const DiagnosisInfo>(&info, 1), 0);
}

int procedure_control_code(const ProcedureCode& code, const ProcedureInfo& info) {
  return procedure_code(code, info);
}

}  // namespace talven
