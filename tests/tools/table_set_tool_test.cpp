// The table-set tool on small hand-written sets: what it builds is what the grouper reads, its
// mistakes are named with file and line, and its check says what holds.
#include "table_set_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "platform/read_only_file.h"
#include "support/test_files.h"
#include "table_names.h"
#include "table_texts.h"
#include "tables/decision_tree.h"
#include "tables/diagnosis_table.h"
#include "tables/geographic_table.h"
#include "tables/procedure_table.h"

namespace talven::tables_tool {
namespace {

// Node 0 has branches 0 and 1 (p3=1), which lead to child + branch: nodes 1 and 2, the two leaves.
// Other tests edit this text by searching for "# no" and "ghm=8", and one compares the comments
// word for word, so a change here must be carried over to them.
constexpr std::string_view tree_text = R"(version "11"
node 0 test=5 p1=3 p2=0x40 p3=1 child=1   # main DP: byte 3 has bit 0x40?
node 1 leaf cmd=5 ghm=7                   # no
node 2 leaf cmd=5 ghm=8 return=0          # yes
)";

// A record has two halves of 8 bytes, one for each sex, and a matrix row of 16 bytes has 128
// columns. K358 differs by sex and uses a row, while K35 uses a column. The sizes and sums
// expected by the check test follow from these lines.
constexpr std::string_view diagnosis_text = R"(version "11"
attribute_size 8
bit usable byte=5 mask=0x01
bit refused byte=5 mask=0x02
bit cma byte=2 mask=0x01
block 4 record_length=16
record 0 both=-                       # codes that the index does not hold
record 1 both=usable
record 2 sex1=usable+cma sex2=usable
code A00 record=1
code K35 record=1 column=37
code K358 record=2 row=5
row 5 columns=37,40-47
)";

// The index covers 26000 procedure codes, of which two are listed; unlisted ones get record 0.
// Bytes 0 and 16 are the first and last of the 17 in a record, so one that is cut short or shifted
// would show.
constexpr std::string_view procedure_text = R"(version "11"
block 1 records=26000
block 2 record_length=17
bit classifying byte=0 mask=0x80
bit usable byte=16 mask=0x01
record 0 attributes=-
record 1 attributes=usable
record 2 attributes=classifying+usable
procedure A001 record=1
procedure N122 record=2
)";

// This kind of table takes no version line. 61599 maps to a code unlike its postcode, so a reader
// that merely echoed the postcode would fail, and the final A is the eleventh character allowed in
// that place.
constexpr std::string_view geographic_text = R"(geo 2A004 code=2A004
geo 30100 code=30100
geo 61599 code=2A30A
)";

void write_sources(const test::TempDir& dir, bool with_geographic = true) {
  test::write_file(dir.file("arbredec.txt"), tree_text);
  test::write_file(dir.file("diag10cr.txt"), diagnosis_text);
  test::write_file(dir.file("actecara.txt"), procedure_text);
  if (with_geographic) test::write_file(dir.file("codegeog.txt"), geographic_text);
}

// The tool's normal output is discarded. The errors string is overwritten and not appended to, so
// one variable can serve several builds in a row.
int build(const std::string& source, const std::string& out_dir, std::string* errors = nullptr) {
  std::ostringstream out, err;
  int status = build_table_set(source, out_dir, out, err);
  if (errors != nullptr) *errors = err.str();
  return status;
}

// The exit status is checked here, with a failure that does not stop the test, so callers only
// look at the text.
std::string check_output(const std::string& dir, int expected_status) {
  std::ostringstream out;
  EXPECT_EQ(check_table_set(dir, out), expected_status);
  return out.str();
}

// For texts that must not compile. The name given to Report is what the messages start with, hence
// the t.txt in the expected lists.
std::vector<std::string> compile_messages(TableKind kind, std::string_view text) {
  Report report("t.txt");
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(compile_table(kind, text, report, bytes)) << text;
  return report.messages();
}

