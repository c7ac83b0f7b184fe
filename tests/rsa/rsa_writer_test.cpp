#include "rsa/rsa_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rsa/rsa_record.h"
#include "stay/stay_summary.h"
#include "support/stay_builder.h"
#include "support/test_files.h"

namespace talven {
namespace {

void set(RumRecord& rum, RumField field, std::string_view value) {
  std::memcpy(rum.field_data(field), value.data(), std::min(value.size(), field.width));
}

// A 45-year-old's RUM of 1 to 4 February 2024 in unit 0101.
RumRecord base_rum() {
  RumRecord rum;
  rum.text.fill(' ');
  set(rum, rum_field::finess, "123456789");
  set(rum, rum_field::format_version, "A05");
  set(rum, rum_field::rss_number, "1234567");
  set(rum, rum_field::birth_date, "15031978");
  set(rum, rum_field::sex, "1");
  set(rum, rum_field::unit_number, "0101");
  set(rum, rum_field::entry_date, "01022024");
  set(rum, rum_field::entry_mode, "8");
  set(rum, rum_field::provenance, "5");
  set(rum, rum_field::exit_date, "04022024");
  set(rum, rum_field::exit_mode, "8");
  set(rum, rum_field::destination, "7");
  set(rum, rum_field::postcode, "75012");
  set(rum, rum_field::weight, "0070");
  set(rum, rum_field::seance_count, "00");
  set(rum, rum_field::rum_score, "012");
  return rum;
}

// A stay built by hand as grouping would leave it: grouped without error, lists to be set.
struct Stay {
  StayLines lines;
  StayWorkspace workspace;
  GroupingResult result;
  test::StayBuilder builder;  // the RUM and codes, filled into the workspace at each add_rum

  Stay() {
    workspace.stay_loaded = true;
    workspace.main_unit_chosen = true;
    workspace.age_years = 45;
    set_result("06", "123", "00");
    result.version = {'1', '1', '\0'};
  }

  void set_result(const char* cmd, const char* ghm, const char* rc) {
    std::snprintf(result.cmd.data(), result.cmd.size(), "%s", cmd);
    std::snprintf(result.ghm.data(), result.ghm.size(), "%s", ghm);
    std::snprintf(result.return_code.data(), result.return_code.size(), "%s", rc);
  }

  // Adds RUM r with its diagnosis slots (DP, DR, DAS...) and procedure slots, and its line with
  // the clinic grouping in front of it.
  void add_rum(RumRecord rum, std::vector<std::string_view> diagnoses,
               std::vector<std::string_view> procedures = {},
               std::string_view clinic = "         ") {
    const std::size_t r = builder.rum_count();
    builder.rum(rum).dp(diagnoses.at(0)).dr(diagnoses.at(1));
    for (std::size_t k = 2; k < diagnoses.size(); ++k) builder.das(diagnoses[k]);
    for (auto p : procedures) builder.procedure(p);
    builder.fill(workspace);
    workspace.rum_length_of_stay[r] =
        3;  // the length the main unit choice gives 1 to 4 February; tests change it

    StayLine& line = lines.slots[static_cast<std::size_t>(lines.count++)];
    line.format_code = 5;
    std::copy(clinic.begin(), clinic.end(), line.clinic_grouping.begin());
  }

  static void set_list(IndexList& list, std::vector<int16_t> entries) {
    list.entries.clear();
    for (int16_t entry : entries) list.entries.push_back(entry);
    list.count = static_cast<int16_t>(list.entries.size());
  }
  void list_diagnoses(std::vector<int16_t> entries) { set_list(workspace.diagnosis_list, entries); }
  void list_procedures(std::vector<int16_t> entries) { set_list(workspace.procedure_list, entries); }

