/*
 * Puts one visited tree node into French words, as a question, the value read and an answer,
 * encoded in Latin-1. The wording is chosen by test number: seven list tests share a table of
 * phrases, and the other tests have their own case in a switch. The table set's names are
 * optional; without them attributes appear as byte and mask numbers, and with them a node's own
 * comment replaces the built question. The answer is worked out last, from the branch the visit
 * took, and the three parts are then joined into one sentence. Nothing is kept between calls.
 */
#include "node_words.h"

#include <cstdio>

#include "base/decimal.h"

namespace talven::explain {
namespace {

enum class Table { diagnosis, procedure };

using Bits = std::map<std::pair<unsigned, unsigned>, std::string>;

// Null means that there are no names at all, and callers then fall back to plain numbers.
const Bits* bits_of(const TableNames* names, Table table) {
  if (names == nullptr) return nullptr;
  return table == Table::diagnosis ? &names->diagnosis_bits : &names->procedure_bits;
}

// The mask keeps the text at two hex digits, so that it fits the buffer with its final zero: 300
// gives 0x2C, and a negative value does not spread to eight digits.
std::string hex_byte(long value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value) & 0xFFu);
  return text;
}

// An attribute bit: its name, else its byte and mask.
std::string attribute(Table table, unsigned byte, unsigned mask, const TableNames* names) {
  // Two things lead to the numeric form below: no names, or names without this bit. Byte 3 with
  // mask 16 then reads "octet 3 masque 0x10".
  if (const Bits* bits = bits_of(names, table)) {
    if (const std::string* name = bit_name(*bits, byte, mask)) return "\"" + *name + "\"";
  }
  return "octet " + std::to_string(byte) + " masque " + hex_byte(mask);
}

// The value of a whole attribute byte, with the name the table set gives that value in that
// byte, if any.
std::string byte_value(Table table, unsigned byte, long value, const TableNames* names) {
  std::string text = std::to_string(value);
  if (const Bits* bits = bits_of(names, table)) {
    // The whole value is looked up as one mask, not bit by bit. Zero and negative values stay
    // plain numbers; a negative one would turn into a huge unsigned mask.
    if (value > 0) {
      if (const std::string* name = bit_name(*bits, byte, static_cast<unsigned>(value))) {
        text += " (" + *name + ")";
      }
    }
  }
  return text;
}

// An index outside the list gives "(absent)", which differs from the "(vide)" of an entry that
// exists but is blank. Index 0 is used for the DP and index 1 for the DR, so a stay with one
// diagnosis shows its DR as "(absent)".
std::string entry_code(const std::vector<std::string>& codes, int entry) {
  if (entry < 0 || static_cast<std::size_t>(entry) >= codes.size()) return "(absent)";
  return code_words(codes[static_cast<std::size_t>(entry)]);
}

// The entries are indexes into `codes`, so the caller must pass the list that the test walked;
// with the other list the sentence would name unrelated codes. Only the first entry_count slots
// are read.
std::string found_codes(const NodeReading& reading, const std::vector<std::string>& codes) {
  std::string text;
  for (int k = 0; k < reading.entry_count; ++k) {
    if (k > 0) text += ", ";
    text += entry_code(codes, reading.entries[static_cast<std::size_t>(k)]);
  }
  return text;
}

// A blank is spelled out because it would be hard to see between quotes.
std::string character(long value) {
  const char c = static_cast<char>(value);
  if (c == ' ') return "blanc";
  return "'" + std::string(1, c) + "'";
}

// The stay kinds that bits of `mask` name (test 15).
std::string stay_kinds(unsigned mask) {
  // The position in this array is the bit number in the mask: mask 5 has bits 0 and 2 and so names
  // the first and third kinds. The octal escapes end after three digits, whereas a hex escape
  // would also swallow the "a" that follows in the first string.
  static constexpr const char* kinds[4] = {
      "plus d'un jour sans s\351ance", "plus d'un jour avec s\351ances",
      "d'un jour sans s\351ance", "d'un jour avec s\351ances"};
  std::string text;
  for (unsigned k = 0; k < 4; ++k) {
    if ((mask & (1u << k)) == 0) continue;
    if (!text.empty()) text += ", ";
    text += kinds[k];
  }
  return text.empty() ? std::string("aucun type") : text;
}

// A stay has a single kind, so the value must equal one bit exactly: 4 gives the third kind, while
// 3 matches none and is printed as a number.
std::string stay_kind(long kind) {
  for (unsigned k = 0; k < 4; ++k) {
    if (kind == (1 << k)) return stay_kinds(1u << k);
  }
  return std::to_string(kind);
}

