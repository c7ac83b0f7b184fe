// Accounting over a large mixed input: every input line ends in exactly one RSA, rejection
// record or C05 line, in input order, and the counters of the execution report, the history
// line and the listing files agree with what the output file holds.
//
// The input is written by the benchmark's generator (A and B lines, stays of several units,
// faulty stays, refused and rejected lines), followed by a tail built here with what the
// generator never writes: stays of 25 and more lines, a rejected line inside a stay and after
// an over-long stay, short lines, an RSS number that comes back after another stay.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_run.h"
#include "support/line_model.h"
#include "support/test_files.h"

namespace talven::e2e {
namespace {

const std::string version_message = "RSS RUM version incorrecte ou longueur incorrecte";
const std::string over_limit_message = "Nb de RSS sup\351rieur \340 25";

bool is_b_tag(std::string_view tag) { return tag == "B04" || tag == "B05"; }
bool is_known_tag(std::string_view tag) { return tag == "A04" || tag == "A05" || is_b_tag(tag); }

std::string field(std::string_view line, std::size_t pos, std::size_t width) {
  std::string text(width, ' ');
  for (std::size_t i = 0; i < width && pos + i < line.size(); ++i) text[i] = line[pos + i];
  return text;
}

using test::count_at;
using test::expected_length;

// One input line as the stay assembly sees it.
struct InputLine {
  std::string converted;  // without the 12 characters in front of a B line
  std::string tag;        // as read, at position 9
  bool conforming;        // known tag and the length that its counts call for
  bool accepted;          // not rejected on its own (tag of the converted line, 80 characters)
};

InputLine read_input_line(const std::string& line) {
  InputLine in;
  in.tag = field(line, 9, 3);
  in.conforming = static_cast<long>(line.size()) == expected_length(line);
  in.converted = is_b_tag(in.tag) ? line.substr(12) : line;
  in.accepted = is_known_tag(field(in.converted, 9, 3)) && in.converted.size() >= 80;
  return in;
}

// What became of a run of input lines.
struct Outcome {
  enum Kind { rsa, rejection, c05 } kind;
  std::string rss;      // RSA: the stay's RSS number
  long line;            // the number of the line that ended it
  std::string message;  // rejection: the message of its record
  long lines;           // the input lines that end here
};

struct Ledger {
  std::vector<Outcome> outcomes;
  long stays_closed = 0;
  long rejected_lines = 0;
  long a04 = 0, a05 = 0, b04 = 0, b05 = 0;
};

// The fate of every line, worked out from the input alone: consecutive accepted lines with the
// same RSS number form a stay; a rejected line drops the lines gathered before it; a stay of
// more than 25 lines is rejected when it completes; a stay with a line whose length does not
// match its counts is refused (C05).
Ledger account(const std::vector<std::string>& lines) {
  std::vector<InputLine> in;
  for (const std::string& line : lines) in.push_back(read_input_line(line));
  Ledger ledger;
  long pending = 0;  // lines of the stay being assembled
  bool refused = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const long number = static_cast<long>(i) + 1;
    if (in[i].conforming) {
      const std::string& tag = in[i].tag;
      (tag == "A04"   ? ledger.a04
       : tag == "A05" ? ledger.a05
       : tag == "B04" ? ledger.b04
                      : ledger.b05)++;
    }
    if (!in[i].accepted) {
      ledger.outcomes.push_back({Outcome::rejection, "", number, version_message, pending + 1});
      pending = 0;
      refused = false;
      continue;
    }
    ++pending;
    if (!in[i].conforming) refused = true;
    const bool last =
        i + 1 == in.size() || field(in[i].converted, 12, 7) != field(in[i + 1].converted, 12, 7);
    if (!last) continue;
    ++ledger.stays_closed;
    if (pending > 25) {
      ledger.outcomes.push_back({Outcome::rejection, "", number, over_limit_message, pending});
    } else if (refused) {
      ledger.outcomes.push_back({Outcome::c05, "", number, "", pending});
      ledger.rejected_lines += pending;
    } else {
      ledger.outcomes.push_back({Outcome::rsa, field(in[i].converted, 12, 7), number, "", pending});
    }
    pending = 0;
    refused = false;
  }
  return ledger;
}

// The numbers written in the report line that holds `marker` (a number may carry decimals).
std::vector<double> numbers_in_line(const std::vector<std::string>& report,
                                    std::string_view marker) {
  for (const std::string& line : report) {
    if (line.find(marker) == std::string::npos) continue;
    std::vector<double> numbers;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] >= '0' && line[i] <= '9') {
        char* end = nullptr;
        numbers.push_back(std::strtod(line.c_str() + i, &end));
        i = static_cast<std::size_t>(end - line.c_str());
      } else {
        ++i;
      }
    }
    return numbers;
  }
  return {};
}

