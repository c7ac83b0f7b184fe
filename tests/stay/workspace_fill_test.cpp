#include "stay/workspace_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_files.h"
#include "tables/table_writer.h"

namespace talven {
namespace {

// Diagnosis table: K35 (three blanks after it) is listed with attribute record 1, whose halves
// differ in byte 0 (1 for a sex other than '2', 2 for sex '2'); every other code takes record 0.
// Procedure table: B012 (index number 1012) names attribute record 1, with byte 16 set.
constexpr uint8_t attribute_size = 6;
constexpr uint8_t procedure_record_length = 17;

std::vector<uint8_t> diagnosis_table() {
  TableBlock index{7, {}, {}, {}};
  const uint16_t k35 = 10 * 100 + 35;
  for (uint16_t k = 0; k < 2600; ++k) append_be16(index.bytes, k >= k35 ? 1 : 0);
  append_be16(index.bytes, 0);  // subcode key: three blanks
  append_be16(index.bytes, 1);  // attribute record
  index.bytes.push_back(0);
  append_be16(index.bytes, 7);  // exclusion column
  append_be16(index.bytes, 3);  // exclusion row

  TableBlock attributes{2 * attribute_size, std::vector<uint8_t>(4 * attribute_size, 0), {}, {}};
  attributes.bytes[2 * attribute_size] = 1;
  attributes.bytes[3 * attribute_size] = 2;
  TableBlock carried{1, {0}, {}, {}};
  TableBlock matrix{1, {0}, {}, {}};
  return build_table_file(make_table_image({'1', '1'}, {index, attributes, carried, matrix}));
}

std::vector<uint8_t> procedure_table() {
  TableBlock index{2, std::vector<uint8_t>(2 * 1100, 0), {}, {}};
  index.bytes[2 * 1012 + 1] = 1;
  TableBlock records{
      procedure_record_length, std::vector<uint8_t>(2 * procedure_record_length, 0), {}, {}};
  records.bytes[procedure_record_length + 16] = 1;
  return build_table_file(make_table_image({'1', '1'}, {index, records}));
}

class WorkspaceFill : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_file(dir_.file("diag10cr.tab"), diagnosis_table());
    test::write_file(dir_.file("actecara.tab"), procedure_table());
    const std::string prefix = dir_.path() + "/";
    ASSERT_EQ(open_table(tables_.diagnoses, prefix, "diag10cr.tab", 4), 0);
    ASSERT_EQ(open_table(tables_.procedures, prefix, "actecara.tab", 2), 0);
  }

  // An A05 line of blanks carrying sex, counts, DP and DR (6 characters each, in their
  // 8-character fields), then its DAS (6 characters in 8) and procedure codes.
  static std::string rum(char sex, std::string_view dp, std::string_view dr,
                         const std::vector<std::string>& das,
                         const std::vector<std::string>& procedures) {
    std::string line(119, ' ');
    line.replace(0, 12, "123456789A05");
    line[43] = sex;
    line.replace(79, 2, two_digits(das.size()));
    line.replace(81, 2, "00");
    line.replace(83, 2, two_digits(procedures.size()));
    line.replace(85, dp.size(), dp);
    line.replace(93, dr.size(), dr);
    for (const std::string& code : das) line += code + std::string(8 - code.size(), ' ');
    for (const std::string& code : procedures) line += code;
    return line;
  }

  // A stay line with its text and layout, as the fill reads them.
  static StayLine line_of(std::string_view text, const RumLayout& layout) {
    StayLine line;
    line.text = text;
    line.layout = layout;
    return line;
  }

  FillStatus load(const std::vector<StayLine>& stay) {
    workspace_.rum_count = static_cast<int16_t>(stay.size());
    reset_errors(workspace_.errors, static_cast<int>(stay.size()));
    return load_stay(workspace_, stay, tables_);
  }

  FillStatus load(const std::vector<std::string>& lines) {
    std::vector<StayLine> stay;
    for (const std::string& line : lines) stay.push_back(line_of(line, read_rum_layout(line)));
    return load(stay);
  }

  static std::string two_digits(std::size_t n) {
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
  }

  std::vector<std::string> diagnosis_codes() const {
    std::vector<std::string> codes;
    for (const auto& code : workspace_.diagnosis_codes) codes.emplace_back(code.data(), 6);
    return codes;
  }

  std::vector<std::string> procedure_codes() const {
    std::vector<std::string> codes;
    for (const auto& code : workspace_.procedure_codes) codes.emplace_back(code.data(), 4);
    return codes;
  }

  test::TempDir dir_;
  GroupingTables tables_;
  StayWorkspace workspace_;
};

