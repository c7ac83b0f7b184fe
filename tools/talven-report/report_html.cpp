/*
 * Turns a finished ReportData into one French HTML page, written front to back on a stream.
 * write_html is the way in: it writes the head and the privacy notice, then hands the stream to
 * one writer per section, and these share nothing but the stream and the read-only data. Counts
 * are drawn through write_chart and tabulated through count_row; both put titles and descriptions
 * into the page as markup, so callers escape variable text first. Latin-1 text goes through
 * html_text and text already in UTF-8 through html_escape; swapping the two garbles accented
 * letters.
 */
#include "report_html.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "controls/rum_error_labels.h"
#include "report_text.h"
#include "run/input_stream.h"
#include "run/reports.h"

namespace talven::report {
namespace {

constexpr double bar_width = 320.0;  // pixels of the longest bar of a chart

std::string number(long value) { return std::to_string(value); }

// Gives fixed notation with two decimals for the SVG width attributes: 80 becomes 80.00 and a
// third of 320 becomes 106.67.
std::string pixels(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The width is a minimum: 5 gives 05, 59 stays 59, and a value of three digits would come out
// whole.
std::string two_digits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// A path of the command line: UTF-8 as the system gave it, or read as Latin-1 when it is not
// UTF-8 or holds control characters.
std::string path_text(const std::string& path) {
  // The walk takes one UTF-8 sequence at a time, its lead byte telling how many continuation bytes
  // must follow. C3 A9 asks for one, A9 fits, and the walk moves on by two. The Latin-1 bytes E9
  // 74 ask for two, 74 is no continuation byte, and the path is no longer plain.
  bool plain = true;
  for (std::size_t k = 0; k < path.size() && plain;) {
    // Where char is signed, a byte such as C3 would be negative and pass for a control character
    // in the next test; the cast keeps the ranges right.
    const auto c = static_cast<unsigned char>(path[k]);
    std::size_t extra = 0;
    if (c < 0x20 || c == 0x7F) {
      plain = false;
    } else if (c < 0x80) {
      extra = 0;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
      // C0 and C1 could only start overlong forms of ASCII characters, so they fall through to the
      // last branch and end the walk, as a stray continuation byte does.
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
      // Lead bytes above F4 would encode values past U+10FFFF, the end of Unicode.
      extra = 3;
    } else {
      plain = false;
    }
    // The length test comes before the byte is read, so a path that stops in the middle of a
    // sequence is refused without reading past its end.
    for (std::size_t j = 1; plain && j <= extra; ++j) {
      if (k + j >= path.size() || (static_cast<unsigned char>(path[k + j]) & 0xC0) != 0x80) {
        plain = false;
      }
    }
    k += extra + 1;
  }
  // The choice holds for the whole path: a single bad byte makes every byte of it read as Latin-1,
  // so the two readings never mix in one name.
  return plain ? html_escape(path) : html_text(path);
}

// The result has exactly `width` characters, with spaces where the header ends early, so a short
// or empty header shows as blanks. With a header of 10 characters, position 8 and width 4 give its
// last two characters and two spaces.
std::string header_field(const std::string& header, std::size_t position, std::size_t width) {
  std::string field(width, ' ');
  for (std::size_t k = 0; k < width && position + k < header.size(); ++k) {
    field[k] = header[position + k];
  }
  return field;
}

// Cuts eight characters as two, two and four: 01032024 becomes 01/03/2024. The characters are
// taken as they stand, digits or not, so the caller still has to pass the result through
// html_text.
std::string header_date(const std::string& header, std::size_t position) {
  return header_field(header, position, 2) + "/" + header_field(header, position + 2, 2) + "/" +
         header_field(header, position + 4, 4);
}

// One row of a chart. write_chart copies the texts into the page unchanged, so whoever fills a Bar
// must have escaped them already.
struct Bar {
  std::string key;    // HTML, as the data-key attribute and the first column
  std::string label;  // HTML
  long value = 0;
  // The data name becomes both the class of the cell and the end of its data- attribute, so it has
  // to be a plain lower-case word; the style sheet aligns some of these classes by name.
  std::vector<std::pair<std::string, long>> more;  // further columns: data name and value
};

// A chart as a table: one row per bar, each bar an inline SVG rectangle whose width is in
// proportion to its value (the longest bar of the chart is bar_width pixels).
void write_chart(std::ostream& out, const std::string& id, const std::string& title,
                 const std::string& what, const std::vector<std::string>& columns,
                 const std::vector<Bar>& bars, bool labelled = false) {
  // `columns` needs one heading for each cell of a row: key, label when `labelled`, bar, value,
  // then one for each entry of `more`. The chart of units has five: key, bar, value, blocking and
  // warnings. A count that differs shifts the headings against their figures.
  out << "<figure class=\"chart\" id=\"" << id << "\" data-chart=\"" << id << "\">\n"
      << "<figcaption>" << title << "</figcaption>\n<p class=\"what\">" << what << "</p>\n";
  // With no bars the figure keeps its id and title but has no table. Bars whose values are all
  // zero do not count as empty: they get their rows.
  if (bars.empty()) {
    out << "<p class=\"none\">Aucun.</p>\n</figure>\n";
    return;
  }
  long largest = 0;
  for (const Bar& bar : bars) largest = std::max(largest, bar.value);
  out << "<table><thead><tr>";
  for (const std::string& column : columns) out << "<th>" << column << "</th>";
  out << "</tr></thead><tbody>\n";
  for (const Bar& bar : bars) {
    // The largest value sets the scale: with values 40 and 10 the bars are 320.00 and 80.00 pixels
    // wide. When every value is zero the test avoids a division by zero and the bars have no
    // width.
    const double width = largest > 0 ? bar_width * static_cast<double>(bar.value) /
                                           static_cast<double>(largest)
                                     : 0.0;
    out << "<tr data-key=\"" << bar.key << "\"><td class=\"key\">" << bar.key << "</td>";
    if (labelled) out << "<td class=\"label\">" << bar.label << "</td>";
    // The drawing is two pixels wider than the longest bar, and the bar starts at x 1, which
    // leaves one pixel free on each side. The figure is also written as text in the next cell, so
    // the drawing is hidden from screen readers.
    out << "<td class=\"bar\"><svg xmlns=\"http://www.w3.org/2000/svg\" width=\""
        << pixels(bar_width + 2) << "\" height=\"16\" aria-hidden=\"true\"><rect class=\"bar\""
        << " data-key=\"" << bar.key << "\" data-value=\"" << bar.value << "\" x=\"1\" y=\"2\""
        << " width=\"" << pixels(width) << "\" height=\"12\"></rect></svg></td>"
        << "<td class=\"value\" data-value=\"" << bar.value << "\">" << bar.value << "</td>";
    for (const auto& [name, value] : bar.more) {
      out << "<td class=\"" << name << "\" data-" << name << "=\"" << value << "\">" << value
          << "</td>";
    }
    out << "</tr>\n";
  }
  out << "</tbody></table>\n</figure>\n";
}

constexpr const char* style = R"(
body{font-family:sans-serif;margin:1.5em auto;max-width:70em;color:#222;line-height:1.4}
h1{font-size:1.5em}h2{font-size:1.2em;border-bottom:1px solid #ccc;margin-top:2em}
.privacy{border:1px solid #c60;background:#fff4e8;padding:.5em 1em}
table{border-collapse:collapse;margin:.5em 0}th,td{padding:.15em .6em;text-align:left;vertical-align:top}
thead th{border-bottom:1px solid #999}tbody tr:nth-child(even){background:#f4f4f4}
td.value,td.own,td.log,td.stays,td.blocking,td.warnings{text-align:right;font-variant-numeric:tabular-nums}
rect.bar{fill:#3a6ea5}#chart-warnings rect.bar{fill:#c08a2d}#chart-blocking rect.bar{fill:#b33}
figure{margin:1em 0}figcaption{font-weight:bold}.what,.note{color:#555;font-size:.9em;margin:.2em 0}
dl{display:grid;grid-template-columns:max-content auto;gap:.2em 1em}dt{font-weight:bold}dd{margin:0}
details pre{white-space:pre-wrap;font-size:.85em;background:#f8f8f8;padding:.5em}
code{font-family:monospace}
)";

// The FINESS, period, lot number and classification are Latin-1 bytes and are converted and
// escaped here. The period and the lot number are cut from the header line by position, so a short
// header gives blanks rather than a failure.
void write_run(std::ostream& out, const ReportData& data) {
  const LocalTime& t = data.processing_time;
  out << "<section id=\"run\"><h2>Le traitement</h2>\n<dl>\n"
      << "<dt>Fichier d'entrée</dt><dd id=\"input\">" << path_text(data.input_path) << "</dd>\n"
      << "<dt>Tables</dt><dd>" << path_text(data.tables_path) << "</dd>\n"
      << "<dt>FINESS</dt><dd id=\"finess\">" << html_text(data.finess) << "</dd>\n"
      << "<dt>Période</dt><dd id=\"period\">du "
      << html_text(header_date(data.header, header_period_start)) << " au "
      << html_text(header_date(data.header, header_period_end)) << "</dd>\n"
      << "<dt>N° de lot</dt><dd id=\"lot\">"
      << html_text(header_field(data.header, header_lot_number, 3)) << "</dd>\n"
      << "<dt>Version de classification</dt><dd id=\"classification\">"
      << html_text(data.classification) << "</dd>\n"
      << "<dt>Date de traitement</dt><dd id=\"processing-date\">" << two_digits(t.day) << "/"
      << two_digits(t.month) << "/" << t.year << " " << two_digits(t.hour) << ":"
      << two_digits(t.minute) << "</dd>\n"
      << "<dt>Version de talven</dt><dd id=\"version\">" << program_version << "</dd>\n"
      << "<dt>Sommes de contrôle des tables</dt><dd><ul>";
  // An empty checksum stands for an absent file and is shown in words. A checksum that is present
  // goes out without escaping because it is hexadecimal text; the table's name is escaped.
  for (const TableChecksum& table : data.tables) {
    out << "<li><code>" << html_escape(table.name) << "</code> : "
        << (table.checksum.empty() ? std::string("absente") : "<code>" + table.checksum + "</code>")
        << "</li>";
  }
  out << "</ul></dd>\n</dl></section>\n";
}

// `title`, `what` and `note` are written as markup, while the log's line is Latin-1 and is escaped
// into the tooltip of its figure. `own` and `log` stand side by side without being compared, as
// the two may count different things.
void count_row(std::ostream& out, const std::string& id, const std::string& title, long own,
               const std::optional<LogFigure>& log, const std::string& what,
               const std::string& note = {}) {
  out << "<tr id=\"count-" << id << "\"><th>" << title << "</th><td class=\"own\" data-value=\""
      << own << "\">" << own << "</td>";
  if (log) {
    out << "<td class=\"log\" data-value=\"" << log->value << "\" title=\""
        << html_text(log->line) << "\">" << log->value << "</td>";
  } else {
    // The dash tells a figure that the log does not give from a figure of 0, so these cells carry
    // no data-value.
    out << "<td class=\"log\">—</td>";
  }
  out << "<td>" << what;
  if (!note.empty()) out << "<p class=\"note\">" << note << "</p>";
  out << "</td></tr>\n";
}

void write_counts(std::ostream& out, const ReportData& data) {
  const LogFigures& log = data.log;
  out << "<section id=\"counts\"><h2>Les chiffres du traitement</h2>\n"
      << "<p class=\"what\">La colonne « rapport » compte les séjours et les lignes tels que talven "
         "les a traités ; la colonne « talvenp.log » reprend le chiffre du rapport d'exécution "
         "tel qu'il l'écrit, quand il en écrit un.</p>\n"
      << "<table><thead><tr><th></th><th>rapport</th><th>talvenp.log</th><th>ce que le chiffre "
         "compte</th></tr></thead><tbody>\n";
  count_row(out, "lines-read", "Lignes lues", data.lines_read, log.lines_read,
            "Les lignes de RUM du fichier d'entrée, la ligne d'en-tête non comptée.");
  // The two columns of this row may differ without any error, because the log also counts closed
  // stays that got no RSA. The note adds them up for the reader: 950 RSA records, 3 C05 stays and
  // 1 group of too many lines make 954, the number to hold against the log.
  count_row(out, "rsa", "Enregistrements RSA", data.rsa_records, log.rsa_written,
            "Les séjours écrits en RSA dans le fichier de sortie.",
            "Le rapport d'exécution compte sous « RSA écrits » tous les séjours clos : aussi les "
            "séjours rejetés C05 (" + number(data.c05_stays) +
                ") et les groupes de plus de 25 lignes (" + number(data.too_many_groups) +
                "), soit " + number(data.rsa_records + data.c05_stays + data.too_many_groups) +
                " ici.");
  count_row(out, "c05-stays", "Séjours rejetés C05", data.c05_stays, std::nullopt,
            "Les séjours dont une ligne n'a pas la longueur que demandent son format et ses "
            "compteurs : une ligne C05 dans rsa.err, pas de RSA.");
  // The log's "Format Non Conforme" figure is matched with the lines of the C05 stays, not with
  // the lines rejected one by one, which have their own row and no log figure.
  count_row(out, "c05-lines", "Lignes des séjours C05", data.c05_lines, log.nonconforming_lines,
            "Les lignes de ces séjours.",
            "C'est ce que le rapport d'exécution appelle « Enregistrements rejetés - Format Non "
            "Conforme ».");
  count_row(out, "rejected-lines", "Lignes rejetées", data.rejected_lines, std::nullopt,
            "Les lignes de format inconnu ou trop courtes : un enregistrement de rejet dans le "
            "fichier de sortie.");
  count_row(out, "too-many", "Groupes de plus de 25 lignes", data.too_many_groups, std::nullopt,
            "Les RSS de plus de 25 lignes consécutives (" + number(data.too_many_lines) +
                " lignes), rejetés d'un seul enregistrement.");
  count_row(out, "cmd90", "Séjours en erreur (CMD 90)", data.cmd90_stays, log.in_error,
            "Les RSA en CMD 90 : une erreur bloquante ou un échec du groupage.",
            "Le rapport d'exécution n'écrit « séjours en erreur » que pour un fichier sans ligne "
            "groupée (lignes A).");
  // cmd90_stays is a part of rsa_records, so the difference is the rest: 950 records with 12 in
  // CMD 90 leave 938. The stays with a warning return code are among those 938 and are not taken
  // off.
  count_row(out, "not-cmd90", "Séjours groupés hors CMD 90", data.rsa_records - data.cmd90_stays,
            log.grouped_without_error,
            "Les RSA groupés dans une CMD autre que 90, dont " + number(data.warning_stays) +
                " avec un code retour autre que 00.",
            "Le rapport d'exécution les appelle « séjours groupés sans erreur », pour un "
            "fichier sans ligne groupée.");
  out << "</tbody></table></section>\n";
}

// Codes without a label here give an empty text, which leaves the label cell blank while the code
// still has its bar.
std::string return_code_label(int code) {
  if (code == 0) return "groupé sans erreur";
  if (code == error_code::malformed_line) return "rejeté (C05)";
  return {};
}

void write_error_charts(std::ostream& out, const ReportData& data) {
  // Two passes over the same counts give two charts, blocking errors first. is_blocking decides
  // the chart of each code; the code ranges named in the titles are plain text and have to agree
  // with it.
  for (const bool blocking : {true, false}) {
    std::vector<Bar> bars;
    for (int code = 1; code < 100; ++code) {
      const ErrorCount& count = data.rum_errors[static_cast<std::size_t>(code)];
      if (count.errors == 0 || is_blocking(code) != blocking) continue;
      // The label can be null for a code that has none, and a std::string must not be built from a
      // null pointer, hence the test before html_text.
      const char* label = rum_error_label(code);
      // The bar measures errors and the extra column counts stays: a code found three times in one
      // stay adds 3 to the first and 1 to the second.
      bars.push_back(Bar{two_digits(code), label ? html_text(label) : std::string(),
                         count.errors, {{"stays", count.stays}}});
    }
    // The bars were added in code order and the sort is stable, so codes with equal counts stay in
    // ascending order and the page does not vary from one run to the next.
    std::stable_sort(bars.begin(), bars.end(),
                     [](const Bar& a, const Bar& b) { return a.value > b.value; });
    write_chart(out, blocking ? "chart-blocking" : "chart-warnings",
                blocking ? "Erreurs bloquantes des RUM (codes 1 à 59)"
                         : "Avertissements des RUM (codes 60 et plus)",
                "Chaque erreur relevée par les contrôles sur un RUM, la plus fréquente d'abord ; "
                "la dernière colonne compte les séjours qui l'ont au moins une fois.",
                {"code", "libellé", "", "erreurs", "séjours"}, bars, true);
  }
}

void write_charts(std::ostream& out, const ReportData& data) {
  out << "<section id=\"charts\"><h2>Le mois en graphiques</h2>\n";
  std::vector<Bar> bars;
  for (int code = 0; code < 100; ++code) {
    const long count = data.return_codes[static_cast<std::size_t>(code)];
    // The label is a literal of this file and not Latin-1 input, so it goes through html_escape;
    // html_text would convert its accents a second time. Codes that no stay received get no bar.
    if (count != 0) bars.push_back(Bar{two_digits(code), html_escape(return_code_label(code)), count, {}});
  }
  write_chart(out, "chart-return-codes", "Séjours par code retour",
              "Les séjours groupés (ou rejetés sur le code retour 59), par le code retour que "
              "talven leur a donné.",
              {"code", "", "", "séjours"}, bars, true);

  write_error_charts(out, data);

  bars.clear();
  // The map is ordered by key, so the CMDs come out in ascending order without a sort.
  for (const auto& [cmd, count] : data.cmd) bars.push_back(Bar{html_text(cmd), {}, count, {}});
  write_chart(out, "chart-cmd", "Case-mix par CMD",
              "Les enregistrements RSA par CMD calculée (CMD 90 : séjours en erreur).",
              {"CMD", "", "RSA"}, bars);

  bars.clear();
  // The key is written with an entity because write_chart does not escape it. This bar appears
  // only when such stays exist, unlike the classes below, which are shown even at zero.
  if (data.negative_lengths > 0) bars.push_back(Bar{"&lt;0", {}, data.negative_lengths, {}});
  // The loop runs one step past the bounds because lengths_of_stay has one more class than there
  // are bounds. Each class starts a day after the bound before it: k = 2 gives 2 to 2, written
  // "2", k = 6 gives "6-7", k = 9 gives "30-59", and the last step gives "60+".
  for (std::size_t k = 0; k <= length_of_stay_bounds.size(); ++k) {
    const long count = data.lengths_of_stay[k];
    std::string key;
    if (k == length_of_stay_bounds.size()) {
      key = number(length_of_stay_bounds.back() + 1) + "+";
    } else {
      const int low = k == 0 ? 0 : length_of_stay_bounds[k - 1] + 1;
      const int high = length_of_stay_bounds[k];
      key = low == high ? number(low) : number(low) + "-" + number(high);
    }
    bars.push_back(Bar{key, {}, count, {}});
  }
  // The classes are added whatever their counts, so without this a run with no RSA record would
  // show a column of zeros instead of "Aucun."
  if (data.rsa_records == 0) bars.clear();
  write_chart(out, "chart-length-of-stay", "Durées de séjour",
              "Les enregistrements RSA par durée totale du séjour en jours, telle que le RSA la "
              "porte." + (data.unreadable_lengths > 0
                              ? " " + number(data.unreadable_lengths) + " RSA sans durée lisible."
                              : std::string()),
              {"jours", "", "RSA"}, bars);

  bars.clear();
  for (const auto& [unit, count] : data.units) {
    // The bar's length is the sum of the two kinds: 12 blocking errors and 30 warnings draw 42,
    // with both parts in the columns after it.
    bars.push_back(Bar{html_text(unit), {}, count.blocking + count.warnings,
                       {{"blocking", count.blocking}, {"warnings", count.warnings}}});
  }
  std::stable_sort(bars.begin(), bars.end(),
                   [](const Bar& a, const Bar& b) { return a.value > b.value; });
  std::string what = "Les erreurs des RUM par unité médicale du RUM qui les porte, la plus "
                     "touchée d'abord.";
  // Units met after the first unit_cap have no bar of their own, so their errors are given in the
  // description; otherwise the chart would seem to cover the whole run.
  if (data.other_unit_count > 0) {
    what += " Au-delà de " + number(static_cast<long>(unit_cap)) + " unités, " +
            number(data.other_unit_count) + " erreurs d'autres unités ne sont pas détaillées (" +
            number(data.other_units.blocking) + " bloquantes, " + number(data.other_units.warnings) +
            " avertissements).";
  }
  write_chart(out, "chart-units", "Erreurs par unité médicale", what,
              {"unité", "", "erreurs", "bloquantes", "avertissements"}, bars);
  out << "</section>\n";
}

// The note under a capped list: how many entries it keeps, and how many more there are.
void write_rest(std::ostream& out, const char* id, std::size_t kept, long total,
                const char* where) {
  // The size is made signed before the subtraction, so a total below the number kept gives a
  // negative rest and no note, where unsigned arithmetic would wrap to a huge number. With 1250
  // entries and 1000 kept, the note says 250.
  const long rest = total - static_cast<long>(kept);
  if (rest <= 0) return;
  out << "<p class=\"note\" id=\"" << id << "\" data-value=\"" << rest << "\">Les " << kept
      << " premiers dans l'ordre du fichier sont listés ; " << rest
      << " autres ne le sont pas (" << where << ").</p>\n";
}

void write_conformity(std::ostream& out, const ReportData& data) {
  const Conformity& c = data.conformity;
  out << "<section id=\"conformity\"><h2>Conformité du groupage de la clinique</h2>\n";
  // Without a clinic grouping there is nothing to compare, so the section closes here, before the
  // table, the chart and the list of differences. The "conformity" id is on the page in both
  // cases.
  if (c.stays == 0) {
    out << "<p id=\"no-clinic-grouping\">Aucun séjour ne porte de groupage de la clinique : un "
           "séjour en lignes A n'en a pas.</p></section>\n";
    return;
  }
  out << "<p>Cette vue porte sur les <span id=\"clinic-stays\" data-value=\"" << c.stays << "\">"
      << c.stays << "</span> séjours dont les lignes portent le groupage de la clinique (lignes B) ; "
      << (data.rsa_records - c.stays) << " autres RSA n'en ont pas.</p>\n";
  const LogFigures& log = data.log;
  out << "<table><thead><tr><th>Votre groupeur</th><th>talven</th><th>rapport</th>"
         "<th>talvenp.log</th></tr></thead><tbody>\n";
  // Writes one outcome with the report's count and the log's, or a dash when the log has none. The
  // two texts are markup and one of them may be empty, when the outcome concerns only one side.
  const auto row = [&out](const char* id, const char* clinic, const char* computed, long own,
                          const std::optional<LogFigure>& from_log) {
    out << "<tr id=\"conformity-" << id << "\"><td>" << clinic << "</td><td>" << computed
        << "</td><td class=\"own\" data-value=\"" << own << "\">" << own << "</td>";
    if (from_log) {
      out << "<td class=\"log\" data-value=\"" << from_log->value << "\">" << from_log->value
          << "</td>";
    } else {
      out << "<td class=\"log\">—</td>";
    }
    out << "</tr>\n";
  };
  row("identical", "GHM identique", "", c.identical, log.identical_stays);
  row("identical-cm90", "dont en CM 90", "", c.identical_cm90, log.identical_cm90_stays);
  row("diff-return-code", "", "CM 90, groupe identique, code retour différent", c.diff_return_code,
      log.diff_return_code);
  row("diff-ghm-ghm", "GHM xxx", "GHM yyy différent", c.diff_ghm_ghm, log.diff_ghm_ghm);
  row("diff-ghm-cm90", "GHM xxx", "CM 90", c.diff_ghm_cm90, log.diff_ghm_cm90);
  row("diff-cm90-ghm", "CM 90", "GHM xxx", c.diff_cm90_ghm, log.diff_cm90_ghm);
  row("diff-cm90-cm90", "CM 90", "CM 90, groupe différent", c.diff_cm90_cm90, log.diff_cm90_cm90);
  row("inconsistent", "Groupage inconstant dans le fichier d'entrée", "", c.inconsistent,
      log.inconsistent_stays);
  out << "</tbody></table>\n<p class=\"note\">Le rapport d'exécution compte aussi dans ces "
         "différences les séjours en lignes A d'un fichier qui mêle lignes A et B.</p>\n";

  // identical_cm90 gets no bar, since the table presents it as a part of `identical` and its stays
  // would be drawn twice. These bars are always added, so an outcome at zero still has its row.
  std::vector<Bar> bars = {
      {"identique", {}, c.identical, {}},         {"GHM-GHM", {}, c.diff_ghm_ghm, {}},
      {"GHM-CM90", {}, c.diff_ghm_cm90, {}},      {"CM90-GHM", {}, c.diff_cm90_ghm, {}},
      {"CM90-CM90", {}, c.diff_cm90_cm90, {}}};
  write_chart(out, "chart-conformity", "Séjours par issue de la comparaison",
              "Groupage de la clinique comparé au groupage de talven.", {"issue", "", "séjours"},
              bars);

  out << "<h3>Séjours dont le GHM diffère</h3>\n<table id=\"differences\" data-total=\""
      << data.differences_total << "\"><thead><tr><th>RSS</th><th>lignes</th><th>clinique "
         "(CMD, GHM, code retour)</th><th>talven</th></tr></thead><tbody>\n";
  for (const Difference& d : data.differences) {
    out << "<tr><td>" << html_text(d.rss) << "</td><td>" << d.first_line;
    if (d.last_line != d.first_line) out << "-" << d.last_line;
    // The seven characters are cut into CMD, GHM and return code: 0412300 shows as 04 123 00.
    // substr throws when it starts past the end, so both texts need at least five characters; with
    // exactly five the return code is empty.
    out << "</td><td><code>" << html_text(d.clinic.substr(0, 2)) << " "
        << html_text(d.clinic.substr(2, 3)) << " " << html_text(d.clinic.substr(5)) << "</code>"
        << "</td><td><code>" << html_text(d.computed.substr(0, 2)) << " "
        << html_text(d.computed.substr(2, 3)) << " " << html_text(d.computed.substr(5))
        << "</code></td></tr>\n";
  }
  out << "</tbody></table>\n";
  // The list holds the first differences in input order, while data-total on the table carries the
  // full number; this note accounts for the gap between them.
  write_rest(out, "differences-rest", data.differences.size(), data.differences_total,
             "diffghm.rsa les donne tous");
  out << "</section>\n";
}

void write_error_stays(std::ostream& out, const ReportData& data) {
  out << "<section id=\"error-stays\"><h2>Séjours en erreur et lignes rejetées</h2>\n"
      << "<p class=\"what\">Chaque séjour dont le code retour n'est pas 00, chaque séjour rejeté "
         "et chaque ligne rejetée, dans l'ordre du fichier, avec l'erreur qui a décidé du code "
         "retour ; son explication complète est repliée sous lui.</p>\n"
      << "<table id=\"error-table\" data-total=\"" << data.error_stays_total
      << "\"><thead><tr><th>RSS</th><th>lignes</th><th>unité</th><th>issue</th><th>code "
         "retour</th><th>erreur décisive</th><th>champ</th><th>valeur</th></tr></thead>\n";
  // Each stay has a tbody of its own with two rows, the facts and the folded explanation. This
  // keeps the two together and makes the row striping start afresh for each stay, so the
  // explanation row is the shaded one. Its colspan of 8 must follow the number of headings above.
  for (const ErrorStay& stay : data.error_stays) {
    out << "<tbody class=\"stay\"><tr><td class=\"rss\">" << html_text(stay.rss) << "</td><td>"
        << stay.first_line;
    if (stay.last_line != stay.first_line) out << "-" << stay.last_line;
    out << "</td><td>" << html_text(stay.unit) << "</td><td>" << html_text(stay.outcome)
        << "</td><td class=\"return-code\">" << html_text(stay.return_code)
        << "</td><td class=\"error\">" << html_text(stay.error) << "</td><td class=\"field\">"
        << html_text(stay.field) << "</td><td class=\"field-value\">" << html_text(stay.value)
        << "</td></tr>\n<tr><td colspan=\"8\"><details><summary>"
        << "explication</summary><pre>" << html_escape(stay.explanation)
        << "</pre></details></td></tr></tbody>\n";
  }
  out << "</table>\n";
  write_rest(out, "error-stays-rest", data.error_stays.size(), data.error_stays_total,
             "le fichier stays.csv de --csv les donne tous");
  out << "</section>\n";
}

void write_log(std::ostream& out, const ReportData& data) {
  out << "<section id=\"log\"><h2>Le rapport d'exécution (talvenp.log)</h2>\n";
  if (!data.log.present) {
    out << "<p>talven n'a pas écrit de rapport d'exécution.</p></section>\n";
    return;
  }
  // Line by line: a line end is markup of the <pre>, not a control character of the text.
  out << "<pre>";
  // The view refers to the text held by `data` and is shortened from the front as lines are
  // written, so the log is not copied and `data` stays unchanged.
  std::string_view text = data.log.text;
  for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;) {
    out << html_text(text.substr(0, end)) << "\n";
    text.remove_prefix(end + 1);
  }
  // What follows the last line end is written here: for a text "a", line end, "b", the loop writes
  // "a" and this writes "b". When the text closes with a line end, the rest is empty.
  out << html_text(text) << "</pre></section>\n";
}

}  // namespace

// Expects `data` to be complete, as each section is written once and nothing already on the stream
// is revised. The policy in the head refuses every kind of resource except inline styles, so a
// script, a font or a linked image added to the page would not load; the charts work because their
// SVG is part of the page.
void write_html(std::ostream& out, const ReportData& data) {
  out << "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
         "'unsafe-inline'\">\n"
      << "<title>talven : rapport du traitement de " << path_text(data.input_path) << "</title>\n"
      << "<style>" << style << "</style>\n</head>\n<body>\n"
      << "<h1>Rapport du traitement de <code>" << path_text(data.input_path) << "</code></h1>\n"
      << "<p class=\"privacy\" id=\"privacy\">";
  // The flag only selects the wording of the notice here. The sections below write the values as
  // `data` holds them, so any masking the notice announces must be done before this call.
  if (data.rsa_fields_only) {
    out << "Ce rapport ne donne des séjours que ce que porte le RSA (numéro de RSS, âge, mois et "
           "année de sortie) : les dates de naissance, d'entrée et de sortie et les codes postaux "
           "que relèvent les erreurs sont masqués (********). Il reste un document du DIM.";
  } else {
    out << "Ce rapport contient des données identifiantes du fichier d'entrée (numéros de RSS, "
           "âges, les dates et codes postaux que relèvent les erreurs, et dans les fichiers CSV "
           "les dates d'entrée et de sortie), comme le fichier RSS lui-même, là où le RSA en "
           "garde moins (mois et année de sortie). Il se garde et se transmet comme le fichier "
           "RSS.";
  }
  out << "</p>\n";
  write_run(out, data);
  write_counts(out, data);
  write_charts(out, data);
  write_conformity(out, data);
  write_error_stays(out, data);
  write_log(out, data);
  out << "</body>\n</html>\n";
}

}  // namespace talven::report
