#include <algorithm>
#include <cstdint>

#include "base/fixed_text.h"
#include "rsa/rsa_writer.h"

namespace talven {
namespace {

// The counters are 32-bit and only grow; adding through unsigned arithmetic keeps a counter that
// reaches the top of its range well defined (it wraps as the original's counters did).
void add(int32_t& counter, int value) {
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(value));
}

template <std::size_t N>
bool same(const std::array<char, N>& a, const char* b) {
  for (std::size_t k = 0; k < N; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

template <std::size_t N>
bool is_blank(const std::array<char, N>& a) {
  return std::all_of(a.begin(), a.end(), [](char c) { return c == ' '; });
}

template <std::size_t N>
void fill(std::array<char, N>& a, char c) {
  a.fill(c);
}

}  // namespace

ClinicGroupingOfStay clinic_grouping_of_stay(const StayLines& lines, int n, RunCounters& counters) {
  ClinicGroupingOfStay clinic;
  if (lines.count <= 0) return clinic;
  const ClinicGrouping& first = lines.slots[0].clinic_grouping;
  std::copy_n(first.begin() + 2, 2, clinic.cmd.begin());
  std::copy_n(first.begin() + 4, 3, clinic.ghm.begin());
  std::copy_n(first.begin() + 7, 2, clinic.return_code.begin());

  // Only the lines that stand for RUM of the stay as grouping left it are compared: after a unit
  // merge the last lines of the stay are not looked at.
  int last = std::min({n, lines.count, max_rums});
  bool cmd_differs = false;
  bool ghm_differs = false;
  bool return_code_differs = false;
  for (int i = 1; i < last; ++i) {
    const ClinicGrouping& line = lines.slots[static_cast<std::size_t>(i)].clinic_grouping;
    cmd_differs |= !std::equal(line.begin() + 2, line.begin() + 4, first.begin() + 2);
    ghm_differs |= !std::equal(line.begin() + 4, line.begin() + 7, first.begin() + 4);
    return_code_differs |= !std::equal(line.begin() + 7, line.begin() + 9, first.begin() + 7);
  }
  if (cmd_differs) fill(clinic.cmd, 'Z');
  if (ghm_differs) {
    fill(clinic.ghm, 'Z');
    add(counters.inconsistent_rum, n);
    add(counters.inconsistent_stays, 1);
  }
  if (return_code_differs) fill(clinic.return_code, 'Z');
  return clinic;
}

void compare_grouping(const ClinicGroupingOfStay& clinic, const GroupingResult& computed, int n,
                      std::string_view rss_number, RunCounters& counters,
                      TextOutput& differences) {
  const bool computed_cm90 = computed.cmd[0] == '9' && computed.cmd[1] == '0';

  if (same(clinic.ghm, computed.ghm.data())) {
    add(counters.identical_rum, n);
    add(counters.identical_stays, 1);
    if (computed_cm90) {
      add(counters.identical_cm90_rum, n);
      add(counters.identical_cm90_stays, 1);
      if (!same(clinic.return_code, computed.return_code.data())) add(counters.diff_return_code, 1);
    }
    return;
  }

  const bool clinic_cm90 = same(clinic.cmd, "90");
  if (!clinic_cm90) {
    add(computed_cm90 ? counters.diff_ghm_cm90 : counters.diff_ghm_ghm, 1);
  } else {
    add(computed_cm90 ? counters.diff_cm90_cm90 : counters.diff_cm90_ghm, 1);
  }

  // A stay of A lines carries no clinic grouping: it is counted but not listed.
  if (is_blank(clinic.cmd) && is_blank(clinic.ghm) && is_blank(clinic.return_code)) return;

  // The clinic's fields and the RSS number are input bytes and are written as they stand; the
  // RSS number takes 7 characters, right-aligned when shorter.
  std::string_view rss = rss_number.substr(0, std::min<std::size_t>(rss_number.size(), 7));
  FixedText<256> entry;
  entry.append("===================================================");
  entry.append("N\260 de RSS : ");
  for (std::size_t pad = rss.size(); pad < 7; ++pad) entry.append(' ');
  entry.append(rss);
  entry.append(" : \n");
  entry.append("Groupage clinique        : CMD : ");
  entry.append(std::string_view(clinic.cmd.data(), clinic.cmd.size()));
  entry.append(" - GHM : ");
  entry.append(std::string_view(clinic.ghm.data(), clinic.ghm.size()));
  entry.append(" - Code Retour : ");
  entry.append(std::string_view(clinic.return_code.data(), clinic.return_code.size()));
  entry.append("\n");
  entry.append("Groupage TALVEN-KIPLO V1 : CMD : ");
  entry.append_terminated(computed.cmd, 2);
  entry.append(" - GHM : ");
  entry.append_terminated(computed.ghm, 3);
  entry.append(" - Code Retour : ");
  entry.append_terminated(computed.return_code, 2);
  entry.append("\n");
  differences.write(entry.view());
}

}  // namespace talven
