/*
 * Latin-1 text passes through terminal_text, which gives UTF-8, and then through html_escape.
 */
#include "report_text.h"

#include "explain_format.h"

namespace talven::report {

std::string html_escape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Going byte by byte cannot split a character: UTF-8 multi-byte sequences hold no byte below
  // 0x80.
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string html_text(std::string_view latin1) { return html_escape(explain::terminal_text(latin1)); }

}  // namespace talven::report
