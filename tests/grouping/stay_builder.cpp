/*
 * Collects RUM in a builder and lays them out in a StayWorkspace, so that list and merge tests
 * need neither lines nor table files. The chained calls only store records and codes; fill()
 * derives the counts, slots and start indexes from them, and looks up each code's table
 * information in the two dictionaries. Since fill() reads the dictionaries at the end, info() may
 * come before or after the RUM that use the code, but has to precede fill(). The list readers at
 * the end turn slot indexes back into text for comparison.
 */
#include "stay_builder.h"

#include <algorithm>

namespace talven::test {
namespace {

std::string padded(std::string_view code, std::size_t width) {
  // Text longer than the width is cut and shorter text is filled with spaces, so the result has
  // exactly the field's width.
  std::string text(code.substr(0, width));
  text.resize(width, ' ');
  return text;
}

void write_field(RumRecord& record, RumField field, std::string_view text) {
  // Writing the padded value clears what the field held before: an empty text blanks it, and a
  // short one leaves no old characters behind.
  const std::string value = padded(text, field.width);
  std::copy(value.begin(), value.end(), record.field_data(field));
}

std::string trimmed(std::string_view code) {
  const auto end = code.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(code.substr(0, end + 1));
}

std::string two_digits(std::size_t n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

DiagnosisInfo diagnosis_info(std::vector<uint8_t> bytes, uint16_t exclusion_column,
                             uint16_t exclusion_row) {
  DiagnosisInfo info;
  // The width grows only beyond 8 bytes: 3 bytes give 8, 10 bytes give 10. The copy below has no
  // bound of its own, so the bytes have to fit into the attributes array.
  info.width = static_cast<uint8_t>(std::max<std::size_t>(bytes.size(), 8));
  info.attributes.fill(0);
  std::copy(bytes.begin(), bytes.end(), info.attributes.begin());
  info.exclusion_column = exclusion_column;
  info.exclusion_row = exclusion_row;
  return info;
}

ProcedureInfo procedure_info(std::vector<uint8_t> bytes, bool classifying) {
  ProcedureInfo info;
  info.width = static_cast<uint8_t>(std::max<std::size_t>(bytes.size(), 20));
  info.attributes.fill(0);
  std::copy(bytes.begin(), bytes.end(), info.attributes.begin());
  // The bit is added to byte 0 after the copy, so the other bits given by the caller stay set.
  if (classifying) info.attributes[0] |= 0x80;
  return info;
}

DiagnosisCode diagnosis_code(std::string_view code) {
  DiagnosisCode out;
  const std::string text = padded(code, out.size());
  std::copy(text.begin(), text.end(), out.begin());
  return out;
}

ProcedureCode procedure_code(std::string_view code) {
  ProcedureCode out;
  const std::string text = padded(code, out.size());
  std::copy(text.begin(), text.end(), out.begin());
  return out;
}

StayBuilder::Rum& StayBuilder::current() {
  // A field call before any rum() starts a default RUM, so there is always one to change. The
  // returned reference holds only until the next rum(), which may move the vector's elements.
  if (rums_.empty()) rum();
  return rums_.back();
}

StayBuilder& StayBuilder::rum(std::string_view unit) {
  Rum r;
  // Every field not written below stays blank, as it would be in a padded line. The diagnoses and
  // counts are left out because fill() writes them.
  r.record.text.fill(' ');
  write_field(r.record, rum_field::finess, "123456789");
  write_field(r.record, rum_field::format_version, "A04");
  write_field(r.record, rum_field::rss_number, "0000001");
  write_field(r.record, rum_field::birth_date, "01011970");
  write_field(r.record, rum_field::sex, "1");
  write_field(r.record, rum_field::unit_number, unit);
  write_field(r.record, rum_field::entry_date, "01032020");
  write_field(r.record, rum_field::entry_mode, "8");
  write_field(r.record, rum_field::exit_date, "05032020");
  write_field(r.record, rum_field::exit_mode, "8");
  write_field(r.record, rum_field::postcode, "75012");
  write_field(r.record, rum_field::seance_count, "00");
  write_field(r.record, rum_field::rum_score, "000");
  rums_.push_back(std::move(r));
  return *this;
}

StayBuilder& StayBuilder::dates(std::string_view entry, std::string_view exit) {
  write_field(current().record, rum_field::entry_date, entry);
  write_field(current().record, rum_field::exit_date, exit);
  return *this;
}

StayBuilder& StayBuilder::set(RumField field, std::string_view text) {
  // A value set here for the DP, the DR or either count does not last: fill() overwrites these
  // four fields from the stored codes.
  write_field(current().record, field, text);
  return *this;
}

StayBuilder& StayBuilder::dp(std::string_view code) {
  current().dp = std::string(code);
  return *this;
}

StayBuilder& StayBuilder::dr(std::string_view code) {
  current().dr = std::string(code);
  return *this;
}

StayBuilder& StayBuilder::das(std::string_view code) {
  current().das.emplace_back(code);
  return *this;
}

StayBuilder& StayBuilder::procedure(std::string_view code) {
  current().procedures.emplace_back(code);
  return *this;
}

StayBuilder& StayBuilder::info(std::string_view code, DiagnosisInfo info) {
  // The key is padded as in fill(), so "A01" and "A01   " are the same entry. A second call for a
  // code replaces the first.
  diagnoses_[padded(code, 6)] = info;
  return *this;
}

StayBuilder& StayBuilder::info(std::string_view code, ProcedureInfo info) {
  procedures_[padded(code, 4)] = info;
  return *this;
}

void StayBuilder::fill(StayWorkspace& w) const {
  w.rum_count = static_cast<int16_t>(rums_.size());
  // The arrays are appended to below, so they are emptied first; a workspace can be filled again
  // without keeping old slots.
  w.diagnosis_codes.clear();
  w.procedure_codes.clear();
  w.diagnosis_info.clear();
  w.procedure_info.clear();
  // A code without an info() entry gets the normal width but no attribute bits, so it neither
  // classifies nor carries any other property.
  DiagnosisInfo unknown_diagnosis;
  unknown_diagnosis.width = 8;
  unknown_diagnosis.attributes.fill(0);
  ProcedureInfo unknown_procedure;
  unknown_procedure.width = 20;
  unknown_procedure.attributes.fill(0);

  auto add_diagnosis = [&](std::string_view code) {
    const std::string key = padded(code, 6);
    w.diagnosis_codes.push_back(diagnosis_code(key));
    const auto found = diagnoses_.find(key);
    w.diagnosis_info.push_back(found != diagnoses_.end() ? found->second : unknown_diagnosis);
  };

  for (std::size_t r = 0; r < rums_.size(); ++r) {
    // Works on a copy, which keeps the builder unchanged and lets it fill several workspaces.
    Rum rum = rums_[r];
    write_field(rum.record, rum_field::main_diagnosis, rum.dp);
    write_field(rum.record, rum_field::related_diagnosis, rum.dr);
    write_field(rum.record, rum_field::das_count, two_digits(rum.das.size()));
    write_field(rum.record, rum_field::procedure_count, two_digits(rum.procedures.size()));
    w.rums[r] = rum.record;

    // A RUM's slots are its DP, its DR and then its DAS. The DR takes a slot even when blank, so
    // the first DAS is always at start + 2.
    w.diagnosis_start[r] = static_cast<int16_t>(w.diagnosis_codes.size());
    add_diagnosis(rum.dp);
    add_diagnosis(rum.dr);
    for (const auto& code : rum.das) add_diagnosis(code);

    w.procedure_start[r] = static_cast<int16_t>(w.procedure_codes.size());
    for (const auto& code : rum.procedures) {
      const std::string key = padded(code, 4);
      w.procedure_codes.push_back(procedure_code(key));
      const auto found = procedures_.find(key);
      w.procedure_info.push_back(found != procedures_.end() ? found->second : unknown_procedure);
    }
  }
  // One more start index closes the last RUM, so the slots of RUM r are those from start[r] up to
  // start[r + 1]. With 2 DAS and then 1, the starts are 0, 4 and 7.
  w.diagnosis_start[rums_.size()] = static_cast<int16_t>(w.diagnosis_codes.size());
  w.procedure_start[rums_.size()] = static_cast<int16_t>(w.procedure_codes.size());
  w.procedure_total = static_cast<int16_t>(w.procedure_codes.size());

  // There is one entry per slot, which is enough even when no code repeats. The value -1 is no
  // slot index and marks entries not yet written; the count of 0 says that none is in use.
  w.diagnosis_list.entries.assign(w.diagnosis_codes.size(), -1);
  w.diagnosis_list.count = 0;
  w.procedure_list.entries.assign(w.procedure_codes.size(), -1);
  w.procedure_list.count = 0;
}

std::vector<std::string> diagnosis_list_codes(const StayWorkspace& w) {
  std::vector<std::string> out;
  // Only entries below the count are read, since those after it may still be -1. Each one read has
  // to be a valid slot index.
  for (int k = 0; k < w.diagnosis_list.count; ++k) {
    const auto& code = w.diagnosis_codes[static_cast<std::size_t>(w.diagnosis_list.entries[static_cast<std::size_t>(k)])];
    out.push_back(trimmed(std::string_view(code.data(), code.size())));
  }
  return out;
}

std::vector<std::string> procedure_list_codes(const StayWorkspace& w) {
  std::vector<std::string> out;
  for (int k = 0; k < w.procedure_list.count; ++k) {
    const auto& code = w.procedure_codes[static_cast<std::size_t>(w.procedure_list.entries[static_cast<std::size_t>(k)])];
    out.push_back(trimmed(std::string_view(code.data(), code.size())));
  }
  return out;
}

}  // namespace talven::test
