#include "stay/workspace_fill.h"

#include <algorithm>
#include <new>

#include "base/decimal.h"

namespace talven {
namespace {

// A count read from a RumRecord, as the conversion read it: a negative count holds no entry.
int16_t record_count(std::string_view field) {
  const int count = read_count(field);
  return static_cast<int16_t>(std::max(count, 0));
}

// `width` characters of a ConvertedRum from `pos`; a shorter block reads as blanks.
void copy_code(const ConvertedRum& converted, std::size_t pos, std::span<char> out) {
  copy_field(converted, pos, out);
}

FillStatus memory_failure(StayWorkspace& workspace) {
  record_error(workspace.errors, ErrorKind::general, 3, 0);
  return FillStatus::out_of_memory;
}

}  // namespace

FillStatus load_stay(StayWorkspace& workspace, std::span<const ConvertedRum> converted,
                     const GroupingTables& tables) {
  workspace.stay_loaded = false;
  const int rum_count = std::clamp<int>(
      workspace.rum_count, 0, static_cast<int>(std::min<std::size_t>(converted.size(), max_rums)));
  workspace.rum_count = static_cast<int16_t>(rum_count);

  // The vectors are emptied but keep their capacity from earlier stays.
  workspace.diagnosis_codes.clear();
  workspace.procedure_codes.clear();
  workspace.diagnosis_info.clear();
  workspace.procedure_info.clear();
  int16_t diagnosis_total = 0;
  workspace.procedure_total = 0;

  try {
    for (int r = 0; r < rum_count; ++r) {
      const ConvertedRum& rum = converted[r];
      RumRecord& record = workspace.rums[r];
      copy_field(rum, 0, record.text);

      const int16_t nd = record_count(record.das_count());
      workspace.diagnosis_start[r] = diagnosis_total;
      diagnosis_total = static_cast<int16_t>(diagnosis_total + nd + 2);
      workspace.diagnosis_codes.resize(diagnosis_total);
      DiagnosisCode* slots = workspace.diagnosis_codes.data() + workspace.diagnosis_start[r];
      copy_field(record.main_diagnosis(), 0, slots[0]);
      copy_field(record.related_diagnosis(), 0, slots[1]);
      for (int k = 0; k < nd; ++k) copy_code(rum, rum_record_size + 6 * k, slots[2 + k]);

      const int16_t np = record_count(record.procedure_count());
      workspace.procedure_start[r] = workspace.procedure_total;
      workspace.procedure_total = static_cast<int16_t>(workspace.procedure_total + np);
      if (np > 0) {
        workspace.procedure_codes.resize(workspace.procedure_total);
        ProcedureCode* codes = workspace.procedure_codes.data() + workspace.procedure_start[r];
        const std::size_t first = rum_record_size + 6 * static_cast<std::size_t>(nd);
        for (int k = 0; k < np; ++k) copy_code(rum, first + 4 * k, codes[k]);
      }
    }
    workspace.diagnosis_start[rum_count] = diagnosis_total;
    workspace.procedure_start[rum_count] = workspace.procedure_total;

    workspace.diagnosis_info.resize(diagnosis_total);
    workspace.procedure_info.resize(workspace.procedure_total);
  } catch (const std::bad_alloc&) {
    return memory_failure(workspace);
  }

  // Every slot, blank ones included, is looked up for the sex of the first RUM.
  const char sex = rum_count > 0 ? workspace.rums[0].sex() : ' ';
  for (int16_t i = 0; i < diagnosis_total; ++i) {
    lookup_diagnosis(tables.diagnoses, workspace.diagnosis_codes[i], sex,
                     workspace.diagnosis_info[i]);
  }
  for (int16_t j = 0; j < workspace.procedure_total; ++j) {
    lookup_procedure(tables.procedures, workspace.procedure_codes[j], workspace.procedure_info[j]);
  }
  workspace.stay_loaded = true;
  return FillStatus::done;
}

void release_stay_arrays(StayWorkspace& workspace) {
  // Emptied, not freed: the next stay reuses the storage.
  workspace.diagnosis_info.clear();
  workspace.diagnosis_codes.clear();
  workspace.diagnosis_list.entries.clear();
  workspace.diagnosis_list.count = 0;
  workspace.procedure_list.entries.clear();
  workspace.procedure_list.count = 0;
  workspace.procedure_info.clear();
  workspace.procedure_codes.clear();
  workspace.stay_loaded = false;
}

}  // namespace talven
