/*
 * Reads JSON by recursive descent: parse starts at offset 0, and the helpers pass one cursor,
 * `at`, by reference, each leaving it just after what it consumed. The result is a tree whose
 * accessors check the type before giving a value. Malformed text ends in an exception carrying the
 * byte offset, while asking for the wrong type or an absent element throws a logic_error, so a
 * test fails instead of reading a default value.
 */
#pragma once
// A small JSON reader for the tests of talven-explain: parses one line into a tree of values, so
// that a test can both check that the line is well-formed JSON and read its fields. Strings come
// back as Latin-1 bytes (every code point below 256 as one byte), as the tool's input bytes were.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace talven::test {

// One class serves all types: type_ says which of the other fields is meaningful, and the rest
// keep their defaults.
class Json {
 public:
  enum class Type { null, boolean, number, string, array, object };

  static Json parse(std::string_view text) {
    std::size_t at = 0;
    Json value = parse_value(text, at);
    skip_blanks(text, at);
    // Only blanks may follow the value: "1 2" stops at offset 2 and fails.
    if (at != text.size()) fail("text after the value", at);
    return value;
  }

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::null; }
  bool boolean() const { return expect(Type::boolean).boolean_; }
  long number() const { return expect(Type::number).number_; }
  const std::string& text() const { return expect(Type::string).text_; }
  const std::vector<Json>& items() const { return expect(Type::array).items_; }
  // Works for arrays only; on an object it throws, and names().size() gives the count.
  std::size_t size() const { return items().size(); }
  const Json& operator[](std::size_t k) const {
    if (k >= items().size()) throw std::out_of_range("JSON index");
    return items_[k];
  }
  // An absent name throws instead of giving null, so a passing is_null() check proves that the
  // member was written.
  const Json& operator[](const std::string& name) const {
    const std::size_t k = find(name);
    if (k == npos) throw std::out_of_range("JSON member " + name);
    return items_[k];
  }
  // Throws when the value is not an object; it does not answer false.
  bool has(const std::string& name) const { return find(name) != npos; }
  // Member names in the order they were written.
  const std::vector<std::string>& names() const { return expect(Type::object).order_; }

 private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // Members are held as names in order_ and values in items_.
  std::size_t find(const std::string& name) const {
    const auto& names = expect(Type::object).order_;
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (names[k] == name) return k;
    }
    return npos;
  }

  // Returns the object itself so that accessors can check and read in one expression.
  const Json& expect(Type type) const {
    if (type_ != type) throw std::logic_error("JSON value of another type");
    return *this;
  }

  [[noreturn]] static void fail(const char* what, std::size_t at) {
    throw std::runtime_error(std::string("JSON: ") + what + " at " + std::to_string(at));
  }

  static void skip_blanks(std::string_view t, std::size_t& at) {
    while (at < t.size() && (t[at] == ' ' || t[at] == '\t' || t[at] == '\n' || t[at] == '\r')) ++at;
  }

  static void literal(std::string_view t, std::size_t& at, std::string_view word) {
    // substr stops at the end of the text, so a cut word such as "nul" compares unequal and needs
    // no bounds check.
    if (t.substr(at, word.size()) != word) fail("unknown word", at);
    at += word.size();
  }

  // Takes `at` by value: the caller moves the cursor past the four digits. "00e9" gives 0xE9, 233.
  static unsigned hex4(std::string_view t, std::size_t at) {
    if (at + 4 > t.size()) fail("short \\u escape", at);
    unsigned value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = t[at + k];
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<unsigned>(c - 'A' + 10);
      else
        fail("bad \\u escape", at);
    }
    return value;
  }

  static void put_code_point(std::string& out, unsigned cp, std::size_t at) {
    // Surrogate halves are above 0xFF too, so pairs need no handling.
    if (cp > 0xFF) fail("code point beyond Latin-1", at);
    out += static_cast<char>(cp);
  }

  static std::string parse_string(std::string_view t, std::size_t& at) {
    if (at >= t.size() || t[at] != '"') fail("string expected", at);
    ++at;
    std::string out;
    while (true) {
      if (at >= t.size()) fail("unterminated string", at);
      const auto c = static_cast<unsigned char>(t[at]);
      if (c == '"') {
        ++at;
        return out;
      }
      // JSON requires characters below 0x20 to be escaped, so a raw one means the tool's output is
      // wrong.
      if (c < 0x20) fail("raw control character in a string", at);
      if (c == '\\') {
        if (at + 1 >= t.size()) fail("short escape", at);
        const char e = t[at + 1];
        at += 2;
        switch (e) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u':
            put_code_point(out, hex4(t, at), at);
            at += 4;
            break;
          default:
            fail("unknown escape", at);
        }
      } else if (c < 0x80) {
        out += static_cast<char>(c);
        ++at;
      } else if ((c & 0xE0) == 0xC0 && at + 1 < t.size() &&
                 (static_cast<unsigned char>(t[at + 1]) & 0xC0) == 0x80) {
        // Joins five bits of the first byte and six of the second: C3 A9 gives 3 << 6 | 0x29 =
        // 0xE9. C4 80 gives 0x100, which is refused.
        put_code_point(out, (c & 0x1Fu) << 6 | (static_cast<unsigned char>(t[at + 1]) & 0x3Fu), at);
        at += 2;
      } else {
        // Reached by longer UTF-8 sequences, stray continuation bytes and sequences cut short.
        fail("not UTF-8 of a Latin-1 letter", at);
      }
    }
  }

  static Json parse_value(std::string_view t, std::size_t& at) {
    skip_blanks(t, at);
    if (at >= t.size()) fail("value expected", at);
    // Starts as null, so the branch for null only has to consume the word.
    Json v;
    const char c = t[at];
    if (c == 'n') {
      literal(t, at, "null");
    } else if (c == 't' || c == 'f') {
      v.type_ = Type::boolean;
      v.boolean_ = c == 't';
      // The first letter chose the value; this checks the remaining letters.
      literal(t, at, c == 't' ? "true" : "false");
    } else if (c == '"') {
      v.type_ = Type::string;
      v.text_ = parse_string(t, at);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      v.type_ = Type::number;
      const std::size_t begin = at;
      if (c == '-') ++at;
      while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
      // Only whole numbers are read. In "1.5" the cursor stops at the point, which the caller then
      // rejects.
      v.number_ = std::stol(std::string(t.substr(begin, at - begin)));
    } else if (c == '[') {
      v.type_ = Type::array;
      ++at;
      skip_blanks(t, at);
      // An empty array is settled before the loop, where a value is required after each comma; so
      // "[1,]" fails at the bracket.
      if (at < t.size() && t[at] == ']') {
        ++at;
        return v;
      }
      while (true) {
        v.items_.push_back(parse_value(t, at));
        skip_blanks(t, at);
        if (at < t.size() && t[at] == ',') {
          ++at;
        } else if (at < t.size() && t[at] == ']') {
          ++at;
          return v;
        } else {
          fail("',' or ']' expected", at);
        }
      }
    } else if (c == '{') {
      v.type_ = Type::object;
      ++at;
      skip_blanks(t, at);
      if (at < t.size() && t[at] == '}') {
        ++at;
        return v;
      }
      while (true) {
        skip_blanks(t, at);
        std::string name = parse_string(t, at);
        skip_blanks(t, at);
        if (at >= t.size() || t[at] != ':') fail("':' expected", at);
        ++at;
        // find returns the first match, so a repeated name would hide its second value; it is
        // refused instead.
        for (const std::string& known : v.order_) {
          if (known == name) fail("member given twice", at);
        }
        // Name and value are added in the same turn, which keeps both vectors aligned by index.
        v.order_.push_back(name);
        v.items_.push_back(parse_value(t, at));
        skip_blanks(t, at);
        if (at < t.size() && t[at] == ',') {
          ++at;
        } else if (at < t.size() && t[at] == '}') {
          ++at;
          return v;
        } else {
          fail("',' or '}' expected", at);
        }
      }
    } else {
      fail("value expected", at);
    }
    return v;
  }

  Type type_ = Type::null;
  bool boolean_ = false;
  long number_ = 0;
  std::string text_;
  // Holds array elements or member values. A vector of the still incomplete class is allowed as a
  // member since C++17.
  std::vector<Json> items_;
  std::vector<std::string> order_;
};

}  // namespace talven::test
