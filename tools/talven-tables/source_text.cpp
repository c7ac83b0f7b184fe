/*
 * Turns the text of a source file into lines of a keyword, plain values and name=value fields, and
 * turns single values between text and numbers, bytes or quoted strings. split_source cuts the
 * text into SourceLine records, from which the get_ functions and arg_number then take typed
 * values. Faults go to a shared Report instead of stopping the work, so one run can show many of
 * them. Looking a field up marks it as used, and reject_unused_fields names those still unmarked,
 * so it has to come after all the lookups for a line.
 */
#include "source_text.h"

#include <algorithm>
#include <cctype>

namespace talven::tables_tool {

namespace {

// The cast is needed because isalnum is undefined for a negative value, which a byte of 0x80 or
// more has where char is signed.
bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Shows a token in a message; long or odd tokens are cut and escaped.
std::string shown(std::string_view text) {
  std::string out;
  // The cut counts bytes, not letters: a two-byte UTF-8 letter takes two of the 40 and comes out
  // as two \x escapes.
  for (char c : text.substr(0, 40)) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      static const char digits[] = "0123456789abcdef";
      out += "\\x";
      out += digits[u >> 4];
      out += digits[u & 15];
    }
  }
  if (text.size() > 40) out += "...";
  return "'" + out + "'";
}

// Marks the field as used even if its value later proves bad, so a bad value gets one message and
// not a second one from reject_unused_fields. Taking the first match is enough, since split_source
// drops a line that gives a name twice.
Field* find(SourceLine& line, std::string_view name) {
  for (Field& f : line.fields)
    if (f.name == name) {
      f.used = true;
      return &f;
    }
  return nullptr;
}

// The comment that starts at `hash`, without the '#' and the blanks around it.
std::string comment_at(std::string_view text, std::size_t hash) {
  // A '#' at the very end of the text is fine: substr accepts a start equal to the size and gives
  // an empty view.
  std::string_view comment = text.substr(hash + 1);
  while (!comment.empty() && (comment.front() == ' ' || comment.front() == '\t')) comment.remove_prefix(1);
  while (!comment.empty() && (comment.back() == ' ' || comment.back() == '\t' || comment.back() == '\r'))
    comment.remove_suffix(1);
  return std::string(comment);
}

// Splits one line into tokens, its comment apart; a '"' opens a quoted part inside a token.
bool tokenize(std::string_view text, std::vector<std::string>& tokens, std::string& comment, std::string& error) {
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') {
      comment = comment_at(text, i);
      break;
    }
    std::string token;
    while (i < text.size()) {
      c = text[i];
      if (c == ' ' || c == '\t' || c == '\r') break;
      // A '#' needs no blank before it: a#b gives the token a and the comment b. Inside quotes the
      // loop below consumes it as ordinary text.
      if (c == '#') {
        comment = comment_at(text, i);
        tokens.push_back(std::move(token));
        return true;
      }
      if (c == '"') {
        token += c;
        ++i;
        bool closed = false;
        while (i < text.size()) {
          c = text[i];
          token += c;
          ++i;
          // The character after a backslash is taken along unseen, so \" does not close the quoted
          // part. Both characters stay in the token, because parse_quoted undoes the escapes
          // later.
          if (c == '\\' && i < text.size()) {
            token += text[i];
            ++i;
          } else if (c == '"') {
            closed = true;
            break;
          }
        }
        if (!closed) {
          error = "a quoted text is not closed";
          return false;
        }
        // The token goes on after the closing quote until a blank or '#', so name="a b" stays one
        // token although its value holds a blank.
        continue;
      }
      token += c;
      ++i;
    }
    tokens.push_back(std::move(token));
  }
  return true;
}

}  // namespace

void Report::add(int line, std::string_view kind, std::string_view text) {
  std::string message = file_;
  if (line > 0) message += ":" + std::to_string(line);
  message += ": ";
  message += kind;
  message += text;
  entries_.emplace_back(line, std::move(message));
}

std::vector<std::string> Report::messages() const {
  std::vector<std::pair<int, std::string>> sorted = entries_;
  // The sort must be stable: messages of the same line keep the order in which they were reported.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  // The texts are moved out of the sorted copy, so entries_ stays whole and messages can be called
  // again.
  for (auto& entry : sorted) out.push_back(std::move(entry.second));
  return out;
}

void Report::error(int line, std::string_view text) {
  ++errors_;
  add(line, "", text);
}

void Report::warning(int line, std::string_view text) { add(line, "warning: ", text); }

