#pragma once
// What the handling of one stay needs from the run: the open run files and their writer thread,
// the counters, the run's FINESS and header line, the tables, the processing time and the
// classification version.
#include <array>
#include <string>

#include "platform/clock.h"
#include "platform/text_output.h"
#include "rsa/run_counters.h"
#include "run/input_stream.h"
#include "run/run_failure.h"
#include "tables/geographic_table.h"

namespace talven {

struct RunContext {
  RunContext() {
    for (TextOutput* file : {&output, &errors, &differences, &log, &history}) {
      file->set_failure_flag(&write_failed);
    }
  }
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  TextOutput errors;       // rsa.err
  TextOutput log;          // talvenp.log
  TextOutput history;      // rsa.res
  TextOutput output;       // the output file
  TextOutput differences;  // diffghm.rsa
  // The writer thread of the five files while the stays are handled. Declared after them, so
  // that every end of the run, early or not, waits for it before any file is closed.
  WriteQueue writer;

  RunCounters counters;
  std::string finess;  // empty until the first RUM line is read, then 9 characters
  HeaderLine header;
  std::string tables_prefix;   // the tables directory, ending with a separator (or empty)
  GeographicTable geographic;  // not open when codegeog.tab is absent
  LocalTime processing_time;
  // As the last grouping left it; an empty text until a stay sets it.
  std::array<char, 3> classification_version{'\0', '\0', '\0'};

  // What ended the run early, for the standard error; set with its message.
  RunFailure failure;

  // Set by the first write failure of any of the run's files; asked after every stay, since a
  // write failure ends the run.
  bool write_failed = false;

  // The first of the run's files whose writing has failed, or nullptr.
  TextOutput* failed_file() {
    for (TextOutput* file : {&output, &errors, &differences, &log, &history}) {
      if (file->failed()) return file;
    }
    return nullptr;
  }
};

}  // namespace talven
