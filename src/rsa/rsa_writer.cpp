#include "rsa/rsa_writer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "base/decimal.h"
#include "base/number_text.h"
#include "controls/dates.h"
#include "stay/rum_format.h"
#include "stay/workspace_fill.h"

namespace talven {
namespace {

constexpr std::size_t diagnosis_width = 6;
constexpr std::size_t procedure_width = 4;
constexpr std::size_t das_start = 121;
constexpr int max_diagnosis_count = 100;  // DP, DR and 98 DAS
constexpr int max_procedures_written = 99;
constexpr std::size_t max_record_size = das_start +
                                        diagnosis_width * (max_diagnosis_count - 2) +
                                        procedure_width * max_procedures_written;

constexpr std::string_view kept_procedure_codes[] = {"N121", "N122", "N123",
                                                     "N163", "N164", "N185"};

constexpr RumRecord blank_rum() {
  RumRecord rum;
  rum.text.fill(' ');
  return rum;
}

constexpr RumRecord blank_record = blank_rum();

// Storage reused from stay to stay: the record being built, and the conversion of a line and the
// RUM records of a stay whose workspace was never filled. The record is reserved once, at the
// largest size a record can have.
struct WriterBuffers {
  std::string record;
  ConvertedRum converted;
  std::array<RumRecord, max_rums> rums;
};

WriterBuffers& writer_buffers() {
  static WriterBuffers buffers;
  return buffers;
}

// The RUM that the record is written from, with the stay's RUM count n.
struct RecordRums {
  std::span<const RumRecord> rums;

