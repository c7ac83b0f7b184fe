#pragma once
// Hand-filled stay workspaces for the grouping tests: RUM records with chosen fields, their
// diagnosis and procedure slots laid out as the workspace fill lays them out, and table
// information taken from a small dictionary of codes instead of the table files.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "stay/rum_record.h"
#include "stay/stay_workspace.h"

namespace talven::test {

// Table information of a diagnosis: `bytes` are its attribute bytes (the width is 8, or more
// when more bytes are given).
DiagnosisInfo diagnosis_info(std::vector<uint8_t> bytes, uint16_t exclusion_column = 0,
                             uint16_t exclusion_row = 0);
// Table information of a procedure (width 20); `classifying` sets bit 0x80 of byte 0.
ProcedureInfo procedure_info(std::vector<uint8_t> bytes, bool classifying = false);

class StayBuilder {
 public:
  // Starts a new RUM: unit "0001" unless given, entry 01032020, exit 05032020, entry and exit
  // mode '8', sex '1', DP "A01", no DR, score "000".
  StayBuilder& rum(std::string_view unit = "0001");
  // Fields of the RUM being built.
  StayBuilder& dates(std::string_view entry, std::string_view exit);
  StayBuilder& set(RumField field, std::string_view text);
  StayBuilder& dp(std::string_view code);
  StayBuilder& dr(std::string_view code);
  StayBuilder& das(std::string_view code);
  StayBuilder& procedure(std::string_view code);

  // Table information of every slot holding `code`; other codes get all-zero information.
  StayBuilder& info(std::string_view code, DiagnosisInfo info);
  StayBuilder& info(std::string_view code, ProcedureInfo info);

  // Fills rum_count, the records, the code arrays, the start indexes, the info arrays, and gives
  // the lists storage for the totals with counts 0. Ages are left to the test.
  void fill(StayWorkspace& workspace) const;

 private:
  struct Rum {
    RumRecord record;
    std::string dp = "A01";
    std::string dr;
    std::vector<std::string> das;
    std::vector<std::string> procedures;
  };
  Rum& current();

  std::vector<Rum> rums_;
  std::map<std::string, DiagnosisInfo> diagnoses_;
  std::map<std::string, ProcedureInfo> procedures_;
};

// A code padded with spaces to its width.
DiagnosisCode diagnosis_code(std::string_view code);
ProcedureCode procedure_code(std::string_view code);

// The codes named by the first `count` entries of a list, as trimmed text ("" for a blank code).
std::vector<std::string> diagnosis_list_codes(const StayWorkspace& workspace);
std::vector<std::string> procedure_list_codes(const StayWorkspace& workspace);

}  // namespace talven::test
