// The report as a reader sees it: headless Chromium opens the page, and every headline number and
// every chart's bars in the DOM it builds agree with what talven itself wrote on the same input
// (talvenp.log, rsa.err, the RSA records); each bar, as the browser lays it out, is drawn in
// proportion to its value.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "explain_fixture.h"
#include "report_fixture.h"
#include "report_page.h"

namespace talven {
namespace {

using test::a04_line;
using test::chained;
using test::RumFields;

constexpr double longest_bar = 320.0;

// The DOM of the report, or a skip when the browser cannot start on this machine at all.
#define OPEN_IN_BROWSER(dom, path)                                       \
  const test::BrowserDump dump_of_page = test::dump_dom(path);           \
  if (!dump_of_page.browser_started) GTEST_SKIP() << dump_of_page.why;   \
  const std::string& dom = dump_of_page.dom;                             \
  ASSERT_NE(dom.find("id=\"counts\""), std::string::npos) << "no report in the DOM: " << dom

std::map<std::string, long> bar_values(const std::string& dom, const std::string& chart) {
  std::map<std::string, long> values;
  for (const test::PageBar& bar : test::chart_bars(dom, chart)) values[bar.key] = bar.value;
  return values;
}

// Every bar of the page, as the browser drew it, is as long as its value in its chart's scale:
// the longest bar of a chart is longest_bar pixels.
void expect_drawn_in_proportion(const std::string& html_path, std::size_t bars_in_dom) {
  const std::vector<test::DrawnBar> bars = test::drawn_bars(html_path);
  ASSERT_EQ(bars.size(), bars_in_dom) << "the browser did not lay out every bar";
  std::map<std::string, long> largest;
  for (const test::DrawnBar& bar : bars) {
    largest[bar.chart] = std::max(largest[bar.chart], bar.value);
  }
  for (const test::DrawnBar& bar : bars) {
    const long top = largest[bar.chart];
    const double expected = top > 0 ? longest_bar * static_cast<double>(bar.value) / top : 0;
    EXPECT_NEAR(bar.width, expected, 0.05) << bar.chart << " " << bar.key << " = " << bar.value;
  }
}

// A cell of the table of stays in error, by its class, as the DOM holds its text.
std::string cell(const std::string& row, const std::string& name) {
  const std::string start = "<td class=\"" + name + "\">";
  const std::size_t begin = row.find(start);
  if (begin == std::string::npos) return "(no cell " + name + ")";
  const std::size_t from = begin + start.size();
  return row.substr(from, row.find("</td>", from) - from);
}

// The rows of the table of stays in error, without the explanations folded under them.
std::vector<std::string> error_rows(const std::string& dom) {
  std::vector<std::string> rows;
  const std::string start = "<tbody class=\"stay\">";
  for (std::size_t at = dom.find(start); at != std::string::npos; at = dom.find(start, at + 1)) {
    rows.push_back(dom.substr(at, dom.find("</tr>", at) - at));
  }
  return rows;
}

long rsa_length_of_stay(const std::string& rsa) {
  return std::stol(rsa.substr(rsa.substr(48, 3) == "680" ? 80 : 77, 3));
}

// Whether a length-of-stay class shown as "3", "6-7", "60+" or "<0" holds `days`.
bool in_class(const std::string& key, long days) {
  if (key == "&lt;0") return days < 0;
  if (key.back() == '+') return days >= std::stol(key);
  const std::size_t dash = key.find('-');
  if (dash == std::string::npos) return days == std::stol(key);
  return days >= std::stol(key.substr(0, dash)) && days <= std::stol(key.substr(dash + 1));
}

void expect_report_agrees_with_talven(const std::string& input, const std::string& tables,
                                      const std::string& screenshot_path = {}) {
  test::ReportRun run;
  test::run_both(run, input, tables);
  ASSERT_EQ(run.talven_status, 0);
  ASSERT_EQ(run.report_status, 0) << run.report_err;
  OPEN_IN_BROWSER(dom, run.html_path);
  if (!screenshot_path.empty()) {
    EXPECT_TRUE(test::screenshot(run.html_path, screenshot_path)) << screenshot_path;
  }

  const std::vector<std::string> rsa = run.rsa_records();
  const long lines_read = test::log_figure(run.log, "Enregistrements lus");
  const long closed = test::log_figure(run.log, " RSA  \xE9" "crits");
  const long c05_stays = test::occurrences(run.errors, "C05XXXXXXXXXX");
  const long c05_lines = std::max(0L, test::log_figure(run.log, "Format Non Conforme"));
  const auto own = [&dom](const std::string& row) { return test::row_figure(dom, row, "own"); };
  const auto log = [&dom](const std::string& row) { return test::row_figure(dom, row, "log"); };
  EXPECT_EQ(own("count-lines-read"), lines_read);
  EXPECT_EQ(log("count-lines-read"), lines_read);
  EXPECT_EQ(own("count-rsa"), static_cast<long>(rsa.size()));
  EXPECT_EQ(log("count-rsa"), closed);
  EXPECT_EQ(own("count-c05-stays"), c05_stays);
  EXPECT_EQ(own("count-c05-lines"), c05_lines);
  // Every closed stay is an RSA record, a C05 stay or a group of more than 25 lines.
  EXPECT_EQ(*own("count-rsa") + *own("count-c05-stays") + *own("count-too-many"), closed);

  std::map<std::string, long> return_codes = test::error_file_return_codes(run.errors);
  std::map<std::string, long> cmd;
  std::map<long, long> lengths;
  long cmd90 = 0;
  long clinic_stays = 0;
  for (const std::string& record : rsa) {
    if (record.substr(51, 2) == "00") ++return_codes["00"];
    ++cmd[record.substr(46, 2)];
    ++lengths[rsa_length_of_stay(record)];
    if (record.substr(46, 2) == "90") ++cmd90;
    if (record.substr(37, 7) != "       ") ++clinic_stays;
  }
  EXPECT_EQ(own("count-cmd90"), cmd90);
  if (const long in_error = test::log_figure(run.log, "s\xE9jours en erreur", true); in_error >= 0) {
    EXPECT_EQ(own("count-cmd90"), in_error);
    EXPECT_EQ(log("count-cmd90"), in_error);
    EXPECT_EQ(own("count-not-cmd90"),
              test::log_figure(run.log, "s\xE9jours group\xE9s sans erreur", true));
  }
  EXPECT_EQ(bar_values(dom, "chart-return-codes"), return_codes);
  EXPECT_EQ(bar_values(dom, "chart-cmd"), cmd);
  long classed = 0;
  for (const test::PageBar& bar : test::chart_bars(dom, "chart-length-of-stay")) {
    long expected = 0;
    for (const auto& [days, count] : lengths) expected += in_class(bar.key, days) ? count : 0;
    EXPECT_EQ(bar.value, expected) << "length of stay " << bar.key;
    classed += bar.value;
  }
  EXPECT_EQ(classed, static_cast<long>(rsa.size()));

  if (run.log.find("Analyse de la conformit\xE9") != std::string::npos) {
    EXPECT_NE(dom.find("id=\"clinic-stays\" data-value=\"" + std::to_string(clinic_stays) + "\""),
              std::string::npos);
    const struct {
      const char* row;
      const char* words;
      bool after;  // the log's number follows the words
    } rows[] = {{"conformity-identical", "group\xE9s \xE0 l'identique", false},
                {"conformity-identical-cm90", "s\xE9jours en CM 90", false},
                {"conformity-diff-ghm-ghm", "GHM yyy diff\xE9rent", true},
                {"conformity-diff-ghm-cm90", "GHM xxx            CM 90", true},
                {"conformity-diff-cm90-ghm", "CM 90             GHM xxx", true},
                {"conformity-diff-cm90-cm90", "CM 90, groupe diff\xE9rent", true},
                {"conformity-diff-return-code", "code retour diff\xE9rent", true}};
    for (const auto& r : rows) {
      const long from_log = test::log_figure(run.log, r.words, r.after);
      // An input of B lines only: the log counts the same stays as the report.
      if (clinic_stays == static_cast<long>(rsa.size())) {
        EXPECT_EQ(own(r.row), from_log) << r.row;
      }
      EXPECT_EQ(log(r.row), from_log) << r.row;
    }
    // The stays listed as differing are those diffghm.rsa lists.
    const long listed = test::occurrences(run.differences, "N\xB0 de RSS : ");
    EXPECT_NE(dom.find("data-total=\"" + std::to_string(listed) + "\""), std::string::npos);
    EXPECT_EQ(*own("conformity-diff-ghm-ghm") + *own("conformity-diff-ghm-cm90") +
                  *own("conformity-diff-cm90-ghm") + *own("conformity-diff-cm90-cm90"),
              listed);
  } else {
    EXPECT_NE(dom.find("id=\"no-clinic-grouping\""), std::string::npos);
  }

  std::size_t bars_in_dom = 0;
  for (const char* chart : {"chart-return-codes", "chart-blocking", "chart-warnings", "chart-cmd",
                            "chart-length-of-stay", "chart-units", "chart-conformity"}) {
    bars_in_dom += test::chart_bars(dom, chart).size();
  }
  EXPECT_EQ(bars_in_dom, static_cast<std::size_t>(test::occurrences(dom, "<rect class=\"bar\"")));
  expect_drawn_in_proportion(run.html_path, bars_in_dom);
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  // talvenp.log shown as it is, line by line.
  const std::size_t log_line = run.log.find("Enregistrements lus");
  const std::size_t log_line_start = run.log.rfind('\n', log_line) + 1;
  EXPECT_NE(dom.find("\n" + run.log.substr(log_line_start, run.log.find(" : ", log_line) -
                                                             log_line_start)),
            std::string::npos);
}

std::string demo_tables() { return std::string(TALVEN_BINARY_DIR) + "/data/demo-tables"; }

TEST(ReportBrowser, DemoInputsAgreeWithTalvensFiles) {
  if (!std::filesystem::exists(demo_tables() + "/arbredec.tab")) {
    GTEST_SKIP() << "the demo tables are not built in " << demo_tables();
  }
  const std::string demo = std::string(TALVEN_SOURCE_DIR) + "/data/demo/";
  {
    SCOPED_TRACE("demo.rss");
    expect_report_agrees_with_talven(demo + "demo.rss", demo_tables(),
                                     std::string(REPORT_ARTIFACTS) + "/talven-report-demo.png");
  }
  {
    SCOPED_TRACE("demo-b.rss");
    expect_report_agrees_with_talven(demo + "demo-b.rss", demo_tables());
  }
}

TEST(ReportBrowser, GeneratedMonthAgreesWithTalvensFiles) {
#ifndef BENCH_GENERATOR
  GTEST_SKIP() << "the input generator is not built";
#else
  if (!std::filesystem::exists(demo_tables() + "/arbredec.tab")) {
    GTEST_SKIP() << "the demo tables are not built in " << demo_tables();
  }
  // 3000 stays of a clinic's mix: clean and faulty stays, B lines, refused and rejected lines.
  test::TempDir dir;
  const std::string input = dir.file("generated.rss");
  ASSERT_EQ(test::run_program(BENCH_GENERATOR, {"--stays", "3000", "--seed", "11", input}), 0);
  expect_report_agrees_with_talven(input, demo_tables());
#endif
}

TEST(ReportBrowser, DecidingErrorShownWithItsFieldsAndValues) {
  // A sex out of range, an exit before the entry, an entry that does not follow the previous
  // RUM's exit, and a DAS count that reads negative.
  std::string negative_count = a04_line(RumFields{.rss = "0000005"});
  negative_count.replace(85, 2, "-1");
  test::ExplainFiles files({
      a04_line(RumFields{.rss = "0000001", .sex = '3'}),
      a04_line(RumFields{.rss = "0000002", .entry = "05032020", .exit = "01032020"}),
      a04_line(RumFields{.rss = "0000003", .exit = "03032020", .exit_mode = '6', .destination = '1'}),
      a04_line(RumFields{.rss = "0000003", .unit = "0002", .entry = "04032020", .exit = "06032020",
                   .entry_mode = '6', .provenance = '1'}),
      negative_count,
  });
  const struct Expected {
    std::string rss, unit, error, field, value;
  } full[] = {
      {"0000001", "0001", "rum 17 : sexe ni 1 ni 2", "sexe", "\"3\""},
      {"0000002", "0001",
       "rum 32 : date de sortie ant\xC3\xA9rieure \xC3\xA0 la date d'entr\xC3\xA9" "e",
       "date de sortie, date d'entr\xC3\xA9" "e", "\"01032020\", \"05032020\""},
      {"0000003", "0002",
       "rum 23 : date d'entr\xC3\xA9" "e diff\xC3\xA9rente de la date de sortie du RUM "
       "pr\xC3\xA9" "c\xC3\xA9" "dent",
       "date d'entr\xC3\xA9" "e, date de sortie du RUM pr\xC3\xA9" "c\xC3\xA9" "dent (RUM 0)",
       "\"04032020\", \"03032020\""},
      // Rejected as C05 before any control: no error decides, the line's length tells why
      // (16 + 85 characters; a DAS count of -1 calls for 6 fewer).
      {"0000005", "0001", "", "longueur de la ligne 5", "101 caract\xC3\xA8res, 95 attendus"},
  };
  for (const bool rsa_fields : {false, true}) {
    SCOPED_TRACE(rsa_fields ? "--rsa-fields" : "all fields");
    test::ReportRun run;
    test::run_both(run, files.input, files.tables,
                   rsa_fields ? std::vector<std::string>{"--rsa-fields"} : std::vector<std::string>{});
    ASSERT_EQ(run.report_status, 0) << run.report_err;
    OPEN_IN_BROWSER(dom, run.html_path);
    const std::vector<std::string> rows = error_rows(dom);
    ASSERT_EQ(rows.size(), std::size(full));
    for (std::size_t k = 0; k < rows.size(); ++k) {
      Expected expected = full[k];
      if (rsa_fields && (k == 1 || k == 2)) expected.value = "\"********\", \"********\"";
      EXPECT_EQ(cell(rows[k], "rss"), expected.rss);
      EXPECT_EQ(cell(rows[k], "field"), expected.field) << rows[k];
      EXPECT_EQ(cell(rows[k], "error"), expected.error);
      EXPECT_EQ(cell(rows[k], "field-value"), expected.value) << expected.rss;
    }
    // The explanations folded under the stays hold the dates only when the page may.
    EXPECT_EQ(dom.find("05032020") != std::string::npos, !rsa_fields);
  }
}

TEST(ReportBrowser, InputBytesShowAsText) {
  // RSS numbers, a unit, a DP, a clinic grouping and a format tag made of markup, ampersands,
  // quotes and control bytes.
  std::vector<std::string> lines = {
      a04_line(RumFields{.rss = "<script", .unit = "&\"'\x01", .sex = '3', .dp = "<b>"}),
      a04_line(RumFields{.rss = "a&amp;\"", .sex = '3'}),
      "11<i>&\"'0B04" + a04_line(RumFields{.rss = "0000003", .procedures = {"P001"}}),
  };
  std::string tag = a04_line(RumFields{.rss = "</pre>\x02"});
  tag.replace(9, 3, "<u>");
  lines.push_back(tag);
  test::ExplainFiles files(lines);
  test::ReportRun run;
  test::run_both(run, files.input, files.tables);
  ASSERT_EQ(run.report_status, 0) << run.report_err;
  OPEN_IN_BROWSER(dom, run.html_path);

  EXPECT_EQ(dom.find("<script"), std::string::npos);
  EXPECT_EQ(dom.find("<b>"), std::string::npos);
  EXPECT_EQ(dom.find("<i>"), std::string::npos);
  EXPECT_EQ(dom.find("<u>"), std::string::npos);
  for (const char* text : {"&lt;script", "&amp;\"'\\x01", "&lt;b&gt;", "a&amp;amp;\"",
                           "&lt;i &gt;&amp;\" '0", "&lt;/pre&gt;\\x02", "\"&lt;u&gt;\""}) {
    EXPECT_NE(dom.find(text), std::string::npos) << text;
  }
  // The two stays in error and the rejected line are in the table, each with its explanation
  // folded under it; the B-line stay is among the differences.
  EXPECT_EQ(test::occurrences(dom, "<details>"), 3);
  EXPECT_NE(dom.find("id=\"differences\" data-total=\"1\""), std::string::npos);
}

}  // namespace
}  // namespace talven