  const RumRecord& first() const { return rums.empty() ? blank_record : rums.front(); }
  const RumRecord& last() const { return rums.empty() ? blank_record : rums.back(); }
};

enum class Storage { available, exhausted };

// The RUM records of a stay whose workspace was never filled, converted from its lines. A line
// that the conversion cannot take (no known version, a length or a count that does not match
// its version) gives a blank record rather than being read outside its fields.
Storage convert_stay_lines(const StayLines& lines, RecordRums& out,
                           std::array<RumRecord, max_rums>& records, ConvertedRum& buffer) {
  int count = std::clamp(lines.count, 0, max_rums);
  for (int i = 0; i < count; ++i) {
    RumRecord& rum = records[static_cast<std::size_t>(i)];
    rum = blank_record;
    std::string_view line = lines.slots[static_cast<std::size_t>(i)].text;
    RumVersion version = recognise_rum_version(line);
    if (version == RumVersion::none) continue;
    if (rum_das_count(line, version) < 0 || rum_procedure_count(line, version) < 0 ||
        rum_ignored_count(line, version) < 0 ||
        expected_rum_length(line, version) != static_cast<long>(line.size())) {
      continue;
    }
    ConversionStatus status = convert_rum_line(line, buffer);
    if (status == ConversionStatus::out_of_memory) return Storage::exhausted;
    if (status != ConversionStatus::converted) continue;
    std::size_t take = std::min(buffer.size(), rum_record_size);
    std::memcpy(rum.text.data(), buffer.data(), take);
  }
  out.rums = std::span<const RumRecord>(records.data(), static_cast<std::size_t>(count));
  return Storage::available;
}

void put(std::string& record, std::size_t pos, std::string_view text) {
  std::memcpy(record.data() + pos, text.data(), text.size());
}

void put(std::string& record, std::size_t pos, char c) { record[pos] = c; }

// "%0<width>d" of the value, of which the field takes the first `width` characters: 1234 in a
// 3-character field is "123", -5 is "-05".
void put_number(std::string& record, std::size_t pos, std::size_t width, long value) {
  char* out = record.data() + pos;
  long rest = value;
  for (std::size_t k = width; k-- > 0; rest /= 10) out[k] = static_cast<char>('0' + rest % 10);
  if (value >= 0 && rest == 0) return;  // the value fits the field: its zero-padded digits
  // A negative value, or one wider than the field: the first characters of its whole text.
  const ZeroPadded number = zero_padded(value, width);
  std::memcpy(out, number.text.data(), std::min(width, number.length));
}

// A NUL-terminated text of the grouping result, copied up to its terminator; the characters
// that it lacks are blanks (a classification version that no stay has set is two blanks).
template <std::size_t N>
void put_text(std::string& record, std::size_t pos, const std::array<char, N>& text,
              std::size_t width) {
  bool ended = false;
  for (std::size_t k = 0; k < width; ++k) {
    if (k >= N || text[k] == '\0') ended = true;
    record[pos + k] = ended ? ' ' : text[k];
  }
}

bool is_kept_procedure(const ProcedureCode& code) {
  std::string_view text(code.data(), code.size());
  return std::find(std::begin(kept_procedure_codes), std::end(kept_procedure_codes), text) !=
         std::end(kept_procedure_codes);
}

// A "C" followed by three characters that read as a number below 97, or from 500 to 514.
bool is_c_range_procedure(const ProcedureCode& code) {
  if (code[0] != 'C') return false;
  long number = read_decimal(std::string_view(code.data() + 1, 3));
  return number < 97 || (number >= 500 && number <= 514);
}

// True when "Z7580" occurs anywhere in the first `slots` diagnosis slots taken as one text, a
// match running across two slots included.
bool mentions_z7580(const std::vector<DiagnosisCode>& codes, std::size_t slots) {
  constexpr std::string_view needle = "Z7580";
  const std::size_t count = std::min(slots, codes.size());
  const std::size_t length = count * diagnosis_width;
  auto at = [&codes](std::size_t p) { return codes[p / diagnosis_width][p % diagnosis_width]; };
  for (std::size_t slot = 0; slot < count; ++slot) {
    for (std::size_t j = 0; j < diagnosis_width; ++j) {
      if (codes[slot][j] != needle[0]) continue;  // a match starts with its first character
      const std::size_t start = slot * diagnosis_width + j;
      if (start + needle.size() > length) return false;
      std::size_t k = 1;
      while (k < needle.size() && at(start + k) == needle[k]) ++k;
      if (k == needle.size()) return true;
    }
  }
  return false;
}

char stay_type_flag(std::span<const RumRecord> rums, bool z7580) {
  if (rums.empty()) return z7580 ? 'A' : ' ';
  char flag = ' ';
  if (rums.back().exit_mode() == '0' && rums.front().entry_mode() == '0') flag = 'B';
  for (std::size_t i = 0; i + 1 < rums.size(); ++i) {
    if (rums[i].exit_mode() == '0' && rums[i + 1].entry_mode() == '0') flag = 'A';
  }
  if (z7580) flag = 'A';
  return flag;
}

// Total length of stay, 16-bit. After the main unit choice it is the sum of the per-RUM lengths
// that the choice computed; a stay that never reached it gets the day counts of its RUM as they
// stand.
int16_t total_length_of_stay(const StayWorkspace& workspace, std::span<const RumRecord> rums,
                             bool main_unit_chosen) {
  int16_t total = 0;
  for (std::size_t i = 0; i < rums.size(); ++i) {
    int16_t length = main_unit_chosen ? workspace.rum_length_of_stay[i]
                                      : days_between(rums[i].entry_date(), rums[i].exit_date());
    total = wrap16(static_cast<long>(total) + length);
  }
  return total;
}

int16_t greatest_rum_score(std::span<const RumRecord> rums) {
  int16_t best = 0;
  for (const RumRecord& rum : rums) {
    int16_t score = wrap16(read_decimal(rum.rum_score()));
    if (score > best) best = score;
  }
  return best;
}

const DiagnosisCode* diagnosis_of_entry(const StayWorkspace& workspace, int entry) {
  const DiagnosisList& list = workspace.diagnosis_list;
  if (entry < 0 || entry >= list.count || static_cast<std::size_t>(entry) >= list.entries.size()) {
    return nullptr;
  }
  int16_t slot = list.entries[static_cast<std::size_t>(entry)];
  if (slot < 0 || static_cast<std::size_t>(slot) >= workspace.diagnosis_codes.size()) return nullptr;
  return &workspace.diagnosis_codes[static_cast<std::size_t>(slot)];
}

void put_diagnosis(std::string& record, std::size_t pos, const DiagnosisCode* code) {
  if (code != nullptr) {
    put(record, pos, std::string_view(code->data(), code->size()));
  } else {
    put(record, pos, std::string_view("      "));
  }
}

// Appends the stay's procedure codes after the DAS: every kept and every C-range code at each of
// its slots, every other code at the slots that the ProcedureList names. Gives the number of
// C-range codes met; at most 99 codes are written, and `written` receives their number.
int append_procedures(std::string& record, const StayWorkspace& workspace, int& written) {
  const ProcedureList& list = workspace.procedure_list;
  const int list_count =
      std::min<int>({list.count, max_procedures_written, static_cast<int>(list.entries.size())});
  const int slots = std::clamp<int>(workspace.procedure_total, 0,
                                    static_cast<int>(workspace.procedure_codes.size()));
  int c_range = 0;
  int appended = 0;
  int k = 0;
  auto append = [&](const ProcedureCode& code) {
    if (appended < max_procedures_written) record.append(code.data(), code.size());
    ++appended;
  };
  for (int i = 0; i < slots; ++i) {
    const ProcedureCode& code = workspace.procedure_codes[static_cast<std::size_t>(i)];
    bool taken = false;
    if (is_kept_procedure(code)) {
      append(code);
      taken = true;
    } else if (is_c_range_procedure(code)) {
      append(code);
      ++c_range;
      taken = true;
    }
    if (k < list_count && list.entries[static_cast<std::size_t>(k)] == i) {
      if (!taken) append(code);
      ++k;
    }
  }
  written = std::min(appended, max_procedures_written);
  return c_range;
}

void build_record(std::string& record, const StayLines& lines, const StayWorkspace& workspace,
                  const GroupingResult& result, const GeographicTable* geographic,
                  const ClinicGroupingOfStay& clinic, const RecordRums& stay, int n) {
  const bool loaded = workspace.stay_loaded;
  const RumRecord& first = stay.first();
  const RumRecord& last = stay.last();

  record.assign(das_start, ' ');
  put(record, 0, first.rss_number());
  put(record, 7, first.finess());
  put(record, 16, "205");
  put(record, 19, "XXXXXXXXXX");
  put(record, 29, first.format_version());
  put(record, 32, "056");
  if (lines.count > 0) {
    const ClinicGrouping& grouping = lines.slots[0].clinic_grouping;
    put(record, 35, std::string_view(grouping.data(), 2));
  }
  put(record, 37, std::string_view(clinic.cmd.data(), clinic.cmd.size()));
  put(record, 39, std::string_view(clinic.ghm.data(), clinic.ghm.size()));
  put(record, 42, std::string_view(clinic.return_code.data(), clinic.return_code.size()));
  put_text(record, 44, result.version, 2);
  put_text(record, 46, result.cmd, 2);
  put_text(record, 48, result.ghm, 3);
  put_text(record, 51, result.return_code, 2);
  put_number(record, 53, 2, n);

  const int16_t age_years = loaded ? workspace.age_years : 0;
  const int16_t age_days = loaded ? workspace.age_days : 0;
  if (age_days == 0) {
    put_number(record, 55, 3, age_years);
  } else {
    put_number(record, 58, 3, age_days);
  }

  put(record, 61, first.sex());
  put(record, 62, first.entry_mode());
  put(record, 63, first.provenance());
  put(record, 64, last.exit_date().substr(2, 2));
  put(record, 66, last.exit_date().substr(4, 4));
  put(record, 70, last.exit_mode());
  put(record, 71, last.destination());

  // The diagnosis list as the grouping (or the run) left it; a stay whose lists were never put
  // in place has a blank DP and DR and no DAS.
  const int d = loaded ? std::max<int>(workspace.diagnosis_list.count, 0) : 0;
  const bool z7580 = loaded && mentions_z7580(workspace.diagnosis_codes, static_cast<std::size_t>(d));
  put(record, 72, stay_type_flag(stay.rums, z7580));

  const int16_t total = total_length_of_stay(workspace, stay.rums, loaded && workspace.main_unit_chosen);
  const bool ghm_680 = result.ghm[0] == '6' && result.ghm[1] == '8' && result.ghm[2] == '0';
  put_number(record, ghm_680 ? 80 : 77, 3, total);

  std::array<char, 5> geo = (geographic != nullptr && geographic->is_open())
                                ? geographic_code(*geographic, first.postcode())
                                : fallback_geographic_code(first.postcode());
  put(record, 83, std::string_view(geo.data(), geo.size()));
  put(record, 88, first.weight());
  put(record, 92, first.seance_count());
  put_number(record, 94, 3, greatest_rum_score(stay.rums));

  put_diagnosis(record, 105, loaded ? diagnosis_of_entry(workspace, 0) : nullptr);
  put_diagnosis(record, 111, loaded ? diagnosis_of_entry(workspace, 1) : nullptr);
  const int das = std::clamp(std::min(d, max_diagnosis_count) - 2, 0, max_diagnosis_count - 2);
  put_number(record, 117, 2, das);
  for (int entry = 2; entry < das + 2; ++entry) {
    const DiagnosisCode* code = diagnosis_of_entry(workspace, entry);
    if (code != nullptr) {
      record.append(code->data(), code->size());
    } else {
      record.append(diagnosis_width, ' ');
    }
  }

  int written = 0;
  const int c_range = loaded ? append_procedures(record, workspace, written) : 0;
  put_number(record, 73, 2, c_range);
  put_number(record, 75, 2, c_range);
  put_number(record, 119, 2, written);
}

}  // namespace

int write_rsa(const StayLines& lines, StayWorkspace& workspace, const GroupingResult& result,
              const GeographicTable* geographic, RunCounters& counters, RsaOutputs outputs) {
  WriterBuffers& buffers = writer_buffers();
  RecordRums stay;
  bool storage = true;
  try {
    buffers.record.reserve(max_record_size + 1);  // and its line end
    if (workspace.stay_loaded) {
      int n = std::clamp<int>(workspace.rum_count, 0, max_rums);
      stay.rums = std::span<const RumRecord>(workspace.rums.data(), static_cast<std::size_t>(n));
    } else {
      storage = convert_stay_lines(lines, stay, buffers.rums, buffers.converted) == Storage::available;
    }
  } catch (const std::bad_alloc&) {
    storage = false;
  }
  if (!storage) {
    outputs.errors.write("Pb d'allocation de m\351moire n\260 15\n");
    outputs.errors.flush();
    release_stay_arrays(workspace);
    return 99;
  }

  const int n = static_cast<int>(stay.rums.size());
  ClinicGroupingOfStay clinic = clinic_grouping_of_stay(lines, n, counters);
  build_record(buffers.record, lines, workspace, result, geographic, clinic, stay, n);

  buffers.record.push_back('\n');
  outputs.output.write(buffers.record);
  outputs.output.flush();

  compare_grouping(clinic, result, n, stay.first().rss_number(), counters, outputs.differences);
  release_stay_arrays(workspace);
  return 0;
}

}  // namespace talven
