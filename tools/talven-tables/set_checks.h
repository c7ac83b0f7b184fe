#pragma once
// The checks of a table set's content that go beyond its sums: the decision tree's nodes and the
// geographic code table, judged by the rules the grouper applies when it reads them.
#include <string>
#include <vector>

#include "tables/geographic_table.h"
#include "tables/table_file.h"

namespace talven::tables_tool {

// Problems found by a check, each in plain words; only the first `listed_limit` are kept, so that
// a file of garbage gives a short report.
struct Problems {
  static constexpr std::size_t listed_limit = 20;
  std::vector<std::string> listed;
  std::size_t not_listed = 0;

  void add(std::string problem);
  bool empty() const { return listed.empty(); }
  bool full() const { return listed.size() >= listed_limit; }
};

// What the grouper would do wrong with an open arbredec.tab, in plain words, one problem a line
// ("node 5: ..."), in node order; empty when every walk that reaches a node can go on from it.
// Every node is checked: a branch that leads outside the tree, a test number of 33 or more, a
// test result above p3, a leaf whose values do not fit their digits, and a branch that leads
// back to an earlier node of the same walk (the grouper stops such a walk with return code 04).
Problems tree_problems(const TableFile& tree);

// What the grouper would read wrong in an open codegeog.tab: a file cut short (the missing
// bytes read as zeros), index entries that go backwards, entries with a key above 99 or a
// packed value that is not a code.
Problems geographic_problems(const GeographicTable& table);

}  // namespace talven::tables_tool