// Reads the built files back through the grouper's own readers instead of comparing bytes, which
// holds the builder and the readers to the same layout.
TEST(TableSetTool, BuiltTablesReadAsWritten) {
  test::TempDir source, tables;
  write_sources(source);
  ASSERT_EQ(build(source.path(), tables.path()), 0);
  const std::string prefix = tables.path() + "/";

  TableFile tree, diagnoses, procedures;
  ASSERT_EQ(open_table(tree, prefix, "arbredec.tab", 1), 0);
  ASSERT_EQ(open_table(diagnoses, prefix, "diag10cr.tab", 4), 0);
  ASSERT_EQ(open_table(procedures, prefix, "actecara.tab", 2), 0);
  EXPECT_EQ(tree.version, (std::array<char, 2>{'1', '1'}));

  EXPECT_EQ(tree_node_count(tree), 3);
  TreeNode root = read_tree_node(tree, 0);
  EXPECT_EQ(std::vector<int>({root.test, root.p1, root.p2, root.p3, root.child_base}), std::vector<int>({5, 3, 64, 1, 1}));
  TreeNode leaf = read_tree_node(tree, 2);
  // A leaf is stored as an ordinary node with test 12: p2 holds its cmd and child_base its ghm, so
  // "cmd=5 ghm=8" comes back as 5 and 8.
  EXPECT_EQ(std::vector<int>({leaf.test, leaf.p1, leaf.p2, leaf.child_base}), std::vector<int>({12, 0, 5, 8}));

  // The lookup takes six characters, so shorter codes are padded with blanks. The result lists
  // attribute bytes 2 and 5, the record width, the exclusion column and the exclusion row, in that
  // order.
  auto attributes = [&](std::string_view code, char sex) {
    std::array<char, 6> field{' ', ' ', ' ', ' ', ' ', ' '};
    std::copy(code.begin(), code.end(), field.begin());
    DiagnosisInfo info;
    lookup_diagnosis(diagnoses, field, sex, info);
    return std::vector<int>{info.attribute(2), info.attribute(5), info.width, info.exclusion_column, info.exclusion_row};
  };
  // K358 has usable+cma for sex 1, which sets bit 0x01 in both bytes, and only usable for sex 2,
  // so byte 2 drops to 0 there. The row does not depend on the sex.
  EXPECT_EQ(attributes("K358", '1'), std::vector<int>({1, 1, 8, 0, 5}));
  EXPECT_EQ(attributes("K358", '2'), std::vector<int>({0, 1, 8, 0, 5}));
  EXPECT_EQ(attributes("K35", '2'), std::vector<int>({0, 1, 8, 37, 0}));
  // B00 is not in the source: it gets record 0, whose bytes are zero but whose width is still 8.
  EXPECT_EQ(attributes("B00", '1'), std::vector<int>({0, 0, 8, 0, 0}));
  // Row 5 names 37 and 40-47, both ends included. Columns 40 to 47 fill byte 5 of the row exactly
  // and 48 starts byte 6, so a miscounted end or a wrong byte shows up here.
  for (int column : {37, 40, 47}) EXPECT_TRUE(exclusion_bit(diagnoses, 5, static_cast<uint16_t>(column))) << column;
  for (int column : {36, 38, 48}) EXPECT_FALSE(exclusion_bit(diagnoses, 5, static_cast<uint16_t>(column))) << column;

  auto procedure = [&](std::string_view code) {
    ProcedureInfo info;
    std::array<char, 4> field{};
    std::copy(code.begin(), code.end(), field.begin());
    int found = lookup_procedure(procedures, field, info);
    return std::vector<int>{found, info.attribute(0), info.attribute(16), info.width};
  };
  EXPECT_EQ(procedure("N122"), std::vector<int>({1, 0x80, 1, 17}));
  EXPECT_EQ(procedure("A001"), std::vector<int>({1, 0, 1, 17}));
  EXPECT_EQ(procedure("Z999"), std::vector<int>({1, 0, 0, 17}));  // record 0
  // Z999 is found although it is not listed, since the index has a record for it. A000 has no
  // place in the index: the lookup fails and the width stays 0.
  EXPECT_EQ(procedure("A000"), std::vector<int>({0, 0, 0, 0}));

  GeographicTable geographic;
  ASSERT_TRUE(open_geographic_table(geographic, prefix));
  // The first three are listed; 75012 is not, and gets the fallback made of its first two
  // characters and 999.
  for (auto [postcode, code] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"2A004", "2A004"}, {"30100", "30100"}, {"61599", "2A30A"}, {"75012", "75999"}}) {
    auto got = geographic_code(geographic, postcode);
    EXPECT_EQ(std::string(got.begin(), got.end()), code);
  }
}

// The expected file is ordered by byte and then by mask, not by source line, so cma at byte 2
// comes before usable at byte 5. Masks are written in decimal: 0x80 appears as 128.
TEST(TableSetTool, BuildWritesTheSourcesNamesBesideTheTables) {
  test::TempDir source, tables;
  write_sources(source);
  ASSERT_EQ(build(source.path(), tables.path()), 0);
  // The bit names of both attribute tables, and the comment of every node that has one, with a
  // '#' inside a comment kept.
  EXPECT_EQ(test::read_file(tables.file("libelles.txt")),
            "# Names of the table set's attribute bits and comments of its tree nodes, from its text\n"
            "# source. Written by talven-tables build; the grouper does not read this file.\n"
            "diagnosis_bit 2 1 cma\n"
            "diagnosis_bit 5 1 usable\n"
            "diagnosis_bit 5 2 refused\n"
            "procedure_bit 0 128 classifying\n"
            "procedure_bit 16 1 usable\n"
            "node 0 main DP: byte 3 has bit 0x40?\n"
            "node 1 no\n"
            "node 2 yes\n");
  // A later build of a set without names leaves no older names behind.
  test::write_file(source.file("arbredec.txt"), "version \"11\"\nnode 0 leaf cmd=5 ghm=7\n");
  test::write_file(source.file("diag10cr.txt"), "version \"11\"\nattribute_size 8\nrecord 0 both=-\n");
  test::write_file(source.file("actecara.txt"), "version \"11\"\nblock 2 record_length=17\nrecord 0 attributes=-\n");
  std::string errors;
  ASSERT_EQ(build(source.path(), tables.path(), &errors), 0) << errors;
  // Going through the reader tests for names alone, so lines in the file that only explain it do
  // not matter.
  const TableNames names = read_table_names(test::read_file(tables.file("libelles.txt")));
  EXPECT_TRUE(names.empty());
}

