/*
 * Drives runs of the program on files in a temporary directory and checks the exit status and the
 * files left behind. RunFiles lays out the directories, passes the run directory and a fixed clock
 * through environment variables and calls run_talven with a stay handler, while the header
 * functions build the opening that the reports are expected to have. Scripted handlers take the
 * place of the grouping step, to end a run at a chosen stay or to write to its files. Random
 * input, a comparison of the writer thread settings and a measurement of peak memory in a separate
 * process test the run as a whole.
 */
#include "run/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "platform/paths.h"
#include "platform/write_queue.h"
#include "run/rum_lines.h"
#include "support/test_files.h"
#include "tables/table_writer.h"

namespace talven {
namespace {

using test::a04;
using test::line_of;
using test::lines_lf;

// The reports show this moment rearranged as 21/12/2024 14:05, so report_header must change
// together with it.
const char* const fixed_now = "2024-12-21 14:05";
// The separator that the run appends to the run and tables directories.
const std::string separator(1, path_separator);

// Builds a small table of four bytes, that is two records of two bytes. The version character
// makes the three tables of a run differ from one another.
std::vector<uint8_t> valid_table(char version) {
  TableBlock block;
  block.record_length = 2;
  block.bytes = {1, 2, 3, 4};
  return build_table_file(make_table_image({version, '1'}, {block}));
}

// A directory for one run: the run files in run/, three tables in tables/, the input and the
// output beside them.
struct RunFiles {
  // Must stay the first member: the paths below are initialised from it in declaration order, and
  // it is destroyed after them.
  test::TempDir dir;
  std::string run_dir = dir.file("run");
  std::string tables = dir.file("tables");
  std::string input = dir.file("in.rss");
  std::string output = dir.file("out.rsa");

  // The input file and codegeog.tab are left out on purpose. The "input missing" case relies on
  // the first, and HandlerSeesTheRunAndCanEndIt on the second.
  RunFiles() {
    std::filesystem::create_directory(run_dir);
    std::filesystem::create_directory(tables);
    test::write_file(tables + "/arbredec.tab", valid_table('1'));
    test::write_file(tables + "/diag10cr.tab", valid_table('2'));
    test::write_file(tables + "/actecara.tab", valid_table('3'));
  }

