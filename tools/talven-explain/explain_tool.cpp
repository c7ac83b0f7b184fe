#include "explain_tool.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "explain_format.h"
#include "private_run.h"
#include "run/run.h"
#include "run_summary.h"
#include "stay_recorder.h"
#include "table_names.h"
#include "talven/version.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace talven::explain {
namespace {

constexpr const char* usage_text =
    "usage: talven-explain INPUT TABLESDIR [--rss NUMBER]... [--errors-only [--warnings]]\n"
    "                      [--summary] [--json]\n"
    "       talven-explain --help | --version\n";

constexpr const char* help_text =
    "Groups INPUT with the tables of TABLESDIR as talven does and tells, for every stay, what\n"
    "became of it and why. talven's run files and output go to a private temporary directory,\n"
    "removed at the end.\n"
    "  --rss NUMBER   only the stays of that RSS number (give it once per number)\n"
    "  --errors-only  only the stays whose return code is not 00, rejected lines and C05 stays\n"
    "  --warnings     with --errors-only: also the stays grouped with warnings only\n"
    "  --summary      one summary of the run instead of the stays\n"
    "  --json         one JSON object per stay (or for the summary) per line\n";

// The answer to --help or --version on `out`: 0 once written, 1 when it could not be.
int answer_query(std::string_view text, std::ostream& out, std::ostream& err) {
  out << text;
  out.flush();
  if (out) return 0;
  err << "talven-explain: the standard output cannot be written\n";
  return 1;
}
constexpr const char* output_name = "output.rsa";

// Explanations wait here, in input order, until the output file holds their record; then the
// ones asked for are printed.
class Explainer {
 public:
  Explainer(const ExplainOptions& options, std::ostream& out, std::ostream& err,
            std::string output_path, const std::atomic<bool>* interrupt, const TableNames* names)
      : options_(options),
        names_(names),
        out_(out),
        err_(err),
        records_(std::move(output_path)),
        interrupt_(interrupt),
        matched_(options.rss_numbers.size(), false) {}

  // False when the run should stop: interrupted, or `out` can no longer be written.
  bool accept(StayExplanation&& stay) {
    pending_.push_back(std::move(stay));
    // A stay's RSA record is flushed before talven is done with it; a rejection record goes out
    // with the next flush.
    if (reads_records_ && pending_.back().wants_record && pending_.back().outcome == Outcome::grouped) {
      pump();
    }
    print_ready(false);
    return !interrupted() && !output_failed();
  }

  bool interrupted() const { return interrupt_ != nullptr && interrupt_->load(); }
  bool output_failed() const { return !out_.good(); }

  // After the run: the output file is closed and complete.
  void finish() {
    if (reads_records_) pump();
    print_ready(true);
    if (options_.summary) {
      if (options_.json) {
        write_summary_json(out_, summary_);
      } else {
        write_summary_text(out_, summary_);
      }
      out_.flush();
    }
    if (!stray_records_.empty()) {
      err_ << "talven-explain: the output file holds " << stray_records_.size()
           << " record(s) that no stay accounts for\n";
      consistent_ = false;
    }
    for (std::size_t k = 0; k < matched_.size(); ++k) {
      if (!matched_[k]) {
        err_ << "talven-explain: no stay with RSS number " << terminal_text(options_.rss_numbers[k])
             << " in " << options_.input << "\n";
      }
    }
  }

  bool consistent() const { return consistent_; }

 private:
  bool complete(const StayExplanation& stay) const {
    return !reads_records_ || !stay.wants_record || stay.record.has_value();
  }

  void pump() {
    std::deque<std::string> records;
    records_.read_new(records);
    for (std::string& record : records) {
      while (assign_from_ < pending_.size() && complete(pending_[assign_from_])) ++assign_from_;
      if (assign_from_ == pending_.size()) {
        stray_records_.push_back(std::move(record));
        continue;
      }
      StayExplanation& stay = pending_[assign_from_];
      check_record(stay, record);
      stay.record = std::move(record);
    }
  }

