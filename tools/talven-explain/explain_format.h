#pragma once
// Printing explanations: as text for a terminal, or as one JSON object per line. Input bytes and
// labels are Latin-1; both forms print them as UTF-8.
#include <ostream>
#include <string>
#include <string_view>

#include "stay_explanation.h"

namespace talven::explain {

// Latin-1 bytes as UTF-8 text for a terminal: every byte from 0xA0 on becomes its letter, and
// the control characters (below 0x20, 0x7F to 0x9F) are shown as \xHH.
std::string terminal_text(std::string_view latin1);

// Latin-1 bytes as a quoted JSON string in UTF-8: every byte stands for the code point of the
// same value; quote, backslash and control characters (below 0x20, 0x7F to 0x9F) are escaped.
std::string json_string(std::string_view latin1);

void write_text(std::ostream& out, const StayExplanation& stay);
void write_json(std::ostream& out, const StayExplanation& stay);

}  // namespace talven::explain
