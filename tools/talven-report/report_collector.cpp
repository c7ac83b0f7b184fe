/*
 * Turns the explanations of a run's stays into report totals, kept details and, when asked, two
 * CSV files. handle_stay has the recorder explain each stay into a free slot; accept, the
 * recorder's sink, queues that slot and from time to time has pump read the output file back and
 * pair its records with the queue. pump then takes entries off the front, counts them, writes
 * their rows and keeps details of those in error. A message in problem_ ends the work: accept
 * refuses what follows and finish reports it. finish has to come after the last stay, to settle
 * what is still queued.
 */
#include "report_collector.h"

#include <algorithm>
#include <sstream>
#include <tuple>
#include <utility>

#include "base/error_codes.h"
#include "controls/dates.h"
#include "controls/rum_error_labels.h"
#include "rsa/rsa_record.h"
#include "run_summary.h"
#include "error_fields.h"
#include "explain_format.h"
#include "explain_labels.h"
#include "stay/rum_conversion.h"

namespace talven::report {
namespace {

using explain::ErrorFacts;
using explain::FieldFacts;
using explain::FieldRum;
using explain::Outcome;
using explain::StayExplanation;

// The three parts of the clinic's grouping as the RSA carries it, and the computed CMD, GHM and
// return code as one text of 7 characters.
constexpr RumField clinic_cmd{rsa_field::clinic_grouping.offset, 2};
constexpr RumField clinic_ghm{rsa_field::clinic_grouping.offset + 2, 3};
constexpr RumField clinic_return_code{rsa_field::clinic_grouping.offset + 5, 2};
constexpr RumField computed_grouping{rsa_field::cmd.offset, 7};
static_assert(rsa_field::ghm.offset == rsa_field::cmd.offset + 2 &&
              rsa_field::return_code.offset == rsa_field::ghm.offset + 3);

// A field of an RSA record as talven wrote it; empty beyond the record's end.
std::string_view rsa_text(const std::string& rsa, RumField field) {
  // substr stops at the record's end, so a field cut short gives what is left of it. The result is
  // a view into `rsa` and lives no longer than that string.
  if (field.offset >= rsa.size()) return {};
  return std::string_view(rsa).substr(field.offset, field.width);
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A number field of the RSA: its value when it holds digits only (after a minus sign: a
// negative length of stay is written "-05"), else nothing.
std::optional<long> rsa_number(const std::string& rsa, RumField at) {
  // Blanks around the number are dropped, blanks inside make it unreadable: " 12" gives 12, "1 2"
  // and an all-blank field give nothing, and "-05" gives -5.
  std::string_view field = trimmed(rsa_text(rsa, at));
  const bool negative = !field.empty() && field.front() == '-';
  if (negative) field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  long value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

std::optional<long> rsa_length_of_stay(const std::string& rsa) {
  const bool ghm_680 = rsa_text(rsa, rsa_field::ghm) == "680";
  return rsa_number(rsa, ghm_680 ? rsa_field::length_of_stay_680 : rsa_field::length_of_stay);
}

// A DDMMYYYY date as YYYY-MM-DD when it is a calendar date; otherwise as the line holds it.
// The text is made in `out` (10 characters), or is `date8` itself.
std::string_view iso_date(std::string_view date8, std::array<char, 10>& out) {
  // For example 03022021 becomes 2021-02-03. The view may point into `out`, so the caller has to
  // use it before `out` is filled again.
  if (date8.size() != 8 || is_invalid_date(parse_date(date8))) return date8;
  const char* d = date8.data();
  out = {d[4], d[5], d[6], d[7], '-', d[2], d[3], '-', d[0], d[1]};
  return std::string_view(out.data(), out.size());
}

// The month of a DDMMYYYY date as YYYY-MM, what the RSA keeps of the exit date.
std::string_view iso_month(std::string_view date8, std::array<char, 10>& out) {
  if (date8.size() != 8) return date8;
  const char* d = date8.data();
  out = {d[4], d[5], d[6], d[7], '-', d[2], d[3]};
  return std::string_view(out.data(), 7);
}

std::string two_digits(int code) {
  std::string text = std::to_string(code);
  return text.size() < 2 ? "0" + text : text;
}

std::string error_name(const ErrorFacts& error) {
  return std::string(explain::kind_name(error.kind)) + " " + std::to_string(error.code);
}

const ErrorFacts* deciding_error(const StayExplanation& stay) {
  for (const ErrorFacts& error : stay.errors) {
    if (error.decides) return &error;
  }
  return nullptr;
}

std::string outcome_words(const StayExplanation& stay) {
  switch (stay.outcome) {
    case Outcome::grouped:
      if (stay.return_code == 0) return "group\xE9";
      if (std::string_view(stay.result.cmd.data()) == "90") return "en erreur (CMD 90)";
      return "group\xE9 avec un code retour";
    case Outcome::c05:
      return "rejet\xE9 C05 (format de RUM non conforme)";
    case Outcome::rejected:
      // The literal is split after \xE9 because a hexadecimal escape takes in all the hex digits
      // that follow: an "e" right behind it would become part of the escape.
      return "ligne rejet\xE9" "e (" + stay.message + ")";
    case Outcome::too_many_lines:
      return "plus de 25 lignes pour un RSS";
  }
  return {};
}

std::size_t length_class(long days) {
  // Bounds are inclusive, and the index after the last bound is the class of longer stays, so the
  // counters need one slot more than there are bounds.
  for (std::size_t k = 0; k < length_of_stay_bounds.size(); ++k) {
    if (days <= length_of_stay_bounds[k]) return k;
  }
  return length_of_stay_bounds.size();
}

void optional_number(CsvWriter& csv, std::optional<long> value) {
  if (value) {
    csv.field(*value);
  } else {
    csv.field(std::string_view());
  }
}

std::string explanation_text(const StayExplanation& stay, const TableNames* names) {
  std::ostringstream out;
  explain::write_text(out, stay, names);
  return out.str();
}

// The line of a stay that RUM `rum` was read from.
const explain::LineFacts* line_of_rum(const StayExplanation& stay, int rum) {
  for (const explain::LineFacts& line : stay.lines) {
    if (line.number == stay.first_line + rum) return &line;
  }
  return nullptr;
}

// Error 59 judges the length of its line: not a field of the record.
bool judges_line(const ErrorFacts& error) {
  return error.kind == ErrorKind::rum &&
         explain::judged_fields(error.code).slot == explain::JudgedSlot::line;
}

// A line's length against what its version and counts call for, in the page's words.
std::pair<std::string, std::string> line_length_words(const explain::LineFacts& line) {
  std::string value = std::to_string(line.length) + " caract\350res";
  if (line.expected_length >= 0) value += ", " + std::to_string(line.expected_length) + " attendus";
  return {"longueur de la ligne " + std::to_string(line.number), std::move(value)};
}

enum class FieldStyle { csv, page };

// The fields an error judged and their values as the RUM held them (Latin-1), in reading order.
// For errors.csv: the record's names (`exit_date@previous` for a field of another RUM),
// separated by '|', which neither CSV dialect quotes. For the page: French words ("date de
// sortie du RUM pr\351c\351dent (RUM 0)"), each value in quotes so that blanks show.
std::pair<std::string, std::string> judged_text(const StayExplanation& stay,
                                                const ErrorFacts& error, FieldStyle style) {
  const bool csv = style == FieldStyle::csv;
  std::pair<std::string, std::string> text;
  for (const FieldFacts& field : error.fields) {
    // Names and values get their separators together, so the nth name goes with the nth value.
    if (!text.first.empty()) {
      text.first += csv ? "|" : ", ";
      text.second += csv ? "|" : ", ";
    }
    text.first += csv ? std::string_view(field.field) : explain::field_words(field.field);
    if (field.which != FieldRum::self && csv) {
      text.first += '@';
      text.first += explain::field_rum_id(field.which);
    } else if (field.which != FieldRum::self) {
      text.first += " ";
      text.first += explain::field_rum_words(field.which);
      text.first += " (RUM " + std::to_string(field.rum) + ")";
    }
    text.second += csv ? field.value : "\"" + field.value + "\"";
  }
  if (judges_line(error)) {
    if (const explain::LineFacts* line = line_of_rum(stay, error.rum)) {
      text = csv ? std::pair<std::string, std::string>{"line_length", std::to_string(line->length)}
                 : line_length_words(*line);
    }
  }
  return text;
}

// Under --rsa-fields: the values of the judged fields that say more of the patient than the RSA
// does are masked, one '*' a character, before anything is written of the stay.
void hold_back_values(StayExplanation& stay) {
  for (ErrorFacts& error : stay.errors) {
    for (FieldFacts& field : error.fields) {
      // The mask has the value's own length: 8 characters become 8 stars.
      if (explain::beyond_rsa(field.field)) field.value.assign(field.value.size(), '*');
    }
  }
}

}  // namespace

// The recorder's sink holds `this`, so the collector has to stay at one address for as long as its
// recorder may call back.
ReportCollector::ReportCollector(const ReportOptions& options, std::string output_path,
                                 ReportData& data)
    : options_(options),
      data_(data),
      records_(std::move(output_path)),
      recorder_([this](StayExplanation& stay) { return accept(stay); }),
      names_(load_table_names(options.tables)) {
  data_.rsa_fields_only = options.rsa_fields_only;
}

bool ReportCollector::open_csv(const std::string& directory, std::string& error) {
  // The columns here have to follow the order of the calls in write_stay_row, and errors_header
  // that of write_error_rows: a column added to one needs its call at the same place in the other.
  std::vector<std::string> stays_header = {
      "rss",        "first_line",   "last_line",   "outcome",         "cmd",
      "ghm",        "return_code",  "clinic_cmd",  "clinic_ghm",      "clinic_return_code",
      "rum_count",  "main_rum_line", "main_unit"};
  if (options_.rsa_fields_only) {
    stays_header.push_back("exit_month");
  } else {
    stays_header.insert(stays_header.end(), {"entry_date", "exit_date"});
  }
  stays_header.insert(stays_header.end(),
                      {"length_of_stay", "age_years", "age_days", "sex", "entry_mode", "exit_mode",
                       "dp", "dr", "das_count", "procedure_count", "deciding_error",
                       "rum_error_codes"});
  std::vector<std::string> errors_header = {"rss",   "line",  "rum",     "kind", "code",
                                                  "field", "value", "label",   "decides",
                                                  "unit"};
  for (auto [writer, name, header] :
       {std::tuple{&stays_csv_, "stays.csv", &stays_header},
        std::tuple{&errors_csv_, "errors.csv", &errors_header}}) {
    const std::string path = directory + "/" + name;
    if (!writer->open(path, options_.csv_dialect, *header)) {
      error = "cannot create " + path;
      return false;
    }
  }
  // Set only once both files are open: pump writes rows and finish closes the files on the
  // strength of this flag.
  csv_ = true;
  return true;
}

void ReportCollector::start_run(const RunContext& run) {
  run_ = &run;
  data_.finess = run.finess;
  data_.header = std::string(run.header.content());
  data_.processing_time = run.processing_time;
  recorder_.start_run(run);
}

int ReportCollector::handle_stay(const StayLines& stay, RunContext& run) {
  // accept receives only the explanation and reads the run's counters through this pointer.
  run_ = &run;
  // The stay is explained straight into the slot of its entry.
  Pending& slot = next_slot();
  // A reused slot may hold entries of an earlier stay; the loop below overwrites each one that the
  // resize leaves.
  slot.lines.resize(static_cast<std::size_t>(std::max(stay.count, 0)));
  for (int i = 0; i < stay.count; ++i) {
    const StayLine& line = stay.slots[static_cast<std::size_t>(i)];
    RumRecord record;
    convert_rum_fields(line.text, line.layout, record, {}, {});
    LineInfo& info = slot.lines[static_cast<std::size_t>(i)];
    // The record lasts for one turn of the loop, while the stay's rows may be written many stays
    // later, so the characters are copied into the slot.
    std::copy_n(record.unit_number().data(), info.unit.size(), info.unit.data());
    std::copy_n(record.entry_date().data(), info.entry_date.size(), info.entry_date.data());
    std::copy_n(record.exit_date().data(), info.exit_date.size(), info.exit_date.data());
  }
  // This snapshot has to precede the recorder's call, during which the counters move. accept takes
  // the second one, and count_comparison reads the outcome of the stay's comparison from the
  // difference.
  slot.before = run.counters;
  // Tells accept where an explanation comes from: while this is set it is already in the slot,
  // otherwise it is a rejection that has to be moved in.
  in_stay_ = true;
  const int status = recorder_.handle_stay(stay, run, slot.stay);
  in_stay_ = false;
  data_.classification = std::string(run.classification_version.data());
  return status;
}

ReportCollector::Pending& ReportCollector::next_slot() {
  // The slot is only looked at, not taken: until accept pops it, repeated calls give the same one,
  // which is how accept finds the slot that handle_stay filled. free_ and pending_ hold pointers,
  // so growing slots_ must not move its elements.
  if (free_.empty()) free_.push_back(&slots_.emplace_back());
  return *free_.back();
}

bool ReportCollector::accept(StayExplanation& stay) {
  // Once a problem is set nothing more is queued, and false tells the recorder to end the run at
  // its next stay.
  if (!problem_.empty()) return false;
  Pending& pending = next_slot();
  // A stay was explained in its slot; a rejection comes from the input stream.
  if (!in_stay_) pending.stay = std::move(stay);
  pending_.push_back(&pending);
  free_.pop_back();
  pending.from_stay = in_stay_;
  pending.wants_record = pending.stay.wants_record;
  pending.has_record = false;
  pending.record.clear();
  if (in_stay_) {
    pending.after = run_->counters;
    // A stay's RSA record has been written and flushed by now.
    if (pending.wants_record) ++grouped_waiting_;
  } else {
    // Without lines, the unit and the dates of a rejection come out empty instead of being those
    // of the slot's earlier stay.
    pending.lines.clear();
    pending.before = RunCounters{};
    pending.after = RunCounters{};
  }
  if (options_.rsa_fields_only) hold_back_values(pending.stay);
  // The output file is read back by batches of records: one read for many stays.
  constexpr long batch = 256;
  // Rejections and stays without a record do not raise grouped_waiting_, so 8 * 256 = 2048 queued
  // entries of any kind also start a read; otherwise a long run of them would pile up in the
  // queue.
  if (grouped_waiting_ >= batch || pending_count() >= 8 * batch) return pump(false);
  return true;
}

bool ReportCollector::pump(bool final) {
  records_.read_more();
  for (std::string_view record; records_.next(record);) {
    // assign_from_ is the first entry that may still lack its record. Records are expected in
    // input order, so entries that want none, or have theirs, are stepped over and not looked at
    // again.
    while (assign_from_ < pending_count() && (!pending_at(assign_from_).wants_record ||
                                              pending_at(assign_from_).has_record)) {
      ++assign_from_;
    }
    if (assign_from_ == pending_count()) {
      problem_ = "the output file holds a record that no stay accounts for: " +
                 explain::terminal_text(record);
      return false;
    }
    Pending& pending = pending_at(assign_from_);
    const bool rsa_wanted = pending.from_stay;
    // A stay's record has to begin with its 7-character RSS number and not look like a rejection;
    // a rejection's has to look like one. A mismatch ends the pairing, since the records after it
    // could no longer be matched to their entries by order.
    const bool fits = rsa_wanted ? !explain::is_rejection_record(record) &&
                                       record.substr(0, 7) == pending.stay.rss_number
                                 : explain::is_rejection_record(record);
    if (!fits) {
      problem_ = "the output file does not follow the stays: line " +
                 std::to_string(pending.stay.last_line) + " has the record " +
                 explain::terminal_text(record);
      return false;
    }
    // accept did not count rejections in, so they are not counted out.
    if (rsa_wanted) --grouped_waiting_;
    pending.record.assign(record);
    pending.has_record = true;
  }
  // Entries leave from the front only, so rows and kept details follow the input order. One that
  // still waits for its record holds back those behind it until a later pump; in the final pump it
  // is an error.
  while (pending_count() > 0) {
    Pending& front = pending_at(0);
    if (front.wants_record && !front.has_record) {
      if (!final) break;
      problem_ = "no record in the output file for line " + std::to_string(front.stay.last_line);
      return false;
    }
    // A rejection's record is not an RSA: the counts and rows see an empty string for it, as they
    // do for a stay without a record.
    static const std::string no_rsa;
    const std::string& rsa = front.from_stay && front.has_record ? front.record : no_rsa;
    const Counted counted{front.stay, front, rsa};
    count(counted);
    count_comparison(counted);
    if (csv_) {
      write_stay_row(counted);
      write_error_rows(counted);
      if (!stays_csv_.good() || !errors_csv_.good()) {
        problem_ = "the CSV files could not be written";
        return false;
      }
    }
    if (front.stay.outcome != Outcome::grouped || front.stay.return_code != 0) {
      // The explanation of a stay the page keeps shows its record.
      if (front.has_record && data_.error_stays.size() < detail_cap) {
        front.stay.record = front.record;
      }
      keep_error_stay(counted);
    }
    pop_pending();
    // The queue has moved up by one: the entry at index 3 is now at 2. At 0 nothing changes, as
    // the entry behind the removed one takes over index 0.
    if (assign_from_ > 0) --assign_from_;
  }
  return true;
}

void ReportCollector::count(const Counted& c) {
  const StayExplanation& stay = c.stay;
  const std::string& rsa = c.rsa;
  data_.lines_read = std::max(data_.lines_read, stay.last_line);
  switch (stay.outcome) {
    case Outcome::grouped:
      break;
    case Outcome::c05:
      ++data_.c05_stays;
      data_.c05_lines += static_cast<long>(stay.lines.size());
      break;
    case Outcome::rejected:
      ++data_.rejected_lines;
      break;
    case Outcome::too_many_lines:
      ++data_.too_many_groups;
      data_.too_many_lines += stay.last_line - stay.first_line + 1;
      break;
  }
  // The code indexes the counters directly, so one outside 0 to 99 is left uncounted.
  if (stay.reached_pipeline && stay.return_code >= 0 && stay.return_code < 100) {
    ++data_.return_codes[static_cast<std::size_t>(stay.return_code)];
  }
  if (!rsa.empty()) {
    ++data_.rsa_records;
    const std::string_view cmd = rsa_text(rsa, rsa_field::cmd);
    auto found = data_.cmd.find(cmd);
    if (found == data_.cmd.end()) found = data_.cmd.emplace(std::string(cmd), 0).first;
    ++found->second;
    // A stay in CMD 90 is not also counted as a warning, whatever its return code.
    if (cmd == "90") {
      ++data_.cmd90_stays;
    } else if (rsa_text(rsa, rsa_field::return_code) != "00") {
      ++data_.warning_stays;
    }
    // Negative lengths are taken out before length_class, which would put them in its first class.
    if (const std::optional<long> days = rsa_length_of_stay(rsa); days && *days < 0) {
      ++data_.negative_lengths;
    } else if (days) {
      ++data_.lengths_of_stay[length_class(*days)];
    } else {
      ++data_.unreadable_lengths;
    }
  }

  explain::for_each_rum_error(stay.errors, [&](const ErrorFacts& error, bool first_of_code) {
    if (error.code < 0 || error.code >= 100) return;
    explain::ErrorCount& count = data_.rum_errors[static_cast<std::size_t>(error.code)];
    ++count.errors;
    if (first_of_code) ++count.stays;
    const std::string_view unit = unit_of_rum(c.pending, error.rum);
    UnitCount* counts = nullptr;
    // Once unit_cap units are listed, the errors of a new unit go to the shared other_units, while
    // units already listed go on counting under their own number.
    if (auto found = data_.units.find(unit); found != data_.units.end()) {
      counts = &found->second;
    } else if (data_.units.size() < unit_cap) {
      counts = &data_.units[std::string(unit)];
    } else {
      counts = &data_.other_units;
      ++data_.other_unit_count;
    }
    ++(is_blocking(error.code) ? counts->blocking : counts->warnings);
  });
}

// The comparison talven made for a stay that got an RSA record, told by what it counted.
void ReportCollector::count_comparison(const Counted& counted) {
  const std::string& rsa = counted.rsa;
  if (rsa.empty()) return;
  // A stay of A lines has no clinic grouping: 7 blanks.
  if (rsa_text(rsa, rsa_field::clinic_grouping) == "       ") return;
  const RunCounters& before = counted.pending.before;
  const RunCounters& after = counted.pending.after;
  Conformity& c = data_.conformity;
  ++c.stays;
  // The RUM counter may grow by several for one stay, so its growth is added up. The other
  // counters are read as moved or not, each giving 1 or 0.
  c.rum += after.identical_rum - before.identical_rum;
  const auto grew = [](int32_t a, int32_t b) { return a != b ? 1 : 0; };
  c.identical += grew(after.identical_stays, before.identical_stays);
  c.identical_cm90 += grew(after.identical_cm90_stays, before.identical_cm90_stays);
  c.diff_return_code += grew(after.diff_return_code, before.diff_return_code);
  c.inconsistent += grew(after.inconsistent_stays, before.inconsistent_stays);
  // Kept in variables of their own because their sum decides, below, whether the stay is listed as
  // a difference.
  const int ghm_ghm = grew(after.diff_ghm_ghm, before.diff_ghm_ghm);
  const int ghm_cm90 = grew(after.diff_ghm_cm90, before.diff_ghm_cm90);
  const int cm90_ghm = grew(after.diff_cm90_ghm, before.diff_cm90_ghm);
  const int cm90_cm90 = grew(after.diff_cm90_cm90, before.diff_cm90_cm90);
  c.diff_ghm_ghm += ghm_ghm;
  c.diff_ghm_cm90 += ghm_cm90;
  c.diff_cm90_ghm += cm90_ghm;
  c.diff_cm90_cm90 += cm90_cm90;
  if (ghm_ghm + ghm_cm90 + cm90_ghm + cm90_cm90 == 0) return;
  ++data_.differences_total;
  if (data_.differences.size() >= detail_cap) return;
  const StayExplanation& stay = counted.stay;
  // The views point into a slot that will be used again, so the report gets copies.
  data_.differences.push_back(Difference{stay.rss_number, stay.first_line, stay.last_line,
                                         std::string(rsa_text(rsa, rsa_field::clinic_grouping)),
                                         std::string(rsa_text(rsa, computed_grouping))});
}

void ReportCollector::keep_error_stay(const Counted& c) {
  ++data_.error_stays_total;
  if (data_.error_stays.size() >= detail_cap) return;
  const StayExplanation& stay = c.stay;
  ErrorStay entry;
  entry.rss = stay.rss_number;
  entry.first_line = stay.first_line;
  entry.last_line = stay.last_line;
  entry.outcome = outcome_words(stay);
  if (stay.reached_pipeline) entry.return_code = two_digits(stay.return_code);
  const ErrorFacts* decides = deciding_error(stay);
  if (decides != nullptr) {
    entry.error = error_name(*decides) + " : " + explain::error_label(*decides);
    if (decides->kind == ErrorKind::rum) entry.unit = std::string(unit_of_rum(c.pending, decides->rum));
    std::tie(entry.field, entry.value) = judged_text(stay, *decides, FieldStyle::page);
  } else if (stay.outcome == Outcome::c05) {
    // Rejected before any control: the line whose length does not match tells why.
    for (const explain::LineFacts& line : stay.lines) {
      if (line.length == line.expected_length) continue;
      std::tie(entry.field, entry.value) = line_length_words(line);
      break;
    }
  }
  if (entry.unit.empty()) {
    // -1 means that no main RUM is known, and the first RUM's unit stands in. A rejection has no
    // lines, so its unit stays empty.
    const int main = main_rum_of(stay);
    entry.unit = std::string(unit_of_rum(c.pending, main >= 0 ? main : 0));
  }
  entry.explanation = explanation_text(stay, names_ ? &*names_ : nullptr);
  data_.error_stays.push_back(std::move(entry));
}

void ReportCollector::write_stay_row(const Counted& c) {
  const StayExplanation& stay = c.stay;
  const std::string& rsa = c.rsa;
  CsvWriter& csv = stays_csv_;
  const bool has_rsa = !rsa.empty();
  // Without an RSA record the cell is written empty, not skipped, so that the columns stay under
  // their headers.
  const auto rsa_column = [&](RumField field) {
    csv.input_field(has_rsa ? trimmed(rsa_text(rsa, field)) : std::string_view());
  };
  const auto rsa_count = [&](RumField field) {
    optional_number(csv, has_rsa ? rsa_number(rsa, field) : std::nullopt);
  };
  csv.input_field(stay.rss_number);
  csv.field(stay.first_line);
  csv.field(stay.last_line);
  csv.field(explain::outcome_name(stay.outcome));
  // The record written to the output file comes first; a stay that reached the pipeline without
  // one shows the computed values, and one that did not gets three empty cells.
  if (has_rsa) {
    rsa_column(rsa_field::cmd);
    rsa_column(rsa_field::ghm);
    rsa_column(rsa_field::return_code);
  } else if (stay.reached_pipeline) {
    csv.input_field(stay.result.cmd.data());
    csv.input_field(stay.result.ghm.data());
    csv.field(two_digits(stay.return_code));
  } else {
    for (int k = 0; k < 3; ++k) csv.field("");
  }
  rsa_column(clinic_cmd);
  rsa_column(clinic_ghm);
  rsa_column(clinic_return_code);
  rsa_count(rsa_field::rum_count);
  const int main = main_rum_of(stay);
  optional_number(csv, main >= 0 ? std::optional<long>(stay.first_line + main) : std::nullopt);
  csv.input_field(main >= 0 ? unit_of_rum(c.pending, main) : std::string_view());
  const std::vector<LineInfo>& lines = c.pending.lines;
  // The stay's entry is that of its first RUM and its exit that of its last; both are empty for a
  // rejection.
  const std::string_view entry =
      lines.empty() ? std::string_view() : std::string_view(lines.front().entry_date.data(), 8);
  const std::string_view exit =
      lines.empty() ? std::string_view() : std::string_view(lines.back().exit_date.data(), 8);
  std::array<char, 10> date{};
  if (options_.rsa_fields_only) {
    csv.input_field(iso_month(exit, date));
  } else {
    // Both calls may fill the same array: the first date is already in the writer's buffer when
    // the second overwrites it.
    csv.input_field(iso_date(entry, date));
    csv.input_field(iso_date(exit, date));
  }
  const std::optional<long> days = has_rsa ? rsa_length_of_stay(rsa) : std::nullopt;
  optional_number(csv, days);
  rsa_count(rsa_field::age_years);
  rsa_count(rsa_field::age_days);
  rsa_column(rsa_field::sex);
  rsa_column(rsa_field::entry_mode);
  rsa_column(rsa_field::exit_mode);
  rsa_column(rsa_field::main_diagnosis);
  rsa_column(rsa_field::related_diagnosis);
  rsa_count(rsa_field::das_count);
  rsa_count(rsa_field::procedure_count);
  const ErrorFacts* decides = deciding_error(stay);
  csv.field(decides != nullptr ? error_name(*decides) : std::string());
  std::string codes;
  // Codes keep the order of the errors and are repeated when an error is, as in "10 24 10".
  for (const ErrorFacts& error : stay.errors) {
    if (error.kind != ErrorKind::rum) continue;
    if (!codes.empty()) codes += ' ';
    codes += std::to_string(error.code);
  }
  csv.field(codes);
  csv.end_row();
}

void ReportCollector::write_error_rows(const Counted& c) {
  const StayExplanation& stay = c.stay;
  for (const ErrorFacts& error : stay.errors) {
    CsvWriter& csv = errors_csv_;
    const bool rum = error.kind == ErrorKind::rum;
    csv.input_field(stay.rss_number);
    optional_number(csv, rum ? std::optional<long>(stay.first_line + error.rum) : std::nullopt);
    optional_number(csv, rum ? std::optional<long>(error.rum) : std::nullopt);
    csv.field(explain::kind_name(error.kind));
    csv.field(error.code);
    const auto [field, value] = judged_text(stay, error, FieldStyle::csv);
    csv.field(field);
    // The value may hold bytes of the stay, so it goes through the Latin-1 conversion and, in the
    // spreadsheet variant, the formula guard.
    csv.input_field(value);
    // The controls' own label of a `rum` code, without a copy: most rows are of that kind.
    const char* rum_label = rum ? rum_error_label(error.code) : nullptr;
    if (rum_label != nullptr) {
      csv.input_field(rum_label);
    } else {
      csv.input_field(explain::error_label(error));
    }
    csv.field(error.decides ? "1" : "0");
    csv.input_field(rum ? unit_of_rum(c.pending, error.rum) : std::string_view());
    csv.end_row();
  }
}

std::string_view ReportCollector::unit_of_rum(const Pending& pending, int rum) {
  // A RUM without a line gives an empty view. Otherwise the view points into the slot, so it holds
  // only until the slot is used again.
  if (rum < 0 || static_cast<std::size_t>(rum) >= pending.lines.size()) return {};
  const std::array<char, 4>& unit = pending.lines[static_cast<std::size_t>(rum)].unit;
  return std::string_view(unit.data(), unit.size());
}

// The stay's main RUM in line order: the main RUM of the merged run it stands for, or -1 when
// the stay stopped before the main unit choice.
int ReportCollector::main_rum_of(const StayExplanation& stay) {
  if (!stay.main_rum) return -1;
  const explain::MainRumFacts& main = *stay.main_rum;
  for (const explain::RumChoiceFacts& candidate : main.candidates) {
    // The choice names a position among the merged RUMs. The candidate at that position gives its
    // first RUM, and the merge that begins there gives the RUM that stands for the run: with RUMs
    // 1 and 2 merged around RUM 2, the candidate whose first RUM is 1 gives 2. Without such a
    // merge, the candidate's first RUM is the answer.
    if (candidate.position != main.position) continue;
    for (const explain::MergeFacts& merge : stay.merges) {
      if (merge.first_rum == candidate.first_rum) return merge.main_rum;
    }
    return candidate.first_rum;
  }
  return -1;
}

bool ReportCollector::finish(std::string& problem) {
  // Entries still queued are settled now, and one whose record is missing becomes a problem. The
  // result needs no test, as pump leaves its reason in problem_.
  if (problem_.empty()) pump(true);
  // Closing comes first in the condition so that it is tried even after an earlier problem, whose
  // message is then kept.
  if (csv_ && (!stays_csv_.close() || !errors_csv_.close()) && problem_.empty()) {
    problem_ = "the CSV files could not be written";
  }
  problem = problem_;
  return problem_.empty();
}

}  // namespace talven::report
