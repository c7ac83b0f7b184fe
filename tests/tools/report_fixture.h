#pragma once
// What the tests of talven-report share: a run of the tool and of talven on one input with the
// same clock, talven's own files read back, and a real browser that dumps the DOM of a page.
#include <map>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace talven::test {

// talven's files of a run on an input, and the report's files of the same input.
struct ReportRun {
  TempDir dir;
  int talven_status = -1;
  int report_status = -1;
  std::string report_err;
  std::string output;  // talven's output file
  std::string errors;  // rsa.err
  std::string log;     // talvenp.log
  std::string differences;  // diffghm.rsa
  std::string html_path = dir.file("report.html");
  std::string csv_directory = dir.file("csv");

  // RSA records of the output (rejection records and the header line left out).
  std::vector<std::string> rsa_records() const;
};

// Runs talven (the program) and talven-report (in this process) on `input`, with TALVEN_NOW
// fixed; `options` are added to the report's command line after --html and --csv.
void run_both(ReportRun& run, const std::string& input, const std::string& tables,
              const std::vector<std::string>& options = {});

// The number of the line of `log` that holds `words` (Latin-1): the last one before the words,
// or with `after` the last one after them; -1 without one.
long log_figure(const std::string& log, const std::string& words, bool after = false);

// Times `part` occurs in `text`.
long occurrences(const std::string& text, const std::string& part);

// Return codes of rsa.err's grouping-error entries, counted.
std::map<std::string, long> error_file_return_codes(const std::string& errors);

struct BrowserDump {
  bool browser_started = false;  // the browser ran and dumped a page of its own
  std::string why;               // why it could not, in words
  std::string dom;
};

// Opens the page in headless Chromium (a fresh profile, no network) and gives its DOM.
BrowserDump dump_dom(const std::string& html_path);

// One bar of a chart as the browser laid it out: its chart, key and value, and the width it was
// drawn with, in CSS pixels.
struct DrawnBar {
  std::string chart;
  std::string key;
  long value = 0;
  double width = 0;
};

// Opens the page in a frame of a page of the test's own, whose script measures every bar once
// the report is laid out (the report itself holds no script).
std::vector<DrawnBar> drawn_bars(const std::string& html_path);

// Takes a screenshot of the page into `png_path`; false when the browser failed.
bool screenshot(const std::string& html_path, const std::string& png_path);

// Output of the sqlite3 shell on an in-memory database for the commands given.
std::string sqlite(const std::string& directory, const std::string& commands);

}  // namespace talven::test