  // The record must be of the kind the stay calls for, and carry its line number or RSS number.
  void check_record(const StayExplanation& stay, std::string_view record) {
    bool fits = false;
    if (stay.outcome == Outcome::grouped) {
      fits = !is_rejection_record(record) && record.substr(0, 7) == stay.rss_number;
    } else {
      const std::string number = "N\260 " + std::to_string(stay.last_line) + " du fichier";
      fits = is_rejection_record(record) && record.find(number) != std::string_view::npos;
    }
    if (!fits) {
      err_ << "talven-explain: the record of "
           << (stay.last_line == stay.first_line ? "line " : "lines ending at line ")
           << stay.last_line << " does not fit it: " << terminal_text(record) << "\n";
      consistent_ = false;
    }
  }

  void print_ready(bool all) {
    while (!pending_.empty() && (all || complete(pending_.front()))) {
      StayExplanation& stay = pending_.front();
      if (reads_records_ && stay.wants_record && !stay.record) {
        err_ << "talven-explain: no record in the output file for line " << stay.last_line << "\n";
        consistent_ = false;
      }
      if (!options_.summary && (stay.outcome == Outcome::grouped || stay.outcome == Outcome::c05)) {
        auto& earlier = stays_of_rss_[stay.rss_number];
        stay.earlier_stays = earlier;
        earlier.emplace_back(stay.first_line, stay.last_line);
      }
      if (wanted(stay)) {
        if (options_.summary) {
          summary_.add(stay);
        } else if (options_.json) {
          write_json(out_, stay, names_);
        } else {
          write_text(out_, stay, names_);
          out_ << "\n";
        }
      }
      pending_.pop_front();
      if (assign_from_ > 0) --assign_from_;
    }
    out_.flush();
  }

  // --errors-only keeps the stays not grouped cleanly: a return code other than 00, a rejection
  // or a C05; --warnings adds the stays of return code 00 with `rum` warnings.
  bool kept_by_outcome(const StayExplanation& stay) const {
    if (!options_.errors_only) return true;
    if (stay.outcome != Outcome::grouped || stay.return_code != 0) return true;
    if (!options_.warnings) return false;
    for (const ErrorFacts& error : stay.errors) {
      if (error.kind == ErrorKind::rum) return true;
    }
    return false;
  }

  bool wanted(const StayExplanation& stay) {
    if (!kept_by_outcome(stay)) {
      // Still matched for --rss, so that a named stay that is filtered out is not reported as
      // missing.
      for (std::size_t k = 0; k < options_.rss_numbers.size(); ++k) {
        if (rss_matches(stay.rss_number, options_.rss_numbers[k])) matched_[k] = true;
      }
      return false;
    }
    if (options_.rss_numbers.empty()) return true;
    bool any = false;
    for (std::size_t k = 0; k < options_.rss_numbers.size(); ++k) {
      if (rss_matches(stay.rss_number, options_.rss_numbers[k])) {
        matched_[k] = true;
        any = true;
      }
    }
    return any;
  }

  const ExplainOptions& options_;
  const TableNames* names_;
  RunSummary summary_;
  // The summary needs no record: the output file is then not read back.
  bool reads_records_ = !options_.summary;
  // The stays of each RSS number met so far (not kept for --summary, which has its own).
  std::unordered_map<std::string, std::vector<std::pair<long, long>>> stays_of_rss_;
  std::ostream& out_;
  std::ostream& err_;
  OutputRecords records_;
  const std::atomic<bool>* interrupt_;
  std::deque<StayExplanation> pending_;
  std::size_t assign_from_ = 0;  // entries before it need no record or have theirs
  std::vector<std::string> stray_records_;
  std::vector<bool> matched_;
  bool consistent_ = true;
};

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string_view without_leading_zeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// The lines of a run file (Latin-1, CR+LF), for the message of a run that ended early.
std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// An early end leaves its message in talvenp.log (tables unusable while grouping, a first line
// without line end, a list that cannot be had), or else as the last line of rsa.err (setup
// failures, a record that cannot be had): the execution report is not written then. A failure
// that no run file holds (TALVEN_NOW refused) is told as the run gave it.
void report_early_end(const PrivateDirectory& directory, int status, const RunFailure& failure,
                      std::ostream& err) {
  err << "talven-explain: talven ended its run early, with status " << status << "\n";
  const std::vector<std::string> log = file_lines(directory.file("talvenp.log"));
  for (const std::string& line : log) err << "  talvenp.log: " << terminal_text(line) << "\n";
  if (!log.empty()) return;
  const std::vector<std::string> errors = file_lines(directory.file("rsa.err"));
  if (!errors.empty()) {
    err << "  rsa.err: " << terminal_text(errors.back()) << "\n";
  } else if (!failure.message.empty()) {
    err << "  " << terminal_text(failure.message) << "\n";
  }
}

}  // namespace

