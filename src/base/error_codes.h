#pragma once
// The error codes that the grouper itself sets, besides those of the field controls and of the
// decision tree, and the boundary between the codes that block a stay and the warnings. A stay
// ended by one of them carries it as its return code.
namespace talven::error_code {

// Memory ran out while a stay was being converted, loaded or given its lists.
inline constexpr int memory_failure = 3;
// The tree walk reached no usable leaf (a node outside the tree, an unknown test, a result
// above the node's highest branch, a cycle, a leaf whose values do not fit their digits).
inline constexpr int walk_failure = 4;
// A table's sums do not match its contents.
inline constexpr int table_sums_differ = 8;
// A table cannot be opened or read, or its classification version is not that of the tree
// table: the run cannot group any stay and stops.
inline constexpr int table_unusable = 9;
// A RUM line whose version is unknown or whose length is not the one its version and counts
// call for: the stay is rejected as not conforming.
inline constexpr int malformed_line = 59;

// The last code that blocks: a `rum` code from 1 to this one stops the grouping of its stay,
// and one above it is a warning that lets the grouping go on.
inline constexpr int last_blocking = 59;

}  // namespace talven::error_code

namespace talven {

// Whether a `rum` error code blocks the grouping of its stay.
constexpr bool is_blocking(int code) { return code >= 1 && code <= error_code::last_blocking; }

}  // namespace talven
