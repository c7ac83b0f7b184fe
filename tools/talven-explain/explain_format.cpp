/*
 * Turns the facts gathered about one stay into either a readable report or a single line of JSON.
 * write_text streams its lines straight to the output, while write_json builds the whole object in
 * one string and writes it at the end. Both go through the same StayExplanation: the lines read,
 * the grouping steps if the stay got that far, then the record. Tags, codes and labels stay raw
 * Latin-1 until terminal_text or json_string converts and escapes them, so converting them earlier
 * would encode them twice.
 */
#include "explain_format.h"

#include <cstdio>
#include <vector>

#include "explain_labels.h"

namespace talven::explain {
namespace {

// Besides the range below 0x20 this takes in DEL (0x7F) and 0x80 to 0x9F, which are control
// characters in Latin-1 too. 0xA0 is the first byte above them that counts as text.
bool is_control(unsigned char c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Latin-1 byte values equal their Unicode code points, so two UTF-8 bytes are enough for the upper
// half.
void append_utf8(std::string& out, unsigned char c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    // The top two bits go into the lead byte and the low six into the continuation byte: 0xE9
    // gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string hex_escape(const char* format, unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(c));
  return text;
}

// Reads up to the first NUL, so the array has to hold a terminator: at most two characters of text
// here, three in the overload below. A field without one would be read past its end.
std::string text_field(const std::array<char, 3>& field) { return std::string(field.data()); }
std::string text_field(const std::array<char, 4>& field) { return std::string(field.data()); }

// A code for reading: trailing blanks removed, "(blank)" for a blank code.
std::string code_for_reading(std::string_view code) {
  // Blanks are counted off on the raw bytes, before escaping. A code of four characters padded
  // with two blanks ends at 4, and one made of blanks alone ends at 0, as an empty one does.
  std::size_t end = code.size();
  while (end > 0 && code[end - 1] == ' ') --end;
  if (end == 0) return "(blank)";
  return terminal_text(code.substr(0, end));
}

// An empty list reads "none", whereas a list with one blank code reads "(blank)", so an unused
// slot can be told from a list without slots.
std::string codes_for_reading(const std::vector<std::string>& codes) {
  if (codes.empty()) return "none";
  std::string text;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    if (k > 0) text += ", ";
    text += code_for_reading(codes[k]);
  }
  return text;
}

std::string lines_text(long first, long last) {
  if (first == last) return "line " + std::to_string(first);
  return "lines " + std::to_string(first) + "-" + std::to_string(last);
}

std::string rum_span_text(int first, int last) {
  if (first == last) return "RUM " + std::to_string(first);
  return "RUM " + std::to_string(first) + " to " + std::to_string(last);
}

std::string format_text(const LineFacts& line) {
  std::string text =
      "\"" + terminal_text(line.tag) + "\", " + std::to_string(line.length) + " characters";
  // Without a format code the text stops at tag and length. The expected length is printed for
  // code 59 alone, since that message is the one that compares it with the actual length.
  if (line.format_code) {
    switch (*line.format_code) {
      case 4:
        text += ", format 97";
        break;
      case 5:
        text += ", format 2000";
        break;
      case 59:
        text += ", " + std::to_string(line.expected_length) +
                " expected for its tag and counts (format code 59)";
        break;
      default:
        text += ", format code " + std::to_string(*line.format_code);
        break;
    }
  }
  // The view is built from pointer and size because the array is taken whole, with no terminator
  // expected. A blank grouping is left out here, while the JSON form prints it as it is.
  if (line.clinic_grouping != blank_clinic_grouping) {
    text +=
        ", clinic grouping \"" +
        terminal_text(std::string_view(line.clinic_grouping.data(), line.clinic_grouping.size())) +
        "\"";
  }
  return text;
}

std::string result_text(const StayExplanation& stay) {
  return "CMD " + text_field(stay.result.cmd) + ", GHM " + text_field(stay.result.ghm) +
         ", return code " + text_field(stay.result.return_code);
}

// One outcome can give two sentences: a grouped stay with a nonzero return code reads "grouped in
// error", and a C05 stay shows result codes only if it reached the pipeline.
std::string summary_text(const StayExplanation& stay) {
  switch (stay.outcome) {
    case Outcome::grouped:
      return (stay.return_code == 0 ? "grouped: " : "grouped in error: ") + result_text(stay);
    case Outcome::c05:
      return stay.reached_pipeline
                 ? "not grouped: " + result_text(stay) + ", rejected as format not conforming (C05)"
                 : "not grouped: a line's length does not match its tag and counts, rejected as "
                   "format not conforming (C05)";
    case Outcome::rejected:
    case Outcome::too_many_lines:
      return "rejected by the input stream: " + terminal_text(stay.reason);
  }
  // Reached only for a value outside the enumerators; the summary is then empty.
  return {};
}

// Builds one line from the kind and code, the place in the stay or tree, the label, where the
// error was stored and whether it decided the return code.
std::string error_text(const StayExplanation& stay, const ErrorFacts& error) {
  std::string text = std::string(kind_name(error.kind)) + " " + std::to_string(error.code);
  if (error.kind == ErrorKind::rum) {
    text += ", RUM " + std::to_string(error.rum) + " (line " +
            std::to_string(stay.first_line + error.rum) + ")";
  }
  // A negative node means the error is tied to no tree node; node 0 is the root and is printed.
  if (error.node >= 0) {
    text += (error.source == GroupingSource::leaf ? " at leaf " : " at node ") +
            std::to_string(error.node);
  }
  const std::string label = error_label(error);
  text += ": " + (label.empty() ? std::string("(no label)") : terminal_text(label));
  // Kind and place names are compared as text, and an error kept in its own array has the same
  // word for both. A grouping error placed in "general" differs, so it is reported as overflow.
  // Changing the spelling in kind_name or place_name alone would add this remark to errors that
  // were stored normally.
  if (error.place == ErrorPlace::dropped) {
    text += " (dropped: general_errors was full)";
  } else if (place_name(error.place) != kind_name(error.kind)) {
    text += " (kept in general_errors: its own array was full)";
  }
  if (error.decides) text += "  <- return code";
  return text;
}

void write_tree_text(std::ostream& out, const WalkFacts& walk) {
  out << "  tree (" << walk.tree_nodes << " nodes):\n";
  for (const NodeVisit& visit : walk.nodes) {
    const TreeNode& node = visit.node;
    out << "    node " << visit.number << ": test " << node.test << " ("
        << node_test_name(node.test) << "), p1 " << node.p1 << ", p2 " << node.p2 << ", p3 "
        << node.p3 << ": result " << visit.result << " -> node " << visit.next << "\n";
  }
  // At a leaf the node fields take other meanings: p2 is the CMD, child_base the GHM and p1 the
  // return code. Values 5, 42 and 0 print as "CMD 05, GHM 042, return code 00".
  if (walk.leaf_number) {
    char text[64];
    std::snprintf(text, sizeof text, "CMD %02d, GHM %03d, return code %02d", walk.leaf.p2,
                  walk.leaf.child_base, walk.leaf.p1);
    out << "    leaf " << *walk.leaf_number << ": " << text << "\n";
  }
  // Tested apart from the leaf, so a walk that carries both a leaf and a failure shows both.
  if (walk.failure) out << "    walk failure: " << walk_failure_text(walk) << "\n";
}

// Called for stays that reached the pipeline. A step that did not take place gets a line saying
// so, which lets a reader see where the stay stopped.
void write_grouping_text(std::ostream& out, const StayExplanation& stay) {
  if (stay.errors.empty()) {
    out << "  errors: none\n";
  } else {
    out << "  errors, in recording order:\n";
    for (const ErrorFacts& error : stay.errors) out << "    " << error_text(stay, error) << "\n";
  }

  // Merges are reported only once a main RUM is known; without one, the text says nothing of them,
  // while write_json lists stay.merges in either case.
  if (stay.main_rum) {
    if (stay.merges.empty()) out << "  unit merge: none\n";
    for (const MergeFacts& merge : stay.merges) {
      out << "  unit merge: " << rum_span_text(merge.first_rum, merge.last_rum) << " ("
          << lines_text(stay.first_line + merge.first_rum, stay.first_line + merge.last_rum)
          << ") share unit \"" << terminal_text(merge.unit) << "\": one RUM with the fields of RUM "
          << merge.main_rum << ", the run's main RUM, the entry of RUM " << merge.first_rum
          << " and the exit of RUM " << merge.last_rum << "\n";
    }
    const MainRumFacts& main = *stay.main_rum;
    out << "  main RUM: position " << main.position;
    // A candidate may span several merged RUMs, so its position need not equal a RUM number. The
    // loop finds the chosen candidate to print its span; if no position matches, the span is left
    // out.
    for (const RumChoiceFacts& c : main.candidates) {
      if (c.position == main.position) out << " (" << rum_span_text(c.first_rum, c.last_rum) << ")";
    }
    out << ", class " << main.rum_class << "\n";
    for (const RumChoiceFacts& c : main.candidates) {
      out << "    position " << c.position << " (" << rum_span_text(c.first_rum, c.last_rum)
          << "): class " << c.rum_class << ", length of stay " << c.length_of_stay << "\n";
    }
  } else {
    out << "  main RUM: not chosen (the stay stopped before the main unit choice)\n";
  }

  if (stay.walk) {
    out << "  DiagnosisList: " << codes_for_reading(stay.lists.walk_diagnoses) << "\n";
    out << "  ProcedureList: " << codes_for_reading(stay.lists.walk_procedures) << "\n";
  } else {
    out << "  DiagnosisList, ProcedureList: not built\n";
  }
  // These slots matter only when a record is wanted and the return code is not 0, so the lists
  // above can differ from what this line shows.
  if (stay.return_code != 0 && stay.wants_record) {
    out << "  the RSA takes the slots in workspace order (return code not 00): diagnoses "
        << codes_for_reading(stay.lists.rsa_diagnoses) << "; procedures "
        << codes_for_reading(stay.lists.rsa_procedures) << "\n";
  }

  if (stay.walk) {
    write_tree_text(out, *stay.walk);
  } else {
    out << "  tree: not walked\n";
  }
  out << "  result: " << result_text(stay) << "\n";
}

// The order of the tests matters: a record that exists is shown first, and only then does a wanted
// one count as missing. The C05 wording is thus left for stays that want no record.
std::string record_text(const StayExplanation& stay) {
  if (stay.record) return terminal_text(*stay.record);
  if (stay.wants_record) return "missing from the output file";
  if (stay.outcome == Outcome::c05) return "none (C05 line in rsa.err)";
  return "none";
}

// A JSON object written member by member.
class JsonObject {
 public:
  // The opening brace is written at once, but there is no destructor to write the closing one, so
  // each object needs its close() call. Nested objects append to the same string, so an inner one
  // must be closed before the outer one gets its next member.
  explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
  // Leaves the text right after the colon, and the caller must then append exactly one value. The
  // name is copied without escaping, so it has to be plain ASCII with no quote or backslash.
  void key(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\":";
  }
  // Callers pick among the three overloads by type. A plain int fits long and bool equally well
  // and would not compile, hence the long{...} at the calls. A string literal would convert to
  // bool and print true, so text has to arrive as a std::string or a string_view.
  void member(std::string_view name, std::string_view latin1) {
    key(name);
    out_ += json_string(latin1);
  }
  void member(std::string_view name, long value) {
    key(name);
    out_ += std::to_string(value);
  }
  void member(std::string_view name, bool value) {
    key(name);
    out_ += value ? "true" : "false";
  }
  void null_member(std::string_view name) {
    key(name);
    out_ += "null";
  }
  void close() { out_ += '}'; }

