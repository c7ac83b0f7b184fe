/*
 * Turns a compact description of RUMs into the forms the tests compare or feed in: raw input
 * lines, converted records, and a filled StayWorkspace. The line builders and rum_record read the
 * same RumFields, so a line's conversion can be checked against a record built apart from it.
 * StayBuilder collects records, codes and table information through chained calls that act on a
 * current RUM. Nothing reaches a workspace until fill, which lays the collected codes out in flat
 * arrays with start indexes. Tables are not read: a code's information comes from info(),
 * other_codes() or an all-zero default.
 */
#include "support/stay_builder.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

namespace talven::test {
namespace {

// `text` cut or padded with blanks to `width` characters.
std::string fixed(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, std::min(text.size(), width)));
  field.resize(width, ' ');
  return field;
}

// The remainder keeps the text at two characters, so 7 gives "07" and 100 gives "00".
std::string two_digits(std::size_t n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02zu", n % 100);
  return text;
}

// The value always has the field's full width, so a shorter text also erases what the field held
// before.
void write_field(RumRecord& record, RumField field, std::string_view text) {
  const std::string value = fixed(text, field.width);
  std::copy(value.begin(), value.end(), record.field_data(field));
}

std::string trimmed(std::string_view code) {
  const auto end = code.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(code.substr(0, end + 1));
}

// The codes that the first `count` entries of `list` name, trimmed.
template <class Code>
std::vector<std::string> listed_codes(const IndexList& list, const StayArray<Code>& codes) {
  std::vector<std::string> out;
  // Only the first list.count entries are read. Each must be a valid slot number: fill() sets
  // unused entries to -1, which would index far outside the codes.
  for (int k = 0; k < list.count; ++k) {
    const Code& code = codes[static_cast<std::size_t>(list.entries[static_cast<std::size_t>(k)])];
    out.push_back(trimmed(std::string_view(code.data(), code.size())));
  }
  return out;
}

// The information of a code that no table holds: every attribute byte 0.
template <class Info>
Info unknown_info() {
  if constexpr (std::is_same_v<Info, DiagnosisInfo>) {
    return diagnosis_info({});
  } else {
    return procedure_info({});
  }
}

