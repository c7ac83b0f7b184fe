#pragma once
// The field controls of every RUM of a stay; each fault is recorded as a `rum` error.
#include <cstdint>

#include "controls/today.h"
#include "stay/stay_workspace.h"

namespace talven {

// The table bits that the controls judge a code by: in attribute byte 5 of a diagnosis and
// byte 16 of a procedure, the usable bit and the refusal bit.
inline constexpr unsigned diagnosis_bits_byte = 5;
inline constexpr unsigned procedure_bits_byte = 16;
inline constexpr uint8_t usable_bit = 1;
inline constexpr uint8_t refusal_bit = 2;

// Sets the ages to 0, sets the workspace's `today` to the text of `today`, then checks every RUM
// in order, comparing its dates with `today`. Each RUM's day count is left in counted_days (see
// controls/day_counts.h).
void run_controls(StayWorkspace& workspace, const Today& today);

// The code that the controls give one DAS slot, or one procedure, of the given code and table
// information (0: none), for tools that tell which slot an error was about.
int das_control_code(const DiagnosisCode& code, const DiagnosisInfo& info);
int procedure_control_code(const ProcedureCode& code, const ProcedureInfo& info);

}  // namespace talven
