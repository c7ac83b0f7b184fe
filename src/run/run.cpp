#include "run/run.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/line_reader.h"
#include "platform/paths.h"
#include "run/input_stream.h"
#include "run/reports.h"
#include "tables/geographic_table.h"
#include "tables/table_file.h"

namespace talven {
namespace {

constexpr std::array<const char*, 3> grouping_table_names = {"arbredec.tab", "diag10cr.tab",
                                                             "actecara.tab"};

void write_usage(TextOutput& errors) {
  errors.write("\n\nVous devez saisir trois param\350tres \n");
  errors.write("1er  param\350tre : Fichier en entr\351e\n");
  errors.write("2eme param\350tre : Fichier en sortie\n");
  errors.write("3\350me param\350tre : Chemin absolu des tables de groupage\n");
  errors.write("\n\nExemple : talven entree.dat sortie.dat \\tables\\  \n\n");
}

// Verifies the trailing checksum of the three grouping tables, in order; 0 when all pass,
// otherwise 1 with the failure written to rsa.err.
int check_grouping_tables(const std::string& tables_prefix, TextOutput& errors) {
  for (std::size_t i = 0; i < grouping_table_names.size(); ++i) {
    const std::string path = tables_prefix + grouping_table_names[i];
    switch (verify_table_checksum(path)) {
      case ChecksumStatus::passed:
        break;
      case ChecksumStatus::not_found:
        errors.write("Tables non trouvees\n");
        return 1;
      case ChecksumStatus::mismatch:
        errors.print("Probleme de CRC sur table %s : %d \n", path.c_str(), static_cast<int>(i));
        return 1;
    }
  }
  return 0;
}

std::string_view version_text(const std::array<char, 3>& version) {
  std::size_t length = 0;
  while (length < version.size() && version[length] != '\0') ++length;
  return std::string_view(version.data(), length);
}

}  // namespace

int run_talven(int argc, char** argv, StayHandler& handler, InputObserver* input_observer,
               RunDirectoryRule rule) {
  RunContext run;

  const std::string run_dir = run_directory(rule, argc > 0 ? argv[0] : nullptr);
  if (!run.errors.create(run_dir + "rsa.err")) return 1;
  const std::string log_path = run_dir + "talvenp.log";
  if (!run.log.create(log_path)) {
    run.errors.print("Pb d'ouverture fichier log : %s\n", log_path.c_str());
    return 1;
  }
  const std::string history_path = run_dir + "rsa.res";
  if (!run.history.create(history_path)) {
    run.errors.print("Pb d'ouverture fichier historique : %s\n", history_path.c_str());
    return 1;
  }

  if (argc < 4) {
    write_usage(run.errors);
    return 1;
  }
  const std::string input_path = argv[1];
  const std::string output_path = argv[2];
  run.tables_prefix = directory_prefix(argv[3]);

  LineReader input;
  if (!input.open(input_path)) {
    run.errors.print("Erreur ouverture fichier en entree %s\n", input_path.c_str());
    return 1;
  }
  if (!run.output.create(output_path)) {
    run.errors.print("Erreur ouverture fichier en sortie %s\n", output_path.c_str());
    return 1;
  }
  if (!run.differences.create(run_dir + "diffghm.rsa")) {
    run.errors.write("Pb d'ouverture du fichier des diff\351rences de groupage\n");
    return 1;
  }

  if (int status = check_grouping_tables(run.tables_prefix, run.errors); status != 0) return status;

  InputStream stream(input, run.output, run.log, run.counters, run.finess);
  stream.set_observer(input_observer);
  open_geographic_table(run.geographic, run.tables_prefix);  // absent: fallback codes
  run.processing_time = current_local_time();

  stream.read_header_line(run.header);
  run.counters = RunCounters{};
  const FirstLineStatus first = stream.read_first_rum_line();
  // The headers carry the run's FINESS, known once the first RUM line has been read.
  write_report_headers(run.errors, run.differences, run.finess, run.header, run.processing_time);
  if (first == FirstLineStatus::too_long) return 1;

  handler.start_run(run);
  for (;;) {
    if (stream.next_stay() == StayStatus::end_of_input) break;
    if (int end = handler.handle_stay(stream.stay(), run); end != 0) return end;
    stream.release_stay();
  }

  run.output.close();
  input.close();

  const ExecutionReport report{run.finess,
                               run.header,
                               run.processing_time,
                               run.counters,
                               input_path,
                               output_path,
                               version_text(run.classification_version)};
  write_execution_report(run.log, report);
  write_history_line(run.history, input_path, run.header, run.counters);
  return 0;
}

}  // namespace talven
