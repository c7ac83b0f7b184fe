// A run in process leaves nothing behind: the same run after another one writes the same files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run/run.h"
#include "run/stay_dispatch.h"
#include "sample_set.h"
#include "support/test_files.h"

namespace talven {
namespace {

struct InProcessRun {
  test::TempDir dir;
  std::string run_dir = dir.file("run");
  std::string tables = dir.file("tables");

  InProcessRun() {
    std::filesystem::create_directory(run_dir);
    std::filesystem::create_directory(tables);
    fuzz::write_table_set(tables, fuzz::sample_table_set());
  }

  // Runs `input` with a new handler and gives the output and the four run files.
  std::vector<std::string> run(const std::string& input, int& status) const {
    GroupingStayHandler handler;
    return run(input, status, handler);
  }
  // The same with `handler`.
  std::vector<std::string> run(const std::string& input, int& status,
                               GroupingStayHandler& handler) const {
    const std::string input_path = dir.file("in.rss");
    const std::string output_path = dir.file("out.rsa");
    test::write_file(input_path, input);
    setenv("TALVEN_RUN_DIR", run_dir.c_str(), 1);
    setenv("TALVEN_NOW", fuzz::sample_now, 1);
    std::vector<std::string> arguments{"talven", input_path, output_path, tables};
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    status = run_talven(static_cast<int>(arguments.size()), argv.data(), handler);
    std::vector<std::string> files{test::read_file(output_path)};
    for (const char* name : {"rsa.err", "talvenp.log", "rsa.res", "diffghm.rsa"}) {
      files.push_back(test::read_file(run_dir + "/" + name));
    }
    return files;
  }
};

// A long RUM: many DAS, and procedures with table records (classifying ones first, a refused
// one, repeats) in every slot.
test::RumFields long_rum(const std::string& rss) {
  test::RumFields big;
  big.rss = rss;
  big.dp = "E11";
  big.das = {"J18", "N18", "K358", "A01", "B20", "C34", "D50", "R69", "E11", "J18"};
  big.procedures = {"A001", "A002", "B012", "C050", "D999", "E050", "C050", "A001"};
  return big;
}

TEST(RepeatedRuns, ARunWritesTheSameFilesWhateverRanBeforeItInTheProcess) {
  InProcessRun r;
  // The other run: long records (many DAS and procedures), clinic groupings that differ, a
  // rejected line, and the run's own FINESS and header.
  test::RumFields big = long_rum("0000900");
  big.finess = "987654321";
  const std::string other = "987654321777  0101201931122019\r\n" +
                            test::b_line("ZZ9999999", test::a05_line(big)) + "\r\n" +
                            "987654321X05 rejected\r\n" + test::a05_line(big) + "\r\n";

  int first_status = -1;
  const std::vector<std::string> first = r.run(fuzz::sample_input(), first_status);
  int other_status = -1;
  const std::vector<std::string> between = r.run(other, other_status);
  int again_status = -1;
  const std::vector<std::string> again = r.run(fuzz::sample_input(), again_status);

  EXPECT_EQ(first_status, 0);
  EXPECT_EQ(other_status, 0);
  EXPECT_EQ(again_status, 0);
  EXPECT_NE(between[0], first[0]);
  EXPECT_EQ(again, first);
}

// Whichever way its last stay went (grouped, stopped by a blocking error, rejected on a line's
// length after a grouped stay), a run leaves the dispatch's workspace holding no stay.
TEST(RepeatedRuns, TheDispatchReleasesEveryStayItHandled) {
  InProcessRun r;
  const std::string header = std::string(fuzz::sample_header) + "\r\n";
  const std::string grouped = test::a05_line(long_rum("0000701")) + "\r\n";
  test::RumFields blocked = long_rum("0000702");
  blocked.sex = '7';
  const struct {
    const char* name;
    std::string input;
  } cases[] = {
      {"grouped", header + grouped},
      {"blocking error", header + grouped + test::a05_line(blocked) + "\r\n"},
      {"rejected", header + grouped + test::a05_line(long_rum("0000703")) + "..\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GroupingStayHandler handler;
    int status = -1;
    r.run(c.input, status, handler);
    ASSERT_EQ(status, 0);
    const StayWorkspace& workspace = handler.context().workspace;
    EXPECT_FALSE(workspace.stay_loaded);
    EXPECT_TRUE(workspace.diagnosis_codes.empty());
    EXPECT_TRUE(workspace.diagnosis_info.empty());
    EXPECT_TRUE(workspace.procedure_codes.empty());
    EXPECT_TRUE(workspace.procedure_info.empty());
    EXPECT_EQ(workspace.diagnosis_list.count, 0);
    EXPECT_TRUE(workspace.diagnosis_list.entries.empty());
    EXPECT_EQ(workspace.procedure_list.count, 0);
    EXPECT_TRUE(workspace.procedure_list.entries.empty());
  }
}

// The lines of `text` after its first (the header), each without its line end.
std::vector<std::string> records_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = text.find('\n');
  while (at != std::string::npos && at + 1 < text.size()) {
    const std::size_t end = text.find('\n', at + 1);
    const std::size_t length = end == std::string::npos ? std::string::npos : end - at - 1;
    lines.push_back(text.substr(at + 1, length));
    at = end;
  }
  return lines;
}

TEST(RepeatedRuns, AStayIsWrittenAsAloneWhicheverStayCameBeforeItInTheRun) {
  InProcessRun r;
  // Short stays whose slots a long one used: a procedure no index record covers (its table
  // information is "unknown"), blank ones, and none at all.
  test::RumFields unindexed;
  unindexed.rss = "0000802";
  unindexed.dp = "A01";
  unindexed.das = {"E11"};
  unindexed.procedures = {"Z999"};
  test::RumFields blank = unindexed;
  blank.rss = "0000803";
  blank.procedures = {"    ", "    "};
  test::RumFields bare = unindexed;
  bare.rss = "0000804";
  bare.das.clear();
  bare.procedures.clear();
  const std::vector<std::string> lines{test::a05_line(long_rum("0000801")),
                                       test::a05_line(unindexed), test::a05_line(blank),
                                       test::a05_line(bare)};

  const std::string header = std::string(fuzz::sample_header) + "\r\n";
  std::vector<std::string> alone;
  for (const std::string& line : lines) {
    int status = -1;
    const std::vector<std::string> records = records_of(r.run(header + line + "\r\n", status)[0]);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(records.size(), 1u);
    alone.push_back(records[0]);
  }
  // Each short stay after the long one, and the long one after each short one.
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::size_t long_stay = 0;
    for (const auto& [first, second] : {std::pair{long_stay, k}, std::pair{k, long_stay}}) {
      int status = -1;
      const std::string input = header + lines[first] + "\r\n" + lines[second] + "\r\n";
      EXPECT_EQ(records_of(r.run(input, status)[0]),
                (std::vector<std::string>{alone[first], alone[second]}))
          << "stay " << first << " then stay " << second;
      EXPECT_EQ(status, 0);
    }
  }
}

}  // namespace
}  // namespace talven