// Gives the line of the first character beyond ASCII, or 0 when there is none or when the text is
// not valid UTF-8; the result does not tell these two apart.
int first_utf8_line(std::string_view text) {
  int line = 1;
  int first = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (byte == '\n') ++line;
      ++at;
      continue;
    }
    // A lead byte and its continuation bytes, the shortest form only (no overlong or surrogate
    // forms, nothing above U+10FFFF).
    const std::size_t length = byte >= 0xC2 && byte <= 0xDF ? 2 : byte >= 0xE0 && byte <= 0xEF ? 3
                               : byte >= 0xF0 && byte <= 0xF4                         ? 4
                                                                                      : 0;
    // Also refuses a stray continuation byte, which has length 0, and a character cut off by the
    // end of the text; the reads below rely on this bound.
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    }
    // For four lead bytes the range of the second byte is narrower than 0x80 to 0xBF. For example,
    // ED A0 80 would be U+D800, a surrogate, and E0 80 80 an overlong zero.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if ((byte == 0xE0 && second < 0xA0) || (byte == 0xED && second > 0x9F) ||
        (byte == 0xF0 && second < 0x90) || (byte == 0xF4 && second > 0x8F)) {
      return 0;
    }
    // The scan goes on after the first hit, because a bad byte further down still turns the answer
    // into 0.
    if (first == 0) first = line;
    at += length;
  }
  return first;
}

std::vector<SourceLine> split_source(std::string_view text, Report& report) {
  std::vector<SourceLine> lines;
  int number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    // Counted before anything can skip the line, so blank, comment and faulty lines keep the
    // numbers in step with the file.
    ++number;
    std::vector<std::string> tokens;
    std::string comment;
    std::string error;
    if (!tokenize(raw, tokens, comment, error)) {
      report.error(number, error);
      continue;
    }
    // A line with nothing but a comment is dropped here, and its comment with it.
    if (tokens.empty()) continue;
    SourceLine line;
    line.number = number;
    line.keyword = tokens[0];
    line.comment = std::move(comment);
    bool good = !line.keyword.empty();
    for (char c : line.keyword) good = good && is_name_char(c);
    if (!good) {
      report.error(number, "a line must start with a keyword, not " + shown(tokens[0]));
      continue;
    }
    for (std::size_t t = 1; t < tokens.size(); ++t) {
      const std::string& token = tokens[t];
      std::size_t eq = token.find('=');
      // The name before the first '=' must consist of name characters. So "a=b" in quotes is a
      // plain value, as its first character is a quote, and =x is one too, as its name is empty.
      bool is_field = eq != std::string::npos && eq > 0;
      for (std::size_t k = 0; is_field && k < eq; ++k) is_field = is_name_char(token[k]);
      if (!is_field) {
        if (!line.fields.empty()) {
          report.error(number, "the value " + shown(token) + " follows the named fields; write it before them");
          // The loop runs on after a fault to report the others of the same line; the line itself
          // is then left out of the result.
          good = false;
        }
        line.args.push_back(token);
        continue;
      }
      Field field{token.substr(0, eq), token.substr(eq + 1)};
      for (const Field& f : line.fields)
        if (f.name == field.name) {
          report.error(number, "the field '" + field.name + "' is given twice");
          good = false;
        }
      line.fields.push_back(std::move(field));
    }
    if (good) lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<uint64_t> parse_number(std::string_view text, uint64_t max, std::string& error) {
  int base = 10;
  std::string_view digits = text;
  // A bare 0x is too short for the prefix, so it is read as decimal and refused at the x.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  if (digits.empty()) {
    error = "a number is missing";
    return std::nullopt;
  }
  uint64_t value = 0;
  for (char c : digits) {
    int d = base == 16 ? hex_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) {
      error = shown(text) + " is not a number";
      return std::nullopt;
    }
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Tested after each digit, so reading stops at the first one that goes past the limit: with
    // max 255, 300 passes at 3 and 30 and fails at 300.
    if (value > max) {
      error = shown(text) + " is out of range (0 to " + std::to_string(max) + ")";
      return std::nullopt;
    }
  }
  return value;
}

std::optional<std::vector<uint8_t>> parse_hex(std::string_view text, std::string& error) {
  std::vector<uint8_t> bytes;
  if (text == "-") return bytes;
  if (text.empty()) {
    error = "a byte list is missing (write '-' for none)";
    return std::nullopt;
  }
  // Holds the first digit of a byte until its second one arrives, and -1 between bytes. For 4f it
  // holds 4, then 4 << 4 | 15 gives 79.
  int high = -1;
  for (char c : text) {
    if (c == '.') {
      if (high >= 0) {
        error = "in " + shown(text) + " a '.' splits a byte";
        return std::nullopt;
      }
      continue;
    }
    int d = hex_value(c);
    if (d < 0) {
      error = shown(text) + " is not a hexadecimal byte list";
      return std::nullopt;
    }
    if (high < 0) {
      high = d;
    } else {
      bytes.push_back(static_cast<uint8_t>(high << 4 | d));
      high = -1;
    }
  }
  if (high >= 0) {
    error = shown(text) + " has an odd number of hexadecimal digits";
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> parse_quoted(std::string_view text, std::string& error) {
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
    error = shown(text) + " is not a quoted text";
    return std::nullopt;
  }
  std::string out;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      if (c == '"') {
        error = "in " + shown(text) + " a '\"' must be written \\\"";
        return std::nullopt;
      }
      out += c;
      continue;
    }
    ++i;
    // Here the backslash stands right before the last quote, which it would escape, leaving the
    // text without an end.
    if (i + 1 >= text.size()) {
      error = "in " + shown(text) + " a '\\' ends the text";
      return std::nullopt;
    }
    c = text[i];
    if (c == '"' || c == '\\') {
      out += c;
    } else if (c == 'x' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      // Both digits lie before the closing quote, since a quote has no hex value and fails the
      // test above. \x41 gives 4 << 4 | 1 = 65, the letter A.
      out += static_cast<char>(hex_value(text[i + 1]) << 4 | hex_value(text[i + 2]));
      i += 2;
    } else {
      error = "in " + shown(text) + " the escape '\\" + std::string(1, c) +
              "' is unknown (use \\\", \\\\ or \\xHH)";
      return std::nullopt;
    }
  }
  return out;
}

