#pragma once
// The 33 node tests of the decision tree. Each reads the current node's p1 and p2, the stay
// profile, the stay's lists and table information, and gives back a 16-bit branch offset.
// Tests 23 and 24 change dr_active, test 28 records an error; no other test changes anything.
// The walk runs them through one switch on the test number, so that the short tests are made
// part of the walk's loop, reading p1 and p2 where the walk holds them.
//
// Each test tells a `reading` what it read (a NodeReading, grouping/grouping_observer.h) when
// the walk has an observer; the walk without one passes NoReading, whose calls compile to
// nothing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/decimal.h"
#include "grouping/grouping_observer.h"
#include "grouping/tree_walk.h"
#include "stay/stay_workspace.h"
#include "tables/decision_tree.h"
#include "tables/diagnosis_table.h"
#include "tables/procedure_table.h"
#include "tables/table_file.h"

namespace talven {

// The table information of a list's entries: entry k names a slot of `infos`; an entry that
// names no slot reads as an unknown code. The walk takes the used entries and the slots once.
template <class Info>
class ListedInfo {
 public:
  ListedInfo(const IndexList& list, std::span<const Info> infos, const Info& unknown)
      : entries_(list.entries.data(),
                 static_cast<std::size_t>(std::max(
                     0, std::min<int>(list.count, static_cast<int>(list.entries.size()))))),
        infos_(infos),
        unknown_(&unknown) {}

  int size() const { return static_cast<int>(entries_.size()); }
  const Info& operator[](int k) const {
    // A negative index converts to a value beyond any slot count.
    const auto index = static_cast<std::size_t>(entries_[static_cast<std::size_t>(k)]);
    return index < infos_.size() ? infos_[index] : *unknown_;
  }
  // Entry k, or an unknown code when the list has no entry k.
  const Info& at_or_unknown(int k) const { return k >= 0 && k < size() ? (*this)[k] : *unknown_; }

 private:
  std::span<const int16_t> entries_;
  std::span<const Info> infos_;
  const Info* unknown_;
};

// The information of a code that no table holds: every attribute byte reads as 0.
extern const DiagnosisInfo unknown_diagnosis;
extern const ProcedureInfo unknown_procedure;

// What a node test sees of the walk, besides the node's p1 and p2.
struct WalkState {
  WalkState(StayWorkspace& w, const TableFile& diagnosis_table)
      : workspace(w),
        diagnoses(diagnosis_table),
        diagnosis_list(w.diagnosis_list, w.diagnosis_info, unknown_diagnosis),
        procedure_list(w.procedure_list, w.procedure_info, unknown_procedure),
        main_dp(&diagnosis_list.at_or_unknown(0)) {}

  StayWorkspace& workspace;   // lists, table information, ages, error list
  const TableFile& diagnoses; // the open diag10cr.tab, for rows of the CMA exclusion matrix
  // The walk's own flag, set when the walk starts; tests 23 and 24 change it. The stay profile's
  // values the tests take from the stay through profile_value.
  bool dr_active = true;
  // The lists and the table information of their entries, which do not change during a walk,
  // taken once when the walk starts; main_dp is entry 0 of the list. Entry 1, the main DR, is
  // taken by the few tests that read it.
  ListedInfo<DiagnosisInfo> diagnosis_list;
  ListedInfo<ProcedureInfo> procedure_list;
  const DiagnosisInfo* main_dp;

