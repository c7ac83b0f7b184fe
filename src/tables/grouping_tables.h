#pragma once
// The three grouping tables kept open by the grouping pipeline for the whole run.
#include "tables/table_file.h"

namespace talven {

inline constexpr std::string_view tree_table_name = "arbredec.tab";
inline constexpr std::string_view diagnosis_table_name = "diag10cr.tab";
inline constexpr std::string_view procedure_table_name = "actecara.tab";
inline constexpr std::string_view geographic_table_name = "codegeog.tab";

struct GroupingTables {
  TableFile tree;        // arbredec.tab, 1 block
  TableFile procedures;  // actecara.tab, 2 blocks
  TableFile diagnoses;   // diag10cr.tab, 4 blocks
};

// Closes every open table, so that the next stay opens and checks them all again.
void close_all_tables(GroupingTables& tables);

}  // namespace talven
