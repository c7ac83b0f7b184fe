/*
 * Reduces a failure text to one line, records the file that was given it and whether that file
 * failed, and builds the standard error line from these.
 */
#include "run/run_failure.h"

namespace talven {

std::string one_line(std::string_view text, bool first_line_only) {
  std::string line;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view piece = text.substr(0, end);
    // The last piece has no line end and leaves the text empty, which ends the loop; "\n\nA \n B"
    // gives "A B".
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t' || piece.back() == '\r')) {
      piece.remove_suffix(1);
    }
    if (piece.empty()) continue;
    if (!line.empty()) line.push_back(' ');
    line.append(piece);
    if (first_line_only) break;
  }
  return line;
}

void note_failure(RunFailure& failure, const TextOutput& file, std::string_view text) {
  // Writes may still be pending, so failed() is asked only after this wait; otherwise a late
  // failure would go unnoticed and the message pass as written.
  file.wait_for_writes();
  failure.message = one_line(text);
  failure.file = file.path();
  failure.unwritten_reason = file.failed() ? file.failure_reason() : std::string();
}

void report_failure(RunFailure& failure, TextOutput& file, std::string_view text) {
  file.write(text);
  // The flush result is not checked here, as note_failure reads the file's failure state.
  file.flush();
  note_failure(failure, file, text);
}

void note_failure_nowhere(RunFailure& failure, std::string_view text) {
  failure.message = one_line(text);
  failure.file.clear();
  failure.unwritten_reason.clear();
}

std::string standard_error_line(const RunFailure& failure) {
  std::string line = "talven : " + failure.message;
  if (failure.file.empty()) {
    line += " (aucun fichier d'ex\351cution \351crit)";
  } else if (failure.unwritten_reason.empty()) {
    line += " (\351crit dans " + failure.file + ")";
  } else {
    line += " (non \351crit dans " + failure.file + " : " + failure.unwritten_reason + ")";
  }
  return line;
}

}  // namespace talven
