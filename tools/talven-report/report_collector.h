#pragma once
// The stay handler of a reported run: every stay goes through talven-explain's recorder (and so
// through talven's own grouping dispatch), and each stay, line or group of lines that talven
// handled is counted into the report's aggregates and written as CSV rows as it comes. Memory
// does not grow with the input beyond the aggregates, the capped per-stay parts and the stays
// that wait for their record.
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "csv_writer.h"
#include "private_run.h"
#include "report_data.h"
#include "rsa/run_counters.h"
#include "run/stay_handler.h"
#include "stay_recorder.h"
#include "table_names.h"

namespace talven::report {

struct ReportOptions {
  std::string input;
  std::string tables;
  std::string html;
  std::optional<std::string> csv_directory;
  CsvDialect csv_dialect = CsvDialect::rfc4180;
  bool rsa_fields_only = false;  // the CSV keeps only what the RSA itself carries
};

class ReportCollector final : public StayHandler {
 public:
  // `output_path` is the output file talven writes in the private directory: the RSA records
  // are read back from it as talven writes them.
  ReportCollector(const ReportOptions& options, std::string output_path, ReportData& data);
  ReportCollector(const ReportCollector&) = delete;
  ReportCollector& operator=(const ReportCollector&) = delete;

  // Creates stays.csv and errors.csv in the directory; false with the reason when it cannot.
  bool open_csv(const std::string& directory, std::string& error);

  void start_run(const RunContext& run) override;
  int handle_stay(const StayLines& stay, RunContext& run) override;
  InputObserver* input_observer() { return &recorder_; }

  // After the run, once the output file is complete. False, with the reason, when the output
  // file did not follow the stays or a CSV file could not be written.
  bool finish(std::string& problem);

 private:
  // What the report keeps of a line of a stay, taken while talven handles the stay.
  struct LineInfo {
    std::array<char, 4> unit{};
    std::array<char, 8> entry_date{};
    std::array<char, 8> exit_date{};
  };
  // A stay, line or group of lines, waiting for its record in the output file. Entries are
  // used again once counted, their containers keeping their storage.
  struct Pending {
    explain::StayExplanation stay;
    bool from_stay = false;  // handed over as a stay (else rejected by the input stream)
    std::vector<LineInfo> lines;
    RunCounters before;  // the counters before and after talven handled the stay
    RunCounters after;
    bool wants_record = false;
    bool has_record = false;
    std::string record;  // its record in the output file, once has_record
  };
  // The stay's facts once its record is known; `rsa` is empty when it has no RSA record.
  struct Counted {
    const explain::StayExplanation& stay;
    const Pending& pending;
    const std::string& rsa;
  };

  bool accept(explain::StayExplanation& stay);
  // Reads the records talven wrote since the last call, gives each to the stay or rejection it
  // belongs to, and counts every entry, in order, whose record is known (all of them when
  // `final`). False, with problem_ set, when the records do not follow the entries.
  bool pump(bool final);
  void count(const Counted& c);
  void count_comparison(const Counted& c);
  void keep_error_stay(const Counted& c);
  void write_stay_row(const Counted& c);
  void write_error_rows(const Counted& c);
  std::size_t pending_count() const { return pending_.size(); }
  Pending& pending_at(std::size_t k) { return *pending_[k]; }
  Pending& next_slot();  // the slot the next entry takes, not yet an entry
  void pop_pending() {
    free_.push_back(pending_.front());
    pending_.pop_front();
  }
  static std::string_view unit_of_rum(const Pending& pending, int rum);
  static int main_rum_of(const explain::StayExplanation& stay);

  const ReportOptions& options_;
  ReportData& data_;
  explain::OutputRecords records_;
  explain::StayRecorder recorder_;
  std::optional<TableNames> names_;  // the table set's names file, for the explanations
  bool csv_ = false;
  CsvWriter stays_csv_;
  CsvWriter errors_csv_;

  const RunContext* run_ = nullptr;
  bool in_stay_ = false;
  // The entries waiting for their record, in input order, in slots used again from entry to
  // entry with their storage: the next stay takes the slot counted last, still in the caches.
  std::deque<Pending> slots_;     // every slot made (push_back keeps them in place)
  std::deque<Pending*> pending_;  // the entries, in input order
  std::vector<Pending*> free_;    // the slots that hold no entry, the last counted at the back
  std::size_t assign_from_ = 0;  // entries before it have their record or want none
  long grouped_waiting_ = 0;     // RSA records not read back yet
  std::string problem_;
};

}  // namespace talven::report
