#pragma once
// What became of one stay of the input, or of one line or group of lines that the input stream
// rejected: the facts gathered while talven's own code handled it, ready to be printed.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/error_list.h"
#include "grouping/grouping_observer.h"
#include "grouping/grouping_result.h"
#include "stay/stay_lines.h"
#include "tables/decision_tree.h"

namespace talven::explain {

enum class Outcome {
  grouped,         // handed to the grouping; `result` holds its CMD, GHM and return code
  c05,             // rejected by the stay dispatch as format not conforming (C05 line)
  rejected,        // one line rejected by the input stream (unknown tag or too short)
  too_many_lines,  // more than 25 lines of one RSS number, rejected by the input stream
};

// One line of a stay as the input stream handed it over (a B line already A-shaped).
struct LineFacts {
  long number = 0;            // RUM lines counted from 1, the header line not counted
  std::string tag;            // the 3 characters at position 9
  long length = 0;            // characters, line end excluded
  long expected_length = -1;  // what its tag and counts call for; -1 for an unknown tag
  std::optional<LineFormatCode> format_code;  // as the stream recognised it, when known
  ClinicGrouping clinic_grouping = blank_clinic_grouping;
};

// Which part of the grouping recorded a `grouping` error.
enum class GroupingSource { none, node_test, leaf };

// Which RUM of the stay a judged field belongs to, beside the RUM in error.
enum class FieldRum { self, first, previous, next, last };

// One field that a `rum` error judges, with its value as the RUM held it when the error was
// recorded. `field` is the field's name in the RUM record (`entry_date`, `sex`, ...; `dp`,
// `dr`, `das` and `procedure` for a code slot).
struct FieldFacts {
  std::string field;
  FieldRum which = FieldRum::self;
  int rum = 0;  // the RUM it was read from (line order)
  std::string value;
};

// The table byte that decided an error about a code's table record (not usable, refused).
struct TableBitsFacts {
  unsigned byte = 0;   // attribute byte position
  uint8_t value = 0;   // its value for the code
  bool usable = false;
  bool refused = false;
};

struct ErrorFacts {
  ErrorKind kind = ErrorKind::general;  // the kind it was recorded as
  int code = 0;
  int rum = 0;  // RUM of the stay (line order), for the `rum` kind
  ErrorPlace place = ErrorPlace::dropped;
  GroupingSource source = GroupingSource::none;
  long node = -1;        // tree node that recorded it (test 28 or the leaf), or -1
  bool decides = false;  // the code that became the return code
  std::vector<FieldFacts> fields;         // `rum` kind: the fields judged, in reading order
  std::optional<TableBitsFacts> table_bits;
};

// A run of consecutive RUM of one unit merged into one; RUM numbers in line order.
struct MergeFacts {
  int first_rum = 0;
  int last_rum = 0;
  int main_rum = 0;  // the run's main RUM, whose fields the merged RUM carries
  std::string unit;  // the unit number the run shares
};

// One RUM of the stay as the main unit choice saw it (after the merge).
struct RumChoiceFacts {
  int position = 0;   // in the merged stay
  int first_rum = 0;  // RUM of the stay (line order) it stands for
  int last_rum = 0;
  char rum_class = 'D';  // 'A' to 'D'
  int16_t length_of_stay = 0;
};

struct MainRumFacts {
  int position = 0;  // in the merged stay
  char rum_class = 'D';
  std::vector<RumChoiceFacts> candidates;
};

struct WalkFacts {
  long tree_nodes = 0;  // nodes in the tree
  std::vector<NodeVisit> nodes;
  std::vector<NodeReading> readings;  // what the test of nodes[k] read
  std::optional<long> leaf_number;
  TreeNode leaf;
  std::optional<WalkFailure> failure;
  long failure_node = 0;
  std::optional<TreeNode> failure_node_fields;  // when the failing node could be read
};

// The diagnosis and procedure lists of a stay, as codes.
struct ListFacts {
  bool loaded = false;                       // the workspace held the stay's codes
  std::vector<std::string> walk_diagnoses;   // the DiagnosisList the walk read
  std::vector<std::string> walk_procedures;  // the ProcedureList the walk read
  // Return code other than "00": the RSA takes slots 0 to count - 1 in workspace order.
  std::vector<std::string> rsa_diagnoses;
  std::vector<std::string> rsa_procedures;
};

// How the comparison with the clinic's grouping counted a stay of B lines (the counters of
// talvenp.log's conformity analysis).
enum class Comparison {
  none,                // no comparison (A lines, or no record)
  identical,           // same GHM
  identical_cm90,      // same GHM in CMD 90, same return code
  identical_cm90_code, // same GHM in CMD 90, another return code
  ghm_ghm,             // GHM differ, neither in CMD 90
  ghm_cm90,            // clinic not in CMD 90, computed in CMD 90
  cm90_ghm,            // clinic in CMD 90, computed not
  cm90_cm90,           // both in CMD 90, GHM differ
};

struct ComparisonFacts {
  Comparison category = Comparison::none;
  bool inconsistent = false;  // the clinic's lines disagree on the GHM ("ZZZ")
};

struct StayExplanation {
  Outcome outcome = Outcome::grouped;
  std::string rss_number;  // 7 characters as the input stream compared them
  long first_line = 0;
  long last_line = 0;
  std::vector<LineFacts> lines;

  // Input stream rejections.
  std::string message;          // the rejection record's message (Latin-1)
  std::string reason;           // why the line was rejected, in words
  long dropped_first_line = 0;  // lines of the same RSS gathered before the rejected line and
  long dropped_last_line = -1;  // dropped with it (none when last < first)

  // Grouping.
  bool reached_pipeline = false;
  int return_code = -1;
  GroupingResult result;
  std::vector<ErrorFacts> errors;
  std::vector<MergeFacts> merges;
  std::optional<MainRumFacts> main_rum;
  std::optional<WalkFacts> walk;
  ListFacts lists;

  ComparisonFacts comparison;  // stays with B lines and a record only
  // The earlier stays of the same RSS number (first and last lines), in input order: a stay
  // split or sent twice.
  std::vector<std::pair<long, long>> earlier_stays;

  int run_status = 0;  // non-zero: the run ended with this status while handling it

  // The record talven wrote for it in the output file, when it writes one.
  bool wants_record = false;
  std::optional<std::string> record;

  // Back to what a new StayExplanation holds (the defaults above, assigned whole), the strings
  // and vectors listed here keeping their storage for the next stay; the optional parts (the
  // walk, the main unit choice, the record) do not. A member missing from the list only loses
  // its storage, never its reset.
  void clear() {
    StayExplanation fresh;
    auto keep_storage = [](auto& from, auto& to) {
      from.clear();
      std::swap(from, to);
    };
    keep_storage(rss_number, fresh.rss_number);
    keep_storage(lines, fresh.lines);
    keep_storage(message, fresh.message);
    keep_storage(reason, fresh.reason);
    keep_storage(errors, fresh.errors);
    keep_storage(merges, fresh.merges);
    keep_storage(lists.walk_diagnoses, fresh.lists.walk_diagnoses);
    keep_storage(lists.walk_procedures, fresh.lists.walk_procedures);
    keep_storage(lists.rsa_diagnoses, fresh.lists.rsa_diagnoses);
    keep_storage(lists.rsa_procedures, fresh.lists.rsa_procedures);
    keep_storage(earlier_stays, fresh.earlier_stays);
    *this = std::move(fresh);
  }
};

}  // namespace talven::explain
