#include "rsa/rsa_writer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string>

#include "base/bytes.h"
#include "base/decimal.h"
#include "base/number_text.h"
#include "controls/dates.h"
#include "controls/day_counts.h"
#include "rsa/rsa_record.h"
#include "stay/rum_format.h"
#include "stay/stay_summary.h"

namespace talven {
namespace {

constexpr std::size_t diagnosis_width = rsa_diagnosis_width;
constexpr std::size_t procedure_width = rsa_procedure_width;
constexpr std::size_t das_start = rsa_das_start;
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

// The RUM that the record is written from, with the stay's RUM count n.
struct RecordRums {
  std::span<const RumRecord> rums;

  const RumRecord& first() const { return rums.empty() ? blank_record : rums.front(); }
  const RumRecord& last() const { return rums.empty() ? blank_record : rums.back(); }
};

enum class Storage { available, exhausted };

// The RUM records of a stay whose workspace was never filled, converted from its lines into
// `records`. A line that the conversion cannot take (no known version, a length or a count that
// does not match its version) gives a blank record rather than being read outside its fields.
Storage convert_stay_lines(const StayLines& lines, RecordRums& out,
                           std::array<RumRecord, max_rums>& records) {
  ConvertedRum buffer;
  int count = std::clamp(lines.count, 0, max_rums);
  for (int i = 0; i < count; ++i) {
    RumRecord& rum = records[static_cast<std::size_t>(i)];
    rum = blank_record;
    std::string_view line = lines.slots[static_cast<std::size_t>(i)].text;
    // No known version and a negative count both give -1, which no length equals.
    if (expected_rum_length(line) != static_cast<long>(line.size())) continue;
    ConversionStatus status = convert_rum_line(line, buffer);
    if (status == ConversionStatus::out_of_memory) return Storage::exhausted;
    if (status != ConversionStatus::converted) continue;
    std::size_t take = std::min(buffer.size(), rum_record_size);
    std::memcpy(rum.text.data(), buffer.data(), take);
  }
  out.rums = std::span<const RumRecord>(records.data(), static_cast<std::size_t>(count));
  return Storage::available;
}

// The record is built in one fixed buffer: the fixed part starts as a copy of its constant text
// (blanks, "205", the ten X and "056") and every field is stored at its place.
constexpr std::array<char, das_start> fixed_part_template() {
  std::array<char, das_start> text{};
  for (char& c : text) c = ' ';
  auto place = [&text](std::size_t pos, std::string_view value) {
    for (std::size_t k = 0; k < value.size(); ++k) text[pos + k] = value[k];
  };
  place(rsa_field::constant_205.offset, "205");
  place(rsa_field::anonymised.offset, "XXXXXXXXXX");
  place(rsa_field::constant_056.offset, "056");
  return text;
}

constexpr std::array<char, das_start> fixed_part = fixed_part_template();

using RecordText = std::array<char, max_record_size + 2>;  // and its CR+LF

void put(char* out, std::string_view text) { std::memcpy(out, text.data(), text.size()); }

// "%0<width>d" of the value, of which the field takes the first `width` characters: 1234 in a
// 3-character field is "123", -5 is "-05". The general case, for the values that do not fit:
// out of line, as nearly every value fits.
[[gnu::noinline]] void put_wide_number(char* out, std::size_t width, long value) {
  const ZeroPadded number = zero_padded(value, width);
  std::memcpy(out, number.text.data(), std::min(width, number.length));
}

// "%02d" in a 2-character field; the values that fit, as nearly all do, are written from the
// digit table.
void put_2_digits(char* out, long value) {
  if (value >= 0 && value < 100) {
    put_two_digits(out, static_cast<unsigned>(value));
  } else {
    put_wide_number(out, 2, value);
  }
}

// "%03d" in a 3-character field. A value that fits, as nearly all do, is stored with the blank
// that follows it in the digit table: every 3-character field of the record is followed by a
// blank of the fixed part or by a field that is written after it.
void put_3_digits(char* out, long value) {
  if (value >= 0 && value < 1000) {
    put_three_digits_and_blank(out, static_cast<unsigned>(value));
  } else {
    put_wide_number(out, 3, value);
  }
}

// A NUL-terminated text of the grouping result, copied up to its terminator; the characters
// that it lacks are blanks (a classification version that no stay has set is two blanks). The
// field is copied whole, as a text that fills it (nearly every one) needs; a terminator inside
// it then turns the rest of it into blanks.
template <std::size_t Width, std::size_t N>
void put_text(char* out, const std::array<char, N>& text) {
  static_assert(Width < N, "the text holds its terminator after the field width");
  std::memcpy(out, text.data(), Width);
  for (std::size_t k = 0; k < Width; ++k) {
    if (text[k] == '\0') {
      std::memset(out + k, ' ', Width - k);
      return;
    }
  }
}

// The classification version, CMD, GHM and return code of the grouping result into their fields
// of the record at `record`, side by side, each as put_text writes it. When none of the nine
// characters is a terminator, as in nearly every result, they are copied as they stand: the
// result is read as two words whose other bytes are made nonzero, and a word has a zero byte
// exactly when (w - 0x0101...) & ~w has a high bit set.
void put_result_texts(char* record, const GroupingResult& result) {
  using namespace rsa_field;
  static_assert(cmd.offset == classification_version.offset + 2 && ghm.offset == cmd.offset + 2 &&
                return_code.offset == ghm.offset + 3);
  static_assert(offsetof(GroupingResult, cmd) == 0 && offsetof(GroupingResult, ghm) == 3 &&
                offsetof(GroupingResult, return_code) == 7 &&
                offsetof(GroupingResult, version) == 10 && sizeof(GroupingResult) == 13);
  const char* const bytes = result.cmd.data();
  uint64_t low = 0;   // bytes 0 to 7: CMD, GHM, first character of the return code
  uint64_t high = 0;  // bytes 5 to 12: the rest of the return code and the version
  std::memcpy(&low, bytes, sizeof low);
  std::memcpy(&high, bytes + 5, sizeof high);
  constexpr uint64_t ones = 0x0101010101010101ULL;
  constexpr uint64_t high_bits = 0x8080808080808080ULL;
  // The characters looked at are CMD 0-1, GHM 3-5 and return code 7 in the low word, return code
  // 8 and version 10-11 at places 3, 5 and 6 of the high word; the others are set to 1.
  low |= std::bit_cast<uint64_t>(std::array<unsigned char, 8>{0, 0, 1, 0, 0, 0, 1, 0});
  high |= std::bit_cast<uint64_t>(std::array<unsigned char, 8>{1, 1, 1, 0, 1, 0, 0, 1});
  if (((((low - ones) & ~low) | ((high - ones) & ~high)) & high_bits) == 0) {
    std::memcpy(record + classification_version.offset, result.version.data(), 2);
    std::memcpy(record + cmd.offset, result.cmd.data(), 2);
    // The GHM with its terminator, which goes where the return code is written next.
    std::memcpy(record + ghm.offset, result.ghm.data(), 4);
    std::memcpy(record + return_code.offset, result.return_code.data(), 2);
    return;
  }
  put_text<2>(record + classification_version.offset, result.version);
  put_text<2>(record + cmd.offset, result.cmd);
  put_text<3>(record + ghm.offset, result.ghm);
  put_text<2>(record + return_code.offset, result.return_code);
}

bool is_kept_procedure(const ProcedureCode& code) {
  if (code[0] != 'N') return false;  // every kept code starts with N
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
// match running across two slots included. The slots lie end to end in the array, so their
// characters are searched as one run: the byte view of the slots.
bool mentions_z7580(std::span<const DiagnosisCode> codes, std::size_t slots) {
  static_assert(sizeof(DiagnosisCode) == diagnosis_width, "diagnosis slots lie end to end");
  const std::size_t count = std::min(slots, codes.size());
  if (count == 0) return false;
  const std::span<const std::byte> bytes = std::as_bytes(std::span(codes.data(), count));
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return text.find("Z7580") != std::string_view::npos;
}

// The day count of a RUM as it stands, for a stay that never reached the main unit choice: the
// one the controls left when they counted these dates, else counted here. Kept out of line, as
// few stays need it.
[[gnu::noinline]] int16_t unchosen_day_count(const StayWorkspace& workspace, std::size_t i,
                                             const RumRecord& rum) {
  if (i >= workspace.counted_days.size()) return recounted_days(rum);
  return rum_day_count(workspace.counted_days[i], rum);
}

// The stay type flag before the Z7580 search: B when the last RUM leaves and the first enters
// with mode 0, A when some RUM leaves with mode 0 and the next enters with mode 0, else blank.
char stay_type_flag(std::span<const RumRecord> rums) {
  if (rums.empty()) return ' ';
  char flag = rums.back().exit_mode() == '0' && rums.front().entry_mode() == '0' ? 'B' : ' ';
  for (std::size_t i = 0; i + 1 < rums.size(); ++i) {
    if (rums[i].exit_mode() == '0' && rums[i + 1].entry_mode() == '0') flag = 'A';
  }
  return flag;
}

// The stay's summary: after the main unit choice, the one the pipeline worked out; a stay that
// never reached it gets the day counts of its RUM as they stand.
StaySummary record_summary(const StayWorkspace& workspace, std::span<const RumRecord> rums,
                           bool main_unit_chosen) {
  if (main_unit_chosen) return workspace.summary;
  return summarise_stay(rums, [&workspace](std::size_t i, const RumRecord& rum) {
    return unchosen_day_count(workspace, i, rum);
  });
}

// The diagnosis codes of the list's entries, with the bounds of the list and of the code array
// taken once: an entry beyond the list or naming a slot outside the array gives six blanks.
class ListedDiagnoses {
 public:
  explicit ListedDiagnoses(const StayWorkspace& workspace)
      : entries_(workspace.diagnosis_list.entries.data(),
                 std::min<std::size_t>(
                     static_cast<std::size_t>(std::max<int>(workspace.diagnosis_list.count, 0)),
                     workspace.diagnosis_list.entries.size())),
        codes_(workspace.diagnosis_codes) {}

  // Copies the codes of entries `first` to `end` - 1, six characters each, from `out` on.
  void put(char* out, std::size_t first, std::size_t end) const {
    const std::size_t listed = std::max(first, std::min(end, entries_.size()));
    for (std::size_t entry = first; entry < listed; ++entry, out += diagnosis_width) {
      put_slot(out, entries_[entry]);
    }
    if (listed < end) std::memset(out, ' ', diagnosis_width * (end - listed));
  }

  // Copies the code of entry `entry` alone, as put() does: the DP and the DR, taken without a
  // loop.
  void put_entry(char* out, std::size_t entry) const {
    if (entry < entries_.size()) {
      put_slot(out, entries_[entry]);
    } else {
      std::memset(out, ' ', diagnosis_width);
    }
  }

 private:
  void put_slot(char* out, int16_t entry_slot) const {
    // A negative slot converts to a value beyond any array size.
    const auto slot = static_cast<std::size_t>(entry_slot);
    if (slot < codes_.size()) {
      std::memcpy(out, codes_[slot].data(), diagnosis_width);
    } else {
      std::memset(out, ' ', diagnosis_width);
    }
  }

  std::span<const int16_t> entries_;
  std::span<const DiagnosisCode> codes_;
};

// Writes the stay's procedure codes from `out` on: every kept and every C-range code at each of
// its slots, every other code at the slots that the ProcedureList names. Gives the number of
// C-range codes met; at most 99 codes are written, and `written` receives their number.
int put_procedures(char* out, const StayWorkspace& workspace, int& written) {
  const ProcedureList& list = workspace.procedure_list;
  const int list_count =
      std::min<int>({list.count, max_procedures_written, static_cast<int>(list.entries.size())});
  const int slots = std::clamp<int>(workspace.procedure_total, 0,
                                    static_cast<int>(workspace.procedure_codes.size()));
  // The arrays are read through pointers taken once: the stores into the record cannot move them.
  const int16_t* const listed = list.entries.data();
  const ProcedureCode* const codes = workspace.procedure_codes.data();
  int c_range = 0;
  int appended = 0;
  int k = 0;
  for (int i = 0; i < slots; ++i) {
    const ProcedureCode& code = codes[i];
    bool taken = is_kept_procedure(code);
    if (!taken && is_c_range_procedure(code)) {
      ++c_range;
      taken = true;
    }
    const bool named = k < list_count && listed[k] == i;
    if (named) ++k;
    if (taken || named) {
      if (appended < max_procedures_written) {
        std::memcpy(out + procedure_width * static_cast<std::size_t>(appended), code.data(),
                    procedure_width);
      }
      ++appended;
    }
  }
  written = std::min(appended, max_procedures_written);
  return c_range;
}

// True when a copy of `width` characters to the place of `field` runs past it only into the
// characters from `next_begin` to `next_end`: a field or fields that are written after it, or
// whose value is the blank that the copy writes there.
constexpr bool runs_only_into(RumField field, std::size_t width, std::size_t next_begin,
                              std::size_t next_end) {
  return field.offset + field.width == next_begin && field.offset + width <= next_end;
}
constexpr bool runs_only_into(RumField field, std::size_t width, RumField next) {
  return runs_only_into(field, width, next.offset, next.offset + next.width);
}

// Builds the record in `record`, without its line end; gives its length. Several fields are
// stored in wider copies, each of whole words; what such a copy writes beyond its field is
// written again afterwards, or is the blank its place must hold.
std::size_t build_record(RecordText& record, const StayLines& lines,
                         const StayWorkspace& workspace, const GroupingResult& result,
                         const GeographicTable* geographic, const ClinicGroupingOfStay& clinic,
                         const RecordRums& stay, int n) {
  using namespace rsa_field;
  const bool loaded = workspace.stay_loaded;
  const RumRecord& first = stay.first();
  const RumRecord& last = stay.last();
  char* const out = record.data();

  // The RSS number is copied with the character after it, where the FINESS goes next; the
  // FINESS with the 7 after it (the version and the start of the RSS number in the RUM), where
  // the constant text goes next.
  static_assert(rum_field::finess.offset == 0 && rum_field::rss_number.offset + 8 <= rum_record_size);
  static_assert(runs_only_into(rss_number, 8, finess) &&
                runs_only_into(finess, 16, constant_205.offset, das_start));
  std::memcpy(out + rss_number.offset, first.text.data() + rum_field::rss_number.offset, 8);
  std::memcpy(out + finess.offset, first.text.data(), 16);
  constexpr std::size_t constant_start = constant_205.offset;
  std::memcpy(out + constant_start, fixed_part.data() + constant_start,
              fixed_part.size() - constant_start);
  put(out + format_version.offset, first.format_version());
  if (lines.count > 0) {
    const ClinicGrouping& grouping = lines.slots[0].clinic_grouping;
    put(out + clinic_carried.offset, std::string_view(grouping.data(), clinic_carried.width));
  }
  static_assert(sizeof clinic == clinic_grouping.width);  // CMD, GHM and return code, end to end
  std::memcpy(out + clinic_grouping.offset, &clinic, sizeof clinic);
  put_result_texts(out, result);
  put_2_digits(out + rum_count.offset, n);

  // A 3-digit field is stored with a blank after it (put_3_digits): on the age in days, blank
  // when the years are written; on the sex, written next; on the length of stay of GHM "680",
  // blank when the other is written; on the geographic code, written next; on the filler.
  static_assert(runs_only_into(age_years, 4, age_days) && runs_only_into(age_days, 4, sex) &&
                runs_only_into(length_of_stay, 4, length_of_stay_680) &&
                runs_only_into(length_of_stay_680, 4, rsa_field::geographic) &&
                runs_only_into(best_rum_score, 4, filler));
  const int16_t years = loaded ? workspace.age_years : 0;
  const int16_t days = loaded ? workspace.age_days : 0;
  if (days == 0) {
    put_3_digits(out + age_years.offset, years);
  } else {
    put_3_digits(out + age_days.offset, days);
  }

  out[sex.offset] = first.sex();
  // Entry mode and provenance lie side by side in the RUM as in the record; so do the exit
  // month and year, the exit mode and the destination.
  static_assert(rum_field::provenance.offset == rum_field::entry_mode.offset + 1 &&
                provenance.offset == entry_mode.offset + 1);
  std::memcpy(out + entry_mode.offset, first.text.data() + rum_field::entry_mode.offset, 2);
  static_assert(rum_field::exit_mode.offset == rum_field::exit_date.offset + 8 &&
                rum_field::destination.offset == rum_field::exit_mode.offset + 1 &&
                exit_year.offset == exit_month.offset + 2 && exit_mode.offset == exit_year.offset + 4 &&
                destination.offset == exit_mode.offset + 1);
  std::memcpy(out + exit_month.offset, last.text.data() + rum_field::exit_date.offset + 2, 8);

  // The diagnosis list as the grouping (or the run) left it; a stay whose lists were never put
  // in place has a blank DP and DR and no DAS.
  const int d = loaded ? std::max<int>(workspace.diagnosis_list.count, 0) : 0;
  const bool z7580 = loaded && mentions_z7580(workspace.diagnosis_codes, static_cast<std::size_t>(d));
  const StaySummary summary =
      record_summary(workspace, stay.rums, loaded && workspace.main_unit_chosen);
  out[stay_type.offset] = z7580 ? 'A' : stay_type_flag(stay.rums);

  const bool ghm_680 = result.ghm[0] == '6' && result.ghm[1] == '8' && result.ghm[2] == '0';
  put_3_digits(out + (ghm_680 ? length_of_stay_680 : length_of_stay).offset,
               summary.total_length_of_stay);

  const std::array<char, 5> geo = (geographic != nullptr && geographic->is_open())
                                      ? geographic_code(*geographic, first.postcode())
                                      : fallback_geographic_code(first.postcode());
  static_assert(geo.size() == rsa_field::geographic.width);
  std::memcpy(out + rsa_field::geographic.offset, geo.data(), geo.size());
  // Weight and séances lie side by side in the RUM as in the record; the two characters after
  // them go where the best score is written next.
  static_assert(rum_field::seance_count.offset == rum_field::weight.offset + 4 &&
                rum_field::weight.offset + 8 <= rum_record_size &&
                seance_count.offset == weight.offset + 4 &&
                runs_only_into({weight.offset, 6}, 8, best_rum_score));
  std::memcpy(out + weight.offset, first.text.data() + rum_field::weight.offset, 8);
  put_3_digits(out + best_rum_score.offset, summary.best_rum_score);

  const int das = std::clamp(std::min(d, max_diagnosis_count) - 2, 0, max_diagnosis_count - 2);
  put_2_digits(out + das_count.offset, das);
  std::size_t size = das_start;
  if (loaded) {
    const ListedDiagnoses diagnoses(workspace);
    diagnoses.put_entry(out + main_diagnosis.offset, 0);
    diagnoses.put_entry(out + related_diagnosis.offset, 1);
    diagnoses.put(out + size, 2, static_cast<std::size_t>(das) + 2);
    size += diagnosis_width * static_cast<std::size_t>(das);
  }

  int written = 0;
  const int c_range = loaded ? put_procedures(out + size, workspace, written) : 0;
  size += procedure_width * static_cast<std::size_t>(written);
  put_2_digits(out + c_range_count.offset, c_range);
  put_2_digits(out + c_range_count_again.offset, c_range);
  put_2_digits(out + procedure_count.offset, written);
  return size;
}

// Writes the record of a stay whose RUM records are `stay`, and its difference entry. Gives 0.
int write_record(const StayLines& lines, const StayWorkspace& workspace,
                 const GroupingResult& result, const GeographicTable* geographic,
                 RunCounters& counters, const RsaOutputs& outputs, const RecordRums& stay) {
  const int n = static_cast<int>(stay.rums.size());
  ClinicGroupingOfStay clinic;
  clinic_grouping_of_stay(lines, n, counters, clinic);
  RecordText record;
  std::size_t size = build_record(record, lines, workspace, result, geographic, clinic, stay, n);
  // A record without a line end inside it, as every record of well-formed tables is, goes out
  // with its CR+LF as it stands; one that holds a "\n" (a table's text or an input field can
  // hold any byte) goes through write(), which writes each of them as CR+LF.
  const bool record_line_end = holds_line_end<das_start>(record.data(), size);
  if (!record_line_end) {
    record[size++] = '\r';
    record[size++] = '\n';
    outputs.output.write_through(std::string_view(record.data(), size));
  } else {
    record[size++] = '\n';
    outputs.output.write(std::string_view(record.data(), size));
    outputs.output.flush();
  }

  // The record carries every byte that the difference entry prints: the RSS number (its first
  // seven characters), the clinic's CMD, GHM and return code, and the computed ones up to their
  // terminators. A record without a line end leaves none to look for in the entry.
  compare_grouping(clinic, result, n, stay.first().rss_number(), counters, outputs.differences,
                   record_line_end ? EntryFields::unchecked : EntryFields::without_line_end);
  return 0;
}

// The record of a stay whose workspace was never filled (it failed before the workspace fill),
// from RUM records converted from its lines into storage of its own.
int write_unloaded_stay(const StayLines& lines, const StayWorkspace& workspace,
                        const GroupingResult& result, const GeographicTable* geographic,
                        RunCounters& counters, const RsaOutputs& outputs) {
  std::array<RumRecord, max_rums> records;
  RecordRums stay;
  bool storage = true;
  try {
    storage = convert_stay_lines(lines, stay, records) == Storage::available;
  } catch (const std::bad_alloc&) {
    storage = false;
  }
  if (!storage) {
    outputs.errors.write(record_memory_failure_text);
    outputs.errors.flush();
    return 99;
  }
  return write_record(lines, workspace, result, geographic, counters, outputs, stay);
}

}  // namespace

int write_rsa(const StayLines& lines, const StayWorkspace& workspace, const GroupingResult& result,
              const GeographicTable* geographic, RunCounters& counters, const RsaOutputs& outputs) {
  if (!workspace.stay_loaded) {
    return write_unloaded_stay(lines, workspace, result, geographic, counters, outputs);
  }
  const int n = std::clamp<int>(workspace.rum_count, 0, max_rums);
  const RecordRums stay{
      std::span<const RumRecord>(workspace.rums.data(), static_cast<std::size_t>(n))};
  return write_record(lines, workspace, result, geographic, counters, outputs, stay);
}

}  // namespace talven