  const DiagnosisInfo& main_dr() const { return diagnosis_list.at_or_unknown(1); }
};

// The reading of a walk that no one observes.
struct NoReading {
  void read(long /*value*/) {}
  void read_second(long /*value*/) {}
  void found(int /*entry*/) {}
};

namespace node_test {

// The tests that run over a whole list, or that record, out of the walk's loop. `p1` and `p2`
// are the node's parameters as they stand (0 to 255). Defined for NoReading and NodeReading.
template <class Reading>
int16_t cma_search(const WalkState& s, unsigned p1, unsigned p2, Reading& reading);
template <class Reading>
bool known_diagnosis_lacks_attribute(const WalkState& s, unsigned p1, unsigned p2,
                                     Reading& reading);
template <class Reading>
int16_t classifying_procedures_have_attribute(const WalkState& s, unsigned p1, unsigned p2,
                                              Reading& reading);
template <class Reading>
int16_t procedure_lacks_attribute(const WalkState& s, unsigned p1, unsigned p2,
                                  Reading& reading);
void record_grouping_error(StayWorkspace& workspace, unsigned code);

inline int16_t yes(bool b) { return b ? 1 : 0; }
inline int16_t signed_byte(uint8_t byte) { return static_cast<int8_t>(byte); }
inline bool has_attribute(uint8_t byte, unsigned mask) { return (byte & mask) != 0; }

// How many listed entries (up to `limit`) have attribute byte `byte` under `mask`; each one
// found goes to `reading`.
template <class Info, class Reading>
int count_with_attribute(const ListedInfo<Info>& list, unsigned byte, unsigned mask, int limit,
                         Reading& reading) {
  int found = 0;
  for (int k = 0; k < list.size() && found < limit; ++k) {
    if (has_attribute(list[k].attribute(byte), mask)) {
      ++found;
      reading.found(k);
    }
  }
  return found;
}
// p1 x 256 + p2 as a signed 16-bit number.
inline int16_t threshold(unsigned p1, unsigned p2) { return wrap16(static_cast<long>(p1) * 256 + p2); }

}  // namespace node_test

// Runs test `test` of a node with parameters `p1` and `p2` and gives its result in `result`;
// false, and `result` left alone, for a test number outside 0 to 32. Test 12 (the leaf marker)
// gives 0; the walk never runs it. What the test read goes to `reading`.
template <class Reading>
[[gnu::always_inline]] inline bool run_node_test(WalkState& s, int16_t test, unsigned p1,
                                                unsigned p2, int16_t& result, Reading& reading) {
  using namespace node_test;
  const StayWorkspace& w = s.workspace;
  switch (test) {
    case 0:
    case 1: {  // the main DP's attribute byte p1, as a signed branch
      const uint8_t byte = s.main_dp->attribute(p1);
      reading.read(byte);
      result = signed_byte(byte);
      return true;
    }
    case 2:  // some procedure has attribute byte p1 under mask p2
      result = yes(count_with_attribute(s.procedure_list, p1, p2, 1, reading) >= 1);
      return true;
    case 3:  // age above p1 years (p2 = 0) or above p1 days (p2 = 1)
      reading.read(w.age_years);
      switch (p2) {
        case 0: result = yes(w.age_years > static_cast<int>(p1)); break;
        case 1:
          reading.read_second(w.age_days);
          result = yes(w.age_years > 0 || w.age_days > static_cast<int>(p1));
          break;
        default: result = 9999; break;  // above any p3: a walk failure
      }
      return true;
    case 4:  // over 69 years, or a CMA
      reading.read(w.age_years);
      result = w.age_years > 69 ? int16_t{1} : cma_search(s, p1, p2, reading);
      return true;
    case 5: {  // the main DP has the attribute
      const uint8_t byte = s.main_dp->attribute(p1);
      reading.read(byte);
      result = yes(has_attribute(byte, p2));
      return true;
    }
    case 6:  // a CMA
      result = cma_search(s, p1, p2, reading);
      return true;
    case 7:  // some diagnosis has the attribute
      result = yes(count_with_attribute(s.diagnosis_list, p1, p2, 1, reading) >= 1);
      return true;
    case 8:  // every known diagnosis has the attribute
      result = yes(!known_diagnosis_lacks_attribute(s, p1, p2, reading));
      return true;
    case 9:  // there are classifying procedures and all have the attribute
      result = classifying_procedures_have_attribute(s, p1, p2, reading);
      return true;
    case 10:  // two procedures have the attribute
      result = yes(count_with_attribute(s.procedure_list, p1, p2, 2, reading) >= 2);
      return true;
    case 11:
    case 12:  // 0; 12 marks a leaf
      result = 0;
      return true;
    case 13: {  // the main DP's attribute byte p1, as a signed byte, equals p2
      const uint8_t byte = s.main_dp->attribute(p1);
      reading.read(byte);
      result = yes(signed_byte(byte) == static_cast<int>(p2));
      return true;
    }
    case 14: {  // the sex of RUM 0 is the character p1
      const auto sex = static_cast<unsigned char>(profile_value::first_sex(w));
      reading.read(sex);
      result = yes(sex == p1);
      return true;
    }
    case 15: {  // the stay kind is one of the bits of p1
      const uint8_t kind = profile_value::stay_kind(w);
      reading.read(kind);
      result = yes((kind & p1) != 0);
      return true;
    }
    case 16: {  // the weight of RUM 0 is above p1 x 256 + p2
      const int16_t weight = profile_value::first_weight(w);
      reading.read(weight);
      result = yes(weight > threshold(p1, p2));
      return true;
    }
    case 17: {  // the x flag of RUM 0 is the character p1
      const auto flag = static_cast<unsigned char>(profile_value::first_x_flag(w));
      reading.read(flag);
      result = yes(flag == p1);
      return true;
    }
    case 18:  // two diagnoses have the attribute
      result = yes(count_with_attribute(s.diagnosis_list, p1, p2, 2, reading) >= 2);
      return true;
    case 19: {  // the mode or destination that p2 selects equals p1
      int16_t selected = 0;  // a selector other than 0 to 3 compares 0
      switch (p2) {
        case 0: selected = profile_value::last_exit_mode(w); break;
        case 1: selected = profile_value::last_destination(w); break;
        case 2: selected = profile_value::last_entry_mode(w); break;
        case 3: selected = profile_value::first_destination(w); break;
        default: break;
      }
      reading.read(selected);
      result = yes(selected == static_cast<int>(p1));
      return true;
    }
    case 20:  // the long jump: p1 x 256 + p2
      result = threshold(p1, p2);
      return true;
    case 21: {  // the greatest RUM score, when not 0, is above p1 x 256 + p2
      const int16_t score = profile_value::max_rum_score(w);
      reading.read(score);
      result = score == 0 ? int16_t{0} : yes(score > threshold(p1, p2));
      return true;
    }
    case 22: {  // the length of stay is below p1 x 256 + p2
      const int16_t length = profile_value::total_length_of_stay(w);
      reading.read(length);
      result = yes(length < threshold(p1, p2));
      return true;
    }
    case 23:  // the main DR no longer counts
      s.dr_active = false;
      result = 0;
      return true;
    case 24:  // the main DR counts again
      s.dr_active = true;
      result = 0;
      return true;
    case 25:  // the main DR's attribute byte p1, as a signed branch, while the DR counts
      reading.read(s.dr_active);
      if (s.dr_active) reading.read_second(s.main_dr().attribute(p1));
      result = s.dr_active ? signed_byte(s.main_dr().attribute(p1)) : int16_t{0};
      return true;
    case 26:  // the main DR counts and has the attribute
      reading.read(s.dr_active);
      if (s.dr_active) reading.read_second(s.main_dr().attribute(p1));
      result = yes(s.dr_active && has_attribute(s.main_dr().attribute(p1), p2));
      return true;
    case 27: {  // the main DR's attribute byte p1 equals p2: the byte while the DR counts, else 1
      const int16_t byte = signed_byte(s.main_dr().attribute(p1));
      reading.read(s.dr_active);
      reading.read_second(s.main_dr().attribute(p1));
      result = byte != static_cast<int>(p2) ? int16_t{0} : (s.dr_active ? byte : int16_t{1});
      return true;
    }
    case 28:  // records grouping error p1; 0
      record_grouping_error(s.workspace, p1);
      result = 0;
      return true;
    case 29: {  // the length of stay equals p1 x 256 + p2
      const int16_t length = profile_value::total_length_of_stay(w);
      reading.read(length);
      result = yes(length == threshold(p1, p2));
      return true;
    }
    case 30: {  // the séance count of RUM 0 equals p1 x 256 + p2
      const int16_t seances = profile_value::first_seance_count(w);
      reading.read(seances);
      result = yes(seances == threshold(p1, p2));
      return true;
    }
    case 31:  // some known diagnosis lacks the attribute
      result = yes(known_diagnosis_lacks_attribute(s, p1, p2, reading));
      return true;
    case 32:  // some procedure lacks the attribute
      result = procedure_lacks_attribute(s, p1, p2, reading);
      return true;
    default:
      return false;
  }
}

// The same, for a caller that does not want the reading.
[[gnu::always_inline]] inline bool run_node_test(WalkState& s, int16_t test, unsigned p1,
                                                unsigned p2, int16_t& result) {
  NoReading none;
  return run_node_test(s, test, p1, p2, result, none);
}

}  // namespace talven
