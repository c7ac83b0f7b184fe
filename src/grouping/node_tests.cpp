#include "grouping/node_tests.h"

#include "controls/error_list.h"
#include "tables/diagnosis_table.h"
#include "tables/procedure_table.h"

namespace talven {

const DiagnosisInfo unknown_diagnosis{};
const ProcedureInfo unknown_procedure{};

namespace node_test {

// CMA search: an associated diagnosis with the attribute that the main DP does not exclude.
// A p1 above 128 names byte p1 - 128 and turns the exclusion rule on, unless the main DP has no
// exclusion column. The main DR is a candidate only while dr_active is clear. The CMA found goes
// to `reading`.
template <class Reading>
int16_t cma_search(const WalkState& s, unsigned p1, unsigned p2, Reading& reading) {
  unsigned byte = p1;
  bool exclusion = false;
  const uint16_t column = s.main_dp->exclusion_column;
  if (byte > 128) {
    byte -= 128;
    exclusion = column != 0;
  }
  const unsigned mask = p2;
  const ListedInfo<DiagnosisInfo>& list = s.diagnosis_list;
  for (int k = s.dr_active ? 2 : 1; k < list.size(); ++k) {
    const DiagnosisInfo& candidate = list[k];
    if (!has_attribute(candidate.attribute(byte), mask)) continue;
    if (!exclusion || candidate.exclusion_row == 0 ||
        !exclusion_bit(s.diagnoses, candidate.exclusion_row, column)) {
      reading.found(k);
      return 1;
    }
  }
  return 0;
}

// Whether some known diagnosis (attributes not all zero) lacks the attribute; the first one
// that does goes to `reading`.
template <class Reading>
bool known_diagnosis_lacks_attribute(const WalkState& s, unsigned p1, unsigned p2,
                                     Reading& reading) {
  const ListedInfo<DiagnosisInfo>& list = s.diagnosis_list;
  for (int k = 0; k < list.size(); ++k) {
    const DiagnosisInfo& info = list[k];
    if (info.is_known() && !has_attribute(info.attribute(p1), p2)) {
      reading.found(k);
      return true;
    }
  }
  return false;
}

// 1 when some procedure is classifying and every classifying one has the attribute, else 0.
// `reading` is told how many classifying procedures were looked at and the first one lacking
// the attribute.
template <class Reading>
int16_t classifying_procedures_have_attribute(const WalkState& s, unsigned p1, unsigned p2,
                                              Reading& reading) {
  int classifying = 0;
  const ListedInfo<ProcedureInfo>& list = s.procedure_list;
  for (int k = 0; k < list.size(); ++k) {
    const ProcedureInfo& info = list[k];
    if (!info.is_classifying()) continue;
    ++classifying;
    if (!has_attribute(info.attribute(p1), p2)) {
      reading.read(classifying);
      reading.found(k);
      return 0;
    }
  }
  reading.read(classifying);
  return yes(classifying > 0);
}

// 1 when some procedure lacks the attribute, else 0; the first one that does goes to `reading`.
template <class Reading>
int16_t procedure_lacks_attribute(const WalkState& s, unsigned p1, unsigned p2,
                                  Reading& reading) {
  const ListedInfo<ProcedureInfo>& list = s.procedure_list;
  for (int k = 0; k < list.size(); ++k) {
    if (!has_attribute(list[k].attribute(p1), p2)) {
      reading.found(k);
      return 1;
    }
  }
  return 0;
}

template int16_t cma_search(const WalkState&, unsigned, unsigned, NoReading&);
template int16_t cma_search(const WalkState&, unsigned, unsigned, NodeReading&);
template bool known_diagnosis_lacks_attribute(const WalkState&, unsigned, unsigned, NoReading&);
template bool known_diagnosis_lacks_attribute(const WalkState&, unsigned, unsigned,
                                              NodeReading&);
template int16_t classifying_procedures_have_attribute(const WalkState&, unsigned, unsigned,
                                                       NoReading&);
template int16_t classifying_procedures_have_attribute(const WalkState&, unsigned, unsigned,
                                                       NodeReading&);
template int16_t procedure_lacks_attribute(const WalkState&, unsigned, unsigned, NoReading&);
template int16_t procedure_lacks_attribute(const WalkState&, unsigned, unsigned, NodeReading&);

// Test 28: p1 is recorded as it stands, also from 100 on: the return-code field then keeps the
// first two characters of its digits, as every fixed-width number field does.
void record_grouping_error(StayWorkspace& workspace, unsigned code) {
  record_error(workspace.errors, ErrorKind::grouping, static_cast<int>(code), 0);
}

}  // namespace node_test
}  // namespace talven
