// The user's files protected and every failure said, through the real executable: files to be
// written that are files to be read, write failures, run directories that cannot be written
// (missing, read-only for an ordinary user, immutable for root),
// TALVEN_NOW refused, and runs that would share their files with a run in progress.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <chrono>
#include <thread>

extern char** environ;
#endif

#include "e2e_run.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "support/test_files.h"

namespace talven::e2e {
namespace {

const std::string demo_dir = DEMO_INPUT_DIR;
const std::vector<std::string> run_file_names = {"rsa.err", "talvenp.log", "rsa.res",
                                                 "diffghm.rsa"};
const std::vector<std::string> table_names = {"arbredec.tab", "diag10cr.tab", "actecara.tab",
                                              "codegeog.tab"};

const std::string separator(1, path_separator);

// A line of the standard error as it reaches a file: UTF-8 on Linux; on Windows, where the
// standard error is not a console, Latin-1 and CR+LF.
std::string on_standard_error(const std::string& latin1_line) {
#ifdef _WIN32
  return latin1_line + "\r\n";
#else
  return latin1_to_utf8(latin1_line) + "\n";
#endif
}

// The standard error's line for a message that went to `file`.
std::string written_line(const std::string& message, const std::string& file) {
  return on_standard_error("talven : " + message + " (\351crit dans " + file + ")");
}

std::string nowhere_line(const std::string& message) {
  return on_standard_error("talven : " + message + " (aucun fichier d'ex\351cution \351crit)");
}

// A run file's path as talven prints it.
std::string run_path(const RunDirectory& dir, const std::string& name) {
  return dir.file("run") + separator + name;
}

// The bytes of every file a test must find unchanged: the input, the tables, the run files.
std::map<std::string, std::string> snapshot(const RunDirectory& dir,
                                            const std::vector<std::string>& names) {
  std::map<std::string, std::string> files;
  for (const std::string& name : names) files[name] = test::read_file(dir.file(name));
  return files;
}

std::vector<std::string> input_and_tables() {
  std::vector<std::string> names = {"input.rss"};
  for (const std::string& table : table_names) names.push_back("tables/" + table);
  return names;
}

std::vector<std::string> run_files() {
  std::vector<std::string> names;
  for (const std::string& name : run_file_names) names.push_back("run/" + name);
  return names;
}

// ---------------------------------------------------------------------------------------------
// A file to be written that is a file to be read

TEST(FileSafety, AFileToWriteThatIsAFileToReadEndsTheRunBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string first, second;  // the two paths the message names, in its order
    bool run_file;              // a run file collides: the run files are left as they were
  };
  const std::string run_dir = "run/";
  const Case cases[] = {
      {"output is the input", {"input.rss", "input.rss", "tables/"}, "input.rss", "input.rss",
       false},
      {"output is the input through ..", {"input.rss", "run/../input.rss", "tables/"},
       "run/../input.rss", "input.rss", false},
#ifndef _WIN32
      {"output is a symbolic link to the input", {"input.rss", "link.rss", "tables/"},
       "link.rss", "input.rss", false},
#endif
      {"output is a hard link to the input", {"input.rss", "hard.rss", "tables/"}, "hard.rss",
       "input.rss", false},
      {"output is a table", {"input.rss", "tables/diag10cr.tab", "tables/"},
       "tables/diag10cr.tab", "tables/diag10cr.tab", false},
      {"output is the geographic table", {"input.rss", "tables/codegeog.tab", "tables"},
       "tables/codegeog.tab", "tables" + separator + "codegeog.tab", false},
      {"output is diffghm.rsa", {"input.rss", "run/diffghm.rsa", "tables/"}, "run/diffghm.rsa",
       "RUN/diffghm.rsa", false},
      {"output is rsa.err", {"input.rss", "run/rsa.err", "tables/"}, "RUN/rsa.err",
       "run/rsa.err", true},
      {"input is talvenp.log", {"run/talvenp.log", "output.rsa", "tables/"}, "RUN/talvenp.log",
       "run/talvenp.log", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    test::write_file(dir.file("input.rss"), test::read_file(demo_dir + "/demo.rss"));
#ifndef _WIN32
    std::filesystem::create_symlink("input.rss", dir.file("link.rss"));
#endif
    std::filesystem::create_hard_link(dir.file("input.rss"), dir.file("hard.rss"));
    for (const std::string& name : run_file_names) {
      test::write_file(dir.file("run/" + name), "previous run's " + name + "\r\n");
    }
    const auto kept = snapshot(dir, input_and_tables());
    const auto previous_run = snapshot(dir, run_files());

    const test::ProgramResult result = dir.run_program(c.arguments);

    auto named = [&](const std::string& path) {
      return path.rfind("RUN/", 0) == 0 ? run_path(dir, path.substr(4)) : path;
    };
    const std::string message = "Conflit de fichiers : " + named(c.first) + " et " +
                                named(c.second) + " d\351signent le m\352me fichier";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(snapshot(dir, input_and_tables()), kept);
    EXPECT_FALSE(test::file_exists(dir.file("output.rsa")));
    if (c.run_file) {
      EXPECT_EQ(result.standard_error, nowhere_line(message));
      EXPECT_EQ(snapshot(dir, run_files()), previous_run);
    } else {
      EXPECT_EQ(result.standard_error, written_line(message, run_path(dir, "rsa.err")));
      EXPECT_EQ(dir.run_file("rsa.err"), message + "\r\n");
      EXPECT_EQ(dir.run_file("talvenp.log"), "");
      EXPECT_EQ(dir.run_file("rsa.res"), "");
      EXPECT_EQ(dir.run_file("diffghm.rsa"), previous_run.at("run/diffghm.rsa"));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Write failures

// The files of a normal run of `input` in a fresh directory.
std::map<std::string, std::string> normal_run(const std::string& input) {
  RunDirectory dir;
  test::write_file(dir.file("input.rss"), input);
  EXPECT_EQ(dir.run(), 0);
  std::map<std::string, std::string> files = {{"output.rsa", test::read_file(dir.file("output.rsa"))}};
  for (const std::string& name : run_file_names) files[name] = dir.run_file(name);
  return files;
}

// Each file of the run fails, after half of its normal bytes (inside a record or a report line)
// and at its close: the run ends with 1 and says so, the output holds whole records of the
// normal output, and neither the report nor the history line tells of a complete run.
TEST(FileSafety, AWriteFailureOfAnyFileEndsTheRunWithWholeRecordsAndNoReport) {
  const std::string input = test::read_file(demo_dir + "/demo-b.rss");
  const auto normal = normal_run(input);
  for (const char* name_text : {"output.rsa", "rsa.err", "talvenp.log", "rsa.res", "diffghm.rsa"}) {
    const std::string name = name_text;
    const std::size_t half = normal.at(name).size() / 2;
    ASSERT_GT(half, 0u) << name;
    for (const std::string& how : {std::to_string(half), std::string("close")}) {
      SCOPED_TRACE(name + ":" + how);
      RunDirectory dir;
      test::write_file(dir.file("input.rss"), input);
      const test::ProgramResult result =
          dir.run_program({"input.rss", "output.rsa", "tables/"},
                          {"TALVEN_TEST_WRITE_FAULT=" + name + ":" + how}, WRITE_FAULT_TALVEN);
      EXPECT_EQ(result.status, 1);

      const std::string path = name == "output.rsa" ? name : run_path(dir, name);
      const std::string errors_path = run_path(dir, "rsa.err");
#ifdef _WIN32
      // The system's words for the reason are its own: the line is checked up to them.
      const std::string start = "talven : Erreur d'\351criture du fichier " + path + " : ";
      EXPECT_EQ(result.standard_error.substr(0, start.size()), start);
      if (false) {
#else
      const std::string reason = how == "close" ? "Input/output error" : "No space left on device";
      const std::string message = "Erreur d'\351criture du fichier " + path + " : " + reason;
      if (name == "rsa.err") {
        EXPECT_EQ(result.standard_error,
                  on_standard_error("talven : " + message + " (non \351crit dans " + errors_path +
                                    " : " + reason + ")"));
      } else {
        EXPECT_EQ(result.standard_error, written_line(message, errors_path));
        const std::string errors = dir.run_file("rsa.err");
        EXPECT_EQ(errors.substr(errors.size() - message.size() - 2), message + "\r\n");
#endif
      }

      const std::string output = test::read_file(dir.file("output.rsa"));
      EXPECT_EQ(output, normal.at("output.rsa").substr(0, output.size()));
      EXPECT_TRUE(output.empty() || output.ends_with("\r\n"));
      if (name == "output.rsa") {
        if (how == "close") {
          EXPECT_EQ(output, normal.at("output.rsa"));
        } else {
          EXPECT_LT(output.size(), half);
        }
      }
      EXPECT_EQ(dir.run_file("talvenp.log"), "");
      EXPECT_EQ(dir.run_file("rsa.res"), "");
    }
  }
}

#ifndef _WIN32
TEST(FileSafety, AnOutputOnAFullDeviceEndsTheRunWithOne) {
  RunDirectory dir;
  test::write_file(dir.file("input.rss"), test::read_file(demo_dir + "/demo.rss"));
  const test::ProgramResult result = dir.run_program({"input.rss", "/dev/full", "tables/"});
  EXPECT_EQ(result.status, 1);
  const std::string message =
      "Erreur d'\351criture du fichier /dev/full : No space left on device";
  EXPECT_EQ(result.standard_error, written_line(message, run_path(dir, "rsa.err")));
  EXPECT_TRUE(dir.run_file("rsa.err").ends_with(message + "\r\n"));
  EXPECT_EQ(dir.run_file("talvenp.log"), "");
  EXPECT_EQ(dir.run_file("rsa.res"), "");
}
#endif

// ---------------------------------------------------------------------------------------------
// Failures said on the standard error

TEST(FileSafety, EveryFailureIsSaidOnTheStandardErrorAndASuccessSaysNothing) {
  RunDirectory dir;
  test::write_file(dir.file("input.rss"), test::read_file(demo_dir + "/demo.rss"));
  const std::string errors_path = run_path(dir, "rsa.err");
  const test::ProgramResult complete = dir.run_program({"input.rss", "output.rsa", "tables/"});
  EXPECT_EQ(complete.status, 0);
  EXPECT_EQ(complete.standard_error, "");

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string line;
  };
  const Case cases[] = {
      {"usage", {"input.rss"}, written_line("Vous devez saisir trois param\350tres", errors_path)},
      {"input missing",
       {"missing.rss", "output.rsa", "tables/"},
       written_line("Erreur ouverture fichier en entree missing.rss", errors_path)},
      {"tables missing",
       {"input.rss", "output.rsa", "none/"},
       written_line("Tables non trouvees", errors_path)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ProgramResult result = dir.run_program(c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, c.line);
  }

  // A first RUM line of 2000 characters or more: the message is in talvenp.log.
  test::write_file(dir.file("long.rss"), "header\r\n" + std::string(2100, 'A') + "\r\n");
  const test::ProgramResult long_line = dir.run_program({"long.rss", "output.rsa", "tables/"});
  EXPECT_EQ(long_line.status, 1);
  EXPECT_EQ(long_line.standard_error,
            written_line("Fichier au format incorrect Enregistrement sans CR+LF pour un fichier DOS",
                         run_path(dir, "talvenp.log")));
}

// A run whose run directory refused rsa.err: status 1 and the standard error's line, with the
// system's reason when `reason` is given (only its presence otherwise: the texts of a missing
// directory differ between systems).
void expect_run_directory_refused(const test::ProgramResult& result, const std::string& run_dir,
                                  const std::string& reason = {}) {
  EXPECT_EQ(result.status, 1);
  const std::string message =
      "Pb d'ouverture fichier erreurs : " + run_dir + separator + "rsa.err : ";
  if (!reason.empty()) {
    EXPECT_EQ(result.standard_error, nowhere_line(message + reason));
    return;
  }
  const std::string prefix = "talven : " + message;
  EXPECT_EQ(result.standard_error.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(result.standard_error.ends_with(
      on_standard_error(" (aucun fichier d'ex\351cution \351crit)")));
}

TEST(FileSafety, ARunDirectoryThatCannotBeWrittenIsSaid) {
  RunDirectory dir;
  test::write_file(dir.file("input.rss"), test::read_file(demo_dir + "/demo.rss"));
  for (const std::string& run_dir : {dir.file("none"), dir.file("input.rss")}) {
    SCOPED_TRACE(run_dir);
    const test::ProgramResult result = dir.run_program({"input.rss", "output.rsa", "tables/"},
                                                       {"TALVEN_RUN_DIR=" + run_dir});
    expect_run_directory_refused(result, run_dir);
    EXPECT_FALSE(test::file_exists(dir.file("output.rsa")));
  }
}

TEST(FileSafety, AMalformedOrImpossibleTalvenNowEndsTheRunBeforeAnyFileIsCreated) {
  const char* const refused[] = {"garbage",          "2026-12-01",       "2026-02-30 08:00",
                                 "2025-02-29 08:00", "2026-13-01 08:00", "2026-12-00 08:00",
                                 "2026-12-01 24:00", "2026-12-01 08:60", "2026-12-01T08:00",
                                 " 2026-12-01 08:0", "2026-12-01 08:00 "};
  for (const char* now : refused) {
    SCOPED_TRACE(now);
    RunDirectory dir;
    test::write_file(dir.file("input.rss"), test::read_file(demo_dir + "/demo.rss"));
    const test::ProgramResult result = dir.run_program({"input.rss", "output.rsa", "tables/"},
                                                       {"TALVEN_NOW=" + std::string(now)});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error,
              nowhere_line("TALVEN_NOW incorrect : \"" + std::string(now) +
                           "\" (attendu : AAAA-MM-JJ HH:MM, une date et une heure qui existent)"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("run")));
    EXPECT_FALSE(test::file_exists(dir.file("output.rsa")));
  }
  RunDirectory dir;
  test::write_file(dir.file("input.rss"), test::read_file(demo_dir + "/demo.rss"));
  EXPECT_EQ(dir.run_program({"input.rss", "output.rsa", "tables/"},
                            {"TALVEN_NOW=2024-02-29 23:59"})
                .status,
            0);
  EXPECT_NE(dir.run_file("rsa.err").find("29/02/2024 23:59"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Runs that would share their files with a run in progress

#ifndef _WIN32

// A talven run that reads its input from a pipe that this test holds: it stays in the middle of
// its run, its files open and locked, until the pipe is closed or the run is killed.
class RunInProgress {
 public:
  RunInProgress(const RunDirectory& dir, const std::string& run_dir) {
    const std::string pipe = dir.file("pipe.rss");
    if (!test::file_exists(pipe)) mkfifo(pipe.c_str(), 0600);
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
    env_strings.push_back("TALVEN_RUN_DIR=" + run_dir);
    env_strings.push_back("TALVEN_NOW=" + std::string(fixed_now));
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {TALVEN_EXECUTABLE, pipe, dir.file("output.rsa"),
                                     dir.file("tables")};
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, TALVEN_EXECUTABLE, nullptr, nullptr, argv.data(), envp.data()),
              0);
    writer_ = ::open(pipe.c_str(), O_WRONLY);  // once talven has opened it for reading
    // Every stay but the last: the run writes their records and waits for more.
    const std::string input = test::read_file(demo_dir + "/demo.rss");
    const std::string most = input.substr(0, input.rfind("\r\n", input.size() - 3) + 2);
    EXPECT_EQ(::write(writer_, most.data(), most.size()), static_cast<ssize_t>(most.size()));
    for (int wait = 0; wait < 1000 && test::read_file(dir.file("output.rsa")).size() < 200; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    rest_ = input.substr(most.size());
  }
  ~RunInProgress() {
    if (writer_ >= 0) ::close(writer_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // Gives the rest of the input and waits for the run's status.
  int finish() {
    EXPECT_EQ(::write(writer_, rest_.data(), rest_.size()), static_cast<ssize_t>(rest_.size()));
    ::close(writer_);
    writer_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void kill_it() {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int writer_ = -1;
  std::string rest_;
};

TEST(FileSafety, ASecondRunOnTheFilesOfARunInProgressEndsAtOnceAndTouchesNothing) {
  RunDirectory dir;
  test::write_file(dir.file("input.rss"), test::read_file(demo_dir + "/demo.rss"));
  std::filesystem::create_directory(dir.file("other"));
  RunInProgress first(dir, dir.file("run"));
  const auto files_of_first = [&] {
    std::vector<std::string> names = run_files();
    names.push_back("output.rsa");
    return snapshot(dir, names);
  };
  const auto before = files_of_first();
  ASSERT_FALSE(before.at("output.rsa").empty());

  // The same run directory: stopped before any of its files is touched.
  const test::ProgramResult same_directory =
      dir.run_program({"input.rss", "second.rsa", "tables/"});
  EXPECT_EQ(same_directory.status, 1);
  EXPECT_EQ(same_directory.standard_error,
            nowhere_line("Fichier " + run_path(dir, "rsa.err") + " d\351j\340 utilis\351 par une "
                         "autre ex\351cution de talven"));
  EXPECT_FALSE(test::file_exists(dir.file("second.rsa")));

  // Another run directory, the same output: stopped before the output is emptied.
  const test::ProgramResult same_output = dir.run_program(
      {"input.rss", dir.file("output.rsa"), "tables/"}, {"TALVEN_RUN_DIR=" + dir.file("other")});
  EXPECT_EQ(same_output.status, 1);
  const std::string message = "Fichier " + dir.file("output.rsa") +
                              " d\351j\340 utilis\351 par une autre ex\351cution de talven";
  EXPECT_EQ(same_output.standard_error,
            written_line(message, dir.file("other") + separator + "rsa.err"));
  EXPECT_EQ(test::read_file(dir.file("other/rsa.err")), message + "\r\n");

  EXPECT_EQ(files_of_first(), before);
  EXPECT_EQ(first.finish(), 0);
  EXPECT_FALSE(dir.run_file("rsa.res").empty());
}

// ---------------------------------------------------------------------------------------------
// Run directories that permission bits or the file system keep from being written. The tests
// run as root here and in CI, and permission bits do not stop root: talven is then started as
// the unprivileged user nobody, and root itself meets a directory made immutable.

// The command that starts `program` as a user whom permission bits stop: the program itself
// for an ordinary user; under root, setpriv to nobody (65534) without supplementary groups.
// Empty when the tests run as root and setpriv (util-linux) is not there.
std::vector<std::string> as_ordinary_user(const std::string& program) {
  if (geteuid() != 0) return {program};
  for (const char* setpriv : {"/usr/bin/setpriv", "/bin/setpriv"}) {
    if (access(setpriv, X_OK) == 0) {
      return {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--", program};
    }
  }
  return {};
}

// The paths' modes set, and given back to the owner when the object goes away so that the
// test's directory can be removed.
class Modes {
 public:
  Modes(std::vector<std::pair<std::string, std::filesystem::perms>> modes) : modes_(modes) {
    for (const auto& [path, mode] : modes_) std::filesystem::permissions(path, mode);
  }
  ~Modes() {
    std::error_code ignored;
    for (const auto& [path, mode] : modes_) {
      std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  Modes(const Modes&) = delete;
  Modes& operator=(const Modes&) = delete;

 private:
  std::vector<std::pair<std::string, std::filesystem::perms>> modes_;
};

std::vector<std::string> directory_entries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(FileSafety, ARunDirectoryThatAnOrdinaryUserCannotWriteIsSaid) {
  using std::filesystem::perms;
  RunDirectory dir;
  const std::string copy = dir.file("bin/talven");
  const std::vector<std::string> command = as_ordinary_user(copy);
  if (command.empty()) {
    GTEST_SKIP() << "the tests run as root and there is no setpriv (util-linux) to run talven "
                    "as an unprivileged user";
  }
  test::write_file(dir.file("input.rss"), test::read_file(demo_dir + "/demo.rss"));
  std::filesystem::create_directory(dir.file("bin"));
  std::filesystem::create_directory(dir.file("read-only"));
  std::filesystem::copy_file(TALVEN_EXECUTABLE, copy);
  // The user reaches the input, the tables and the copy of talven, and can write neither into
  // read-only/ nor into bin/: under root, bin/ is like an install directory (root's, 0755).
  const perms readable = perms::owner_all | perms::group_read | perms::others_read;
  const perms searchable = readable | perms::group_exec | perms::others_exec;
  const perms read_only = searchable & ~perms::owner_write;
  const Modes modes({{dir.path(), searchable},
                     {dir.file("input.rss"), readable},
                     {dir.file("tables"), searchable},
                     {dir.file("read-only"), read_only},
                     {dir.file("bin"), geteuid() == 0 ? searchable : read_only}});

  struct Case {
    const char* name;
    std::string environment;
    std::string run_dir;  // as talven prints it
  };
  const Case cases[] = {
      {"TALVEN_RUN_DIR names a read-only directory", "TALVEN_RUN_DIR=" + dir.file("read-only"),
       dir.file("read-only")},
      {"the default, beside the executable", "TALVEN_RUN_DIR=",
       std::filesystem::canonical(dir.file("bin")).string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments(command.begin() + 1, command.end());
    arguments.insert(arguments.end(), {"input.rss", "output.rsa", "tables/"});
    const test::ProgramResult result =
        dir.run_program(arguments, {c.environment}, command.front());
    expect_run_directory_refused(result, c.run_dir, "Permission denied");
    EXPECT_FALSE(test::file_exists(dir.file("output.rsa")));
    EXPECT_EQ(directory_entries(dir.file("read-only")), std::vector<std::string>{});
    EXPECT_EQ(directory_entries(dir.file("bin")), std::vector<std::string>{"talven"});
  }
}

#ifdef __linux__
// A directory made immutable for the life of the object: no one, root included, can create a
// file in it. made() is false, with the system's reason, where the file system or the user's
// privileges refuse the flag.
class ImmutableDirectory {
 public:
  explicit ImmutableDirectory(const std::string& path) : path_(path) {
    std::filesystem::create_directory(path_);
    if (!set_flag(true)) reason_ = std::strerror(errno);
  }
  ~ImmutableDirectory() {
    if (reason_.empty()) set_flag(false);
  }
  ImmutableDirectory(const ImmutableDirectory&) = delete;
  ImmutableDirectory& operator=(const ImmutableDirectory&) = delete;

  bool made() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }

 private:
  bool set_flag(bool on) const {
    const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const int saved = errno;
    close(fd);
    errno = saved;
    return done;
  }

  std::string path_;
  std::string reason_;
};

TEST(FileSafety, AnImmutableRunDirectoryStopsRootToo) {
  RunDirectory dir;
  test::write_file(dir.file("input.rss"), test::read_file(demo_dir + "/demo.rss"));
  const ImmutableDirectory immutable(dir.file("immutable"));
  if (!immutable.made()) {
    GTEST_SKIP() << dir.file("immutable") << " cannot be made immutable (" << immutable.reason()
                 << "): the file system or this user's privileges refuse it";
  }
  const test::ProgramResult result = dir.run_program(
      {"input.rss", "output.rsa", "tables/"}, {"TALVEN_RUN_DIR=" + dir.file("immutable")});
  expect_run_directory_refused(result, dir.file("immutable"), "Operation not permitted");
  EXPECT_FALSE(test::file_exists(dir.file("output.rsa")));
  EXPECT_EQ(directory_entries(dir.file("immutable")), std::vector<std::string>{});
}
#endif

TEST(FileSafety, AKilledRunLeavesNoLockBehind) {
  RunDirectory dir;
  test::write_file(dir.file("input.rss"), test::read_file(demo_dir + "/demo.rss"));
  {
    RunInProgress killed(dir, dir.file("run"));
    killed.kill_it();
  }
  const test::ProgramResult next = dir.run_program({"input.rss", "output.rsa", "tables/"});
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.standard_error, "");
  EXPECT_EQ(next.status, 0);
  EXPECT_FALSE(dir.run_file("rsa.res").empty());
}

#endif

}  // namespace
}  // namespace talven::e2e
