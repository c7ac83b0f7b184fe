#pragma once
// What a report holds of a run: the run's own facts, the headline counts, the aggregates that the
// charts draw, the figures of talvenp.log, and the capped per-stay parts. Texts that come from the
// input or the tables are kept as their Latin-1 bytes; the writers convert and escape them.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "run_summary.h"

namespace talven::report {

// The per-stay parts keep this many entries, the first in input order; the rest are counted.
inline constexpr std::size_t detail_cap = 1000;
// Medical units counted one by one; the units met after these are counted together.
inline constexpr std::size_t unit_cap = 200;

struct TableChecksum {
  std::string name;
  std::string checksum;  // the 4 trailing bytes in hexadecimal; empty when the file is absent
};

// A figure of talvenp.log with its line as the log has it (Latin-1).
struct LogFigure {
  long value = 0;
  std::string line;
};

struct LogFigures {
  bool present = false;  // the run wrote its execution report
  std::string text;      // the whole file, Latin-1, CR+LF ends made LF
  std::optional<LogFigure> lines_read;
  std::optional<LogFigure> nonconforming_lines;  // "Enregistrements rejetés - Format Non Conforme"
  std::optional<LogFigure> rsa_written;          // every closed stay, C05 ones included
  std::optional<LogFigure> grouped_without_error;
  std::optional<LogFigure> in_error;  // A lines only: the stays in CMD 90
  std::optional<LogFigure> identical_stays;
  std::optional<LogFigure> identical_cm90_stays;
  std::optional<LogFigure> inconsistent_stays;  // the RSA count of its line
  std::optional<LogFigure> diff_ghm_ghm;
  std::optional<LogFigure> diff_ghm_cm90;
  std::optional<LogFigure> diff_cm90_ghm;
  std::optional<LogFigure> diff_cm90_cm90;
  std::optional<LogFigure> diff_return_code;
};

// Errors of one code and the stays that have it, counted as talven-explain's summary counts them.
using ErrorCount = explain::ErrorCount;

struct UnitCount {
  long blocking = 0;
  long warnings = 0;
};

// The comparison with the clinic's grouping, for the stays that carry one (B lines).
struct Conformity {
  long stays = 0;  // stays whose lines carry a clinic grouping
  long rum = 0;
  long identical = 0;
  long identical_cm90 = 0;
  long diff_return_code = 0;
  long inconsistent = 0;
  long diff_ghm_ghm = 0;
  long diff_ghm_cm90 = 0;
  long diff_cm90_ghm = 0;
  long diff_cm90_cm90 = 0;
};

struct Difference {
  std::string rss;
  long first_line = 0;
  long last_line = 0;
  std::string clinic;    // CMD, GHM and return code, 7 characters as the RSA carries them
  std::string computed;  // likewise
};

// One stay in error, or one line or group of lines rejected, for the table of the report.
struct ErrorStay {
  std::string rss;
  long first_line = 0;
  long last_line = 0;
  std::string outcome;      // French words
  std::string return_code;  // two digits, or empty when the stay never reached the grouping
  std::string unit;         // the unit of the deciding error's RUM, else of the main RUM
  std::string error;        // the deciding error: kind and code, then its label (Latin-1)
  std::string field;        // the field it judged, when the recorder knows it
  std::string value;        // the field's value (Latin-1)
  std::string explanation;  // talven-explain's text for it (UTF-8)
};

// Length-of-stay classes: upper bounds of each class, in days; a last class for the rest.
inline constexpr std::array<int, 10> length_of_stay_bounds = {0, 1, 2, 3, 4, 5, 7, 14, 29, 59};

struct ReportData {
  // The run.
  std::string input_path;
  std::string tables_path;
  std::string finess;            // Latin-1, as the first RUM line holds it
  std::string header;            // the header line without its line end (Latin-1)
  std::string classification;    // as the last stay left it
  LocalTime processing_time;
  std::vector<TableChecksum> tables;
  bool rsa_fields_only = false;

  // Headline counts, from the stays as talven handled them.
  long lines_read = 0;
  long rsa_records = 0;       // RSA records in the output file
  long rejected_lines = 0;    // lines rejected one by one by the input stream
  long too_many_groups = 0;   // groups of more than 25 lines of one RSS number
  long too_many_lines = 0;    // their lines
  long c05_stays = 0;
  long c05_lines = 0;
  long cmd90_stays = 0;       // RSA records in CMD 90
  long warning_stays = 0;     // RSA records outside CMD 90 with a return code other than 00
  std::array<long, 100> return_codes{};  // stays that reached the grouping, by return code

  std::array<ErrorCount, 100> rum_errors{};  // by code
  std::map<std::string, long, std::less<>> cmd;            // RSA records by computed CMD
  std::array<long, length_of_stay_bounds.size() + 1> lengths_of_stay{};
  long negative_lengths = 0;  // a stay that leaves before it enters
  long unreadable_lengths = 0;
  std::map<std::string, UnitCount, std::less<>> units;  // `rum` errors by the unit of their RUM
  UnitCount other_units;                   // units beyond unit_cap
  long other_unit_count = 0;

  Conformity conformity;
  std::vector<Difference> differences;
  long differences_total = 0;

  std::vector<ErrorStay> error_stays;
  long error_stays_total = 0;

  LogFigures log;
};

}  // namespace talven::report