// The two parameters are the high and low bytes of one number: p1 = 1 and p2 = 44 make 256 + 44 =
// 300, which then goes through wrap16.
std::string threshold(const TreeNode& node) {
  return std::to_string(wrap16(static_cast<long>(node.p1) * 256 + node.p2));
}

// For the DR tests `value` tells whether the DR counts and `second` holds its attribute byte, so
// the byte is shown only when the DR counts.
std::string dr_reading(const NodeReading& reading, const std::vector<std::string>& diagnoses,
                       unsigned byte, const TableNames* names) {
  if (!reading.value) return "le DR ne compte pas";
  return "DR " + entry_code(diagnoses, 1) + ", octet " + std::to_string(byte) + " = " +
         byte_value(Table::diagnosis, byte, reading.second, names);
}

// The question of a CMA search and the CMA it found.
std::string cma_question(const TreeNode& node, const TableNames* names) {
  unsigned byte = static_cast<unsigned>(node.p1);
  // A p1 above 128 carries two facts, the byte number and the exclusion by the DP: 131 means byte
  // 3 with exclusion. The comparison is strict, so 128 itself stays a byte number without
  // exclusion.
  const bool exclusion = byte > 128;
  if (exclusion) byte -= 128;
  return "CMA " + attribute(Table::diagnosis, byte, static_cast<unsigned>(node.p2), names) +
         (exclusion ? " non exclue par le DP" : "") + " ?";
}

std::string cma_reading(const NodeReading& reading, const std::vector<std::string>& diagnoses) {
  if (reading.entry_count == 0) return "aucune CMA";
  return "CMA " + found_codes(reading, diagnoses);
}

// The tests that look for list entries with (or without) an attribute: their question, and
// what they found.
struct ListTest {
  int test;
  Table table;
  const char* question;  // followed by the attribute and " ?"
  const char* found;     // followed by the codes found
  const char* none;      // when none was found
};

// For tests 8, 31 and 32 the entries found are those that lack the attribute. In test 8 they are
// therefore the counterexamples to the question, while in 31 and 32 they are what the question
// looks for; the phrases must keep to that sense.
constexpr ListTest list_tests[] = {
    {2, Table::procedure, "un acte a l'attribut ", "acte ", "aucun acte ne l'a"},
    {7, Table::diagnosis, "un diagnostic a l'attribut ", "diagnostic ", "aucun diagnostic ne l'a"},
    {8, Table::diagnosis, "tous les diagnostics connus ont l'attribut ", "sans l'attribut : ",
     "aucun diagnostic connu sans l'attribut"},
    {10, Table::procedure, "deux actes ont l'attribut ", "acte(s) ", "aucun acte ne l'a"},
    {18, Table::diagnosis, "deux diagnostics ont l'attribut ", "diagnostic(s) ",
     "aucun diagnostic ne l'a"},
    {31, Table::diagnosis, "un diagnostic connu n'a pas l'attribut ", "diagnostic ",
     "tous les diagnostics connus l'ont"},
    {32, Table::procedure, "un acte n'a pas l'attribut ", "acte ", "tous les actes l'ont"},
};

const ListTest* list_test(int test) {
  for (const ListTest& t : list_tests) {
    if (t.test == test) return &t;
  }
  return nullptr;
}

}  // namespace

// Tests 2, 10 and 32 are the procedure rows of list_tests, and 9 has its own case in node_words. A
// new test on procedures has to be added here as well, or its entries would be taken for
// diagnoses.
bool reads_procedures(int test) { return test == 2 || test == 9 || test == 10 || test == 32; }

// Decides whether node_words may say "oui" or "non". Test 27 is left out although its question
// reads like an equality, so its result is told as a branch number.
bool is_yes_no_test(int test) {
  switch (test) {
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 13: case 14:
    case 15:
    case 16: case 17: case 18: case 19: case 21: case 22: case 26: case 29: case 30: case 31:
    case 32:
      return true;
    default:
      return false;
  }
}

std::string code_words(std::string_view code) {
  std::size_t end = code.size();
  while (end > 0 && code[end - 1] == ' ') --end;
  if (end == 0) return "(vide)";
  return std::string(code.substr(0, end));
}