  // Runs in process with argv[0] "talven" followed by `arguments`.
  int run(const std::vector<std::string>& arguments, StayHandler& handler) const {
    // Set again before each run, because the environment belongs to the whole test process and an
    // earlier RunFiles leaves its own directory there.
    setenv("TALVEN_RUN_DIR", run_dir.c_str(), 1);
    setenv("TALVEN_NOW", fixed_now, 1);
    std::vector<std::string> strings{"talven"};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    // The pointers lead into `strings`, which must not grow or be destroyed before run_talven
    // returns. The closing null pointer follows the convention of main and is not counted in the
    // size passed.
    std::vector<char*> argv;
    for (auto& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    return run_talven(static_cast<int>(strings.size()), argv.data(), handler);
  }
  int run(StayHandler& handler) const { return run({input, output, tables}, handler); }

  std::string run_file(std::string_view name) const {
    return test::read_file(run_dir + "/" + std::string(name));
  }
  bool has_run_file(std::string_view name) const {
    return test::file_exists(run_dir + "/" + std::string(name));
  }
};

// Builds the opening shared by rsa.err, talvenp.log and diffghm.rsa. The title follows the FINESS
// number directly, so callers supply its leading spaces and its line end.
std::string report_header(std::string_view title, std::string_view finess, std::string_view lot,
                          std::string_view period) {
  // Accented letters are Latin-1 bytes written as octal escapes, which stop after three digits. A
  // hexadecimal escape would also swallow a following letter such as the "e" in "retrouv\351e".
  return "FINESS n\260 " + std::string(finess) + std::string(title) +
         "\r\n\r\nDate de traitement : 21/12/2024 14:05  - N\260 de Lot : " + std::string(lot) +
         "  \r\nP\351riode du " + std::string(period) + "\r\n\r\n";
}

std::string error_header(std::string_view finess, std::string_view lot, std::string_view period) {
  return report_header("      Erreurs retrouv\351e TALVEN-Priv\351  Version 056 (KIPLO V1)\r\n",
                       finess, lot, period);
}

std::string differences_header(std::string_view finess, std::string_view lot,
                               std::string_view period) {
  return report_header(
      "      Diff\351rences de groupage entre TALVEN-Priv\351  Version 056 (KIPLO V1) et fichier "
      "RSS "
      "clinique\r\n",
      finess, lot, period);
}

std::string log_header(std::string_view finess, std::string_view lot, std::string_view period) {
  return report_header("      Rapport d'ex\351cution de TALVEN-Priv\351  Version 056 \r\n", finess,
                       lot, period);
}

// The period of an input without a header line: the slashes stay and blanks fill the places of the
// digits, so the number of spaces matters.
const std::string blank_period = "  /  /     au   /  /    ";
// Comes from test_header, where 01022024 starts at position 14 and 31122024 at position 22. The
// lot number 042 stands before them at position 9.
const std::string test_period = "01/02/2024 au 31/12/2024";

// ---------------------------------------------------------------------------------------------
// Failures before the input is read

TEST(RunSetup, EachFailureWritesItsMessageAndEndsWithOne) {
  // One way for the run to fail early. The members are functions of RunFiles because the paths are
  // known only once the temporary directory exists.
  struct Case {
    const char* name;
    std::function<void(RunFiles&)> prepare;
    std::function<std::vector<std::string>(const RunFiles&)> arguments;
    std::function<std::string(const RunFiles&)> errors;
  };
  auto standard = [](const RunFiles& f) {
    return std::vector<std::string>{f.input, f.output, f.tables};
  };
  auto nothing = [](RunFiles&) {};
  // Flips one bit in the middle of the file and keeps its length, so the table can still be opened
  // and read but no longer agrees with its checksum.
  auto corrupt = [](const std::string& path) {
    std::string bytes = test::read_file(path);
    bytes[bytes.size() / 2] ^= 0x01;
    test::write_file(path, bytes);
  };
  // A directory placed at a file's path makes opening that file for writing fail, whatever the
  // permissions of the user running the tests. Cases about a step after the input is opened write
  // an empty input first, or the run would stop earlier with the message for a missing input.
  const Case cases[] = {
      {"log not creatable",
       [](RunFiles& f) { std::filesystem::create_directory(f.run_dir + "/talvenp.log"); }, standard,
       [](const RunFiles& f) {
         return "Pb d'ouverture fichier log : " + f.run_dir + separator + "talvenp.log\r\n";
       }},
      {"history not creatable",
       [](RunFiles& f) { std::filesystem::create_directory(f.run_dir + "/rsa.res"); }, standard,
       [](const RunFiles& f) {
         return "Pb d'ouverture fichier historique : " + f.run_dir + separator + "rsa.res\r\n";
       }},
      {"input missing", nothing, standard,
       [](const RunFiles& f) { return "Erreur ouverture fichier en entree " + f.input + "\r\n"; }},
      {"input is a directory", [](RunFiles& f) { std::filesystem::create_directory(f.input); },
       standard,
       [](const RunFiles& f) { return "Erreur ouverture fichier en entree " + f.input + "\r\n"; }},
      {"output not creatable", [](RunFiles& f) { test::write_file(f.input, ""); },
       [](const RunFiles& f) {
         // The directory "none" does not exist, so the output file cannot be created in it.
         return std::vector<std::string>{f.input, f.dir.file("none/out"), f.tables};
       },
       [](const RunFiles& f) {
         return "Erreur ouverture fichier en sortie " + f.dir.file("none/out") + "\r\n";
       }},
      {"differences not creatable",
       [](RunFiles& f) {
         test::write_file(f.input, "");
         std::filesystem::create_directory(f.run_dir + "/diffghm.rsa");
       },
       standard,
       [](const RunFiles&) {
         return std::string("Pb d'ouverture du fichier des diff\351rences de groupage\r\n");
       }},
      {"third table absent",
       [](RunFiles& f) {
         // An absent table gives a message that names no table, unlike a checksum failure, which
         // gives the path and the number of the table.
         test::write_file(f.input, "");
         std::filesystem::remove(f.tables + "/actecara.tab");
       },
       standard, [](const RunFiles&) { return std::string("Tables non trouvees\r\n"); }},
      {"table is a directory",
       [](RunFiles& f) {
         test::write_file(f.input, "");
         std::filesystem::remove(f.tables + "/arbredec.tab");
         std::filesystem::create_directory(f.tables + "/arbredec.tab");
       },
       standard, [](const RunFiles&) { return std::string("Tables non trouvees\r\n"); }},
      {"checksum of the second table",
       [&](RunFiles& f) {
         test::write_file(f.input, "");
         corrupt(f.tables + "/diag10cr.tab");
       },
       standard,
       [](const RunFiles& f) {
         // The number after the colon is the table's place counted from 0: arbredec.tab is 0,
         // diag10cr.tab 1 and actecara.tab 2.
         return "Probleme de CRC sur table " + f.tables + separator + "diag10cr.tab : 1 \r\n";
       }},
      {"tables directory with its separator",
       [&](RunFiles& f) {
         test::write_file(f.input, "");
         corrupt(f.tables + "/actecara.tab");
       },
       [](const RunFiles& f) {
         // The argument already ends with a separator, and the expected path has a single one: the
         // run must not append a second.
         return std::vector<std::string>{f.input, f.output, f.tables + "/"};
       },
       [](const RunFiles& f) {
         return "Probleme de CRC sur table " + f.tables + "/actecara.tab : 2 \r\n";
       }},
      {"table shorter than its checksum",
       [](RunFiles& f) {
         test::write_file(f.input, "");
         // Three bytes cannot hold the checksum. The file exists, so the run reports a checksum
         // failure of table 0 and not a missing table.
         test::write_file(f.tables + "/arbredec.tab", "abc");
       },
       standard,
       [](const RunFiles& f) {
         return "Probleme de CRC sur table " + f.tables + separator + "arbredec.tab : 0 \r\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, since `prepare` leaves tables damaged or directories standing
    // in place of files.
    RunFiles files;
    c.prepare(files);
    ReleasingStayHandler handler;
    EXPECT_EQ(files.run(c.arguments(files), handler), 1);
    // Compares the whole file, so a second message or a report header written before the failure
    // would also be caught.
    EXPECT_EQ(files.run_file("rsa.err"), c.errors(files));
    // No report and no history line after an early end.
    if (std::filesystem::is_regular_file(files.run_dir + "/talvenp.log")) {
      EXPECT_EQ(files.run_file("talvenp.log"), "");
    }
    // The check for a regular file passes over the case that put a directory at this path.
    if (std::filesystem::is_regular_file(files.run_dir + "/rsa.res")) {
      EXPECT_EQ(files.run_file("rsa.res"), "");
    }
  }
}

TEST(RunSetup, NoRunFileAtAllWhenTheErrorsFileCannotBeCreated) {
  RunFiles files;
  // With its directory gone the run has nowhere to create rsa.err and so no place for a message.
  // It must return 1 without making the directory again or touching the output.
  std::filesystem::remove(files.run_dir);
  test::write_file(files.input, "");
  ReleasingStayHandler handler;
  EXPECT_EQ(files.run(handler), 1);
  EXPECT_FALSE(test::file_exists(files.run_dir));
  EXPECT_FALSE(test::file_exists(files.output));
}

TEST(RunSetup, UsageTextFromTheExecutable) {
  RunFiles files;
  // Two arguments are given and the tables directory is missing. Starting the real executable
  // checks the status that the shell would see, not just the return value of run_talven.
  const int status = test::run_program(TALVEN_EXECUTABLE, {files.input, files.output},
                                       {"TALVEN_RUN_DIR=" + files.run_dir});
  EXPECT_EQ(status, 1);
  EXPECT_EQ(files.run_file("rsa.err"),
            "\r\n\r\nVous devez saisir trois param\350tres \r\n"
            "1er  param\350tre : Fichier en entr\351e\r\n"
            "2eme param\350tre : Fichier en sortie\r\n"
            "3\350me param\350tre : Chemin absolu des tables de groupage\r\n"
            "\r\n\r\nExemple : talven entree.dat sortie.dat \\tables\\  \r\n\r\n");
  // The log and the history are created before the arguments are checked, so they exist but are
  // empty. The differences file has not been created at that point.
  EXPECT_TRUE(files.has_run_file("talvenp.log"));
  EXPECT_TRUE(files.has_run_file("rsa.res"));
  EXPECT_EQ(files.run_file("talvenp.log"), "");
  EXPECT_EQ(files.run_file("rsa.res"), "");
  EXPECT_FALSE(files.has_run_file("diffghm.rsa"));
}

// ---------------------------------------------------------------------------------------------
// Complete runs

TEST(Run, EmptyInputAndHeaderOnlyInputAreCompleteRuns) {
  RunFiles files;
  test::write_file(files.input, "");
  ReleasingStayHandler handler;
  EXPECT_EQ(files.run(handler), 0);
  EXPECT_EQ(test::read_file(files.output), "");
  EXPECT_EQ(files.run_file("rsa.err"), error_header("", "   ", blank_period));
  // Serves both runs below: the header line is not counted as a line read, so the count is 0 with
  // and without it. The classification version is empty because the handler sets none.
  const std::string report_tail = "     0 Enregistrements lus dans le fichier : " + files.input +
                                  " \r\n"
                                  "     0  RSA  \351crits  dans  le  fichier : " +
                                  files.output +
                                  " (V. Classif : )\r\n"
                                  "\r\n"
                                  "Fichier d'entr\351e " +
                                  files.input +
                                  " : RSS non group\351s\r\n\r\n"
                                  "Nombre de s\351jours group\351s sans erreur :      0\r\n"
                                  "Nombre de s\351jours en erreur           :      0\r\n\r\n";
  EXPECT_EQ(files.run_file("talvenp.log"), log_header("", "   ", blank_period) + report_tail);
  // The fields are the input path, the lot, the start and end of the period, then the lines read
  // and the RSA written, before a last count. Without a header the lot and the dates are blanks of
  // fixed width.
  EXPECT_EQ(files.run_file("rsa.res"),
            files.input + " ;     ;   /  /     ;   /  /     ; 0 ; 0 ; 0 \r\n");
  EXPECT_EQ(files.run_file("diffghm.rsa"), differences_header("", "   ", blank_period));

  // Uses the same directory again, so the comparisons below also show that the files of the first
  // run are replaced and not appended to.
  test::write_file(files.input, std::string(test::test_header) + "\r\n");
  EXPECT_EQ(files.run(handler), 0);
  EXPECT_EQ(test::read_file(files.output), std::string(test::test_header) + "\r\n");
  EXPECT_EQ(files.run_file("rsa.err"), error_header("", "042", test_period));
  EXPECT_EQ(files.run_file("talvenp.log"), log_header("", "042", test_period) + report_tail);
  // rsa.res is recreated: it holds the last run's line only.
  EXPECT_EQ(files.run_file("rsa.res"),
            files.input + " ; 042 ; 01/02/2024 ; 31/12/2024 ; 0 ; 0 ; 0 \r\n");
}

TEST(Run, RejectionsAndNonConformingStays) {
  RunFiles files;
  std::string input =
      lines_lf(test::test_header, a04("0000001"),
               a04("0000002") + "..",  // wrong length: its stay is rejected
               a04("0000002", 1), line_of("XXX", "0000003", 101));  // unknown tag: line 4
  for (int i = 0; i < 26; ++i) input += a04("0000004") + "\n";      // lines 5 to 30
  input += test::a05("0000005") + "\n";
  test::write_file(files.input, input);

  ReleasingStayHandler handler;
  // A fourth argument is ignored.
  EXPECT_EQ(files.run({files.input, files.output, files.tables, "extra"}, handler), 0);

  // The input has LF line ends, yet the copied header and the messages end with CR+LF.
  EXPECT_EQ(test::read_file(files.output),
            std::string(test::test_header) + "\r\n" +
                "123456789205XXXXXXXXXX Enregistrement N\260 4 du fichier d'entr\351e : RSS RUM "
                "version incorrecte ou longueur incorrecte \r\n"
                "123456789205XXXXXXXXXX Enregistrement N\260 30 du fichier d'entr\351e : Nb de RSS "
                "sup\351rieur \340 25 \r\n");
  EXPECT_EQ(files.run_file("rsa.err"),
            error_header("123456789", "042", test_period) +
                "123456789C05XXXXXXXXXX Enregistrement no 3 du fichier d'entr\351e :Format de RUM "
                "non conforme\r\n");
  EXPECT_EQ(files.run_file("talvenp.log"),
            log_header("123456789", "042", test_period) +
                "    31 Enregistrements lus dans le fichier : " + files.input +
                " \r\n"
                "     2 Enregistrements rejet\351s - Format Non Conforme - \r\n"
                "    28 Enregistrements au format 97 CIM10 non group\351 \r\n"
                "     1 Enregistrements au format 2000 CIM10 non group\351 \r\n"
                "     4  RSA  \351crits  dans  le  fichier : " +
                files.output +
                " (V. Classif : )\r\n"
                "\r\n"
                "Fichier d'entr\351e " +
                files.input +
                " : RSS non group\351s\r\n\r\n"
                "Nombre de s\351jours group\351s sans erreur :      0\r\n"
                "Nombre de s\351jours en erreur           :      0\r\n\r\n");
  EXPECT_EQ(files.run_file("rsa.res"),
            files.input + " ; 042 ; 01/02/2024 ; 31/12/2024 ; 31 ; 4 ; 0 \r\n");
}

TEST(Run, FirstRumLineFillingTheLimitEndsTheRunAfterTheHeaders) {
  RunFiles files;
  // The dots bring the first line after the header to the reading limit with no line end found in
  // it.
  test::write_file(files.input,
                   lines_lf(test::test_header, a04("0000001") + std::string(1898, '.')));
  ReleasingStayHandler handler;
  EXPECT_EQ(files.run(handler), 1);
  // This message stands in the log in place of the report, with no report header before it.
  EXPECT_EQ(files.run_file("talvenp.log"),
            "\r\nFichier au format incorrect\r\nEnregistrement sans CR+LF pour un fichier DOS\r\n");
  // The header of rsa.err is already written when the run fails. Its FINESS number comes from the
  // failing line itself, since test_header carries none.
  EXPECT_EQ(files.run_file("rsa.err"), error_header("123456789", "042", test_period));
  EXPECT_EQ(files.run_file("rsa.res"), "");
  EXPECT_EQ(test::read_file(files.output), std::string(test::test_header) + "\r\n");
}

// A handler standing in for the grouping dispatch: writes one line per stay to the output, and
// ends the run with `end_status` at stay number `end_at`.
class ScriptedHandler : public StayHandler {
 public:
  // Stays are counted from 1, so an `end_at` of 0 matches no stay and the run goes to its end.
  ScriptedHandler(int end_at, int end_status) : end_at_(end_at), end_status_(end_status) {}
  int handle_stay(const StayLines& stay, RunContext& run) override {
    ++stays_;
    // Copied into the handler so that the test can look at them after the run has returned.
    seen_prefix = run.tables_prefix;
    seen_finess = run.finess;
    geographic_open = run.geographic.is_open();
    run.output.print("stay %d of %d lines\n", stays_, stay.count);
    run.output.flush();
    // Set at each stay and read by the run for its closing report, where it appears as "V. Classif
    // : 11".
    run.classification_version = {'1', '1', '\0'};
    return stays_ == end_at_ ? end_status_ : 0;
  }
  std::string seen_prefix;
  std::string seen_finess;
  bool geographic_open = false;

 private:
  int stays_ = 0;
  int end_at_;
  int end_status_;
};

TEST(Run, HandlerSeesTheRunAndCanEndIt) {
  RunFiles files;
  const std::string header_copy = std::string(test::test_header) + "\r\n";
  test::write_file(files.input,
                   lines_lf(test::test_header, a04("0000001"), a04("0000002"), a04("0000003")));
  ScriptedHandler ends_at_second(2, 99);
  // The handler's status comes back unchanged. The line of stay 2 is kept, stay 3 is not handled,
  // and neither report nor history line is written.
  EXPECT_EQ(files.run(ends_at_second), 99);
  EXPECT_EQ(test::read_file(files.output),
            header_copy + "stay 1 of 1 lines\r\nstay 2 of 1 lines\r\n");
  EXPECT_EQ(files.run_file("talvenp.log"), "");
  EXPECT_EQ(files.run_file("rsa.res"), "");
  // The argument has no closing separator; the run adds it, so that a table name can be appended
  // directly.
  EXPECT_EQ(ends_at_second.seen_prefix, files.tables + separator);
  EXPECT_EQ(ends_at_second.seen_finess, "123456789");
  EXPECT_FALSE(ends_at_second.geographic_open);

  // With codegeog.tab present the run opens it; the version the handler leaves is reported.
  test::write_file(files.tables + "/codegeog.tab", std::string(64, '\0'));
  ScriptedHandler never_ends(0, 0);
  EXPECT_EQ(files.run(never_ends), 0);
  EXPECT_TRUE(never_ends.geographic_open);
  EXPECT_NE(files.run_file("talvenp.log").find("(V. Classif : 11)\r\n"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Robustness and memory

// Lines of every kind the stream tells apart, to be mixed and mutated.
std::string random_line(std::mt19937& random) {
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_int_distribution<int> count(0, 12);
  // Three possible numbers, so neighbouring lines often share one and form stays of several lines.
  const std::string rss = "000000" + std::to_string(pick(random) % 3);
  switch (pick(random)) {
    case 0:
      return a04(rss, count(random), count(random));
    case 1:
      return test::a05(rss, count(random), count(random), count(random));
    case 2:
      return test::b_line("CLINIC.GH", a04(rss, count(random), count(random)));
    case 3:
      return test::b_line("CLINIC.GH", test::a05(rss, count(random), 0, count(random)));
    case 4:
      return test::with(a04(rss), 85, "-1");
    case 5:
      // Lengths from 0 to 120 in steps of ten. line_of cuts its result to the length asked for, so
      // 10 leaves the FINESS number and the "A" of the tag, and 0 leaves an empty line.
      return line_of("A05", rss, static_cast<std::size_t>(count(random) * 10));
    case 6:
      // Lengths from 1990 to 2002, one character apart, so that a boundary within this range is
      // met from both sides.
      return line_of("A04", rss, 1990 + static_cast<std::size_t>(count(random)));
    case 7:
      return std::string(static_cast<std::size_t>(count(random)), '\r');
    default: {
      std::uniform_int_distribution<int> byte(0, 255);
      std::string bytes(static_cast<std::size_t>(count(random) * 20), '\0');
      // The bytes may include line ends and zeros, so one such "line" can reach the run as
      // several.
      for (char& b : bytes) b = static_cast<char>(byte(random));
      return bytes;
    }
  }
}

std::string random_input(std::mt19937& random) {
  std::uniform_int_distribution<int> lines(0, 60);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string input;
  if (percent(random) < 10) {
    // Raw bytes.
    input.resize(static_cast<std::size_t>(lines(random) * 50));
    for (char& b : input) b = static_cast<char>(byte(random));
    return input;
  }
  const int n = lines(random);
  for (int i = 0; i < n; ++i) {
    std::string line = i == 0 ? std::string(test::test_header) : random_line(random);
    if (!line.empty() && percent(random) < 10) {
      // Changes one byte, the header line included. The position comes from a value of 0 to 255,
      // so in longer lines only the first 256 characters can be hit.
      line[static_cast<std::size_t>(byte(random)) % line.size()] = static_cast<char>(byte(random));
    }
    input += line;
    const int end = percent(random);
    // Out of 100 lines about 60 end with LF, 30 with CR+LF, 3 with the DOS end-of-file byte and 7
    // with nothing, which joins the next line to this one.
    input += end < 60 ? "\n" : end < 90 ? "\r\n" : end < 93 ? "\x1A" : "";
  }
  return input;
}

TEST(RunRobustness, AnyInputGivesACompleteRunOrTheFirstLineFailure) {
  RunFiles files;
  // The fixed seed repeats the same inputs with one compiler and library. Others may give
  // different ones, since the standard leaves open both the algorithm of the distributions and the
  // order in which function arguments are evaluated.
  std::mt19937 random(20241221);
  ReleasingStayHandler handler;
  const std::string first_line_failure =
      "\r\nFichier au format incorrect\r\nEnregistrement sans CR+LF pour un fichier DOS\r\n";
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // The rounds share one directory, so a run that failed to replace its files would be checked
    // against those of the round before.
    test::write_file(files.input, random_input(random));
    const int status = files.run(handler);
    ASSERT_TRUE(status == 0 || status == 1) << status;
    const std::string history = files.run_file("rsa.res");
    if (status == 0) {
      // Stops the test on a shorter text, for which size() - 3 below would wrap round and substr
      // would throw.
      ASSERT_GE(history.size(), 3u);
      EXPECT_EQ(history.substr(0, files.input.size()), files.input);
      EXPECT_EQ(history.substr(history.size() - 3), " \r\n");
    } else {
      // Status 1 is accepted for this one failure alone. Any other early end would leave a
      // different log and be reported here.
      EXPECT_EQ(files.run_file("talvenp.log"), first_line_failure);
      EXPECT_EQ(history, "");
    }
  }
}

// Peak resident size (KiB) of the executable run on the input; -1 when it did not end with 0.
long peak_resident_kib(const RunFiles& files) {
  const std::string result = files.dir.file("peak");
  // This is the status of the measuring program, which returns 2 when it cannot start the run or
  // write the result. Checking it first keeps numbers left in the result file by an earlier call
  // from being taken for new ones.
  const int status = test::run_program(
      PEAK_RSS_EXECUTABLE, {result, TALVEN_EXECUTABLE, files.input, files.output, files.tables},
      // Under AddressSanitizer freed blocks wait in a quarantine that would count as growth.
      {"TALVEN_RUN_DIR=" + files.run_dir, "ASAN_OPTIONS=quarantine_size_mb=0"});
  // The status of the measured run itself, read from the result file; it is -1 there when a signal
  // ended the run.
  int run_status = -1;
  long peak = -1;
  if (status != 0 ||
      std::sscanf(test::read_file(result).c_str(), "%d %ld", &run_status, &peak) != 2 ||
      run_status != 0) {
    return -1;
  }
  return peak;
}

// Stays of 1 and of 30 lines (rejected for their length), unknown lines and lines split at the
// reading limit, repeated to `line_count` lines.
// Gives the number of lines the run reads.
int write_long_input(const std::string& path, int line_count) {
  std::ofstream out(path, std::ios::binary);
  out << test::test_header << "\r\n";
  const std::string long_line = line_of("A04", "LONG001", 2500);
  const std::string unknown = line_of("???", "UNKNOWN", 101);
  int written = 0;
  for (int block = 0; written < line_count; ++block) {
    // Always seven characters: two digits cut from 100 to 199, then five digits. Block 7 gives
    // "07" and "10007", so 0710007.
    const std::string rss =
        std::to_string(100 + block % 100).substr(1) + std::to_string(10000 + block % 80000);
    const std::string big_stay_line = a04(rss, 2, 1);
    // The lines share one number and so form a single stay, above the limit of 25. The bound on
    // `written` may cut the last one short.
    for (int i = 0; i < 30 && written < line_count; ++i, ++written) out << big_stay_line << "\r\n";
    // Eight different numbers, S100000 to S100007, give eight stays of one line. The numbers
    // return in the next block, but the big stay lies between them.
    for (int i = 0; i < 8 && written < line_count; ++i, ++written) {
      out << a04("S" + std::to_string(100000 + i), 1, 0) << "\n";
    }
    if (written < line_count) {
      // One block in 25 ends with the long line, starting with block 0.
      const bool split = block % 25 == 0;
      out << (split ? long_line : unknown) << "\n";
      written += split ? 2 : 1;  // the long line is read as two
    }
  }
  // Can be one more than `line_count` when the last line is a split one, so callers must use this
  // value and not the number they asked for.
  return written;
}

// A handler that writes to the output, rsa.err and diffghm.rsa as the grouping dispatch does
// (a record written through, buffered entries, a room filled in place) and ends the run with
// `end_status` at stay number `end_at`, after a message flushed to rsa.err.
class WritingHandler : public StayHandler {
 public:
  WritingHandler(int end_at, int end_status) : end_at_(end_at), end_status_(end_status) {}
  int handle_stay(const StayLines& stay, RunContext& run) override {
    ++stays_;
    // Positions 12 to 18 of the first line hold the RSS number, which ties each record to the stay
    // it came from.
    const std::string record = "record " + std::to_string(stays_) + " " +
                               std::string(stay.slots[0].text.substr(12, 7)) + "\r\n";
    run.output.write_through(record);
    if (stays_ % 3 == 0) run.errors.print("error of stay %d\n", stays_);
    // The room is asked for at every stay but filled and kept at every fifth. A room asked for and
    // then dropped must leave nothing in the file, in each of the writer settings.
    if (char* room = run.differences.room_for(16); stays_ % 5 == 0 && room != nullptr) {
      std::memcpy(room, "difference....\r\n", 16);
      run.differences.keep(16);
    }
    if (stays_ != end_at_) return 0;
    run.errors.write("end of the run\n");
    // Flushed before the status is returned, so the message has to follow the buffered entries
    // already printed to rsa.err.
    run.errors.flush();
    return end_status_;
  }

 private:
  int stays_ = 0;
  int end_at_;
  int end_status_;
};

// Every end of a run leaves the files that the run on one thread leaves: at the third stay,
// with the queue full, near the end, and after the last stay.
TEST(Run, TheWriterThreadLeavesTheFilesOfTheOneThreadRun) {
  std::string input = std::string(test::test_header) + "\n";
  for (int k = 1; k <= 3000; ++k) {
    // Seven digits and the closing zero. Each number occurs once, so the 3000 lines make 3000
    // stays of one line.
    char rss[8];
    std::snprintf(rss, sizeof rss, "%07d", k);
    input += a04(rss) + "\n";
  }
  struct End {
    int at;
    int status;
  };
  for (const End end : {End{3, 1}, End{3, 99}, End{700, 99}, End{2999, 1}, End{0, 0}}) {
    // Both runs in the same directory: the reports name the input and output paths.
    RunFiles files;
    test::write_file(files.input, input);
    // Every operation made at once (the reference), through the writer thread, and through the
    // queue carried out by the grouping thread (one core).
    using platform_detail::WriterThread;
    // The first setting is the reference; the results of modes 1 and 2 are compared with those of
    // mode 0.
    const WriterThread settings[] = {WriterThread::no_queue, WriterThread::always, WriterThread::never};
    std::vector<std::string> files_of_run[3];
    for (int mode = 0; mode < 3; ++mode) {
      platform_detail::set_writer_thread(settings[mode]);
      // A new handler for each run, since it counts the stays it has seen.
      WritingHandler handler(end.at, end.status);
      EXPECT_EQ(files.run(handler), end.status);
      // The setting outlives the run, so it is put back for the tests that follow. The check above
      // is an EXPECT, which does not leave the function and so cannot skip this line.
      platform_detail::set_writer_thread(WriterThread::automatic);
      auto& kept = files_of_run[mode];
      // Read into memory now, because the next mode writes to the same paths.
      kept.push_back(test::read_file(files.output));
      for (const char* name : {"rsa.err", "talvenp.log", "rsa.res", "diffghm.rsa"}) {
        kept.push_back(files.run_file(name));
      }
    }
    // Makes sure that the reference run really wrote its last record; otherwise three equally
    // empty sets of files would pass the comparison.
    EXPECT_NE(files_of_run[0][0].find("record " + std::to_string(end.at == 0 ? 3000 : end.at)),
              std::string::npos);
    for (int mode : {1, 2}) {
      for (std::size_t k = 0; k < files_of_run[0].size(); ++k) {
        // Comparing inside EXPECT_TRUE keeps whole files out of a failure message, which shows the
        // first 300 characters of each instead.
        EXPECT_TRUE(files_of_run[0][k] == files_of_run[mode][k])
            << "file " << k << " of the run ending at stay " << end.at << " in mode " << mode
            << ":\n"
            << files_of_run[0][k].substr(0, 300) << "\n---\n"
            << files_of_run[mode][k].substr(0, 300);
      }
    }
  }
}

TEST(RunMemory, PeakResidentSizeDoesNotGrowWithTheInput) {
  RunFiles files;
  write_long_input(files.input, 10'000);
  const long small = peak_resident_kib(files);
  // Replaces the input with one about a hundred times as long. The number of lines is kept for the
  // check of the history below.
  const int lines = write_long_input(files.input, 1'000'000);
  const long large = peak_resident_kib(files);
  // A failed measurement gives -1. Without these two checks a failed large run would make the
  // difference negative and pass.
  ASSERT_GT(small, 0);
  ASSERT_GT(large, 0);
  std::printf("peak resident size: %ld KiB for 10k lines, %ld KiB for 1M lines\n", small, large);
  // Keeping even five bytes for each of the 990,000 additional lines would take about 4,834 KiB
  // and go over this limit.
  EXPECT_LT(large - small, 4096) << "memory grows with the input";
  // The run really went through the whole input.
  const std::string history = files.run_file("rsa.res");
  EXPECT_NE(history.find(" ; " + std::to_string(lines) + " ; "), std::string::npos) << history;
}

}  // namespace
}  // namespace talven