 private:
  std::string& out_;
  // Keeps the comma out before the first member; key() clears it.
  bool first_ = true;
};

// Codes keep their trailing blanks here, unlike in the text form, and an empty list gives [].
void json_codes(std::string& out, const std::vector<std::string>& codes) {
  out += '[';
  for (std::size_t k = 0; k < codes.size(); ++k) {
    if (k > 0) out += ',';
    out += json_string(codes[k]);
  }
  out += ']';
}

// Writes the fields under their raw names with no reading of them, because a node that made the
// walk fail may not be a proper leaf or test.
void json_node(std::string& out, const TreeNode& node) {
  JsonObject o(out);
  o.member("test", long{node.test});
  o.member("p1", long{node.p1});
  o.member("p2", long{node.p2});
  o.member("p3", long{node.p3});
  o.member("child_base", long{node.child_base});
  o.close();
}

void json_walk(std::string& out, const WalkFacts& walk) {
  JsonObject o(out);
  o.member("tree_nodes", walk.tree_nodes);
  o.key("nodes");
  out += '[';
  // The array is written by hand between key() and the next member, since JsonObject handles
  // commas between members but not between elements.
  for (std::size_t k = 0; k < walk.nodes.size(); ++k) {
    if (k > 0) out += ',';
    const NodeVisit& visit = walk.nodes[k];
    JsonObject v(out);
    v.member("node", visit.number);
    v.member("test", long{visit.node.test});
    v.member("name", node_test_name(visit.node.test));
    v.member("p1", long{visit.node.p1});
    v.member("p2", long{visit.node.p2});
    v.member("p3", long{visit.node.p3});
    v.member("child_base", long{visit.node.child_base});
    v.member("result", long{visit.result});
    v.member("next", visit.next);
    v.close();
  }
  out += ']';
  if (walk.leaf_number) {
    o.key("leaf");
    JsonObject leaf(out);
    leaf.member("node", *walk.leaf_number);
    // The same mapping of node fields to result codes as in write_tree_text; the two must change
    // together.
    leaf.member("return_code", long{walk.leaf.p1});
    leaf.member("cmd", long{walk.leaf.p2});
    leaf.member("ghm", long{walk.leaf.child_base});
    leaf.close();
  } else {
    o.null_member("leaf");
  }
  if (walk.failure) {
    o.key("failure");
    JsonObject failure(out);
    failure.member("reason", walk_failure_id(*walk.failure));
    failure.member("node", walk.failure_node);
    // The fields are optional because a failure may name a node whose contents were not recorded.
    if (walk.failure_node_fields) {
      failure.key("node_fields");
      json_node(out, *walk.failure_node_fields);
    } else {
      failure.null_member("node_fields");
    }
    failure.member("text", walk_failure_text(walk));
    failure.close();
  } else {
    o.null_member("failure");
  }
  o.close();
}

}  // namespace

// Escaping keeps a stray newline or escape byte in the input from breaking the report's layout or
// driving the terminal. The bytes 0x41 0xE9 0x09 come out as A, é and the four characters \x09.
std::string terminal_text(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (char ch : latin1) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_control(c)) {
      out += hex_escape("\\x%02X", c);
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

std::string json_string(std::string_view latin1) {
  std::string out = "\"";
  out.reserve(latin1.size() + 2);
  for (char ch : latin1) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (is_control(c)) {
      out += hex_escape("\\u%04x", c);
    } else {
      append_utf8(out, c);
    }
  }
  out += '"';
  return out;
}

void write_text(std::ostream& out, const StayExplanation& stay) {
  out << "RSS " << terminal_text(stay.rss_number) << ", "
      << lines_text(stay.first_line, stay.last_line) << ": " << summary_text(stay) << "\n";
  for (const LineFacts& line : stay.lines) {
    out << "  line " << line.number << ": " << format_text(line) << "\n";
  }
  // A last line below the first marks an empty range, meaning nothing was dropped; equal numbers
  // mean one dropped line.
  if (stay.dropped_last_line >= stay.dropped_first_line) {
    out << "  " << lines_text(stay.dropped_first_line, stay.dropped_last_line)
        << ", gathered for the same RSS number before it, dropped with it (no record of their "
           "own)\n";
  }
  if (stay.reached_pipeline) write_grouping_text(out, stay);
  if (stay.run_status != 0) out << "  the run ended here, with status " << stay.run_status << "\n";
  // True for rejected and too_many_lines. A C05 stay is not one of these: its last line is
  // labelled RSA.
  const bool rejection = stay.outcome != Outcome::grouped && stay.outcome != Outcome::c05;
  out << (rejection ? "  record: " : "  RSA: ") << record_text(stay) << "\n";
}

// Each top-level key is written on every path, with null where it does not apply, so a reader can
// rely on a fixed set of keys in a fixed order.
void write_json(std::ostream& out, const StayExplanation& stay) {
  std::string json;
  JsonObject o(json);
  o.member("rss", stay.rss_number);
  o.member("outcome", outcome_name(stay.outcome));
  o.member("first_line", stay.first_line);
  o.member("last_line", stay.last_line);

  o.key("lines");
  json += '[';
  for (std::size_t k = 0; k < stay.lines.size(); ++k) {
    if (k > 0) json += ',';
    const LineFacts& line = stay.lines[k];
    JsonObject l(json);
    l.member("line", line.number);
    l.member("tag", line.tag);
    l.member("length", line.length);
    // A negative length stands for "not known" and becomes null; 0 is kept as a number.
    if (line.expected_length >= 0) {
      l.member("expected_length", line.expected_length);
    } else {
      l.null_member("expected_length");
    }
    if (line.format_code) {
      l.member("format_code", long{*line.format_code});
    } else {
      l.null_member("format_code");
    }
    l.member("clinic_grouping",
             std::string_view(line.clinic_grouping.data(), line.clinic_grouping.size()));
    l.close();
  }
  json += ']';

  const bool rejection = stay.outcome != Outcome::grouped && stay.outcome != Outcome::c05;
  // The same test as in write_text. It also decides further down whether the record goes under
  // "rsa" or "record".
  if (rejection) {
    o.key("rejection");
    JsonObject r(json);
    r.member("message", stay.message);
    r.member("reason", stay.reason);
    if (stay.dropped_last_line >= stay.dropped_first_line) {
      r.key("dropped_lines");
      JsonObject d(json);
      d.member("first", stay.dropped_first_line);
      d.member("last", stay.dropped_last_line);
      d.close();
    } else {
      r.null_member("dropped_lines");
    }
    r.close();
  } else {
    o.null_member("rejection");
  }

  if (stay.reached_pipeline) {
    o.key("result");
    JsonObject r(json);
    r.member("cmd", text_field(stay.result.cmd));
    r.member("ghm", text_field(stay.result.ghm));
    r.member("return_code", text_field(stay.result.return_code));
    r.close();

    o.key("errors");
    json += '[';
    for (std::size_t k = 0; k < stay.errors.size(); ++k) {
      if (k > 0) json += ',';
      const ErrorFacts& error = stay.errors[k];
      JsonObject e(json);
      e.member("kind", kind_name(error.kind));
      e.member("code", long{error.code});
      if (error.kind == ErrorKind::rum) {
        e.member("rum", long{error.rum});
        // Same sum as in error_text, so both forms name the same input line.
        e.member("line", stay.first_line + error.rum);
      } else {
        e.null_member("rum");
        e.null_member("line");
      }
      e.member("place", place_name(error.place));
      if (error.node >= 0) {
        e.member("node", error.node);
      } else {
        e.null_member("node");
      }
      e.member("label", error_label(error));
      e.member("decides", error.decides);
      e.close();
    }
    json += ']';

    o.key("merges");
    json += '[';
    for (std::size_t k = 0; k < stay.merges.size(); ++k) {
      if (k > 0) json += ',';
      JsonObject m(json);
      m.member("first_rum", long{stay.merges[k].first_rum});
      m.member("last_rum", long{stay.merges[k].last_rum});
      m.member("main_rum", long{stay.merges[k].main_rum});
      m.member("unit", stay.merges[k].unit);
      m.close();
    }
    json += ']';

    if (stay.main_rum) {
      o.key("main_rum");
      JsonObject m(json);
      m.member("position", long{stay.main_rum->position});
      // The class is a single char with no terminator, so the view is given its length of 1
      // explicitly.
      m.member("class", std::string_view(&stay.main_rum->rum_class, 1));
      m.key("candidates");
      json += '[';
      for (std::size_t k = 0; k < stay.main_rum->candidates.size(); ++k) {
        if (k > 0) json += ',';
        const RumChoiceFacts& c = stay.main_rum->candidates[k];
        JsonObject cj(json);
        cj.member("position", long{c.position});
        cj.member("first_rum", long{c.first_rum});
        cj.member("last_rum", long{c.last_rum});
        cj.member("class", std::string_view(&c.rum_class, 1));
        cj.member("length_of_stay", long{c.length_of_stay});
        cj.close();
      }
      json += ']';
      m.close();
    } else {
      o.null_member("main_rum");
    }

    if (stay.walk) {
      o.key("diagnosis_list");
      json_codes(json, stay.lists.walk_diagnoses);
      o.key("procedure_list");
      json_codes(json, stay.lists.walk_procedures);
    } else {
      o.null_member("diagnosis_list");
      o.null_member("procedure_list");
    }
    if (stay.return_code != 0 && stay.wants_record) {
      o.key("rsa_diagnosis_slots");
      json_codes(json, stay.lists.rsa_diagnoses);
      o.key("rsa_procedure_slots");
      json_codes(json, stay.lists.rsa_procedures);
    } else {
      o.null_member("rsa_diagnosis_slots");
      o.null_member("rsa_procedure_slots");
    }

    if (stay.walk) {
      o.key("tree");
      json_walk(json, *stay.walk);
    } else {
      o.null_member("tree");
    }
  } else {
    // These names must match the keys of the branch above, in the same order. A key added there
    // needs its entry here, or it would vanish for stays that did not reach the pipeline.
    for (const char* name :
         {"result", "errors", "merges", "main_rum", "diagnosis_list", "procedure_list",
          "rsa_diagnosis_slots", "rsa_procedure_slots", "tree"}) {
      o.null_member(name);
    }
  }

  o.member("run_status", long{stay.run_status});
  // An RSA line for a stay, a rejection record for a rejection; the other one is null.
  if (stay.record && !rejection) {
    o.member("rsa", *stay.record);
  } else {
    o.null_member("rsa");
  }
  if (stay.record && rejection) {
    o.member("record", *stay.record);
  } else {
    o.null_member("record");
  }
  o.close();
  out << json << "\n";
}

}  // namespace talven::explain
