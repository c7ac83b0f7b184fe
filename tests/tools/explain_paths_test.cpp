// What talven-explain reports of the grouping of a stay: errors, merge, main RUM, lists and the
// path through the tree, on the small table set of the fixture whose paths are known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explain_fixture.h"
#include "table_fixtures.h"

namespace talven {
namespace {

using test::a04_line;
using test::chained;
using test::ExplainFiles;
using test::Json;
using test::RumFields;

// The JSON explanation of the one stay of `lines`.
Json explain_one(const std::vector<std::string>& lines) {
  ExplainFiles files(lines);
  const test::ToolRun run = test::run_tool({files.input, files.tables, "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<Json> stays = run.stays();
  if (stays.size() != 1)
    throw std::runtime_error("expected one stay, got " + std::to_string(stays.size()));
  return stays[0];
}

std::vector<std::string> texts(const Json& array) {
  std::vector<std::string> out;
  for (const Json& item : array.items()) out.push_back(item.text());
  return out;
}

// "kind code", the RUM or the node, where it was kept, and "*" for the code that decided.
std::vector<std::string> errors_of(const Json& stay) {
  std::vector<std::string> out;
  for (const Json& e : stay["errors"].items()) {
    std::string text = e["kind"].text() + " " + std::to_string(e["code"].number());
    if (!e["rum"].is_null()) text += " RUM " + std::to_string(e["rum"].number());
    if (!e["node"].is_null()) text += " node " + std::to_string(e["node"].number());
    if (e["place"].text() != e["kind"].text()) text += " in " + e["place"].text();
    if (e["decides"].boolean()) text += " *";
    out.push_back(text);
  }
  return out;
}

// "node:result>next" for every node run, then the leaf or the failure.
std::string path_of(const Json& stay) {
  const Json& tree = stay["tree"];
  std::string path;
  for (const Json& n : tree["nodes"].items()) {
    path += std::to_string(n["node"].number()) + ":" + std::to_string(n["result"].number()) + ">" +
            std::to_string(n["next"].number()) + " ";
  }
  if (!tree["leaf"].is_null()) path += "leaf " + std::to_string(tree["leaf"]["node"].number());
  if (!tree["failure"].is_null()) {
    path += "failure " + tree["failure"]["reason"].text() + " at " +
            std::to_string(tree["failure"]["node"].number());
  }
  return path;
}

std::string result_of(const Json& stay) {
  const Json& r = stay["result"];
  return r["cmd"].text() + " " + r["ghm"].text() + " " + r["return_code"].text();
}

TEST(ExplainPaths, WalkedStaysShowTheirPathTheirErrorsAndTheCodeThatDecided) {
  struct Case {
    const char* name;
    RumFields rum;
    std::string path;
    std::string result;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"clean surgical stay", RumFields{.procedures = {"P001"}}, "0:0>1 1:1>5 leaf 5", "06 210 00", {}},
      {"clean medical stay", RumFields{.procedures = {"P002"}}, "0:0>1 1:0>4 leaf 4", "05 150 00", {}},
      {"grouping error of a test 28 node",
       RumFields{.dp = "G01"},
       "0:2>3 3:0>6 leaf 6",
       "05 151 12",
       {"grouping 12 node 3 *"}},
      {"walk failure",
       RumFields{.dp = "F01"},
       "0:1>2 2:9999>10003 failure result_above_p3 at 2",
       "90 910 04",
       {"general 4 node 2 *"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json stay = explain_one({a04_line(c.rum)});
    EXPECT_EQ(stay["outcome"].text(), "grouped");
    EXPECT_EQ(path_of(stay), c.path);
    EXPECT_EQ(result_of(stay), c.result);
    EXPECT_EQ(errors_of(stay), c.errors);
    EXPECT_EQ(stay["main_rum"]["position"].number(), 0);
    // A return code other than "00" makes the RSA take the slots in workspace order.
    EXPECT_EQ(stay["rsa_diagnosis_slots"].is_null(), c.result.ends_with(" 00"));
  }
}

TEST(ExplainPaths, CleanSurgicalStayListsItsCodesAndItsMainRum) {
  const Json stay =
      explain_one({a04_line(RumFields{.das = {"B01", "A01"}, .procedures = {"P001", "P002"}})});
  EXPECT_EQ(texts(stay["diagnosis_list"]),
            (std::vector<std::string>{"A01   ", "      ", "B01   "}));
  EXPECT_EQ(texts(stay["procedure_list"]), (std::vector<std::string>{"P001", "P002"}));
  EXPECT_EQ(stay["main_rum"]["class"].text(), "A");
  EXPECT_EQ(stay["merges"].size(), 0u);
  EXPECT_TRUE(stay["rsa_diagnosis_slots"].is_null());
  const Json& first = stay["tree"]["nodes"][0];
  EXPECT_EQ(first["test"].number(), 0);
  EXPECT_EQ(first["name"].text(), "attribute byte of the DP");
  EXPECT_EQ(first["p3"].number(), 2);
}

TEST(ExplainPaths, BlockedStayListsEveryRumErrorAndMarksTheSmallestBlockingCode) {
  // RUM 0: a DP of the wrong form (41); RUM 1: a sex that is neither 1 nor 2 (17).
  const Json stay = explain_one(chained({RumFields{.dp = "101"}, RumFields{.sex = '3'}}));
  EXPECT_EQ(errors_of(stay), (std::vector<std::string>{"rum 41 RUM 0", "rum 17 RUM 1 *"}));
  EXPECT_EQ(stay["errors"][1]["line"].number(), 2);
  EXPECT_EQ(stay["errors"][1]["label"].text(), "sexe ni 1 ni 2");
  EXPECT_EQ(result_of(stay), "90 900 17");
  EXPECT_TRUE(stay["main_rum"].is_null());
  EXPECT_TRUE(stay["tree"].is_null());
  EXPECT_TRUE(stay["diagnosis_list"].is_null());
  // Not merged, not listed: every slot of both RUM, in line order.
  EXPECT_EQ(texts(stay["rsa_diagnosis_slots"]),
            (std::vector<std::string>{"101   ", "      ", "A01   ", "      "}));
  EXPECT_EQ(stay["rsa"].text().substr(46, 7), "9090017");
}

TEST(ExplainPaths, MergedStayNamesTheMergedRumAndTheRunsMainRum) {
  // RUM 0 and 1 share unit 0001; RUM 1, with the classifying procedure, is the run's main RUM
  // and gives the merged RUM its DP.
  const Json stay = explain_one(chained({RumFields{.dp = "B01"}, RumFields{.dp = "A01", .procedures = {"P001"}},
                                         RumFields{.unit = "0002", .dp = "Z01"}}));
  ASSERT_EQ(stay["merges"].size(), 1u);
  const Json& merge = stay["merges"][0];
  EXPECT_EQ(merge["first_rum"].number(), 0);
  EXPECT_EQ(merge["last_rum"].number(), 1);
  EXPECT_EQ(merge["main_rum"].number(), 1);
  EXPECT_EQ(merge["unit"].text(), "0001");

  const Json& main = stay["main_rum"];
  EXPECT_EQ(main["position"].number(), 0);
  EXPECT_EQ(main["class"].text(), "A");
  ASSERT_EQ(main["candidates"].size(), 2u);
  const Json& merged = main["candidates"][0];
  EXPECT_EQ(merged["first_rum"].number(), 0);
  EXPECT_EQ(merged["last_rum"].number(), 1);
  EXPECT_EQ(merged["length_of_stay"].number(), 4);
  const Json& last = main["candidates"][1];
  EXPECT_EQ(last["first_rum"].number(), 2);
  EXPECT_EQ(last["class"].text(), "D");

  // The first RUM's DP now stands in the main RUM's former slot, an associated diagnosis.
  EXPECT_EQ(texts(stay["diagnosis_list"]),
            (std::vector<std::string>{"A01   ", "      ", "Z01   ", "B01   "}));
  EXPECT_EQ(path_of(stay), "0:0>1 1:1>5 leaf 5");
}

TEST(ExplainPaths, MainRumThatIsNotTheFirstLeadsTheLists) {
  // Two units, no classifying procedure: RUM 1's non-Z DP (class C) beats RUM 0's Z code (D).
  const Json stay = explain_one(chained({RumFields{.dp = "Z01"}, RumFields{.unit = "0002", .dp = "B01"}}));
  EXPECT_EQ(stay["merges"].size(), 0u);
  EXPECT_EQ(stay["main_rum"]["position"].number(), 1);
  EXPECT_EQ(stay["main_rum"]["class"].text(), "C");
  EXPECT_EQ(stay["main_rum"]["candidates"][0]["class"].text(), "D");
  EXPECT_EQ(texts(stay["diagnosis_list"]),
            (std::vector<std::string>{"B01   ", "      ", "Z01   "}));
  EXPECT_EQ(result_of(stay), "05 150 00");
}

TEST(ExplainPaths, ErrorsThatDoNotFitTheirArrayAreShownWhereTheyWent) {
  // One RUM: its DAS count (99, above 15) gives 56, each of its 99 malformed DAS 42, each of its
  // 30 malformed procedures 43: 130 codes. The RUM's code entries hold 98; 20 more go to the
  // general errors; the last 12 are dropped.
  RumFields rum;
  rum.das.assign(99, "!!!!!!");
  rum.procedures.assign(30, "!!!!");
  const Json stay = explain_one({a04_line(rum)});
  const std::vector<std::string> errors = errors_of(stay);
  ASSERT_EQ(errors.size(), 130u);
  EXPECT_EQ(errors[0], "rum 56 RUM 0");
  EXPECT_EQ(errors[1], "rum 42 RUM 0 *");
  EXPECT_EQ(errors[97], "rum 42 RUM 0");
  EXPECT_EQ(errors[98], "rum 42 RUM 0 in general");
  EXPECT_EQ(errors[117], "rum 43 RUM 0 in general");
  EXPECT_EQ(errors[118], "rum 43 RUM 0 in dropped");
  EXPECT_EQ(errors[129], "rum 43 RUM 0 in dropped");
  EXPECT_EQ(result_of(stay), "90 900 42");
}

TEST(ExplainPaths, TheReturnCodeInTheResultDecidesWhenTheWalksOwnErrorIsDropped) {
  // Test 28 nodes that record code 0 fill grouping_errors and general_errors; the walk's own
  // code is then dropped and grouping gives back 0, while the result holds that code.
  std::vector<test::NodeRecord> looping(40, test::test_node(28, 0, 0, 1, 0));
  std::vector<test::NodeRecord> chain;
  for (int i = 0; i < 30; ++i) chain.push_back(test::test_node(28, 0, 0, 0, i + 1));
  chain.push_back(test::leaf(5, 24, 59));
  const std::string stay_line = a04_line(RumFields{.das = {"B01", "A01", "Z01"}});

  ExplainFiles files({stay_line});
  test::write_file(files.tables + "/arbredec.tab", test::tree_table(looping));
  test::ToolRun run = test::run_tool({files.input, files.tables, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  Json stay = run.stays().at(0);
  EXPECT_EQ(stay["outcome"].text(), "grouped");
  EXPECT_EQ(result_of(stay), "90 910 04");
  for (const std::string& error : errors_of(stay)) EXPECT_EQ(error.find('*'), std::string::npos);
  EXPECT_EQ(texts(stay["diagnosis_list"]),
            (std::vector<std::string>{"A01   ", "      ", "B01   ", "Z01   "}));
  // The record takes the first four slots in workspace order: the repeated A01, not Z01.
  EXPECT_EQ(texts(stay["rsa_diagnosis_slots"]),
            (std::vector<std::string>{"A01   ", "      ", "B01   ", "A01   "}));
  EXPECT_EQ(stay["rsa"].text().substr(105), "A01         0200B01   A01   ");

  test::write_file(files.tables + "/arbredec.tab", test::tree_table(chain));
  run = test::run_tool({files.input, files.tables, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  stay = run.stays().at(0);
  EXPECT_EQ(stay["outcome"].text(), "c05");
  EXPECT_EQ(result_of(stay), "05 024 59");
  EXPECT_TRUE(stay["rsa"].is_null());
}

TEST(ExplainPaths, TextOutputOfAStayInError) {
  ExplainFiles files(chained({RumFields{.dp = "101"}, RumFields{.sex = '3'}}));
  const test::ToolRun run = test::run_tool({files.input, files.tables});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "RSS 0000001, lignes 1-2 : group\303\251 en erreur : CMD 90, GHM 900, code retour 17\n"
            "  ligne 1 : \"A04\", 101 caract\303\250res, format 97\n"
            "  ligne 2 : \"A04\", 101 caract\303\250res, format 97\n"
            "  erreurs, dans l'ordre o\303\271 elles sont pos\303\251es :\n"
            "    rum 41, RUM 0 (ligne 1) : DP \"101   \" : DP : caract\303\250re invalide\n"
            "    rum 17, RUM 1 (ligne 2) : sexe \"3\" : sexe ni 1 ni 2  <- code retour\n"
            "  RUM principal : non choisi (le s\303\251jour s'est arr\303\252t\303\251 avant le choix "
            "de l'unit\303\251 principale)\n"
            "  DiagnosisList, ProcedureList : non construites\n"
            "  le RSA prend les codes dans l'ordre du s\303\251jour (code retour non 00) : diagnostics "
            "101, (vide), A01, (vide) ; actes aucun\n"
            "  arbre : non parcouru\n"
            "  r\303\251sultat : CMD 90, GHM 900, code retour 17 (code retour 17 : le plus petit code "
            "bloquant (1 \303\240 59) des erreurs des RUM, ici sur le RUM 1)\n"
            "  RSA : 0000001123456789205XXXXXXXXXXA04056         11909001702050   18 0320208  "
            "0000004   75999    00000        101         0200A01         \n\n");
}

}  // namespace
}  // namespace talven
