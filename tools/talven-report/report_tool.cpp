/*
 * Runs talven on the input inside this process and turns what a collector gathers from the run
 * into an HTML page and optional CSV files. run_report_tool leads: it parses the arguments, makes
 * a private directory, hands the collector to run_talven, and calls finish before it uses any
 * result. Only after a run that ended with status 0 and was found consistent are the log figures
 * and the table checksums added to the shared ReportData, which write_html then renders. The CSV
 * files are opened before the run and removed again when the run fails, whereas the page is
 * written last.
 */
#include "report_tool.h"

#include <array>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "explain_format.h"
#include "private_run.h"
#include "report_html.h"
#include "run/run.h"
#include "talven/version.h"

namespace talven::report {
namespace {

constexpr const char* usage_text =
    "usage: talven-report INPUT TABLESDIR --html FILE [--csv DIR] [--csv-excel] [--rsa-fields]\n"
    "       talven-report --help | --version\n";

constexpr const char* help_text =
    "Groups INPUT with the tables of TABLESDIR as talven does and writes the month at a glance\n"
    "as one HTML page in French, and the stays and their errors as CSV files. talven's run\n"
    "files and output go to a private temporary directory, removed at the end. The page and the\n"
    "CSV hold identifying data of the input (RSS numbers, ages, dates), as the RSS file does.\n"
    "  --html FILE   the page to write\n"
    "  --csv DIR     stays.csv and errors.csv in DIR (RFC 4180)\n"
    "  --csv-excel   the CSV files for French spreadsheets (';', a byte-order mark)\n"
    "  --rsa-fields  only what the RSA carries: the exit month instead of the dates, and the\n"
    "                birth, entry and exit dates and postcodes of the errors masked\n";
constexpr const char* output_name = "output.rsa";
constexpr std::array<const char*, 4> table_names = {"arbredec.tab", "diag10cr.tab", "actecara.tab",
                                                    "codegeog.tab"};

// A file that cannot be opened gives an empty text and `found` false; the callers here go by the
// empty text.
std::string read_file(const std::string& path, bool& found) {
  std::ifstream in(path, std::ios::binary);
  found = in.is_open();
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stored checksum of a table file: its last 4 bytes, which talven verified before the run.
std::string stored_checksum(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in.is_open()) return {};
  // Opening at the end (ate) makes this first position the file's size.
  const std::streamoff size = in.tellg();
  // Also catches the -1 that tellg gives on failure, so the seek below never goes before the
  // start.
  if (size < 4) return {};
  in.seekg(size - 4);
  std::array<unsigned char, 4> bytes{};
  in.read(reinterpret_cast<char*>(bytes.data()), 4);
  if (!in) return {};
  char text[16];
  // The bytes are shown in file order, without regard to byte order: 0A 1B 2C 3D becomes
  // "0A1B2C3D".
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

std::string tables_prefix(const std::string& directory) {
  // An empty directory stays empty, since adding "/" would turn a relative name into one at the
  // root.
  if (directory.empty()) return {};
  const char last = directory.back();
  if (last == '/' || last == '\\') return directory;
  return directory + "/";
}

// The last number of the line that stands before `at` (`after` false) or after `at + words`.
std::optional<long> number_in(std::string_view line, std::size_t at, std::size_t words,
                              bool after) {
  // `at + words` must not pass the end of the line, or substr throws; the caller takes both from a
  // successful find.
  const std::string_view part = after ? line.substr(at + words) : line.substr(0, at);
  std::optional<long> found;
  for (std::size_t k = 0; k < part.size();) {
    if (part[k] < '0' || part[k] > '9') {
      ++k;
      continue;
    }
    long value = 0;
    for (; k < part.size() && part[k] >= '0' && part[k] <= '9'; ++k) {
      value = value * 10 + (part[k] - '0');
    }
    // Each run of digits replaces the one before, so "12 of 340 " gives 340; a part without digits
    // gives no value.
    found = value;
  }
  return found;
}

// Binary mode keeps the line ends as they are in `text`, and an existing file is replaced.
bool write_text_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return false;
  out << text;
  // Flushing before the test brings out errors of data still in the buffer, such as a full disk.
  out.flush();
  return out.good();
}

}  // namespace

// `error` must be empty on entry, because the checks after the loop read an empty text as "no
// problem so far". `options` may be partly filled when the result is false. When --html or --csv
// is repeated, the last value counts.
bool parse_arguments(const std::vector<std::string>& arguments, ReportOptions& options,
                     std::string& error) {
  std::vector<std::string> files;  // INPUT and TABLESDIR
  std::optional<std::string> html;
  bool excel = false;
  for (auto next = arguments.begin(); next != arguments.end(); ++next) {
    const std::string_view name = *next;
    const bool takes_value = name == "--html" || name == "--csv";
    // An empty value is refused like a missing one; the test for the end comes first because
    // next[1] may not be read there.
    if (takes_value && (next + 1 == arguments.end() || next[1].empty())) {
      error = std::string(name) + (name == "--html" ? " needs a file" : " needs a directory");
      return false;
    }
    if (name == "--html") {
      html = *++next;
    } else if (name == "--csv") {
      options.csv_directory = *++next;
    } else if (name == "--csv-excel") {
      excel = true;
    } else if (name == "--rsa-fields") {
      options.rsa_fields_only = true;
    } else if (name.starts_with("--") && name.size() > 2) {
      error = "unknown option " + *next;
      return false;
    } else {
      files.push_back(*next);
    }
  }
  // The count of files is judged first, and the later checks run only while `error` is empty, so
  // one message is given for the first problem found.
  if (files.size() < 2) error = "INPUT and TABLESDIR are needed";
  if (files.size() > 2) error = "too many arguments";
  if (error.empty() && !html) error = "--html FILE is needed";
  if (error.empty() && excel && !options.csv_directory) error = "--csv-excel needs --csv DIR";
  if (!error.empty()) return false;
  options.html = *html;
  options.csv_dialect = excel ? CsvDialect::excel : CsvDialect::rfc4180;
  options.input = files[0];
  options.tables = files[1];
  return true;
}

// Goes through the report line by line and searches each line for the fixed words of the table
// below. The words are Latin-1 bytes like the log, so this source must keep the \x escapes. The
// literal is split after \xE9 in "crits" because 'c' is a hexadecimal digit and would otherwise
// join the escape.
LogFigures read_log_figures(const std::string& text) {
  LogFigures log;
  log.present = !text.empty();
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The kept text has LF line ends only, and its last line gets one even if the log had none.
    log.text += line + "\n";
    // Each figure is told by words of its line that no other line of the report holds.
    const struct {
      const char* words;
      std::optional<LogFigure>* figure;
      bool after;  // the figure follows the words, else it comes before them
    } figures[] = {
        {"Enregistrements lus dans le fichier", &log.lines_read, false},
        {"Format Non Conforme", &log.nonconforming_lines, false},
        {" RSA  \xE9" "crits  dans  le  fichier", &log.rsa_written, false},
        {"Nombre de s\xE9jours group\xE9s sans erreur", &log.grouped_without_error, true},
        {"Nombre de s\xE9jours en erreur", &log.in_error, true},
        {"s\xE9jours group\xE9s \xE0 l'identique", &log.identical_stays, false},
        {"s\xE9jours en CM 90", &log.identical_cm90_stays, false},
        {"Groupage inconstant", &log.inconsistent_stays, true},
        {"GHM yyy diff\xE9rent", &log.diff_ghm_ghm, true},
        {"GHM xxx            CM 90", &log.diff_ghm_cm90, true},
        {"CM 90             GHM xxx", &log.diff_cm90_ghm, true},
        {"CM 90, groupe diff\xE9rent", &log.diff_cm90_cm90, true},
        {"code retour diff\xE9rent", &log.diff_return_code, true},
    };
    for (const auto& f : figures) {
      const std::size_t at = line.find(f.words);
      // A figure keeps its first value: a later line with the same words is passed over and tried
      // against the remaining entries.
      if (at == std::string::npos || f.figure->has_value()) continue;
      if (const std::optional<long> value = number_in(line, at, std::strlen(f.words), f.after)) {
        *f.figure = LogFigure{*value, line};
      }
      // A line serves one figure at most. If its words match but no number is found, the figure
      // stays empty and a later line can still fill it.
      break;
    }
  }
  return log;
}

