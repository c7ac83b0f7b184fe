#pragma once
// What a run that does not end with status 0 says on the standard error: one line that names
// the failure as the run files say it, and the file that holds the message, or that none does.
#include <string>
#include <string_view>

#include "platform/text_output.h"

namespace talven {

struct RunFailure {
  // The failure in one line, Latin-1: the message's lines, blanks around them removed, joined by
  // one blank; empty while no failure has been noted.
  std::string message;
  // The file that was given the message; empty when it went to none.
  std::string file;
  // When that file could not take the message: the system's reason.
  std::string unwritten_reason;
};

// Writes `text` to `file`, flushes it, and notes it as the run's failure.
void report_failure(RunFailure& failure, TextOutput& file, std::string_view text);

// Notes `text` as the run's failure, already written to `file` by its writer.
void note_failure(RunFailure& failure, const TextOutput& file, std::string_view text);

// Notes a failure that no file is given (said on the standard error alone).
void note_failure_nowhere(RunFailure& failure, std::string_view text);

// The one-line form of a message: its lines without the blanks around them, joined by a blank.
// With `first_line_only`, its first line that is not blank.
std::string one_line(std::string_view text, bool first_line_only = false);

// The line for the standard error, Latin-1, without line end: "talven : " and the message, then
// where it was written.
std::string standard_error_line(const RunFailure& failure);

}  // namespace talven