NodeWords node_words(const NodeVisit& visit, const NodeReading& r,
                     const std::vector<std::string>& diagnoses,
                     const std::vector<std::string>& procedures, const TableNames* names) {
  const TreeNode& node = visit.node;
  const auto p1 = static_cast<unsigned>(node.p1);
  const auto p2 = static_cast<unsigned>(node.p2);
  const std::string dp = "DP " + entry_code(diagnoses, 0);
  NodeWords w;
  if (const ListTest* list = list_test(node.test)) {
    const std::vector<std::string>& codes =
        list->table == Table::procedure ? procedures : diagnoses;
    w.question = std::string(list->question) + attribute(list->table, p1, p2, names) + " ?";
    w.reading = r.entry_count > 0 ? std::string(list->found) + found_codes(r, codes)
                                  : std::string(list->none);
  }
  // The -1 keeps list tests away from the default case, which would overwrite the question just
  // built with a bare test number.
  switch (list_test(node.test) != nullptr ? -1 : node.test) {
    case -1:  // a list test, told above
      break;
    case 0:
    case 1:
      w.question = "octet " + std::to_string(p1) + " des attributs du DP ?";
      w.reading = dp + " : " + byte_value(Table::diagnosis, p1, r.value, names);
      break;
    case 3:
      // p2 is the unit of the limit: 1 for days, 0 for years, and another value is reported as
      // unknown. With days, the reading shows both parts of the age, so p1 = 28 asks for more than
      // 28 days.
      if (p2 == 1) {
        w.question = "\342ge > " + std::to_string(p1) + " jours ?";
        w.reading = "\342ge : " + std::to_string(r.value) + " ans " + std::to_string(r.second) + " jours";
      } else {
        w.question = p2 == 0 ? "\342ge > " + std::to_string(p1) + " ans ?"
                             : "\342ge, unit\351 p2 = " + std::to_string(p2) + " inconnue ?";
        w.reading = "\342ge : " + std::to_string(r.value) + " ans";
      }
      break;
    case 4:
      w.question = "\342ge > 69 ans ou " + cma_question(node, names);
      w.reading = "\342ge : " + std::to_string(r.value) + " ans";
      // Above 69 years the age settles the question alone, so the CMA is told only up to 69: an
      // age of 70 reads as the age alone, and 69 is followed by the CMA found or "aucune CMA".
      if (r.value <= 69) w.reading += ", " + cma_reading(r, diagnoses);
      break;
    case 5:
      w.question = "le DP a l'attribut " + attribute(Table::diagnosis, p1, p2, names) + " ?";
      // The byte is in hex here, unlike in tests 0, 1 and 13, so that it can be compared with a
      // mask that has no name.
      w.reading = dp + ", octet " + std::to_string(p1) + " = " + hex_byte(r.value);
      break;
    case 6:
      w.question = cma_question(node, names);
      w.reading = cma_reading(r, diagnoses);
      break;
    case 9:
      w.question = "des actes classants, tous avec l'attribut " +
                   attribute(Table::procedure, p1, p2, names) + " ?";
      // The count and the entries answer the two halves of the question: a count of 0 means there
      // was no such procedure, and listed entries are those that break the "tous".
      w.reading = std::to_string(r.value) + " acte(s) classant(s) vu(s)";
      if (r.entry_count > 0) w.reading += ", sans l'attribut : " + found_codes(r, procedures);
      break;
    case 11:
      w.question = "\351tape sans question";
      break;
    case 13:
      w.question = "octet " + std::to_string(p1) + " des attributs du DP = " + std::to_string(p2) + " ?";
      w.reading = dp + ", octet " + std::to_string(p1) + " = " +
                  byte_value(Table::diagnosis, p1, r.value, names);
      break;
    case 14:
      // p1 is a character code, not a number: 49 is shown as '1'.
      w.question = "sexe = " + character(p1) + " ?";
      w.reading = "sexe du s\351jour : " + character(r.value);
      break;
    case 15:
      // p1 may allow several kinds at once, while the stay has one: p1 = 3 names the first two
      // kinds, and a stay of value 2 is the second of them.
      w.question = "s\351jour " + stay_kinds(p1) + " ?";
      w.reading = "s\351jour " + stay_kind(r.value);
      break;
    case 16:
      w.question = "poids > " + threshold(node) + " g ?";
      w.reading = "poids du premier RUM : " + std::to_string(r.value);
      break;
    case 17:
      w.question = "indicateur X = " + character(p1) + " ?";
      w.reading = "indicateur X du premier RUM : " + character(r.value);
      break;
    case 19: {
      static constexpr const char* selected[4] = {
          "mode de sortie du dernier RUM", "destination du dernier RUM",
          "mode d'entr\351e du dernier RUM", "destination du premier RUM"};
      // p2 selects the field, and the bound keeps it inside the array. An unknown selector gets a
      // description of its own, used in both the question and the reading.
      const std::string field = p2 < 4 ? std::string(selected[p2])
                                       : "valeur 0 (s\351lecteur " + std::to_string(p2) + " inconnu)";
      w.question = field + " = " + std::to_string(p1) + " ?";
      w.reading = field + " : " + std::to_string(r.value);
      break;
    }
    case 20:
      w.question = "saut de " + threshold(node);
      break;
    case 21:
      w.question = "score RUM le plus \351lev\351 > " + threshold(node) + " ?";
      // A zero score is marked because it means no by itself, whatever the threshold shown.
      w.reading = "score : " + std::to_string(r.value) + (r.value == 0 ? " (nul : non)" : "");
      break;
    case 22:
      w.question = "dur\351e de s\351jour < " + threshold(node) + " jours ?";
      w.reading = "dur\351e : " + std::to_string(r.value) + " jours";
      break;
    case 23:
      w.question = "le DR cesse de compter";
      break;
    case 24:
      w.question = "le DR compte de nouveau";
      break;
    case 25:
      w.question = "octet " + std::to_string(p1) + " des attributs du DR, s'il compte ?";
      w.reading = dr_reading(r, diagnoses, p1, names);
      break;
    case 26:
      w.question = "le DR compte et a l'attribut " + attribute(Table::diagnosis, p1, p2, names) + " ?";
      w.reading = dr_reading(r, diagnoses, p1, names);
      break;
    case 27:
      w.question = "octet " + std::to_string(p1) + " des attributs du DR = " + std::to_string(p2) + " ?";
      // Unlike dr_reading, this shows the DR and its byte even when the DR does not count, and
      // tells that at the end.
      w.reading = "DR " + entry_code(diagnoses, 1) + ", octet " + std::to_string(p1) + " = " +
                  byte_value(Table::diagnosis, p1, r.second, names) +
                  (r.value ? ", le DR compte" : ", le DR ne compte pas");
      break;
    case 28:
      w.question = "pose l'erreur de groupage " + std::to_string(p1);
      break;
    case 29:
      w.question = "dur\351e de s\351jour = " + threshold(node) + " jours ?";
      w.reading = "dur\351e : " + std::to_string(r.value) + " jours";
      break;
    case 30:
      w.question = "nombre de s\351ances du premier RUM = " + threshold(node) + " ?";
      w.reading = "s\351ances : " + std::to_string(r.value);
      break;
    default:
      // A test without wording here still gets a usable line: its number as the question, no
      // reading, and the branch taken as the answer.
      w.question = "test " + std::to_string(node.test);
      break;
  }
  // This comes after the switch because the separator depends on whether a reading was built. A
  // comment "Sexe" becomes "Sexe -" before its reading, and one ending in "?" is left as it is.
  if (names != nullptr) {
    const auto it = names->nodes.find(visit.number);
    // The table set's own words for the node; a comment that is no question is set apart from
    // the value read.
    if (it != names->nodes.end() && !it->second.empty()) {
      w.question = it->second;
      if (w.question.back() != '?' && !w.reading.empty()) w.question += " -";
    }
  }
  // A yes/no test with a result other than 0 or 1 falls through to the branch form, so 2 reads
  // "branche 2" and is not passed off as a "non". Tests 11, 20, 23, 24 and 28 ask nothing, and
  // their answer stays empty.
  if (is_yes_no_test(node.test) && (visit.result == 0 || visit.result == 1)) {
    w.answer = visit.result == 1 ? "oui" : "non";
  } else if (node.test != 11 && node.test != 20 && node.test != 23 && node.test != 24 &&
             node.test != 28) {
    w.answer = "branche " + std::to_string(visit.result);
  }
  return w;
}

std::string node_sentence(const NodeVisit& visit, const NodeWords& words) {
  std::string text = "noeud " + std::to_string(visit.number) + " - " + words.question;
  // Empty parts are dropped together with their separators, so a jump goes straight from its
  // question to the arrow.
  if (!words.reading.empty()) text += " " + words.reading;
  if (!words.answer.empty()) text += " : " + words.answer;
  return text + " -> noeud " + std::to_string(visit.next);
}

}  // namespace talven::explain