bool report_has(const std::vector<std::string>& report, std::string_view marker) {
  for (const std::string& line : report) {
    if (line.find(marker) != std::string::npos) return true;
  }
  return false;
}

std::string percentage(long count, long lines) {
  char text[32];
  std::snprintf(text, sizeof text, "%6.2f%%",
                static_cast<double>(count) * 100.0 / static_cast<double>(lines));
  return text;
}

// Lines appended to the generated input: RUM lines of one clean one-unit stay, under other RSS
// numbers (lines of one RSS repeat the same unit and dates, so that their stays are blocked by
// the controls when they have several lines: that is an RSA all the same).
std::vector<std::string> tail_lines(const std::string& finess) {
  const std::string rum = finess + "A05" + "RRRRRRR" + "                " + "30081981" + "2" +
                          "5301" + "20042026" + "8 " + "25042026" + "8 " + "13008" + "    " + "00" +
                          "000000" + "F322    " + "        " + "000" + std::string(15, ' ');
  auto line = [&](std::string_view rss, std::string_view tag = "A05") {
    std::string text = rum;
    text.replace(9, 3, tag);
    text.replace(12, 7, rss);
    return text;
  };
  std::vector<std::string> tail;
  auto repeat = [&](std::string_view rss, int count) {
    for (int i = 0; i < count; ++i) tail.push_back(line(rss));
  };
  repeat("9990001", 27);  // rejected for its length when it completes
  repeat("9990002", 26);  // dropped by the rejected line that follows
  tail.push_back(line("9990002", "A06"));
  repeat("9990003", 1);  // grouped: the rejected line cleared the over-limit mark
  tail.push_back(line("9990004").substr(0, 79));  // too short
  repeat("9990005", 25);                          // the longest stay that is grouped
  repeat("9990006", 1);
  tail.push_back(line("9990006", "A06"));  // drops the line before it
  repeat("9990006", 2);
  repeat("9990007", 1);
  repeat("9990006", 1);  // the same RSS number again: another stay
  // B lines whose clinic grouping is the one computed here: a clean stay, and a stay of two
  // lines blocked by the controls (its entry date is not the exit date before it), for which
  // the clinic gave another return code.
  tail.push_back("111965000B05" + line("9990010"));
  tail.push_back("119090041B05" + line("9990011"));
  tail.push_back("119090041B05" + line("9990011"));
  std::string refused = line("9990008");
  refused.replace(79, 2, "01");  // one DAS announced, none given
  tail.push_back(line("9990008"));
  tail.push_back(refused);
  repeat("9990009", 1);
  return tail;
}