  // The lists the run puts in place after an error: every slot, in slot order.
  void list_every_slot() {
    std::vector<int16_t> all(workspace.diagnosis_codes.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int16_t>(i);
    list_diagnoses(all);
    all.resize(workspace.procedure_codes.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int16_t>(i);
    list_procedures(all);
  }
};

struct Written {
  int status = -1;
  std::string output;  // read right after write_rsa, before the file is closed
  std::string differences;
  std::string errors;
  RunCounters counters;
};

Written write_stay(Stay& stay, const GeographicTable* geographic = nullptr) {
  test::TempDir dir;
  Written w;
  TextOutput output;
  TextOutput differences;
  TextOutput errors;
  EXPECT_TRUE(output.create(dir.file("out.rsa")));
  EXPECT_TRUE(differences.create(dir.file("diffghm.rsa")));
  EXPECT_TRUE(errors.create(dir.file("rsa.err")));
  // The summary that the pipeline works out after the main unit choice.
  if (stay.workspace.main_unit_chosen) stay.workspace.summary = summarise_chosen_stay(stay.workspace);
  w.status = write_rsa(stay.lines, stay.workspace, stay.result, geographic, w.counters,
                       {output, differences, errors});
  w.output = test::read_file(dir.file("out.rsa"));
  differences.close();
  errors.close();
  w.differences = test::read_file(dir.file("diffghm.rsa"));
  w.errors = test::read_file(dir.file("rsa.err"));
  return w;
}

// The characters of `record` from field `first` to field `last`, both included.
std::string fields(const std::string& record, RumField first, RumField last) {
  return record.substr(first.offset, last.offset + last.width - first.offset);
}
std::string field(const std::string& record, RumField f) { return fields(record, f, f); }

// The record of a single written stay, its CR+LF line end checked and removed.
std::string record_of(const Written& w) {
  EXPECT_EQ(w.status, 0);
  EXPECT_GE(w.output.size(), 2u);
  EXPECT_EQ(w.output.find("\r\n"), w.output.size() - 2) << w.output;
  return w.output.substr(0, w.output.size() - 2);
}

// Two RUM in two units, B lines grouped identically by the clinic; RUM 1 is the main RUM.
Stay two_unit_stay() {
  Stay stay;
  stay.add_rum(base_rum(), {"I10", "", "E119"}, {"N122", "Y123"}, "AB0612300");
  RumRecord second = base_rum();
  set(second, rum_field::unit_number, "0202");
  set(second, rum_field::entry_date, "04022024");
  set(second, rum_field::entry_mode, "6");
  set(second, rum_field::provenance, "1");
  set(second, rum_field::exit_date, "09022024");
  set(second, rum_field::rum_score, "030");
  set(second, rum_field::postcode, "13001");  // only the first RUM's postcode counts
  stay.add_rum(second, {"K359", "", "I10"}, {"N122", "Y123"}, "AB0612300");
  stay.workspace.rum_length_of_stay[1] = 5;
  stay.list_diagnoses({3, 4, 0, 2});
  stay.list_procedures({0, 1});
  return stay;
}

TEST(WriteRsa, WritesEveryFieldOfAGroupedStay) {
  Stay stay = two_unit_stay();
  Written w = write_stay(stay);
  EXPECT_EQ(w.output, std::string("1234567"       // RSS number
                                  "123456789"     // FINESS
                                  "205"
                                  "XXXXXXXXXX"
                                  "A05"           // format version
                                  "056"
                                  "AB"            // clinic grouping 0-1
                                  "06" "123" "00" // clinic CMD, GHM, return code
                                  "11"            // classification version
                                  "06" "123" "00" // computed CMD, GHM, return code
                                  "02"            // RUM count
                                  "045" "   "     // age in years, in days
                                  "1" "8" "5"     // sex, entry mode, provenance of RUM 0
                                  "02" "2024"     // exit month and year of the last RUM
                                  "8" "7"         // exit mode and destination of the last RUM
                                  " "             // stay type
                                  "00" "00"       // C-range procedures, twice
                                  "008" "   "     // total length of stay 3 + 5
                                  "75999"         // geographic code without the table
                                  "0070" "00"     // weight, seance count
                                  "030"           // greatest RUM score
                                  "        "
                                  "K359  " "      " // DP, DR of the main RUM
                                  "02" "03"       // DAS and procedure counts
                                  "I10   " "E119  "
                                  "N122" "Y123" "N122"  // kept code at each slot, listed code once
                                  "\r\n"));
  EXPECT_EQ(w.status, 0);
  EXPECT_EQ(w.differences, "");
  EXPECT_EQ(w.counters.identical_rum, 2);
  EXPECT_EQ(w.counters.identical_stays, 1);
}

TEST(WriteRsa, WritesTheAgeInYearsOrInDays) {
  struct Case {
    int16_t years, days;
    std::string_view expected;  // the age in years, then in days
  };
  for (const Case& c : {Case{45, 0, "045   "}, Case{0, 12, "   012"}, Case{0, 0, "000   "}}) {
    Stay stay = two_unit_stay();
    stay.workspace.age_years = c.years;
    stay.workspace.age_days = c.days;
    EXPECT_EQ(fields(record_of(write_stay(stay)), rsa_field::age_years, rsa_field::age_days), c.expected) << c.years << " " << c.days;
  }
}

TEST(WriteRsa, PlacesTheTotalLengthOfStayByGhmAndCutsItToItsField) {
  struct Case {
    const char* ghm;
    int16_t first, second;
    std::string_view expected;  // the two places of the length of stay
  };
  for (const Case& c : {Case{"123", 3, 5, "008   "}, Case{"680", 1, 2, "   003"},
                        Case{"123", 999, 235, "123   "}, Case{"680", 2, -9, "   -07"}}) {
    Stay stay = two_unit_stay();
    stay.set_result("06", c.ghm, "00");
    stay.workspace.rum_length_of_stay[0] = c.first;
    stay.workspace.rum_length_of_stay[1] = c.second;
    EXPECT_EQ(fields(record_of(write_stay(stay)), rsa_field::length_of_stay,
                     rsa_field::length_of_stay_680), c.expected) << c.ghm << " " << c.first;
  }
}

// The greatest score is read from each RUM's three characters by the decimal reading rule, so
// that blanks, signs and characters that end the number are read as that rule reads them.
TEST(WriteRsa, TakesTheGreatestRumScoreByTheReadingRule) {
  struct Case {
    std::string_view first, second;
    std::string_view expected;  // the best score
  };
  for (const Case& c : {Case{"012", "030", "030"}, Case{" 45", "012", "045"},
                        Case{"4x9", "   ", "004"}, Case{"-50", "+07", "007"},
                        Case{"-50", "abc", "000"}, Case{"\t 8", "007", "008"}}) {
    Stay stay = two_unit_stay();
    set(stay.workspace.rums[0], rum_field::rum_score, c.first);
    set(stay.workspace.rums[1], rum_field::rum_score, c.second);
    EXPECT_EQ(field(record_of(write_stay(stay)), rsa_field::best_rum_score), c.expected) << c.first << "|" << c.second;
  }
}

TEST(WriteRsa, SelectsKeptCRangeAndListedProcedures) {
  struct Case {
    const char* name;
    std::vector<std::string_view> first_rum, second_rum;
    std::vector<int16_t> list;
    std::string_view codes;    // the codes written (no DAS)
    std::string_view count;    // the procedure count
    std::string_view c_range;  // the two C-range counts
  };
  const std::vector<Case> cases = {
      {"kept code at every slot, listed code once", {"N122", "Y123"}, {"N122", "Y123"}, {0, 1},
       "N122Y123N122", "03", "0000"},
      {"every slot listed after an error", {"N122", "Y123"}, {"N122", "Y123"}, {0, 1, 2, 3},
       "N122Y123N122Y123", "04", "0000"},
      {"C050 is C-range, C600 is not", {"C050"}, {"C600"}, {0, 1}, "C050C600", "02", "0101"},
      {"C-range limits, unlisted", {"C097", "C514", "C515"}, {"C096", "C500", "C499"}, {},
       "C514C096C500", "03", "0303"},
      {"kept codes unlisted, one listed other code", {"N121", "N123", "N163"}, {"N164", "N185", "Y123"},
       {5}, "N121N123N163N164N185Y123", "06", "0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stay stay;
    stay.add_rum(base_rum(), {"I10", ""}, c.first_rum);
    RumRecord second = base_rum();
    set(second, rum_field::unit_number, "0202");
    stay.add_rum(second, {"K359", ""}, c.second_rum);
    stay.list_diagnoses({0, 1});
    stay.list_procedures(c.list);
    std::string record = record_of(write_stay(stay));
    EXPECT_EQ(record.substr(rsa_das_start), c.codes);
    EXPECT_EQ(field(record, rsa_field::procedure_count), c.count);
    EXPECT_EQ(fields(record, rsa_field::c_range_count, rsa_field::c_range_count_again), c.c_range);
  }
}

TEST(WriteRsa, WritesNoDasForAListOfTwoAndAtMost98) {
  Stay two;
  two.add_rum(base_rum(), {"I10", "", "E119"}, {"N122"});
  two.list_diagnoses({0, 1});
  two.list_procedures({0});
  EXPECT_EQ(record_of(write_stay(two)).substr(rsa_field::main_diagnosis.offset), "I10   " "      " "00" "01" "N122");

  // 120 listed slots over two RUM; the stay type is read over all 120, past the 98 DAS written.
  Stay many;
  std::vector<std::string> codes;
  for (int i = 0; i < 120; ++i) codes.push_back("A" + std::to_string(1000 + i));
  codes[110] = "Z7580";
  std::vector<std::string_view> first(codes.begin(), codes.begin() + 62);
  std::vector<std::string_view> second(codes.begin() + 62, codes.end());
  many.add_rum(base_rum(), first);
  many.add_rum(base_rum(), second);
  many.list_every_slot();
  std::string record = record_of(write_stay(many));
  std::string das;
  for (int i = 2; i < 100; ++i) das += codes[static_cast<std::size_t>(i)] + " ";
  EXPECT_EQ(record.substr(rsa_field::main_diagnosis.offset), "A1000 " "A1001 " "98" "00" + das);
  EXPECT_EQ(record[rsa_field::stay_type.offset], 'A');
}

TEST(WriteRsa, WritesAtMost99ProceduresButCountsEveryCRangeCode) {
  Stay stay;
  std::vector<std::string> codes;
  for (int i = 0; i < 110; ++i) codes.push_back("Y" + std::to_string(100 + i));
  for (int i = 100; i < 105; ++i) codes[static_cast<std::size_t>(i)] = "C00" + std::to_string(i - 100);
  std::vector<std::string_view> first(codes.begin(), codes.begin() + 60);
  std::vector<std::string_view> second(codes.begin() + 60, codes.end());
  stay.add_rum(base_rum(), {"I10", ""}, first);
  stay.add_rum(base_rum(), {"K359", ""}, second);
  stay.list_every_slot();
  stay.list_diagnoses({0, 1});
  std::string record = record_of(write_stay(stay));
  std::string written;
  for (int i = 0; i < 99; ++i) written += codes[static_cast<std::size_t>(i)];
  EXPECT_EQ(record.substr(rsa_field::procedure_count.offset), "99" + written);
  EXPECT_EQ(fields(record, rsa_field::c_range_count, rsa_field::c_range_count_again), "0505");
}

TEST(WriteRsa, SetsTheStayTypeFromModesAndZ7580) {
  struct Case {
    const char* name;
    std::vector<std::string_view> modes;  // entry and exit mode of each RUM
    std::vector<std::string_view> das;    // DAS of RUM 0
    int listed;                           // DiagnosisList count
    char expected;
  };
  const std::vector<Case> cases = {
      {"neither", {"88", "88"}, {}, 4, ' '},
      {"one RUM entering and leaving by 0", {"00"}, {}, 2, 'B'},
      {"first entry and last exit 0", {"06", "60"}, {}, 4, 'B'},
      {"exit 0 followed by entry 0", {"80", "08"}, {}, 4, 'A'},
      {"A over B", {"00", "00"}, {}, 4, 'A'},
      {"Z7580 as a DAS", {"88", "88"}, {"E119", "Z7580"}, 6, 'A'},
      {"Z7580 across two slots", {"88", "88"}, {"E119Z7", "580"}, 6, 'A'},
      {"Z7580 in a slot beyond the list count", {"88", "88"}, {"E119", "Z7580"}, 3, ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stay stay;
    for (std::size_t r = 0; r < c.modes.size(); ++r) {
      RumRecord rum = base_rum();
      set(rum, rum_field::unit_number, r == 0 ? "0101" : "0202");
      set(rum, rum_field::entry_mode, c.modes[r].substr(0, 1));
      set(rum, rum_field::exit_mode, c.modes[r].substr(1, 1));
      std::vector<std::string_view> diagnoses = {"I10", ""};
      if (r == 0) diagnoses.insert(diagnoses.end(), c.das.begin(), c.das.end());
      stay.add_rum(rum, diagnoses);
    }
    stay.list_every_slot();
    stay.workspace.diagnosis_list.count = static_cast<int16_t>(c.listed);
    EXPECT_EQ(record_of(write_stay(stay))[rsa_field::stay_type.offset], c.expected);
  }
}

// A table text can hold any byte: a line end in the classification version is written as
// CR+LF, as every line end of the output is, and the record still ends with CR+LF.
TEST(WriteRsa, WritesALineEndInsideTheRecordAsCrLf) {
  Stay plain = two_unit_stay();
  const std::string expected = record_of(write_stay(plain));
  Stay stay = two_unit_stay();
  stay.result.version = {'\n', '1', '\0'};
  const Written w = write_stay(stay);
  EXPECT_EQ(w.status, 0);
  EXPECT_EQ(w.output, expected.substr(0, rsa_field::classification_version.offset) + "\r\n1" +
                          expected.substr(rsa_field::cmd.offset) + "\r\n");
}

// A line end is found wherever it stands in the record, whatever the record's length: in its
// first character or in its last, here the last character of the last DAS.
TEST(WriteRsa, FindsALineEndAtEitherEndOfRecordsOfEveryLength) {
  for (int das = 0; das <= 12; ++das) {
    for (bool at_start : {true, false}) {
      if (das == 0 && !at_start) continue;  // the record then ends with the procedure count
      auto make = [&](char mark) {
        Stay stay;
        RumRecord rum = base_rum();
        if (at_start) rum.text[rum_field::rss_number.offset] = mark;
        std::vector<std::string> texts = {"I10", "K359"};
        for (int k = 0; k < das; ++k) {
          texts.push_back(k + 1 == das && !at_start ? std::string("E1190") + mark : "E119");
        }
        stay.add_rum(rum, std::vector<std::string_view>(texts.begin(), texts.end()));
        stay.list_every_slot();
        return stay;
      };
      Stay plain = make('X');
      const std::string expected = record_of(write_stay(plain));
      const std::size_t at = at_start ? 0 : expected.size() - 1;
      ASSERT_EQ(expected[at], 'X');
      Stay stay = make('\n');
      SCOPED_TRACE(std::to_string(das) + (at_start ? " at start" : " at end"));
      EXPECT_EQ(write_stay(stay).output,
                expected.substr(0, at) + "\r\n" + expected.substr(at + 1) + "\r\n");
    }
  }
}

// Each text of the grouping result is written up to its terminator and blank after it, wherever
// the terminator stands: a text that ends early at any of its places gives blanks there.
TEST(WriteRsa, WritesTheGroupingResultTextsUpToTheirTerminators) {
  struct Place {
    char* text;
    std::size_t record_at;  // where its first character goes in the record
  };
  for (std::size_t field = 0; field < 4; ++field) {
    for (std::size_t k = 0; k < (field == 2 ? 3u : 2u); ++k) {
      Stay stay = two_unit_stay();
      stay.set_result("06", "123", "04");
      const Place places[] = {
          {stay.result.version.data(), rsa_field::classification_version.offset},
          {stay.result.cmd.data(), rsa_field::cmd.offset},
          {stay.result.ghm.data(), rsa_field::ghm.offset},
          {stay.result.return_code.data(), rsa_field::return_code.offset}};
      std::string expected = "11" "06" "123" "04";
      const std::size_t width = field == 2 ? 3 : 2;
      places[field].text[k] = '\0';
      for (std::size_t c = k; c < width; ++c) expected[places[field].record_at - rsa_field::classification_version.offset + c] = ' ';
      SCOPED_TRACE(std::to_string(field) + " " + std::to_string(k));
      EXPECT_EQ(fields(record_of(write_stay(stay)), rsa_field::classification_version,
                       rsa_field::return_code), expected);
    }
  }
}

TEST(WriteRsa, TakesTheGeographicCodeFromTheTableWhenItIsOpen) {
  // codegeog.tab with one entry: prefix 750 (index place 770), key 12, code 75112.
  std::vector<uint8_t> bytes(2104 + 4, 0);
  for (int k = 770; k < 1020; ++k) bytes[static_cast<std::size_t>(65 + 2 * k)] = 1;
  const long packed = 7 * 23958 + 5 * 1331 + 1 * 121 + 1 * 11 + 2;
  bytes[2104] = 12;
  bytes[2105] = static_cast<uint8_t>(packed >> 16);
  bytes[2106] = static_cast<uint8_t>(packed >> 8);
  bytes[2107] = static_cast<uint8_t>(packed);
  test::TempDir dir;
  test::write_file(dir.file("codegeog.tab"), bytes);
  GeographicTable table;
  ASSERT_TRUE(open_geographic_table(table, dir.path() + "/"));

  Stay stay = two_unit_stay();
  EXPECT_EQ(field(record_of(write_stay(stay, &table)), rsa_field::geographic), "75112");
  Stay without = two_unit_stay();
  GeographicTable closed;
  EXPECT_EQ(field(record_of(write_stay(without, &closed)), rsa_field::geographic), "75999");
}

TEST(WriteRsa, WritesABlockedStayFromItsRumAsTheyStand) {
  // Two RUM of one unit, not merged: the blocking error stopped the stay before the main unit
  // choice, so the per-RUM lengths hold nothing of this stay.
  Stay stay;
  RumRecord first = base_rum();
  set(first, rum_field::rum_score, "005");
  stay.add_rum(first, {"I10", "", "E119"}, {"N122", "Y123"});
  RumRecord second = base_rum();
  set(second, rum_field::entry_date, "04022024");
  set(second, rum_field::exit_date, "10022024");
  set(second, rum_field::rum_score, "020");
  stay.add_rum(second, {"K359", ""}, {"N122", "Y123"});
  stay.workspace.rum_length_of_stay = {400, 400};
  stay.workspace.main_unit_chosen = false;
  stay.set_result("90", "900", "41");
  stay.list_every_slot();
  Written w = write_stay(stay);
  EXPECT_EQ(w.output, std::string("1234567" "123456789" "205" "XXXXXXXXXX" "A05" "056"
                                  "  " "  " "   " "  "  // A lines
                                  "11" "90" "900" "41"
                                  "02" "045" "   " "1" "8" "5" "02" "2024" "8" "7" " " "00" "00"
                                  "009" "   "  // 3 + 6 days
                                  "75999" "0070" "00"
                                  "020"  // greatest score
                                  "        "
                                  "I10   " "      " "03" "04"
                                  "E119  " "K359  " "      "
                                  "N122" "Y123" "N122" "Y123"
                                  "\r\n"));
  EXPECT_EQ(w.differences, "");
  EXPECT_EQ(w.counters.diff_ghm_cm90, 1);
}

// The A05 line of a RUM of unit 0303 (born 1 January 2024, DP P071), with its entry and exit
// modes, its score, `das` DAS Q211 and `procedures` procedures N122.
std::string rum_line(std::string_view rss, std::string_view entry, std::string_view exit,
                     std::string_view modes, std::string_view score, int das, int procedures) {
  return test::a05_line({
      .finess = "987654321",
      .rss = std::string(rss),
      .birth = "01012024",
      .unit = "0303",
      .entry = std::string(entry),
      .exit = std::string(exit),
      .entry_mode = modes[0],
      .provenance = '5',
      .exit_mode = modes[1],
      .destination = '9',
      .sex = '2',
      .postcode = "2A004",
      .weight = "3500",
      .seances = "02",
      .dp = "P071",
      .score = std::string(score),
      .das = std::vector<std::string>(static_cast<std::size_t>(das), "Q211"),
      .procedures = std::vector<std::string>(static_cast<std::size_t>(procedures), "N122"),
  });
}

TEST(WriteRsa, WritesAStayFailedBeforeTheWorkspaceFillFromItsLines) {
  Stay stay;
  // What the previous stay left in the workspace must not show.
  stay.add_rum(base_rum(), {"I10", "", "E119"}, {"N122"});
  stay.list_every_slot();
  stay.workspace.age_years = 77;
  stay.workspace.stay_loaded = false;
  stay.workspace.main_unit_chosen = false;
  stay.set_result("90", "910", "08");
  stay.result.version = {'\0', '\0', '\0'};
  stay.lines.count = 2;
  const std::string first = rum_line("7654321", "01012024", "03012024", "00", "040", 1, 1);
  const std::string last = rum_line("7654321", "03012024", "07012024", "88", "007", 0, 0);
  stay.lines.slots[0].text = first;
  stay.lines.slots[1].text = last;
  stay.lines.slots[0].clinic_grouping = blank_clinic_grouping;
  Written w = write_stay(stay);
  EXPECT_EQ(w.output, std::string("7654321" "987654321" "205" "XXXXXXXXXX" "A05" "056"
                                  "  " "  " "   " "  "
                                  "  "  // no classification version yet
                                  "90" "910" "08"
                                  "02" "000" "   " "2" "0" "5" "01" "2024" "8" "9"
                                  " "  // entry 0 on the first line, exit 8 on the last
                                  "00" "00" "006" "   "
                                  "2A999" "3500" "02" "040" "        "
                                  "      " "      " "00" "00"
                                  "\r\n"));
  EXPECT_EQ(w.counters.diff_ghm_cm90, 1);
}

TEST(WriteRsa, WritesBlankRumForALineThatCannotBeConverted) {
  Stay stay;
  stay.workspace.stay_loaded = false;
  stay.set_result("90", "910", "03");
  stay.lines.count = 1;
  stay.lines.slots[0].text = "987654321A05";  // far shorter than its version calls for
  std::string record = record_of(write_stay(stay));
  EXPECT_EQ(record, std::string(16, ' ') + "205" "XXXXXXXXXX" "   " "056" + std::string(9, ' ') +
                        "11" "90" "910" "03" "01" "000" + std::string(15, ' ') + "00" "00" "000" +
                        "   " "  999" + std::string(6, ' ') + "000" + std::string(20, ' ') + "00" "00");
}

TEST(WriteRsa, MarksAndListsAStayWhoseLinesDisagreeOnTheClinicGhm) {
  Stay stay;
  stay.add_rum(base_rum(), {"I10", ""}, {}, "AB0502400");
  RumRecord rum = base_rum();
  set(rum, rum_field::unit_number, "0202");
  stay.add_rum(rum, {"I10", ""}, {}, "AB0502500");
  set(rum, rum_field::unit_number, "0303");
  stay.add_rum(rum, {"I10", ""}, {}, "AB0502400");
  stay.list_diagnoses({0, 1});
  stay.set_result("05", "024", "00");
  Written w = write_stay(stay);
  EXPECT_EQ(fields(record_of(w), rsa_field::clinic_carried, rsa_field::clinic_grouping), "AB05ZZZ00");
  EXPECT_EQ(w.counters.inconsistent_rum, 3);
  EXPECT_EQ(w.counters.inconsistent_stays, 1);
  EXPECT_EQ(w.counters.diff_ghm_ghm, 1);
  EXPECT_EQ(w.differences,
            "===================================================N\260 de RSS : 1234567 : \r\n"
            "Groupage clinique        : CMD : 05 - GHM : ZZZ - Code Retour : 00\r\n"
            "Groupage TALVEN-KIPLO V1 : CMD : 05 - GHM : 024 - Code Retour : 00\r\n");
}

// A line end in a byte that both the record and the difference entry carry (the RSS number, the
// clinic's GHM, the computed GHM) is written as CR+LF in each of them.
TEST(WriteRsa, WritesALineEndOfTheDifferenceEntryFieldsAsCrLf) {
  struct Case {
    const char* name;
    const char* rss_number;
    const char* clinic;  // the line's clinic grouping
    const char* computed_ghm;
    const char* rss_line;
    const char* clinic_ghm_shown;
    const char* computed_ghm_shown;
  };
  const Case cases[] = {
      {"RSS number", "12\n4567", "AB0612300", "024", "12\r\n4567", "123", "024"},
      {"clinic GHM", "1234567", "AB061\n300", "024", "1234567", "1\r\n3", "024"},
      {"computed GHM", "1234567", "AB0612300", "0\n4", "1234567", "123", "0\r\n4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stay stay;
    RumRecord rum = base_rum();
    set(rum, rum_field::rss_number, c.rss_number);
    stay.add_rum(rum, {"I10", ""}, {}, c.clinic);
    stay.list_diagnoses({0, 1});
    stay.set_result("06", c.computed_ghm, "00");
    const Written w = write_stay(stay);
    EXPECT_EQ(w.status, 0);
    EXPECT_EQ(w.output.find('\n'), w.output.find("\r\n") + 1);  // its first line end is CR+LF
    EXPECT_EQ(w.differences,
              std::string("===================================================N\260 de RSS : ") +
                  c.rss_line + " : \r\n" + "Groupage clinique        : CMD : 06 - GHM : " +
                  c.clinic_ghm_shown + " - Code Retour : 00\r\n" +
                  "Groupage TALVEN-KIPLO V1 : CMD : 06 - GHM : " + c.computed_ghm_shown +
                  " - Code Retour : 00\r\n");
  }
}

}  // namespace
}  // namespace talven
