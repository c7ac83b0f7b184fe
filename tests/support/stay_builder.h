#pragma once
// Test stays, built one way for every test and for the fuzz seeds. A RUM is described by its
// fields (RumFields, whose defaults make a clean one-RUM stay of 4 days with DP A01) and written
// either as an input line of format 2000 or 97, or as the RumRecord its conversion gives. A whole
// stay is filled into a workspace (StayBuilder), its codes laid out as the workspace fill lays
// them out and their table information taken from a small dictionary instead of the tables.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "stay/rum_record.h"
#include "stay/stay_workspace.h"

namespace talven::test {

// The fields of one RUM (in the order designated initializers name them).
struct RumFields {
  std::string finess = "123456789";
  std::string rss = "0000001";
  std::string birth = "01011970";
  std::string unit = "0001";
  std::string entry = "01032020";
  std::string exit = "05032020";
  char entry_mode = '8';
  char provenance = ' ';
  char exit_mode = '8';
  char destination = ' ';
  char sex = '1';
  std::string postcode = "75012";
  std::string weight = "    ";
  std::string seances = "00";
  std::string dp = "A01";
  std::string dr = {};  // format 2000 only
  std::string score = "000";
  char x_flag = ' ';  // format 97 only
  std::vector<std::string> das = {};
  std::vector<std::string> ignored = {};  // format 2000 only: the entries after the DAS, not read
  std::vector<std::string> procedures = {};
};

// The RUM's line of tag A05 (format 2000) or A04 (format 97), its counts those of its codes.
std::string a05_line(const RumFields& rum);
std::string a04_line(const RumFields& rum);
// A B line: the clinic's 9 characters of grouping, "B05" or "B04", then the A line.
std::string b_line(std::string_view clinic, const std::string& a_line);

// The A04 lines of consecutive RUM that chain: RUM r enters on 1 + 2r March 2020 and leaves two
// days later, each leaving with mode 6 to destination 1 on the day the next one enters with mode
// 6 from provenance 1.
std::vector<std::string> chained(std::vector<RumFields> rums);

// The RumRecord of the RUM, as the conversion of its line gives it, with `version` in its
// version field.
RumRecord rum_record(const RumFields& rum, std::string_view version = "A05");

// Table information of a diagnosis: `bytes` are its attribute bytes (the width is 8, or more
// when more bytes are given).
DiagnosisInfo diagnosis_info(std::vector<uint8_t> bytes, uint16_t exclusion_column = 0,
                             uint16_t exclusion_row = 0);
// Table information of a procedure (width 20); `classifying` sets bit 0x80 of byte 0.
ProcedureInfo procedure_info(std::vector<uint8_t> bytes, bool classifying = false);

// A stay in a workspace: its RUM records, the DP and DR in their record fields, the DAS and
// procedures of each RUM, and the table information of every code.
class StayBuilder {
 public:
  // Starts a new RUM, from the record of `fields` (version "A04") or from `record`.
  StayBuilder& rum(const RumFields& fields = {});
  StayBuilder& rum(std::string_view unit);
  StayBuilder& rum(const RumRecord& record);
  // Makes RUM `r` (an earlier one) the RUM that the calls below change.
  StayBuilder& at(std::size_t r);

  // Fields of the current RUM.
  StayBuilder& dates(std::string_view entry, std::string_view exit);
  StayBuilder& set(RumField field, std::string_view text);
  StayBuilder& dp(std::string_view code);
  StayBuilder& dr(std::string_view code);
  // A DAS or a procedure of the current RUM; its count field becomes the number of them.
  StayBuilder& das(std::string_view code);
  StayBuilder& procedure(std::string_view code);

  // Table information of every slot holding `code`.
  StayBuilder& info(std::string_view code, DiagnosisInfo info);
  StayBuilder& info(std::string_view code, ProcedureInfo info);
  // Table information of every other code that is not blank; a blank code, and any code when
  // none is given, reads as unknown to the tables (every attribute byte 0).
  StayBuilder& other_codes(DiagnosisInfo diagnosis, ProcedureInfo procedure);

  std::size_t rum_count() const { return rums_.size(); }
  RumRecord& record(std::size_t r) { return rums_[r].record; }
  const RumRecord& record(std::size_t r) const { return rums_[r].record; }

  // Fills rum_count, the records, the code arrays, the start indexes, the info arrays, and gives
  // the lists storage for the totals with counts 0. Ages and errors are left to the test.
  void fill(StayWorkspace& workspace) const;

 private:
  struct Rum {
    RumRecord record;
    std::vector<std::string> das;
    std::vector<std::string> procedures;
  };
  Rum& current();

  std::vector<Rum> rums_;
  std::size_t current_ = 0;
  std::map<std::string, DiagnosisInfo> diagnoses_;
  std::map<std::string, ProcedureInfo> procedures_;
  DiagnosisInfo other_diagnoses_ = diagnosis_info({});
  ProcedureInfo other_procedures_ = procedure_info({});
};

// A code padded with spaces to its width.
DiagnosisCode diagnosis_code(std::string_view code);
ProcedureCode procedure_code(std::string_view code);

// The codes named by the first `count` entries of a list, as trimmed text ("" for a blank code).
std::vector<std::string> diagnosis_list_codes(const StayWorkspace& workspace);
std::vector<std::string> procedure_list_codes(const StayWorkspace& workspace);

}  // namespace talven::test
