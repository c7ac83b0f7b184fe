// talven-explain in the coder's words: each `rum` error names the fields it judged with their
// values, each node of the path its question with the value the test read and the answer, a
// return code set by the tree the node that set it, a B line the comparison's category.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "explain_fixture.h"
#include "table_fixtures.h"

namespace talven {
namespace {

using test::a04_line;
using test::chained;
using test::Json;
using test::RumFields;

using test::birth_at;
using test::entry_at;
using test::postcode_at;
using test::with;
using test::x_flag_at;

// The one stay of a run's output.
Json only_stay(const test::ToolRun& run) {
  std::vector<Json> stays = run.stays();
  // More than one stay is refused as well as none, so a test cannot read the first of several by
  // mistake. An exception is thrown because the ASSERT macros do not work in a function that
  // returns a value.
  if (stays.size() != 1) throw std::runtime_error("one stay expected: " + run.out);
  return stays[0];
}

TEST(ExplainWords, EveryRumErrorShowsTheFieldsItJudgedWithTheirValues) {
  // One field that an error shows: its name, whose it is ("self", "previous" or "first"), the
  // position of that RUM from 0, and its characters as they stand in the line.
  struct Field {
    std::string field;
    std::string which;
    long rum;
    std::string value;
  };
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int code;
    long rum;
    std::vector<Field> fields;
    std::string text;  // Latin-1
  };
  // Two chained RUM, each beginning on the day the one before ends. The case of code 23 moves only
  // the second entry date, from 03032020 to 04032020, so that this one control is broken.
  const std::vector<std::string> two = chained({RumFields{}, RumFields{}});
  const Case cases[] = {
      {"impossible entry date",
       {with(a04_line(RumFields{}), entry_at, "30022020")},
       21,
       0,
       {{"entry_date", "self", 0, "30022020"}},
       "date d'entr\351e \"30022020\" : date d'entr\351e impossible"},
      {"impossible date of birth",
       {with(a04_line(RumFields{}), birth_at, "32011970")},
       39,
       0,
       {{"birth_date", "self", 0, "32011970"}},
       "date de naissance \"32011970\" : date de naissance impossible"},
      {"sex", {a04_line(RumFields{.sex = '3'})}, 17, 0, {{"sex", "self", 0, "3"}},
       "sexe \"3\" : sexe ni 1 ni 2"},
      {"postcode", {with(a04_line(RumFields{}), postcode_at, "7501A")}, 81, 0,
       {{"postcode", "self", 0, "7501A"}}, "code postal \"7501A\" : code postal : caract\350re invalide"},
      {"x flag", {with(a04_line(RumFields{}), x_flag_at, "Y")}, 79, 0, {{"x_flag", "self", 0, "Y"}},
       "indicateur X \"Y\" : indicateur X invalide"},
      {"procedure of bad form",
       {a04_line(RumFields{.procedures = {"P001", "AB12"}})},
       43,
       0,
       {{"procedure", "self", 0, "AB12"}},
       "acte \"AB12\" : acte : caract\350re invalide"},
      // The second DAS is the one of bad form: the slot is found by the controls' own rule.
      {"second DAS of bad form",
       {a04_line(RumFields{.das = {"B01", "1X2"}})},
       42,
       0,
       {{"das", "self", 0, "1X2   "}},
       "DAS \"1X2   \" : DAS : caract\350re invalide"},
      // Codes that judge two fields show both, the other RUM's with its number.
      {"entry date against the previous exit",
       {two[0], with(two[1], entry_at, "04032020")},
       23,
       1,
       {{"entry_date", "self", 1, "04032020"}, {"exit_date", "previous", 0, "03032020"}},
       "date d'entr\351e \"04032020\", date de sortie du RUM pr\351c\351dent (RUM 0) \"03032020\" : "
       "date d'entr\351e diff\351rente de la date de sortie du RUM pr\351c\351dent"},
      {"sex against the first RUM",
       chained({RumFields{}, RumFields{.sex = '2'}}),
       46,
       1,
       {{"sex", "self", 1, "2"}, {"sex", "first", 0, "1"}},
       "sexe \"2\", sexe du premier RUM (RUM 0) \"1\" : sexe diff\351rent de celui du premier RUM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ExplainFiles files(c.lines);
    const test::ToolRun run = test::run_tool({files.input, files.tables, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json stay = only_stay(run);
    // The error is looked for by its code, so a case may raise other codes too without failing.
    // The pointer leads into `stay`, which has to live as long as it is used.
    const Json* error = nullptr;
    for (const Json& e : stay["errors"].items()) {
      if (e["code"].number() == c.code) error = &e;
    }
    ASSERT_NE(error, nullptr) << run.out;
    EXPECT_EQ((*error)["rum"].number(), c.rum);
    const Json& fields = (*error)["fields"];
    // The count is asserted first, since the loop indexes the JSON list by the positions of the
    // expected one. It also refuses a field too many.
    ASSERT_EQ(fields.size(), c.fields.size()) << run.out;
    for (std::size_t k = 0; k < c.fields.size(); ++k) {
      EXPECT_EQ(fields[k]["field"].text(), c.fields[k].field);
      EXPECT_EQ(fields[k]["which"].text(), c.fields[k].which);
      EXPECT_EQ(fields[k]["rum"].number(), c.fields[k].rum);
      // The values keep their padding: the DAS given as 1X2 comes back as "1X2   ", six characters
      // wide.
      EXPECT_EQ(fields[k]["value"].text(), c.fields[k].value);
    }
    // The sentence has the fields with their values first and the label of the code last. The
    // bytes are compared as Latin-1, an accented letter being one byte, unlike the tool's text
    // output.
    EXPECT_EQ((*error)["text"].text(), c.text);
  }
}

TEST(ExplainWords, AnErrorAboutATableRecordShowsTheCodeAndTheBitsThatDecided) {
  // Q01 and Q999 are in no table: every attribute byte reads 0, the usable bit among them.
  test::ExplainFiles files({a04_line(RumFields{.dp = "Q01", .procedures = {"Q999"}})});
  const test::ToolRun run = test::run_tool({files.input, files.tables, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json stay = only_stay(run);
  const Json& errors = stay["errors"];
  struct Expected {
    long code;
    const char* field;
    const char* value;
    long byte;
  };
  // The errors are expected in this order, the DP's before the procedure's. A byte of -1 marks a
  // code that comes with no table bits, here 40.
  const Expected expected[] = {{67, "dp", "Q01   ", 5}, {40, "dp", "Q01   ", -1},
                               {73, "procedure", "Q999", 16}};
  ASSERT_EQ(errors.size(), std::size(expected)) << run.out;
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(expected[k].code);
    const Json& error = errors[k];
    EXPECT_EQ(error["code"].number(), expected[k].code);
    EXPECT_EQ(error["fields"][0]["field"].text(), expected[k].field);
    EXPECT_EQ(error["fields"][0]["value"].text(), expected[k].value);
    if (expected[k].byte < 0) {
      // Code 40 has a field to show but no attribute byte, so the member must be null, not a byte
      // of value 0.
      EXPECT_TRUE(error["table_bits"].is_null());
      continue;
    }
    EXPECT_EQ(error["table_bits"]["byte"].number(), expected[k].byte);
    EXPECT_EQ(error["table_bits"]["value"].number(), 0);
    // An unknown code is refused by the same bit as a known one that is not usable: its bytes read
    // 0, so the bit is off.
    EXPECT_FALSE(error["table_bits"]["usable"].boolean());
  }
  EXPECT_EQ(errors[0]["text"].text(),
            "DP \"Q01   \" (octet 5 de ses attributs = 0x00 : non utilisable, non refus\351) : DP non "
            "utilisable");
}

// A tree whose path runs through every test: test k stands at node 3k, and both its branches
// (nodes 3k + 1 and 3k + 2, tests 11) lead on to node 3k + 3. The tables: DP D01 (attribute
// bytes all 0 but the usable bit), DAS C01 with the CMA bit (byte 2, 0x01), procedure P001
// classifying (byte 0, 0x80).
struct ChainStep {
  // One step of the path: the test's number, its two parameters and the sentence expected for it.
  // Where a test compares with a character, the parameter is the character itself, as '2' for the
  // sex in test 14.
  int test;
  int p1;
  int p2;
  const char* text;  // the node's sentence, Latin-1, without "noeud N - " and " -> noeud M"
};

// The position in this table fixes the node, not the number of the test: test 13 is row 12 and
// stands at node 36. The order matters where a test changes what later ones see: 23 stops the DR
// from counting, 25 is asked in that state, and 24 must come before 26 and 27, whose sentences say
// that it counts again. Test 28 records its error and the walk goes on.
const ChainStep chain[] = {
    {0, 0, 0, "octet 0 des attributs du DP ? DP D01 : 0 : branche 0"},
    {1, 1, 0, "octet 1 des attributs du DP ? DP D01 : 0 : branche 0"},
    {2, 0, 0x80, "un acte a l'attribut octet 0 masque 0x80 ? acte P001 : oui"},
    {3, 17, 0, "\342ge > 17 ans ? \342ge : 50 ans : oui"},
    {4, 2, 1, "\342ge > 69 ans ou CMA octet 2 masque 0x01 ? \342ge : 50 ans, CMA C01 : oui"},
    {5, 3, 4, "le DP a l'attribut octet 3 masque 0x04 ? DP D01, octet 3 = 0x00 : non"},
    {6, 130, 1, "CMA octet 2 masque 0x01 non exclue par le DP ? CMA C01 : oui"},
    {7, 2, 1, "un diagnostic a l'attribut octet 2 masque 0x01 ? diagnostic C01 : oui"},
    {8, 5, 1,
     "tous les diagnostics connus ont l'attribut octet 5 masque 0x01 ? aucun diagnostic connu "
     "sans l'attribut : oui"},
    {9, 0, 0x80,
     "des actes classants, tous avec l'attribut octet 0 masque 0x80 ? 1 acte(s) classant(s) vu(s) "
     ": oui"},
    {10, 0, 0x80, "deux actes ont l'attribut octet 0 masque 0x80 ? acte(s) P001 : non"},
    {11, 0, 0, "\351tape sans question"},
    {13, 0, 0, "octet 0 des attributs du DP = 0 ? DP D01, octet 0 = 0 : oui"},
    {14, '2', 0, "sexe = '2' ? sexe du s\351jour : '1' : non"},
    {15, 1, 0, "s\351jour plus d'un jour sans s\351ance ? s\351jour plus d'un jour sans s\351ance : oui"},
    {16, 0, 0, "poids > 0 g ? poids du premier RUM : 0 : non"},
    {17, 'X', 0, "indicateur X = 'X' ? indicateur X du premier RUM : blanc : non"},
    {18, 2, 1, "deux diagnostics ont l'attribut octet 2 masque 0x01 ? diagnostic(s) C01 : non"},
    {19, 8, 0, "mode de sortie du dernier RUM = 8 ? mode de sortie du dernier RUM : 8 : oui"},
    {20, 0, 0, "saut de 0"},
    {21, 0, 0, "score RUM le plus \351lev\351 > 0 ? score : 0 (nul : non) : non"},
    {22, 0, 5, "dur\351e de s\351jour < 5 jours ? dur\351e : 4 jours : oui"},
    {23, 0, 0, "le DR cesse de compter"},
    {25, 0, 0, "octet 0 des attributs du DR, s'il compte ? le DR ne compte pas : branche 0"},
    {24, 0, 0, "le DR compte de nouveau"},
    {26, 0, 1, "le DR compte et a l'attribut octet 0 masque 0x01 ? DR (vide), octet 0 = 0 : non"},
    {27, 0, 1,
     "octet 0 des attributs du DR = 1 ? DR (vide), octet 0 = 0, le DR compte : branche 0"},
    {28, 7, 0, "pose l'erreur de groupage 7"},
    {29, 0, 4, "dur\351e de s\351jour = 4 jours ? dur\351e : 4 jours : oui"},
    {30, 0, 0, "nombre de s\351ances du premier RUM = 0 ? s\351ances : 0 : oui"},
    {31, 2, 1,
     "un diagnostic connu n'a pas l'attribut octet 2 masque 0x01 ? diagnostic D01 : oui"},
    {32, 0, 0x80, "un acte n'a pas l'attribut octet 0 masque 0x80 ? tous les actes l'ont : non"},
};

// Writes the three tables of the chain into `directory`: the tree made from the rows above, and
// the few diagnoses and procedures whose attributes give the expected answers.
void write_chain_tables(const std::string& directory) {
  std::vector<test::NodeRecord> nodes;
  const int steps = static_cast<int>(std::size(chain));
  for (int k = 0; k < steps; ++k) {
    const ChainStep& step = chain[k];
    // The last two arguments are the greatest result allowed and the node of result 0: step 3
    // stands at node 9, and results 0 and 1 lead to 10 and 11. A result above 1 would end the walk
    // in failure, so D01 needs zeros in the bytes that tests 0 and 1 branch on.
    nodes.push_back(test::test_node(step.test, step.p1, step.p2, 1, 3 * k + 1));
    // These two nodes can only give 0 and lead to the same place, so the walk reaches the next
    // test whatever the answer was, while the node taken still shows which answer it was.
    nodes.push_back(test::test_node(11, 0, 0, 0, 3 * k + 3));
    nodes.push_back(test::test_node(11, 0, 0, 0, 3 * k + 3));
  }
  // The leaf has to come right after the last step: 32 steps fill nodes 0 to 95, and nodes 94 and
  // 95 both lead to 96.
  nodes.push_back(test::leaf(5, 150));
  // The directory must exist before the files are written into it.
  std::filesystem::create_directories(directory);
  test::write_file(directory + "/arbredec.tab", test::tree_table(nodes));
  // Only C01 has the bit of byte 2, which is why the tests for one such diagnosis answer yes and
  // test 18, which wants two, answers no.
  test::write_file(directory + "/diag10cr.tab",
                   test::diagnosis_table({{"C01", test::usable_diagnosis({0, 0, 0x01})},
                                          {"D01", test::usable_diagnosis()}}));
  // P001 is the only procedure and has the bit, so test 10, which wants two, answers no, and so
  // does test 32, which wants one without it.
  test::write_file(directory + "/actecara.tab",
                   test::procedure_table({{"P001", test::usable_procedure({0x80})}}));
}

TEST(ExplainWords, EveryNodeTestStatesItsQuestionTheValueItReadAndTheAnswer) {
  test::TempDir dir;
  const std::string tables = dir.file("tables");
  write_chain_tables(tables);
  const std::string input = dir.file("in.rss");
  // One stay made to fit the table: D01 as DP, C01 as the only DAS, P001 as the only procedure.
  // Another value here changes the sentences of several rows.
  test::write_file(input, test::input_text({a04_line(
                              RumFields{.dp = "D01", .das = {"C01"}, .procedures = {"P001"}})}));
  const test::ToolRun run = test::run_tool({input, tables, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json stay = only_stay(run);
  std::vector<const Json*> tests;
  for (const Json& node : stay["tree"]["nodes"].items()) {
    // Keeps the nodes 3k and drops the connecting ones. A filter on test 11 would not do, as that
    // test has a row of its own, at node 33. The leaf, node 96, is not among the nodes run.
    if (node["node"].number() % 3 == 0) tests.push_back(&node);
  }
  // Fewer nodes would mean that the walk stopped early. The rows and nodes are paired by position
  // below, so the numbers have to agree.
  ASSERT_EQ(tests.size(), std::size(chain)) << run.out;
  for (std::size_t k = 0; k < std::size(chain); ++k) {
    const Json& node = *tests[k];
    SCOPED_TRACE("test " + std::to_string(chain[k].test));
    EXPECT_EQ(node["test"].number(), chain[k].test);
    const long number = node["node"].number();
    // The node and the one after it are taken from the JSON, so this checks that the sentence
    // agrees with them: step 3, answered yes, begins with "noeud 9 - " and ends in " -> noeud 11".
    EXPECT_EQ(node["text"].text(), "noeud " + std::to_string(number) + " - " + chain[k].text +
                                       " -> noeud " + std::to_string(node["next"].number()));
  }
  // What the tests read is also given as values: the age, and the CMA's list entry and code.
  const Json& age = (*tests[3])["reading"];
  EXPECT_EQ(age["value"].number(), 50);
  const Json& cma = (*tests[6])["reading"]["entries"];
  ASSERT_EQ(cma.size(), 1u);
  EXPECT_EQ(cma[0]["list"].text(), "diagnosis_list");
  // Entries count from 0 in the diagnosis list: the DP is 0, the DR 1 even when it is blank, so
  // the first DAS is 2.
  EXPECT_EQ(cma[0]["entry"].number(), 2);
  EXPECT_EQ(cma[0]["code"].text(), "C01   ");
}

TEST(ExplainWords, TheNamesFileGivesTheNodesOwnCommentAndTheBitsNames) {
  test::ExplainFiles files({a04_line(RumFields{.procedures = {"P001"}})});
  // Runs the tool anew at each call, so the second call sees the names file written between the
  // two. The texts are copied out, as the parsed stay ends with the call.
  const auto node_texts = [&files] {
    const test::ToolRun run = test::run_tool({files.input, files.tables, "--json"});
    const Json stay = only_stay(run);
    std::vector<std::string> texts;
    for (const Json& node : stay["tree"]["nodes"].items()) texts.push_back(node["text"].text());
    return texts;
  };
  // Without a names file: bytes and masks.
  EXPECT_EQ(node_texts(),
            (std::vector<std::string>{
                "noeud 0 - octet 0 des attributs du DP ? DP A01 : 0 : branche 0 -> noeud 1",
                "noeud 1 - un acte a l'attribut octet 0 masque 0x80 ? acte P001 : oui -> noeud 5"}));
  // With one (Latin-1, CR+LF, a line of another form skipped): node 0's comment, the bit's
  // name for node 1, which has no comment.
  test::write_file(files.tables + "/libelles.txt",
                   "# names\r\nprocedure_bit 0 128 classant\r\nnode 0 Cat\351gorie du DP\r\n"
                   "node x ?\r\n");
  // The node's own comment takes the place of the question only; the value read, the answer and
  // the next node stay. Mask 128 of the names file is the 0x80 of the tree, so "classant" replaces
  // the byte and mask in node 1's sentence.
  EXPECT_EQ(node_texts(),
            (std::vector<std::string>{
                "noeud 0 - Cat\351gorie du DP - DP A01 : 0 : branche 0 -> noeud 1",
                "noeud 1 - un acte a l'attribut \"classant\" ? acte P001 : oui -> noeud 5"}));
}

TEST(ExplainWords, AReturnCodeSetByTheTreeNamesTheNodeAndTheQuestionThatLedThere) {
  // G01 has byte 0 = 2: node 0 leads to node 3, whose test 28 records grouping error 12 before
  // leaf 6, of return code 00.
  test::ExplainFiles files({a04_line(RumFields{.dp = "G01"})});
  const test::ToolRun run = test::run_tool({files.input, files.tables, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json stay = only_stay(run);
  // The leaf reached gives 00, but a recorded grouping error prevails over it.
  EXPECT_EQ(stay["result"]["return_code"].text(), "12");
  const Json& error = stay["errors"][0];
  EXPECT_EQ(error["kind"].text(), "grouping");
  // The error names the node that recorded it, 3, and its sentence adds the question of node 0,
  // whose answer 2 led there.
  EXPECT_EQ(error["node"].number(), 3);
  EXPECT_EQ(error["text"].text(),
            "erreur de groupage 12 pos\351e par le noeud 3 de l'arbre (test 28, table de groupage), "
            "atteint apr\350s noeud 0 - octet 0 des attributs du DP ? DP G01 : 2 : branche 2 -> "
            "noeud 3");
  // The leaf's own code and the rule that made the final one are said together.
  EXPECT_EQ(stay["final_rule"].text(),
            "la feuille 6 donne le code retour 00 ; code retour 12 : le plus petit code des "
            "erreurs de groupage, pos\351 par le noeud 3 (test 28)");
}

TEST(ExplainWords, ABLineStayIsComparedWithTheClinicGroupingInTheCategoryTheReportCounts) {
  // A01 groups in CMD 05, GHM 150; F01 fails the walk (CMD 90, GHM 910, return code 04).
  struct Case {
    // Seven characters, 2 + 3 + 2: "9091041" is CMD 90, GHM 910, return code 41. Against the 04 of
    // the failed walk only the return code differs, which still counts as identical but in a
    // category of its own.
    const char* clinic;  // CMD, GHM, return code
    const char* dp;
    const char* category;
  };
  const Case cases[] = {
      {"0515000", "A01", "identical"},
      {"9091004", "F01", "identical_cm90"},
      {"9091041", "F01", "identical_cm90_other_return_code"},
      {"0599900", "A01", "ghm_ghm"},
      {"0515000", "F01", "ghm_cm90"},
      {"9090021", "A01", "cm90_ghm"},
      {"9090021", "F01", "cm90_cm90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clinic);
    // The B line puts the clinic's grouping before a complete A04 line: two characters, the seven
    // of the grouping, then the tag, which thus stands at offset 9.
    test::ExplainFiles files({std::string("11") + c.clinic + "B04" +
                              a04_line(RumFields{.dp = c.dp})});
    const test::ToolRun run = test::run_tool({files.input, files.tables, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json stay = only_stay(run);
    const Json& comparison = stay["comparison"];
    // The members are read only once the comparison is known to be there, and the tool's output is
    // shown when it is not.
    ASSERT_FALSE(comparison.is_null()) << run.out;
    EXPECT_EQ(comparison["category"].text(), c.category);
    const std::string clinic = c.clinic;
    EXPECT_EQ(comparison["clinic"]["cmd"].text(), clinic.substr(0, 2));
    EXPECT_EQ(comparison["clinic"]["ghm"].text(), clinic.substr(2, 3));
    EXPECT_EQ(comparison["clinic"]["return_code"].text(), clinic.substr(5, 2));
    // A stay of one line has a single clinic grouping, so there is nothing for it to disagree
    // with.
    EXPECT_FALSE(comparison["inconsistent"].boolean());
  }
  // Two lines that disagree on the GHM: "ZZZ", counted as inconsistent, and a difference.
  const std::vector<std::string> lines = chained({RumFields{}, RumFields{.unit = "0002"}});
  // The lines carry 05 150 00 and 05 151 00, so only the GHM differs.
  test::ExplainFiles files({"110515000B04" + lines[0], "110515100B04" + lines[1]});
  const test::ToolRun run = test::run_tool({files.input, files.tables, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json stay = only_stay(run);
    const Json& comparison = stay["comparison"];
  EXPECT_EQ(comparison["clinic"]["ghm"].text(), "ZZZ");
  EXPECT_TRUE(comparison["inconsistent"].boolean());
  // "ZZZ" equals no GHM that the grouping gives, so the stay is counted as a difference although
  // its first line agrees with the result, 05 150.
  EXPECT_EQ(comparison["category"].text(), "ghm_ghm");
}

}  // namespace
}  // namespace talven
