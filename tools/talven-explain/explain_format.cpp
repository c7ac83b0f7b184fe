/*
 * Renders the explanation of one stay, or the summary of a run, as French text for a terminal or
 * as one line of JSON. Field values and the sentences built around them stay in Latin-1 until
 * terminal_text or json_string turns them into UTF-8, whereas literals sent straight to the text
 * output are already UTF-8, so converting those again would garble them. Both outputs share
 * error_sentence and final_rule_sentence. The JSON writers append nested JsonObject values to a
 * single string and print it at the end, so keys, values and closes must follow document order.
 * Writers test the optional walk before calling the helpers that dereference it.
 */
#include "explain_format.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "error_fields.h"
#include "explain_labels.h"
#include "node_words.h"
#include "run_summary.h"

namespace talven::explain {
namespace {

// Covers the C0 range, DEL (0x7F) and the C1 range up to 0x9F. The argument must be unsigned char:
// with a signed char, 0xE9 would be negative, compare below 0x20 and pass for a control.
bool is_control(unsigned char c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Latin-1 values equal the first 256 Unicode code points, so two bytes are enough for the upper
// half. For 0xE9, 0xC0 | 3 gives 0xC3 and 0x80 | 0x29 gives 0xA9, which is "é" in UTF-8.
void append_utf8(std::string& out, unsigned char c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string hex_escape(const char* format, unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(c));
  return text;
}

// Reads up to the terminating NUL, so the array must hold one: three bytes carry at most two
// characters, and the overload below at most three.
std::string text_field(const std::array<char, 3>& field) { return std::string(field.data()); }
std::string text_field(const std::array<char, 4>& field) { return std::string(field.data()); }

// A code for reading, in UTF-8: trailing blanks removed, "(vide)" for a blank code.
std::string code_for_reading(std::string_view code) { return terminal_text(code_words(code)); }

// An empty list reads "aucun", while a blank code inside a list still shows as "(vide)", so the
// reader can tell no code from an empty slot.
std::string codes_for_reading(const std::vector<std::string>& codes) {
  if (codes.empty()) return "aucun";
  std::string text;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    if (k > 0) text += ", ";
    text += code_for_reading(codes[k]);
  }
  return text;
}

// Both ends are included, and a span of one line takes the singular: 12 and 12 give "ligne 12", 12
// and 14 give "lignes 12-14".
std::string lines_text(long first, long last) {
  if (first == last) return "ligne " + std::to_string(first);
  return "lignes " + std::to_string(first) + "-" + std::to_string(last);
}

// The octal bytes are a UTF-8 "à", so the result goes straight to the stream. Passed through
// terminal_text, the byte 0xC3 would be read as a Latin-1 letter and encoded a second time.
std::string rum_span_text(int first, int last) {
  if (first == last) return "RUM " + std::to_string(first);
  return "RUM " + std::to_string(first) + " \303\240 " + std::to_string(last);
}

// Returns UTF-8: the tag and the clinic grouping are converted one by one, and the literals around
// them already are UTF-8. The format code is optional, and a line without one shows just its tag
// and length.
std::string format_text(const LineFacts& line) {
  std::string text =
      "\"" + terminal_text(line.tag) + "\", " + std::to_string(line.length) + " caract\303\250res";
  if (line.format_code) {
    switch (*line.format_code) {
      case 4:
        text += ", format 97";
        break;
      case 5:
        text += ", format 2000";
        break;
      case 59:
        // The actual length is already in the text, so adding the expected one here lets the
        // reader compare the two, as in "150 caractères, 160 attendus".
        text += ", " + std::to_string(line.expected_length) +
                " attendus pour sa version et ses compteurs (code de format 59)";
        break;
      // A code without words of its own is still shown by number, so that a new value does not
      // vanish from the output.
      default:
        text += ", code de format " + std::to_string(*line.format_code);
        break;
    }
  }
  // The grouping is shown just when it differs from the blank value. The view is built with the
  // array's size, so no terminator is needed.
  if (line.clinic_grouping != blank_clinic_grouping) {
    text +=
        ", groupage clinique \"" +
        terminal_text(std::string_view(line.clinic_grouping.data(), line.clinic_grouping.size())) +
        "\"";
  }
  return text;
}

// Relies on the three result fields being filled, so callers use it for stays that were grouped or
// that reached the pipeline.
std::string result_text(const StayExplanation& stay) {
  return "CMD " + text_field(stay.result.cmd) + ", GHM " + text_field(stay.result.ghm) +
         ", code retour " + text_field(stay.result.return_code);
}

// Gives the words after the line numbers in the heading of a stay. A grouped stay with a non-zero
// return code still counts as grouped, but "en erreur".
std::string summary_text(const StayExplanation& stay) {
  switch (stay.outcome) {
    case Outcome::grouped:
      return (stay.return_code == 0 ? "group\303\251 : " : "group\303\251 en erreur : ") + result_text(stay);
    case Outcome::c05:
      // C05 has two forms. A stay that went through the pipeline has a result to show; one stopped
      // earlier has none, so the text gives the line length as the cause instead.
      return stay.reached_pipeline
                 ? "non group\303\251 : " + result_text(stay) +
                       ", rejet\303\251 au format non conforme (C05)"
                 : "non group\303\251 : la longueur d'une ligne ne correspond pas \303\240 sa version et "
                   "\303\240 ses compteurs, rejet\303\251 au format non conforme (C05)";
    case Outcome::rejected:
    case Outcome::too_many_lines:
      return "rejet\303\251 \303\240 la lecture : " + terminal_text(stay.reason);
  }
  // Reached just for a value outside the enumerators, since each case above returns.
  return {};
}

const LineFacts* line_of(const StayExplanation& stay, int rum) {
  const long number = stay.first_line + rum;
  for (const LineFacts& line : stay.lines) {
    if (line.number == number) return &line;
  }
  return nullptr;
}

// The fields an error judged, with their values (Latin-1).
std::string fields_words(const StayExplanation& stay, const ErrorFacts& error) {
  // Stays in Latin-1, because the field words and values are. This is why the accents below are
  // single bytes such as \351, unlike the two-byte ones in the functions that return UTF-8.
  std::string text;
  for (const FieldFacts& field : error.fields) {
    if (!text.empty()) text += ", ";
    text += std::string(field_words(field.field));
    // A value taken from another RUM names that RUM, since the error itself is reported on the RUM
    // in error.
    if (field.which != FieldRum::self) {
      text += " " + std::string(field_rum_words(field.which)) + " (RUM " + std::to_string(field.rum) + ")";
    }
    text += " \"" + field.value + "\"";
  }
  // For a code decided by its table entry, the raw byte is printed next to the two readings of it,
  // so the verdict can be checked against the table: "octet 3 de ses attributs = 0x05".
  if (error.table_bits) {
    const TableBitsFacts& bits = *error.table_bits;
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", bits.value);
    text += " (octet " + std::to_string(bits.byte) + " de ses attributs = " + byte + " : " +
            (bits.usable ? "utilisable" : "non utilisable") + ", " +
            (bits.refused ? "refus\351" : "non refus\351") + ")";
  }
  // Code 59 is about the line as a whole, so its tag and length come from the line's facts. If
  // line_of finds no line, the text simply goes without them.
  if (error.kind == ErrorKind::rum && error.code == 59) {
    if (const LineFacts* line = line_of(stay, error.rum)) {
      text += "ligne de version \"" + line->tag + "\", " + std::to_string(line->length) + " caract\350res";
      // A negative expected length means that there is none to compare with, so just the actual
      // length is given.
      if (line->expected_length >= 0) {
        text += ", " + std::to_string(line->expected_length) + " attendus pour sa version et ses compteurs";
      }
    }
  }
  return text;
}

// The step of the path that led to node `number`, or -1.
long step_leading_to(const WalkFacts& walk, long number) {
  // Searches from the last step back, so the latest one wins if several lead to the same node. The
  // condition compares k before lowering it, which lets the unsigned index reach 0 without
  // wrapping inside the body.
  for (std::size_t k = walk.nodes.size(); k-- > 0;) {
    if (walk.nodes[k].next == number) return static_cast<long>(k);
  }
  return -1;
}

// What the test of the walk's node k read.
const NodeReading& reading_of(const WalkFacts& walk, std::size_t k) {
  // Static, because the function returns a reference: a local object would be gone by the time the
  // caller read it. It stands in for a step that has no recorded reading.
  static const NodeReading none;
  return k < walk.readings.size() ? walk.readings[k] : none;
}

// Needs stay.walk to be set and k to be below the number of visited nodes, as neither is tested
// here. The two walk lists go along so that list entries can be put into words.
NodeWords words_of(const StayExplanation& stay, std::size_t k, const TableNames* names) {
  const WalkFacts& walk = *stay.walk;
  return node_words(walk.nodes[k], reading_of(walk, k), stay.lists.walk_diagnoses,
                    stay.lists.walk_procedures, names);
}

// What a `grouping` error is, in words (Latin-1): the tree node that set it and the question
// whose answer led there.
std::string grouping_words(const StayExplanation& stay, const ErrorFacts& error,
                           const TableNames* names) {
  // Codes take at least two digits here, so 5 reads "05", as in the other return code texts.
  char code[16];
  std::snprintf(code, sizeof code, "%02d", error.code);
  std::string text;
  // The source decides the wording: a leaf gives its return code as the walk ends on it, while a
  // test 28 node sets an error on the way.
  if (error.source == GroupingSource::leaf) {
    text = std::string("code retour ") + code + " donn\351 par la feuille " + std::to_string(error.node) +
           " de l'arbre (table de groupage)";
  } else {
    text = std::string("erreur de groupage ") + code + " pos\351e par le noeud " +
           std::to_string(error.node) + " de l'arbre (test 28, table de groupage)";
  }
  // Table names are optional twice over: the caller may pass null, and a node may have no entry.
  // The sentence then keeps the node number alone.
  if (names != nullptr) {
    const auto it = names->nodes.find(error.node);
    if (it != names->nodes.end()) text += " : " + it->second;
  }
  if (stay.walk) {
    // Adds the question whose answer led to this node. A node that no step leads to, such as the
    // first one of the walk, gives -1 and gets no such ending.
    const long before = step_leading_to(*stay.walk, error.node);
    if (before >= 0) {
      const auto k = static_cast<std::size_t>(before);
      text += ", atteint apr\350s " + node_sentence(stay.walk->nodes[k], words_of(stay, k, names));
    }
  }
  return text;
}

}  // namespace

// Returns Latin-1, so callers must convert it for output. Grouping errors are described by their
// place in the tree; the other kinds by the fields judged and then the label. The result can be
// empty when there are neither fields nor a label, and error_text then puts its own words in.
std::string error_sentence(const StayExplanation& stay, const ErrorFacts& error,
                           const TableNames* names) {
  std::string text;
  if (error.kind == ErrorKind::grouping) {
    text = grouping_words(stay, error, names);
  } else {
    text = fields_words(stay, error);
    const std::string label = error_label(error);
    // The separator is added just when fields come before the label, so a label alone does not
    // start with " : ".
    if (!label.empty()) text += (text.empty() ? "" : " : ") + label;
  }
  return text;
}

// Says in Latin-1 why the stay got its return code, from the error marked as deciding. It is empty
// for a stay that did not reach the pipeline or whose return code is 0 or less, and callers take
// empty as "no rule to show".
std::string final_rule_sentence(const StayExplanation& stay) {
  if (!stay.reached_pipeline || stay.return_code <= 0) return {};
  // Points into stay.errors. If several errors were marked, the last would be used; with none
  // marked, the text falls back to the bare return code.
  const ErrorFacts* decided = nullptr;
  for (const ErrorFacts& error : stay.errors) {
    if (error.decides) decided = &error;
  }
  char code[16];
  std::snprintf(code, sizeof code, "%02d", stay.return_code);
  std::string text;
  // When the leaf gave another code than the stay ended with, both are stated. A leaf code of 0
  // and a return code of 12 give "la feuille 57 donne le code retour 00 ; code retour 12",
  // followed by the reason.
  if (stay.walk && stay.walk->leaf_number && stay.walk->leaf.p1 != stay.return_code) {
    char leaf[16];
    std::snprintf(leaf, sizeof leaf, "%02d", stay.walk->leaf.p1);
    text = "la feuille " + std::to_string(*stay.walk->leaf_number) + " donne le code retour " + leaf +
           " ; ";
  }
  if (decided == nullptr) return text + "code retour " + code;
  // The case is chosen by the table in which the error was kept, not by its kind, because that
  // table is what ranks it among the others.
  switch (decided->place) {
    case ErrorPlace::rum:
      return text + "code retour " + code +
             " : le plus petit code bloquant (1 \340 59) des erreurs des RUM, ici sur le RUM " +
             std::to_string(decided->rum);
    case ErrorPlace::general:
      // The general table also takes errors of other kinds whose own table was full. A kind other
      // than general here therefore means such an overflow, and the text says so.
      if (decided->kind == ErrorKind::general) {
        return text + "code retour " + code +
               " : le plus petit code des erreurs g\351n\351rales, qui passent avant celles du groupage";
      }
      return text + "code retour " + code +
             " : le plus petit code des erreurs g\351n\351rales (tableau des erreurs de son genre plein)";
    case ErrorPlace::grouping:
      if (decided->source == GroupingSource::node_test) {
        return text + "code retour " + code +
               " : le plus petit code des erreurs de groupage, pos\351 par le noeud " +
               std::to_string(decided->node) + " (test 28)";
      }
      return text + "code retour " + code + " : celui de la feuille " + std::to_string(decided->node) +
             ", plus petit code des erreurs de groupage";
    // A dropped error is in none of the tables, so no ranking rule can be quoted and the plain
    // sentence below is used.
    case ErrorPlace::dropped:
      break;
  }
  return text + "code retour " + code;
}

namespace {

// The kind of an error as the text says it.
std::string_view kind_words(ErrorKind kind) {
  // These words are UTF-8 for the text output; the JSON uses the identifiers of kind_name instead.
  switch (kind) {
    case ErrorKind::rum: return "rum";
    case ErrorKind::grouping: return "groupage";
    case ErrorKind::general: return "g\303\251n\303\251rale";
  }
  return "";
}

// Builds one UTF-8 line per error: kind and code, then where it was raised, the sentence, and what
// became of it. The RUM number counts from 0, so its file line is added to spare the reader the
// sum.
std::string error_text(const StayExplanation& stay, const ErrorFacts& error,
                       const TableNames* names) {
  std::string text = std::string(kind_words(error.kind)) + " " + std::to_string(error.code);
  if (error.kind == ErrorKind::rum) {
    text += ", RUM " + std::to_string(error.rum) + " (ligne " +
            std::to_string(stay.first_line + error.rum) + ")";
  }
  // A negative node number means that the error is not tied to a node of the tree.
  if (error.node >= 0) {
    text += (error.source == GroupingSource::leaf ? ", feuille " : ", noeud ") +
            std::to_string(error.node);
  }
  const std::string sentence = error_sentence(stay, error, names);
  // The sentence is Latin-1 and needs converting, while the fallback is already UTF-8 and must
  // stay outside terminal_text.
  text += " : " + (sentence.empty() ? std::string("(sans libell\303\251)") : terminal_text(sentence));
  if (error.place == ErrorPlace::dropped) {
    // Kind and place names are compared as text, which works because a kind and its own table
    // share the same name. A mismatch, such as a rum error kept among the general ones, shows that
    // it was moved; the dropped case is tested first because its name would differ as well.
    text += " (perdue : general_errors \303\251tait plein)";
  } else if (place_name(error.place) != kind_name(error.kind)) {
    text += " (gard\303\251e dans general_errors : son propre tableau \303\251tait plein)";
  }
  if (error.decides) text += "  <- code retour";
  return text;
}

// Needs stay.walk to be set; write_grouping_text tests it before the call. Steps are listed in the
// order walked, then the leaf, then a failure if the walk broke off.
void write_tree_text(std::ostream& out, const StayExplanation& stay, const TableNames* names) {
  const WalkFacts& walk = *stay.walk;
  out << "  arbre (" << walk.tree_nodes << " noeuds) :\n";
  for (std::size_t k = 0; k < walk.nodes.size(); ++k) {
    out << "    " << terminal_text(node_sentence(walk.nodes[k], words_of(stay, k, names))) << "\n";
  }
  if (walk.leaf_number) {
    char text[64];
    // A leaf reuses the fields of a node: p2 holds the CMD, child_base the GHM and p1 the return
    // code. The widths pad with zeros, so 5, 12 and 0 read "CMD 05, GHM 012, code retour 00".
    std::snprintf(text, sizeof text, "CMD %02d, GHM %03d, code retour %02d", walk.leaf.p2,
                  walk.leaf.child_base, walk.leaf.p1);
    out << "    feuille " << *walk.leaf_number << " : " << text;
    if (names != nullptr) {
      const auto it = names->nodes.find(*walk.leaf_number);
      if (it != names->nodes.end()) out << " (" << terminal_text(it->second) << ")";
    }
    out << "\n";
  }
  if (walk.failure) out << "    \303\251chec du parcours : " << terminal_text(walk_failure_text(walk)) << "\n";
}

// The clinic's grouping as talven read it for the record: CMD, GHM and return code at 0-based
// positions 37, 39 and 42 of the RSA record, after the two characters carried in front.
struct ClinicFields {
  std::string cmd, ghm, return_code;
};
// Returns nothing when there is no clinic grouping to compare with. Just the first line's grouping
// is tested.
std::optional<ClinicFields> clinic_fields(const StayExplanation& stay) {
  // The order matters: the emptiness tests come before lines[0] and the record are read. The last
  // field starts at 42 and takes 2 characters, hence the minimum of 44; a shorter record would cut
  // a field or make substr throw.
  if (!stay.record || stay.outcome != Outcome::grouped || stay.lines.empty() ||
      stay.lines[0].clinic_grouping == blank_clinic_grouping || stay.record->size() < 44) {
    return std::nullopt;
  }
  return ClinicFields{stay.record->substr(37, 2), stay.record->substr(39, 3), stay.record->substr(42, 2)};
}

// UTF-8 words for the text output; the JSON gives comparison_id instead. "none" leaves the switch
// and shares the final "aucune".
std::string comparison_words(Comparison category) {
  switch (category) {
    case Comparison::identical: return "group\303\251 \303\240 l'identique";
    case Comparison::identical_cm90: return "group\303\251 \303\240 l'identique en CM 90";
    case Comparison::identical_cm90_code:
      return "CM 90, groupe identique, code retour diff\303\251rent";
    case Comparison::ghm_ghm: return "GHM xxx / GHM yyy diff\303\251rent";
    case Comparison::ghm_cm90: return "GHM xxx / CM 90";
    case Comparison::cm90_ghm: return "CM 90 / GHM xxx";
    case Comparison::cm90_cm90: return "CM 90 / CM 90, groupe diff\303\251rent";
    case Comparison::none: break;
  }
  return "aucune";
}

// Follows the stay through the pipeline: errors, merged units, main RUM, lists, tree, result and
// comparison. A stage that was not reached gets a line saying so, which keeps "not done" apart
// from "done and empty".
void write_grouping_text(std::ostream& out, const StayExplanation& stay, const TableNames* names) {
  if (stay.errors.empty()) {
    out << "  erreurs : aucune\n";
  } else {
    out << "  erreurs, dans l'ordre o\303\271 elles sont pos\303\251es :\n";
    for (const ErrorFacts& error : stay.errors) out << "    " << error_text(stay, error, names) << "\n";
  }

  // Merges are reported just when a main RUM was chosen. "aucune" therefore means that the stay
  // got that far and had nothing to merge.
  if (stay.main_rum) {
    if (stay.merges.empty()) out << "  fusion d'unit\303\251s : aucune\n";
    for (const MergeFacts& merge : stay.merges) {
      out << "  fusion d'unit\303\251s : " << rum_span_text(merge.first_rum, merge.last_rum) << " ("
          << lines_text(stay.first_line + merge.first_rum, stay.first_line + merge.last_rum)
          << ") de la m\303\252me unit\303\251 \"" << terminal_text(merge.unit)
          << "\" : un RUM avec les zones du RUM " << merge.main_rum
          << ", RUM principal de la suite, l'entr\303\251e du RUM " << merge.first_rum
          << " et la sortie du RUM " << merge.last_rum << "\n";
    }
    const MainRumFacts& main = *stay.main_rum;
    out << "  RUM principal : position " << main.position;
    // A position can stand for several merged RUMs, so the chosen candidate is looked up to show
    // which RUMs it covers.
    for (const RumChoiceFacts& c : main.candidates) {
      if (c.position == main.position) out << " (" << rum_span_text(c.first_rum, c.last_rum) << ")";
    }
    out << ", classe " << main.rum_class << "\n";
    for (const RumChoiceFacts& c : main.candidates) {
      out << "    position " << c.position << " (" << rum_span_text(c.first_rum, c.last_rum)
          << ") : classe " << c.rum_class << ", dur\303\251e de s\303\251jour " << c.length_of_stay << "\n";
    }
  } else {
    out << "  RUM principal : non choisi (le s\303\251jour s'est arr\303\252t\303\251 avant le choix de l'unit\303\251 principale)\n";
  }

  if (stay.walk) {
    out << "  DiagnosisList : " << codes_for_reading(stay.lists.walk_diagnoses) << "\n";
    out << "  ProcedureList : " << codes_for_reading(stay.lists.walk_procedures) << "\n";
  } else {
    out << "  DiagnosisList, ProcedureList : non construites\n";
  }
  // These lists matter just when the return code is not 0 and a record is wanted. They are printed
  // besides the walk lists because the RSA then takes its codes in another order.
  if (stay.return_code != 0 && stay.wants_record) {
    out << "  le RSA prend les codes dans l'ordre du s\303\251jour (code retour non 00) : diagnostics "
        << codes_for_reading(stay.lists.rsa_diagnoses) << " ; actes "
        << codes_for_reading(stay.lists.rsa_procedures) << "\n";
  }

  if (stay.walk) {
    write_tree_text(out, stay, names);
  } else {
    out << "  arbre : non parcouru\n";
  }
  out << "  r\303\251sultat : " << result_text(stay);
  // The rule is Latin-1 and may be empty; testing it first avoids a pair of empty brackets.
  const std::string rule = final_rule_sentence(stay);
  if (!rule.empty()) out << " (" << terminal_text(rule) << ")";
  out << "\n";
  if (const auto clinic = clinic_fields(stay)) {
    out << "  groupage clinique : CMD " << terminal_text(clinic->cmd) << ", GHM "
        << terminal_text(clinic->ghm) << ", code retour " << terminal_text(clinic->return_code)
        << (stay.comparison.inconsistent ? " (GHM diff\303\251rents d'une ligne \303\240 l'autre)" : "")
        << " ; calcul\303\251 : " << result_text(stay) << " ; comparaison : "
        << comparison_words(stay.comparison.category) << "\n";
  }
}

// The order of the tests matters: a record that exists is shown whatever the outcome, and one that
// was wanted but is missing is reported as absent before the cases where none was due.
std::string record_text(const StayExplanation& stay) {
  if (stay.record) return terminal_text(*stay.record);
  if (stay.wants_record) return "absent du fichier de sortie";
  if (stay.outcome == Outcome::c05) return "aucun (ligne C05 dans rsa.err)";
  return "aucun";
}

// A JSON object written member by member.
class JsonObject {
 public:
  // Writes the opening brace at once and keeps a reference to the string, which must outlive the
  // object. There is no destructor to end it: close() has to be called by hand, after any nested
  // object has been closed.
  explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
  // Puts the comma before every member but the first, then leaves the text ready for a value.
  // After a bare key() the caller must append exactly one value. Names are written unescaped, so
  // they must hold no quote, backslash or control character.
  void key(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\":";
  }
  // A string literal must be wrapped in string_view before it comes here: a bare const char* would
  // pick the bool overload, as a pointer converts to bool ahead of any class type, and would be
  // written as true.
  void member(std::string_view name, std::string_view latin1) {
    key(name);
    out_ += json_string(latin1);
  }
  // An int argument would be ambiguous between long and bool, which is why callers write
  // long{...}. The braces also make the compiler refuse a conversion that could lose part of the
  // value.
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
  bool first_ = true;
};

// Writes a bare array, so the caller must have written a key first. An empty list gives [].
void json_codes(std::string& out, const std::vector<std::string>& codes) {
  out += '[';
  for (std::size_t k = 0; k < codes.size(); ++k) {
    if (k > 0) out += ',';
    out += json_string(codes[k]);
  }
  out += ']';
}

void json_node(std::string& out, const TreeNode& node) {
  JsonObject o(out);
  o.member("test", long{node.test});
  o.member("p1", long{node.p1});
  o.member("p2", long{node.p2});
  o.member("p3", long{node.p3});
  o.member("child_base", long{node.child_base});
  o.close();
}

void json_walk(std::string& out, const StayExplanation& stay, const TableNames* names) {
  const WalkFacts& walk = *stay.walk;
  JsonObject o(out);
  o.member("tree_nodes", walk.tree_nodes);
  o.key("nodes");
  out += '[';
  for (std::size_t k = 0; k < walk.nodes.size(); ++k) {
    if (k > 0) out += ',';
    const NodeVisit& visit = walk.nodes[k];
    // Taken once per step, since the question, the reading and the answer go out as separate
    // members and the full sentence is built from the same words.
    const NodeWords words = words_of(stay, k, names);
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
    v.member("question", words.question);
    v.key("reading");
    {
      // A step without a recorded reading gets the shared default one, so the "reading" object is
      // present for every node.
      const NodeReading& r = reading_of(walk, k);
      JsonObject rj(out);
      if (r.has_value) {
        rj.member("value", r.value);
      } else {
        rj.null_member("value");
      }
      if (r.has_second) {
        rj.member("second", r.second);
      } else {
        rj.null_member("second");
      }
      rj.key("entries");
      out += '[';
      // Entry numbers are indexes into one of two lists, and the node's test decides which. The
      // list is named with each entry, because the number alone would not tell.
      const bool procedures = reads_procedures(visit.node.test);
      for (int e = 0; e < r.entry_count; ++e) {
        if (e > 0) out += ',';
        JsonObject ej(out);
        const int entry = r.entries[static_cast<std::size_t>(e)];
        ej.member("list", std::string_view(procedures ? "procedure_list" : "diagnosis_list"));
        ej.member("entry", long{entry});
        const std::vector<std::string>& codes =
            procedures ? stay.lists.walk_procedures : stay.lists.walk_diagnoses;
        // The sign is tested before the cast, as a negative entry would become a huge index. An
        // entry outside the list keeps its number and gets a null code.
        if (entry >= 0 && static_cast<std::size_t>(entry) < codes.size()) {
          ej.member("code", codes[static_cast<std::size_t>(entry)]);
        } else {
          ej.null_member("code");
        }
        ej.close();
      }
      out += ']';
      rj.member("text", words.reading);
      rj.close();
    }
    v.member("answer", words.answer);
    v.member("text", node_sentence(visit, words));
    v.close();
  }
  out += ']';
  if (walk.leaf_number) {
    o.key("leaf");
    // Gives the leaf's fields the names of what they mean there: p1 as return_code, p2 as cmd and
    // child_base as ghm. They are numbers here, so a GHM written "012" in the text is 12.
    JsonObject leaf(out);
    leaf.member("node", *walk.leaf_number);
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
    // The fields of the failing node are optional in their own right, so a failure may be known by
    // its reason and node number alone.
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

// Stays as their first and last lines: [{"first_line":..,"last_line":..},...].
void json_line_spans(std::string& json, const std::vector<std::pair<long, long>>& spans) {
  json += '[';
  for (std::size_t k = 0; k < spans.size(); ++k) {
    if (k > 0) json += ',';
    JsonObject l(json);
    l.member("first_line", spans[k].first);
    l.member("last_line", spans[k].second);
    l.close();
  }
  json += ']';
}

// Takes the open object as well as the string: the key has to go through the object to get its
// comma, while the nested value is appended to the string. Both must belong to the same document.
void json_comparison(std::string& json, JsonObject& o, const StayExplanation& stay) {
  const auto clinic = clinic_fields(stay);
  if (!clinic) {
    o.null_member("comparison");
    return;
  }
  o.key("comparison");
  JsonObject c(json);
  c.key("clinic");
  {
    JsonObject g(json);
    g.member("cmd", clinic->cmd);
    g.member("ghm", clinic->ghm);
    g.member("return_code", clinic->return_code);
    g.close();
  }
  c.member("category", comparison_id(stay.comparison.category));
  c.member("inconsistent", stay.comparison.inconsistent);
  c.close();
}

}  // namespace

// Controls become visible text such as \x1B, so a byte from the input cannot move the cursor or
// change colours. A backslash is left as it is, so the result cannot be turned back into the
// original bytes.
void append_terminal_text(std::string& out, std::string_view latin1) {
  for (char ch : latin1) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_control(c)) {
      out += hex_escape("\\x%02X", c);
    } else {
      append_utf8(out, c);
    }
  }
}

std::string terminal_text(std::string_view latin1) {
  std::string out;
  // Reserves one byte per character as a first guess; accented letters take two and escapes four,
  // so the string may still grow.
  out.reserve(latin1.size());
  append_terminal_text(out, latin1);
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

// Writes one heading line for the stay and indents what belongs to it. Parts that do not apply,
// such as the grouping of a stay that did not reach the pipeline, are left out, whereas write_json
// writes them as null.
void write_text(std::ostream& out, const StayExplanation& stay, const TableNames* names) {
  out << "RSS " << terminal_text(stay.rss_number) << ", "
      << lines_text(stay.first_line, stay.last_line) << " : " << summary_text(stay) << "\n";
  for (const LineFacts& line : stay.lines) {
    out << "  ligne " << line.number << " : " << format_text(line) << "\n";
  }
  // No dropped lines is stored as a last line below the first, so this one comparison tests for
  // presence; equal numbers mean one dropped line.
  if (stay.dropped_last_line >= stay.dropped_first_line) {
    out << "  " << lines_text(stay.dropped_first_line, stay.dropped_last_line)
        << ", lues pour le m\303\252me num\303\251ro RSS avant elle, perdues avec elle (sans "
           "enregistrement propre)\n";
  }
  if (!stay.earlier_stays.empty()) {
    out << "  num\303\251ro RSS d\303\251j\303\240 vu : ";
    for (std::size_t k = 0; k < stay.earlier_stays.size(); ++k) {
      if (k > 0) out << ", ";
      const auto& [first, last] = stay.earlier_stays[k];
      out << (first == last ? "s\303\251jour de la " : "s\303\251jour des ") << lines_text(first, last);
    }
    out << " (s\303\251jour scind\303\251 ou envoy\303\251 deux fois ?)\n";
  }
  if (stay.reached_pipeline) write_grouping_text(out, stay, names);
  if (stay.run_status != 0) out << "  le traitement s'est arr\303\252t\303\251 ici, statut " << stay.run_status << "\n";
  // Leaves the two reading rejections, whose record is not an RSA. C05 is excluded although it is
  // rejected too, and so keeps the "RSA" wording.
  const bool rejection = stay.outcome != Outcome::grouped && stay.outcome != Outcome::c05;
  out << (rejection ? "  enregistrement : " : "  RSA : ") << record_text(stay) << "\n";
}

// Writes the same members in the same order for any stay, with null for what does not apply, so a
// reader can look up a key without testing the outcome first.
void write_json(std::ostream& out, const StayExplanation& stay, const TableNames* names) {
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
    // A negative expected length stands for "none" and must become null, or a reader could take it
    // for a real length.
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
      // Just the rum kind is tied to one RUM. The other kinds get null, because a 0 would name the
      // first RUM.
      if (error.kind == ErrorKind::rum) {
        e.member("rum", long{error.rum});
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
      e.key("fields");
      json += '[';
      for (std::size_t f = 0; f < error.fields.size(); ++f) {
        if (f > 0) json += ',';
        const FieldFacts& field = error.fields[f];
        JsonObject fj(json);
        fj.member("field", field.field);
        fj.member("which", field_rum_id(field.which));
        fj.member("rum", long{field.rum});
        fj.member("value", field.value);
        fj.close();
      }
      json += ']';
      if (error.table_bits) {
        e.key("table_bits");
        JsonObject b(json);
        b.member("byte", static_cast<long>(error.table_bits->byte));
        b.member("value", long{error.table_bits->value});
        b.member("usable", error.table_bits->usable);
        b.member("refused", error.table_bits->refused);
        b.close();
      } else {
        e.null_member("table_bits");
      }
      // The same sentence as in the text output. It goes in as Latin-1, since member() does the
      // conversion; calling terminal_text first would encode it twice.
      e.member("text", error_sentence(stay, error, names));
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
      // The class is a single char: a view of length 1 makes it a JSON string without needing a
      // terminator, whereas the char itself would be ambiguous between the number and bool
      // overloads.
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
    // Must match the condition in write_grouping_text, so that both outputs show the RSA order for
    // the same stays.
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
      json_walk(json, stay, names);
    } else {
      o.null_member("tree");
    }
    const std::string rule = final_rule_sentence(stay);
    if (!rule.empty()) {
      o.member("final_rule", rule);
    } else {
      o.null_member("final_rule");
    }
    json_comparison(json, o, stay);
  } else {
    // These names must stay in step with the members written in the branch above: a member added
    // there and not here would be missing, rather than null, for stays that did not reach the
    // pipeline.
    for (const char* name :
         {"result", "errors", "merges", "main_rum", "diagnosis_list", "procedure_list",
          "rsa_diagnosis_slots", "rsa_procedure_slots", "tree", "final_rule", "comparison"}) {
      o.null_member(name);
    }
  }

  o.key("earlier_stays");
  json_line_spans(json, stay.earlier_stays);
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
  // The document is printed in one go once it is complete, with a line end after it, so each stay
  // takes one line of output.
  out << json << "\n";
}

}  // namespace talven::explain

