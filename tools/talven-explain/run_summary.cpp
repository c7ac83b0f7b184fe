/*
 * Adds up a run stay by stay and finds the RSS numbers used more than once. add() updates the
 * counters and also stores a compact entry for each stay that was not rejected. duplicates() later
 * sorts those entries so that equal numbers lie side by side.
 */
#include "run_summary.h"

#include <algorithm>

namespace talven::explain {
namespace {

// The first character lands in the highest byte, so keys sort as the text does. Short numbers are
// padded with blanks, and characters after the seventh are ignored.
uint64_t packed_rss(const std::string& rss) {
  uint64_t key = 0;
  for (std::size_t k = 0; k < 7; ++k) {
    key = key << 8 | static_cast<unsigned char>(k < rss.size() ? rss[k] : ' ');
  }
  return key;
}

std::string unpacked_rss(uint64_t key) {
  std::string rss(7, ' ');
  for (std::size_t k = 7; k-- > 0; key >>= 8) rss[k] = static_cast<char>(key & 0xFF);
  return rss;
}

// A line number in 32 bits (a long may be 32 bits or 64).
uint32_t line_number(long line) {
  // Out of range lines are clamped, not wrapped: a negative one becomes 0 and a too large one
  // UINT32_MAX.
  if (line < 0) return 0;
  return static_cast<uint32_t>(std::min<unsigned long long>(static_cast<unsigned long long>(line), UINT32_MAX));
}

// The value of an RSS number of 7 digits, or -1.
long rss_value(const std::string& rss) {
  if (rss.size() != 7) return -1;
  long value = 0;
  for (char c : rss) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Restores the leading zeros lost in the number: 42 becomes "0000042".
std::string rss_text(uint64_t value) {
  std::string text(7, '0');
  for (std::size_t k = 7; k-- > 0; value /= 10) text[k] = static_cast<char>('0' + value % 10);
  return text;
}

}  // namespace

// Rejected stays and those with too many lines return before `stays` is raised. A C05 stay counts
// both as a rejection and as a stay, and its number and errors are recorded, but it never reaches
// the grouping counters.
void RunSummary::add(const StayExplanation& stay) {
  switch (stay.outcome) {
    case Outcome::rejected:
      ++rejections[static_cast<std::size_t>(
          !stay.lines.empty() && stay.lines[0].expected_length < 0 ? Rejection::unknown_tag
                                                                   : Rejection::too_short)];
      return;
    case Outcome::too_many_lines:
      ++rejections[static_cast<std::size_t>(Rejection::too_many_lines)];
      return;
    case Outcome::c05:
      ++rejections[static_cast<std::size_t>(Rejection::c05)];
      c05_lines += static_cast<long>(stay.lines.size());
      break;
    case Outcome::grouped:
      break;
  }
  ++stays;
  const long number = rss_value(stay.rss_number);
  const uint32_t first = line_number(stay.first_line);
  // Keeps last - first from wrapping around in unsigned arithmetic when the last line is below the
  // first.
  const uint32_t last = std::max(first, line_number(stay.last_line));
  if (number >= 0 && last - first < 255) {
    numbered_.push_back(static_cast<uint64_t>(number) << 40 | static_cast<uint64_t>(first) << 8 |
                        (last - first + 1));
  } else {
    others_.push_back(Seen{packed_rss(stay.rss_number), first, last});
  }
  for (const LineFacts& line : stay.lines) {
    if (line.clinic_grouping != blank_clinic_grouping) clinic_lines = true;
  }

  for_each_rum_error(stay.errors, [this](const ErrorFacts& error, bool first_of_code) {
    ErrorCount& count = rum_errors[error.code];
    ++count.errors;
    // A code repeated within a stay raises `errors` each time but `stays` once.
    if (first_of_code) ++count.stays;
  });
  const bool any_rum_error = std::any_of(stay.errors.begin(), stay.errors.end(),
                                         [](const ErrorFacts& e) { return e.kind == ErrorKind::rum; });
  if (stay.outcome != Outcome::grouped || !stay.wants_record) return;

  ++grouped;
  const std::string code(stay.result.return_code.data());
  ++return_codes[code];
  // An error return code takes precedence over RUM errors, so each grouped stay falls in exactly
  // one of the three counters, and they add up to `grouped`.
  if (stay.return_code != 0) {
    ++grouped_in_error;
  } else if (!any_rum_error) {
    ++grouped_clean;
  } else {
    ++grouped_with_warnings;
  }
  if (std::string_view(stay.result.cmd.data()) == "90") ++in_cmd_90;
  if (stay.comparison.category != Comparison::none) {
    ++comparisons[static_cast<std::size_t>(stay.comparison.category)];
  }
  if (stay.comparison.inconsistent) ++inconsistent_stays;
}

// Sorts the stored entries in place even though it is const, so calls on the same object must not
// overlap. It may be called again after more stays are added.
std::vector<DuplicateFacts> RunSummary::duplicates() const {
  std::vector<DuplicateFacts> out;
  std::vector<uint64_t>& numbers = numbered_;
  // With the number in the top bits, plain integer order sorts by number, then by first line.
  std::sort(numbers.begin(), numbers.end());
  for (std::size_t k = 0; k < numbers.size();) {
    std::size_t end = k + 1;
    while (end < numbers.size() && numbers[end] >> 40 == numbers[k] >> 40) ++end;
    if (end - k > 1) {
      DuplicateFacts facts{rss_text(numbers[k] >> 40), {}};
      for (std::size_t i = k; i < end; ++i) {
        const long first = static_cast<long>(numbers[i] >> 8 & UINT32_MAX);
        facts.stays.emplace_back(first, first + static_cast<long>(numbers[i] & 0xFF) - 1);
      }
      out.push_back(std::move(facts));
    }
    k = end;
  }
  std::vector<Seen>& sorted = others_;
  std::sort(sorted.begin(), sorted.end(), [](const Seen& a, const Seen& b) {
    return a.rss != b.rss ? a.rss < b.rss : a.first_line < b.first_line;
  });
  for (std::size_t k = 0; k < sorted.size();) {
    std::size_t end = k + 1;
    while (end < sorted.size() && sorted[end].rss == sorted[k].rss) ++end;
    if (end - k > 1) {
      DuplicateFacts facts{unpacked_rss(sorted[k].rss), {}};
      for (std::size_t i = k; i < end; ++i) facts.stays.emplace_back(sorted[i].first_line, sorted[i].last_line);
      out.push_back(std::move(facts));
    }
    k = end;
  }
  // The two lists were searched one after the other, so their results are merged into one order by
  // number.
  std::sort(out.begin(), out.end(), [](const DuplicateFacts& a, const DuplicateFacts& b) {
    return a.rss_number < b.rss_number;
  });
  return out;
}

std::string_view rejection_id(Rejection rejection) {
  switch (rejection) {
    case Rejection::unknown_tag: return "unknown_tag";
    case Rejection::too_short: return "too_short";
    case Rejection::too_many_lines: return "too_many_lines";
    case Rejection::c05: return "c05";
  }
  // Reached only by a value outside the named ones.
  return "unknown";
}

std::string_view comparison_id(Comparison comparison) {
  switch (comparison) {
    case Comparison::none: return "none";
    case Comparison::identical: return "identical";
    case Comparison::identical_cm90: return "identical_cm90";
    case Comparison::identical_cm90_code: return "identical_cm90_other_return_code";
    case Comparison::ghm_ghm: return "ghm_ghm";
    case Comparison::ghm_cm90: return "ghm_cm90";
    case Comparison::cm90_ghm: return "cm90_ghm";
    case Comparison::cm90_cm90: return "cm90_cm90";
  }
  return "none";
}

}  // namespace talven::explain
