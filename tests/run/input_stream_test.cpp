#include "run/input_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "run/rum_lines.h"
#include "support/test_files.h"

namespace talven {
namespace {

using test::a04;
using test::a05;
using test::b_line;
using test::line_of;
using test::lines_lf;
using test::with;

// ---------------------------------------------------------------------------------------------
// Recognition of one line

TEST(LineRecognition, LengthFormulaAndCountFields) {
  using Counter = int32_t RunCounters::*;
  struct Case {
    const char* name;
    std::string line;
    LineFormatCode code;
    Counter counter;  // the counter the line adds one to, or none
  };
  const std::string a04_25 = a04("0000001", 2, 3);      // 101 + 12 + 12
  const std::string a05_155 = a05("0000001", 1, 2, 3);  // 119 + 24 + 12
  const Case cases[] = {
      {"A04 exact", a04_25, 4, &RunCounters::a04_lines},
      {"A04 one more", a04_25 + ".", 59, nullptr},
      {"A04 one less", a04_25.substr(0, a04_25.size() - 1), 59, nullptr},
      {"A05 exact", a05_155, 5, &RunCounters::a05_lines},
      {"A05 one more", a05_155 + ".", 59, nullptr},
      {"B04 exact", b_line("CLINIC.GH", a04("0000001", 1, 1)), 4, &RunCounters::b04_lines},
      {"B04 one more", b_line("CLINIC.GH", a04("0000001", 1, 1) + "."), 59, nullptr},
      {"B05 exact", b_line("CLINIC.GH", a05("0000001", 2, 1, 3)), 5,
       &RunCounters::b05_lines},
      {"blank counts read 0", with(line_of("A04", "0000001", 101), 85, "    "), 4,
       &RunCounters::a04_lines},
      {"leading blank", with(with(line_of("A04", "0000001", 119), 85, " 3"), 87, "  "), 4,
       &RunCounters::a04_lines},
      {"digits up to a non-digit", with(line_of("A04", "0000001", 119), 85, "3x"), 4,
       &RunCounters::a04_lines},
      {"minus one reads -1", with(with(line_of("A04", "0000001", 95), 85, "-1"), 87, "00"), 4,
       &RunCounters::a04_lines},
      {"plus sign", with(line_of("A05", "0000001", 135), 79, "+2"), 5, &RunCounters::a05_lines},
      {"NUL bytes are ordinary", with(line_of("A04", "0000001", 101), 40, std::string(3, '\0')), 4,
       &RunCounters::a04_lines},
      {"unknown tag", line_of("A06", "0000001", 101), 0, nullptr},
      {"tags are case-sensitive", line_of("a04", "0000001", 101), 0, nullptr},
      {"tag cut by the line end", "123456789A0", 0, nullptr},
      {"empty line", "", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunCounters counters;
    InputLine line{c.line, -1, {}, {}};
    recognise_line(line, counters);
    EXPECT_EQ(line.format_code, c.code);
    // The layout handed on with the line is the one its converted text reads: the pipeline
    // takes it instead of reading the line again.
    const RumLayout read = read_rum_layout(line.text);
    EXPECT_EQ(line.layout.version, read.version);
    EXPECT_EQ(line.layout.das_count, read.das_count);
    EXPECT_EQ(line.layout.ignored_count, read.ignored_count);
    EXPECT_EQ(line.layout.procedure_count, read.procedure_count);
    RunCounters expected;
    if (c.counter != nullptr) expected.*c.counter = 1;
    EXPECT_EQ(counters.a04_lines, expected.a04_lines);
    EXPECT_EQ(counters.a05_lines, expected.a05_lines);
    EXPECT_EQ(counters.b04_lines, expected.b04_lines);
    EXPECT_EQ(counters.b05_lines, expected.b05_lines);
  }
}

TEST(LineRecognition, BLinesLoseTheirPrefixAndKeepTheClinicGrouping) {
  // Counts 02, 01 and 03 at positions 91, 93 and 95: 131 + 8 x 3 + 4 x 3 = 167 characters.
  const std::string a_part = a05("0000042", 2, 1, 3);
  const std::string b = b_line("AB01234CD", a_part);
  ASSERT_EQ(b.size(), 167u);
  ASSERT_EQ(b.substr(91, 6), "020103");

  RunCounters counters;
  InputLine line{b, 0, {}, {}};
  recognise_line(line, counters);
  EXPECT_EQ(line.format_code, 5);
  EXPECT_EQ(line.text, a_part);
  EXPECT_EQ(line.text.size(), 155u);
  EXPECT_EQ(std::string(line.clinic_grouping.begin(), line.clinic_grouping.end()), "AB01234CD");

  // A B line of wrong length is converted all the same; other lines keep blanks.
  const std::string wrong_text = b + "..";
  InputLine wrong{wrong_text, 0, {}, {}};
  recognise_line(wrong, counters);
  EXPECT_EQ(wrong.format_code, 59);
  EXPECT_EQ(wrong.text, a_part + "..");
  EXPECT_EQ(std::string(wrong.clinic_grouping.begin(), wrong.clinic_grouping.end()), "AB01234CD");

  InputLine plain{a_part, 0, {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}, {}};
  recognise_line(plain, counters);
  EXPECT_EQ(plain.clinic_grouping, blank_clinic_grouping);
  EXPECT_EQ(counters.b05_lines, 1);
  EXPECT_EQ(counters.a05_lines, 1);
}

// ---------------------------------------------------------------------------------------------
// The stream over a whole input file

struct GivenStay {
  std::vector<std::string> texts;
  std::vector<LineFormatCode> codes;
};

struct StreamRun {
  bool header_present = false;
  HeaderLine header;
  FirstLineStatus first = FirstLineStatus::no_line;
  std::vector<GivenStay> stays;
  std::string output;  // exact bytes of the output file
  std::string log;
  RunCounters counters;
  std::string finess;
};

StreamRun run_stream(std::string_view input) {
  test::TempDir dir;
  test::write_file(dir.file("in"), input);
  LineReader reader;
  EXPECT_TRUE(reader.open(dir.file("in")));
  TextOutput output;
  TextOutput log;
  EXPECT_TRUE(output.create(dir.file("out")));
  EXPECT_TRUE(log.create(dir.file("log")));

  StreamRun run;
  {
    InputStream stream(reader, output, log, run.counters, run.finess);
    run.header_present = stream.read_header_line(run.header);
    run.first = stream.read_first_rum_line();
    if (run.first != FirstLineStatus::too_long) {
      while (stream.next_stay() == StayStatus::stay_ready) {
        const StayLines& stay = stream.stay();
        GivenStay given;
        for (int i = 0; i < stay.count; ++i) {
          given.texts.emplace_back(stay.slots[static_cast<std::size_t>(i)].text);
          given.codes.push_back(stay.slots[static_cast<std::size_t>(i)].format_code);
        }
        run.stays.push_back(given);
        stream.release_stay();
      }
    }
  }
  output.close();
  log.close();
  run.output = test::read_file(dir.file("out"));
  run.log = test::read_file(dir.file("log"));
  return run;
}

std::string rejection(std::string_view finess, int line_number, std::string_view message) {
  return std::string(finess) + "205XXXXXXXXXX Enregistrement N\260 " + std::to_string(line_number) +
         " du fichier d'entr\351e : " + std::string(message) + " \r\n";
}

const std::string header_copy = std::string(test::test_header) + "\r\n";

TEST(InputStream, OneLineIsOneStayAndGivesTheRunsFiness) {
  const std::string line = b_line("CLINIC.GH", with(a04("0000001"), 0, "987654321"));
  StreamRun run = run_stream(lines_lf(test::test_header, line));
  ASSERT_EQ(run.stays.size(), 1u);
  EXPECT_EQ(run.stays[0].texts, std::vector<std::string>{line.substr(12)});
  EXPECT_EQ(run.finess, "987654321");  // after the B line's conversion
  EXPECT_EQ(run.output, header_copy);
  EXPECT_EQ(run.counters.lines_read, 1);
  EXPECT_EQ(run.counters.stays_closed, 1);
  EXPECT_EQ(run.counters.b04_lines, 1);
}

TEST(InputStream, TwentyFiveLinesFormAStayAndTwentySixAreRejected) {
  std::string input = lines_lf(test::test_header);
  for (int i = 0; i < 25; ++i) input += a04("0000001") + "\n";
  input += a04("0000002") + "\n";
  StreamRun run = run_stream(input);
  ASSERT_EQ(run.stays.size(), 2u);
  EXPECT_EQ(run.stays[0].texts.size(), 25u);
  EXPECT_EQ(run.stays[1].texts.size(), 1u);
  EXPECT_EQ(run.output, header_copy);

  input = lines_lf(test::test_header);
  for (int i = 0; i < 26; ++i) input += a04("0000001") + "\n";
  input += a04("0000002") + "\n";
  run = run_stream(input);
  ASSERT_EQ(run.stays.size(), 1u);
  EXPECT_EQ(run.stays[0].texts, std::vector<std::string>{a04("0000002")});
  EXPECT_EQ(run.output, header_copy + rejection(test::test_finess, 26, too_many_lines_message));
  EXPECT_EQ(run.counters.lines_read, 27);
  EXPECT_EQ(run.counters.stays_closed, 2);  // the rejected stay counts as closed
  EXPECT_EQ(run.counters.a04_lines, 27);
}

TEST(InputStream, RejectedLineDropsTheLinesBeforeItAndBeginsANewStay) {
  // Same RSS number on all three lines; the second has an unknown tag.
  StreamRun run = run_stream(lines_lf(test::test_header, a04("0000001"),
                                      line_of("X04", "0000001", 101), a04("0000001", 1)));
  ASSERT_EQ(run.stays.size(), 1u);
  EXPECT_EQ(run.stays[0].texts, std::vector<std::string>{a04("0000001", 1)});
  EXPECT_EQ(run.output, header_copy + rejection(test::test_finess, 2, unknown_line_message));
  EXPECT_EQ(run.counters.stays_closed, 1);

  // A known tag on a line shorter than 80 characters is rejected as well, and a wrong length
  // alone is not a rejection: the line is kept with code 59.
  const std::string short_line = line_of("A05", "0000002", 79);
  const std::string wrong_length = a04("0000003") + "..";
  run = run_stream(lines_lf(test::test_header, short_line, wrong_length, a04("0000003")));
  ASSERT_EQ(run.stays.size(), 1u);
  EXPECT_EQ(run.stays[0].texts, (std::vector<std::string>{wrong_length, a04("0000003")}));
  EXPECT_EQ(run.stays[0].codes, (std::vector<LineFormatCode>{59, 4}));
  EXPECT_EQ(run.output, header_copy + rejection(test::test_finess, 1, unknown_line_message));
}

TEST(InputStream, OverLimitMarkDoesNotOutliveARejectedLine) {
  // 26 lines of one RSS, a rejected line carrying the same RSS number, then one more line of it:
  // the over-long stay never completes, and the last line is a normal stay of its own.
  std::string input = lines_lf(test::test_header);
  for (int i = 0; i < 26; ++i) input += a04("0000001") + "\n";
  input += line_of("???", "0000001", 101) + "\n";
  input += a04("0000001") + "\n";
  StreamRun run = run_stream(input);
  ASSERT_EQ(run.stays.size(), 1u);
  EXPECT_EQ(run.stays[0].texts.size(), 1u);
  EXPECT_EQ(run.output, header_copy + rejection(test::test_finess, 27, unknown_line_message));
  EXPECT_EQ(run.counters.stays_closed, 1);
}

TEST(InputStream, StaysOfLongLinesSurviveTheReadersRefills) {
  // Stays of 1 to 25 lines of 1,750 to 1,998 characters (B lines, lines of wrong length, LF and
  // CR+LF among them) and stays over the limit between them, about 1 MB in all: the reader's
  // buffer of 65,536 bytes is refilled under every part of a stay, and each stay still comes
  // out as its lines were written.
  std::string input = lines_lf(test::test_header);
  std::vector<std::vector<std::string>> expected;
  for (int s = 0; s < 45; ++s) {
    const std::string rss = std::to_string(1000000 + s);
    const int count = s % 9 == 4 ? 26 + s % 3 : 1 + (s * 11) % 25;
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
      const std::string a = with(a05(rss, 99, 80, 50 - i), 150, std::to_string(s * 100 + i));
      const bool b = (s + i) % 3 == 0;
      std::string line = b ? b_line("CLINIC.GH", a) : a;
      if ((s + i) % 4 == 1) line.resize(1998, '.');  // wrong length: kept, with code 59
      input += line + ((s + i) % 2 == 0 ? "\r\n" : "\n");
      texts.push_back(b ? line.substr(12) : line);
    }
    if (count <= 25) expected.push_back(texts);
  }
  const StreamRun run = run_stream(input);
  ASSERT_EQ(run.stays.size(), expected.size());
  for (std::size_t s = 0; s < expected.size(); ++s) {
    EXPECT_EQ(run.stays[s].texts, expected[s]) << "stay " << s;
  }
  EXPECT_EQ(run.counters.stays_closed, 45);
}

TEST(InputStream, StaysAreRunsOfOneRssNumber) {
  // Two stays with one RSS number separated by another are two stays; the last line ends its
  // stay even when its RSS number is the end marker's.
  StreamRun run = run_stream(lines_lf(test::test_header, a04("0000001"), a04("0000001", 1),
                                      a04("0000002"), a04("0000001"), a04("ZZZZZZZ")));
  ASSERT_EQ(run.stays.size(), 4u);
  EXPECT_EQ(run.stays[0].texts, (std::vector<std::string>{a04("0000001"), a04("0000001", 1)}));
  EXPECT_EQ(run.stays[1].texts, std::vector<std::string>{a04("0000002")});
  EXPECT_EQ(run.stays[2].texts, std::vector<std::string>{a04("0000001")});
  EXPECT_EQ(run.stays[3].texts, std::vector<std::string>{a04("ZZZZZZZ")});
  EXPECT_EQ(run.counters.stays_closed, 4);
  EXPECT_EQ(run.counters.lines_read, 5);
}

TEST(InputStream, LineEnds) {
  const std::string one = with(a04("0000001"), 40, std::string("\0\r", 2));  // NUL and lone CR
  const std::string two = a04("0000002", 1);
  const StreamRun lf = run_stream(lines_lf(test::test_header, one, two));
  const StreamRun crlf =
      run_stream(std::string(test::test_header) + "\r\n" + one + "\r\n" + two + "\r\n");
  ASSERT_EQ(lf.stays.size(), 2u);
  EXPECT_EQ(lf.stays[0].texts, std::vector<std::string>{one});
  EXPECT_EQ(lf.stays[0].codes, std::vector<LineFormatCode>{4});
  EXPECT_EQ(lf.stays[1].texts, std::vector<std::string>{two});
  ASSERT_EQ(crlf.stays.size(), 2u);
  EXPECT_EQ(crlf.stays[0].texts, lf.stays[0].texts);
  EXPECT_EQ(crlf.stays[1].texts, lf.stays[1].texts);
  EXPECT_EQ(crlf.output, lf.output);

  // A last line without a line end keeps its last character.
  StreamRun last = run_stream(lines_lf(test::test_header, one) + two);
  ASSERT_EQ(last.stays.size(), 2u);
  EXPECT_EQ(last.stays[1].texts, std::vector<std::string>{two});
  EXPECT_EQ(last.stays[1].codes, std::vector<LineFormatCode>{4});

  // Ctrl-Z ends the input, also in the middle of a line.
  StreamRun ctrl_z = run_stream(lines_lf(test::test_header, one) + "\x1A" + two + "\n");
  ASSERT_EQ(ctrl_z.stays.size(), 1u);
  EXPECT_EQ(ctrl_z.counters.lines_read, 1);
  ctrl_z = run_stream(lines_lf(test::test_header) + two.substr(0, 50) + "\x1A" + two.substr(50));
  EXPECT_TRUE(ctrl_z.stays.empty());
  EXPECT_EQ(ctrl_z.output, header_copy + rejection(test::test_finess, 1, unknown_line_message));
}

TEST(InputStream, FirstRumLineFillingTheLimitEndsTheRun) {
  const std::string expected_log =
      "\r\nFichier au format incorrect\r\nEnregistrement sans CR+LF pour un fichier DOS\r\n";
  struct Case {
    std::string tail;  // what follows the header
    FirstLineStatus first;
  };
  const std::string long_line = with(std::string(1999, '.'), 0, "ABCDEFGHIJ");
  const Case cases[] = {
      {long_line.substr(0, 1998) + "\n", FirstLineStatus::read},
      {long_line.substr(0, 1998) + "\r\n", FirstLineStatus::read},  // CR+LF counts as one
      {long_line, FirstLineStatus::read},                           // 1999, no line end
      {long_line + "\n", FirstLineStatus::too_long},
      {long_line + "\r\n", FirstLineStatus::too_long},
      {long_line + "..", FirstLineStatus::too_long},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail.size());
    StreamRun run = run_stream(lines_lf(test::test_header) + c.tail);
    EXPECT_EQ(run.first, c.first);
    EXPECT_EQ(run.finess, "ABCDEFGHI");
    EXPECT_EQ(run.log, c.first == FirstLineStatus::too_long ? expected_log : "");
  }
}

TEST(InputStream, LaterLinesAreSplitAtTheirLimit) {
  // A line of 2100 characters after the first: its first 1999 characters are one line (a known
  // tag, wrong length: kept with code 59), the other 101 the next line (rejected).
  const std::string long_line = line_of("A04", "0000002", 2100);
  StreamRun run =
      run_stream(lines_lf(test::test_header, a04("0000001"), long_line, a04("0000003")));
  ASSERT_EQ(run.stays.size(), 3u);
  EXPECT_EQ(run.stays[1].texts, std::vector<std::string>{long_line.substr(0, 1999)});
  EXPECT_EQ(run.stays[1].codes, std::vector<LineFormatCode>{59});
  EXPECT_EQ(run.output, header_copy + rejection(test::test_finess, 3, unknown_line_message));
  EXPECT_EQ(run.counters.lines_read, 4);
}

TEST(InputStream, HeaderLine) {
  // Cut at 79 characters: the copy gets a line end, and the rest is the first RUM line.
  const std::string long_header = std::string(79, 'H') + "TAIL";
  StreamRun run = run_stream(lines_lf(long_header, a04("0000001")));
  EXPECT_EQ(run.header.text, std::string(79, 'H'));
  EXPECT_EQ(run.output,
            std::string(79, 'H') + "\r\n" + rejection("TAIL     ", 1, unknown_line_message));
  EXPECT_EQ(run.finess, "TAIL     ");
  ASSERT_EQ(run.stays.size(), 1u);

  // 78 characters and its line end fit; a header ending the file without a line end gets one.
  run = run_stream(std::string(78, 'H') + "\r\n");
  EXPECT_EQ(run.output, std::string(78, 'H') + "\r\n");
  EXPECT_EQ(run.header.content(), std::string(78, 'H'));
  run = run_stream("HEAD");
  EXPECT_EQ(run.output, "HEAD\r\n");
  EXPECT_EQ(run.first, FirstLineStatus::no_line);
  EXPECT_TRUE(run.stays.empty());
  EXPECT_EQ(run.finess, "");
  EXPECT_EQ(run.counters.lines_read, 0);

  // An empty input has no header and writes nothing.
  run = run_stream("");
  EXPECT_FALSE(run.header_present);
  EXPECT_EQ(run.first, FirstLineStatus::no_line);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.counters.lines_read, 0);
}

TEST(InputStream, RejectionRecordBytes) {
  std::string input = lines_lf(test::test_header);
  for (int i = 1; i <= 6; ++i) input += a04("000000" + std::to_string(i)) + "\n";
  input += "short\n";
  StreamRun run = run_stream(input);
  EXPECT_EQ(run.output,
            header_copy +
                "123456789205XXXXXXXXXX Enregistrement N\260 7 du fichier d'entr\351e : RSS RUM "
                "version incorrecte ou longueur incorrecte \r\n");
  EXPECT_EQ(run.stays.size(), 6u);
}

}  // namespace
}  // namespace talven
