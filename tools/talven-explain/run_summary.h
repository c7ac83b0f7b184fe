#pragma once
// The summary of an explained run, gathered from the stays' explanations as they come: stays by
// outcome, return codes, `rum` errors by code, rejections by reason, the comparison with the
// clinic's grouping and the RSS numbers met in more than one stay. Facts only; explain_format
// prints them.
#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "stay_explanation.h"

namespace talven::explain {

// Why lines were not grouped.
enum class Rejection { unknown_tag, too_short, too_many_lines, c05 };
inline constexpr int rejection_kinds = 4;
inline constexpr int comparison_kinds = 8;  // the values of Comparison

struct ErrorCount {
  long errors = 0;  // recordings of the code
  long stays = 0;   // stays that have it at least once
};

// Calls `count(error, first_of_code)` for every `rum` error of a stay, in recording order;
// `first_of_code` is true for the first error of its code in the stay (and for every error whose
// code no control sets, each counted as met once), so that `ErrorCount::stays` counts stays.
template <class Count>
void for_each_rum_error(const std::vector<ErrorFacts>& errors, Count&& count) {
  std::bitset<128> codes;  // the codes of the controls are 1 to 99
  for (const ErrorFacts& error : errors) {
    if (error.kind != ErrorKind::rum) continue;
    bool first = true;
    if (error.code >= 0 && error.code < 128) {
      const auto bit = static_cast<std::size_t>(error.code);
      first = !codes.test(bit);
      codes.set(bit);
    }
    count(error, first);
  }
}

// One RSS number carried by several stays, with the lines of each.
struct DuplicateFacts {
  std::string rss_number;
  std::vector<std::pair<long, long>> stays;  // first and last line of each stay, in input order
};

class RunSummary {
 public:
  void add(const StayExplanation& stay);

  long stays = 0;                  // handed to the grouping (grouped and C05)
  long grouped = 0;                // with an RSA record
  long grouped_clean = 0;          // return code 00, no `rum` error
  long grouped_with_warnings = 0;  // return code 00, `rum` warnings only
  long grouped_in_error = 0;       // return code not 00 (the stays of rsa.err)
  long in_cmd_90 = 0;              // computed CMD 90
  std::map<std::string, long> return_codes;  // over the grouped stays
  std::map<int, ErrorCount> rum_errors;
  std::array<long, rejection_kinds> rejections{};  // lines (stays for too_many_lines and c05)
  long c05_lines = 0;  // the lines of the C05 stays, talvenp.log's rejected records
  std::array<long, comparison_kinds> comparisons{};  // stays of B lines, by Comparison
  long inconsistent_stays = 0;     // clinic grouping inconsistent between the lines ("ZZZ")
  bool clinic_lines = false;       // the input holds B lines

  // The RSS numbers met in more than one stay, in the order of their numbers. Sorts what it
  // kept of the stays in place, so that it needs no copy of it.
  std::vector<DuplicateFacts> duplicates() const;

 private:
  // The stays met, the only part of the summary that grows with the input. An RSS number of 7
  // digits, as nearly all are, takes 8 bytes: the number (24 bits), the first line (32 bits)
  // and the number of lines (8 bits), in that order, so that sorting groups the numbers.
  mutable std::vector<uint64_t> numbered_;  // sorted in place by duplicates()
  // Any other RSS number: its 7 characters (56 bits), the first and last lines; 16 bytes.
  struct Seen {
    uint64_t rss;
    uint32_t first_line;
    uint32_t last_line;
  };
  mutable std::vector<Seen> others_;
};

std::string_view rejection_id(Rejection rejection);
std::string_view comparison_id(Comparison comparison);

}  // namespace talven::explain
