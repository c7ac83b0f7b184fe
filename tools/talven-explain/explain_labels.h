#pragma once
// Words for the codes and events of a grouping: labels of error codes (Latin-1, in the language
// of the controls' own labels), names of the node tests and of walk failures (ASCII).
#include <string>
#include <string_view>

#include "controls/error_list.h"
#include "grouping/grouping_observer.h"
#include "stay_explanation.h"

namespace talven::explain {

// The label of a recorded error (Latin-1): the controls' label of a `rum` code, the tool's label
// of a `general` code 3, 4, 8 or 9 and of a `grouping` code after where it came from; "" for a
// code that has none.
std::string error_label(const ErrorFacts& error);

// A short name of node test `test`; "" for a number outside 0 to 32.
std::string_view node_test_name(int test);

// Stable identifiers and sentences for the failures of a walk.
std::string_view walk_failure_id(WalkFailure failure);
std::string walk_failure_text(const WalkFacts& walk);

std::string_view kind_name(ErrorKind kind);
std::string_view place_name(ErrorPlace place);
std::string_view outcome_name(Outcome outcome);

}  // namespace talven::explain