TEST(Accounting, EveryLineEndsOnceAndTheCountersAddUp) {
  RunDirectory run;
  std::vector<std::string> generator_arguments = {"--stays", "3000", "--seed", "20260703"};
  if (std::string codes = DEMO_CODES; !codes.empty() && test::file_exists(codes)) {
    generator_arguments.insert(generator_arguments.end(), {"--codes", codes});
  }
  generator_arguments.push_back(run.file("generated.rss"));
  ASSERT_EQ(test::run_program(TALVEN_BENCH_GENERATE, generator_arguments), 0);

  std::vector<std::string> lines = crlf_lines(test::read_file(run.file("generated.rss")));
  ASSERT_GT(lines.size(), 3001u);
  const std::string header = lines.front();
  lines.erase(lines.begin());
  const std::string finess = read_input_line(lines.front()).converted.substr(0, 9);
  for (std::string& line : tail_lines(finess)) lines.push_back(std::move(line));
  std::string input = header + "\r\n";
  for (const std::string& line : lines) input += line + "\r\n";
  test::write_file(run.file("input.rss"), input);

  ASSERT_EQ(run.run(), 0);

  const Ledger ledger = account(lines);
  const long lines_read = static_cast<long>(lines.size());
  long accounted = 0;
  for (const Outcome& outcome : ledger.outcomes) accounted += outcome.lines;
  ASSERT_EQ(accounted, lines_read) << "every line has one outcome";

  // The output file: the header, then one record per RSA or rejection outcome, in order.
  std::vector<std::string> output = crlf_lines(test::read_file(run.file("output.rsa")));
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(output.front(), header);
  std::vector<std::string> rsa_records;
  std::vector<std::string> expected_errors;  // the body of rsa.err
  std::vector<std::string> expected_listed;  // the RSS numbers in diffghm.rsa
  std::size_t next = 1;
  long rsa_written = 0, rejection_records = 0, c05_stays = 0;
  for (const Outcome& outcome : ledger.outcomes) {
    if (outcome.kind == Outcome::c05) {
      ++c05_stays;
      expected_errors.push_back(finess + "C05XXXXXXXXXX Enregistrement no " +
                                std::to_string(outcome.line) +
                                " du fichier d'entr\351e :Format de RUM non conforme");
      continue;
    }
    ASSERT_LT(next, output.size()) << "output ends before the outcome of line " << outcome.line;
    const std::string& record = output[next++];
    if (outcome.kind == Outcome::rejection) {
      ++rejection_records;
      EXPECT_EQ(record, finess + "205XXXXXXXXXX Enregistrement N\260 " +
                            std::to_string(outcome.line) +
                            " du fichier d'entr\351e : " + outcome.message + " ");
      continue;
    }
    ++rsa_written;
    ASSERT_GE(record.size(), 121u) << "line " << outcome.line;
    EXPECT_EQ(record.substr(0, 7), outcome.rss) << "RSA ending at line " << outcome.line;
    EXPECT_EQ(record.substr(7, 9), finess);
    const int n = std::atoi(record.substr(53, 2).c_str());
    EXPECT_TRUE(n >= 1 && n <= outcome.lines) << record;
    rsa_records.push_back(record);
    if (record.substr(51, 2) != "00") {
      expected_errors.push_back("================================");
      expected_errors.push_back("N\260 de RSS " + outcome.rss + " : ");
      expected_errors.push_back("Erreur de groupage : GHM : " + record.substr(48, 3) +
                                "  Code Retour : " + record.substr(51, 2));
    }
    if (record.substr(39, 3) != record.substr(48, 3) && record.substr(37, 7) != "       ") {
      expected_listed.push_back(outcome.rss);
    }
  }
  EXPECT_EQ(next, output.size()) << "records beyond the last outcome";
  long over_long_stays = 0;
  for (const Outcome& outcome : ledger.outcomes) {
    if (outcome.message == over_limit_message) ++over_long_stays;
  }
  EXPECT_EQ(ledger.stays_closed, rsa_written + c05_stays + over_long_stays);
  // The tail alone holds a rejected stay of each kind, an RSA and a C05 stay.
  EXPECT_GT(c05_stays, 0);
  EXPECT_GT(rejection_records, 3);

  // rsa.err: its header (six lines), then the grouping-error entries and C05 lines in order.
  std::vector<std::string> errors = crlf_lines(run.run_file("rsa.err"));
  ASSERT_GE(errors.size(), 6u);
  errors.erase(errors.begin(), errors.begin() + 6);
  EXPECT_EQ(errors, expected_errors);

  // diffghm.rsa: its header, then one entry of three lines per listed stay.
  const std::vector<std::string> differences = crlf_lines(run.run_file("diffghm.rsa"));
  std::vector<std::string> listed;
  const std::string entry_start = std::string(51, '=') + "N\260 de RSS : ";
  for (const std::string& line : differences) {
    if (line.rfind(entry_start, 0) == 0) listed.push_back(line.substr(entry_start.size(), 7));
  }
  EXPECT_EQ(differences.size(), 6 + 3 * listed.size());
  EXPECT_EQ(listed, expected_listed);

  // The comparison counters, recomputed from the records.
  long identical_rum = 0, identical_stays = 0, cm90_rum = 0, cm90_stays = 0;
  long inconsistent_rum = 0, inconsistent_stays = 0, diff_return_code = 0;
  long diff_ghm_ghm = 0, diff_ghm_cm90 = 0, diff_cm90_ghm = 0, diff_cm90_cm90 = 0;
  for (const std::string& record : rsa_records) {
    const long n = std::atol(record.substr(53, 2).c_str());
    const bool computed_cm90 = record.substr(46, 2) == "90";
    if (record.substr(39, 3) == "ZZZ") {
      inconsistent_rum += n;
      ++inconsistent_stays;
    }
    if (record.substr(39, 3) == record.substr(48, 3)) {
      identical_rum += n;
      ++identical_stays;
      if (computed_cm90) {
        cm90_rum += n;
        ++cm90_stays;
        if (record.substr(42, 2) != record.substr(51, 2)) ++diff_return_code;
      }
    } else if (record.substr(37, 2) != "90") {
      (computed_cm90 ? diff_ghm_cm90 : diff_ghm_ghm)++;
    } else {
      (computed_cm90 ? diff_cm90_cm90 : diff_cm90_ghm)++;
    }
  }
  EXPECT_EQ(identical_stays + diff_ghm_ghm + diff_ghm_cm90 + diff_cm90_ghm + diff_cm90_cm90,
            rsa_written);
  // The mix holds stays of every comparison outcome.
  EXPECT_GT(identical_stays, cm90_stays);
  EXPECT_GT(cm90_stays, 0);
  EXPECT_GT(diff_return_code, 0);
  EXPECT_GT(diff_ghm_ghm, 0);
  EXPECT_GT(inconsistent_stays, 0);
  ASSERT_GT(ledger.b04 + ledger.b05, 0);

  // The execution report.
  const std::vector<std::string> report = crlf_lines(run.run_file("talvenp.log"));
  using Numbers = std::vector<double>;
  auto d = [](long value) { return static_cast<double>(value); };
  EXPECT_EQ(numbers_in_line(report, "Enregistrements lus"), Numbers{d(lines_read)});
  // The counter that begins a line; a counter line is left out when its counter is 0.
  auto counter = [&](std::string_view marker) {
    const Numbers numbers = numbers_in_line(report, marker);
    return numbers.empty() ? Numbers{} : Numbers{numbers.front()};
  };
  auto counter_line = [&](long value) { return value != 0 ? Numbers{d(value)} : Numbers{}; };
  EXPECT_EQ(counter("Format Non Conforme"), counter_line(ledger.rejected_lines));
  EXPECT_EQ(counter("format 97 CIM10 non"), counter_line(ledger.a04));
  EXPECT_EQ(counter("format 2000 CIM10 non"), counter_line(ledger.a05));
  EXPECT_EQ(counter("format 97 CIM10 group"), counter_line(ledger.b04));
  EXPECT_EQ(counter("format 2000 CIM10 group"), counter_line(ledger.b05));
  long nonconforming = 0;
  for (const std::string& line : lines) {
    if (!read_input_line(line).conforming) ++nonconforming;
  }
  EXPECT_EQ(ledger.a04 + ledger.a05 + ledger.b04 + ledger.b05 + nonconforming, lines_read);
  // "RSA written" counts every completed stay, refused and over-long ones included.
  EXPECT_EQ(counter("RSA  \351crits"), Numbers{d(ledger.stays_closed)});
  EXPECT_EQ(numbers_in_line(report, "l'identique"),
            (Numbers{d(identical_rum),
                     std::strtod(percentage(identical_rum, lines_read).c_str(), nullptr),
                     d(identical_stays)}));
  EXPECT_TRUE(report_has(report, "RUM (" + percentage(identical_rum, lines_read) + ") pour"));
  EXPECT_TRUE(report_has(report, "RUM (" + percentage(cm90_rum, lines_read) + ") pour"));
  EXPECT_EQ(numbers_in_line(report, "en CM 90"),
            (Numbers{d(cm90_rum), std::strtod(percentage(cm90_rum, lines_read).c_str(), nullptr),
                     d(cm90_stays), 90}));
  EXPECT_EQ(numbers_in_line(report, "Groupage inconstant"),
            (Numbers{d(inconsistent_rum), d(inconsistent_stays)}));
  EXPECT_EQ(numbers_in_line(report, "GHM yyy diff"), Numbers{d(diff_ghm_ghm)});
  EXPECT_EQ(numbers_in_line(report, "GHM xxx            CM 90"), (Numbers{90, d(diff_ghm_cm90)}));
  EXPECT_EQ(numbers_in_line(report, "CM 90             GHM xxx"), (Numbers{90, d(diff_cm90_ghm)}));
  EXPECT_EQ(numbers_in_line(report, "groupe diff"), (Numbers{90, 90, d(diff_cm90_cm90)}));
  EXPECT_EQ(numbers_in_line(report, "code retour diff"), Numbers{d(diff_return_code)});

  // The history line ends with lines read, stays closed and stays in error ("GHM xxx, CM 90").
  const std::string history = run.run_file("rsa.res");
  const std::string history_end = " ; " + std::to_string(lines_read) + " ; " +
                                  std::to_string(ledger.stays_closed) + " ; " +
                                  std::to_string(diff_ghm_cm90) + " \r\n";
  ASSERT_GE(history.size(), history_end.size());
  EXPECT_EQ(history.substr(history.size() - history_end.size()), history_end);
}

}  // namespace
}  // namespace talven::e2e
