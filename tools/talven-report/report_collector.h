#pragma once
// The stay handler of a reported run: every stay goes through talven-explain's recorder (and so
// through talven's own grouping dispatch), and each stay, line or group of lines that talven
// handled is counted into the report's aggregates and written as CSV rows as it comes. Memory
// does not grow with the input beyond the aggregates and the capped per-stay parts.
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
  struct LineInfo {
    std::string unit;
    std::string entry_date;
    std::string exit_date;
  };
  // A kept entry of the error table that waits for its rejection record.
  struct WaitingRejection {
    long ordinal = 0;
    std::size_t entry = 0;
    explain::StayExplanation stay;
  };

  bool accept(explain::StayExplanation&& stay);
  bool read_records(const explain::StayExplanation* grouped, std::string& rsa);
  void count(const explain::StayExplanation& stay, const std::string& rsa);
  void count_comparison(const explain::StayExplanation& stay, const std::string& rsa);
  void keep_error_stay(explain::StayExplanation&& stay, const std::string& rsa);
  void write_stay_row(const explain::StayExplanation& stay, const std::string& rsa);
  void write_error_rows(const explain::StayExplanation& stay);
  std::string unit_of_rum(int rum) const;
  int main_rum_of(const explain::StayExplanation& stay) const;

  const ReportOptions& options_;
  ReportData& data_;
  explain::OutputRecords records_;
  explain::StayRecorder recorder_;
  bool csv_ = false;
  CsvWriter stays_csv_;
  CsvWriter errors_csv_;

  const RunContext* run_ = nullptr;
  bool in_stay_ = false;
  RunCounters before_;                // the counters when the stay was handed over
  std::vector<LineInfo> lines_;       // the lines of the stay being handled
  long rejections_ = 0;               // rejections accepted
  long rejection_records_ = 0;        // rejection records read back
  std::deque<WaitingRejection> waiting_;
  std::string problem_;
};

}  // namespace talven::report