namespace talven::explain {
namespace {

// A share of `total` in percent with two decimals, French style ("12,50").
std::string percent(long count, long total) {
  // Works in hundredths of a percent with integers, and adds half the total to round to the
  // nearest. For 2 of 3, (20000 + 1) / 3 is 6667, which reads "66,67". A total of 0 gives "0,00"
  // instead of a division by zero. As each share is rounded on its own, shares may not add up to
  // 100,00.
  const long hundredths = total > 0 ? (count * 10000 + total / 2) / total : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%ld,%02ld", hundredths / 100, hundredths % 100);
  return text;
}
std::string json_percent(long count, long total) {
  std::string text = percent(count, total);
  // Depends on percent() putting a comma in its text: without one, find() would return npos and
  // the index would be out of range.
  text[text.find(',')] = '.';
  return text;
}

// The words are plural because a count follows them, and they are UTF-8, ready for the stream.
std::string_view rejection_words(Rejection rejection) {
  switch (rejection) {
    case Rejection::unknown_tag: return "lignes de version inconnue";
    case Rejection::too_short: return "lignes trop courtes";
    case Rejection::too_many_lines: return "RSS de plus de 25 lignes";
    case Rejection::c05: return "s\303\251jours au format non conforme (C05)";
  }
  return "";
}

// Sorts the RUM errors into two groups: 1 to 59 block, and any other code is listed with the
// warnings. Both summaries use it, so they agree on the limit.
bool is_blocking_code(int code) { return code >= 1 && code <= 59; }

// Looks up a label from the code alone, by way of an error whose other fields keep their defaults.
// The label is Latin-1, like that of a real error.
std::string rum_label(int code) {
  ErrorFacts error;
  error.kind = ErrorKind::rum;
  error.code = code;
  return error_label(error);
}

// The categories in the order of talvenp.log's conformity analysis.
constexpr Comparison comparison_order[] = {
    Comparison::identical,  Comparison::identical_cm90, Comparison::identical_cm90_code,
    Comparison::ghm_ghm,    Comparison::ghm_cm90,       Comparison::cm90_ghm,
    Comparison::cm90_cm90};

}  // namespace

// The lambdas index the counters by enumerator value, so the order of those enumerators and the
// layout of the arrays must agree.
void write_summary_text(std::ostream& out, const RunSummary& s) {
  const auto rejected = [&s](Rejection r) { return s.rejections[static_cast<std::size_t>(r)]; };
  const auto compared = [&s](Comparison c) { return s.comparisons[static_cast<std::size_t>(c)]; };
  out << "s\303\251jours : " << s.stays << "\n";
  out << "  group\303\251s sans erreur : " << s.grouped_clean << "\n";
  out << "  group\303\251s avec avertissements seulement : " << s.grouped_with_warnings << "\n";
  out << "  group\303\251s en erreur (code retour non 00, list\303\251s dans rsa.err) : "
      << s.grouped_in_error << "\n";
  out << "  dont en CMD 90 : " << s.in_cmd_90 << " (tous codes retour)\n";
  out << "  non group\303\251s, format non conforme (C05) : " << rejected(Rejection::c05) << "\n";
  out << "codes retour des " << s.grouped << " s\303\251jours group\303\251s :\n";
  for (const auto& [code, count] : s.return_codes) {
    char line[64];
    // The widths are minimums that align the columns: "100,00" fits in the 7 of the share.
    // snprintf cuts anything beyond the buffer, and the strings made in the call last until it
    // returns.
    std::snprintf(line, sizeof line, "  %s %8ld  %7s %%\n", terminal_text(code).c_str(), count,
                  percent(count, s.grouped).c_str());
    out << line;
  }
  // Goes through the same map twice, blocking codes first and then warnings, each under its own
  // heading.
  for (const bool blocking : {true, false}) {
    out << (blocking ? "erreurs bloquantes des RUM (1 \303\240 59) :" : "avertissements des RUM (60 et plus) :");
    // The heading is left without a line end until it is known whether anything follows: the first
    // match breaks the line, and with no match " aucun" completes it.
    bool any = false;
    for (const auto& [code, count] : s.rum_errors) {
      if (is_blocking_code(code) != blocking) continue;
      if (!any) out << "\n";
      any = true;
      out << "  " << code << " " << terminal_text(rum_label(code)) << " : " << count.errors
          << " erreur(s), " << count.stays << " s\303\251jour(s)\n";
    }
    if (!any) out << " aucun\n";
  }
  out << "rejets :\n";
  for (int r = 0; r < rejection_kinds; ++r) {
    out << "  " << rejection_words(static_cast<Rejection>(r)) << " : " << s.rejections[static_cast<std::size_t>(r)];
    // This rejection is counted in stays, so the number of lines it covers is added to make it
    // comparable with the counts of lines above.
    if (static_cast<Rejection>(r) == Rejection::c05) out << " (" << s.c05_lines << " lignes)";
    out << "\n";
  }
  if (s.clinic_lines) {
    out << "conformit\303\251 du groupage (lignes B) :\n";
    // "À l'identique" adds three categories, including the CM 90 stays with the same group but
    // another return code. With 10, 2 and 1 it shows 13, of which 3 in CM 90, and that last 1
    // appears again on the final line of the block.
    out << "  group\303\251s \303\240 l'identique : "
        << compared(Comparison::identical) + compared(Comparison::identical_cm90) +
               compared(Comparison::identical_cm90_code)
        << ", dont en CM 90 : "
        << compared(Comparison::identical_cm90) + compared(Comparison::identical_cm90_code) << "\n";
    if (s.inconsistent_stays != 0) {
      out << "  groupage inconstant dans le fichier d'entr\303\251e : " << s.inconsistent_stays << " RSA\n";
    }
    out << "  GHM xxx / GHM yyy diff\303\251rent : " << compared(Comparison::ghm_ghm) << "\n";
    out << "  GHM xxx / CM 90 : " << compared(Comparison::ghm_cm90) << "\n";
    out << "  CM 90 / GHM xxx : " << compared(Comparison::cm90_ghm) << "\n";
    out << "  CM 90 / CM 90, groupe diff\303\251rent : " << compared(Comparison::cm90_cm90) << "\n";
    out << "  CM 90 / CM 90, groupe identique, code retour diff\303\251rent : "
        << compared(Comparison::identical_cm90_code) << "\n";
  }
  // Kept in a local because the result is used twice, for the emptiness test and for the list.
  const std::vector<DuplicateFacts> duplicates = s.duplicates();
  out << "num\303\251ros RSS de plusieurs s\303\251jours :";
  if (duplicates.empty()) out << " aucun";
  out << "\n";
  for (const DuplicateFacts& d : duplicates) {
    out << "  " << terminal_text(d.rss_number) << " : " << d.stays.size() << " s\303\251jours, ";
    for (std::size_t k = 0; k < d.stays.size(); ++k) {
      if (k > 0) out << ", ";
      out << lines_text(d.stays[k].first, d.stays[k].second);
    }
    out << "\n";
  }
}

// Wraps the totals in an outer object under "summary", a key that write_json does not use, so a
// reader can tell this line from those of the stays. Two objects are open at once, and the inner
// one must be closed first.
void write_summary_json(std::ostream& out, const RunSummary& s) {
  std::string json;
  JsonObject o(json);
  o.key("summary");
  JsonObject top(json);
  top.key("stays");
  {
    JsonObject st(json);
    st.member("total", s.stays);
    st.member("grouped", s.grouped);
    st.member("grouped_clean", s.grouped_clean);
    st.member("grouped_with_warnings", s.grouped_with_warnings);
    st.member("grouped_in_error", s.grouped_in_error);
    st.member("in_cmd_90", s.in_cmd_90);
    st.member("c05", s.rejections[static_cast<std::size_t>(Rejection::c05)]);
    st.close();
  }
  top.key("return_codes");
  json += '[';
  bool first = true;
  for (const auto& [code, count] : s.return_codes) {
    if (!first) json += ',';
    // One flag serves several arrays in turn, so it has to be set back to true before each new
    // one.
    first = false;
    JsonObject c(json);
    c.member("code", code);
    c.member("count", count);
    // The share goes out as a JSON string with a point, such as "66.67", not as a number, since
    // the argument is text.
    c.member("share_percent", json_percent(count, s.grouped));
    c.close();
  }
  json += ']';
  top.key("rum_errors");
  json += '[';
  first = true;
  // Both passes fill one array, so the comma flag is not reset between them. The "blocking" member
  // takes the place of the two headings used in the text.
  for (const bool blocking : {true, false}) {
    for (const auto& [code, count] : s.rum_errors) {
      if (is_blocking_code(code) != blocking) continue;
      if (!first) json += ',';
      first = false;
      JsonObject e(json);
      e.member("code", long{code});
      e.member("label", rum_label(code));
      e.member("blocking", blocking);
      e.member("errors", count.errors);
      e.member("stays", count.stays);
      e.close();
    }
  }
  json += ']';
  top.key("rejections");
  {
    JsonObject r(json);
    // Writes one member per kind, named by rejection_id, so zero counts are present too. c05_lines
    // is added after them and counts lines, while the c05 count is in stays.
    for (int k = 0; k < rejection_kinds; ++k) {
      r.member(rejection_id(static_cast<Rejection>(k)), s.rejections[static_cast<std::size_t>(k)]);
    }
    r.member("c05_lines", s.c05_lines);
    r.close();
  }
  // A null comparison means that the run had no clinic grouping lines, which differs from an
  // object full of zeros. Unlike the text, the object gives each category on its own, without the
  // sums.
  if (s.clinic_lines) {
    top.key("comparison");
    JsonObject c(json);
    for (const Comparison category : comparison_order) {
      c.member(comparison_id(category), s.comparisons[static_cast<std::size_t>(category)]);
    }
    c.member("inconsistent", s.inconsistent_stays);
    c.close();
  } else {
    top.null_member("comparison");
  }
  top.key("duplicates");
  json += '[';
  first = true;
  for (const DuplicateFacts& d : s.duplicates()) {
    if (!first) json += ',';
    first = false;
    JsonObject dj(json);
    dj.member("rss", d.rss_number);
    dj.key("stays");
    // Writes the array that belongs to the key just before it; the spans hold line numbers, not
    // stay numbers.
    json_line_spans(json, d.stays);
    dj.close();
  }
  json += ']';
  top.close();
  o.close();
  out << json << "\n";
}

}  // namespace talven::explain
