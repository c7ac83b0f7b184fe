#include "grouping/node_tests.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/decimal.h"
#include "controls/error_list.h"
#include "tables/diagnosis_table.h"
#include "tables/procedure_table.h"

namespace talven {

const DiagnosisInfo unknown_diagnosis{};
const ProcedureInfo unknown_procedure{};

namespace {

unsigned p1(const WalkState& s) { return static_cast<unsigned>(s.node.p1); }
unsigned p2(const WalkState& s) { return static_cast<unsigned>(s.node.p2); }

// p1 x 256 + p2 as a signed 16-bit number.
int16_t threshold(const WalkState& s) { return wrap16(static_cast<long>(p1(s)) * 256 + p2(s)); }

int16_t yes(bool b) { return b ? 1 : 0; }

const ListedInfo<DiagnosisInfo>& diagnoses(const WalkState& s) { return s.diagnosis_list; }
const ListedInfo<ProcedureInfo>& procedures(const WalkState& s) { return s.procedure_list; }

bool has_attribute(uint8_t byte, unsigned mask) { return (byte & mask) != 0; }
bool has_attribute(const DiagnosisInfo& info, const WalkState& s) {
  return has_attribute(info.attribute(p1(s)), p2(s));
}
bool has_attribute(const ProcedureInfo& info, const WalkState& s) {
  return has_attribute(info.attribute(p1(s)), p2(s));
}

int16_t signed_byte(uint8_t byte) { return static_cast<int8_t>(byte); }

// Entries 0 and 1 of the DiagnosisList: the main DP and the main DR.
const DiagnosisInfo& main_dp(const WalkState& s) { return *s.main_dp; }
const DiagnosisInfo& main_dr(const WalkState& s) { return *s.main_dr; }

// How many listed entries (up to `limit`) have attribute byte p1 under mask p2.
template <class Info>
int count_with_attribute(const ListedInfo<Info>& list, const WalkState& s, int limit) {
  const unsigned byte = p1(s);
  const unsigned mask = p2(s);
  int found = 0;
  for (int k = 0; k < list.size() && found < limit; ++k) {
    if (has_attribute(list[k].attribute(byte), mask)) ++found;
  }
  return found;
}

int count_diagnoses_with_attribute(const WalkState& s, int limit) {
  return count_with_attribute(diagnoses(s), s, limit);
}

int count_procedures_with_attribute(const WalkState& s, int limit) {
  return count_with_attribute(procedures(s), s, limit);
}

// Whether some known diagnosis (attributes not all zero) lacks the attribute.
bool known_diagnosis_lacks_attribute(const WalkState& s) {
  const ListedInfo<DiagnosisInfo>& list = diagnoses(s);
  for (int k = 0; k < list.size(); ++k) {
    const DiagnosisInfo& info = list[k];
    if (info.is_known() && !has_attribute(info, s)) return true;
  }
  return false;
}

// CMA search: an associated diagnosis with the attribute that the main DP does not exclude.
// A p1 above 128 names byte p1 - 128 and turns the exclusion rule on, unless the main DP has no
// exclusion column. The main DR is a candidate only while dr_active is clear.
int16_t cma_search(const WalkState& s) {
  unsigned byte = p1(s);
  bool exclusion = false;
  const uint16_t column = main_dp(s).exclusion_column;
  if (byte > 128) {
    byte -= 128;
    exclusion = column != 0;
  }
  const unsigned mask = p2(s);
  const ListedInfo<DiagnosisInfo>& list = diagnoses(s);
  for (int k = s.dr_active ? 2 : 1; k < list.size(); ++k) {
    const DiagnosisInfo& candidate = list[k];
    if (!has_attribute(candidate.attribute(byte), mask)) continue;
    if (!exclusion || candidate.exclusion_row == 0) return 1;
    if (!exclusion_bit(s.diagnoses, candidate.exclusion_row, column)) return 1;
  }
  return 0;
}

// --- The tests, by number ---

int16_t test_dp_byte(WalkState& s) { return signed_byte(main_dp(s).attribute(p1(s))); }  // 0, 1

int16_t test_some_procedure_has_attribute(WalkState& s) {  // 2
  return yes(count_procedures_with_attribute(s, 1) >= 1);
}

int16_t test_age(WalkState& s) {  // 3
  const auto& w = s.workspace;
  switch (p2(s)) {
    case 0:
      return yes(w.age_years > static_cast<int>(p1(s)));
    case 1:
      return yes(w.age_years > 0 || w.age_days > static_cast<int>(p1(s)));
    default:
      return 9999;  // above any p3: a walk failure
  }
}

int16_t test_age_or_cma(WalkState& s) {  // 4
  if (s.workspace.age_years > 69) return 1;
  return cma_search(s);
}

int16_t test_dp_has_attribute(WalkState& s) { return yes(has_attribute(main_dp(s), s)); }  // 5

int16_t test_cma(WalkState& s) { return cma_search(s); }  // 6

int16_t test_some_diagnosis_has_attribute(WalkState& s) {  // 7
  return yes(count_diagnoses_with_attribute(s, 1) >= 1);
}

int16_t test_all_known_diagnoses_have_attribute(WalkState& s) {  // 8
  return yes(!known_diagnosis_lacks_attribute(s));
}

int16_t test_classifying_procedures_have_attribute(WalkState& s) {  // 9
  bool any_classifying = false;
  const ListedInfo<ProcedureInfo>& list = procedures(s);
  for (int k = 0; k < list.size(); ++k) {
    const ProcedureInfo& info = list[k];
    if (!info.is_classifying()) continue;
    any_classifying = true;
    if (!has_attribute(info, s)) return 0;
  }
  return yes(any_classifying);
}

int16_t test_two_procedures_have_attribute(WalkState& s) {  // 10
  return yes(count_procedures_with_attribute(s, 2) >= 2);
}

int16_t test_zero(WalkState&) { return 0; }  // 11, and 12 the leaf marker

int16_t test_dp_byte_equals(WalkState& s) {  // 13
  return yes(signed_byte(main_dp(s).attribute(p1(s))) == static_cast<int>(p2(s)));
}

int16_t test_first_sex(WalkState& s) {  // 14
  return yes(static_cast<unsigned char>(profile_value::first_sex(s.workspace)) == p1(s));
}

int16_t test_stay_kind(WalkState& s) {  // 15
  return yes((profile_value::stay_kind(s.workspace) & p1(s)) != 0);
}

int16_t test_weight_above(WalkState& s) {  // 16
  return yes(profile_value::first_weight(s.workspace) > threshold(s));
}

int16_t test_x_flag(WalkState& s) {  // 17
  return yes(static_cast<unsigned char>(profile_value::first_x_flag(s.workspace)) == p1(s));
}

int16_t test_two_diagnoses_have_attribute(WalkState& s) {  // 18
  return yes(count_diagnoses_with_attribute(s, 2) >= 2);
}

int16_t test_mode_equals(WalkState& s) {  // 19
  int16_t selected = 0;  // a selector other than 0 to 3 compares 0
  switch (p2(s)) {
    case 0: selected = profile_value::last_exit_mode(s.workspace); break;
    case 1: selected = profile_value::last_destination(s.workspace); break;
    case 2: selected = profile_value::last_entry_mode(s.workspace); break;
    case 3: selected = profile_value::first_destination(s.workspace); break;
    default: break;
  }
  return yes(selected == static_cast<int>(p1(s)));
}

int16_t test_long_jump(WalkState& s) { return threshold(s); }  // 20

int16_t test_score_above(WalkState& s) {  // 21
  const int16_t score = profile_value::max_rum_score(s.workspace);
  if (score == 0) return 0;
  return yes(score > threshold(s));
}

int16_t test_length_below(WalkState& s) {  // 22
  return yes(profile_value::total_length_of_stay(s.workspace) < threshold(s));
}

int16_t test_clear_dr(WalkState& s) {  // 23
  s.dr_active = false;
  return 0;
}

int16_t test_set_dr(WalkState& s) {  // 24
  s.dr_active = true;
  return 0;
}

int16_t test_dr_byte(WalkState& s) {  // 25
  if (!s.dr_active) return 0;
  return signed_byte(main_dr(s).attribute(p1(s)));
}

int16_t test_dr_has_attribute(WalkState& s) {  // 26
  return yes(s.dr_active && has_attribute(main_dr(s), s));
}

int16_t test_dr_byte_equals(WalkState& s) {  // 27
  const int16_t byte = signed_byte(main_dr(s).attribute(p1(s)));
  if (byte != static_cast<int>(p2(s))) return 0;
  return s.dr_active ? byte : 1;
}

int16_t test_record_error(WalkState& s) {  // 28
  // p1 is recorded as it stands, also from 100 on: the return-code field then keeps the first
  // two characters of its digits, as every fixed-width number field does.
  record_error(s.workspace.errors, ErrorKind::grouping, static_cast<int>(p1(s)), 0);
  return 0;
}

int16_t test_length_equals(WalkState& s) {  // 29
  return yes(profile_value::total_length_of_stay(s.workspace) == threshold(s));
}

int16_t test_seances_equal(WalkState& s) {  // 30
  return yes(profile_value::first_seance_count(s.workspace) == threshold(s));
}

int16_t test_known_diagnosis_lacks_attribute(WalkState& s) {  // 31
  return yes(known_diagnosis_lacks_attribute(s));
}

int16_t test_procedure_lacks_attribute(WalkState& s) {  // 32
  const ListedInfo<ProcedureInfo>& list = procedures(s);
  for (int k = 0; k < list.size(); ++k) {
    if (!has_attribute(list[k], s)) return 1;
  }
  return 0;
}

}  // namespace

const std::array<NodeTest, node_test_count> node_tests{
    test_dp_byte,                                // 0
    test_dp_byte,                                // 1
    test_some_procedure_has_attribute,           // 2
    test_age,                                    // 3
    test_age_or_cma,                             // 4
    test_dp_has_attribute,                       // 5
    test_cma,                                    // 6
    test_some_diagnosis_has_attribute,           // 7
    test_all_known_diagnoses_have_attribute,     // 8
    test_classifying_procedures_have_attribute,  // 9
    test_two_procedures_have_attribute,          // 10
    test_zero,                                   // 11
    test_zero,                                   // 12, the leaf marker
    test_dp_byte_equals,                         // 13
    test_first_sex,                              // 14
    test_stay_kind,                              // 15
    test_weight_above,                           // 16
    test_x_flag,                                 // 17
    test_two_diagnoses_have_attribute,           // 18
    test_mode_equals,                            // 19
    test_long_jump,                              // 20
    test_score_above,                            // 21
    test_length_below,                           // 22
    test_clear_dr,                               // 23
    test_set_dr,                                 // 24
    test_dr_byte,                                // 25
    test_dr_has_attribute,                       // 26
    test_dr_byte_equals,                         // 27
    test_record_error,                           // 28
    test_length_equals,                          // 29
    test_seances_equal,                          // 30
    test_known_diagnosis_lacks_attribute,        // 31
    test_procedure_lacks_attribute,              // 32
};

}  // namespace talven
