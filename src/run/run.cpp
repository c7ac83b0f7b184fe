#include "run/run.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_identity.h"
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
constexpr const char* geographic_table_name = "codegeog.tab";

constexpr std::string_view usage_text =
    "\n\nVous devez saisir trois param\350tres \n"
    "1er  param\350tre : Fichier en entr\351e\n"
    "2eme param\350tre : Fichier en sortie\n"
    "3\350me param\350tre : Chemin absolu des tables de groupage\n"
    "\n\nExemple : talven entree.dat sortie.dat \\tables\\  \n\n";

#ifdef _WIN32
std::string formatted(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif
std::string formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, copy);
  va_end(copy);
  return text;
}

// Verifies the trailing checksum of the three grouping tables, in order; 0 when all pass,
// otherwise 1 with the failure written to rsa.err.
int check_grouping_tables(RunContext& run) {
  for (std::size_t i = 0; i < grouping_table_names.size(); ++i) {
    const std::string path = run.tables_prefix + grouping_table_names[i];
    switch (verify_table_checksum(path)) {
      case ChecksumStatus::passed:
        break;
      case ChecksumStatus::not_found:
        report_failure(run.failure, run.errors, "Tables non trouvees\n");
        return 1;
      case ChecksumStatus::mismatch:
        report_failure(run.failure, run.errors,
                       formatted("Probleme de CRC sur table %s : %d \n", path.c_str(),
                                 static_cast<int>(i)));
        return 1;
    }
  }
  return 0;
}

// The text may fill all three characters without a NUL, so the length is bounded by the array. The
// view points into `version`, which must outlive it.
std::string_view version_text(const std::array<char, 3>& version) {
  std::size_t length = 0;
  while (length < version.size() && version[length] != '\0') ++length;
  return std::string_view(version.data(), length);
}

// The files of one run, by path: those it creates or empties and those it reads.
struct RunPaths {
  std::string errors, log, history, output, differences;
  std::string input;
  std::vector<std::string> tables;  // the three grouping tables and codegeog.tab
  bool has_arguments = false;
};

struct Collision {
  std::string first, second;
  bool touches_run_file = false;  // rsa.err, talvenp.log or rsa.res is one of the two
};

// Finds the first file to be written that is the same file as one to be read or as another to
// be written. Run files come first, so that a collision that touches them is the one told.
bool find_collision(const RunPaths& paths, Collision& found) {
  struct Named {
    const std::string* path;
    bool run_file;
    FileIdentity identity;
  };
  std::vector<Named> written = {{&paths.errors, true, {}}, {&paths.log, true, {}},
                                {&paths.history, true, {}}};
  std::vector<Named> read;
  if (paths.has_arguments) {
    written.push_back({&paths.output, false, {}});
    written.push_back({&paths.differences, false, {}});
    read.push_back({&paths.input, false, {}});
    for (const std::string& table : paths.tables) read.push_back({&table, false, {}});
  }
  for (Named& file : written) file.identity = identify_file(*file.path);
  for (Named& file : read) file.identity = identify_file(*file.path);
  for (std::size_t w = 0; w < written.size(); ++w) {
    auto collides = [&](const Named& other) {
      if (!same_file(written[w].identity, other.identity)) return false;
      found = {*written[w].path, *other.path, written[w].run_file || other.run_file};
      return true;
    };
    for (std::size_t k = w + 1; k < written.size(); ++k) {
      if (collides(written[k])) return true;
    }
    for (const Named& file : read) {
      if (collides(file)) return true;
    }
  }
  return false;
}

std::string collision_text(const Collision& collision) {
  return "Conflit de fichiers : " + collision.first + " et " + collision.second +
         " d\351signent le m\352me fichier\n";
}

std::string locked_text(const std::string& path) {
  return "Fichier " + path + " d\351j\340 utilis\351 par une autre ex\351cution de talven\n";
}

