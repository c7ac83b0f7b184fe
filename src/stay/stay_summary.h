#pragma once
// The stay-level values that both the decision tree's tests and the RSA record read, each worked
// out once for a stay: the greatest RUM score and the total length of stay.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "base/decimal.h"
#include "stay/rum_record.h"
#include "stay/stay_workspace.h"

namespace talven {

// The numeric value of a RUM score, by the decimal reading rule; three digits, the usual form,
// are read directly.
inline int16_t rum_score_value(const RumRecord& rum) {
  const char* const text = rum.text.data() + rum_field::rum_score.offset;
  static_assert(rum_field::rum_score.width == 3);
  if (all_digits<3>(text)) {
    return static_cast<int16_t>((text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0'));
  }
  return wrap16(read_decimal(rum.rum_score()));
}

// The summary of the RUM `rums`: the greatest score, starting from 0, and the 16-bit sum of the
// lengths of stay, RUM i's being length_of(i, rums[i]).
template <class LengthOf>
StaySummary summarise_stay(std::span<const RumRecord> rums, LengthOf length_of) {
  StaySummary summary;
  for (std::size_t i = 0; i < rums.size(); ++i) {
    summary.total_length_of_stay =
        wrap16(static_cast<long>(summary.total_length_of_stay) + length_of(i, rums[i]));
    const int16_t score = rum_score_value(rums[i]);
    if (score > summary.best_rum_score) summary.best_rum_score = score;
  }
  return summary;
}

// The summary of the workspace's stay once the main unit choice has given each of its RUM a
// length of stay (rum_length_of_stay).
inline StaySummary summarise_chosen_stay(const StayWorkspace& workspace) {
  const std::size_t count = static_cast<std::size_t>(std::clamp<int>(workspace.rum_count, 0, max_rums));
  return summarise_stay(std::span<const RumRecord>(workspace.rums.data(), count),
                        [&workspace](std::size_t i, const RumRecord&) {
                          return workspace.rum_length_of_stay[i];
                        });
}

}  // namespace talven
