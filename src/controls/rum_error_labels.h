#pragma once
// A short French label (Latin-1) for every `rum` error code, for the people who read the codes
// (talven-explain); the grouper itself writes no label.

namespace talven {

// The label of `rum` error `code`, or nullptr for a code that has none.
const char* rum_error_label(int code);

}  // namespace talven
