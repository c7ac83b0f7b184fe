/*
 * Checks the two steps that set a stay's clinic grouping against the computed one.
 * clinic_grouping_of_stay reduces the groupings in front of the stay's lines to a single one, with
 * Z in each field on which they disagree; compare_grouping then counts the outcome and, for
 * differing stays that carry a clinic grouping, writes a three-line entry. The tests feed each
 * step separately from tables of cases. Every case gets its own RunCounters, and every comparison
 * its own temporary file, so nothing adds up from one case to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rsa/rsa_writer.h"
#include "support/test_files.h"

namespace talven {
namespace {

// Puts the counters into one labelled text, so that a single comparison covers them and a failure
// shows which one moved. Pairs read as RUM/stays. A counter left out of this text would go
// unchecked in both tests that use it.
std::string counters_text(const RunCounters& c) {
  return "inconsistent " + std::to_string(c.inconsistent_rum) + "/" +
         std::to_string(c.inconsistent_stays) + " identical " + std::to_string(c.identical_rum) +
         "/" + std::to_string(c.identical_stays) + " cm90 " + std::to_string(c.identical_cm90_rum) +
         "/" + std::to_string(c.identical_cm90_stays) + " diff " + std::to_string(c.diff_ghm_ghm) +
         " " + std::to_string(c.diff_ghm_cm90) + " " + std::to_string(c.diff_cm90_ghm) + " " +
         std::to_string(c.diff_cm90_cm90) + " return " + std::to_string(c.diff_return_code);
}

// The texts are copied without a length check, so they must fit their fields: 2 characters of CMD,
// 3 of GHM and 2 of return code.
ClinicGroupingOfStay clinic(std::string_view cmd, std::string_view ghm, std::string_view rc) {
  ClinicGroupingOfStay c;
  std::copy(cmd.begin(), cmd.end(), c.cmd.begin());
  std::copy(ghm.begin(), ghm.end(), c.ghm.begin());
  std::copy(rc.begin(), rc.end(), c.return_code.begin());
  return c;
}

// Takes the same widths as clinic(). The arrays of GroupingResult also have room for a NUL after
// the text, and that byte keeps whatever the type initialises it to.
GroupingResult computed(std::string_view cmd, std::string_view ghm, std::string_view rc) {
  GroupingResult r;
  std::copy(cmd.begin(), cmd.end(), r.cmd.begin());
  std::copy(ghm.begin(), ghm.end(), r.ghm.begin());
  std::copy(rc.begin(), rc.end(), r.return_code.begin());
  return r;
}

// What compare_grouping writes for one stay into a new diffghm.rsa.
std::string written_entry(const ClinicGroupingOfStay& clinic, const GroupingResult& computed,
                          int n, std::string_view rss_number, RunCounters& counters) {
  test::TempDir dir;
  {
    // Lives in a block of its own because bytes may still be in its buffer: they reach the file
    // when it is destroyed, which has to happen before the file is read back.
    TextOutput differences;
    EXPECT_TRUE(differences.create(dir.file("diffghm.rsa")));
    compare_grouping(clinic, computed, n, rss_number, counters, differences);
  }
  return test::read_file(dir.file("diffghm.rsa"));
}

// The expected entry for RSS number 1234567, which is fixed here, so the caller must pass that
// same number to written_entry. Both arguments start at the CMD value and run to the end of the
// line, as in "05 - GHM : 024 - Code Retour : 00".
std::string entry(std::string_view clinic_text, std::string_view computed_text) {
  return std::string("===================================================N\260 de RSS : 1234567 : \r\n") +
         "Groupage clinique        : CMD : " + std::string(clinic_text) + "\r\n" +
         "Groupage TALVEN-KIPLO V1 : CMD : " + std::string(computed_text) + "\r\n";
}

// The GHM decides whether groupings are identical: 06/123/00 against 05/123/03 counts as identical
// and writes no entry, although CMD and return code differ. A different return code is counted
// only in the case where both sides are in the same error group.
TEST(CompareGrouping, CountsEveryOutcomeAndListsDifferingClinicStays) {
  struct Case {
    const char* name;
    ClinicGroupingOfStay clinic;
    GroupingResult computed;
    // The stay's RUM count. It is added to the identical RUM counters, while stay and difference
    // counters go up by 1: the identical case with n = 3 expects 3 RUM and 1 stay, the
    // inconsistent one with n = 3 expects diff_ghm_ghm = 1.
    int n;
    // Counters that a case does not name keep their defaults, so the comparison also shows that no
    // other counter moved.
    RunCounters expected;
    std::string differences;
  };
  // The diff counters name the clinic side first, then the computed side. A clinic grouping of Z
  // or of blanks counts as a GHM there, not as CM 90; the blank one is counted but gives no entry.
  const std::vector<Case> cases = {
      {"same GHM, other CMD and return code", clinic("06", "123", "00"), computed("05", "123", "03"),
       2, RunCounters{.identical_rum = 2, .identical_stays = 1}, ""},
      {"same error group, other return code", clinic("90", "910", "04"),
       computed("90", "910", "41"), 3,
       RunCounters{.identical_rum = 3, .identical_stays = 1, .identical_cm90_rum = 3,
                   .identical_cm90_stays = 1, .diff_return_code = 1},
       ""},
      {"same error group, same return code", clinic("90", "910", "04"),
       computed("90", "910", "04"), 1,
       RunCounters{.identical_rum = 1, .identical_stays = 1, .identical_cm90_rum = 1,
                   .identical_cm90_stays = 1},
       ""},
      {"clinic GHM, computed CM 90", clinic("05", "024", "00"), computed("90", "910", "04"), 1,
       RunCounters{.diff_ghm_cm90 = 1},
       entry("05 - GHM : 024 - Code Retour : 00", "90 - GHM : 910 - Code Retour : 04")},
      {"clinic CM 90, computed GHM", clinic("90", "900", "41"), computed("05", "024", "00"), 1,
       RunCounters{.diff_cm90_ghm = 1},
       entry("90 - GHM : 900 - Code Retour : 41", "05 - GHM : 024 - Code Retour : 00")},
      {"both CM 90, other groups", clinic("90", "900", "41"), computed("90", "910", "04"), 1,
       RunCounters{.diff_cm90_cm90 = 1},
       entry("90 - GHM : 900 - Code Retour : 41", "90 - GHM : 910 - Code Retour : 04")},
      {"inconsistent clinic grouping", clinic("ZZ", "ZZZ", "ZZ"), computed("05", "024", "00"), 3,
       RunCounters{.diff_ghm_ghm = 1},
       entry("ZZ - GHM : ZZZ - Code Retour : ZZ", "05 - GHM : 024 - Code Retour : 00")},
      {"A lines, computed CM 90", clinic("  ", "   ", "  "), computed("90", "900", "41"), 1,
       RunCounters{.diff_ghm_cm90 = 1}, ""},
      {"A lines, computed GHM", clinic("  ", "   ", "  "), computed("05", "024", "00"), 2,
       RunCounters{.diff_ghm_ghm = 1}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunCounters counters;
    const std::string written = written_entry(c.clinic, c.computed, c.n, "1234567", counters);
    EXPECT_EQ(counters_text(counters), counters_text(c.expected));
    EXPECT_EQ(written, c.differences);
  }
}

// Every field of a difference entry has its full width: a shorter RSS number or computed field
// is right-aligned with blanks, a longer RSS number is cut to 7 characters, and the clinic's
// fields are written as the bytes they are.
TEST(CompareGrouping, WritesEveryEntryFieldAtItsFullWidth) {
  struct Case {
    const char* name;
    std::string_view rss_number;
    GroupingResult computed;
    std::string expected;
  };
  GroupingResult short_fields;  // fields that end early: "9", "91" and nothing
  // A computed field ends at its first NUL and is then padded on the left to its width: "9"
  // becomes " 9", "91" becomes " 91", and the empty return code two blanks.
  short_fields.cmd = {'9', '\0', '\0'};
  short_fields.ghm = {'9', '1', '\0', '\0'};
  short_fields.return_code = {'\0', '\0', '\0'};
  // Width is measured before line ends are expanded: "12\n4567" already has 7 characters, so it
  // gets no padding, yet takes 8 bytes in the file.
  const std::vector<Case> cases = {
      {"short RSS number", "12345", computed("05", "024", "00"),
       "===================================================N\260 de RSS :   12345 : \r\n"
       "Groupage clinique        : CMD : 06 - GHM : 123 - Code Retour : 00\r\n"
       "Groupage TALVEN-KIPLO V1 : CMD : 05 - GHM : 024 - Code Retour : 00\r\n"},
      {"long RSS number, short computed fields", "123456789", short_fields,
       "===================================================N\260 de RSS : 1234567 : \r\n"
       "Groupage clinique        : CMD : 06 - GHM : 123 - Code Retour : 00\r\n"
       "Groupage TALVEN-KIPLO V1 : CMD :  9 - GHM :  91 - Code Retour :   \r\n"},
      {"empty RSS number", "", computed("05", "024", "00"),
       "===================================================N\260 de RSS :         : \r\n"
       "Groupage clinique        : CMD : 06 - GHM : 123 - Code Retour : 00\r\n"
       "Groupage TALVEN-KIPLO V1 : CMD : 05 - GHM : 024 - Code Retour : 00\r\n"},
      // An input byte or a table text can be a line end: it is written as CR+LF, as all are.
      {"line ends in the RSS number and a computed field", "12\n4567", computed("05", "0\n4", "00"),
       "===================================================N\260 de RSS : 12\r\n4567 : \r\n"
       "Groupage clinique        : CMD : 06 - GHM : 123 - Code Retour : 00\r\n"
       "Groupage TALVEN-KIPLO V1 : CMD : 05 - GHM : 0\r\n4 - Code Retour : 00\r\n"},
      {"line end in the computed return code alone", "1234567", computed("05", "024", "0\n"),
       "===================================================N\260 de RSS : 1234567 : \r\n"
       "Groupage clinique        : CMD : 06 - GHM : 123 - Code Retour : 00\r\n"
       "Groupage TALVEN-KIPLO V1 : CMD : 05 - GHM : 024 - Code Retour : 0\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunCounters counters;
    // The clinic GHM 123 differs from the computed GHM of every case, which is what makes each of
    // them write an entry.
    EXPECT_EQ(written_entry(clinic("06", "123", "00"), c.computed, 1, c.rss_number, counters),
              c.expected);
  }
}

TEST(ClinicGroupingOfStay, ReplacesFieldsOnWhichTheStayLinesDisagree) {
  struct Case {
    const char* name;
    // Two characters that are not compared, then CMD, GHM and return code: "AB0502400" gives 05,
    // 024 and 00, and "CD0502400" agrees with it.
    std::vector<std::string_view> groupings;  // the 9 characters in front of each line
    // Can be less than the number of lines: with n = 2, the third line "AB9099999" changes
    // nothing.
    int n;
    std::string_view expected;  // CMD, GHM and return code, 7 characters
    // Goes up by n, and only when the GHM disagrees: one differing GHM among three lines gives
    // "05ZZZ00" and 3, while a differing CMD or return code puts Z in its own field and leaves
    // this at 0.
    int inconsistent_rum;
  };
  const std::vector<Case> cases = {
      {"consistent", {"AB0502400", "CD0502400"}, 2, "0502400", 0},
      {"second of three lines has another GHM", {"AB0502400", "AB0502500", "AB0502400"}, 3,
       "05ZZZ00", 3},
      {"return codes differ", {"AB0502400", "AB0502401"}, 2, "05024ZZ", 0},
      {"CMD differs", {"AB0502400", "AB0602400"}, 2, "ZZ02400", 0},
      {"lines beyond the merged RUM count are not compared", {"AB0502400", "AB0502400", "AB9099999"},
       2, "0502400", 0},
      {"A lines", {"         ", "         "}, 2, "       ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StayLines lines;
    for (std::string_view g : c.groupings) {
      // The count serves as the index of the next slot and ends up as the number of lines filled.
      std::copy(g.begin(), g.end(), lines.slots[static_cast<std::size_t>(lines.count++)].clinic_grouping.begin());
    }
    RunCounters counters;
    ClinicGroupingOfStay result;
    clinic_grouping_of_stay(lines, c.n, counters, result);
    // Explicit lengths take just the field characters, so the arrays need no ending NUL.
    std::string fields = std::string(result.cmd.data(), 2) + std::string(result.ghm.data(), 3) +
                         std::string(result.return_code.data(), 2);
    EXPECT_EQ(fields, c.expected);
    // The stay counter follows from the RUM one: 1 when the GHM disagreed, whatever n is, else 0.
    EXPECT_EQ(counters_text(counters),
              counters_text(RunCounters{.inconsistent_rum = c.inconsistent_rum,
                                        .inconsistent_stays = c.inconsistent_rum == 0 ? 0 : 1}));
  }
}

}  // namespace
}  // namespace talven
