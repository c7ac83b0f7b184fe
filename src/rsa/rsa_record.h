#pragma once
// The layout of the RSA record: a fixed part of 121 characters (the DP, DR and the two counts
// included), then the DAS codes (6 characters each) and the procedure codes (4 each).
#include <cstddef>

#include "stay/rum_record.h"

namespace talven {

namespace rsa_field {
inline constexpr RumField rss_number{0, 7};
inline constexpr RumField finess{7, 9};
inline constexpr RumField constant_205{16, 3};      // "205"
inline constexpr RumField anonymised{19, 10};       // "XXXXXXXXXX"
inline constexpr RumField format_version{29, 3};
inline constexpr RumField constant_056{32, 3};      // "056"
inline constexpr RumField clinic_carried{35, 2};    // ClinicGrouping characters 0-1
inline constexpr RumField clinic_grouping{37, 7};   // the clinic's CMD, GHM and return code
inline constexpr RumField classification_version{44, 2};
inline constexpr RumField cmd{46, 2};
inline constexpr RumField ghm{48, 3};
inline constexpr RumField return_code{51, 2};
inline constexpr RumField rum_count{53, 2};
inline constexpr RumField age_years{55, 3};  // blank when the age in days is not 0
inline constexpr RumField age_days{58, 3};   // blank when it is 0
inline constexpr RumField sex{61, 1};
inline constexpr RumField entry_mode{62, 1};
inline constexpr RumField provenance{63, 1};
inline constexpr RumField exit_month{64, 2};
inline constexpr RumField exit_year{66, 4};
inline constexpr RumField exit_mode{70, 1};
inline constexpr RumField destination{71, 1};
inline constexpr RumField stay_type{72, 1};  // blank, "B" or "A"
inline constexpr RumField c_range_count{73, 2};
inline constexpr RumField c_range_count_again{75, 2};
inline constexpr RumField length_of_stay{77, 3};      // blank for GHM "680"
inline constexpr RumField length_of_stay_680{80, 3};  // blank for any other GHM
inline constexpr RumField geographic{83, 5};  // the code of the postcode
inline constexpr RumField weight{88, 4};
inline constexpr RumField seance_count{92, 2};
inline constexpr RumField best_rum_score{94, 3};
inline constexpr RumField filler{97, 8};  // blanks
inline constexpr RumField main_diagnosis{105, 6};
inline constexpr RumField related_diagnosis{111, 6};
inline constexpr RumField das_count{117, 2};
inline constexpr RumField procedure_count{119, 2};
}  // namespace rsa_field

// Where the DAS codes start; the procedure codes follow them.
inline constexpr std::size_t rsa_das_start = 121;
inline constexpr std::size_t rsa_diagnosis_width = 6;
inline constexpr std::size_t rsa_procedure_width = 4;

// The fields above, in record order, lie end to end from 0 to the first DAS code.
constexpr bool rsa_fields_end_to_end() {
  using namespace rsa_field;
  const RumField in_order[] = {
      rss_number, finess, constant_205, anonymised, format_version, constant_056,
      clinic_carried, clinic_grouping, classification_version, cmd, ghm, return_code,
      rum_count, age_years, age_days, sex, entry_mode, provenance, exit_month, exit_year,
      exit_mode, destination, stay_type, c_range_count, c_range_count_again, length_of_stay,
      length_of_stay_680, geographic, weight, seance_count, best_rum_score, filler,
      main_diagnosis, related_diagnosis, das_count, procedure_count};
  std::size_t end = 0;
  for (const RumField& f : in_order) {
    if (f.offset != end) return false;
    end = f.offset + f.width;
  }
  return end == rsa_das_start;
}
static_assert(rsa_fields_end_to_end());

}  // namespace talven
