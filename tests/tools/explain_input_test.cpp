// What talven-explain reports of the input stream (rejected lines, dropped lines, over-long
// stays, C05 stays, B lines), how it picks stays, its arguments, where its run leaves files, and
// how it prints Latin-1 bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "explain_fixture.h"
#include "explain_format.h"
#include "explain_tool.h"
#include "table_fixtures.h"

namespace talven {
namespace {

using test::a04_line;
using test::ExplainFiles;
using test::Json;
using test::RumFields;
using test::stream_lines;

// Gives the whole record expected for a rejected line, trailing space included, in Latin-1: \260
// is the degree sign and \351 is e acute. An octal escape ends after three digits, so the "e"
// after \351 remains a letter; a hexadecimal escape would take it in.
std::string rejection_record(int line, const std::string& message) {
  return "123456789205XXXXXXXXXX Enregistrement N\260 " + std::to_string(line) +
         " du fichier d'entr\351e : " + message + " ";
}

TEST(ExplainInput, EveryLineIsAccountedForInInputOrder) {
  ExplainFiles files(stream_lines());
  const test::ToolRun run = test::run_tool({files.input, files.tables, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<Json> stays = run.stays();
  // The loop below uses the same index for `stays` and `expected`, so a different count has to
  // stop the test here.
  ASSERT_EQ(stays.size(), 6u);

  struct Expected {
    const char* rss;
    const char* outcome;
    long first_line;
    long last_line;
    long dropped_first;  // 0: no dropped lines
    long dropped_last;
    const char* reason;
  };
  const Expected expected[] = {
      {"0000011", "grouped", 1, 1, 0, 0, ""},
      {"0000012", "rejected", 3, 3, 2, 2, "sa version \"X04\" n'est ni A04, ni A05, ni B04, ni B05"},
      {"0000013", "rejected", 4, 4, 0, 0, "elle compte 79 caract\350res, moins de 80"},
      {"0000014", "c05", 5, 5, 0, 0, ""},
      {"0000015", "too_many_lines", 6, 31, 0, 0,
       "son num\351ro RSS est port\351 par 26 lignes qui se suivent, plus de 25"},
      {"0000016", "grouped", 32, 32, 0, 0, ""},
  };
  for (std::size_t k = 0; k < stays.size(); ++k) {
    const Json& stay = stays[k];
    const Expected& e = expected[k];
    SCOPED_TRACE(e.rss);
    EXPECT_EQ(stay["rss"].text(), e.rss);
    EXPECT_EQ(stay["outcome"].text(), e.outcome);
    EXPECT_EQ(stay["first_line"].number(), e.first_line);
    EXPECT_EQ(stay["last_line"].number(), e.last_line);
    const Json& rejection = stay["rejection"];
    // An empty reason marks a stay that must not be rejected; a C05 stay is one of these, since it
    // has an outcome of its own.
    if (*e.reason == '\0') {
      EXPECT_TRUE(rejection.is_null());
      continue;
    }
    EXPECT_EQ(rejection["reason"].text(), e.reason);
    if (e.dropped_first == 0) {
      EXPECT_TRUE(rejection["dropped_lines"].is_null());
    } else {
      EXPECT_EQ(rejection["dropped_lines"]["first"].number(), e.dropped_first);
      EXPECT_EQ(rejection["dropped_lines"]["last"].number(), e.dropped_last);
    }
  }

  EXPECT_EQ(stays[1]["record"].text(),
            rejection_record(3, "RSS RUM version incorrecte ou longueur incorrecte"));
  EXPECT_EQ(stays[4]["record"].text(), rejection_record(31, "Nb de RSS sup\351rieur \340 25"));

  // The C05 stay: its line, the length its counts call for, no RSA.
  const Json& c05 = stays[3];
  // stream_lines() added one space to a line of 101 characters, hence 102 against 101.
  EXPECT_EQ(c05["lines"][0]["length"].number(), 102);
  EXPECT_EQ(c05["lines"][0]["expected_length"].number(), 101);
  EXPECT_EQ(c05["lines"][0]["format_code"].number(), 59);
  EXPECT_TRUE(c05["result"].is_null());
  EXPECT_TRUE(c05["rsa"].is_null());

  // The B line is handed over A-shaped, with the clinic's grouping it carried.
  const Json& b = stays[5];
  EXPECT_EQ(b["lines"][0]["clinic_grouping"].text(), "110621000");
  EXPECT_EQ(b["lines"][0]["tag"].text(), "A04");
  // The nine characters that stood at the front of the B line must come out again at offset 35 of
  // the RSA.
  EXPECT_EQ(b["rsa"].text().substr(35, 9), "110621000");
}

// A number that no stay carries is told on the error stream but leaves the status at 0, and the
// stays that were found are still printed. The short form 12 finds 0000012.
TEST(ExplainInput, RssOptionPicksTheNamedStaysAndSaysWhichAreMissing) {
  ExplainFiles files(stream_lines());
  const test::ToolRun run = test::run_tool(
      {files.input, files.tables, "--rss", "12", "--json", "--rss", "0000016", "--rss", "99"});
  EXPECT_EQ(run.status, 0);
  const std::vector<Json> stays = run.stays();
  ASSERT_EQ(stays.size(), 2u);
  EXPECT_EQ(stays[0]["rss"].text(), "0000012");
  EXPECT_EQ(stays[1]["rss"].text(), "0000016");
  EXPECT_EQ(run.err, "talven-explain: no stay with RSS number 99 in " + files.input + "\n");
}

// The first argument is the field as the line holds it, the second the number asked for. Blanks
// around the field do not count, and leading zeros do not count when the field is a number.
TEST(ExplainInput, RssNumbersMatchAsTextOrAsNumbers) {
  using explain::rss_matches;
  EXPECT_TRUE(rss_matches("0000042", "42"));
  EXPECT_TRUE(rss_matches("0000042", "0000042"));
  EXPECT_TRUE(rss_matches("   42  ", "42"));
  EXPECT_TRUE(rss_matches("AB12   ", "AB12"));
  EXPECT_FALSE(rss_matches("0000042", "420"));
  // With letters in it the field is compared as text, so the digits at its end are not enough.
  EXPECT_FALSE(rss_matches("AB0042 ", "42"));
  // An empty request must not pass for the number zero.
  EXPECT_FALSE(rss_matches("0000000", ""));
}

// Status 2 stands for wrong arguments and comes with the usage text; status 1 stands for a run
// that started and ended early, and comes with the message talven left in its run file. In both
// cases standard output stays empty.
TEST(ExplainInput, WrongArgumentsAndAFailedRunAreReported) {
  ExplainFiles files(stream_lines());
  const std::string usage =
      "usage: talven-explain INPUT TABLESDIR [--rss NUMBER]... [--errors-only [--warnings]]\n"
      "                      [--summary] [--json]\n"
      "       talven-explain --help | --version\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{}, 2, "talven-explain: INPUT and TABLESDIR are needed\n" + usage},
      {{files.input}, 2, "talven-explain: INPUT and TABLESDIR are needed\n" + usage},
      {{files.input, files.tables, "x"}, 2, "talven-explain: too many arguments\n" + usage},
      {{files.input, files.tables, "--rss"},
       2,
       "talven-explain: --rss needs an RSS number\n" + usage},
      {{files.input, files.tables, "--all"}, 2, "talven-explain: unknown option --all\n" + usage},
      // --help and --version are answered only alone.
      {{"--version", files.input}, 2, "talven-explain: unknown option --version\n" + usage},
      {{files.input, files.tables, "--warnings"},
       2,
       "talven-explain: --warnings goes with --errors-only\n" + usage},
      {{files.input, files.dir.file("none")},
       1,
       "talven-explain: talven ended its run early, with status 1\n"
       "  rsa.err: Tables non trouvees\n"},
      {{files.dir.file("none.rss"), files.tables},
       1,
       "talven-explain: talven ended its run early, with status 1\n"
       "  rsa.err: Erreur ouverture fichier en entree " +
           files.dir.file("none.rss") + "\n"},
  };
  for (const Case& c : cases) {
    // back() on an empty vector is undefined, so the case without arguments needs its own label.
    SCOPED_TRACE(c.arguments.empty() ? "no argument" : c.arguments.back());
    const test::ToolRun run = test::run_tool(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

// A failure that talven writes to no run file is told as the run gives it.
TEST(ExplainInput, ARefusedTalvenNowIsReported) {
  ExplainFiles files(stream_lines());
  std::ostringstream out;
  std::ostringstream err;
  // February has no 30th, so the text has the right form but names no date. The tool is called
  // directly because run_tool() would overwrite this value with explain_now.
  setenv("TALVEN_NOW", "2026-02-30 08:00", 1);
  const int status = explain::run_explain_tool({files.input, files.tables}, out, err);
  // Put back before the checks, so that later tests in this process do not inherit the refused
  // date.
  setenv("TALVEN_NOW", test::explain_now, 1);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(),
            "talven-explain: talven ended its run early, with status 1\n"
            "  TALVEN_NOW incorrect : \"2026-02-30 08:00\" (attendu : AAAA-MM-JJ HH:MM, une date "
            "et une heure qui existent)\n");
  EXPECT_EQ(out.str(), "");
}

TEST(ExplainInput, TablesOfTwoVersionsEndTheRunAtTheFirstStay) {
  ExplainFiles files(stream_lines());
  // Replaces the procedure table, written as version "11" with the others, by one of version "22".
  test::write_file(files.tables + "/actecara.tab",
                   test::procedure_table({{"P001", test::usable_procedure({0x80})}}, {'2', '2'}));
  const test::ToolRun run = test::run_tool({files.input, files.tables, "--json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "talven-explain: talven ended its run early, with status 1\n"
            "  talvenp.log: Probleme d'ouverture des tables\n");
  const std::vector<Json> stays = run.stays();
  // The input holds six stays, but the run ends at the first, which is still written out with its
  // return code and the run's status.
  ASSERT_EQ(stays.size(), 1u);
  EXPECT_EQ(stays[0]["result"]["return_code"].text(), "09");
  EXPECT_EQ(stays[0]["run_status"].number(), 1);
  EXPECT_TRUE(stays[0]["rsa"].is_null());
  ASSERT_EQ(stays[0]["errors"].size(), 1u);
  EXPECT_EQ(stays[0]["errors"][0]["kind"].text(), "general");
  EXPECT_TRUE(stays[0]["errors"][0]["decides"].boolean());
}

// Sets an environment variable for one test and gives it back its value afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    if (const char* old = std::getenv(name)) old_ = old;
    // Kept apart from the text so that a variable set to an empty value is not taken for an unset
    // one. It has to be read before setenv below.
    had_ = std::getenv(name) != nullptr;
    setenv(name, value.c_str(), 1);
  }
  // A variable that was not set before is removed again, since leaving it empty would be a
  // different state for code that tests getenv for null.
  ~ScopedVariable() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Holds the pointer and not a copy, so the name must outlive the object; the string literals
  // used here do.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(ExplainInput, TheRunLeavesNothingBehind) {
  ExplainFiles files(stream_lines());
  // `files` is made before TMPDIR changes, so its own directory cannot land in this one and spoil
  // the check for emptiness.
  test::TempDir temporary;
  test::TempDir user_run_directory;
  const ScopedVariable tmpdir("TMPDIR", temporary.path());
  const ScopedVariable run_dir("TALVEN_RUN_DIR", user_run_directory.path());
  const test::ToolRun run = test::run_tool({files.input, files.tables});
  EXPECT_EQ(run.status, 0);
  // Shows that the run did produce something, so the empty directories below are not those of a
  // run that did nothing.
  EXPECT_NE(run.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
  EXPECT_TRUE(std::filesystem::is_empty(user_run_directory.path()));
  // The tool runs in this process, so a change it made to the variable and did not undo would show
  // here.
  EXPECT_EQ(std::string(std::getenv("TALVEN_RUN_DIR")), user_run_directory.path());
}

// A stream buffer that takes `room` bytes, then fails every write.
class FullBuffer : public std::streambuf {
 public:
  explicit FullBuffer(std::size_t room) : room_(room) {}

 protected:
  // No put area is set, so each byte written comes through here. Returning eof makes the stream
  // that uses the buffer go bad; not_eof(c) reports success even if c is itself eof.
  int_type overflow(int_type c) override {
    if (room_ == 0) return traits_type::eof();
    --room_;
    return traits_type::not_eof(c);
  }

 private:
  std::size_t room_;
};

// Ends the run in three ways, by an interrupt, by output that fails and by a reader that leaves,
// and checks after each that TMPDIR is empty again. One directory serves all three, so files left
// by one case would fail the later ones too.
TEST(ExplainInput, AStoppedRunLeavesNothingBehind) {
  std::vector<std::string> lines;
  for (int k = 0; k < 300; ++k) {
    // Numbers 1000000 to 1000299 keep to seven digits and differ from line to line, which gives
    // 300 stays of one line each.
    lines.push_back(a04_line(RumFields{.rss = std::to_string(1000000 + k), .procedures = {"P001"}}));
  }
  ExplainFiles files(lines);
  test::TempDir temporary;
  const ScopedVariable tmpdir("TMPDIR", temporary.path());
  // The calls below go straight to run_explain_tool, so the time has to be set here.
  setenv("TALVEN_NOW", test::explain_now, 1);
  {
    SCOPED_TRACE("interrupted");
    // The flag is already true when the run starts, so the result does not depend on timing.
    const std::atomic<bool> interrupt{true};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(explain::run_explain_tool({files.input, files.tables}, out, err, &interrupt), 130);
    EXPECT_EQ(err.str(), "talven-explain: interrupted\n");
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
  }
  {
    SCOPED_TRACE("output that cannot be written");
    // The explanations of 300 stays must come to more than these 1000 bytes, or the write would
    // not fail.
    FullBuffer full(1000);
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(explain::run_explain_tool({files.input, files.tables}, out, err), 1);
    EXPECT_EQ(err.str(), "talven-explain: the explanations could not be written\n");
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
  }
  {
    SCOPED_TRACE("program whose reader goes away");
    const std::string command = std::string(TALVEN_EXPLAIN_EXECUTABLE) + " '" + files.input +
                                "' '" + files.tables + "' 2>/dev/null | head -c 10 >/dev/null";
    // The status of a pipeline is that of its last command, so 0 here is head's and tells nothing
    // of how the tool ended; the empty directory is the check that counts.
    EXPECT_EQ(test::run_program("/bin/sh", {"-c", command}), 0);
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
  }
}

TEST(ExplainFormat, Latin1BytesArePrintedAsUtf8WithControlsEscaped) {
  struct Case {
    std::string latin1;
    std::string terminal;
    std::string json;
  };
  const Case cases[] = {
      {"N\260 d'entr\351e", "N\302\260 d'entr\303\251e", "\"N\302\260 d'entr\303\251e\""},
      {"\377A", "\303\277A", "\"\303\277A\""},
      {std::string("a\0b", 3), "a\\x00b", "\"a\\u0000b\""},
      {"\r\n\t\177\233", "\\x0D\\x0A\\x09\\x7F\\x9B", "\"\\u000d\\u000a\\u0009\\u007f\\u009b\""},
      {"say \"\\\"", "say \"\\\"", "\"say \\\"\\\\\\\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    EXPECT_EQ(explain::terminal_text(c.latin1), c.terminal);
    EXPECT_EQ(explain::json_string(c.latin1), c.json);
    // Reading the JSON back must give the Latin-1 bytes again, so other tests can compare text()
    // with Latin-1 literals.
    EXPECT_EQ(Json::parse(c.json).text(), c.latin1);
  }
}

}  // namespace
}  // namespace talven