// Sources are Latin-1: one saved as UTF-8 still builds, with a warning at the line of its first
// accented letter; a Latin-1 or ASCII source, or bytes that are not UTF-8, get none.
TEST(TableSetTool, BuildWarnsOfASourceSavedAsUtf8) {
  struct Case {
    // A hex escape in a literal runs on through the hex digits that follow it, so the letter after
    // one must lie outside 0-9 and a-f, as the j of jour does.
    const char* comment;  // the comment of node 1 of the tree
    // Null means that the build must print nothing on its error stream; otherwise this is the line
    // part of the message.
    const char* warning;
  };
  const std::string warning_text =
      ": warning: the file reads as UTF-8, but sources are Latin-1: its accented letters would "
      "reach the tables and libelles.txt as two bytes each; save it as Latin-1 (ISO-8859-1)\n";
  for (const Case c : {Case{"s\xe9jour", nullptr}, Case{"plain", nullptr}, Case{"s\xc3\xa9jour", ":3"},
                       Case{"\xe2\x82\xac", ":3"}, Case{"\xc3\xa9\xe9", nullptr},
                       Case{"\xc0\xaf", nullptr}, Case{"\xed\xa0\x80", nullptr}, Case{"\xc3", nullptr}}) {
    test::TempDir source, tables;
    write_sources(source);
    std::string tree(tree_text);
    const std::string no = "# no";
    tree.replace(tree.find(no), no.size(), std::string("# ") + c.comment);
    test::write_file(source.file("arbredec.txt"), tree);
    std::string errors;
    ASSERT_EQ(build(source.path(), tables.path(), &errors), 0) << errors;
    if (c.warning == nullptr) {
      EXPECT_EQ(errors, "") << c.comment;
      continue;
    }
    // The file as the tool names it (its directory with the system's separator), the line, the text.
    const std::size_t name = errors.find("arbredec.txt");
    ASSERT_NE(name, std::string::npos) << errors;
    EXPECT_EQ(errors.substr(name), std::string("arbredec.txt") + c.warning + warning_text) << c.comment;
  }
}

