// The writer thread changes when the bytes reach the files, never which bytes: each run below is
// made three times, with the writer thread, with the queue carried out by the grouping thread
// (as on one core) and with every write made when the grouping thread makes it, and the output
// and the four run files must be the same byte for byte, on complete runs and on every early end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_run.h"
#include "support/stay_builder.h"
#include "support/test_files.h"

namespace talven::e2e {
namespace {

constexpr const char* run_file_names[] = {"rsa.err", "talvenp.log", "rsa.res", "diffghm.rsa"};

std::string demo_input(const char* name) {
  return test::read_file(std::string(DEMO_INPUT_DIR) + "/" + name);
}

// The header and RUM lines of `text`, each without its CR+LF.
std::vector<std::string> lines_of(const std::string& text) { return crlf_lines(text); }

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// 4000 generated stays (the demo tables' codes), header first.
std::vector<std::string> generated_lines(const RunDirectory& run) {
  std::vector<std::string> arguments = {"--stays", "4000", "--seed", "20270102"};
  if (std::string codes = DEMO_CODES; !codes.empty() && test::file_exists(codes)) {
    arguments.insert(arguments.end(), {"--codes", codes});
  }
  arguments.push_back(run.file("generated.rss"));
  EXPECT_EQ(test::run_program(TALVEN_BENCH_GENERATE, arguments), 0);
  return lines_of(test::read_file(run.file("generated.rss")));
}

// One RUM with 99 DAS and 99 procedures: the record of greatest length (98 DAS written).
std::string longest_stay_line(const std::string& finess, const std::string& rss) {
  test::RumFields rum;
  rum.rss = rss;
  rum.dp = "K358";
  rum.das.assign(99, "E871");
  rum.procedures.assign(99, "H220");
  return test::a04_line(rum).replace(0, 9, finess);
}

// The generated stays with the longest record near the start and at the end.
std::string generated_with_longest_record(const RunDirectory& run) {
  std::vector<std::string> lines = generated_lines(run);
  const std::string finess = lines.at(1).substr(0, 9);
  lines.insert(lines.begin() + 3, longest_stay_line(finess, "9990001"));
  lines.push_back(longest_stay_line(finess, "9990002"));
  return joined(lines);
}

// A first RUM line of 2000 characters ends the run before the first stay.
std::string first_line_too_long(const RunDirectory&) {
  std::vector<std::string> lines = lines_of(demo_input("demo.rss"));
  lines.at(1) += std::string(2000, ' ');
  return joined(lines);
}

bool keep_tables(RunDirectory&) { return true; }

// The demo tables with return code 09 on the leaf of node 41: the run ends with status 1 at the
// first stay that reaches it.
bool tables_with_return_code_9(RunDirectory& run) {
  const std::string source = run.file("source");
  std::filesystem::create_directory(source);
  for (const char* name : {"diag10cr.txt", "actecara.txt", "codegeog.txt"}) {
    std::filesystem::copy_file(std::string(DEMO_TABLES_SOURCE) + "/" + name, source + "/" + name);
  }
  std::string tree = test::read_file(std::string(DEMO_TABLES_SOURCE) + "/arbredec.txt");
  const std::string leaf = "node 41 leaf cmd=1 ghm=14 ";
  const std::size_t at = tree.find(leaf);
  if (at == std::string::npos) return false;
  tree.insert(at + leaf.size(), "return=9 ");
  test::write_file(source + "/arbredec.txt", tree);
  return run.build_tables(source);
}

struct WriterCase {
  const char* name;
  std::function<std::string(const RunDirectory&)> input;
  std::function<bool(RunDirectory&)> tables;
  const char* output;  // the OUTPUT argument
  int status;
  std::size_t output_lines;  // at least, in the one-thread run's output (the header is one)
  std::string fault = "";    // a write failure through the writer's seam (TALVEN_TEST_WRITE_FAULT)
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class WriterThread : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterThread, LeavesTheFilesOfTheOneThreadRun) {
  const WriterCase& c = GetParam();
  RunDirectory single;
  RunDirectory threaded;
  RunDirectory batched;
  for (RunDirectory* run : {&single, &threaded, &batched}) {
    ASSERT_TRUE(c.tables(*run));
    test::write_file(run->file("input.rss"), c.input(*run));
  }
  const std::vector<std::string> arguments = {"input.rss", c.output, "tables/"};
  auto run_with = [&](RunDirectory& run, const char* writer) {
    std::vector<std::string> environment = {std::string("TALVEN_TEST_WRITER=") + writer};
    if (!c.fault.empty()) environment.push_back("TALVEN_TEST_WRITE_FAULT=" + c.fault);
    return run.run_program(arguments, environment, WRITE_FAULT_TALVEN);
  };
  const test::ProgramResult one = run_with(single, "single");
  EXPECT_EQ(one.status, c.status);
  // The messages of a failure name the run directory, which differs: it is left out.
  auto without = [](std::string text, const std::string& dir) {
    for (std::size_t at; (at = text.find(dir)) != std::string::npos;) {
      text.replace(at, dir.size(), "DIR");
    }
    return text;
  };
  const std::string output = c.output;
  const std::string expected = output == "/dev/full" ? "" : test::read_file(single.file(output));
  if (output != "/dev/full") {
    EXPECT_GE(crlf_lines(expected).size(), c.output_lines);
  }

  for (auto [run, writer] : {std::pair{&threaded, "thread"}, std::pair{&batched, "batched"}}) {
    SCOPED_TRACE(writer);
    const test::ProgramResult other = run_with(*run, writer);
    EXPECT_EQ(other.status, c.status);
    EXPECT_EQ(without(one.standard_error, single.path()),
              without(other.standard_error, run->path()));
    if (output != "/dev/full") {
      expect_same_bytes(output, expected, test::read_file(run->file(output)));
    }
    for (const char* name : run_file_names) {
      expect_same_bytes(name, without(single.run_file(name), single.path()),
                        without(run->run_file(name), run->path()));
    }
  }
}

// Generated stays, the longest record among them.
TEST(WriterThreadRecords, TheLongestRecordGoesThroughWhole) {
  RunDirectory run;
  test::write_file(run.file("input.rss"), generated_with_longest_record(run));
  ASSERT_EQ(run.run_program({"input.rss", "output.rsa", "tables/"}, {"TALVEN_TEST_WRITER=thread"}, WRITE_FAULT_TALVEN).status, 0);
  const std::vector<std::string> output = crlf_lines(test::read_file(run.file("output.rsa")));
  ASSERT_GT(output.size(), 4000u);
  const auto longest = std::max_element(output.begin(), output.end(), [](auto& a, auto& b) {
    return a.size() < b.size();
  });
  EXPECT_EQ(longest->substr(0, 7), "9990001");
  // 98 DAS of 6 characters and 99 procedures of 4, after the fixed part.
  EXPECT_GT(longest->size(), 98u * 6 + 99u * 4);
  EXPECT_EQ(output.back().substr(0, 7), "9990002");
}

INSTANTIATE_TEST_SUITE_P(
    E2e, WriterThread,
    ::testing::Values(
        WriterCase{"demo", [](const RunDirectory&) { return demo_input("demo.rss"); }, keep_tables,
                   "output.rsa", 0, 50},
        WriterCase{"demo_b", [](const RunDirectory&) { return demo_input("demo-b.rss"); },
                   keep_tables, "output.rsa", 0, 10},
        WriterCase{"generated_longest_record", generated_with_longest_record, keep_tables,
                   "output.rsa", 0, 4000},
        // Return code 09: at the third stay of the demo input, and after more than a thousand
        // generated stays (the first of them to reach the leaf), with the queue full.
        WriterCase{"return_code_09_at_third_stay",
                   [](const RunDirectory&) { return demo_input("demo.rss"); },
                   tables_with_return_code_9, "output.rsa", 1, 3},
        WriterCase{"return_code_09_deep_in_the_input", generated_with_longest_record,
                   tables_with_return_code_9, "output.rsa", 1, 1000},
        WriterCase{"first_line_too_long", first_line_too_long, keep_tables, "output.rsa", 1, 1},
        // Write failures: every write of the output (a full device); the output, rsa.err and
        // diffghm.rsa failing through the seam in the header, inside a record early and late in
        // the run, and at the close.
        WriterCase{"output_on_a_full_device", generated_with_longest_record, keep_tables,
                   "/dev/full", 1, 0},
        WriterCase{"output_fails_in_its_header", generated_with_longest_record, keep_tables,
                   "output.rsa", 1, 0, "output.rsa:10"},
        WriterCase{"output_fails_after_a_hundred_records", generated_with_longest_record,
                   keep_tables, "output.rsa", 1, 100, "output.rsa:15050"},
        WriterCase{"output_fails_late", generated_with_longest_record, keep_tables, "output.rsa",
                   1, 3000, "output.rsa:480007"},
        WriterCase{"output_fails_at_its_close", generated_with_longest_record, keep_tables,
                   "output.rsa", 1, 4000, "output.rsa:close"},
        WriterCase{"rsa_err_fails", generated_with_longest_record, keep_tables, "output.rsa", 1,
                   100, "rsa.err:20000"},
        WriterCase{"diffghm_fails", generated_with_longest_record, keep_tables, "output.rsa", 1, 1,
                   "diffghm.rsa:300"}),
    [](const ::testing::TestParamInfo<WriterCase>& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace talven::e2e
