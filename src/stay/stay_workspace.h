#pragma once
// The single per-stay data model: the stay's RUM, its diagnosis and procedure codes in two flat
// arrays with per-RUM start indexes, the table information of every code, the patient's age, the
// error list and the grouping's lists. One workspace lives for the whole run; every stay
// overwrites it. Its arrays keep their capacity between stays (no per-stay heap churn); an array
// is "none" when it is empty.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "controls/error_list.h"
#include "stay/rum_record.h"
#include "tables/diagnosis_table.h"
#include "tables/procedure_table.h"

namespace talven {

inline constexpr int max_rums = 25;

using DiagnosisCode = std::array<char, 6>;
using ProcedureCode = std::array<char, 4>;

// An ordered list of 16-bit indexes into diagnosis_codes or procedure_codes.
struct IndexList {
  std::vector<int16_t> entries;  // storage; none when empty
  int16_t count = 0;             // entries in use
};
using DiagnosisList = IndexList;
using ProcedureList = IndexList;

// The day count of one RUM (exit day number minus entry day number in 16 bits, 999 when above
// 999) with the two dates it was counted from, each as the number date_detail::load_eight makes
// of its eight characters. The count depends on those sixteen characters alone, so it holds for
// any RUM whose dates are still the same.
struct CountedDays {
  uint64_t entry_date = 0;
  uint64_t exit_date = 0;
  int16_t days = 0;
};

struct StayWorkspace {
  int16_t rum_count = 0;
  std::array<RumRecord, max_rums> rums{};

  std::vector<DiagnosisCode> diagnosis_codes;
  std::array<int16_t, max_rums + 1> diagnosis_start{};
  std::vector<ProcedureCode> procedure_codes;  // none when procedure_total is 0
  std::array<int16_t, max_rums + 1> procedure_start{};
  int16_t procedure_total = 0;
  std::vector<DiagnosisInfo> diagnosis_info;
  std::vector<ProcedureInfo> procedure_info;  // none when procedure_total is 0

  int16_t age_years = 0;
  int16_t age_days = 0;
  std::array<char, 9> today{};  // YYYYMMDD and a terminator

  ErrorList errors;
  DiagnosisList diagnosis_list;
  ProcedureList procedure_list;

  std::array<int16_t, max_rums> rum_length_of_stay{};
  std::array<int16_t, max_rums> has_classifying_procedure{};

  // Left by the controls for every RUM they check, which read both dates anyway; the main unit
  // choice and the RSA writer take a count from here while the RUM's dates are the ones it was
  // counted from, and count again otherwise (a unit merge, a workspace filled without the
  // controls). See rum_day_count in controls/rum_controls.h.
  std::array<CountedDays, max_rums> counted_days{};

  // Set by load_stay when the workspace holds the whole stay, and by the pipeline when the main
  // unit choice has run; cleared at the start of every stay. The RSA writer reads them.
  bool stay_loaded = false;
  bool main_unit_chosen = false;

  // The diagnosis total, entry rum_count of diagnosis_start.
  int16_t diagnosis_total() const { return diagnosis_start[rum_count]; }
};

}  // namespace talven
