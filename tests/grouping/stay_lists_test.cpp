/*
 * Checks how the diagnosis and procedure slots of a stay are reduced to lists without repeats.
 * Each test describes its RUM with a StayBuilder, lets fill lay them out in a StayWorkspace, then
 * runs a list builder on that workspace and compares the codes or slot indexes left in it. The
 * diagnosis list depends on the main RUM passed in: its DP and DR lead, the DP of the other RUM
 * follow, then the remaining diagnoses in slot order. The procedure list needs no main RUM and
 * simply follows the slots.
 */
#include "grouping/stay_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grouping/main_unit.h"
#include "support/stay_builder.h"

namespace talven {
namespace {

using test::StayBuilder;
using Codes = std::vector<std::string>;

// Returns code text, so a case using it cannot tell which of two equal slots was listed;
// EntriesAreSlotIndexes covers that.
Codes diagnosis_list_of(const StayBuilder& builder, int main_rum) {
  StayWorkspace w;
  builder.fill(w);
  build_diagnosis_list(w, main_rum);
  return test::diagnosis_list_codes(w);
}

TEST(BuildDiagnosisList, ListsEachConsideredDiagnosisOnce) {
  struct Case {
    const char* name;
    StayBuilder stay;
    int main_rum;
    Codes expected;
  };
  std::vector<Case> cases;
  cases.push_back({"a DAS equal to the DP is dropped, the blank DR stays at entry 1",
                   StayBuilder().rum().dp("A01").das("B01").das("A01").das("C01"), 0,
                   {"A01", "", "B01", "C01"}});
  cases.push_back({"a DAS equal to the main DR is dropped, a blank DAS too",
                   StayBuilder().rum().dp("A01").dr("D01").das("D01").das("").das("E01"), 0,
                   {"A01", "D01", "E01"}});
  // The blank at entry 1 is the place of the main DR; the two blank DAS add no further blank.
  cases.push_back({"a blank main DR does not let a blank DAS in",
                   StayBuilder().rum().dp("A01").das("").das("").das("E01"), 0,
                   {"A01", "", "E01"}});
  // T01 and Z01 bound the dropped letters on both sides, and v01 shows that the letter is compared
  // as written.
  cases.push_back({"U to Y are dropped among the DAS, a lower-case v is not",
                   StayBuilder().rum().dp("A01").das("U01").das("V01").das("W01").das("X01")
                       .das("Y01").das("Z01").das("v01").das("T01"),
                   0, {"A01", "", "Z01", "v01", "T01"}});
  // D01 belongs to the third RUM yet precedes B01 of the first, because the DP are taken before
  // the DAS.
  cases.push_back({"the DP of the other RUM come before any DAS and are not repeated",
                   StayBuilder().rum().dp("A01").das("B01").rum().dp("A01").das("C01")
                       .rum().dp("D01").rum().dp("D01"),
                   0, {"A01", "", "D01", "B01", "C01"}});
  // The letter rule spares a DP: V01 stays, while V02 goes because it is a DAS.
  cases.push_back({"another RUM's DP is listed even when it is a V code",
                   StayBuilder().rum().dp("A01").rum().dp("V01").das("V02"), 0,
                   {"A01", "", "V01"}});
  // W01 and the last B01 are DR outside the main RUM, so they are filtered like DAS: W01 by its
  // letter, B01 as a repeat of RUM 0's DAS.
  cases.push_back({"the DR of another RUM counts as a DAS of that RUM",
                   StayBuilder().rum().dp("A01").das("B01").rum().dp("C01").dr("E01").das("F01")
                       .rum().dp("G01").dr("W01").rum().dp("H01").dr("B01"),
                   0, {"A01", "", "C01", "G01", "H01", "B01", "E01", "F01"}});
  // B01 enters through RUM 0's DR slot, ahead of C01, so the main RUM's own DAS B01 is a repeat
  // and adds nothing.
  cases.push_back({"the main RUM's DP and DR come first when it is not RUM 0",
                   StayBuilder().rum().dp("A01").dr("B01").das("C01").rum().dp("D01").dr("E01")
                       .das("B01").das("F01"),
                   1, {"D01", "E01", "A01", "B01", "C01", "F01"}});
  cases.push_back({"RUM 0's DP equal to the main DR is not listed again",
                   StayBuilder().rum().dp("A01").das("C01").rum().dp("D01").dr("A01"), 1,
                   {"D01", "A01", "C01"}});
  for (const auto& c : cases) EXPECT_EQ(diagnosis_list_of(c.stay, c.main_rum), c.expected) << c.name;
}

// With RUM 1 as main, slots 3 and 4 lead and slot 0 is the other DP. B01 is listed from slot 2,
// its first place, so slot 5 is left out although it lies in the main RUM.
TEST(BuildDiagnosisList, EntriesAreSlotIndexes) {
  StayBuilder builder;
  builder.rum().dp("A01").das("B01").rum().dp("D01").dr("E01").das("B01").das("F01");
  StayWorkspace w;
  builder.fill(w);
  build_diagnosis_list(w, 1);
  // Slots: 0 A01, 1 blank, 2 B01 | 3 D01, 4 E01, 5 B01, 6 F01.
  const std::vector<int16_t> expected = {3, 4, 0, 2, 6};
  EXPECT_EQ(std::vector<int16_t>(w.diagnosis_list.entries.begin(),
                                 w.diagnosis_list.entries.begin() + w.diagnosis_list.count),
            expected);
}

// Only the second RUM holds a classifying procedure, and its I10 and E11 head the merged RUM. K35
// and V01 become DAS there, which is why V01 now falls to the letter rule.
TEST(BuildDiagnosisList, FormerDpAndDrOfAMergedRumAreAssociatedDiagnoses) {
  StayBuilder builder;
  builder.info("P001", test::procedure_info({}, true));
  builder.rum("0010").dp("K35").dr("V01").das("B01");
  builder.rum("0010").dp("I10").dr("E11").procedure("P001");
  StayWorkspace w;
  builder.fill(w);
  // The merge has to precede the choice of the main RUM, so that both the choice and rum_count
  // refer to the merged RUM.
  merge_same_unit_runs(w);
  build_diagnosis_list(w, choose_main_rum(w, 0, w.rum_count - 1));
  // The merged RUM's slots: I10, E11, B01, K35, V01 (the first RUM's DP and DR, moved).
  EXPECT_EQ(test::diagnosis_list_codes(w), (Codes{"I10", "E11", "B01", "K35"}));
}

// Slots run on across RUM, and the blank one is counted too: C100 is slot 2, the empty second RUM
// adds none, and b012 is slot 6. Codes differing in case are distinct.
TEST(BuildProcedureList, ListsEachProcedureCodeOnceAtItsFirstSlot) {
  StayBuilder builder;
  builder.rum().procedure("B012").procedure("    ").procedure("C100");
  builder.rum();
  builder.rum().procedure("C100").procedure("A001").procedure("B012").procedure("b012");
  StayWorkspace w;
  builder.fill(w);
  build_procedure_list(w);
  EXPECT_EQ(test::procedure_list_codes(w), (Codes{"B012", "C100", "A001", "b012"}));
  const std::vector<int16_t> expected = {0, 2, 4, 6};
  EXPECT_EQ(std::vector<int16_t>(w.procedure_list.entries.begin(),
                                 w.procedure_list.entries.begin() + w.procedure_list.count),
            expected);
}

// Stays far longer than usual: 400 diagnoses and 400 procedures over five RUM, of 300 distinct
// codes, the last hundred repeating the first ones. Each code is listed once, at its first slot.
TEST(BuildLists, LongListsLeaveOutRepeatsAsShortOnesDo) {
  StayBuilder builder;
  Codes diagnoses = {"A01", ""};
  Codes procedures;
  for (int n = 0; n < 300; ++n) {
    // Adding 1000 and cutting the first digit keeps leading zeros: n = 7 gives "007".
    const std::string number = std::to_string(1000 + n).substr(1);
    diagnoses.push_back("B" + number);
    procedures.push_back("P" + number);
  }
  for (int r = 0; r < 5; ++r) {
    builder.rum().dp("A01");
    for (int k = 0; k < 80; ++k) {
      // Slot 300 of the run (r = 3, k = 60) starts again at code 0, and the last one (r = 4, k =
      // 79) is code 99.
      const std::size_t n = static_cast<std::size_t>(r * 80 + k) % 300;
      // The offset of 2 skips the DP and the blank DR at the head of the expected list.
      builder.das(diagnoses[n + 2]).procedure(procedures[n]);
    }
  }
  StayWorkspace w;
  builder.fill(w);
  build_diagnosis_list(w, 0);
  build_procedure_list(w);
  EXPECT_EQ(test::diagnosis_list_codes(w), diagnoses);
  EXPECT_EQ(test::procedure_list_codes(w), procedures);
}

TEST(IsDuplicateCode, IgnoresTheCandidatesOwnEntry) {
  const std::vector<DiagnosisCode> codes = {test::diagnosis_code("A01"), test::diagnosis_code("B01"),
                                            test::diagnosis_code("A01"), test::diagnosis_code("A011")};
  IndexList list;
  // Entry 7 lies beyond the four codes, so the search must stop at count and not at the size of
  // the storage.
  list.entries = {0, 1, 7};
  list.count = 2;  // the third entry is not in use
  const std::span<const DiagnosisCode> all(codes);
  EXPECT_FALSE(is_duplicate_code(int16_t{0}, list, all));  // only itself
  EXPECT_TRUE(is_duplicate_code(int16_t{2}, list, all));   // same code at entry 0
  EXPECT_FALSE(is_duplicate_code(int16_t{3}, list, all));  // equal on 4 characters only
}

}  // namespace
}  // namespace talven
