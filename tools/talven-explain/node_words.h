#pragma once
// A node of the tree path in the coder's words (Latin-1): the question its test asks, the value
// the stay gave it and the answer. The names file of the table set, when there is one, gives the
// node's own comment and the names of the attribute bits.
#include <string>
#include <vector>

#include "grouping/grouping_observer.h"
#include "table_names.h"

namespace talven::explain {

struct NodeWords {
  std::string question;  // "sexe = 2 ?"
  std::string reading;   // "sexe du séjour : 1"; empty for a test that reads nothing
  std::string answer;    // "non", "oui", "branche 7", ""
};

// `diagnoses` and `procedures` are the DiagnosisList and ProcedureList codes the walk read;
// `names` may be null.
NodeWords node_words(const NodeVisit& visit, const NodeReading& reading,
                     const std::vector<std::string>& diagnoses,
                     const std::vector<std::string>& procedures, const TableNames* names);

// "noeud 14 - sexe = 2 ? sexe du séjour : 1 : non -> noeud 16"
std::string node_sentence(const NodeVisit& visit, const NodeWords& words);

// Whether the list entries that test `test` reads are of the ProcedureList.
bool reads_procedures(int test);

// Whether test `test` answers yes (1) or no (0).
bool is_yes_no_test(int test);

// A code for reading: trailing blanks removed, "(vide)" for a blank code (Latin-1).
std::string code_words(std::string_view code);

}  // namespace talven::explain