// Compares the whole list of messages in order, so an extra message fails as surely as a missing
// one. A message about the file as a whole stands before those with a line number, as in the case
// of the unclosed quote.
TEST(TableSetTool, Mistakes) {
  struct Case {
    TableKind kind;
    std::string text;
    std::vector<std::string> messages;
  };
  const std::string v = "version \"11\"\n";
  const std::string vh = v + "attribute_size 2\n";
  const std::string vp = v + "block 2 record_length=17\nrecord 0\n";
  // Some expected messages follow from the sizes given. A matrix row of 1 byte has 8 columns, so
  // column 8 is already outside. An index record of 1 byte keeps only the high byte of the record
  // number, so 256 would fit but 1 does not. A node cut to 4 bytes has no room for its child
  // field, so child=2 cannot be kept. The name "face" is refused because it consists of hex digits
  // and could be read as bytes.
  const std::vector<Case> cases = {
      {TableKind::tree, "node 0 test=1 child=0\n", {"t.txt: the version is missing (for example: version \"11\")"}},
      {TableKind::tree, "version \"1\n", {"t.txt: the version is missing (for example: version \"11\")", "t.txt:1: a quoted text is not closed"}},
      {TableKind::tree, v + "tree 0\n", {"t.txt:2: unknown keyword 'tree' (this file takes version, header, block, block_tail, block_bytes, raw, node)"}},
      {TableKind::tree, v + "node 0 leaf cmd=1\n", {"t.txt:2: 'node' needs the field 'ghm'"}},
      {TableKind::tree, v + "node 0 test=1 child=0 color=3\n", {"t.txt:2: 'node' has no field 'color'"}},
      {TableKind::tree, v + "node 0 test=256 child=0x1g\n", {"t.txt:2: test: '256' is out of range (0 to 255)", "t.txt:2: child: '0x1g' is not a number"}},
      {TableKind::tree, v + "node 0 test=12 child=0\n", {"t.txt:2: test 12 marks a leaf: write 'node N leaf cmd=... ghm=... return=...'"}},
      {TableKind::tree, v + "node 0 test=1 child=0\nnode 0 leaf cmd=1 ghm=2\n", {"t.txt:3: node 0 is already given on line 2"}},
      {TableKind::tree, v + "node 0 test=1 child=1\nnode 3 leaf cmd=1 ghm=1\n", {"t.txt:3: node 1 to 2 are missing: every node from 0 to the highest must be listed"}},
      {TableKind::tree, v + "block 1 record_length=4\nnode 0 test=1 child=2\n", {"t.txt:3: with record_length 4 a node holds only its first 4 bytes: 'child' must be 0"}},
      {TableKind::tree, v + "node 0 test=1 child=0 x\n", {"t.txt:2: the value 'x' follows the named fields; write it before them"}},
      {TableKind::tree, v + "raw 00\n", {"t.txt:1: a file given by 'raw' lines (from line 2) holds nothing else"}},
      {TableKind::tree, v + "block 2\n", {"t.txt:2: this table has blocks 1 to 1, not 2"}},
      {TableKind::diagnoses, v + "code K35 record=0\n", {"t.txt: attribute_size is missing (the size H of one half of an attribute record)"}},
      {TableKind::diagnoses, vh + "record 0\ncode K35 record=0\ncode K35 record=0\n", {"t.txt:5: the code K35 is already listed on line 4 (a lookup finds only the first; mark a deliberate copy duplicate=yes)"}},
      {TableKind::diagnoses, vh + "record 0\ncode K35+8+ record=0\ncode k35 record=0\n", {"t.txt:4: '+' may not be the sixth character of a code, not 'K35+8+'", "t.txt:5: a code starts with an upper-case letter, not 'k35'"}},
      {TableKind::diagnoses, vh + "record 0\ncode K35 record=1 row=3\n", {"t.txt:4: the code K35 names attribute record 1, which is not listed (records 0 to 0)", "t.txt:4: the code K35 names matrix row 3, beyond the 0 rows of block 4"}},
      {TableKind::diagnoses, vh + "record 0 both=cma\nrecord 1 both=000000\n", {"t.txt:3: both: no bit is named 'cma'", "t.txt:4: both: 3 bytes given, the records have 2"}},
      {TableKind::diagnoses, vh + "record 1\n", {"t.txt:3: record 0 is missing: every record from 0 to the highest must be listed"}},
      {TableKind::diagnoses, vh + "bit face byte=1 mask=1\n", {"t.txt:3: 'face' cannot name a bit: use letters, digits and '_', with at least one letter beyond 'f'"}},
      {TableKind::diagnoses, vh + "row 1 columns=1\nblock 1 records=3\n", {"t.txt:3: matrix rows need a row length: add 'block 4 record_length=N'", "t.txt:4: block 1 takes no 'records'"}},
      {TableKind::diagnoses, vh + "block 4 record_length=1\nrow 1 columns=3-1\nrow 2 columns=8\n", {"t.txt:4: columns: the range 3-1 runs backwards", "t.txt:5: columns: column 8 lies beyond the row (columns 0 to 7)"}},
      {TableKind::procedures, vp + "procedure A01 record=0\nprocedure A001 record=0\nprocedure A001 record=0\n", {"t.txt:4: a procedure code is an upper-case letter and three digits (or an index number), not 'A01'", "t.txt:6: the code A001 is already listed on line 5"}},
      {TableKind::procedures, v + "block 1 record_length=1\nblock 2 record_length=17\nrecord 0\nprocedure A001 record=1\n", {"t.txt:5: with block 1 record_length 1 only the high byte of the record number is stored: record 1 does not fit (use a multiple of 256)"}},
      {TableKind::procedures, v + "block 1 records=5\n", {"t.txt:2: index records without a 'procedure' line name attribute record 0, which is not listed"}},
      {TableKind::procedures, v + "block_bytes 1 00\nprocedure A001 record=0\n", {"t.txt:3: block 1 is given by 'block_bytes': it cannot also have 'procedure' lines"}},
      {TableKind::procedures, vp + "procedure A001 record=0 extra=01\n", {"t.txt:4: extra: 1 bytes given, at most 0 fit"}},
      {TableKind::geographic, "geo 00012 code=12345\ngeo 2A004 code=2A00J\n", {"t.txt:1: '00012' has no place in the index (its first three characters are 001 to 999, or 2A or 2B and a digit)", "t.txt:2: character 5 of a geographic code is one of 0123456789A, not 'J'"}},
      {TableKind::geographic, "geo 2A004\ngeo 2A04 code=00000\n", {"t.txt:1: 'geo' needs the field 'code' (or 'packed')", "t.txt:2: '2A04' is not a postcode: five digits, or 2A or 2B and three digits (a three-character prefix with key=...)"}},
      {TableKind::geographic, "geo 2A004 code=2A004\ngeo 2A004 code=2A005\ngeo 2A005 code=00000 duplicate=yes\n", {"t.txt:2: the postcode 2A004 is already listed on line 1 (a lookup finds only the first; mark a deliberate copy duplicate=yes)", "t.txt:3: duplicate=yes, but no earlier line lists this postcode"}},
      {TableKind::geographic, v, {"t.txt:1: unknown keyword 'version' (this file takes header, geo, file_tail, raw)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(compile_messages(c.kind, c.text), c.messages) << c.text;
}

// Pairs of texts that mean the same table must give equal bytes, which pins down the defaults and
// the notations without spelling out the binary layout.
TEST(TableSetTool, SymbolicAndPlainFormsBuildTheSameBytes) {
  const std::string v = "version \"11\"\n";
  auto compiled = [](TableKind kind, const std::string& text) {
    Report report("t.txt");
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(compile_table(kind, text, report, bytes)) << text;
    return bytes;
  };
  // The bytes 00 01 fill the start of the record, u then sets 0x81 in byte 2, and both= gives each
  // sex the same half: 00 01 81 twice. The dots only separate bytes.
  EXPECT_EQ(compiled(TableKind::diagnoses, v + "attribute_size 3\nbit u byte=2 mask=0x81\nrecord 0 both=00.01+u\n"),
            compiled(TableKind::diagnoses, v + "attribute_size 3\nrecord 0 sex1=000181 sex2=00.01.81\n"));
  // This fixes the defaults: nodes of 6 bytes and return=0. Fields may stand in any order and
  // numbers may be hex or decimal.
  EXPECT_EQ(compiled(TableKind::tree, v + "node 0 leaf cmd=5 ghm=7\n"),
            compiled(TableKind::tree, v + "block 1 record_length=6\nnode 0 leaf ghm=0x7 cmd=5 return=0\n"));
  // Lines may come in any order; codes are stored by category whatever the order of the lines.
  EXPECT_EQ(compiled(TableKind::diagnoses, v + "code Z99 record=0\ncode A00 record=0\nattribute_size 1\nrecord 0\n"),
            compiled(TableKind::diagnoses, v + "attribute_size 1\nrecord 0\ncode A00 record=0\ncode Z99 record=0\n"));
}

TEST(TableSetTool, CheckSaysWhatHolds) {
  test::TempDir source, tables;
  write_sources(source, false);
  ASSERT_EQ(build(source.path(), tables.path()), 0);
  // The sizes follow from the sources. Tree: 3 nodes of 6 bytes, 18. Diagnoses: 5200 bytes of
  // index, 3 codes of 9, 3 records of 2 x 8 and rows 0 to 5 of 16, together 5371. Procedures:
  // 26000 index records of 2 and 3 attribute records of 17, together 52051. The row and column
  // sums belong to the smallest square that holds the data: 5 x 5 for 18 bytes, 74 x 74 for 5371
  // and 229 x 229 for 52051.
  EXPECT_EQ(check_output(tables.path(), 0),
            "arbredec.tab: checksum holds\n"
            "arbredec.tab: sums hold (the data area of 18 bytes at offset 64 with 5 row sums and 5 column sums)\n"
            "arbredec.tab: classification version \"11\"\n"
            "arbredec.tab: 3 nodes: every branch leads inside the tree, every test exists and every leaf fits its digits\n"
            "diag10cr.tab: checksum holds\n"
            "diag10cr.tab: sums hold (the data area of 5371 bytes at offset 160 with 74 row sums and 74 column sums)\n"
            "diag10cr.tab: classification version \"11\", the same as arbredec.tab\n"
            "actecara.tab: checksum holds\n"
            "actecara.tab: sums hold (the data area of 52051 bytes at offset 96 with 229 row sums and 229 column sums)\n"
            "actecara.tab: classification version \"11\", the same as arbredec.tab\n"
            "codegeog.tab: absent (it is optional: every postcode then gets its fallback code)\n"
            "all checks hold\n");

  // Another version in actecara.tab, one changed data byte in diag10cr.tab, a short codegeog.tab.
  std::string procedures = std::string(procedure_text);
  procedures.replace(procedures.find("\"11\""), 4, "\"12\"");
  test::write_file(source.file("actecara.txt"), procedures);
  std::string errors;
  // The build only warns about mixed versions and still returns 0; it is the check that counts
  // them as a failure.
  ASSERT_EQ(build(source.path(), tables.path(), &errors), 0);
  EXPECT_EQ(errors, "warning: actecara.tab carries another version than arbredec.tab\n");
  std::string diagnoses = test::read_file(tables.file("diag10cr.tab"));
  // The data area starts at 160, the codes lie 5200 bytes into it, and a code takes 9 bytes.
  // Raising this byte from 0 to 1 moves the sum from 6208 to 6209; as the high byte of the key it
  // moves the key by 256.
  diagnoses[160 + 5200 + 9] = 1;  // the key of the second code: 0 -> 256
  test::write_file(tables.file("diag10cr.tab"), diagnoses);
  test::write_file(tables.file("codegeog.tab"), std::string(100, '\0'));
  // Three damaged files give four failures, because the altered diagnosis byte breaks both the
  // checksum and the sums.
  const std::string report = check_output(tables.path(), 1);
  for (std::string_view line : {
           "diag10cr.tab: checksum does not hold: the last 4 bytes are ",
           "diag10cr.tab: sums do not hold: the header total is 6208 but the data bytes add up to 6209\n",
           "actecara.tab: classification version \"12\" differs from arbredec.tab's \"11\"\n",
           "codegeog.tab: the file has 100 bytes, fewer than the 2104 of its header and index: it is cut short, and the missing index entries read as 0\n",
           "4 checks do not hold\n"})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;

  // A required table that is missing fails the check, unlike the absent codegeog.tab above.
  std::filesystem::remove(tables.file("arbredec.tab"));
  EXPECT_NE(check_output(tables.path(), 1).find("arbredec.tab: cannot be opened\n"), std::string::npos);
}

// Every way a table set can be wrong that the grouper would meet only when a stay reaches it:
// check names it, and refuses the set.
TEST(TableSetTool, CheckRefusesWhatTheGrouperWouldTripOn) {
  struct TreeCase {
    std::string nodes;  // arbredec.txt after its version line
    std::string problem;  // "" for a tree that holds
  };
  // The usual two leaves as nodes 1 and 2, so that a case need only spell out a root; the tree
  // then runs from node 0 to 2.
  const std::string yes_no = "node 1 leaf cmd=5 ghm=7\nnode 2 leaf cmd=5 ghm=8\n";
  // A regular branch leads to child + its number, for 0 to p3: child=2 with p3=1 reaches node 2
  // and then node 3, one past the end. Test 20 instead takes its jump from p1 and p2 as a signed
  // 16-bit number, high byte first: 1 and 0 give 256, 0xFF and 0xFF give -1. Where p3 is left out
  // it is 0, which is why test 5 can then exceed it.
  const std::vector<TreeCase> trees = {
      {"node 0 test=5 p1=3 p2=0x40 p3=1 child=9999\n" + yes_no,
       "node 0: branch 0 (child=9999 + 0) leads to node 9999, outside the tree (nodes 0 to 2)"},
      {"node 0 test=5 p1=3 p2=0x40 p3=1 child=2\n" + yes_no,
       "node 0: branch 1 (child=2 + 1) leads to node 3, outside the tree (nodes 0 to 2)"},
      {"node 0 test=33 p3=1 child=1\n" + yes_no, "node 0: test 33 does not exist (tests are 0 to 32, 12 marks a leaf)"},
      {"node 0 test=5 p1=3 p2=0x40 child=1\n" + yes_no, "node 0: test 5 can give 1, above its p3=0"},
      {"node 0 test=3 p1=27 p2=2 p3=1 child=1\n" + yes_no,
       "node 0: test 3 takes p2=0 (years) or p2=1 (days), not 2: with any other it gives 9999, above p3"},
      {"node 0 test=1 p1=0 p3=2 child=1\n" + yes_no,  // an attribute byte: every regular branch 0 to p3
       "node 0: branch 2 (child=1 + 2) leads to node 3, outside the tree (nodes 0 to 2)"},
      {"node 0 test=20 p1=1 p2=0 child=0\n" + yes_no,  // a long jump of 256, whatever p3
       "node 0: branch 256 (child=0 + 256) leads to node 256, outside the tree (nodes 0 to 2)"},
      {"node 0 test=20 p1=0xFF p2=0xFF child=0\n" + yes_no,  // a jump of -1
       "node 0: branch -1 (child=0 - 1) leads to node -1, outside the tree (nodes 0 to 2)"},
      {"node 0 test=5 p1=3 p2=0x40 p3=1 child=1\nnode 1 leaf cmd=100 ghm=7\nnode 2 leaf cmd=5 ghm=1000 return=0\n",
       "node 1: leaf cmd=100 ghm=7 return=0 does not fit its digits (cmd and return are 0 to 99, ghm 0 to 999)"},
      {"node 0 test=5 p1=3 p2=0x40 p3=1 child=1\nnode 1 leaf cmd=5 ghm=7 return=100\nnode 2 leaf cmd=5 ghm=8\n",
       "node 1: leaf cmd=5 ghm=7 return=100 does not fit its digits (cmd and return are 0 to 99, ghm 0 to 999)"},
      {"node 0 test=5 p1=3 p2=0x40 p3=1 child=1\nnode 1 test=11 child=0\nnode 2 leaf cmd=5 ghm=8\n",
       "node 1 leads back to node 0, which the walk has passed: a stay that goes this way never reaches a leaf "
       "(the grouper stops it with return code 04)"},
      {"block 1 record_length=6\n",
       "the tree has no node: its block of 0 bytes holds no record of length 6, so every walk fails at the root (return code 04)"},
      // Trees that hold: two branches to one leaf, a test whose branch beyond p3 cannot be taken,
      // and a node passed twice by one walk, first with dr_active set and then clear.
      {"node 0 test=5 p1=3 p2=0x40 p3=1 child=1\nnode 1 leaf cmd=5 ghm=7\nnode 2 test=11 child=1\n", ""},
      {"node 0 test=19 p1=7 p2=9 child=1\nnode 1 leaf cmd=5 ghm=7\n", ""},
      {"node 0 test=26 p1=3 p2=0x10 p3=1 child=1\nnode 1 leaf cmd=5 ghm=7\nnode 2 test=23 child=0\n", ""},
  };
  for (const TreeCase& c : trees) {
    test::TempDir source, tables;
    write_sources(source, false);
    test::write_file(source.file("arbredec.txt"), "version \"11\"\n" + c.nodes);
    // The build accepts these trees, broken or not; following the branches is left to the check.
    ASSERT_EQ(build(source.path(), tables.path()), 0) << c.nodes;
    const std::string report = check_output(tables.path(), c.problem.empty() ? 0 : 1);
    if (c.problem.empty()) continue;
    // The newlines on both sides pin the problem to a whole line, and the count of 1 below shows
    // that nothing else was reported as wrong.
    EXPECT_NE(report.find("\narbredec.tab: " + c.problem + "\n"), std::string::npos) << c.nodes << report;
    EXPECT_NE(report.find("\n1 check does not hold\n"), std::string::npos) << report;
  }

  // codegeog.tab as the grouper reads it. The built one holds 2A004 (prefix 300, entry 0),
  // 30100 (prefix 321, entry 1) and 61599 (prefix 635, entry 2) after its 2104-byte index.
  test::TempDir source, tables;
  write_sources(source);
  ASSERT_EQ(build(source.path(), tables.path()), 0);
  const std::string geographic = test::read_file(tables.file("codegeog.tab"));
  // A 64-byte header and 1020 index entries of 2 bytes make 2104, and three entries of 4 bytes
  // bring the file to 2116. The prefixes 2A0 to 2B9 take the places 300 to 319, so postcode
  // prefixes from 300 on are shifted by 20: 301 becomes 321 and 615 becomes 635.
  ASSERT_EQ(geographic.size(), 2116u);
  EXPECT_NE(check_output(tables.path(), 0).find("codegeog.tab: present, 2116 bytes, its index and entries hold"),
            std::string::npos);
  // Works on a copy and overwrites as many bytes as it is given, so the size stays 2116 and no
  // case affects the next.
  const auto changed = [&](std::size_t at, std::string bytes) {
    std::string file = geographic;
    return file.replace(at, bytes.size(), bytes);
  };
  struct GeographicCase {
    std::string bytes;
    std::string problem;
  };
  // An entry is a key byte, the last two digits of the postcode, followed by three packed bytes.
  // Offset 2104 + 4 is therefore the key of entry 1 (0x96 is 150), and 2104 + 9 the packed value
  // of entry 2. The index holds running totals: entry 499 is 2 because two postcodes come before
  // it, so a 0 at entry 500 goes backwards. Cutting at 2112 drops just the third entry.
  const std::vector<GeographicCase> geographic_cases = {
      {geographic.substr(0, 100),
       "the file has 100 bytes, fewer than the 2104 of its header and index: it is cut short, and the missing index entries read as 0"},
      {geographic.substr(0, 2112),
       "the index names entries 0 to 2 (2116 bytes in all), but the file has 2112 bytes: it is cut short, and the missing entries read as 0"},
      {changed(2104 + 4, "\x96"),
       "prefix 321 (postcodes 301xx), entry 1: key 150 is above 99 (the last two digits of a postcode): no postcode finds it"},
      {changed(2104 + 9, "\xFF\xFF\xFF"),
       "prefix 635 (postcodes 615xx), entry 2: packed value 16777215 is not a code (below 239580): the postcode gets its fallback code"},
      {changed(64 + 2 * 500, std::string(2, '\0')),
       "prefix 500 (postcodes 480xx): its index entry 500 is 0, below entry 499's 2: the index goes backwards and these postcodes get only fallback codes"},
  };
  for (const GeographicCase& c : geographic_cases) {
    test::write_file(tables.file("codegeog.tab"), c.bytes);
    const std::string report = check_output(tables.path(), 1);
    EXPECT_NE(report.find("\ncodegeog.tab: " + c.problem + "\n"), std::string::npos) << c.problem << "\n" << report;
    EXPECT_NE(report.find("\n1 check does not hold\n"), std::string::npos) << report;
  }

  // A directory that is not there is said once, not as three files that cannot be opened.
  EXPECT_EQ(check_output(tables.file("missing"), 1),
            tables.file("missing") +
                ": no such directory (give the directory that holds arbredec.tab, diag10cr.tab and actecara.tab)\n");
  // Here the path exists but is a plain file, which gets a message of its own.
  EXPECT_EQ(check_output(tables.file("codegeog.tab"), 1),
            tables.file("codegeog.tab") +
                ": not a directory (give the directory that holds arbredec.tab, diag10cr.tab and actecara.tab)\n");
}

// The path of table `name` in `dir` as the tool writes it (with the platform's separator).
std::string table_path(const std::string& dir, std::string_view name) {
  return (std::filesystem::path(dir) / std::string(name)).string();
}

// The files of a directory and their bytes.
std::map<std::string, std::string> directory_content(const std::string& dir) {
  // The map sorts by name, so two directories compare equal whatever order the iterator gives, and
  // a file added or left behind makes them differ.
  std::map<std::string, std::string> content;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    content[entry.path().filename().string()] = test::read_file(entry.path().string());
  return content;
}

// A build that fails at any step of writing the set leaves the old set byte for byte, and no
// file of its own behind; one that succeeds never rewrites a table in place.
TEST(TableSetTool, BuildReplacesTheSetWholeOrNotAtAll) {
  test::TempDir source, tables;
  write_sources(source);
  ASSERT_EQ(build(source.path(), tables.path()), 0);
  const auto old_set = directory_content(tables.path());
  ASSERT_EQ(old_set.size(), 5u);  // the four tables and libelles.txt
  std::string new_tree(tree_text);
  // Only the tree's source changes, so a new set that got through even in part would show in
  // arbredec.tab.
  new_tree.replace(new_tree.find("ghm=8"), 5, "ghm=9");
  test::write_file(source.file("arbredec.txt"), new_tree);

  const FileSetSteps& real = real_file_steps();
  // Five files are written, so the loops fail the write and the rename of each in turn. The
  // counter makes exactly one call fail; later calls, such as the renames that put old files back,
  // go through.
  for (int failing = 0; failing < 5; ++failing) {
    for (bool at_rename : {false, true}) {
      int calls = 0;
      FileSetSteps steps = real;
      // The write fails after half its bytes, as on a full disk; a rename fails as it stands.
      if (at_rename) {
        steps.replace = [&](const std::string& from, const std::string& to) {
          return calls++ == failing ? std::string("Input/output error") : real.replace(from, to);
        };
      } else {
        steps.write = [&](const std::string& path, std::string_view bytes) {
          if (calls++ != failing) return real.write(path, bytes);
          // Half of the file is really written, so the build has a partial file to clear away
          // before the directory can match the old set again.
          real.write(path, bytes.substr(0, bytes.size() / 2));
          return std::string("No space left on device");
        };
      }
      std::ostringstream out, err;
      EXPECT_EQ(build_table_set(source.path(), tables.path(), out, err, steps), 1);
      // The four tables in their order, then the names file.
      const std::string target =
          table_path(tables.path(), failing < 4 ? table_kinds()[static_cast<std::size_t>(failing)].binary_name
                                                : std::string_view("libelles.txt"));
      EXPECT_EQ(err.str(), target + (at_rename ? ": cannot be replaced (Input/output error)\n"
                                               : ": cannot be written (No space left on device)\n") +
                               "nothing replaced: the old files are kept\n")
          << failing;
      EXPECT_EQ(out.str(), "");
      EXPECT_EQ(directory_content(tables.path()), old_set) << failing << at_rename;
    }
  }

  // A rename that fails after one file was replaced, and the old file cannot be put back: the
  // message says the set is mixed and where the old file is.
  {
    int calls = 0;
    FileSetSteps steps = real;
    steps.replace = [&](const std::string& from, const std::string& to) {
      ++calls;
      // The first rename puts the new tree in place, the second fails on the next table, and the
      // third, meant to bring the old tree back, fails as well. Any later call works.
      return calls == 2 || calls == 3 ? std::string("Input/output error") : real.replace(from, to);
    };
    std::ostringstream out, err;
    EXPECT_EQ(build_table_set(source.path(), tables.path(), out, err, steps), 1);
    const std::string tree = table_path(tables.path(), "arbredec.tab");
    EXPECT_NE(err.str().find(tree + ": cannot be given its old content back (Input/output error); the old file is kept as " + tree + ".old-"),
              std::string::npos) << err.str();
    EXPECT_NE(err.str().find("the set is mixed: the new " + tree + " beside old files; run the build again\n"),
              std::string::npos) << err.str();
    EXPECT_EQ(directory_content(tables.path()).size(), 6u);  // the five files and the old tree
  }
  ASSERT_EQ(build(source.path(), tables.path()), 0);
  // A leftover .old- file would count as an extra name in the directory comparisons below.
  for (const auto& entry : std::filesystem::directory_iterator(tables.path()))
    if (entry.path().filename().string().find(".old-") != std::string::npos) std::filesystem::remove(entry.path());

  // A grouper that has the old tree open keeps reading the old bytes while the set is rebuilt.
  // Windows refuses to rename over a file that a program has open: the build then fails and
  // keeps the old set.
  const std::string tree_before = test::read_file(tables.file("arbredec.tab"));
  const auto second_set = directory_content(tables.path());
  ReadOnlyFile open_tree;
  ASSERT_TRUE(open_tree.open(tables.file("arbredec.tab")));
  test::write_file(source.file("arbredec.txt"), std::string(tree_text));
  std::string errors;
#ifdef _WIN32
  EXPECT_EQ(build(source.path(), tables.path(), &errors), 1);
  EXPECT_EQ(errors, table_path(tables.path(), "arbredec.tab") +
                        ": cannot be replaced (Permission denied)\nnothing replaced: the old files are kept\n");
  // The kept old tree, removed while the file is open elsewhere, keeps its name until it is closed.
  for (const auto& [name, bytes] : directory_content(tables.path())) {
    if (second_set.count(name) != 0) {
      EXPECT_EQ(bytes, second_set.at(name)) << name;
    } else {
      EXPECT_NE(name.find("arbredec.tab.old-"), std::string::npos) << name;
    }
  }
  open_tree.close();
#endif
  // On Windows this build runs after the file was closed; elsewhere it is the one that renames
  // over a file still open.
  ASSERT_EQ(build(source.path(), tables.path(), &errors), 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_NE(test::read_file(tables.file("arbredec.tab")), tree_before);
  EXPECT_EQ(directory_content(tables.path()), old_set);  // the first set again, nothing else
  // Where the file is still open, its bytes must be those from before the build. Writing into the
  // table in place could change them, while a rename only gives the name to another file.
  if (open_tree.is_open()) {
    EXPECT_EQ(std::string(open_tree.bytes().begin(), open_tree.bytes().end()), tree_before);
  }
}

// Runs the real program, so the exit statuses are what a shell would see: 2 for an incomplete
// command line, 1 for a job that failed and 0 for success.
TEST(TableSetTool, CommandLine) {
  const std::string tool = TALVEN_BINARY_DIR "/tools/talven-tables/talven-tables";
  test::TempDir source, work;
  write_sources(source);
  const std::string tables = work.file("tables"), text = work.file("text"), again = work.file("again");
  EXPECT_EQ(test::run_program(tool, {}), 2);
  EXPECT_EQ(test::run_program(tool, {"check"}), 2);
  EXPECT_EQ(test::run_program(tool, {"build", source.path(), tables}), 0);
  EXPECT_EQ(test::run_program(tool, {"check", tables}), 0);
  // Tables dumped to text and built again must give the same bytes, which shows that the text form
  // loses nothing the tables hold.
  EXPECT_EQ(test::run_program(tool, {"dump", tables, text}), 0);
  EXPECT_EQ(test::run_program(tool, {"build", text, again}), 0);
  for (std::string_view name : {"arbredec.tab", "diag10cr.tab", "actecara.tab", "codegeog.tab"}) {
    const std::string built = test::read_file(tables + "/" + std::string(name));
    EXPECT_FALSE(built.empty()) << name;
    EXPECT_EQ(test::read_file(again + "/" + std::string(name)), built) << name;
  }
  // A mistake anywhere: nothing is written.
  test::write_file(source.file("actecara.txt"), "version \"11\"\nprocedure A001\n");
  // The procedure line names no record, while the other sources are still good. Not even the
  // output directory may be created.
  EXPECT_EQ(test::run_program(tool, {"build", source.path(), work.file("none")}), 1);
  EXPECT_FALSE(test::file_exists(work.file("none")));
  std::filesystem::remove(source.file("arbredec.txt"));
  EXPECT_EQ(test::run_program(tool, {"build", source.path(), work.file("none")}), 1);
  EXPECT_EQ(test::run_program(tool, {"dump", work.file("missing"), work.file("none")}), 1);
}

// Goes from text to tables, back to text and to tables again. The dumped text may be worded
// differently from the demo source, so the two builds are compared and not the texts.
TEST(TableSetTool, DemoSetRoundTrip) {
  const std::string demo = TALVEN_SOURCE_DIR "/data/demo-tables";
  if (!std::filesystem::is_directory(demo)) GTEST_SKIP() << "no demo table set yet";
  test::TempDir work;
  std::string errors;
  ASSERT_EQ(build(demo, work.file("built"), &errors), 0) << errors;
  std::ostringstream out, err;
  ASSERT_EQ(dump_table_set(work.file("built"), work.file("text"), out, err), 0) << err.str();
  ASSERT_EQ(build(work.file("text"), work.file("again"), &errors), 0) << errors;
  for (const TableKindInfo& kind : table_kinds()) {
    const std::string name(kind.binary_name);
    EXPECT_EQ(test::read_file(work.file("again/" + name)), test::read_file(work.file("built/" + name))) << name;
  }
  EXPECT_EQ(check_output(work.file("built"), 0).find("do not hold"), std::string::npos);
}

}  // namespace
}  // namespace talven::tables_tool