int run_report_tool(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err) {
  // Both are answered only as the sole argument; beside others they reach parse_arguments, which
  // rejects them as unknown options.
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "--version")) {
    out << (arguments[0] == "--help" ? std::string(usage_text) + help_text
                                     : version_line("talven-report"));
    out.flush();
    if (out) return 0;
    err << "talven-report: the standard output cannot be written\n";
    return 1;
  }
  ReportOptions options;
  std::string error;
  if (!parse_arguments(arguments, options, error)) {
    err << "talven-report: " << error << "\n" << usage_text;
    return usage_status;
  }
  if (options.csv_directory) {
    // A failure here does not stop the tool; whether the directory can be used is settled by
    // open_csv below.
    std::error_code ignored;
    std::filesystem::create_directories(*options.csv_directory, ignored);
  }

  // Declared before the collector, so it is destroyed after it: the directory outlives the object
  // that was given a path inside it.
  explain::PrivateDirectory directory;
  if (!directory.create("talven-report")) {
    err << "talven-report: cannot make a temporary directory\n";
    return 1;
  }
  ReportData data;
  data.input_path = options.input;
  data.tables_path = options.tables;
  ReportCollector collector(options, directory.file(output_name), data);
  if (options.csv_directory && !collector.open_csv(*options.csv_directory, error)) {
    err << "talven-report: " << error << "\n";
    return 1;
  }

  int status = 0;
  {
    // talven's run files go to the private directory, never to the user's run directory.
    const explain::ScopedVariable run_directory("TALVEN_RUN_DIR", directory.path());
    // argv points into these strings, so the vector must not grow or change until run_talven
    // returns.
    std::vector<std::string> strings{"talven", options.input, directory.file(output_name),
                                     options.tables};
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    // Ends the array with a null pointer, as main's argv ends; the count passed on leaves it out.
    argv.push_back(nullptr);
    status = run_talven(static_cast<int>(strings.size()), argv.data(), collector,
                        collector.input_observer());
  }
  std::string problem;
  // Called after a failed run too, so a problem found by the collector is told beside talven's own
  // status.
  const bool consistent = collector.finish(problem);
  if (!consistent) err << "talven-report: " << problem << "\n";
  if ((status != 0 || !consistent) && options.csv_directory) {
    // CSV files of a run that did not end are not the month: none is left behind.
    std::error_code ignored;
    for (const char* name : {"stays.csv", "errors.csv"}) {
      std::filesystem::remove(*options.csv_directory + "/" + name, ignored);
    }
  }

  bool found = false;
  const std::string log = read_file(directory.file("talvenp.log"), found);
  if (status != 0) {
    err << "talven-report: talven ended its run early, with status " << status << "\n";
    // The execution report is shown when it has any text; otherwise the lines come from rsa.err.
    std::istringstream lines(log.empty() ? read_file(directory.file("rsa.err"), found) : log);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) err << "  " << explain::terminal_text(line) << "\n";
    }
    // This return stands before the test of `consistent`, so talven's own status wins over the
    // plain 1.
    return status;
  }
  if (!consistent) return 1;

  data.log = read_log_figures(log);
  const std::string prefix = tables_prefix(options.tables);
  for (const char* name : table_names) {
    // A table that cannot be read here gets an empty checksum and does not fail the report.
    data.tables.push_back(TableChecksum{name, stored_checksum(prefix + name)});
  }
  // The page is built in memory first, so an existing file is not truncated until the new content
  // is complete.
  std::ostringstream html;
  write_html(html, data);
  if (!write_text_file(options.html, html.str())) {
    err << "talven-report: cannot write " << options.html << "\n";
    return 1;
  }
  return 0;
}

}  // namespace talven::report
