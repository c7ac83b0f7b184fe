#pragma once
// The one line that a program writes on the standard error. The texts of the grouper are
// Latin-1; the line is shown as a person reads it: in UTF-8 on Linux, in the console's own
// characters on Windows (as Latin-1 bytes when the standard error is not a console).
#include <string>
#include <string_view>

namespace talven {

// Writes `latin1_line` and a line end on the standard error, at once.
void write_error_line(std::string_view latin1_line);

// The UTF-8 form of Latin-1 text.
std::string latin1_to_utf8(std::string_view latin1);

}  // namespace talven