using Codes = std::vector<std::string>;
using Starts = std::vector<int16_t>;

Starts starts(const std::array<int16_t, max_rums + 1>& array, int count) {
  return Starts(array.begin(), array.begin() + count + 1);
}

TEST_F(WorkspaceFill, CodesAreSpreadOverFlatArraysWithStartIndexes) {
  const std::vector<std::string> stay = {
      rum('2', "K35   ", "      ", {"A01   "}, {}),
      rum('1', "K35   ", "Z00   ", {}, {"B012", "C100"}),
      rum('1', "X01   ", "K35   ", {"K35   ", "B20   "}, {"B012"}),
  };
  ASSERT_EQ(load(stay), FillStatus::done);
  EXPECT_TRUE(workspace_.stay_loaded);

  EXPECT_EQ(starts(workspace_.diagnosis_start, 3), (Starts{0, 3, 5, 9}));
  EXPECT_EQ(diagnosis_codes(), (Codes{"K35   ", "      ", "A01   ", "K35   ", "Z00   ", "X01   ",
                                      "K35   ", "K35   ", "B20   "}));
  EXPECT_EQ(starts(workspace_.procedure_start, 3), (Starts{0, 0, 2, 3}));
  EXPECT_EQ(workspace_.procedure_total, 3);
  EXPECT_EQ(procedure_codes(), (Codes{"B012", "C100", "B012"}));
  ConvertedRum converted;
  ASSERT_EQ(convert_rum_line(stay[1], converted), ConversionStatus::converted);
  EXPECT_EQ(std::string(workspace_.rums[1].text.data(), rum_record_size),
            converted.substr(0, rum_record_size));

  // Every K35 slot takes the sex-'2' half, the first RUM's sex, whatever later RUM say.
  ASSERT_EQ(workspace_.diagnosis_info.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    const DiagnosisInfo& info = workspace_.diagnosis_info[i];
    EXPECT_EQ(info.width, attribute_size) << i;
    const bool k35 = diagnosis_codes()[i] == "K35   ";
    EXPECT_EQ(info.attribute(0), k35 ? 2 : 0) << i;
    EXPECT_EQ(info.exclusion_row, k35 ? 3 : 0) << i;
  }
  ASSERT_EQ(workspace_.procedure_info.size(), 3u);
  EXPECT_EQ(workspace_.procedure_info[0].attribute(16), 1);
  EXPECT_EQ(workspace_.procedure_info[1].attribute(16), 0);
  EXPECT_EQ(workspace_.procedure_info[2].attribute(16), 1);
}

TEST_F(WorkspaceFill, AStayWithoutProceduresHasNoProcedureArrays) {
  ASSERT_EQ(load(std::vector<std::string>{rum('1', "K35   ", "      ", {}, {}),
                                          rum('2', "K35   ", "", {}, {})}),
            FillStatus::done);
  EXPECT_EQ(workspace_.procedure_total, 0);
  EXPECT_TRUE(workspace_.procedure_codes.empty());
  EXPECT_TRUE(workspace_.procedure_info.empty());
  EXPECT_EQ(starts(workspace_.procedure_start, 2), (Starts{0, 0, 0}));
  // A RUM without DAS owns its DP and DR slots; the blank DR is looked up too.
  EXPECT_EQ(starts(workspace_.diagnosis_start, 2), (Starts{0, 2, 4}));
  ASSERT_EQ(workspace_.diagnosis_info.size(), 4u);
  EXPECT_EQ(workspace_.diagnosis_info[1].width, attribute_size);
  EXPECT_EQ(workspace_.diagnosis_info[2].attribute(0), 1);  // sex '1' of the first RUM
}

TEST_F(WorkspaceFill, ReleaseEmptiesEveryArrayAndTheNextStayReusesTheStorage) {
  std::vector<std::string> many_das(15, "A01   ");
  std::vector<std::string> many_procedures(20, "B012");
  ASSERT_EQ(load(std::vector<std::string>{rum('1', "K35   ", "", many_das, many_procedures)}),
            FillStatus::done);
  workspace_.diagnosis_list.entries.assign(17, 0);
  workspace_.diagnosis_list.count = 17;
  const std::size_t capacity = workspace_.diagnosis_codes.capacity();

  release_stay_arrays(workspace_);
  release_stay_arrays(workspace_);
  EXPECT_TRUE(workspace_.diagnosis_codes.empty());
  EXPECT_TRUE(workspace_.diagnosis_info.empty());
  EXPECT_TRUE(workspace_.procedure_codes.empty());
  EXPECT_TRUE(workspace_.procedure_info.empty());
  EXPECT_TRUE(workspace_.diagnosis_list.entries.empty());
  EXPECT_EQ(workspace_.diagnosis_list.count, 0);
  EXPECT_TRUE(workspace_.procedure_list.entries.empty());
  EXPECT_FALSE(workspace_.stay_loaded);

  ASSERT_EQ(load(std::vector<std::string>{rum('1', "K35   ", "", {}, {})}), FillStatus::done);
  EXPECT_EQ(workspace_.diagnosis_codes.size(), 2u);
  EXPECT_EQ(workspace_.diagnosis_codes.capacity(), capacity);
  EXPECT_TRUE(workspace_.procedure_codes.empty());
}