// A write, flush or close of `file` failed: the message goes to rsa.err (unless rsa.err is the
// file that failed) and the run ends with status 1.
int end_on_write_failure(RunContext& run, const TextOutput& file) {
  const std::string text =
      "Erreur d'\351criture du fichier " + file.path() + " : " + file.failure_reason() + "\n";
  if (&file != &run.errors && run.errors.is_open() && !run.errors.failed()) {
    report_failure(run.failure, run.errors, text);
  } else {
    note_failure(run.failure, run.errors, text);
    if (run.failure.unwritten_reason.empty()) run.failure.unwritten_reason = file.failure_reason();
  }
  return 1;
}

// After a failure at the end of the run: talvenp.log and rsa.res are left empty, so that
// neither tells of a complete run.
void withdraw_reports(RunContext& run, const RunPaths& paths) {
  for (TextOutput* file : {&run.log, &run.history}) {
    file->discard_buffer();
    file->close();
  }
  for (const std::string* path : {&paths.log, &paths.history}) TextOutput().create(*path);
}

int run_sequence(int argc, char** argv, StayHandler& handler, InputObserver* input_observer,
                 RunDirectoryRule rule, RunContext& run) {
  const char* fixed_time = nullptr;
  if (fixed_time_setting(&fixed_time) == FixedTimeSetting::invalid) {
    note_failure_nowhere(run.failure,
                         formatted("TALVEN_NOW incorrect : \"%s\" (attendu : AAAA-MM-JJ HH:MM, "
                                   "une date et une heure qui existent)",
                                   fixed_time));
    return 1;
  }

  const std::string run_dir = run_directory(rule, argc > 0 ? argv[0] : nullptr);
  RunPaths paths;
  paths.errors = run_dir + "rsa.err";
  paths.log = run_dir + "talvenp.log";
  paths.history = run_dir + "rsa.res";
  paths.differences = run_dir + "diffghm.rsa";
  paths.has_arguments = argc >= 4;
  if (paths.has_arguments) {
    paths.input = argv[1];
    paths.output = argv[2];
    run.tables_prefix = directory_prefix(argv[3]);
    for (const char* name : grouping_table_names) paths.tables.push_back(run.tables_prefix + name);
    paths.tables.push_back(run.tables_prefix + geographic_table_name);
  }

  // Nothing is created or emptied before the files are known apart: a file to be written that
  // is one to be read or another to be written ends the run, and a collision that touches a run
  // file leaves the run files as they are.
  Collision collision;
  const bool collides = find_collision(paths, collision);
  if (collides && collision.touches_run_file) {
    note_failure_nowhere(run.failure, collision_text(collision));
    return 1;
  }

  // The lock on rsa.err keeps the run directory's files to this run; a second run in the same
  // directory stops here, before it changes any of them.
  switch (run.errors.create(paths.errors, TextOutput::Lock::exclusive)) {
    case TextOutput::CreateStatus::created:
      break;
    case TextOutput::CreateStatus::locked:
      note_failure_nowhere(run.failure, locked_text(paths.errors));
      return 1;
    case TextOutput::CreateStatus::failed:
      note_failure_nowhere(run.failure, "Pb d'ouverture fichier erreurs : " + paths.errors +
                                            " : " + run.errors.failure_reason());
      return 1;
  }
  if (!run.log.create(paths.log)) {
    report_failure(run.failure, run.errors,
                   formatted("Pb d'ouverture fichier log : %s\n", paths.log.c_str()));
    return 1;
  }
  if (!run.history.create(paths.history)) {
    report_failure(run.failure, run.errors,
                   formatted("Pb d'ouverture fichier historique : %s\n", paths.history.c_str()));
    return 1;
  }
  if (collides) {
    report_failure(run.failure, run.errors, collision_text(collision));
    return 1;
  }

  if (!paths.has_arguments) {
    run.errors.write(usage_text);
    run.errors.flush();
    note_failure(run.failure, run.errors, one_line(usage_text, true));
    return 1;
  }

  LineReader input;
  if (!input.open(paths.input)) {
    report_failure(run.failure, run.errors,
                   formatted("Erreur ouverture fichier en entree %s\n", paths.input.c_str()));
    return 1;
  }
  switch (run.output.create(paths.output, TextOutput::Lock::exclusive)) {
    case TextOutput::CreateStatus::created:
      break;
    case TextOutput::CreateStatus::locked:
      report_failure(run.failure, run.errors, locked_text(paths.output));
      return 1;
    case TextOutput::CreateStatus::failed:
      report_failure(run.failure, run.errors,
                     formatted("Erreur ouverture fichier en sortie %s\n", paths.output.c_str()));
      return 1;
  }
  if (!run.differences.create(paths.differences)) {
    report_failure(run.failure, run.errors,
                   "Pb d'ouverture du fichier des diff\351rences de groupage\n");
    return 1;
  }

  if (int status = check_grouping_tables(run); status != 0) return status;

  // From the header line on, the files are written by the writer thread while this one reads
  // and groups the stays (where the machine gives one core, by this thread between turns of
  // grouping).
  const std::array<TextOutput*, 5> files = {&run.output, &run.errors, &run.differences, &run.log,
                                            &run.history};
  run.writer.start(files);

  InputStream stream(input, run.output, run.log, run.counters, run.finess);
  stream.set_observer(input_observer);
  open_geographic_table(run.geographic, run.tables_prefix);  // absent: fallback codes
  run.processing_time = current_local_time();

  stream.read_header_line(run.header);
  run.counters = RunCounters{};
  const FirstLineStatus first = stream.read_first_rum_line();
  // The headers carry the run's FINESS, known once the first RUM line has been read.
  write_report_headers(run.errors, run.differences, run.finess, run.header, run.processing_time);
  if (first == FirstLineStatus::too_long) {
    run.log.flush();
    note_failure(run.failure, run.log, first_line_failure_text);
    return 1;
  }

  handler.start_run(run);
  for (;;) {
    if (run.write_failed || run.writer.failed()) [[unlikely]] {
      run.writer.finish();
      return end_on_write_failure(run, *run.failed_file());
    }
    run.writer.next_stay();
    if (stream.next_stay() == StayStatus::end_of_input) break;
    if (int end = handler.handle_stay(stream.stay(), run); end != 0) {
      // A write of an earlier stay that failed on the writer thread ends the run as it would
      // have ended it on one thread, before this stay.
      run.writer.finish();
      if (run.writer.failed_before_this_stay()) return end_on_write_failure(run, *run.failed_file());
      return end;
    }
    stream.release_stay();
  }

  // Every write of the stays is made before the files are closed and checked.
  run.writer.finish();
  if (run.writer.failed_before_this_stay()) return end_on_write_failure(run, *run.failed_file());
  // Every file is closed and checked before the reports: a report tells of a complete run only
  // when every record and entry is on disk.
  for (TextOutput* file : {&run.output, &run.differences}) {
    if (!file->close()) return end_on_write_failure(run, *file);
  }
  input.close();
  if (!run.errors.flush()) return end_on_write_failure(run, run.errors);

  const ExecutionReport report{run.finess,
                               run.header,
                               run.processing_time,
                               run.counters,
                               paths.input,
                               paths.output,
                               version_text(run.classification_version)};
  write_execution_report(run.log, report);
  write_history_line(run.history, paths.input, run.header, run.counters);
  for (TextOutput* file : {&run.log, &run.history}) {
    if (!file->close()) {
      withdraw_reports(run, paths);
      return end_on_write_failure(run, *file);
    }
  }
  if (!run.errors.close()) {
    withdraw_reports(run, paths);
    return end_on_write_failure(run, run.errors);
  }
  return 0;
}

}  // namespace

int run_talven(int argc, char** argv, StayHandler& handler, InputObserver* input_observer,
               RunDirectoryRule rule, RunFailure* failure) {
  RunContext run;
  const int status = run_sequence(argc, argv, handler, input_observer, rule, run);
  if (status != 0 && failure != nullptr) *failure = run.failure;
  return status;
}

int talven_program(int argc, char** argv, StayHandler& handler, RunDirectoryRule rule) {
  RunFailure failure;
  const int status = run_talven(argc, argv, handler, nullptr, rule, &failure);
  if (status != 0) {
    if (failure.message.empty()) failure.message = "arr\352t avec le statut " + std::to_string(status);
    write_error_line(standard_error_line(failure));
  }
  return status;
}

}  // namespace talven
