// talven-report's CSV files in a real client (the sqlite3 shell), its counts by hand on small
// fixtures, its capped per-stay parts, and its command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "explain_fixture.h"
#include "report_fixture.h"
#include "report_page.h"
#include "report_tool.h"

namespace talven {
namespace {

using test::a04_line;
using test::chained;
using test::RumFields;

// Directory of the demo tables in the build tree. It need not exist, so each test that uses it
// first looks for arbredec.tab in it and skips when that file is absent.
std::string demo_tables() { return std::string(TALVEN_BINARY_DIR) + "/data/demo-tables"; }

// What the sqlite3 shell must print for the queries of csv_queries, from talven's own files.
std::string expected_answers(const test::ReportRun& run) {
  const std::vector<std::string> rsa = run.rsa_records();
  long cmd90 = 0;
  // Characters 46 and 47 of an RSA record hold its CMD, and "90" marks a stay in error. substr
  // throws on a record shorter than 46 characters, so a truncated record ends the test with an
  // exception instead of being counted.
  for (const std::string& record : rsa) cmd90 += record.substr(46, 2) == "90" ? 1 : 0;
  // A negative figure means that the log gives no such count, and then only the RSA records are
  // relied on. EXPECT is used because the ASSERT macros do not compile in a function that returns
  // a value.
  if (const long in_error = test::log_figure(run.log, "s\xE9jours en erreur", true);
      in_error >= 0) {
    EXPECT_EQ(in_error, cmd90);
  }
  std::ostringstream out;
  out << "in_error|" << cmd90 << "\n";
  // The map yields its codes in ascending order, which is what ORDER BY return_code gives on the
  // other side. Code 00 is left out by the query, since these counts come from the error file
  // alone.
  for (const auto& [code, count] : test::error_file_return_codes(run.errors)) {
    out << "return_code|" << code << "|" << count << "\n";
  }
  // Labels, separators and order must follow csv_queries exactly, because the two texts are
  // compared as one string. The shell's default output puts "|" between columns and ends each row
  // with a newline, so 12 RSA records read "rsa|12".
  out << "c05|" << test::occurrences(run.errors, "C05XXXXXXXXXX") << "\n"
      << "lines_read|" << test::log_figure(run.log, "Enregistrements lus") << "\n"
      << "rsa|" << rsa.size() << "\n";
  return out.str();
}

// The lines stay at the left margin because the shell recognises a dot command only at the start
// of a line. .import takes the column names from the CSV header as long as the table does not
// exist yet, and the bare file names depend on the directory the shell runs in. The CAST makes MAX
// compare numbers: as text, "9" would rank above "35". That maximum equals the lines read only if
// the input's last line belongs to a row of stays.csv.
constexpr const char* csv_queries = R"(.import --csv stays.csv stays
.import --csv errors.csv errors
SELECT 'in_error', COUNT(*) FROM stays WHERE outcome = 'grouped' AND cmd = '90';
SELECT 'return_code', return_code, COUNT(*) FROM stays WHERE return_code NOT IN ('', '00')
  GROUP BY return_code ORDER BY return_code;
SELECT 'c05', COUNT(*) FROM stays WHERE outcome = 'c05';
SELECT 'lines_read', MAX(CAST(last_line AS INTEGER)) FROM stays;
SELECT 'rsa', COUNT(*) FROM stays WHERE outcome = 'grouped';
)";

// Runs both programs on one input, then puts the CSV files against talven's own log, error file
// and RSA records. No options are passed, so the files are in the plain comma form the queries
// expect. A failed ASSERT leaves only this helper, and the caller goes on with its next input.
void expect_sqlite_counts_agree(const std::string& input, const std::string& tables) {
  test::ReportRun run;
  test::run_both(run, input, tables);
  ASSERT_EQ(run.talven_status, 0);
  ASSERT_EQ(run.report_status, 0) << run.report_err;
  EXPECT_EQ(test::sqlite(run.csv_directory, csv_queries), expected_answers(run));
  // Every error of errors.csv belongs to a row of stays.csv, and every stay in error has its
  // deciding error there.
  EXPECT_EQ(test::sqlite(run.csv_directory, R"(.import --csv stays.csv stays
.import --csv errors.csv errors
SELECT COUNT(*) FROM errors WHERE rss NOT IN (SELECT rss FROM stays);
SELECT COUNT(*) FROM stays WHERE return_code NOT IN ('', '00') AND deciding_error = '';
)"),
            "0\n0\n");
}

TEST(ReportCsv, SqliteCountsAgreeWithTalvensFiles) {
  // The command is run only for its exit status: a shell that cannot find sqlite3 returns a
  // nonzero one, and the test is then skipped rather than failed.
  if (std::system("sqlite3 -version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the sqlite3 shell is not installed (Debian's sqlite3)";
  }
  if (!std::filesystem::exists(demo_tables() + "/arbredec.tab")) {
    GTEST_SKIP() << "the demo tables are not built in " << demo_tables();
  }
  const std::string demo = std::string(TALVEN_SOURCE_DIR) + "/data/demo/";
  for (const char* name : {"demo.rss", "demo-b.rss"}) {
    SCOPED_TRACE(name);
    expect_sqlite_counts_agree(demo + name, demo_tables());
  }
#ifdef BENCH_GENERATOR
  // The directory has to live until the last check, since the generated input is read from it. A
  // generator that fails stops the test here, before any count is compared on an absent or partial
  // input.
  test::TempDir dir;
  const std::string input = dir.file("generated.rss");
  ASSERT_EQ(test::run_program(BENCH_GENERATOR, {"--stays", "3000", "--seed", "11", input}), 0);
  SCOPED_TRACE("generated month");
  expect_sqlite_counts_agree(input, demo_tables());
#endif
}

// The lines of a CSV file cut at CR+LF; the last one is what follows the last CR+LF.
std::vector<std::string> csv_lines(const std::string& text) {
  std::vector<std::string> lines;
  // Each turn cuts one line and moves past the two bytes of its CR+LF. "a\r\nb\r\n" gives "a", "b"
  // and "", and an empty text gives one empty string. Quotes are not interpreted, and a lone CR or
  // LF stays inside its line, so a wrong line ending shows up as a difference.
  for (std::size_t begin = 0;;) {
    const std::size_t end = text.find("\r\n", begin);
    if (end == std::string::npos) {
      lines.push_back(text.substr(begin));
      break;
    }
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 2;
  }
  return lines;
}

TEST(ReportCsv, RowsHoldTheStayAsTalvenSawIt) {
  // Five lines make four stays, as the last two share an RSS number. The second stay's number has
  // six characters and comes back padded to seven, with a trailing space; it starts with "=" to
  // exercise the spreadsheet variant. Its unit holds both separators and a quote, so it must be
  // quoted, with the quote doubled, in either form.
  test::ExplainFiles files({
      a04_line(RumFields{.rss = "0000001", .procedures = {"P001"}}),
      a04_line(RumFields{.rss = "=1+2+3", .unit = ";\"x,", .sex = '3'}),
      a04_line(RumFields{.rss = "0000003", .entry = "05032020", .exit = "01032020"}),
      a04_line(RumFields{.rss = "0000004", .exit = "03032020", .exit_mode = '6', .destination = '1'}),
      a04_line(RumFields{.rss = "0000004", .unit = "0002", .entry = "04032020", .exit = "06032020",
                   .entry_mode = '6', .provenance = '1'}),
  });
  // One input, two sets of options. In the last stay, length_of_stay is 4, the sum of its RUMs' 2
  // + 2 days, although its dates are 5 days apart; in the third, the exit before the entry gives
  // -4. The rum column counts from 0, so that stay's second RUM is 1. For the stay with codes "61
  // 17", only the row of 17 has decides at 1, matching return code 17. Literals are split after an
  // escape followed by a letter such as "e", which would otherwise be read as part of the hex
  // escape.
  const struct {
    std::vector<std::string> options;
    // Bytes the file must start with: none in the plain form, the UTF-8 byte order mark in the
    // spreadsheet form. There an apostrophe also goes before a value starting with "=", so that a
    // spreadsheet reads text and not a formula.
    std::string bom;
    std::vector<std::string> stays;
    std::vector<std::string> errors;
  } cases[] = {
      {{},
       "",
       {"rss,first_line,last_line,outcome,cmd,ghm,return_code,clinic_cmd,clinic_ghm,"
        "clinic_return_code,rum_count,main_rum_line,main_unit,entry_date,exit_date,"
        "length_of_stay,age_years,age_days,sex,entry_mode,exit_mode,dp,dr,das_count,"
        "procedure_count,deciding_error,rum_error_codes",
        "0000001,1,1,grouped,06,210,00,,,,1,1,0001,2020-03-01,2020-03-05,4,50,,1,8,8,A01,,0,1,,",
        "=1+2+3 ,2,2,grouped,90,900,17,,,,1,,,2020-03-01,2020-03-05,4,50,,3,8,8,A01,,"
        "0,0,rum 17,61 17",
        "0000003,3,3,grouped,90,900,32,,,,1,,,2020-03-05,2020-03-01,-4,50,,1,8,8,A01,,0,0,"
        "rum 32,32",
        "0000004,4,5,grouped,90,900,23,,,,2,,,2020-03-01,2020-03-06,4,50,,1,8,8,A01,,2,0,"
        "rum 23,23"},
       // Each error with the fields it judged and their values as the RUM held them.
       {"rss,line,rum,kind,code,field,value,label,decides,unit",
        "=1+2+3 ,2,0,rum,61,rss_number,=1+2+3 ,"
        "num\xC3\xA9ro RSS : caract\xC3\xA8re invalide,0,\";\"\"x,\"",
        "=1+2+3 ,2,0,rum,17,sex,3,sexe ni 1 ni 2,1,\";\"\"x,\"",
        "0000003,3,0,rum,32,exit_date|entry_date,01032020|05032020,"
        "date de sortie ant\xC3\xA9rieure \xC3\xA0 la date d'entr\xC3\xA9" "e,1,0001",
        "0000004,5,1,rum,23,entry_date|exit_date@previous,04032020|03032020,"
        "date d'entr\xC3\xA9" "e diff\xC3\xA9rente de la date de sortie du RUM "
        "pr\xC3\xA9" "c\xC3\xA9" "dent,1,0002"}},
      {{"--csv-excel", "--rsa-fields"},
       "\xEF\xBB\xBF",
       {"rss;first_line;last_line;outcome;cmd;ghm;return_code;clinic_cmd;clinic_ghm;"
        "clinic_return_code;rum_count;main_rum_line;main_unit;exit_month;"
        "length_of_stay;age_years;age_days;sex;entry_mode;exit_mode;dp;dr;das_count;"
        "procedure_count;deciding_error;rum_error_codes",
        "0000001;1;1;grouped;06;210;00;;;;1;1;0001;2020-03;4;50;;1;8;8;A01;;0;1;;",
        "'=1+2+3 ;2;2;grouped;90;900;17;;;;1;;;2020-03;4;50;;3;8;8;A01;;0;0;rum 17;61 17",
        "0000003;3;3;grouped;90;900;32;;;;1;;;2020-03;-4;50;;1;8;8;A01;;0;0;rum 32;32",
        "0000004;4;5;grouped;90;900;23;;;;2;;;2020-03;4;50;;1;8;8;A01;;2;0;rum 23;23"},
       // The RSS number and the sex are in the RSA; the full dates are not.
       {"rss;line;rum;kind;code;field;value;label;decides;unit",
        "'=1+2+3 ;2;0;rum;61;rss_number;'=1+2+3 ;"
        "num\xC3\xA9ro RSS : caract\xC3\xA8re invalide;0;\";\"\"x,\"",
        "'=1+2+3 ;2;0;rum;17;sex;3;sexe ni 1 ni 2;1;\";\"\"x,\"",
        "0000003;3;0;rum;32;exit_date|entry_date;********|********;"
        "date de sortie ant\xC3\xA9rieure \xC3\xA0 la date d'entr\xC3\xA9" "e;1;0001",
        "0000004;5;1;rum;23;entry_date|exit_date@previous;********|********;"
        "date d'entr\xC3\xA9" "e diff\xC3\xA9rente de la date de sortie du RUM "
        "pr\xC3\xA9" "c\xC3\xA9" "dent;1;0002"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "RFC 4180" : "spreadsheet variant, RSA fields");
    test::ReportRun run;
    test::run_both(run, files.input, files.tables, c.options);
    ASSERT_EQ(run.report_status, 0) << run.report_err;
    // Naming std::pair in the first element gives the list its type, to which the second element
    // is then converted. The pairs hold pointers, so the expected rows are not copied here.
    for (const auto& [name, rows] : {std::pair{"stays.csv", &c.stays}, {"errors.csv", &c.errors}}) {
      const std::string text = test::read_file(run.csv_directory + "/" + name);
      // With an empty mark this compares two empty strings and passes. An unwanted mark in the
      // plain form is caught below instead, because it would stay in front of the header row.
      ASSERT_EQ(text.substr(0, c.bom.size()), c.bom) << name;
      std::vector<std::string> expected = *rows;
      expected.push_back("");  // the last row ends with CR+LF too
      EXPECT_EQ(csv_lines(text.substr(c.bom.size())), expected) << name;
    }
  }
}

// The bars of an error chart of the page: code -> errors and stays.
std::map<std::string, std::pair<long, long>> error_bars(const std::string& page,
                                                        const std::string& chart) {
  std::map<std::string, std::pair<long, long>> bars;
  const std::size_t begin = page.find("id=\"" + chart + "\"");
  if (begin == std::string::npos) return bars;
  // Cutting at the end of the figure keeps the rows of later charts out. The text needs a named
  // variable, since the regex iterators below point into it.
  const std::string part = page.substr(begin, page.find("</figure>", begin) - begin);
  // "." does not match a line break here, so a row is found only when its key, value and stays
  // cells stand on one line. The lazy ".*?" stops at the first value cell after the key. Rows
  // whose key is not made of digits are passed over.
  static const std::regex row(
      "<tr data-key=\"([0-9]+)\">.*?<td class=\"value\" data-value=\"([0-9]+)\">[0-9]+</td>"
      "<td class=\"stays\" data-stays=\"([0-9]+)\">");
  for (std::sregex_iterator it(part.begin(), part.end(), row), none; it != none; ++it) {
    // First the number of errors, then the number of stays that have them: two faulty RUMs in one
    // stay count as {2, 1}.
    bars[(*it)[1]] = {std::stol((*it)[2]), std::stol((*it)[3])};
  }
  return bars;
}

// The report's page and talven-explain --summary count the same stays, return codes, `rum`
// errors and rejections of one input alike.
void expect_summary_agrees(const std::string& input, const std::string& tables) {
  test::ReportRun run;
  test::run_both(run, input, tables);
  ASSERT_EQ(run.report_status, 0) << run.report_err;
  // The page is searched as written to disk, with no browser involved, so these checks run on a
  // machine without one.
  const std::string page = test::read_file(run.html_path);
  const test::ToolRun explained = test::run_tool({input, tables, "--summary", "--json"});
  ASSERT_EQ(explained.status, 0) << explained.err;
  const std::vector<test::Json> lines = explained.stays();
  // The summary is expected as a single JSON line. The size is asserted before lines[0] is used.
  ASSERT_EQ(lines.size(), 1u) << explained.out;
  const test::Json& summary = lines[0]["summary"];
  // A row absent from the page becomes -1, which no count can equal, so the comparison fails with
  // both figures shown instead of reading an empty optional.
  const auto own = [&page](const std::string& row) {
    return test::row_figure(page, "count-" + row, "own").value_or(-1);
  };

  const test::Json& stays = summary["stays"];
  const test::Json& rejections = summary["rejections"];
  EXPECT_EQ(own("rsa"), stays["grouped"].number());
  EXPECT_EQ(own("cmd90"), stays["in_cmd_90"].number());
  EXPECT_EQ(own("c05-stays"), rejections["c05"].number());
  EXPECT_EQ(own("c05-lines"), rejections["c05_lines"].number());
  // The page has one row for both kinds of rejected line, while the summary keeps them apart,
  // hence the sum.
  EXPECT_EQ(own("rejected-lines"),
            rejections["unknown_tag"].number() + rejections["too_short"].number());
  EXPECT_EQ(own("too-many"), rejections["too_many_lines"].number());

  std::map<std::string, long> summary_codes;
  for (const test::Json& code : summary["return_codes"].items()) {
    summary_codes[code["code"].text()] = code["count"].number();
  }
  std::map<std::string, long> page_codes;
  for (const test::PageBar& bar : test::chart_bars(page, "chart-return-codes")) {
    page_codes[bar.key] = bar.value;
  }
  // The summary counts the return codes of the stays with an RSA record; the page also those
  // of the stays rejected on return code 59, which only the page shows.
  page_codes.erase("59");
  EXPECT_EQ(page_codes, summary_codes);

  std::map<std::string, std::pair<long, long>> summary_errors;
  for (const test::Json& error : summary["rum_errors"].items()) {
    char code[8];
    // The summary gives the code as a number and the page as a key of at least two digits, so 7
    // must become "07" to match. snprintf cuts anything beyond the buffer's seven characters.
    std::snprintf(code, sizeof code, "%02ld", error["code"].number());
    summary_errors[code] = {error["errors"].number(), error["stays"].number()};
  }
  std::map<std::string, std::pair<long, long>> page_errors = error_bars(page, "chart-blocking");
  // merge moves over only the codes not yet present. A code drawn in both charts would keep its
  // figures from the blocking chart.
  page_errors.merge(error_bars(page, "chart-warnings"));
  EXPECT_EQ(page_errors, summary_errors);
  // Two empty maps would compare equal, so this makes sure that error rows were really read. An
  // input used here must therefore hold at least one `rum` error.
  EXPECT_FALSE(page_errors.empty());
}

TEST(ReportCounts, SummaryOfTalvenExplainAgreesOnTheDemoInputs) {
  if (!std::filesystem::exists(demo_tables() + "/arbredec.tab")) {
    GTEST_SKIP() << "the demo tables are not built in " << demo_tables();
  }
  for (const char* name : {"demo.rss", "demo-b.rss"}) {
    SCOPED_TRACE(name);
    expect_summary_agrees(std::string(TALVEN_SOURCE_DIR) + "/data/demo/" + name, demo_tables());
  }
}

TEST(ReportCounts, ErrorsByCodeAndUnitCountedByHand) {
  // Error 17 (sex neither 1 nor 2): twice in one stay of unit 0001, once in a stay of unit 0002;
  // the rejected and C05 lines of the stream fixture add no `rum` error.
  std::vector<std::string> lines = test::stream_lines();
  // Both RUMs carry the same RSS number and the faulty sex, so one stay brings two errors.
  for (const std::string& line :
       chained({RumFields{.rss = "0000031", .sex = '3'}, RumFields{.rss = "0000031", .sex = '3'}})) {
    lines.push_back(line);
  }
  lines.push_back(a04_line(RumFields{.rss = "0000032", .unit = "0002", .sex = '3'}));
  test::ExplainFiles files(lines);
  test::ReportRun run;
  test::run_both(run, files.input, files.tables);
  ASSERT_EQ(run.report_status, 0) << run.report_err;
  const std::string page = test::read_file(run.html_path);

  const std::vector<test::PageBar> blocking = test::chart_bars(page, "chart-blocking");
  // The sizes are asserted before the elements are read, here and for the units.
  ASSERT_EQ(blocking.size(), 1u);
  EXPECT_EQ(blocking[0].key, "17");
  // Errors are counted, not stays: 2 from stay 0000031 and 1 from 0000032 make 3, in 2 stays.
  EXPECT_EQ(blocking[0].value, 3);
  EXPECT_NE(page.find("data-stays=\"2\""), std::string::npos);
  EXPECT_TRUE(test::chart_bars(page, "chart-warnings").empty());
  const std::vector<test::PageBar> units = test::chart_bars(page, "chart-units");
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].key, "0001");
  // Unit 0001 has 2 although a single stay brings them, so this chart counts errors as well.
  EXPECT_EQ(units[0].value, 2);
  EXPECT_EQ(units[1].key, "0002");
  EXPECT_EQ(units[1].value, 1);

  // Lines 1 to 32 of the stream fixture: one clean stay, a line dropped with the unknown line
  // after it, a short line, a C05 line, 26 lines of one RSS, a B line; then 3 lines.
  const auto own = [&page](const std::string& row) { return test::row_figure(page, row, "own"); };
  // 1 clean line, 2 for the dropped and unknown lines, 1 short, 1 C05, 26 of one RSS and 1 B line
  // make 32; the 3 lines added above make 35.
  EXPECT_EQ(own("count-lines-read"), 35);
  EXPECT_EQ(own("count-rejected-lines"), 2);
  EXPECT_EQ(own("count-c05-stays"), 1);
  EXPECT_EQ(own("count-too-many"), 1);
  // The clean stay, the B-line stay and the two stays added above have a record; the C05 stay and
  // the group of 26 lines have none. The two added stays are the ones in CMD 90.
  EXPECT_EQ(own("count-rsa"), 4);
  EXPECT_EQ(own("count-cmd90"), 2);
}

TEST(ReportCounts, PerStayPartsKeepTheFirstStaysInInputOrder) {
  std::vector<std::string> lines;
  // More than the 1000 stays the table shows, so that 200 are left over. Changing it means
  // changing the figures expected below.
  constexpr int stays = 1200;
  for (int k = 1; k <= stays; ++k) {
    std::string rss = std::to_string(k);
    // Pads to the seven characters of an RSS number: 12 becomes "0000012". Distinct numbers keep
    // each line a stay of its own, and the subtraction cannot wrap because 1200 has only four
    // digits.
    rss.insert(0, 7 - rss.size(), '0');
    lines.push_back(a04_line(RumFields{.rss = rss, .sex = '3'}));
  }
  test::ExplainFiles files(lines);
  test::ReportRun run;
  test::run_both(run, files.input, files.tables);
  ASSERT_EQ(run.report_status, 0) << run.report_err;
  const std::string page = test::read_file(run.html_path);
  EXPECT_EQ(test::occurrences(page, "<tbody class=\"stay\">"), 1000);
  // The count alone would not tell which stays were kept. Finding number 1000 and not 1001 puts
  // the cut right after the first thousand in input order.
  EXPECT_NE(page.find("<td class=\"rss\">0001000</td>"), std::string::npos);
  EXPECT_EQ(page.find("<td class=\"rss\">0001001</td>"), std::string::npos);
  EXPECT_NE(page.find("id=\"error-stays-rest\" data-value=\"200\""), std::string::npos);
  EXPECT_NE(page.find("id=\"error-table\" data-total=\"1200\""), std::string::npos);
  // The CSV keeps every stay.
  EXPECT_EQ(test::occurrences(test::read_file(run.csv_directory + "/stays.csv"), "\r\n"),
            stays + 1);
}

TEST(ReportTool, WrongCommandsAndEarlyEnds) {
  // A valid input with its tables, so that a case fails only for the argument it gets wrong.
  test::ExplainFiles files({a04_line(RumFields{})});
  test::TempDir dir;
  const std::string html = dir.file("r.html");
  // Status 2 is for a command line that cannot be used, and 1 for a well-formed one whose input,
  // tables or output file cannot be opened.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      {{files.input, files.tables}, 2, "--html FILE is needed"},
      {{files.input, "--html", html}, 2, "INPUT and TABLESDIR are needed"},
      {{files.input, files.tables, "x", "--html", html}, 2, "too many arguments"},
      {{files.input, files.tables, "--html"}, 2, "--html needs a file"},
      {{files.input, files.tables, "--html", html, "--csv-excel"}, 2, "--csv-excel needs --csv"},
      {{files.input, files.tables, "--html", html, "--pdf"}, 2, "unknown option --pdf"},
      {{dir.file("none.rss"), files.tables, "--html", html}, 1,
       "Erreur ouverture fichier en entree"},
      {{files.input, dir.file("no-tables"), "--html", html, "--csv", dir.file("csv")}, 1,
       "Tables non trouvees"},
      {{files.input, files.tables, "--html", dir.file("no/such/dir/r.html")}, 1, "cannot write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::ostringstream err;
    // The tool is called in-process, with one stream for both its outputs, so the message is found
    // whichever of them it was written to.
    EXPECT_EQ(report::run_report_tool(c.arguments, err, err), c.status);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    // The directory is shared by all cases, so a page left by any of them would make this fail. A
    // command that ends early must leave neither a page nor a CSV file behind.
    EXPECT_FALSE(std::filesystem::exists(html));
    EXPECT_FALSE(std::filesystem::exists(dir.file("csv/stays.csv")));
  }
}

}  // namespace
}  // namespace talven
