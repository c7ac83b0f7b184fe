#pragma once
// The clinic's grouping of a stay, taken from its lines, and its comparison with the computed
// grouping: the comparison counters and the entries of diffghm.rsa.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "grouping/grouping_result.h"
#include "platform/text_output.h"
#include "rsa/run_counters.h"
#include "stay/stay_lines.h"

namespace talven {

// The clinic's grouping of a stay: CMD, GHM and return code of its first line, each replaced by
// "ZZ", "ZZZ" or "ZZ" when lines 0 to n - 1 disagree on it.
struct ClinicGroupingOfStay {
  std::array<char, 2> cmd{' ', ' '};
  std::array<char, 3> ghm{' ', ' ', ' '};
  std::array<char, 2> return_code{' ', ' '};
};
// The three fields lie end to end, as they do in a line's clinic grouping: they are copied and
// compared as one run of seven characters.
static_assert(sizeof(ClinicGroupingOfStay) == 7, "the clinic's fields lie end to end");
inline constexpr ClinicGroupingOfStay no_clinic_grouping{};  // all blank

// Puts the stay's clinic grouping in `clinic`, which the caller keeps for the record and the
// comparison (filled in place rather than returned, so that it is not copied on the way).
// Defined here, as it is taken once per stay on the way to the record. Only the lines that
// stand for RUM of the stay as grouping left it are compared: after a unit merge the last lines
// of the stay are not looked at. A line whose CMD, GHM and return code all equal the first
// line's, as nearly every one does, is passed over in one comparison.
inline void clinic_grouping_of_stay(const StayLines& lines, int n, RunCounters& counters,
                                    ClinicGroupingOfStay& clinic) {
  if (lines.count <= 0) {
    clinic = no_clinic_grouping;
    return;
  }
  const ClinicGrouping& first = lines.slots[0].clinic_grouping;
  static_assert(std::tuple_size_v<ClinicGrouping> == 2 + sizeof(ClinicGroupingOfStay));
  std::memcpy(&clinic, first.data() + 2, sizeof clinic);

  const int last = std::min({n, lines.count, max_rums});
  bool cmd_differs = false;
  bool ghm_differs = false;
  bool return_code_differs = false;
  for (int i = 1; i < last; ++i) {
    const ClinicGrouping& line = lines.slots[static_cast<std::size_t>(i)].clinic_grouping;
    if (std::equal(line.begin() + 2, line.end(), first.begin() + 2)) continue;
    cmd_differs |= !std::equal(line.begin() + 2, line.begin() + 4, first.begin() + 2);
    ghm_differs |= !std::equal(line.begin() + 4, line.begin() + 7, first.begin() + 4);
    return_code_differs |= !std::equal(line.begin() + 7, line.begin() + 9, first.begin() + 7);
  }
  if (cmd_differs) clinic.cmd.fill('Z');
  if (ghm_differs) {
    clinic.ghm.fill('Z');
    add_to_counter(counters.inconsistent_rum, n);
    add_to_counter(counters.inconsistent_stays, 1);
  }
  if (return_code_differs) clinic.return_code.fill('Z');
}

// What the caller knows of the bytes that the difference entry prints: nothing, or that none is
// a line end (the RSA record, which carries all of them, was found to hold none), so that the
// entry need not look for one again.
enum class EntryFields { unchecked, without_line_end };

// Writes the stay's difference entry (three lines) to diffghm.rsa.
void write_difference_entry(const ClinicGroupingOfStay& clinic, const GroupingResult& computed,
                            std::string_view rss_number, TextOutput& differences,
                            EntryFields fields = EntryFields::unchecked);

namespace comparison_detail {

template <std::size_t N>
bool same(const std::array<char, N>& a, const char* b) {
  for (std::size_t k = 0; k < N; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

}  // namespace comparison_detail

// Counts the comparison of the clinic's grouping with the computed one and lists a stay whose
// GHM differs in diffghm.rsa; defined here, as it runs once per stay after the record.
inline void compare_grouping(const ClinicGroupingOfStay& clinic, const GroupingResult& computed,
                             int n, std::string_view rss_number, RunCounters& counters,
                             TextOutput& differences,
                             EntryFields fields = EntryFields::unchecked) {
  using comparison_detail::same;
  const bool computed_cm90 = computed.cmd[0] == '9' && computed.cmd[1] == '0';

  if (same(clinic.ghm, computed.ghm.data())) {
    add_to_counter(counters.identical_rum, n);
    add_to_counter(counters.identical_stays, 1);
    if (computed_cm90) {
      add_to_counter(counters.identical_cm90_rum, n);
      add_to_counter(counters.identical_cm90_stays, 1);
      if (!same(clinic.return_code, computed.return_code.data())) {
        add_to_counter(counters.diff_return_code, 1);
      }
    }
    return;
  }

  const bool clinic_cm90 = same(clinic.cmd, "90");
  if (!clinic_cm90) {
    add_to_counter(computed_cm90 ? counters.diff_ghm_cm90 : counters.diff_ghm_ghm, 1);
  } else {
    add_to_counter(computed_cm90 ? counters.diff_cm90_cm90 : counters.diff_cm90_ghm, 1);
  }

  // A stay of A lines carries no clinic grouping: it is counted but not listed.
  if (std::memcmp(&clinic, &no_clinic_grouping, sizeof clinic) == 0) return;

  write_difference_entry(clinic, computed, rss_number, differences, fields);
}

}  // namespace talven
