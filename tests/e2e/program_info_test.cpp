// The programs as a user starts them: --help and --version of the three programs, and where the
// two links of talven (build tree, installed) put their run files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e_run.h"
#include "support/test_files.h"
#include "talven/version.h"

namespace talven::e2e {
namespace {

namespace fs = std::filesystem;

const std::string build_talven = TALVEN_EXECUTABLE;
const std::string installed_talven = TALVEN_INSTALLED_EXECUTABLE;
const std::vector<std::string> run_file_names = {"rsa.err", "talvenp.log", "rsa.res",
                                                 "diffghm.rsa"};

// Every regular file of a directory (not its subdirectories) with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[entry.path().filename().string()] = test::read_file(entry.path().string());
    }
  }
  return files;
}

// True when `text` is well-formed UTF-8.
bool is_utf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int length = c < 0x80            ? 1
                       : (c >> 5) == 0x6   ? 2
                       : (c >> 4) == 0xE   ? 3
                       : (c >> 3) == 0x1E  ? 4
                                           : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    }
    i += length;
  }
  return true;
}

// What a program wrote on its standard output, with the line ends of a POSIX console: on
// Windows, where console text is written with CR+LF, every line must end so.
std::string console_text(const std::string& path) {
  std::string text = test::read_file(path);
#ifdef _WIN32
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      ADD_FAILURE() << "a line end without CR at " << i;
    }
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines.push_back(text[i]);
  }
  text = lines;
#endif
  return text;
}

// The run files of the build-tree talven go beside it when TALVEN_RUN_DIR is not set.
std::string beside(const std::string& program) {
  return fs::path(program).parent_path().string();
}

class ProgramInfo : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("TALVEN_RUN_DIR"); }
};

TEST_F(ProgramInfo, HelpAndVersionTouchNoFileAndSayTheRunDirectoryRule) {
  struct Case {
    std::string program;
    std::string argument;
    std::string expected_start;
    std::string rule;  // how the text names the directory of the run files
  };
  const std::string version = version_line("talven");
  const std::string usage = "Usage: talven INPUT OUTPUT TABLESDIR\n";
  const std::string cwd_rule =
      "TALVEN_RUN_DIR when it is set, else the current working directory";
  const std::string exe_rule =
      "TALVEN_RUN_DIR when it is set, else the directory of this executable";
  const std::vector<Case> cases = {
      {build_talven, "--version", version, exe_rule},
      {build_talven, "--help", usage, exe_rule},
      {installed_talven, "--version", version, cwd_rule},
      {installed_talven, "--help", usage, cwd_rule},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.argument);
    // A run directory and a working directory that already hold run files, and a file named
    // like the argument: none of them may be created, emptied or written.
    test::TempDir work;
    test::TempDir captured;
    const std::string run_dir = work.file("run");
    fs::create_directory(run_dir);
    for (const std::string& name : run_file_names) {
      test::write_file(work.file("run/" + name), "earlier run's " + name + "\r\n");
      test::write_file(work.file(name), "earlier " + name + "\r\n");
    }
    test::write_file(work.file(c.argument), "a file named like the argument");
    const auto before_work = snapshot(work.path());
    const auto before_run = snapshot(run_dir);
    const auto before_beside = snapshot(beside(c.program));
    const fs::path previous = fs::current_path();
    fs::current_path(work.path());

    const std::string output = captured.file("stdout");
    // Once with TALVEN_RUN_DIR, once without it (the rule's own directory).
    EXPECT_EQ(test::run_program(c.program, {c.argument}, {"TALVEN_RUN_DIR=" + run_dir}, output),
              0);
    const std::string with_variable = console_text(output);
    EXPECT_EQ(test::run_program(c.program, {c.argument}, {}, output), 0);
    const std::string without_variable = console_text(output);
    fs::current_path(previous);

    EXPECT_EQ(snapshot(work.path()), before_work);
    EXPECT_EQ(snapshot(run_dir), before_run);
    EXPECT_EQ(snapshot(beside(c.program)), before_beside);
    EXPECT_EQ(with_variable, without_variable);
    EXPECT_EQ(with_variable.substr(0, c.expected_start.size()), c.expected_start);
    EXPECT_NE(with_variable.find(c.rule), std::string::npos) << with_variable;
    EXPECT_TRUE(is_utf8(with_variable));
  }
}