bool is_blank(std::string_view code) { return code.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

// The fixed part adds up to 119 characters, with the counts at 79, 81 and 83, the DP at 85, the DR
// at 93 and the score at 101. A changed width shifts everything after it. The chain starts with a
// std::string, so single characters such as the sex are appended as text and not added as numbers.
std::string a05_line(const RumFields& r) {
  std::string line = fixed(r.finess, 9) + "A05" + fixed(r.rss, 7) + std::string(16, ' ') +
                     fixed(r.birth, 8) + r.sex + fixed(r.unit, 4) + fixed(r.entry, 8) +
                     r.entry_mode + r.provenance + fixed(r.exit, 8) + r.exit_mode +
                     r.destination + fixed(r.postcode, 5) + fixed(r.weight, 4) +
                     fixed(r.seances, 2) + two_digits(r.das.size()) +
                     two_digits(r.ignored.size()) + two_digits(r.procedures.size()) +
                     fixed(r.dp, 8) + fixed(r.dr, 8) + fixed(r.score, 3) + std::string(15, ' ');
  for (const auto& code : r.das) line += fixed(code, 8);
  // Ignored entries stand between the DAS and the procedures and take 8 characters each, like a
  // DAS.
  for (const auto& entry : r.ignored) line += fixed(entry, 8);
  for (const auto& code : r.procedures) line += fixed(code, 4);
  return line;
}

// The fixed part is 101 characters, with the counts at 85 and 87 and the DP at 89. This format has
// no place for r.dr or r.ignored, which are left out; DAS take 6 characters here instead of 8.
std::string a04_line(const RumFields& r) {
  std::string line = fixed(r.finess, 9) + "A04" + fixed(r.rss, 7) + std::string(16, ' ') +
                     fixed(r.birth, 8) + r.sex + fixed(r.unit, 4) + fixed(r.entry, 8) +
                     r.entry_mode + r.provenance + fixed(r.exit, 8) + r.exit_mode +
                     r.destination + ' ' + r.x_flag + fixed(r.postcode, 5) +
                     fixed(r.weight, 4) + fixed(r.seances, 2) + std::string(4, ' ') +
                     two_digits(r.das.size()) + two_digits(r.procedures.size()) +
                     fixed(r.dp, 6) + fixed(r.score, 3) + std::string(3, ' ');
  for (const auto& code : r.das) line += fixed(code, 6);
  for (const auto& code : r.procedures) line += fixed(code, 4);
  return line;
}

// Puts 12 characters before the A line, which keeps its own tag: every offset moves by 12, so an
// A04 count at 85 is found at 97. The A line must reach past its tag at offset 9.
std::string b_line(std::string_view clinic, const std::string& a_line) {
  std::string tag = a_line.substr(9, 3);
  tag[0] = 'B';
  return fixed(clinic, 9) + tag + a_line;
}

std::vector<std::string> chained(std::vector<RumFields> rums) {
  std::vector<std::string> lines;
  for (std::size_t r = 0; r < rums.size(); ++r) {
    RumFields& rum = rums[r];
    // Each RUM starts on the day the one before it ends: 01 to 03 March, then 03 to 05. The day is
    // a zero and one digit, so the dates hold for at most four RUMs, the last running from 07 to
    // 09.
    rum.entry = "0" + std::to_string(1 + 2 * r) + "032020";
    rum.exit = "0" + std::to_string(3 + 2 * r) + "032020";
    if (r > 0) {
      rum.entry_mode = '6';
      rum.provenance = '1';
    }
    // Only the joins between RUMs are overwritten; the first entry and the last exit keep the
    // modes the caller gave.
    if (r + 1 < rums.size()) {
      rum.exit_mode = '6';
      rum.destination = '1';
    }
    lines.push_back(a04_line(rum));
  }
  return lines;
}

// Fields not written stay blank. The x_flag and the DR are written whatever the version, so to
// match a converted line the caller leaves the DR blank for A04 and the flag blank for A05. DAS
// and procedures appear only as counts.
RumRecord rum_record(const RumFields& r, std::string_view version) {
  RumRecord record;
  record.text.fill(' ');
  write_field(record, rum_field::finess, r.finess);
  write_field(record, rum_field::format_version, version);
  write_field(record, rum_field::rss_number, r.rss);
  write_field(record, rum_field::birth_date, r.birth);
  write_field(record, rum_field::sex, std::string(1, r.sex));
  write_field(record, rum_field::unit_number, r.unit);
  write_field(record, rum_field::entry_date, r.entry);
  write_field(record, rum_field::entry_mode, std::string(1, r.entry_mode));
  write_field(record, rum_field::provenance, std::string(1, r.provenance));
  write_field(record, rum_field::exit_date, r.exit);
  write_field(record, rum_field::exit_mode, std::string(1, r.exit_mode));
  write_field(record, rum_field::destination, std::string(1, r.destination));
  write_field(record, rum_field::x_flag, std::string(1, r.x_flag));
  write_field(record, rum_field::postcode, r.postcode);
  write_field(record, rum_field::weight, r.weight);
  write_field(record, rum_field::seance_count, r.seances);
  write_field(record, rum_field::das_count, two_digits(r.das.size()));
  write_field(record, rum_field::procedure_count, two_digits(r.procedures.size()));
  write_field(record, rum_field::main_diagnosis, r.dp);
  write_field(record, rum_field::rum_score, r.score);
  write_field(record, rum_field::related_diagnosis, r.dr);
  return record;
}

DiagnosisInfo diagnosis_info(std::vector<uint8_t> bytes, uint16_t exclusion_column,
                             uint16_t exclusion_row) {
  DiagnosisInfo info;
  // The width is at least 8, so {1, 2} gives width 8 with bytes 2 to 7 at zero. The copy below is
  // unchecked: the bytes must fit the attributes array.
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
  // Sets the top bit after the copy, which would otherwise overwrite it, and keeps the other bits:
  // a first byte of 0x01 becomes 0x81.
  if (classifying) info.attributes[0] |= 0x80;
  return info;
}

DiagnosisCode diagnosis_code(std::string_view code) {
  DiagnosisCode out;
  const std::string text = fixed(code, out.size());
  std::copy(text.begin(), text.end(), out.begin());
  return out;
}

ProcedureCode procedure_code(std::string_view code) {
  ProcedureCode out;
  const std::string text = fixed(code, out.size());
  std::copy(text.begin(), text.end(), out.begin());
  return out;
}

// Adds a default RUM to an empty builder, so a chain may begin directly with dp() or das().
StayBuilder::Rum& StayBuilder::current() {
  if (rums_.empty()) rum();
  return rums_[current_];
}

StayBuilder& StayBuilder::rum(const RumFields& fields) { return rum(rum_record(fields, "A04")); }

StayBuilder& StayBuilder::rum(std::string_view unit) {
  RumFields fields;
  fields.unit = std::string(unit);
  return rum(fields);
}

// The new RUM becomes the current one and starts without codes, whatever counts its record
// carries; das() and procedure() rewrite those counts as they add.
StayBuilder& StayBuilder::rum(const RumRecord& record) {
  Rum r;
  r.record = record;
  rums_.push_back(std::move(r));
  current_ = rums_.size() - 1;
  return *this;
}

StayBuilder& StayBuilder::at(std::size_t r) {
  // An index past the end selects the last RUM. On an empty builder the subtraction wraps to the
  // largest size, and the next current() adds a RUM and resets the index to 0.
  current_ = std::min(r, rums_.size() - 1);
  return *this;
}

StayBuilder& StayBuilder::dates(std::string_view entry, std::string_view exit) {
  write_field(current().record, rum_field::entry_date, entry);
  write_field(current().record, rum_field::exit_date, exit);
  return *this;
}

// Changes the record's text alone: a count set here does not alter the code lists, and the next
// das() or procedure() replaces it.
StayBuilder& StayBuilder::set(RumField field, std::string_view text) {
  write_field(current().record, field, text);
  return *this;
}

StayBuilder& StayBuilder::dp(std::string_view code) { return set(rum_field::main_diagnosis, code); }

StayBuilder& StayBuilder::dr(std::string_view code) {
  return set(rum_field::related_diagnosis, code);
}

StayBuilder& StayBuilder::das(std::string_view code) {
  Rum& r = current();
  r.das.emplace_back(code);
  write_field(r.record, rum_field::das_count, two_digits(r.das.size()));
  return *this;
}

StayBuilder& StayBuilder::procedure(std::string_view code) {
  Rum& r = current();
  r.procedures.emplace_back(code);
  write_field(r.record, rum_field::procedure_count, two_digits(r.procedures.size()));
  return *this;
}

StayBuilder& StayBuilder::info(std::string_view code, DiagnosisInfo info) {
  // The key is padded as fill() pads its codes, so "K35" and "K35   " share one entry; a second
  // call for a code replaces the first.
  diagnoses_[fixed(code, 6)] = info;
  return *this;
}

StayBuilder& StayBuilder::info(std::string_view code, ProcedureInfo info) {
  procedures_[fixed(code, 4)] = info;
  return *this;
}

StayBuilder& StayBuilder::other_codes(DiagnosisInfo diagnosis, ProcedureInfo procedure) {
  other_diagnoses_ = diagnosis;
  other_procedures_ = procedure;
  return *this;
}

// Holds for at most max_rums RUMs, as the start arrays have one slot more than that. Members not
// assigned here, such as stay_loaded and the errors, keep their values.
void StayBuilder::fill(StayWorkspace& w) const {
  w.rum_count = static_cast<int16_t>(rums_.size());
  w.diagnosis_codes.clear();
  w.procedure_codes.clear();
  w.diagnosis_info.clear();
  w.procedure_info.clear();
  // A code and its information: the dictionary's, else the other codes' or, for a blank code,
  // that of a code unknown to the tables.
  const auto add = [](auto& codes, auto& infos, const auto& dictionary, const auto& other,
                      std::string_view code) {
    using Code = typename std::remove_reference_t<decltype(codes)>::value_type;
    using Info = typename std::remove_reference_t<decltype(infos)>::value_type;
    Code slot;
    const std::string key = fixed(code, slot.size());
    std::copy(key.begin(), key.end(), slot.begin());
    codes.push_back(slot);
    const auto found = dictionary.find(key);
    // Pushed together with the code, so both arrays share one index. The dictionary is searched
    // first, so information registered for a blank code wins over the all-zero default.
    infos.push_back(found != dictionary.end() ? found->second
                    : is_blank(key)           ? unknown_info<Info>()
                                              : other);
  };
  const auto add_diagnosis = [&](std::string_view code) {
    add(w.diagnosis_codes, w.diagnosis_info, diagnoses_, other_diagnoses_, code);
  };

  for (std::size_t r = 0; r < rums_.size(); ++r) {
    const Rum& rum = rums_[r];
    w.rums[r] = rum.record;

    // The DP sits at the start index, the DR right after it even when blank, then the DAS. Two
    // RUMs with one and no DAS give starts 0, 3 and 5.
    w.diagnosis_start[r] = static_cast<int16_t>(w.diagnosis_codes.size());
    add_diagnosis(rum.record.main_diagnosis());
    add_diagnosis(rum.record.related_diagnosis());
    for (const auto& code : rum.das) add_diagnosis(code);

    w.procedure_start[r] = static_cast<int16_t>(w.procedure_codes.size());
    for (const auto& code : rum.procedures) {
      add(w.procedure_codes, w.procedure_info, procedures_, other_procedures_, code);
    }
  }
  // The closing entries let the last RUM's range end at start[r + 1] like the others.
  w.diagnosis_start[rums_.size()] = static_cast<int16_t>(w.diagnosis_codes.size());
  w.procedure_start[rums_.size()] = static_cast<int16_t>(w.procedure_codes.size());
  w.procedure_total = static_cast<int16_t>(w.procedure_codes.size());

  // Gives each list one entry per code but a count of 0, so nothing is listed yet and no entry
  // from an earlier stay remains.
  w.diagnosis_list.entries.assign(w.diagnosis_codes.size(), -1);
  w.diagnosis_list.count = 0;
  w.procedure_list.entries.assign(w.procedure_codes.size(), -1);
  w.procedure_list.count = 0;
}

std::vector<std::string> diagnosis_list_codes(const StayWorkspace& w) {
  return listed_codes(w.diagnosis_list, w.diagnosis_codes);
}

std::vector<std::string> procedure_list_codes(const StayWorkspace& w) {
  return listed_codes(w.procedure_list, w.procedure_codes);
}

}  // namespace talven::test
