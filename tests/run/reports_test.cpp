/*
 * Compares the output of the report writers byte for byte with whole expected texts, so blanks,
 * column widths, CR+LF ends and accented characters all count. Each test fills plain structures by
 * hand (a header, counters, a stay, a grouping result), lets a writer put them into a temporary
 * file through `written`, and checks the bytes read back. The expected texts are assembled from
 * shared pieces, `date_and_period`, `log_header` and `conformity`, so changing one of these
 * affects several tests at once.
 */
#include "run/reports.h"

#include <gtest/gtest.h>

#include <functional>

#include "run/rum_lines.h"
#include "support/test_files.h"

namespace talven {
namespace {

// The bytes that `write` puts into a fresh TextOutput.
std::string written(const std::function<void(TextOutput&)>& write) {
  // Each call has its own TempDir, which lets calls be nested although both name their file "out".
  test::TempDir dir;
  TextOutput out;
  EXPECT_TRUE(out.create(dir.file("out")));
  write(out);
  // Closed before the read, so that what is compared is the finished file.
  out.close();
  return test::read_file(dir.file("out"));
}

// The text is taken as given, line end included, so a test decides whether the header ends in
// "\n".
HeaderLine header_of(std::string_view text) { return HeaderLine{std::string(text), true}; }

// Expected in the reports as 21/12/2024 14:05, with minute 5 padded to two digits. The last two
// values have no part in the expected texts.
const LocalTime december_21{2024, 12, 21, 14, 5, 0, 6};

// Accented characters are written as octal escapes of their Latin-1 bytes: \260 is the degree
// sign, \351 is e acute. An octal escape stops after three digits, so a letter such as the "r" in
// "P\351riode" can follow directly; a hexadecimal escape would swallow a following a to f. The lot
// and the two period dates come from the test header.
const std::string date_and_period =
    "\r\n\r\nDate de traitement : 21/12/2024 14:05  - N\260 de Lot : 042  \r\n"
    "P\351riode du 01/02/2024 au 31/12/2024\r\n"
    "\r\n";

TEST(ReportHeaders, ErrorsThenDifferences) {
  const HeaderLine header = header_of(std::string(test::test_header) + "\n");
  std::string differences;
  const std::string errors = written([&](TextOutput& errors_file) {
    // One call writes to both outputs, so the calls to `written` are nested: the inner one
    // finishes and hands back the differences text while the errors file is still open.
    differences = written([&](TextOutput& differences_file) {
      write_report_headers(errors_file, differences_file, "123456789", header, december_21);
    });
  });
  EXPECT_EQ(errors,
            "FINESS n\260 123456789      Erreurs retrouv\351e TALVEN-Priv\351  Version 056 (KIPLO "
            "V1)\r\n" +
                date_and_period);
  EXPECT_EQ(differences,
            "FINESS n\260 123456789      Diff\351rences de groupage entre TALVEN-Priv\351  Version "
            "056 (KIPLO V1) et fichier RSS clinique\r\n" +
                date_and_period);
}

// The empty FINESS is not padded to nine characters: the seven blanks expected after the degree
// sign are the one before the number and the six after it. Blank dates keep their slashes.
TEST(ReportHeaders, MissingFinessAndHeaderFieldsAreBlank) {
  // No RUM line: empty FINESS. A header shorter than its fields: blanks, its line end excluded.
  const LocalTime early{2025, 1, 2, 3, 4, 0, 4};
  const std::string blank_fields =
      "\r\n\r\nDate de traitement : 02/01/2025 03:04  - N\260 de Lot : 0    \r\n"
      "P\351riode du   /  /     au   /  /    \r\n"
      "\r\n";
  // "HEADER...0" has ten characters, and its last one, at position 9, is the first of the three
  // lot characters. A "\n" would sit at position 10, inside the lot, so both headers must give "0"
  // and two blanks there.
  for (const HeaderLine& header : {header_of("HEADER...0\n"), header_of("HEADER...0")}) {
    std::string differences;
    const std::string errors = written([&](TextOutput& errors_file) {
      differences = written([&](TextOutput& differences_file) {
        write_report_headers(errors_file, differences_file, "", header, early);
      });
    });
    EXPECT_EQ(
        errors,
        "FINESS n\260       Erreurs retrouv\351e TALVEN-Priv\351  Version 056 (KIPLO V1)\r\n" +
            blank_fields);
  }
}

// The expected RSS number is the 7 characters from position 12 of the stay's first line.
TEST(StayEntries, GroupingErrorAndC05Line) {
  StayLines stay;
  const std::string line = test::a04("0012345");
  stay.slots[0].text = line;
  stay.count = 1;
  GroupingResult result;
  result.ghm = {'9', '0', '0', '\0'};
  result.return_code = {'4', '1', '\0'};
  EXPECT_EQ(written([&](TextOutput& out) { write_grouping_error(out, stay, result); }),
            "================================\r\n"
            "N\260 de RSS 0012345 : \r\n"
            "Erreur de groupage : GHM : 900  Code Retour : 41\r\n");

  // A line that ends inside its RSS number gives blanks for the rest of it; a GHM or return code
  // that ends early is right-aligned over its width.
  stay.slots[0].text = "123456789A0509";
  result.ghm = {'9', '\0', '\0', '\0'};
  result.return_code = {'\0', '\0', '\0'};
  // The 14-character line leaves "09" at positions 12 and 13, so five blanks complete the RSS
  // number. The GHM "9" becomes two blanks and 9 over a width of 3, and the empty return code
  // becomes two blanks.
  EXPECT_EQ(written([&](TextOutput& out) { write_grouping_error(out, stay, result); }),
            "================================\r\n"
            "N\260 de RSS 09      : \r\n"
            "Erreur de groupage : GHM :   9  Code Retour :   \r\n");

  // The number is printed without padding, and no blank follows the colon in this record.
  EXPECT_EQ(written([](TextOutput& out) { write_c05_line(out, "123456789", 12); }),
            "123456789C05XXXXXXXXXX Enregistrement no 12 du fichier d'entr\351e :Format de RUM non "
            "conforme\r\n");
}

struct ReportCase {
  RunCounters counters;
  std::string version;
};

// Everything but the counters and the classification version is fixed here, so the expected texts
// can rely on the same FINESS, date and file names. ExecutionReport is filled by position, so the
// order of these values matters.
std::string execution_report(const ReportCase& c) {
  const HeaderLine header = header_of(std::string(test::test_header) + "\n");
  return written([&](TextOutput& out) {
    write_execution_report(out, ExecutionReport{"123456789", header, december_21, c.counters,
                                                "in.rss", "out.rsa", c.version});
  });
}

// Must stay below `date_and_period`: globals of one source file are initialised in the order they
// are defined, and this one copies the other's value.
const std::string log_header =
    "FINESS n\260 123456789      Rapport d'ex\351cution de TALVEN-Priv\351  Version 056 \r\n" +
    date_and_period;

// The lines for rejected records and for each format appear when their counter is not zero, while
// the lines read and the RSA written appear even at 0. Here 3 rejected, 4 A04 and 5 A05 lines make
// up the 12 read. Without B lines, the report ends with two totals, here 4 and 2, instead of the
// conformity analysis.
TEST(ExecutionReport, InputOfALinesOnly) {
  RunCounters counters;
  counters.lines_read = 12;
  counters.stays_closed = 7;
  counters.rejected_lines = 3;
  counters.a04_lines = 4;
  counters.a05_lines = 5;
  counters.diff_ghm_ghm = 4;
  counters.diff_ghm_cm90 = 2;
  EXPECT_EQ(execution_report({counters, "11"}),
            log_header +
                "    12 Enregistrements lus dans le fichier : in.rss \r\n"
                "     3 Enregistrements rejet\351s - Format Non Conforme - \r\n"
                "     4 Enregistrements au format 97 CIM10 non group\351 \r\n"
                "     5 Enregistrements au format 2000 CIM10 non group\351 \r\n"
                "     7  RSA  \351crits  dans  le  fichier : out.rsa (V. Classif : 11)\r\n"
                "\r\n"
                "Fichier d'entr\351e in.rss : RSS non group\351s\r\n\r\n"
                "Nombre de s\351jours group\351s sans erreur :      4\r\n"
                "Nombre de s\351jours en erreur           :      2\r\n\r\n");

  // Nothing read: only the lines that always appear, and no classification version.
  EXPECT_EQ(execution_report({RunCounters{}, ""}),
            log_header +
                "     0 Enregistrements lus dans le fichier : in.rss \r\n"
                "     0  RSA  \351crits  dans  le  fichier : out.rsa (V. Classif : )\r\n"
                "\r\n"
                "Fichier d'entr\351e in.rss : RSS non group\351s\r\n\r\n"
                "Nombre de s\351jours group\351s sans erreur :      0\r\n"
                "Nombre de s\351jours en erreur           :      0\r\n\r\n");
}

// The table rows hold the fixed counts 1 to 5, so a test using this text must set the five diff
// counters to those values, from `diff_ghm_ghm` = 1 to `diff_return_code` = 5. The three arguments
// are the parts that vary; an empty `inconsistent` means that its line is absent.
std::string conformity(std::string_view identical, std::string_view cm90,
                       std::string_view inconsistent) {
  return std::string(
             "                   Analyse de la conformit\351 du groupage\r\n"
             "\r\n") +
         std::string(identical) + std::string(cm90) + std::string(inconsistent) +
         "\r\n\tDiff\351rence entre groupage lu et groupage calcul\351 par TALVEN\r\n"
         "\t-----------------------------------------------------------\r\n"
         "\tVotre groupeur         TALVEN                Nombre de RSA\r\n"
         "\t-----------------------------------------------------------\r\n"
         "\t GHM xxx            GHM yyy diff\351rent               1\r\n"
         "\t GHM xxx            CM 90                           2\r\n"
         "\t  CM 90             GHM xxx                         3\r\n"
         "\t  CM 90             CM 90, groupe diff\351rent         4\r\n"
         "\t  CM 90             CM 90, groupe identique       \r\n"
         "\t                    code retour diff\351rent           5\r\n"
         "\t-----------------------------------------------------------\r\n";
}

// A single B line among 1000 is enough to bring in the conformity analysis.
TEST(ExecutionReport, ConformityAnalysisWhenTheInputHeldBLines) {
  RunCounters counters;
  counters.lines_read = 1000;
  counters.stays_closed = 1000;
  counters.a05_lines = 999;
  counters.b05_lines = 1;
  counters.identical_rum = 1;
  counters.identical_stays = 1;
  counters.identical_cm90_rum = 333;
  counters.identical_cm90_stays = 300;
  counters.diff_ghm_ghm = 1;
  counters.diff_ghm_cm90 = 2;
  counters.diff_cm90_ghm = 3;
  counters.diff_cm90_cm90 = 4;
  counters.diff_return_code = 5;
  const std::string counts =
      "  1000 Enregistrements lus dans le fichier : in.rss \r\n"
      "   999 Enregistrements au format 2000 CIM10 non group\351 \r\n"
      "     1 Enregistrements au format 2000 CIM10 group\351 \r\n"
      "  1000  RSA  \351crits  dans  le  fichier : out.rsa (V. Classif : 11)\r\n"
      "\r\n";
  // The percentages divide by the lines read.
  const std::string identical =
      "          1 RUM (  0.10%) pour      1 s\351jours group\351s \340 l'identique\r\n";
  // 333 of the 1000 lines read give 33.30%, just as 1 of 1000 gives 0.10% above. The 300 stays do
  // not enter into the percentage.
  const std::string cm90 = "dont    333 RUM ( 33.30%) pour    300 s\351jours en CM 90\r\n\r\n";
  EXPECT_EQ(execution_report({counters, "11"}),
            log_header + counts + conformity(identical, cm90, ""));

  // The counters set above stay in place, so the one expected change is the extra line between the
  // CM 90 line and the table.
  counters.inconsistent_rum = 6;
  counters.inconsistent_stays = 2;
  EXPECT_EQ(
      execution_report({counters, "11"}),
      log_header + counts +
          conformity(identical, cm90,
                     "Groupage inconstant dans le fichier d'entr\351e :      6 RUM soit      2 "
                     "RSA\r\n"));

  // No line read: the percentages print as zero instead of dividing by zero.
  RunCounters none;
  // A B04 count with no line read still selects the analysis, which brings the percentages into
  // play with a divisor of 0. The diff counters are set again because this is a fresh RunCounters
  // and the table expects 1 to 5.
  none.b04_lines = 1;
  none.diff_ghm_ghm = 1;
  none.diff_ghm_cm90 = 2;
  none.diff_cm90_ghm = 3;
  none.diff_cm90_cm90 = 4;
  none.diff_return_code = 5;
  EXPECT_EQ(
      execution_report({none, ""}),
      log_header +
          "     0 Enregistrements lus dans le fichier : in.rss \r\n"
          "     1 Enregistrements au format 97 CIM10 group\351 \r\n"
          "     0  RSA  \351crits  dans  le  fichier : out.rsa (V. Classif : )\r\n"
          "\r\n" +
          conformity("          0 RUM (  0.00%) pour      0 s\351jours group\351s \340 "
                     "l'identique\r\n",
                     "dont      0 RUM (  0.00%) pour      0 s\351jours en CM 90\r\n\r\n", ""));
}

// Fields are separated by " ; " and the counters are printed at their natural width, so 1234567 is
// not cut. The last three are the lines read, the stays closed and `diff_ghm_cm90`. With a default
// header the lot becomes three blanks and the dates keep just their slashes, so the number of
// fields stays the same.
TEST(HistoryLine, Bytes) {
  RunCounters counters;
  counters.lines_read = 1234567;
  counters.stays_closed = 12;
  counters.diff_ghm_cm90 = 3;
  const HeaderLine header = header_of(std::string(test::test_header) + "\n");
  EXPECT_EQ(
      written([&](TextOutput& out) { write_history_line(out, "/data/in.rss", header, counters); }),
      "/data/in.rss ; 042 ; 01/02/2024 ; 31/12/2024 ; 1234567 ; 12 ; 3 \r\n");
  EXPECT_EQ(
      written([&](TextOutput& out) { write_history_line(out, "in", HeaderLine{}, RunCounters{}); }),
      "in ;     ;   /  /     ;   /  /     ; 0 ; 0 ; 0 \r\n");
}

}  // namespace
}  // namespace talven
