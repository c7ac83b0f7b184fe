/*
 * Writes the texts of a run's report files through TextOutput; each function takes what it prints
 * as arguments and keeps nothing between calls. The error, difference and execution reports open
 * with the same block, written by write_report_header with a title of their own. Fields of the
 * input's header line go through write_field, so a short header gives blanks. The grouping error
 * entry is instead laid out at compile time, and write_grouping_error stores three fields in it.
 */
#include "run/reports.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <span>
#include <string>

#include "base/decimal.h"
#include "base/fixed_text.h"

namespace talven {
namespace {

// Each title is a format whose single %s takes program_version. The octal escapes are Latin-1
// bytes, such as \351 for é, so the output does not depend on the encoding of the source.
constexpr const char* errors_title =
    "      Erreurs retrouv\351e TALVEN-Priv\351  Version %s (KIPLO V1)\n";
constexpr const char* differences_title =
    "      Diff\351rences de groupage entre TALVEN-Priv\351  Version %s (KIPLO V1) et fichier RSS "
    "clinique\n";
constexpr const char* log_title = "      Rapport d'ex\351cution de TALVEN-Priv\351  Version %s \n";

constexpr std::size_t rss_position = 12;
constexpr std::size_t rss_width = 7;
constexpr std::size_t finess_width = 9;

// Writes the `width` characters of `line` at `pos`, blanks where the line ends.
void write_field(TextOutput& out, std::string_view line, std::size_t pos, std::size_t width) {
  // The buffer bounds `width` at 16, which nothing checks here; the callers below ask for 2, 3 or
  // 4.
  std::array<char, 16> buffer;
  std::span<char> field(buffer.data(), width);
  copy_field(line, pos, field);
  out.write(std::string_view(field.data(), field.size()));
}

// DD/MM/YYYY from an 8-character DDMMYYYY field of the header line.
void write_period_date(TextOutput& out, std::string_view header, std::size_t pos) {
  // The characters are copied without being checked as a date: "01032000" gives "01/03/2000", and
  // a header that ends before `pos` gives blanks around the two slashes.
  write_field(out, header, pos, 2);
  out.write("/");
  write_field(out, header, pos + 2, 2);
  out.write("/");
  write_field(out, header, pos + 4, 4);
}

void write_report_header(TextOutput& out, const char* title, std::string_view finess,
                         const HeaderLine& header, const LocalTime& time) {
  // The fields are read from the text without its line end, so that a short header cannot bring a
  // line break into the lot number or a date.
  const std::string_view content = header.content();
  out.write("FINESS n\260 ");
  out.write(finess);
  out.print(title, program_version);
  out.print("\n\nDate de traitement : %02d/%02d/%04d %02d:%02d  - N\260 de Lot : ", time.day,
            time.month, time.year, time.hour, time.minute);
  write_field(out, content, header_lot_number, 3);
  out.write("  \n");
  out.write("P\351riode du ");
  write_period_date(out, content, header_period_start);
  out.write(" au ");
  write_period_date(out, content, header_period_end);
  out.write("\n");
  out.write("\n");
}

// An empty total gives 0 rather than a division by zero. The product is taken in double, so a
// large count times 100 cannot overflow: 1 of 8 gives 12.5.
double percent_of(int32_t count, int32_t total) {
  if (total == 0) return 0.0;
  return static_cast<double>(count) * 100.0 / static_cast<double>(total);
}

// The grouping error entry of rsa.err has a fixed layout: the RSS number takes its 7
// characters and the GHM and return code are printed at their full width ("%3.3s", "%2.2s"), so
// it is a constant text with the fields stored at their places. The text holds its line ends as
// the file does (CR+LF), so that the entry goes to the output as it is, in one copy.
constexpr std::string_view error_rule = "================================\n";
constexpr std::string_view error_rss_label = "N\260 de RSS ";
constexpr std::string_view error_rss_end = " : \n";
constexpr std::string_view error_ghm_label = "Erreur de groupage : GHM : ";
constexpr std::string_view error_return_code_label = "  Code Retour : ";

// The size of `text` once each of its line ends is written as CR+LF.
constexpr std::size_t file_size_of(std::string_view text) {
  // A line end counts twice, for its CR and its LF: " : \n" has 4 characters and takes 5 in the
  // file.
  std::size_t size = text.size();
  for (char c : text) size += c == '\n' ? 1 : 0;
  return size;
}

// These offsets must add up the same pieces, in the same order, as grouping_error_template places;
// otherwise a field would be stored over a label.
constexpr std::size_t error_rss_at = file_size_of(error_rule) + file_size_of(error_rss_label);
// From the start of the RSS number: 7 for the number, 5 for " : " with its CR+LF and 27 for the
// label, so the GHM stands 39 characters further on.
constexpr std::size_t error_ghm_at =
    error_rss_at + rss_width + file_size_of(error_rss_end) + file_size_of(error_ghm_label);
constexpr std::size_t error_return_code_at =
    error_ghm_at + 3 + file_size_of(error_return_code_label);
constexpr std::size_t grouping_error_size = error_return_code_at + 2 + file_size_of("\n");

using GroupingErrorText = std::array<char, grouping_error_size>;

constexpr GroupingErrorText grouping_error_template() {
  GroupingErrorText text{};
  // The blanks fill the three gaps that `at` steps over below, of 7, 3 and 2 characters.
  for (char& c : text) c = ' ';
  std::size_t at = 0;
  auto place = [&text, &at](std::string_view value) {
    for (char c : value) {
      if (c == '\n') text[at++] = '\r';
      text[at++] = c;
    }
  };
  place(error_rule);
  place(error_rss_label);
  at += rss_width;
  place(error_rss_end);
  place(error_ghm_label);
  at += 3;
  place(error_return_code_label);
  at += 2;
  place("\n");
  return text;
}

constexpr GroupingErrorText blank_grouping_error = grouping_error_template();
// The entry ends in CR+LF only if the pieces placed fill the array exactly; a gap made shorter in
// the template alone would leave blanks here.
static_assert(blank_grouping_error[grouping_error_size - 2] == '\r' &&
              blank_grouping_error[grouping_error_size - 1] == '\n');

}  // namespace

void write_report_headers(TextOutput& errors, TextOutput& differences, std::string_view finess,
                          const HeaderLine& header, const LocalTime& processing_time) {
  write_report_header(errors, errors_title, finess, header, processing_time);
  write_report_header(differences, differences_title, finess, header, processing_time);
}

// The stay must hold at least one line, since the RSS number is read from its first slot;
// next_stay gathers only lines of one number, so the first speaks for all.
void write_grouping_error(TextOutput& errors, const StayLines& stay, const GroupingResult& result) {
  // The entry already holds its CR+LF line ends: it is built where the output keeps it, and goes
  // through a copy of its own only when the output's buffer lacks the room.
  GroupingErrorText local;
  char* room = errors.room_for(grouping_error_size);
  char* entry = room != nullptr ? room : local.data();
  // The whole text is copied first and the fields are stored over its blanks; in the other order
  // the copy would wipe them out.
  std::memcpy(entry, blank_grouping_error.data(), grouping_error_size);
  // The RSS number: copied whole when the line holds it, as nearly every line does; blanks where
  // a shorter line ends.
  const std::string_view first_line = stay.slots[0].text;
  if (first_line.size() >= rss_position + rss_width) {
    std::memcpy(entry + error_rss_at, first_line.data() + rss_position, rss_width);
  } else {
    copy_field(first_line, rss_position, std::span<char>(entry + error_rss_at, rss_width));
  }
  put_right_aligned<3>(entry + error_ghm_at, result.ghm);
  put_right_aligned<2>(entry + error_return_code_at, result.return_code);
  if (room != nullptr) {
    errors.keep(grouping_error_size);
  } else {
    // The entry already has a CR before each LF, so it must go out unchanged.
    errors.write_as_is(std::string_view(entry, grouping_error_size));
  }
}

void write_c05_line(TextOutput& errors, std::string_view finess, long line_number) {
  // The FINESS right-aligned in 9 characters, "C05", and ten X over the next ten positions.
  std::string_view shown = finess.substr(0, finess_width);
  // A FINESS of 8 characters gets one blank in front; one of 9 or more, cut above to its first 9,
  // gets none.
  for (std::size_t k = shown.size(); k < finess_width; ++k) errors.write(" ");
  errors.write(shown);
  errors.write("C05XXXXXXXXXX Enregistrement no ");
  // A 64-bit long takes at most 20 characters with its sign, so the conversion cannot run out of
  // room and its error is not looked at. to_chars adds no null, so the text's length comes from
  // `end`.
  char number[24];
  auto [end, error] = std::to_chars(number, number + sizeof number, line_number);
  (void)error;
  errors.write(std::string_view(number, static_cast<std::size_t>(end - number)));
  errors.write(" du fichier d'entr\351e :Format de RUM non conforme\n");
}

void write_execution_report(TextOutput& log, const ExecutionReport& report) {
  const RunCounters& c = report.counters;
  const std::string input(report.input_path);
  const std::string output(report.output_path);
  const std::string version(report.classification_version);

  write_report_header(log, log_title, report.finess, report.header, report.processing_time);
  // The braces widen each counter to the long that %ld reads, and would refuse to compile for a
  // type that could lose its value.
  log.print("%6ld Enregistrements lus dans le fichier : %s \n", long{c.lines_read}, input.c_str());
  // This line and the four format lines after it are left out when their count is zero.
  if (c.rejected_lines != 0) {
    log.print("%6ld Enregistrements rejet\351s - Format Non Conforme - \n", long{c.rejected_lines});
  }
  if (c.a04_lines != 0) {
    log.print("%6ld Enregistrements au format 97 CIM10 non group\351 \n", long{c.a04_lines});
  }
  if (c.a05_lines != 0) {
    log.print("%6ld Enregistrements au format 2000 CIM10 non group\351 \n", long{c.a05_lines});
  }
  if (c.b04_lines != 0) {
    log.print("%6ld Enregistrements au format 97 CIM10 group\351 \n", long{c.b04_lines});
  }
  if (c.b05_lines != 0) {
    log.print("%6ld Enregistrements au format 2000 CIM10 group\351 \n", long{c.b05_lines});
  }
  // next_stay raises stays_closed for a stay over 25 lines too, for which it writes a rejection
  // record instead of handing the stay over.
  log.print("%6ld  RSA  \351crits  dans  le  fichier : %s (V. Classif : %s)\n",
            long{c.stays_closed}, output.c_str(), version.c_str());
  log.write("\n");

  // One B line of correct length is enough to choose the comparison, even among A lines, because
  // the stream counts a line under its tag only when its length is right.
  if (static_cast<long>(c.b04_lines) + c.b05_lines != 0) {
    log.write("                   Analyse de la conformit\351 du groupage\n");
    log.write("\n");
    // The percentages are shares of all RUM lines read, rejected ones included, not of the B
    // lines: 50 RUM out of 200 lines read print as 25.00.
    log.print("     %6ld RUM (%6.2f%%) pour %6ld s\351jours group\351s \340 l'identique\n",
              long{c.identical_rum}, percent_of(c.identical_rum, c.lines_read),
              long{c.identical_stays});
    log.print("dont %6ld RUM (%6.2f%%) pour %6ld s\351jours en CM 90\n\n",
              long{c.identical_cm90_rum}, percent_of(c.identical_cm90_rum, c.lines_read),
              long{c.identical_cm90_stays});
    if (c.inconsistent_rum != 0) {
      log.print("Groupage inconstant dans le fichier d'entr\351e : %6ld RUM soit %6ld RSA\n",
                long{c.inconsistent_rum}, long{c.inconsistent_stays});
    }
    log.write("\n\tDiff\351rence entre groupage lu et groupage calcul\351 par TALVEN\n");
    log.write("\t-----------------------------------------------------------\n");
    log.write("\tVotre groupeur         TALVEN                Nombre de RSA\n");
    log.write("\t-----------------------------------------------------------\n");
    log.print("\t GHM xxx            GHM yyy diff\351rent          %6ld\n", long{c.diff_ghm_ghm});
    log.print("\t GHM xxx            CM 90                      %6ld\n", long{c.diff_ghm_cm90});
    log.print("\t  CM 90             GHM xxx                    %6ld\n", long{c.diff_cm90_ghm});
    log.print("\t  CM 90             CM 90, groupe diff\351rent    %6ld\n", long{c.diff_cm90_cm90});
    // This row of the table takes two lines: its count is printed on the second, after the return
    // code label.
    log.write("\t  CM 90             CM 90, groupe identique       \n");
    log.print("\t                    code retour diff\351rent      %6ld\n",
              long{c.diff_return_code});
    log.write("\t-----------------------------------------------------------\n");
  } else {
    log.print("Fichier d'entr\351e %s : RSS non group\351s\n\n", input.c_str());
    // Without a grouping to compare with, the counters of the table's first two rows serve as the
    // numbers of stays grouped without error and in error. A change in how they are counted
    // affects both branches.
    log.print("Nombre de s\351jours group\351s sans erreur : %6ld\n", long{c.diff_ghm_ghm});
    log.print("Nombre de s\351jours en erreur           : %6ld\n\n", long{c.diff_ghm_cm90});
  }
}

void write_history_line(TextOutput& history, std::string_view input_path, const HeaderLine& header,
                        const RunCounters& counters) {
  const std::string_view content = header.content();
  history.write(input_path);
  history.write(" ; ");
  write_field(history, content, header_lot_number, 3);
  history.write(" ; ");
  write_period_date(history, content, header_period_start);
  history.write(" ; ");
  write_period_date(history, content, header_period_end);
  // The last number is the counter that the execution report shows as stays in error for an
  // ungrouped input, and as the GHM to CM 90 row otherwise.
  history.print(" ; %ld ; %ld ; %ld \n", long{counters.lines_read}, long{counters.stays_closed},
                long{counters.diff_ghm_cm90});
}

}  // namespace talven
