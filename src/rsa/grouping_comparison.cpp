#include "rsa/grouping_comparison.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "base/fixed_text.h"

namespace talven {
namespace {

// The difference entry has a fixed layout: every field of it is printed at its full width
// ("%7.7s", "%2.2s", "%3.3s"), so it is a constant text, its line ends already CR+LF, with the
// fields stored at their places.
constexpr std::string_view entry_rule = "===================================================";
constexpr std::string_view rss_label = "N\260 de RSS : ";
constexpr std::string_view rss_end = " : \r\n";
constexpr std::string_view clinic_label = "Groupage clinique        : CMD : ";
constexpr std::string_view computed_label = "Groupage TALVEN-KIPLO V1 : CMD : ";
constexpr std::string_view ghm_label = " - GHM : ";
constexpr std::string_view return_code_label = " - Code Retour : ";
constexpr std::string_view line_end = "\r\n";
constexpr std::size_t rss_width = 7;

// Offsets within one grouping line, which both labels start with the same width.
static_assert(clinic_label.size() == computed_label.size());
constexpr std::size_t cmd_at = clinic_label.size();
constexpr std::size_t ghm_at = cmd_at + 2 + ghm_label.size();
constexpr std::size_t return_code_at = ghm_at + 3 + return_code_label.size();
constexpr std::size_t grouping_line_size = return_code_at + 2 + line_end.size();

constexpr std::size_t rss_at = entry_rule.size() + rss_label.size();
constexpr std::size_t clinic_line_at = rss_at + rss_width + rss_end.size();
constexpr std::size_t computed_line_at = clinic_line_at + grouping_line_size;
constexpr std::size_t entry_size = computed_line_at + grouping_line_size;

using EntryText = std::array<char, entry_size>;

constexpr EntryText entry_template() {
  EntryText text{};
  for (char& c : text) c = ' ';
  auto place = [&text](std::size_t pos, std::string_view value) {
    for (std::size_t k = 0; k < value.size(); ++k) text[pos + k] = value[k];
  };
  place(0, entry_rule);
  place(entry_rule.size(), rss_label);
  place(rss_at + rss_width, rss_end);
  for (std::size_t line : {clinic_line_at, computed_line_at}) {
    place(line, line == clinic_line_at ? clinic_label : computed_label);
    place(line + cmd_at + 2, ghm_label);
    place(line + ghm_at + 3, return_code_label);
    place(line + grouping_line_size - line_end.size(), line_end);
  }
  return text;
}

constexpr EntryText blank_entry = entry_template();

bool holds_line_end(std::string_view bytes) {
  return std::find(bytes.begin(), bytes.end(), '\n') != bytes.end();
}

bool holds_line_end(const ClinicGroupingOfStay& clinic) {
  return holds_line_end(std::string_view(clinic.cmd.data(), sizeof clinic));
}

// The computed fields as the entry prints them: up to their terminators, which are not "\n".
bool holds_line_end(const GroupingResult& computed) {
  return holds_line_end(std::string_view(computed.cmd.data(), 2)) ||
         holds_line_end(std::string_view(computed.ghm.data(), 3)) ||
         holds_line_end(std::string_view(computed.return_code.data(), 2));
}

}  // namespace

// The clinic's fields and the RSS number are input bytes and are written as they stand; the
// RSS number takes 7 characters, right-aligned when shorter.
void write_difference_entry(const ClinicGroupingOfStay& clinic, const GroupingResult& computed,
                            std::string_view rss_number, TextOutput& differences) {
  EntryText entry = blank_entry;
  if (rss_number.size() >= rss_width) {
    std::copy_n(rss_number.data(), rss_width, entry.data() + rss_at);
  } else {
    std::copy(rss_number.begin(), rss_number.end(), entry.data() + rss_at + (rss_width - rss_number.size()));
  }

  char* const line = entry.data() + clinic_line_at;
  std::copy(clinic.cmd.begin(), clinic.cmd.end(), line + cmd_at);
  std::copy(clinic.ghm.begin(), clinic.ghm.end(), line + ghm_at);
  std::copy(clinic.return_code.begin(), clinic.return_code.end(), line + return_code_at);

  char* const computed_line = entry.data() + computed_line_at;
  put_right_aligned<2>(computed_line + cmd_at, computed.cmd);
  put_right_aligned<3>(computed_line + ghm_at, computed.ghm);
  put_right_aligned<2>(computed_line + return_code_at, computed.return_code);
  // The constant text holds no "\n" but its line ends; the fields hold one only when an input
  // line or a table text does. An entry whose fields hold none is written as it stands; any
  // other goes line by line through write(), which writes every "\n" as CR+LF.
  const std::string_view text(entry.data(), entry.size());
  if (!holds_line_end(text.substr(rss_at, rss_width)) && !holds_line_end(clinic) &&
      !holds_line_end(computed)) {
    differences.write_as_is(text);
    return;
  }
  for (std::size_t at : {std::size_t{0}, clinic_line_at, computed_line_at}) {
    const std::size_t end = at == 0 ? clinic_line_at : at + grouping_line_size;
    differences.write(text.substr(at, end - at - line_end.size()));
    differences.write("\n");
  }
}


}  // namespace talven
