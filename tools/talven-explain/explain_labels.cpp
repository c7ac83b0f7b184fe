/*
 * Turns the codes, node tests and walk failures of a grouping into words for the printed
 * explanations. The sentences are French in Latin-1, with accented letters as octal escapes, while
 * test names and identifiers are plain ASCII. No function keeps state: each answer depends on its
 * argument alone. The functions that return a view point into string literals, so those views stay
 * valid for the whole run, and the sentences are built as new strings. A code or value without
 * words gives an empty text or "unknown", never an exception of its own.
 */
#include "explain_labels.h"

#include <array>

#include "base/error_codes.h"
#include "controls/rum_error_labels.h"

namespace talven::explain {
namespace {

// The position is the test number, so the order must not change. Too many entries would not
// compile, but too few would silently leave empty names at the end. The French text of
// WalkFailure::unknown_test spells out the range 0 to 32 and has to follow any change of size.
constexpr std::array<std::string_view, 33> test_names = {
    "attribute byte of the DP",                       // 0
    "attribute byte of the DP",                       // 1
    "a procedure has the attribute",                  // 2
    "age above p1",                                   // 3
    "age above 69, else CMA search",                  // 4
    "the DP has the attribute",                       // 5
    "CMA search",                                     // 6
    "a diagnosis has the attribute",                  // 7
    "every known diagnosis has the attribute",        // 8
    "every classifying procedure has the attribute",  // 9
    "two procedures have the attribute",              // 10
    "always 0",                                       // 11
    "leaf",                                           // 12
    "attribute byte of the DP equals p2",             // 13
    "sex equals p1",                                  // 14
    "stay kind in p1",                                // 15
    "weight above p1 x 256 + p2",                     // 16
    "X flag equals p1",                               // 17
    "two diagnoses have the attribute",               // 18
    "exit, entry mode or destination equals p1",      // 19
    "jump by p1 x 256 + p2",                          // 20
    "RUM score above p1 x 256 + p2",                  // 21
    "length of stay below p1 x 256 + p2",             // 22
    "DR off",                                         // 23
    "DR on",                                          // 24
    "attribute byte of the DR",                       // 25
    "the DR has the attribute",                       // 26
    "attribute byte of the DR equals p2",             // 27
    "record grouping error p1",                       // 28
    "length of stay equals p1 x 256 + p2",            // 29
    "seance count equals p1 x 256 + p2",              // 30
    "a known diagnosis lacks the attribute",          // 31
    "a procedure lacks the attribute",                // 32
};

// Null means no label. Octal escapes stop after three digits; a hexadecimal one would swallow the
// "c" that follows in "\351chec".
const char* general_label(int code) {
  switch (code) {
    case error_code::memory_failure:
      return "m\351moire insuffisante";
    case error_code::walk_failure:
      return "\351chec du parcours de l'arbre de d\351cision";
    case error_code::table_sums_differ:
      return "sommes de contr\364le d'une table incorrectes";
    case error_code::table_unusable:
      return "table absente, illisible ou de version diff\351rente";
    default:
      return nullptr;
  }
}

std::string node_text(const TreeNode& node) {
  return "test " + std::to_string(node.test) + ", p1 = " + std::to_string(node.p1) +
         ", p2 = " + std::to_string(node.p2) + ", p3 = " + std::to_string(node.p3) +
         ", child_base = " + std::to_string(node.child_base);
}

}  // namespace

// The kind picks the table before the code is looked at, so one number can have different labels
// under different kinds.
std::string error_label(const ErrorFacts& error) {
  const char* label = nullptr;
  switch (error.kind) {
    case ErrorKind::rum:
      label = rum_error_label(error.code);
      break;
    case ErrorKind::general:
      label = general_label(error.code);
      break;
    // The code plays no part here. Any source other than the leaf is worded as test 28, so a new
    // GroupingSource value would need its own wording.
    case ErrorKind::grouping:
      label = error.source == GroupingSource::leaf ? "code retour de la feuille atteinte"
                                                   : "erreur pos\351e par un noeud de test 28";
      break;
  }
  // Building a std::string from a null pointer is undefined, hence the check.
  return label == nullptr ? std::string() : std::string(label);
}

std::string_view node_test_name(int test) {
  // The negative check is needed because the comparison is made on signed integers: -1 would pass
  // the upper bound and then be cast to a huge index. 32 gives the last name, 33 an empty view.
  if (test < 0 || test >= static_cast<int>(test_names.size())) return {};
  return test_names[static_cast<std::size_t>(test)];
}

std::string_view walk_failure_id(WalkFailure failure) {
  switch (failure) {
    case WalkFailure::root_not_admissible:
      return "root_not_admissible";
    case WalkFailure::unknown_test:
      return "unknown_test";
    case WalkFailure::result_above_p3:
      return "result_above_p3";
    case WalkFailure::node_not_admissible:
      return "node_not_admissible";
    case WalkFailure::move_limit:
      return "move_limit";
    case WalkFailure::leaf_out_of_range:
      return "leaf_out_of_range";
  }
  // The switch has no default, so a compiler can warn about an enumerator left out; this line only
  // answers a value outside the enumeration.
  return "unknown";
}

// What failure_node means depends on the failure: the node whose test was refused, the node the
// branch left from, or the leaf reached.
std::string walk_failure_text(const WalkFacts& walk) {
  if (!walk.failure) return {};
  const std::string nodes = std::to_string(walk.tree_nodes);
  const std::string at = "le noeud " + std::to_string(walk.failure_node);
  // The texts below combine failure_node with the result or next of this visit, so they hold only
  // while the last recorded visit is that of failure_node. Without visits, they fall back to
  // wording without those numbers.
  const NodeVisit* last = walk.nodes.empty() ? nullptr : &walk.nodes.back();
  switch (*walk.failure) {
    case WalkFailure::root_not_admissible:
      return "le noeud 0 n'est pas dans l'arbre (" + nodes + " noeuds)";
    case WalkFailure::unknown_test:
      if (walk.failure_node_fields) {
        return at + " nomme le test " + std::to_string(walk.failure_node_fields->test) +
               ", qui n'est pas l'un des tests 0 \340 32";
      }
      return at + " nomme un test qui n'est pas l'un des tests 0 \340 32";
    case WalkFailure::result_above_p3:
      // For test 1 at node 12 with result 9 and p3 = 4, the text reads "le test 1 du noeud 12
      // donne 9, plus que le p3 du noeud, 4".
      if (last != nullptr) {
        return "le test " + std::to_string(last->node.test) + " du noeud " +
               std::to_string(walk.failure_node) + " donne " + std::to_string(last->result) +
               ", plus que le p3 du noeud, " + std::to_string(last->node.p3);
      }
      return "un test du noeud " + std::to_string(walk.failure_node) +
             " donne plus que le p3 du noeud";
    case WalkFailure::node_not_admissible:
      if (last != nullptr) {
        return "la branche du noeud " + std::to_string(walk.failure_node) + " m\350ne au noeud " +
               std::to_string(last->next) + ", qui n'est pas dans l'arbre (" + nodes + " noeuds)";
      }
      return "la branche du noeud " + std::to_string(walk.failure_node) +
             " m\350ne hors de l'arbre (" + nodes + " noeuds)";
    // A walk that sees no node twice makes at most one move fewer than there are nodes, so passing
    // the node count proves a return: in a tree of 3 nodes, a fourth move would make a fifth
    // visit.
    case WalkFailure::move_limit:
      return "le parcours ferait un pas de plus que l'arbre n'a de noeuds (" + nodes +
             ") : ses branches reviennent \340 un noeud d\351j\340 vu";
    case WalkFailure::leaf_out_of_range: {
      std::string text = "la feuille " + std::to_string(walk.failure_node);
      // The sentence names three possible causes without saying which one applies; the raw fields,
      // when known, let the reader tell.
      if (walk.failure_node_fields) text += " (" + node_text(*walk.failure_node_fields) + ")";
      return text +
             " porte un code retour ou une CMD de 100 ou plus, ou un GHM de 1000 ou plus, qui ne "
             "tient pas dans ses chiffres";
    }
  }
  return {};
}

std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::general:
      return "general";
    case ErrorKind::grouping:
      return "grouping";
    case ErrorKind::rum:
      return "rum";
  }
  return "unknown";
}

std::string_view place_name(ErrorPlace place) {
  switch (place) {
    case ErrorPlace::rum:
      return "rum";
    case ErrorPlace::grouping:
      return "grouping";
    case ErrorPlace::general:
      return "general";
    case ErrorPlace::dropped:
      return "dropped";
  }
  return "unknown";
}

// A new outcome needs more than a word here: Explainer treats whatever is not `grouped` as calling
// for a rejection record, and --errors-only keeps it.
std::string_view outcome_name(Outcome outcome) {
  switch (outcome) {
    case Outcome::grouped:
      return "grouped";
    case Outcome::c05:
      return "c05";
    case Outcome::rejected:
      return "rejected";
    case Outcome::too_many_lines:
      return "too_many_lines";
  }
  return "unknown";
}

}  // namespace talven::explain