std::string hex_text(std::span<const uint8_t> bytes) {
  // The same '-' that parse_hex reads as no bytes, so an empty list survives being written and
  // read back.
  if (bytes.empty()) return "-";
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The result is a view into the caller's bytes, valid only as long as they are. Zeros before the
// last nonzero byte stay, and a list of zeros becomes empty.
std::span<const uint8_t> trim_zeros(std::span<const uint8_t> bytes) {
  std::size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == 0) --n;
  return bytes.first(n);
}

// Writes what parse_quoted reads back to the same bytes. A line break becomes \x0a, so the result
// fits on one source line.
std::string quoted_text(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += digits[u >> 4];
      out += digits[u & 15];
    }
  }
  return out + "\"";
}

// Does not mark the field as used, so a field that is merely asked about here is still refused by
// reject_unused_fields.
bool has_field(const SourceLine& line, std::string_view name) {
  for (const Field& f : line.fields)
    if (f.name == name) return true;
  return false;
}

// On false, value is left as it was, so a default set beforehand stays. False covers both a
// missing field and a bad one; a missing field is reported only when it is required.
bool get_number(SourceLine& line, Report& report, std::string_view name, uint64_t max,
                uint64_t& value, bool required) {
  Field* f = find(line, name);
  if (f == nullptr) {
    if (required) report.error(line.number, "'" + line.keyword + "' needs the field '" + std::string(name) + "'");
    return false;
  }
  std::string error;
  auto parsed = parse_number(f->value, max, error);
  if (!parsed) {
    report.error(line.number, std::string(name) + ": " + error);
    return false;
  }
  value = *parsed;
  return true;
}

// A missing field gives false without a message. Fewer bytes than max are accepted and not padded.
bool get_bytes(SourceLine& line, Report& report, std::string_view name, std::size_t max,
               std::vector<uint8_t>& value) {
  Field* f = find(line, name);
  if (f == nullptr) return false;
  std::string error;
  auto parsed = parse_hex(f->value, error);
  if (!parsed) {
    report.error(line.number, std::string(name) + ": " + error);
    return false;
  }
  if (parsed->size() > max) {
    report.error(line.number, std::string(name) + ": " + std::to_string(parsed->size()) +
                                  " bytes given, at most " + std::to_string(max) + " fit");
    return false;
  }
  value = std::move(*parsed);
  return true;
}

bool get_text(SourceLine& line, Report& report, std::string_view name, std::string& value,
              bool required) {
  Field* f = find(line, name);
  if (f == nullptr) {
    if (required) report.error(line.number, "'" + line.keyword + "' needs the field '" + std::string(name) + "'");
    return false;
  }
  // The text is passed on as written, with any quotes and escapes still in it.
  value = f->value;
  return true;
}

bool get_flag(SourceLine& line, Report& report, std::string_view name, bool& value) {
  Field* f = find(line, name);
  if (f == nullptr) return false;
  if (f->value == "yes" || f->value == "no") {
    value = f->value == "yes";
    return true;
  }
  report.error(line.number, std::string(name) + ": write 'yes' or 'no', not " + shown(f->value));
  return false;
}

bool check_args(const SourceLine& line, Report& report, std::size_t min, std::size_t max) {
  if (line.args.size() >= min && line.args.size() <= max) return true;
  std::string expected = min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max);
  report.error(line.number, "'" + line.keyword + "' takes " + expected + " value" +
                                (max == 1 ? "" : "s") + " before its fields, not " +
                                std::to_string(line.args.size()));
  return false;
}

bool arg_number(const SourceLine& line, Report& report, std::size_t index, std::string_view what,
                uint64_t max, uint64_t& value) {
  // A missing value gives no message here; check_args is what reports a wrong number of values.
  if (index >= line.args.size()) return false;
  std::string error;
  auto parsed = parse_number(line.args[index], max, error);
  if (!parsed) {
    report.error(line.number, std::string(what) + ": " + error);
    return false;
  }
  value = *parsed;
  return true;
}

void reject_unused_fields(SourceLine& line, Report& report) {
  for (const Field& f : line.fields)
    if (!f.used) report.error(line.number, "'" + line.keyword + "' has no field '" + f.name + "'");
}

}  // namespace talven::tables_tool
