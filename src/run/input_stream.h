#pragma once
// The input file read as a stream: the header line, then one RUM line per line. The stream reads
// one line ahead, recognises each line's format and checks its length against the counts it
// carries, turns B lines (the clinic's grouping in front) into A-shaped lines, gathers the
// consecutive lines of one RSS number into a stay of at most 25 lines, and writes a rejection
// record to the output file for every line or stay that cannot be grouped.
//
// Memory: the lines are views into the reader's buffer, which the reader is told to hold from the
// stay's first line (or the current line) on while the look-ahead is read. A stay's lines stay
// valid until release_stay() or the next next_stay(). What is held is at most the 25 lines of a
// stay, the current line and the look-ahead, 27 lines of at most 2001 bytes (a CR+LF counts as
// one character of the reading limit): less than the reader's 65,536 bytes, so the buffer never
// grows and memory does not grow with the input.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/line_reader.h"
#include "platform/text_output.h"
#include "rsa/run_counters.h"
#include "stay/stay_lines.h"

namespace talven {

// Reading limits, line end included.
inline constexpr std::size_t header_line_limit = 79;
inline constexpr std::size_t first_rum_line_limit = 2000;
inline constexpr std::size_t rum_line_limit = 1999;

// Length under which a line is rejected whatever its tag.
inline constexpr std::size_t shortest_rum_line = 80;

// What the look-ahead becomes once the input has ended.
inline constexpr std::string_view end_marker = "ZZZZZZZZZZZZZZZZZZZZZZZZZ";

inline constexpr std::string_view unknown_line_message =
    "RSS RUM version incorrecte ou longueur incorrecte";
inline constexpr std::string_view too_many_lines_message = "Nb de RSS sup\351rieur \340 25";

// The input's first line. Its text is kept as read, line end included when it was read; its
// fields are read from the text without its line end, blanks beyond it.
struct HeaderLine {
  std::string text;
  bool present = false;  // false for an empty input

  std::string_view content() const {
    std::string_view view(text);
    if (!view.empty() && view.back() == '\n') view.remove_suffix(1);
    return view;
  }
};

// Positions of the header fields that the reports print.
inline constexpr std::size_t header_lot_number = 9;     // 3 characters
inline constexpr std::size_t header_period_start = 14;  // DDMMYYYY
inline constexpr std::size_t header_period_end = 22;    // DDMMYYYY

// One line read from the input, its line end removed, after B-line conversion: a view of the
// line where it was read (for the stream, in the reader's buffer), with what its recognition set.
// It is what a stay keeps of the line, so that keeping it is one copy.
using InputLine = StayLine;

// Recognises `line` in place: sets its format code and clinic grouping, turns a B line into an
// A-shaped line, counts a line of correct length in its tag's counter, and sets its layout (for
// an A line from the counts just read, for a B line from the converted text).
void recognise_line(InputLine& line, RunCounters& counters);

// The length (line end excluded) that `line` must have for the tag at its position 9, from the
// counts it holds (a count may read negative); -1 when the tag is none of "A04", "B04", "A05",
// "B05".
long expected_line_length(std::string_view line);

// What the log receives when the first RUM line fills the reading limit.
inline constexpr std::string_view first_line_failure_text =
    "\nFichier au format incorrect\nEnregistrement sans CR+LF pour un fichier DOS\n";

enum class FirstLineStatus {
  read,      // the first RUM line is in the look-ahead
  no_line,   // the input holds no RUM line
  too_long,  // the first RUM line fills the reading limit: the run must end with status 1
};

enum class StayStatus {
  stay_ready,    // stay() holds a complete stay of 1 to 25 lines
  end_of_input,  // no stay is left
};

// Told of every rejection record the stream writes, for tools that explain what became of each
// line. `line_number` is the number written in the record, `line` the line being handled (after
// the conversion of a B line), `message` the record's message.
class InputObserver {
 public:
  virtual ~InputObserver() = default;
  virtual void on_rejection(long line_number, std::string_view line, std::string_view message) = 0;
};

class InputStream {
 public:
  // The stream reads from `reader`, writes rejection records to `output` and the first-line
  // failure to `log`, counts in `counters`, and sets `finess` (the run's FINESS) from the first
  // RUM line.
  InputStream(LineReader& reader, TextOutput& output, TextOutput& log, RunCounters& counters,
              std::string& finess);
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // Reads the header line (limit 79), copies it to the output file, always followed by a line
  // end. Gives false, writing nothing, when the input is empty.
  bool read_header_line(HeaderLine& header);

  // Reads the first RUM line (limit 2000) into the look-ahead and sets the run's FINESS from it.
  // A line that fills the limit writes the two failure lines to the log.
  FirstLineStatus read_first_rum_line();

  // Handles lines until a stay is complete or the input ends; read_first_rum_line() comes first
  // (the look-ahead it reads is where the reading goes on).
  StayStatus next_stay();

  // The stay given back by the last next_stay(); its lines are valid until release_stay() or
  // the next next_stay().
  const StayLines& stay() const { return stay_; }

  // Releases the lines of the stay.
  void release_stay() { stay_.count = 0; }

  // Optional, null by default: told of every rejection record written.
  void set_observer(InputObserver* observer) { observer_ = observer; }

 private:
  void read_look_ahead();
  void write_rejection(std::string_view message);
  void keep_current_line();

  LineReader& reader_;
  TextOutput& output_;
  TextOutput& log_;
  RunCounters& counters_;
  std::string& finess_;

  // The look-ahead and the current line, which change places at every line.
  InputLine line_buffers_[2];
  InputLine* look_ahead_ = &line_buffers_[0];
  InputLine* current_ = &line_buffers_[1];
  bool end_of_input_ = false;
  bool stay_completed_ = true;
  bool over_limit_ = false;
  StayLines stay_;
  InputObserver* observer_ = nullptr;
};

}  // namespace talven
