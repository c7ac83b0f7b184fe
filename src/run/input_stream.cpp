#include "run/input_stream.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "base/decimal.h"
#include "base/error_codes.h"
#include "stay/line_layout.h"
#include "stay/rum_format.h"

namespace talven {
namespace {

// The four line tags, in the order tag_index gives them, with the counter of their lines of
// correct length.
struct TagRule {
  const LineLayout* layout;
  int32_t RunCounters::*counter;
};

constexpr TagRule tag_rules[] = {
    {&layout_a04, &RunCounters::a04_lines},
    {&layout_b04, &RunCounters::b04_lines},
    {&layout_a05, &RunCounters::a05_lines},
    {&layout_b05, &RunCounters::b05_lines},
};
static_assert(tag_rules[0].layout->tag == "A04" && tag_rules[1].layout->tag == "B04" &&
              tag_rules[2].layout->tag == "A05" && tag_rules[3].layout->tag == "B05");

constexpr std::size_t tag_position = 9;
constexpr std::size_t rss_position = 12;
constexpr std::size_t rss_width = 7;
constexpr std::size_t finess_width = 9;

// What the stream holds in the reader's buffer while it reads the look-ahead: the 25 lines of a
// stay and the current line, then the look-ahead, each at most its reading limit and a CR.
static_assert((max_rums + 2) * (first_rum_line_limit + 1) <= LineReader::buffer_size);

// The index in tag_rules of the tag at position 9: 'A' or 'B', then "04" or "05"; -1 for none
// (a line too short to hold a tag has none).
int tag_index(std::string_view line) {
  if (line.size() < tag_position + 3 || line[tag_position + 1] != '0') return -1;
  // 'A' or 'B' reads 0 or 1, '4' or '5' reads 0 or 1; any other character reads more.
  const unsigned letter = static_cast<unsigned char>(line[tag_position]) - unsigned{'A'};
  const unsigned kind = static_cast<unsigned char>(line[tag_position + 2]) - unsigned{'4'};
  if ((letter | kind) > 1) return -1;
  return static_cast<int>(2 * kind + letter);
}

// The rule of the tag at position 9, or none.
const TagRule* rule_of(std::string_view line) {
  const int index = tag_index(line);
  return index < 0 ? nullptr : &tag_rules[index];
}

bool same_rss_number(std::string_view a, std::string_view b) {
  if (a.size() >= rss_position + rss_width && b.size() >= rss_position + rss_width) {
    // Two overlapping words of 4 characters cover the 7 of the number.
    static_assert(rss_width > 4 && rss_width <= 8);
    uint32_t a_head, a_tail, b_head, b_tail;
    std::memcpy(&a_head, a.data() + rss_position, 4);
    std::memcpy(&b_head, b.data() + rss_position, 4);
    std::memcpy(&a_tail, a.data() + rss_position + rss_width - 4, 4);
    std::memcpy(&b_tail, b.data() + rss_position + rss_width - 4, 4);
    return ((a_head ^ b_head) | (a_tail ^ b_tail)) == 0;
  }
  for (std::size_t k = 0; k < rss_width; ++k) {
    if (char_or_blank(a, rss_position + k) != char_or_blank(b, rss_position + k)) return false;
  }
  return true;
}

// recognise_line of a line whose tag is that of tag_rules[Index]: the rule's positions and
// widths are constants in each of the four versions.
template <std::size_t Index>
void recognise_tagged(InputLine& line, RunCounters& counters) {
  constexpr TagRule rule = tag_rules[Index];
  constexpr const LineLayout& layout = *rule.layout;
  const RumLayout counts = read_counts(line.text, layout);
  if (line_length(layout, counts) == static_cast<long>(line.text.size())) {
    line.format_code = layout.format_code;
    ++(counters.*rule.counter);
  } else {
    line.format_code = error_code::malformed_line;
  }
  if constexpr (layout.b_line) {
    // A recognised B tag at position 9 means the line holds at least 12 characters, so the
    // grouping in front is copied whole.
    static_assert(sizeof(ClinicGrouping) < b_line_prefix);
    std::memcpy(line.clinic_grouping.data(), line.text.data(), sizeof(ClinicGrouping));
    line.text.remove_prefix(b_line_prefix);
    // What the B tag judged is gone with the prefix: the layout is that of the converted line.
    line.layout = read_rum_layout(line.text);
  } else {
    // An A line's counts stand where its layout reads them: the layout is what was just read.
    line.layout = counts;
  }
}

// The work of recognise_line, kept in this file so that the stream's reading of every line
// makes it in place rather than through a call.
inline void recognise(InputLine& line, RunCounters& counters) {
  line.clinic_grouping = blank_clinic_grouping;
  switch (tag_index(line.text)) {
    case -1:
      line.format_code = 0;
      line.layout = RumLayout{};
      return;
    case 0:
      return recognise_tagged<0>(line, counters);
    case 1:
      return recognise_tagged<1>(line, counters);
    case 2:
      return recognise_tagged<2>(line, counters);
    default:
      return recognise_tagged<3>(line, counters);
  }
}

}  // namespace

long expected_line_length(std::string_view line) {
  const TagRule* rule = rule_of(line);
  return rule == nullptr ? -1 : line_length(*rule->layout, read_counts(line, *rule->layout));
}

void recognise_line(InputLine& line, RunCounters& counters) { recognise(line, counters); }

InputStream::InputStream(LineReader& reader, TextOutput& output, TextOutput& log,
                         RunCounters& counters, std::string& finess)
    : reader_(reader), output_(output), log_(log), counters_(counters), finess_(finess) {}

bool InputStream::read_header_line(HeaderLine& header) {
  header.present = reader_.read_line(header_line_limit, header.text);
  if (!header.present) return false;
  output_.write(header.text);
  // The first record must start a line of its own, even after a header cut at its limit or
  // a header that ends the file without a line end.
  if (header.text.back() != '\n') output_.write("\n");
  return true;
}

FirstLineStatus InputStream::read_first_rum_line() {
  bool ended = false;
  reader_.release();
  if (!reader_.read_line_view(first_rum_line_limit, look_ahead_->text, ended)) {
    end_of_input_ = true;
    look_ahead_->text = end_marker;
    recognise_line(*look_ahead_, counters_);
    return FirstLineStatus::no_line;
  }
  // The limit counts the line end as one character.
  if (look_ahead_->text.size() + (ended ? 1 : 0) == first_rum_line_limit) {
    finess_.resize(finess_width);
    copy_field(look_ahead_->text, 0, finess_);
    log_.write(first_line_failure_text);
    return FirstLineStatus::too_long;
  }
  recognise_line(*look_ahead_, counters_);
  // The run's FINESS is the first line's, after the conversion of a B line; the report headers
  // are written with it before the first stay is handled.
  finess_.resize(finess_width);
  copy_field(look_ahead_->text, 0, finess_);
  return FirstLineStatus::read;
}

// The lines still needed are held while the look-ahead is read: the stay's lines from the first
// on, or, once the stay is over the limit of 25 lines (its lines are then never handed over) or
// when none is kept, the current line alone. When the reader moved them to refill its buffer,
// their views follow. Inline: next_stay, its one caller, reads every line through it in place.
inline void InputStream::read_look_ahead() {
  const bool stay_held = stay_.count > 0 && !over_limit_;
  reader_.hold(stay_held ? stay_.slots[0].text.data() : current_->text.data());
  bool ended = false;
  const bool read = reader_.read_line_view(rum_line_limit, look_ahead_->text, ended);
  if (reader_.moved()) [[unlikely]] {
    current_->text = reader_.relocated(current_->text);
    if (stay_held) {
      for (int i = 0; i < stay_.count; ++i) {
        std::string_view& text = stay_.slots[static_cast<std::size_t>(i)].text;
        text = reader_.relocated(text);
      }
    }
  }
  if (!read) {
    end_of_input_ = true;
    look_ahead_->text = end_marker;
  }
  recognise(*look_ahead_, counters_);
}

void InputStream::write_rejection(std::string_view message) {
  char number[16];
  auto [end, error] = std::to_chars(number, number + sizeof number, counters_.lines_read);
  (void)error;
  output_.write(finess_);
  output_.write("205XXXXXXXXXX Enregistrement N\260 ");
  output_.write(std::string_view(number, static_cast<std::size_t>(end - number)));
  output_.write(" du fichier d'entr\351e : ");
  output_.write(message);
  output_.write(" \n");
  if (observer_ != nullptr) observer_->on_rejection(counters_.lines_read, current_->text, message);
}

// The slot takes the view of the current line: the line itself stays where it was read.
void InputStream::keep_current_line() {
  stay_.slots[static_cast<std::size_t>(stay_.count)] = *current_;
  ++stay_.count;
}

StayStatus InputStream::next_stay() {
  while (!end_of_input_) {
    ++counters_.lines_read;
    std::swap(current_, look_ahead_);  // the buffers change roles; nothing is copied
    read_look_ahead();

    const bool new_stay = stay_completed_;
    stay_completed_ = false;

    // A layout of version "A04" or "A05" was read from an A tag at position 9 of this very text
    // (B lines: of the converted text), so only the other lines need their tag looked at.
    const RumVersion version = current_->layout.version;
    const bool tagged = version == RumVersion::a04 || version == RumVersion::a05 ||
                        rule_of(current_->text) != nullptr;
    if (!tagged || current_->text.size() < shortest_rum_line) {
      write_rejection(unknown_line_message);
      // The lines gathered before it are dropped and the lines after it begin a new stay; the
      // over-limit mark of a stay it interrupts goes with them.
      release_stay();
      over_limit_ = false;
      continue;
    }

    const bool last_of_stay = end_of_input_ || !same_rss_number(current_->text, look_ahead_->text);
    if (last_of_stay) stay_completed_ = true;

    if (new_stay) {
      release_stay();
      over_limit_ = false;
    }

    if (stay_.count < max_rums) {
      keep_current_line();
    } else {
      over_limit_ = true;
    }

    if (!last_of_stay) continue;

    ++counters_.stays_closed;
    if (over_limit_) {
      write_rejection(too_many_lines_message);
      release_stay();
      continue;
    }
    return StayStatus::stay_ready;
  }
  return StayStatus::end_of_input;
}

}  // namespace talven