bool parse_arguments(const std::vector<std::string>& arguments, ExplainOptions& options,
                     std::string& error) {
  std::vector<std::string> positional;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    if (argument == "--json") {
      options.json = true;
    } else if (argument == "--errors-only") {
      options.errors_only = true;
    } else if (argument == "--warnings") {
      options.warnings = true;
    } else if (argument == "--summary") {
      options.summary = true;
    } else if (argument == "--rss") {
      if (k + 1 >= arguments.size() || trim_blanks(arguments[k + 1]).empty()) {
        error = "--rss needs an RSS number";
        return false;
      }
      options.rss_numbers.push_back(arguments[++k]);
    } else if (argument.size() > 2 && argument.compare(0, 2, "--") == 0) {
      error = "unknown option " + argument;
      return false;
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.size() != 2) {
    error = positional.size() < 2 ? "INPUT and TABLESDIR are needed" : "too many arguments";
    return false;
  }
  if (options.warnings && !options.errors_only) {
    error = "--warnings goes with --errors-only";
    return false;
  }
  options.input = positional[0];
  options.tables = positional[1];
  return true;
}

bool rss_matches(std::string_view field, std::string_view wanted) {
  field = trim_blanks(field);
  wanted = trim_blanks(wanted);
  if (field == wanted) return true;
  return all_digits(field) && all_digits(wanted) &&
         without_leading_zeros(field) == without_leading_zeros(wanted);
}

int run_explain_tool(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err, const std::atomic<bool>* interrupt) {
  if (arguments.size() == 1 && arguments[0] == "--help") {
    return answer_query(std::string(usage_text) + help_text, out, err);
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    return answer_query(version_line("talven-explain"), out, err);
  }
  ExplainOptions options;
  std::string error;
  if (!parse_arguments(arguments, options, error)) {
    err << "talven-explain: " << error << "\n" << usage_text;
    return usage_status;
  }

  PrivateDirectory directory;
  if (!directory.create("talven-explain")) {
    err << "talven-explain: cannot make a temporary directory\n";
    return 1;
  }
  const std::string output_path = directory.file(output_name);

  // The names of the table set, when talven-tables wrote them beside the tables.
  const std::optional<TableNames> names = load_table_names(options.tables);
  Explainer explainer(options, out, err, output_path, interrupt, names ? &*names : nullptr);
  int status = 0;
  RunFailure failure;
  {
    // talven's run files go to the private directory, never to the user's run directory.
    const ScopedVariable run_directory("TALVEN_RUN_DIR", directory.path());
    StayRecorder recorder(
        [&explainer](StayExplanation& stay) { return explainer.accept(std::move(stay)); },
        options.summary ? StayRecorder::Detail::counts : StayRecorder::Detail::full);
    std::vector<std::string> strings{"talven", options.input, output_path, options.tables};
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    // The explanations follow the output file record by record, so each record must be in the
    // file when its stay is explained: the run then writes on one thread. The summary reads no
    // record, and its run writes as talven's does.
    std::optional<RunOnOneThread> one_thread;
    if (!options.summary) one_thread.emplace();
    // The rule does not apply: TALVEN_RUN_DIR names the private directory.
    status = run_talven(static_cast<int>(strings.size()), argv.data(), recorder, &recorder,
                        RunDirectoryRule::executable_directory, &failure);
  }
  if (explainer.interrupted()) {
    err << "talven-explain: interrupted\n";
    return interrupted_status;
  }
  auto explanations_lost = [&err] {
    err << "talven-explain: the explanations could not be written\n";
    return 1;
  };
  if (explainer.output_failed()) return explanations_lost();
  explainer.finish();
  // The explanations printed after the run can fail to be written too.
  if (explainer.output_failed()) return explanations_lost();
  if (status != 0) {
    report_early_end(directory, status, failure, err);
    return status;
  }
  return explainer.consistent() ? 0 : 1;
}

}  // namespace talven::explain
