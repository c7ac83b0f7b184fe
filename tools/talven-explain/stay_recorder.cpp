#include "stay_recorder.h"

#include <algorithm>
#include <string>

#include "base/decimal.h"
#include "base/error_codes.h"
#include "controls/rum_controls.h"
#include "error_fields.h"
#include "grouping/main_unit.h"
#include "stay/stay_workspace.h"
#include "tables/decision_tree.h"

namespace talven::explain {
namespace {

constexpr int error_test_number = 28;
// Positions count from 0: the tag fills characters 9 to 11 and the RSS number follows at once, in
// 12 to 18.
constexpr std::size_t tag_position = 9;
constexpr std::size_t rss_position = 12;
constexpr std::size_t rss_width = 7;

// `width` characters at `position`, blanks beyond the end of the line.
std::string field_text(std::string_view line, std::size_t position, std::size_t width) {
  std::string text(width, ' ');
  for (std::size_t k = 0; k < width; ++k) text[k] = char_or_blank(line, position + k);
  return text;
}

// `width` characters at `position` into `text`, blanks beyond the end of the line.
void assign_field_text(std::string& text, std::string_view line, std::size_t position,
                       std::size_t width) {
  text.resize(width);
  for (std::size_t k = 0; k < width; ++k) text[k] = char_or_blank(line, position + k);
}

void fill_line_facts(LineFacts& facts, long number, std::string_view line) {
  facts.number = number;
  assign_field_text(facts.tag, line, tag_position, 3);
  facts.length = static_cast<long>(line.size());
  facts.expected_length = expected_line_length(line);
  facts.format_code.reset();
  facts.clinic_grouping = blank_clinic_grouping;
}

LineFacts line_facts(long number, std::string_view line) {
  LineFacts facts;
  fill_line_facts(facts, number, line);
  return facts;
}

template <typename Code>
void assign_code_text(std::string& text, const StayArray<Code>& codes, long index) {
  if (index < 0 || static_cast<std::size_t>(index) >= codes.size()) {
    text.clear();
    return;
  }
  const Code& code = codes[static_cast<std::size_t>(index)];
  text.assign(code.data(), code.size());
}

template <typename Code>
std::string code_text(const StayArray<Code>& codes, long index) {
  std::string text;
  assign_code_text(text, codes, index);
  return text;
}

// `out` becomes the codes named by the first `count` entries of `list`.
template <typename Code>
void assign_list_codes(std::vector<std::string>& out, const IndexList& list,
                       const StayArray<Code>& codes) {
  const std::size_t count =
      std::min(static_cast<std::size_t>(std::max<int16_t>(list.count, 0)), list.entries.size());
  out.resize(count);
  for (std::size_t k = 0; k < count; ++k) assign_code_text(out[k], codes, list.entries[k]);
}

// `out` becomes slots 0 to count - 1 in workspace order: the lists that the stay dispatch puts
// in place of the grouping's for every return code other than "00".
template <typename Code>
void assign_slot_codes(std::vector<std::string>& out, int16_t count, const StayArray<Code>& codes) {
  out.resize(static_cast<std::size_t>(std::max<int16_t>(count, 0)));
  for (std::size_t k = 0; k < out.size(); ++k) {
    assign_code_text(out[k], codes, static_cast<long>(k));
  }
}

// The comparison's category, from the counters that compare_grouping moved for the stay.
ComparisonFacts comparison_of(const RunCounters& before, const RunCounters& after) {
  ComparisonFacts facts;
  facts.inconsistent = after.inconsistent_stays != before.inconsistent_stays;
  if (after.identical_stays != before.identical_stays) {
    if (after.identical_cm90_stays == before.identical_cm90_stays) {
      facts.category = Comparison::identical;
    } else {
      facts.category = after.diff_return_code != before.diff_return_code
                           ? Comparison::identical_cm90_code
                           : Comparison::identical_cm90;
    }
  } else if (after.diff_ghm_ghm != before.diff_ghm_ghm) {
    facts.category = Comparison::ghm_ghm;
  } else if (after.diff_ghm_cm90 != before.diff_ghm_cm90) {
    facts.category = Comparison::ghm_cm90;
  } else if (after.diff_cm90_ghm != before.diff_cm90_ghm) {
    facts.category = Comparison::cm90_ghm;
  } else if (after.diff_cm90_cm90 != before.diff_cm90_cm90) {
    facts.category = Comparison::cm90_cm90;
  }
  return facts;
}

// The error codes about the DR slot and about a DAS slot; the others of a diagnosis slot are
// about the DP.
bool is_dr_code(int code) { return code == 51 || code == 94 || code == 95; }
bool is_das_code(int code) { return code == 42 || code == 70 || code == 71; }

}  // namespace

StayRecorder::StayRecorder(Sink sink, Detail detail) : sink_(std::move(sink)), detail_(detail) {
  if (detail_ == Detail::full) grouping_.context().observer = this;
  grouping_.context().workspace.errors.observer = this;
}

int StayRecorder::handle_stay(const StayLines& stay, RunContext& run, StayExplanation& into) {
  if (stopped_) return stop_status;
  current_ = &into;
  reset_current();
  given_code_ = 0;
  current_->outcome = Outcome::grouped;
  current_->last_line = run.counters.lines_read;
  current_->first_line = current_->last_line - stay.count + 1;
  if (stay.count > 0) {
    assign_field_text(current_->rss_number, stay.slots[0].text, rss_position, rss_width);
  }
  current_->lines.resize(static_cast<std::size_t>(std::max(stay.count, 0)));
  for (int i = 0; i < stay.count; ++i) {
    const StayLine& slot = stay.slots[static_cast<std::size_t>(i)];
    LineFacts& facts = current_->lines[static_cast<std::size_t>(i)];
    fill_line_facts(facts, current_->first_line + i, slot.text);
    facts.format_code = slot.format_code;
    facts.clinic_grouping = slot.clinic_grouping;
  }
  spans_.clear();
  for (int i = 0; i < stay.count; ++i) spans_.emplace_back(i, i);
  next_das_.fill(0);
  next_procedure_.fill(0);

  in_stay_ = true;
  const RunCounters before = run.counters;
  const int status = grouping_.handle_stay(stay, run);
  current_->comparison = comparison_of(before, run.counters);
  in_stay_ = false;

  const int code = grouping_.last_return_code();
  if (code < 0) {
    current_->outcome = Outcome::c05;  // a line of the wrong length: never grouped
  } else {
    current_->reached_pipeline = true;
    current_->return_code = code;
    current_->result = grouping_.last_result();
    if (code == error_code::malformed_line) current_->outcome = Outcome::c05;
    mark_deciding_error(given_code_);
  }
  current_->run_status = status;
  current_->wants_record = status == 0 && current_->outcome == Outcome::grouped;
  last_line_ = current_->last_line;
  StayExplanation& done = *current_;
  current_ = &own_;
  if (!sink_(done)) stopped_ = true;
  return status != 0 ? status : stopped_ ? stop_status : 0;
}

void StayRecorder::reset_current() {
  StayExplanation& s = *current_;
  if (s.main_rum && s.main_rum->candidates.capacity() > spare_candidates_.capacity()) {
    spare_candidates_ = std::move(s.main_rum->candidates);
  }
  if (s.walk && s.walk->nodes.capacity() > spare_nodes_.capacity()) {
    spare_nodes_ = std::move(s.walk->nodes);
    spare_readings_ = std::move(s.walk->readings);
  }
  s.clear();
}

// The number group_stay gave is the smallest code of one array: the `rum` codes for a stay that
// stopped before the walk, else the `general` codes, else the `grouping` codes. The first
// recording of that code in that array is the one that decided it. When the number is 0 no kept
// error decided: the ReturnCode is the one the walk wrote, its own error dropped or zero.
void StayRecorder::mark_deciding_error(int code) {
  if (code <= 0) return;
  const bool walked = current_->walk.has_value();
  const ErrorPlace order[2] = {walked ? ErrorPlace::general : ErrorPlace::rum,
                               walked ? ErrorPlace::grouping : ErrorPlace::general};
  for (ErrorPlace place : order) {
    for (ErrorFacts& error : current_->errors) {
      if (error.place == place && error.code == code) {
        error.decides = true;
        return;
      }
    }
  }
}

void StayRecorder::on_merge(int first, int last, int main_rum) {
  if (!in_stay_) return;
  const int size = static_cast<int>(spans_.size());
  if (first < 0 || last < first || last >= size || main_rum < first || main_rum > last) return;
  // Runs are merged from the first RUM on, so the positions from `first` on still stand for one
  // RUM each.
  MergeFacts merge{
      spans_[static_cast<std::size_t>(first)].first, spans_[static_cast<std::size_t>(last)].second,
      spans_[static_cast<std::size_t>(main_rum)].first,
      std::string(
          grouping_.context().workspace.rums[static_cast<std::size_t>(first)].unit_number())};
  current_->merges.push_back(merge);
  spans_[static_cast<std::size_t>(first)] = {merge.first_rum, merge.last_rum};
  spans_.erase(spans_.begin() + first + 1, spans_.begin() + last + 1);
}

void StayRecorder::on_main_rum(int main_rum, char rum_class) {
  if (!in_stay_) return;
  const StayWorkspace& workspace = grouping_.context().workspace;
  MainRumFacts& facts = current_->main_rum.emplace();
  facts.position = main_rum;
  facts.rum_class = rum_class;
  facts.candidates.swap(spare_candidates_);
  facts.candidates.clear();
  const int count = std::clamp<int>(workspace.rum_count, 0, max_rums);
  for (int r = 0; r < count && r < static_cast<int>(spans_.size()); ++r) {
    const auto& span = spans_[static_cast<std::size_t>(r)];
    facts.candidates.push_back(
        RumChoiceFacts{r, span.first, span.second, main_rum_class(workspace, r),
                       workspace.rum_length_of_stay[static_cast<std::size_t>(r)]});
  }
}

WalkFacts& StayRecorder::walk() {
  if (!current_->walk) {
    // A new WalkFacts, with the storage of an earlier walk.
    WalkFacts& w = current_->walk.emplace();
    w.nodes = std::move(spare_nodes_);
    w.readings = std::move(spare_readings_);
    w.nodes.clear();
    w.readings.clear();
    w.tree_nodes = tree_node_count(grouping_.context().tables.tree);
  }
  return *current_->walk;
}

void StayRecorder::on_node_read(const NodeVisit& visit, const NodeReading& reading) {
  if (!in_stay_) return;
  walk().nodes.push_back(visit);
  current_->walk->readings.push_back(reading);
  // Test 28 records its error while it runs, before the walk reports the node.
  if (visit.node.test == error_test_number && !current_->errors.empty()) {
    ErrorFacts& last = current_->errors.back();
    if (last.source == GroupingSource::node_test && last.node < 0) last.node = visit.number;
  }
}

void StayRecorder::on_leaf(long number, const TreeNode& leaf) {
  if (!in_stay_) return;
  walk().leaf_number = number;
  current_->walk->leaf = leaf;
}

void StayRecorder::on_walk_failure(WalkFailure reason, long number) {
  if (!in_stay_) return;
  const TableFile& tree = grouping_.context().tables.tree;
  walk().failure = reason;
  current_->walk->failure_node = number;
  if (is_admissible_node(tree, number))
    current_->walk->failure_node_fields = read_tree_node(tree, number);
}

void StayRecorder::on_stay_grouped(const StayWorkspace& workspace, int code) {
  if (!in_stay_) return;
  given_code_ = code;
  ListFacts& lists = current_->lists;
  lists.loaded = workspace.stay_loaded;
  if (!lists.loaded) return;
  if (current_->walk) {
    assign_list_codes(lists.walk_diagnoses, workspace.diagnosis_list, workspace.diagnosis_codes);
    assign_list_codes(lists.walk_procedures, workspace.procedure_list, workspace.procedure_codes);
  }
  if (written_return_code(grouping_.last_result()) != 0) {
    assign_slot_codes(lists.rsa_diagnoses, workspace.diagnosis_list.count,
                      workspace.diagnosis_codes);
    assign_slot_codes(lists.rsa_procedures, workspace.procedure_list.count,
                      workspace.procedure_codes);
  }
}

// The slot of diagnosis_codes or procedure_codes that a `rum` error of a code is about: the DP
// and DR slots are the RUM's first two; for a DAS or a procedure, the first slot from the last
// one matched that the controls' own rule gives this code (errors come in slot order).
int StayRecorder::judged_slot(const ErrorFacts& error, JudgedSlot slot) {
  const StayWorkspace& w = grouping_.context().workspace;
  if (error.rum < 0 || error.rum >= max_rums || error.rum >= w.rum_count) return -1;
  const auto r = static_cast<std::size_t>(error.rum);
  const auto start = [](const std::array<int16_t, max_rums + 1>& starts, std::size_t k,
                        std::size_t size) {
    return std::min(static_cast<std::size_t>(std::max<int16_t>(starts[k], 0)), size);
  };
  if (slot == JudgedSlot::diagnosis) {
    const std::size_t size = std::min(w.diagnosis_codes.size(), w.diagnosis_info.size());
    const std::size_t begin = start(w.diagnosis_start, r, size);
    const std::size_t end = std::max(begin, start(w.diagnosis_start, r + 1, size));
    if (is_dr_code(error.code)) return begin + 1 < end ? static_cast<int>(begin + 1) : -1;
    if (!is_das_code(error.code)) return begin < end ? static_cast<int>(begin) : -1;
    for (std::size_t i = std::max(begin + 2, next_das_[r]); i < end; ++i) {
      if (das_control_code(w.diagnosis_codes[i], w.diagnosis_info[i]) == error.code) {
        next_das_[r] = i + 1;
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  const std::size_t size = std::min(w.procedure_codes.size(), w.procedure_info.size());
  const std::size_t begin = start(w.procedure_start, r, size);
  const std::size_t end = std::max(begin, start(w.procedure_start, r + 1, size));
  for (std::size_t j = std::max(begin, next_procedure_[r]); j < end; ++j) {
    if (procedure_control_code(w.procedure_codes[j], w.procedure_info[j]) == error.code) {
      next_procedure_[r] = j + 1;
      return static_cast<int>(j);
    }
  }
  return -1;
}

// The fields that a `rum` error judges, read from the workspace as the controls left it.
void StayRecorder::read_judged_fields(ErrorFacts& error) {
  const StayWorkspace& w = grouping_.context().workspace;
  if (!w.stay_loaded) return;
  const int count = std::clamp<int>(w.rum_count, 0, max_rums);
  const JudgedFields judged = judged_fields(error.code);
  for (const JudgedField& field : judged.fields) {
    int at = error.rum;
    switch (field.which) {
      case FieldRum::self: break;
      case FieldRum::first: at = 0; break;
      case FieldRum::previous: at = error.rum - 1; break;
      case FieldRum::next: at = error.rum + 1; break;
      case FieldRum::last: at = count - 1; break;
    }
    if (at < 0 || at >= count || (field.which != FieldRum::self && at == error.rum)) continue;
    error.fields.push_back(
        FieldFacts{std::string(field.field), field.which, at,
                   std::string(w.rums[static_cast<std::size_t>(at)].field(field.place))});
  }
  if (judged.slot != JudgedSlot::diagnosis && judged.slot != JudgedSlot::procedure) return;
  const int slot = judged_slot(error, judged.slot);
  if (slot < 0) return;
  const auto index = static_cast<std::size_t>(slot);
  const auto bits_facts = [](unsigned byte, uint8_t bits) {
    return TableBitsFacts{byte, bits, (bits & usable_bit) != 0, (bits & refusal_bit) != 0};
  };
  if (judged.slot == JudgedSlot::diagnosis) {
    const char* name = is_dr_code(error.code) ? "dr" : is_das_code(error.code) ? "das" : "dp";
    error.fields.push_back(
        FieldFacts{name, FieldRum::self, error.rum, code_text(w.diagnosis_codes, slot)});
    if (judged.table_bits) {
      error.table_bits = bits_facts(diagnosis_bits_byte,
                                    w.diagnosis_info[index].attribute(diagnosis_bits_byte));
    }
  } else {
    error.fields.push_back(
        FieldFacts{"procedure", FieldRum::self, error.rum, code_text(w.procedure_codes, slot)});
    if (judged.table_bits) {
      error.table_bits = bits_facts(procedure_bits_byte,
                                    w.procedure_info[index].attribute(procedure_bits_byte));
    }
  }
}

void StayRecorder::on_error(ErrorKind kind, int code, int rum, ErrorPlace place) {
  if (!in_stay_) return;
  ErrorFacts error;
  error.kind = kind;
  error.code = code;
  error.rum = kind == ErrorKind::rum ? rum : 0;
  error.place = place;
  if (kind == ErrorKind::rum && detail_ == Detail::full) read_judged_fields(error);
  if (kind == ErrorKind::grouping) {
    // The leaf records its return code after the walk reports the leaf; every other grouping
    // error comes from a test 28 node.
    if (current_->walk && current_->walk->leaf_number) {
      error.source = GroupingSource::leaf;
      error.node = *current_->walk->leaf_number;
    } else {
      error.source = GroupingSource::node_test;
    }
  } else if (kind == ErrorKind::general && code == error_code::walk_failure && current_->walk &&
             current_->walk->failure) {
    error.node = current_->walk->failure_node;
  }
  current_->errors.push_back(error);
}

void StayRecorder::on_rejection(long line_number, std::string_view line, std::string_view message) {
  StayExplanation entry;
  entry.rss_number = field_text(line, rss_position, rss_width);
  entry.message = std::string(message);
  entry.wants_record = true;
  entry.last_line = line_number;
  const LineFacts facts = line_facts(line_number, line);

  if (message == too_many_lines_message) {
    entry.outcome = Outcome::too_many_lines;
    entry.first_line = last_line_ + 1;
    entry.reason = "son num\351ro RSS est port\351 par " + std::to_string(line_number - last_line_) +
                   " lignes qui se suivent, plus de 25";
  } else {
    entry.outcome = Outcome::rejected;
    entry.first_line = line_number;
    entry.lines.push_back(facts);
    // The lines gathered for the stay that this line would have continued go with it.
    entry.dropped_first_line = last_line_ + 1;
    entry.dropped_last_line = line_number - 1;
    if (facts.expected_length < 0) {
      entry.reason = "sa version \"" + facts.tag + "\" n'est ni A04, ni A05, ni B04, ni B05";
    } else {
      entry.reason = "elle compte " + std::to_string(facts.length) + " caract\350res, moins de " +
                     std::to_string(shortest_rum_line);
    }
  }
  last_line_ = line_number;
  if (!sink_(entry)) stopped_ = true;
}

}  // namespace talven::explain
