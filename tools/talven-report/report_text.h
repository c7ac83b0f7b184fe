#pragma once
// Text of the input and the tables (Latin-1 bytes) made ready for the report's files: UTF-8,
// control characters shown as \xHH (as talven-explain shows them), and for HTML every character
// that markup gives a meaning to written as a character reference.
#include <string>
#include <string_view>

namespace talven::report {

// UTF-8 text as HTML character data or a quoted attribute value: & < > " ' escaped.
std::string html_escape(std::string_view utf8);

// Latin-1 bytes as HTML text.
std::string html_text(std::string_view latin1);

}  // namespace talven::report
