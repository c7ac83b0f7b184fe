#pragma once
// Printing explanations: as text for a terminal, or as one JSON object per line. Input bytes and
// labels are Latin-1; both forms print them as UTF-8.
#include <ostream>
#include <string>
#include <string_view>

#include "run_summary.h"
#include "stay_explanation.h"
#include "table_names.h"

namespace talven::explain {

// Latin-1 bytes as UTF-8 text for a terminal: every byte from 0xA0 on becomes its letter, and
// the control characters (below 0x20, 0x7F to 0x9F) are shown as \xHH.
std::string terminal_text(std::string_view latin1);
// The same, appended to `out`.
void append_terminal_text(std::string& out, std::string_view latin1);

// Latin-1 bytes as a quoted JSON string in UTF-8: every byte stands for the code point of the
// same value; quote, backslash and control characters (below 0x20, 0x7F to 0x9F) are escaped.
std::string json_string(std::string_view latin1);

// `names` (the table set's names file) may be null: attribute bits are then told by byte and
// mask, and nodes by their test.
void write_text(std::ostream& out, const StayExplanation& stay, const TableNames* names);
void write_json(std::ostream& out, const StayExplanation& stay, const TableNames* names);

// An error in words (Latin-1): the fields it judged with their values, and its label; for a
// `grouping` error, the tree node that set it and the question that led there.
std::string error_sentence(const StayExplanation& stay, const ErrorFacts& error,
                           const TableNames* names);
// For a return code other than 00: the rule that made it (Latin-1), and the leaf's own code when
// it differs; empty otherwise.
std::string final_rule_sentence(const StayExplanation& stay);

void write_summary_text(std::ostream& out, const RunSummary& summary);
void write_summary_json(std::ostream& out, const RunSummary& summary);

}  // namespace talven::explain