TEST_F(ProgramInfo, EveryOtherShortCommandLineStillWritesTheUsageToRsaErr) {
  const std::string usage_start = "\r\n\r\nVous devez saisir trois param\350tres \r\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string rsa_err_start;
  };
  const std::vector<Case> cases = {
      {{}, usage_start},
      {{"-h"}, usage_start},
      {{"--HELP"}, usage_start},
      {{"--help", "--version"}, usage_start},
      {{"--version", "output.rsa"}, usage_start},
      // Three arguments are a run, whatever they are.
      {{"--version", "output.rsa", "tables/"}, "Erreur ouverture fichier en entree --version\r\n"},
  };
  for (const Case& c : cases) {
    RunDirectory run;
    SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.front());
    EXPECT_EQ(run.run(c.arguments), 1);
    const std::string errors = run.run_file("rsa.err");
    EXPECT_EQ(errors.substr(0, c.rsa_err_start.size()), c.rsa_err_start);
    EXPECT_TRUE(run.has_run_file("talvenp.log"));
    EXPECT_TRUE(run.has_run_file("rsa.res"));
  }
}

TEST_F(ProgramInfo, InstalledTalvenWritesItsRunFilesToTheWorkingDirectory) {
  // Both links run the same demo input with the same relative arguments, from two directories
  // side by side: the installed one without TALVEN_RUN_DIR, the build-tree one with it.
  test::TempDir root;
  const std::vector<std::string> arguments = {"../demo.rss", "demo.rsa", "../tables/"};
  fs::copy_file(std::string(DEMO_INPUT_DIR) + "/demo.rss", root.file("demo.rss"));
  fs::copy(DEMO_TABLES_DIR, root.file("tables"));
  fs::create_directory(root.file("installed"));
  fs::create_directory(root.file("build"));
  const auto beside_installed = snapshot(beside(installed_talven));
  const std::string now = "TALVEN_NOW=" + std::string(fixed_now);

  const fs::path previous = fs::current_path();
  fs::current_path(root.file("installed"));
  const int installed_status = test::run_program(installed_talven, arguments, {now});
  fs::current_path(root.file("build"));
  const int build_status =
      test::run_program(build_talven, arguments, {now, "TALVEN_RUN_DIR=" + root.file("build")});
  fs::current_path(previous);

  EXPECT_EQ(installed_status, 0);
  EXPECT_EQ(build_status, 0);
  EXPECT_EQ(snapshot(beside(installed_talven)), beside_installed);
  std::vector<std::string> five = run_file_names;
  five.push_back("demo.rsa");
  for (const std::string& name : five) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(test::file_exists(root.file("installed/" + name)));
    expect_same_bytes(name, test::read_file(root.file("build/" + name)),
                      test::read_file(root.file("installed/" + name)));
  }
}

TEST_F(ProgramInfo, TheToolsAnswerHelpAndVersion) {
  struct Case {
    std::string program;
    std::string argument;
    std::string expected_start;
  };
  const std::vector<Case> cases = {
      {TALVEN_TABLES_TOOL, "--version", version_line("talven-tables")},
      {TALVEN_TABLES_TOOL, "--help", "usage: talven-tables build SOURCE_DIR OUT_DIR"},
      {TALVEN_EXPLAIN_TOOL, "--version", version_line("talven-explain")},
      {TALVEN_EXPLAIN_TOOL, "--help", "usage: talven-explain INPUT TABLESDIR"},
      {TALVEN_REPORT_TOOL, "--version", version_line("talven-report")},
      {TALVEN_REPORT_TOOL, "--help", "usage: talven-report INPUT TABLESDIR --html FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.argument);
    test::TempDir captured;
    const std::string output = captured.file("stdout");
    EXPECT_EQ(test::run_program(c.program, {c.argument}, {}, output), 0);
    const std::string text = console_text(output);
    EXPECT_EQ(text.substr(0, c.expected_start.size()), c.expected_start);
    EXPECT_EQ(snapshot(captured.path()).size(), 1u);
  }
}

#ifndef _WIN32
TEST_F(ProgramInfo, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const std::string& program :
       {build_talven, std::string(TALVEN_TABLES_TOOL), std::string(TALVEN_EXPLAIN_TOOL),
        std::string(TALVEN_REPORT_TOOL)}) {
    for (const char* argument : {"--help", "--version"}) {
      SCOPED_TRACE(program + " " + argument);
      EXPECT_EQ(test::run_program(program, {argument}, {}, "/dev/full"), 1);
    }
  }
}
#endif

}  // namespace
}  // namespace talven::e2e