TEST_F(WorkspaceFill, EveryVersionFillsTheWorkspaceAsItsConversionReads) {
  // A04: sex at 43, counts at 85 and 87, DP at 89, codes from 101; the versions without the
  // prefix zone have the same fields 16 characters earlier.
  std::string a04(101, ' ');
  a04.replace(0, 12, "123456789A04");
  a04[43] = '2';
  a04.replace(85, 10, "0201K35  +");
  a04 += "A01+++B20   C100";
  std::string a05 = rum('1', "K35+++", "Z00", {"A01+++", "B20"}, {"B012", "C100"});
  a05.replace(81, 2, "01");  // one ignored entry between the DAS and the procedures
  a05.insert(119 + 16, "IGNORED!");
  auto without_prefix = [](std::string line, std::string_view version) {
    line.erase(19, 16);
    line.replace(9, 3, version);
    return line;
  };
  const std::vector<std::string> stay = {a04, without_prefix(a04, "004"), a05,
                                         without_prefix(a05, "005")};
  for (const std::string& line : stay) {
    ASSERT_EQ(expected_rum_length(line), static_cast<long>(line.size()));
  }
  ASSERT_EQ(load(stay), FillStatus::done);

  const Codes codes = diagnosis_codes();
  const Codes procedures = procedure_codes();
  for (int r = 0; r < 4; ++r) {
    ConvertedRum converted;
    ASSERT_EQ(convert_rum_line(stay[r], converted), ConversionStatus::converted);
    const RumRecord& record = workspace_.rums[r];
    EXPECT_EQ(std::string(record.text.data(), rum_record_size),
              converted.substr(0, rum_record_size))
        << r;
    const int ds = workspace_.diagnosis_start[r];
    EXPECT_EQ(codes[ds], record.main_diagnosis()) << r;
    EXPECT_EQ(codes[ds + 1], record.related_diagnosis()) << r;
    EXPECT_EQ(codes[ds + 2] + codes[ds + 3], converted.substr(rum_record_size, 12)) << r;
    std::string own;
    for (int j = workspace_.procedure_start[r]; j < workspace_.procedure_start[r + 1]; ++j) {
      own += procedures[j];
    }
    EXPECT_EQ(own, converted.substr(rum_record_size + 12)) << r;
  }
  // Format 97 keeps its codes as written; format 2000 drops the trailing '+' of a full code.
  EXPECT_EQ(workspace_.rums[0].main_diagnosis(), "K35  +");
  EXPECT_EQ(codes[2], "A01+++");
  EXPECT_EQ(workspace_.rums[2].main_diagnosis(), "K35   ");
  EXPECT_EQ(codes[workspace_.diagnosis_start[2] + 2], "A01   ");
  EXPECT_EQ(starts(workspace_.diagnosis_start, 4), (Starts{0, 4, 8, 12, 16}));
  EXPECT_EQ(procedures, (Codes{"C100", "C100", "B012", "C100", "B012", "C100"}));
}

TEST_F(WorkspaceFill, ALineShorterThanItsCountsReadsBlanks) {
  // The pipeline hands over only lines of the length their counts call for; the fill still reads
  // nothing outside a shorter one.
  const std::string full = rum('1', "K35   ", "", {"A01   "}, {"B012"});
  const std::string truncated = full.substr(0, 119 + 3);
  ASSERT_EQ(load(std::vector<StayLine>{line_of(truncated, read_rum_layout(full))}),
            FillStatus::done);
  EXPECT_EQ(diagnosis_codes(), (Codes{"K35   ", "      ", "A01   "}));
  EXPECT_EQ(procedure_codes(), (Codes{"    "}));
  // A negative count (never converted by the pipeline) holds no entry.
  std::string negative = rum('1', "K35   ", "", {}, {});
  negative.replace(79, 2, "-1");
  ASSERT_EQ(load(std::vector<std::string>{negative}), FillStatus::done);
  EXPECT_EQ(workspace_.diagnosis_codes.size(), 2u);
}

}  // namespace
}  // namespace talven
