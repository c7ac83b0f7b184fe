// A run killed at a random moment leaves an output file that is a prefix of the complete run's
// output, made of whole CR+LF lines but for a last record cut by the kernel inside a write; the
// next run recreates every file as a complete run writes it.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sample_set.h"
#include "support/test_files.h"

extern char** environ;

namespace talven {
namespace {

constexpr int stay_count = 4000;
constexpr int rejected_block = 10000;

// A run of lines of no known format, each rejected with a record of its own: the output is not
// flushed between them, so its buffer fills up and goes out while the run is in such a block.
std::string rejected_lines() {
  std::string text;
  for (int k = 0; k < rejected_block; ++k) {
    text += "123456789X05" + std::string(90, '.') + "\r\n";
  }
  return text;
}

// The stays of a large input: from the benchmark's generator when the build has it, else the
// sample stays over and over with their own RSS numbers.
std::vector<std::string> stay_texts(const test::TempDir& dir) {
  std::vector<std::string> stays;
#ifdef BENCH_GENERATOR
  const std::string generated = dir.file("generated.rss");
  if (test::run_program(BENCH_GENERATOR,
                        {"--stays", std::to_string(stay_count), "--seed", "11", generated}) == 0) {
    // One text per line, the header line first; every line keeps its line end.
    const std::string text = test::read_file(generated);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size() - 1);
      stays.push_back(text.substr(at, end + 1 - at));
      at = end + 1;
    }
    return stays;
  }
#endif
  (void)dir;
  stays.push_back(std::string(fuzz::sample_header) + "\r\n");
  const auto samples = fuzz::sample_stays();
  char rss[16];
  for (int i = 0; i < stay_count; ++i) {
    std::snprintf(rss, sizeof rss, "%07d", i % 10000000);
    std::string text;
    for (std::string line : samples[static_cast<std::size_t>(i) % samples.size()]) {
      line.replace(12, 7, rss);
      text += line + "\r\n";
    }
    stays.push_back(text);
  }
  return stays;
}

// The stays with a block of rejected lines after every quarter of them.
std::string large_input(const test::TempDir& dir) {
  const std::vector<std::string> texts = stay_texts(dir);
  std::string input;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    input += texts[k];
    if (k > 0 && k % (texts.size() / 4) == 0) input += rejected_lines();
  }
  const std::string path = dir.file("large.rss");
  test::write_file(path, input);
  return path;
}

struct Files {
  std::string output;
  std::string errors, log, history, differences;
  bool operator==(const Files&) const = default;
};

class KilledRun {
 public:
  KilledRun() {
    std::filesystem::create_directory(run_dir_);
    tables_ = fuzz::demo_tables_directory();
    if (tables_.empty()) {
      tables_ = dir_.file("tables");
      std::filesystem::create_directory(tables_);
      fuzz::write_table_set(tables_, fuzz::sample_table_set());
    }
    input_ = large_input(dir_);
  }

  // Starts the grouper; the caller waits for it.
  pid_t start() const {
    std::vector<std::string> strings{TALVEN_EXECUTABLE, input_, output_, tables_};
    std::vector<std::string> env_strings{"TALVEN_RUN_DIR=" + run_dir_,
                                         std::string("TALVEN_NOW=") + fuzz::sample_now};
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("TALVEN_RUN_DIR=", 0) != 0 && entry.rfind("TALVEN_NOW=", 0) != 0) {
        env_strings.push_back(entry);
      }
    }
    std::vector<char*> argv, envp;
    for (auto& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, TALVEN_EXECUTABLE, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
  }

  static int wait_for(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  Files files() const {
    return {test::read_file(output_), test::read_file(run_dir_ + "/rsa.err"),
            test::read_file(run_dir_ + "/talvenp.log"), test::read_file(run_dir_ + "/rsa.res"),
            test::read_file(run_dir_ + "/diffghm.rsa")};
  }

 private:
  test::TempDir dir_;
  std::string run_dir_ = dir_.file("run");
  std::string output_ = dir_.file("out.rsa");
  std::string tables_;
  std::string input_;
};

bool ends_with_line_end(const std::string& text) {
  return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

TEST(CrashSafety, AKilledRunLeavesWholeRecordsAndTheNextRunRecreatesEveryFile) {
  KilledRun run;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(KilledRun::wait_for(run.start()), 0);
  const auto duration = std::chrono::steady_clock::now() - started;
  const Files complete = run.files();
  ASSERT_GT(complete.output.size(), 100000u);
  ASSERT_TRUE(ends_with_line_end(complete.output));

  std::mt19937 random(20241221);
  std::uniform_real_distribution<double> moment(0.05, 0.85);
  int killed = 0;
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const pid_t pid = run.start();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(duration * moment(random)));
    kill(pid, SIGKILL);
    const int status = KilledRun::wait_for(pid);
    const std::string output = run.files().output;
    if (status == 128 + SIGKILL) {
      ++killed;
    } else {
      EXPECT_EQ(status, 0);  // it ended before the signal came
    }
    EXPECT_LE(output.size(), complete.output.size());
    EXPECT_EQ(complete.output.compare(0, output.size(), output), 0) << "not a prefix";
    // The grouper hands the file whole records only (its buffer goes out at line ends and after
    // every RSA record). The one cut it cannot prevent is the kernel's: a write(2) that a
    // SIGKILL interrupts stops at a page boundary of the file. So the output either ends with
    // a line end, or it ends at a page boundary inside its last record.
    if (!output.empty() && !ends_with_line_end(output)) {
      EXPECT_EQ(output.size() % static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), 0u)
          << "ends inside a line away from a page boundary (size " << output.size() << ")";
    }

    ASSERT_EQ(KilledRun::wait_for(run.start()), 0);
    EXPECT_TRUE(run.files() == complete) << "the next run wrote other files";
  }
  EXPECT_GT(killed, 0);
}

}  // namespace
}  // namespace talven
