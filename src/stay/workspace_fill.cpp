#include "stay/workspace_fill.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/error_codes.h"
#include "stay/rum_conversion.h"

namespace talven {
namespace {

FillStatus memory_failure(StayWorkspace& workspace) {
  record_error(workspace.errors, ErrorKind::general, error_code::memory_failure, 0);
  return FillStatus::out_of_memory;
}

}  // namespace

FillStatus load_stay(StayWorkspace& workspace, std::span<const StayLine> lines,
                     const GroupingTables& tables) {
  workspace.stay_loaded = false;
  const int rum_count = std::clamp<int>(
      workspace.rum_count, 0, static_cast<int>(std::min<std::size_t>(lines.size(), max_rums)));
  workspace.rum_count = static_cast<int16_t>(rum_count);

  // The start indexes and totals come from the counts the layouts hold: each RUM owns its DP
  // and DR slots and one slot per DAS; a negative count holds no entry.
  int16_t diagnosis_total = 0;
  int16_t procedure_total = 0;
  for (int r = 0; r < rum_count; ++r) {
    const RumLayout& layout = lines[static_cast<std::size_t>(r)].layout;
    workspace.diagnosis_start[r] = diagnosis_total;
    workspace.procedure_start[r] = procedure_total;
    diagnosis_total = static_cast<int16_t>(diagnosis_total + rum_entries(layout.das_count) + 2);
    procedure_total = static_cast<int16_t>(procedure_total + rum_entries(layout.procedure_count));
  }
  workspace.diagnosis_start[rum_count] = diagnosis_total;
  workspace.procedure_start[rum_count] = procedure_total;
  workspace.procedure_total = procedure_total;

  // The arrays are sized once for the whole stay, without a fill: they keep their storage from
  // earlier stays, and the conversion writes every code slot.
  workspace.diagnosis_info.clear();
  workspace.procedure_info.clear();
  try {
    workspace.diagnosis_codes.resize_for_overwrite(static_cast<std::size_t>(diagnosis_total));
    workspace.procedure_codes.resize_for_overwrite(static_cast<std::size_t>(procedure_total));
  } catch (const std::bad_alloc&) {
    workspace.diagnosis_codes.clear();
    workspace.procedure_codes.clear();
    return memory_failure(workspace);
  }

  // Each line is converted straight into its record and its code slots: slot ds(r) is the DP,
  // ds(r) + 1 the DR, then the DAS; the procedures from ps(r) on.
  for (int r = 0; r < rum_count; ++r) {
    const StayLine& line = lines[static_cast<std::size_t>(r)];
    RumRecord& record = workspace.rums[r];
    DiagnosisCode* slots = workspace.diagnosis_codes.data() + workspace.diagnosis_start[r];
    ProcedureCode* procedures = workspace.procedure_codes.data() + workspace.procedure_start[r];
    convert_rum_fields(line.text, line.layout, record,
                       std::span(slots + 2, rum_entries(line.layout.das_count)),
                       std::span(procedures, rum_entries(line.layout.procedure_count)));
    std::memcpy(slots[0].data(), record.field_data(rum_field::main_diagnosis), slots[0].size());
    std::memcpy(slots[1].data(), record.field_data(rum_field::related_diagnosis), slots[1].size());
  }

  // The lookups write every field of a diagnosis info. The info of a procedure code without a
  // record takes width 0 in the lookup, so that it reads as unknown rather than as what an
  // earlier stay left in that entry.
  try {
    workspace.diagnosis_info.resize_for_overwrite(static_cast<std::size_t>(diagnosis_total));
    workspace.procedure_info.resize_for_overwrite(static_cast<std::size_t>(procedure_total));
  } catch (const std::bad_alloc&) {
    return memory_failure(workspace);
  }

  // Every slot, blank ones included, is looked up for the sex of the first RUM.
  const char sex = rum_count > 0 ? workspace.rums[0].sex() : ' ';
  lookup_diagnoses(tables.diagnoses, workspace.diagnosis_codes, sex, workspace.diagnosis_info);
  lookup_procedures(tables.procedures, workspace.procedure_codes, workspace.procedure_info,
                    WithoutRecord::width_zero);
  workspace.stay_loaded = true;
  return FillStatus::done;
}

}  // namespace talven
