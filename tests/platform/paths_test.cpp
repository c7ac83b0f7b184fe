#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/read_only_file.h"
#include "support/test_files.h"

namespace talven {
namespace {

// A string rather than a char: "tables" + path_separator would be pointer arithmetic, not
// concatenation.
const std::string separator(1, path_separator);

TEST(Paths, DirectoryPrefixAppendsOneSeparatorOnlyWhenMissing) {
  struct Case {
    std::string given;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", ""},  // the current directory: bare file names
      {"tables", "tables" + separator},
      {"tables/", "tables/"},
      {"/", "/"},
#ifdef _WIN32
      {"tables\\", "tables\\"},
      {"C:\\TABLES", "C:\\TABLES\\"},
      {"C:\\TABLES\\", "C:\\TABLES\\"},
      {"\\\\server\\share", "\\\\server\\share\\"},
#else
      {"tables\\", "tables\\/"},  // a backslash is an ordinary character of a POSIX name
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(directory_prefix(c.given), c.expected) << c.given;
}

TEST(Paths, EveryFormOfADirectoryFindsTheSameFiles) {
  test::TempDir dir;
  const std::string tables = dir.file("tables");
  std::filesystem::create_directory(tables);
  test::write_file(tables + "/arbredec.tab", "tree");
  std::vector<std::string> forms = {tables, tables + "/"};
#ifdef _WIN32
  forms.push_back(tables + "\\");
#endif
  for (const std::string& form : forms) {
    ReadOnlyFile file;
    ASSERT_TRUE(file.open(directory_prefix(form) + "arbredec.tab")) << form;
    EXPECT_EQ(std::string(file.bytes().begin(), file.bytes().end()), "tree") << form;
  }
}

TEST(Paths, RunDirectoryIsTheForcedOneElseWhatTheRuleSays) {
  const std::string current = std::string(".") + separator;
  // TALVEN_RUN_DIR wins under both rules.
  setenv("TALVEN_RUN_DIR", "elsewhere", 1);
  EXPECT_EQ(run_directory(RunDirectoryRule::executable_directory, "bin/talven"),
            "elsewhere" + separator);
  EXPECT_EQ(run_directory(RunDirectoryRule::working_directory, "bin/talven"),
            "elsewhere" + separator);

  // Empty counts as not set. The build-tree rule gives the directory of this very test program,
  // whatever argv[0] says; the installed rule gives the current directory, whatever the
  // executable's place and argv[0].
  setenv("TALVEN_RUN_DIR", "", 1);
  const std::string own = run_directory(RunDirectoryRule::executable_directory, "nowhere/talven");
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own.back(), path_separator);
#ifdef _WIN32
  EXPECT_TRUE(test::file_exists(own + "platform_tests.exe")) << own;
#else
  EXPECT_TRUE(test::file_exists(own + "platform_tests")) << own;
#endif
  EXPECT_EQ(run_directory(RunDirectoryRule::working_directory, "nowhere/talven"), current);
  EXPECT_EQ(run_directory(RunDirectoryRule::working_directory, nullptr), current);
  unsetenv("TALVEN_RUN_DIR");
  EXPECT_EQ(run_directory(RunDirectoryRule::working_directory, own.c_str()), current);
}

}  // namespace
}  // namespace talven
