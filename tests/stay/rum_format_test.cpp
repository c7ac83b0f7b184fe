#include "stay/rum_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "stay/rum_conversion.h"
#include "stay/rum_record.h"
#include "support/stay_builder.h"

namespace talven {
namespace {

// A line of `length` characters that differ from their neighbours, so that a field taken from a
// wrong offset shows; `fields` are then written over it at their offsets.
std::string patterned_line(std::size_t length) {
  std::string line(length, ' ');
  // The characters run from '0' to 'z' and start again after 75, so no position is blank by
  // accident, but two offsets 75 apart hold the same character.
  for (std::size_t i = 0; i < length; ++i) line[i] = static_cast<char>('0' + i % 75);
  return line;
}

void put(std::string& line, std::size_t pos, std::string_view value) {
  // The value must fit inside the line: near the end replace() would lengthen it, and past the end
  // it throws.
  line.replace(pos, value.size(), value);
}

// The counts are text so that a test can pass blanks or "-1". Nothing ties `codes` to them, which
// allows lines whose length does not match their counts.
std::string a04_line(std::string_view nd, std::string_view np, std::string_view codes) {
  std::string line = patterned_line(101);
  put(line, 9, "A04");
  put(line, 85, nd);
  put(line, 87, np);
  return line + std::string(codes);
}

std::string a05_line(std::string_view nd, std::string_view ni, std::string_view np,
                     std::string_view codes) {
  std::string line = patterned_line(119);
  put(line, 9, "A05");
  put(line, 79, nd);
  put(line, 81, ni);
  put(line, 83, np);
  return line + std::string(codes);
}

// The same line without its 16-character prefix zone, under the other version tag.
std::string without_prefix(std::string line, std::string_view version) {
  // The tag at offset 9 lies before the erased zone, so its place does not move. The fixed part
  // shrinks from 101 to 85 characters for A04 and from 119 to 103 for A05.
  line.erase(19, 16);
  put(line, 9, version);
  return line;
}

ConvertedRum convert(std::string_view line) {
  // Starts with old content to show that the conversion replaces it and does not append to it.
  ConvertedRum out = "stale content from an earlier line";
  // EXPECT and not ASSERT, because ASSERT can be used only in a function that returns void.
  EXPECT_EQ(convert_rum_line(line, out), ConversionStatus::converted);
  return out;
}

TEST(RumFormat, RecognisesTheFourVersionsAtOffsetNine) {
  EXPECT_EQ(recognise_rum_version("123456789004"), RumVersion::v004);
  EXPECT_EQ(recognise_rum_version("123456789A04xxx"), RumVersion::a04);
  EXPECT_EQ(recognise_rum_version("123456789005"), RumVersion::v005);
  EXPECT_EQ(recognise_rum_version("123456789A05"), RumVersion::a05);
  // The letter must be a capital A, and B tags are not known here. The line after these two ends
  // inside the tag.
  EXPECT_EQ(recognise_rum_version("123456789a05"), RumVersion::none);
  EXPECT_EQ(recognise_rum_version("123456789B05"), RumVersion::none);
  EXPECT_EQ(recognise_rum_version("123456789A0"), RumVersion::none);
  EXPECT_EQ(recognise_rum_version(""), RumVersion::none);
}

TEST(RumFormat, ReadCountFollowsTheNumberRule) {
  struct Case {
    std::string_view line;
    std::size_t pos;
    int value;
  };
  const Case cases[] = {{"  ", 0, 0}, {" 7", 0, 7},    {"7 ", 0, 7},  {"07", 0, 7},  {"\t4", 0, 4},
                        {"-1", 0, -1}, {"+3", 0, 3},   {"x1", 0, 0},  {"1x", 0, 1},  {"", 0, 0},
                        {"5", 0, 5},  {"123", 0, 12}, {"ab5", 2, 5}, {"ab", 2, 0}, {"ab", 7, 0},
                        {"ab-", 2, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(read_count(c.line, c.pos), c.value) << '"' << c.line << "\" at " << c.pos;
  }
}

TEST(RumFormat, ReadCountReadsEveryPairOfCharactersAsTheNumberRule) {
  // Every pair of bytes, and every byte alone at the end of a line: the two-digit reading must
  // agree with the rule wherever it applies.
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const char field[2] = {static_cast<char>(first), static_cast<char>(second)};
      ASSERT_EQ(read_count(std::string_view(field, 2), 0), read_decimal(std::string_view(field, 2)))
          << first << ' ' << second;
    }
    const char last = static_cast<char>(first);
    ASSERT_EQ(read_count(std::string_view(&last, 1), 0), read_decimal(std::string_view(&last, 1)))
        << first;
  }
}

TEST(RumFormat, ExpectedLengthsOfEachVersion) {
  const std::string a04 = a04_line("02", "03", std::string(24, 'c'));
  const std::string a05 = a05_line("02", "01", "03", std::string(36, 'c'));
  EXPECT_EQ(expected_rum_length(a04), 101 + 12 + 12);
  EXPECT_EQ(expected_rum_length(without_prefix(a04, "004")), 85 + 12 + 12);
  EXPECT_EQ(expected_rum_length(a05), 155);
  EXPECT_EQ(expected_rum_length(without_prefix(a05, "005")), 103 + 16 + 8 + 12);
  const RumLayout layout_05 = read_rum_layout(a05);
  EXPECT_EQ(layout_05.version, RumVersion::a05);
  EXPECT_EQ(layout_05.das_count, 2);
  EXPECT_EQ(layout_05.ignored_count, 1);
  EXPECT_EQ(layout_05.procedure_count, 3);
  EXPECT_EQ(read_rum_layout(a04).ignored_count, 0);

  // Blank counts read 0; a DAS count of 1 without its DAS leaves the line one field short.
  EXPECT_EQ(expected_rum_length(a04_line("  ", "  ", "")), 101);
  EXPECT_NE(expected_rum_length(a04_line("01", "00", "")), 101);

  std::string unknown = a04;
  put(unknown, 9, "A06");
  EXPECT_EQ(expected_rum_length(unknown), -1);
  EXPECT_EQ(read_rum_layout(unknown).das_count, -1);
  EXPECT_EQ(read_rum_layout(unknown).procedure_count, -1);
  ConvertedRum out = "kept";
  EXPECT_EQ(convert_rum_line(unknown, out), ConversionStatus::no_version);
}

TEST(RumFormat, ANegativeCountNeverMatchesALineLength) {
  // 101 - 6 = 95: without the guard this 95-character line would pass the length check.
  EXPECT_EQ(expected_rum_length(a04_line("-1", "00", "").substr(0, 95)), -1);
  EXPECT_EQ(expected_rum_length(a04_line("00", "-1", "")), -1);
  EXPECT_EQ(expected_rum_length(a05_line("00", "-1", "00", "")), -1);
  // 8 - 8 = 0 would leave the plausible length 119, so each count has to be checked by itself and
  // not just the total.
  EXPECT_EQ(expected_rum_length(a05_line("01", "00", "-2", std::string(8, 'c'))), -1);
  // Converted anyway, such a line keeps its whole record and counts no entry.
  EXPECT_EQ(convert(a05_line("-1", "-1", "-1", "")).size(), rum_record_size);
}

TEST(RumFormat, Format97WithoutCodesGivesABareRecordWithABlankRelatedDiagnosis) {
  const std::string line = a04_line("00", "00", "");
  ASSERT_EQ(line.size(), 101u);
  const ConvertedRum out = convert(line);
  // 19 + 66 + 6 = 91 characters: the 16 of the prefix zone are dropped, and six blanks stand for
  // the related diagnosis.
  EXPECT_EQ(out, line.substr(0, 19) + line.substr(35, 66) + "      ");
  RumRecord record;
  std::copy_n(out.begin(), rum_record_size, record.text.begin());
  EXPECT_EQ(record.related_diagnosis(), "      ");
  EXPECT_EQ(record.format_version(), "A04");
  EXPECT_EQ(record.das_count(), "00");
}

TEST(RumFormat, Format97CopiesCodesUnchangedAndVersion004IsTheSameLayoutUnprefixed) {
  // Two DAS of 6 characters, then two procedures of 4. The plus signs must come through as they
  // are, unlike in format 2000.
  const std::string codes = "A01+++B2+   P001P002";
  const std::string line = a04_line("02", "02", codes);
  const ConvertedRum out = convert(line);
  EXPECT_EQ(out, line.substr(0, 19) + line.substr(35, 66) + "      " + codes);

  ConvertedRum unprefixed = convert(without_prefix(line, "004"));
  EXPECT_EQ(unprefixed.substr(9, 3), "004");
  // The record keeps the tag of its line, so the tag is made equal before the rest is compared.
  unprefixed.replace(9, 3, "A04");
  EXPECT_EQ(unprefixed, out);
}

TEST(RumFormat, Format2000DropsIgnoredEntriesAndStripsTrailingPlus) {
  // Codes have 8 characters here and 6 in the record. The cut comes first, then the plus signs:
  // "K35+++++" becomes "K35+++", then "K35   ". "B20+  XY" becomes "B20+  " and keeps its plus,
  // because its last character is then a blank.
  const std::string dp = "K35+++++";
  const std::string dr = "Z99+1+XY";
  const std::string das = "A01+++++B20+  XY";
  const std::string ignored = "IGNORED!";
  const std::string procedures = "P001P002P003";
  std::string line = a05_line("02", "01", "03", das + ignored + procedures);
  put(line, 85, dp);
  put(line, 93, dr);
  ASSERT_EQ(line.size(), 155u);

  const ConvertedRum out = convert(line);
  // 91 for the record, 2 x 6 for the DAS and 3 x 4 for the procedures; the ignored entry adds
  // nothing.
  ASSERT_EQ(out.size(), 115u);
  const std::string expected =
      line.substr(0, 19) + line.substr(35, 33) + "  " + line.substr(68, 11) + "    " + "02" + "03" +
      "K35   " + line.substr(101, 3) + "   " + "Z99+1 " + "A01   " + "B20+  " + procedures;
  EXPECT_EQ(out, expected);
  EXPECT_EQ(out.find("IGN"), std::string::npos);

  ConvertedRum unprefixed = convert(without_prefix(line, "005"));
  unprefixed.replace(9, 3, "A05");
  EXPECT_EQ(unprefixed, out);
}

// The tests build a RUM either as its line or as its record: the conversion of the line must give
// the record, in both formats, for fields of every width filled (the DR exists in format 2000
// only, the X flag in format 97 only).
TEST(RumFormat, ATestRumsLineConvertsToItsRecord) {
  const test::RumFields full{.finess = "987654321", .rss = "7654321", .birth = "15031978",
                             .unit = "0A1Z", .entry = "01022024", .exit = "09022024",
                             .entry_mode = '6', .provenance = '1', .exit_mode = '7',
                             .destination = '4', .sex = '2', .postcode = "2A004", .weight = "3500",
                             .seances = "12", .dp = "K359", .score = "042",
                             .das = {"E119", "I10"}, .procedures = {"N122"}};
  for (const test::RumFields& rum : {test::RumFields{}, full}) {
    test::RumFields format_2000 = rum;
    format_2000.dr = "Z511";
    format_2000.ignored = {"Q21"};
    const ConvertedRum a05 = convert(test::a05_line(format_2000));
    EXPECT_EQ(a05.substr(0, rum_record_size),
              std::string_view(test::rum_record(format_2000, "A05").text.data(), rum_record_size));
    test::RumFields format_97 = rum;
    format_97.x_flag = 'X';
    const ConvertedRum a04 = convert(test::a04_line(format_97));
    EXPECT_EQ(a04.substr(0, rum_record_size),
              std::string_view(test::rum_record(format_97, "A04").text.data(), rum_record_size));
  }
}

TEST(RumFormat, StripTrailingPlusOnlyWhenTheLastCharacterIsSet) {
  struct Case {
    std::string_view code;
    std::string_view stripped;
  };
  // Only the run of plus signs at the very end goes: "A01+1+" keeps its first plus, and "A0+++ "
  // keeps all three because it ends with a blank.
  const Case cases[] = {{"A01+++", "A01   "}, {"A01+  ", "A01+  "}, {"A01+1+", "A01+1 "},
                        {"++++++", "      "}, {"A01234", "A01234"}, {"A0+++ ", "A0+++ "}};
  for (const Case& c : cases) {
    std::array<char, 6> code{};
    std::copy(c.code.begin(), c.code.end(), code.begin());
    strip_trailing_plus(code);
    EXPECT_EQ(std::string_view(code.data(), 6), c.stripped) << c.code;
  }
}

// The check of the copy steps refuses every way a step list can go wrong: a character written
// outside its step's field and never again, a character never written, a step reading past the
// fixed part or across the prefix zone.
TEST(RumFormat, CopyStepCheckRefusesEveryFaultyStepList) {
  using namespace rum_conversion;
  EXPECT_TRUE(steps_hold(conversion_97));
  EXPECT_TRUE(steps_hold(conversion_2000));
  const auto changed = [](std::size_t step, CopyStep value) {
    FormatConversion c = conversion_2000;
    c.steps[step] = value;
    return c;
  };
  const auto swapped = [](std::size_t a, std::size_t b) {
    FormatConversion c = conversion_2000;
    std::swap(c.steps[a], c.steps[b]);
    return c;
  };
  // The DP's 8 characters run over the score, which must be copied after it.
  EXPECT_FALSE(steps_hold(swapped(7, 8)));
  // The 16 characters from the postcode run over the filler, which must be blanked after.
  EXPECT_FALSE(steps_hold(swapped(3, 4)));
  // No step writes the filler: its characters are the ignored count and the rest.
  EXPECT_FALSE(steps_hold(changed(4, {65, 0, blanks, {65, 0}})));
  // The short-stay code left unwritten.
  EXPECT_FALSE(steps_hold(changed(2, {52, 1, blanks, {52, 1}})));
  // A field that its step does not cover, a read past the first code, one across the zone.
  EXPECT_FALSE(steps_hold(changed(5, {69, 2, 63, rum_field::procedure_count})));
  EXPECT_FALSE(steps_hold(changed(8, {79, 3, 101, rum_field::rum_score})));
  EXPECT_FALSE(steps_hold(changed(1, {19, 33, 17, {19, 33}})));
}

// The layout of a line holds the counts that the reading rule gives for the two characters at
// each count position of its version, blank-padded, whether the line holds every count field or
// not.
void expect_layout_of(std::string_view line) {
  const RumLayout layout = read_rum_layout(line);
  const RumVersion version = recognise_rum_version(line);
  EXPECT_EQ(layout.version, version);
  const LineLayout* positions = version == RumVersion::v004   ? &layout_004
                                : version == RumVersion::a04 ? &layout_a04
                                : version == RumVersion::v005 ? &layout_005
                                : version == RumVersion::a05 ? &layout_a05
                                                              : nullptr;
  if (positions == nullptr) {
    EXPECT_EQ(layout.das_count, -1);
    EXPECT_EQ(layout.ignored_count, -1);
    EXPECT_EQ(layout.procedure_count, -1);
    return;
  }
  const auto rule = [line](std::size_t pos) {
    return static_cast<int>(read_decimal_at(line, pos, 2));
  };
  EXPECT_EQ(layout.das_count, rule(positions->das_count)) << line.size();
  EXPECT_EQ(layout.ignored_count, positions->ignored_count == 0 ? 0 : rule(positions->ignored_count))
      << line.size();
  EXPECT_EQ(layout.procedure_count, rule(positions->procedure_count)) << line.size();
}

TEST(RumFormat, ConversionNeverReadsOutsideTheLine) {
  // Every prefix of lines whose counts promise more than they hold: fields past the end read
  // as blanks, and the size always follows the counts read.
  const std::string lines[] = {a04_line("99", "99", ""), a05_line("99", "99", "99", ""),
                               without_prefix(a04_line("15", "07", ""), "004"),
                               without_prefix(a05_line("03", "02", "01", ""), "005")};
  for (const std::string& full : lines) {
    for (std::size_t length = 12; length <= full.size(); ++length) {
      const std::string line = full.substr(0, length);
      const int nd = std::max(read_rum_layout(line).das_count, 0);
      const int np = std::max(read_rum_layout(line).procedure_count, 0);
      expect_layout_of(line);
      const ConvertedRum out = convert(line);
      EXPECT_EQ(out.size(), rum_record_size + 6u * nd + 4u * np) << full.substr(9, 3) << length;
      // Blanks past the end: the line padded with blanks to the length its counts call for
      // converts the same.
      const long expected = expected_rum_length(line);
      ASSERT_GE(expected, 0) << full.substr(9, 3) << length;
      std::string padded = line;
      padded.resize(std::max(line.size(), static_cast<std::size_t>(expected)), ' ');
      EXPECT_EQ(convert(padded), out) << full.substr(9, 3) << length;
    }
  }
  std::mt19937 random(7);
  const std::string_view tags[] = {"004", "A04", "005", "A05"};
  for (int round = 0; round < 400; ++round) {
    std::string line(random() % 300, ' ');
    for (char& ch : line) ch = static_cast<char>(random() % 256);
    if (line.size() >= 12) line.replace(9, 3, tags[round % 4]);
    expect_layout_of(line);
    ConvertedRum out;
    if (convert_rum_line(line, out) == ConversionStatus::converted) {
      EXPECT_GE(out.size(), rum_record_size);
    }
  }
  const ConvertedRum bare = convert("123456789A05");
  EXPECT_EQ(bare, "123456789A05" + std::string(rum_record_size - 12, ' '));
}

}  // namespace
}  // namespace talven
