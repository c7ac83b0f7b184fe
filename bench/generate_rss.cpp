// talven-bench-generate: writes a large, realistic RSS input file for the throughput benchmark.
//
//   talven-bench-generate --stays N [--seed S] [--codes FILE] OUTPUT
//
// The file holds a HeaderLine and then N stays, every line ended by CR+LF. The same arguments
// always give the same bytes: every choice comes from one splitmix64 stream seeded by S, and no
// floating point is involved. The mix is that of a clinic's yearly file:
// - per stay one line format: A05 mostly, some B05 (the clinic's grouping in front), some A04,
//   a little B04;
// - mostly one-RUM stays; the others have 2 to 12 RUM linked by transfers between units (exit
//   mode 6 to destination 1, entry mode 6 from provenance 1), some of them staying in the same
//   unit, so that consecutive RUM of one unit are there to be merged;
// - dates between 1 January 1986 and 30 November 2026, birth dates giving ages from newborn to
//   99 years (newborns carry a weight), sexes 1 and 2, entry modes 8/7/6 and exit modes
//   8/7/6/9 with the provenance and destination that go with them, French-looking postcodes,
//   0 to 6 DAS and 0 to 4 procedures per RUM, a few seance stays;
// - about 3% of the stays carry one fault: a date that is no calendar date, an exit before the
//   entry, a blank DP, a malformed procedure code, a sex other than 1 and 2, a blank postcode,
//   and more rarely a line whose length does not match its counts or whose format tag is
//   unknown.
// Diagnosis and procedure codes come from a code list: lines "D CODE" and "P CODE" ('#' starts
// a comment line), or the built-in list of ICD-10-like codes below.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Random numbers

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}

  uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1 (n > 0). The modulo bias is far below anything a benchmark sees.
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  // A number from low to high, both included.
  int between(int low, int high) {
    return low + static_cast<int>(below(static_cast<uint32_t>(high - low + 1)));
  }
  // True with a probability of per_mille / 1000.
  bool chance(uint32_t per_mille) { return below(1000) < per_mille; }

 private:
  uint64_t state_;
};

// Picks an index by weights (parts per thousand that add up to 1000).
template <std::size_t N>
std::size_t pick(Rng& rng, const uint32_t (&weights)[N]) {
  uint32_t roll = rng.below(1000);
  for (std::size_t i = 0; i < N; ++i) {
    if (roll < weights[i]) return i;
    roll -= weights[i];
  }
  return N - 1;
}

// ---------------------------------------------------------------------------------------------
// Calendar: day counts from 1 January 1970, and DDMMYYYY text

struct Date {
  int year;
  int month;
  int day;
};

long days_from_civil(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date civil_from_days(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400) + (m <= 2 ? 1 : 0);
  return {y, m, d};
}

int days_in_month(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

// ---------------------------------------------------------------------------------------------
// Code lists

// ICD-10-like diagnosis codes over most chapters, a few with '+' in the fourth or fifth
// character, and external causes (V to Y) that only ever appear as DAS.
constexpr std::string_view builtin_diagnoses[] = {
    "A084",  "A09",   "A099",  "A419",  "A46",   "B029",  "B349",  "B373", "C169", "C180",  "C189",
    "C20",   "C341",  "C349",  "C435",  "C509",  "C541",  "C61",   "C679", "C787", "C795",  "C900",
    "C911",  "D051",  "D120",  "D259",  "D369",  "D500",  "D509",  "D649", "D696", "E039",  "E041",
    "E059",  "E109",  "E119",  "E142",  "E43",   "E46",   "E6600", "E669", "E780", "E86",   "E871",
    "F100",  "F101",  "F200",  "F329",  "F412",  "F432",  "G20",   "G309", "G35",  "G409",  "G459",
    "G473",  "G560",  "H251",  "H269",  "H353",  "H402",  "H660",  "H811", "I10",  "I200",  "I209",
    "I214",  "I219",  "I251",  "I259",  "I269",  "I350",  "I48",   "I480", "I500", "I509",  "I639",
    "I64",   "I709",  "I802",  "I830",  "I839",  "I849",  "J029",  "J189", "J209", "J22",   "J349",
    "J440",  "J449",  "J459",  "J90",   "J960",  "K029",  "K210",  "K219", "K250", "K297",  "K358",
    "K359",  "K37",   "K400",  "K409",  "K429",  "K439",  "K529",  "K564", "K570", "K573",  "K590",
    "K603",  "K621",  "K635",  "K802",  "K805",  "K810",  "K819",  "K85",  "K859", "K922",  "L020",
    "L031",  "L089",  "L57+0", "L720",  "L89",   "L984",  "M150",  "M160", "M169", "M170",  "M179",
    "M199",  "M2321", "M232",  "M4806", "M480",  "M511",  "M545",  "M549", "M751", "M7512", "M771",
    "M797",  "M84+4", "N10",   "N139",  "N189",  "N200",  "N210",  "N390", "N40",  "N459",  "N609",
    "N72",   "N813",  "N819",  "N840",  "N850",  "N924",  "N970",  "O021", "O048", "O141",  "O200",
    "O34+2", "O470",  "O800",  "O809",  "O829",  "P071",  "P073",  "P220", "P290", "P590",  "P599",
    "Q210",  "Q531",  "Q659",  "R060",  "R074",  "R101",  "R104",  "R11",  "R13",  "R296",  "R31",
    "R42",   "R51",   "R55",   "R568",  "R600",  "S0600", "S063",  "S220", "S420", "S4220", "S5250",
    "S6260", "S7200", "S7210", "S723",  "S8260", "S8280", "S934",  "T140", "T424", "T810",  "T814",
    "T845",  "T887",  "Z099",  "Z380",  "Z3800", "Z451",  "Z452",  "Z491", "Z511", "Z512",  "Z5130",
    "Z515",  "Z718",  "Z768",  "V892",  "W010",  "W1999", "X599",  "Y831", "Y840", "Y952",
};

// Procedure-like codes: a letter and three digits, with the kept codes N121 to N185 and a few
// C-range codes (C followed by a number below 97 or from 500 to 514) among them.
constexpr std::string_view builtin_procedures[] = {
    "A010", "A052", "A120", "B150", "B231", "C010", "C050", "C096", "C505", "C600", "D200",
    "D214", "E250", "E311", "F300", "F412", "G410", "G502", "H120", "H305", "J050", "J118",
    "K110", "K204", "L200", "L310", "M050", "M121", "N121", "N122", "N123", "N163", "N164",
    "N185", "N201", "P130", "P142", "Q080", "Q151", "R040", "R113", "T020", "Y010", "Z040",
};

struct CodeList {
  std::vector<std::string> diagnoses;
  std::vector<std::size_t> main_diagnoses;  // indexes of the codes a DP may take
  std::vector<std::string> procedures;
};

// A DP whose first letter is one of U to Y blocks a stay: such codes are kept for the DAS.
bool may_be_main_diagnosis(std::string_view code) {
  char c = code.empty() ? ' ' : code[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' && !(c >= 'U' && c <= 'Y');
}

void add_code(CodeList& codes, char kind, std::string_view code) {
  if (kind == 'D') {
    if (may_be_main_diagnosis(code)) codes.main_diagnoses.push_back(codes.diagnoses.size());
    codes.diagnoses.emplace_back(code);
  } else {
    codes.procedures.emplace_back(code);
  }
}

CodeList builtin_codes() {
  CodeList codes;
  for (auto code : builtin_diagnoses) add_code(codes, 'D', code);
  for (auto code : builtin_procedures) add_code(codes, 'P', code);
  return codes;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Reads a code list file. Gives false, with a message in `error`, on the first line that is
// not "D CODE" or "P CODE" (a diagnosis code of 1 to 6 characters, a procedure code of 1 to 4,
// without blanks), or when the file cannot be read.
bool read_code_file(const std::string& path, CodeList& codes, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) {
    error = path + ": cannot be opened: " + std::strerror(errno);
    return false;
  }
  std::string text;
  char chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, got);
  if (std::ferror(file.get())) {
    error = path + ": read error";
    return false;
  }
  std::size_t number = 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    ++number;
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    if (line.empty() || line[0] == '#') continue;
    char kind = line[0];
    std::string_view code = line.substr(1);
    bool separated = !code.empty() && is_blank(code[0]);
    while (!code.empty() && is_blank(code.front())) code.remove_prefix(1);
    std::size_t width = kind == 'D' ? 6 : 4;
    bool clean = true;
    for (char c : code) clean = clean && static_cast<unsigned char>(c) > ' ';
    if ((kind != 'D' && kind != 'P') || !separated || code.empty() || code.size() > width ||
        !clean) {
      error = path + ":" + std::to_string(number) +
              ": expected \"D CODE\" (at most 6 characters) or \"P CODE\" (at most 4)";
      return false;
    }
    add_code(codes, kind, code);
  }
  if (codes.main_diagnoses.empty()) {
    error = path +
            ": no diagnosis code that may be a main diagnosis (a first letter other than "
            "U to Y)";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The stay model

enum class Format { a05, b05, a04, b04 };
constexpr uint32_t format_weights[] = {800, 100, 80, 20};

enum class Fault {
  none,
  bad_date,           // a date that is no calendar date: error 21, 30 or 39
  exit_before_entry,  // error 32
  blank_dp,           // error 40
  bad_procedure,      // error 43
  bad_sex,            // error 17
  blank_postcode,     // warning 80
  wrong_length,       // the DAS count says one more than the line carries: the stay is refused
  unknown_version,    // the format tag is unknown: the line is rejected by the input stream
};
constexpr uint32_t fault_weights[] = {0, 300, 100, 200, 200, 80, 80, 25, 15};
constexpr uint32_t faulty_stays_per_mille = 30;

constexpr int max_rum = 12;
constexpr int max_das = 6;
constexpr int max_procedures = 4;
constexpr int max_ignored = 2;
constexpr int unit_count = 24;

struct Rum {
  int unit;  // index into the file's units
  long entry;
  long exit;
  char entry_mode;
  char provenance;
  char exit_mode;
  char destination;
};

struct Stay {
  Format format;
  int rum_count;
  Rum rums[max_rum];
  char birth_date[8];
  char sex;
  char postcode[5];
  char weight[4];
  int seance_count;
  char clinic[9];       // the clinic's grouping in front of B lines
  int clinic_ghm;       // the GHM of the clinic's grouping, as a number
  bool clinic_differs;  // a later line of the stay carries another clinic GHM
  Fault fault;
  int fault_rum;        // the RUM that carries the fault
  char bad_date_field;  // for Fault::bad_date: 'e' entry, 'x' exit, 'b' birth
};

const long first_entry_day = days_from_civil(1986, 1, 1);
const long last_exit_day = days_from_civil(2026, 11, 30);

// ---------------------------------------------------------------------------------------------
// Line building: one fixed buffer, written field by field

class LineBuffer {
 public:
  // Begins a line of `length` characters, all blanks.
  void start(std::size_t length) {
    length_ = length;
    std::memset(bytes_, ' ', length);
  }
  void put(std::size_t pos, std::string_view text) {
    std::memcpy(bytes_ + pos, text.data(), text.size());
  }
  // `code` left-justified in a field of `width` characters (the rest stays blank).
  void put_code(std::size_t pos, std::string_view code, std::size_t width) {
    put(pos, code.substr(0, width));
  }
  void put_char(std::size_t pos, char c) { bytes_[pos] = c; }
  // `value` (>= 0) in decimal, zero-padded to `width` digits.
  void put_number(std::size_t pos, std::size_t width, long value) {
    for (std::size_t i = width; i > 0; --i) {
      bytes_[pos + i - 1] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
  }
  // A DDMMYYYY date.
  void put_date(std::size_t pos, int year, int month, int day) {
    put_number(pos, 2, day);
    put_number(pos + 2, 2, month);
    put_number(pos + 4, 4, year);
  }
  void put_date(std::size_t pos, long days) {
    Date d = civil_from_days(days);
    put_date(pos, d.year, d.month, d.day);
  }
  // The characters written so far, without line end.
  std::string_view text() const { return {bytes_, length_}; }
  // The line with its CR+LF line end.
  std::string_view finish() {
    bytes_[length_] = '\r';
    bytes_[length_ + 1] = '\n';
    return {bytes_, length_ + 2};
  }

 private:
  char bytes_[1024];  // the longest line is below 250 characters
  std::size_t length_ = 0;
};

// Where the fields of the two layouts lie (A lines; a B line has them 12 characters further).
// Date of birth to destination have the same places in both.
struct Layout {
  std::string_view tag;
  std::size_t fixed_length;
  std::size_t diagnosis_width;
  std::size_t postcode;
  std::size_t weight;
  std::size_t seance_count;
  std::size_t das_count;
  std::size_t ignored_count;  // format 2000 only
  std::size_t procedure_count;
  std::size_t main_diagnosis;
  std::size_t related_diagnosis;  // format 2000 only
  std::size_t rum_score;
};
constexpr std::size_t absent = 0;
constexpr Layout layout_2000 = {"A05", 119, 8, 68, 73, 77, 79, 81, 83, 85, 93, 101};
constexpr Layout layout_97 = {"A04", 101, 6, 70, 75, 79, 85, absent, 87, 89, absent, 95};

constexpr uint32_t das_weights[max_das + 1] = {380, 200, 150, 110, 80, 50, 30};
constexpr uint32_t procedure_weights[max_procedures + 1] = {450, 250, 150, 90, 60};
constexpr uint32_t ignored_weights[max_ignored + 1] = {950, 40, 10};
constexpr std::string_view bad_procedures[] = {"1234", "AB12", "A1-2", "A12 "};

class Generator {
 public:
  Generator(uint64_t seed, const CodeList& codes) : rng_(seed), codes_(codes) {
    // The establishment, the lot number, the medical units and the first RSS number: fixed
    // for a file.
    // (One draw per statement: the order of two draws in one expression is unspecified.)
    finess_ = rng_.between(1, 95) * 10000000L;
    finess_ += rng_.between(0, 9999999);
    lot_ = rng_.between(1, 999);
    for (int i = 0; i < unit_count; ++i) units_[i] = 10 * (i + 1) + rng_.between(0, 9);
    rss_start_ = rng_.between(1, 999999);
  }

  // FINESS, lot number, two blanks, then the period DDMMYYYY DDMMYYYY.
  std::string_view header_line() {
    line_.start(30);
    line_.put_number(0, 9, finess_);
    line_.put_number(9, 3, lot_);
    Date first = civil_from_days(first_entry_day);
    Date last = civil_from_days(last_exit_day);
    line_.put_date(14, first.year, first.month, first.day);
    line_.put_date(22, last.year, last.month, last.day);
    return line_.finish();
  }

  // Makes stay number `index` (from 0) and hands its lines, CR+LF included, to `emit`.
  template <typename Emit>
  void stay(long index, Emit&& emit) {
    make_stay();
    for (int r = 0; r < stay_.rum_count; ++r) emit(rum_line(r, index));
  }

 private:
  void make_stay();
  void make_dates();
  void make_patient();
  std::string_view rum_line(int r, long index);

  template <typename T>
  static uint32_t count_of(const std::vector<T>& v) {
    return static_cast<uint32_t>(v.size());
  }
  std::string_view any_diagnosis() {
    return codes_.diagnoses[rng_.below(count_of(codes_.diagnoses))];
  }
  std::string_view main_diagnosis() {
    return codes_.diagnoses[codes_.main_diagnoses[rng_.below(count_of(codes_.main_diagnoses))]];
  }
  std::string_view any_procedure() {
    return codes_.procedures[rng_.below(count_of(codes_.procedures))];
  }
  // A length of stay in days, for a stay or for the extra days of a multi-unit stay.
  int length_of_stay() {
    static constexpr uint32_t weights[] = {350, 250, 230, 140, 27, 3};
    static constexpr int low[] = {0, 1, 3, 7, 21, 61};
    static constexpr int high[] = {0, 2, 6, 20, 60, 180};
    std::size_t k = pick(rng_, weights);
    return rng_.between(low[k], high[k]);
  }

  Rng rng_;
  const CodeList& codes_;
  long finess_;
  int lot_;
  int units_[unit_count];
  long rss_start_;
  Stay stay_{};
  LineBuffer line_;
};

void Generator::make_stay() {
  Stay& s = stay_;
  s.format = static_cast<Format>(pick(rng_, format_weights));
  s.rum_count = 1;
  if (rng_.chance(150)) {
    static constexpr uint32_t weights[] = {500, 250, 200, 50};
    static constexpr int low[] = {2, 3, 4, 7};
    static constexpr int high[] = {2, 3, 6, max_rum};
    std::size_t k = pick(rng_, weights);
    s.rum_count = rng_.between(low[k], high[k]);
  }
  s.fault = Fault::none;
  if (rng_.chance(faulty_stays_per_mille)) s.fault = static_cast<Fault>(pick(rng_, fault_weights));
  s.fault_rum = rng_.between(0, s.rum_count - 1);
  s.bad_date_field = "exb"[rng_.below(3)];
  make_dates();
  make_patient();

  // The clinic's grouping: positions 0-1 blank, CMD, GHM, return code.
  std::memset(s.clinic, ' ', sizeof s.clinic);
  s.clinic_differs = false;
  if (s.format == Format::b05 || s.format == Format::b04) {
    LineBuffer b;
    b.start(9);
    if (rng_.chance(40)) {
      s.clinic_ghm = 900;  // the clinic found an error: CMD 90
      b.put(2, "9090041");
    } else {
      s.clinic_ghm = rng_.between(1, 799);
      b.put_number(2, 2, rng_.between(1, 27));
      b.put_number(4, 3, s.clinic_ghm);
      b.put(7, "00");
    }
    std::memcpy(s.clinic, b.text().data(), sizeof s.clinic);
    s.clinic_differs = s.rum_count > 1 && rng_.chance(30);
  }
}

void Generator::make_dates() {
  Stay& s = stay_;
  const int n = s.rum_count;
  s.seance_count = 0;
  int total = 0;
  if (n == 1) {
    if (rng_.chance(30)) {
      s.seance_count = rng_.between(1, 20);  // seances: one day, a count of sessions
    } else {
      total = length_of_stay();
    }
  } else {
    total = n - 1 + length_of_stay();
  }
  const long entry = first_entry_day +
                     rng_.below(static_cast<uint32_t>(last_exit_day - first_entry_day - total + 1));
  // The stay's days split between its RUM at n - 1 sorted cut points.
  int cuts[max_rum];
  for (int i = 0; i < n - 1; ++i) {
    int c = rng_.between(0, total);
    int j = i;
    for (; j > 0 && cuts[j - 1] > c; --j) cuts[j] = cuts[j - 1];
    cuts[j] = c;
  }
  cuts[n - 1] = total;
  for (int r = 0; r < n; ++r) {
    Rum& rum = s.rums[r];
    rum.entry = entry + (r == 0 ? 0 : cuts[r - 1]);
    rum.exit = entry + cuts[r];
    if (r == 0) {
      rum.unit = static_cast<int>(rng_.below(unit_count));
    } else if (rng_.chance(300)) {
      rum.unit = s.rums[r - 1].unit;  // same unit again: merged by the grouping
    } else {
      rum.unit =
          (s.rums[r - 1].unit + 1 + static_cast<int>(rng_.below(unit_count - 1))) % unit_count;
    }
    // Transfers between units: exit 6 to destination 1, entry 6 from provenance 1.
    rum.entry_mode = '6';
    rum.provenance = '1';
    rum.exit_mode = '6';
    rum.destination = '1';
  }
  // The stay's entry and exit: mode 8 (home) mostly, else 7 with a provenance from 1 to 4 or
  // 6 with a provenance from 2 to 4; at the end 9 (death) too. Modes 8 and 9 go with a blank.
  static constexpr uint32_t entry_weights[] = {850, 100, 50};
  static constexpr char entry_modes[] = {'8', '7', '6'};
  static constexpr char exit_modes[] = {'8', '9', '7', '6'};
  static constexpr uint32_t exit_weights[] = {850, 20, 80, 50};
  Rum& first = s.rums[0];
  std::size_t k = pick(rng_, entry_weights);
  first.entry_mode = entry_modes[k];
  first.provenance = k == 0   ? ' '
                     : k == 1 ? static_cast<char>('1' + rng_.below(4))
                              : static_cast<char>('2' + rng_.below(3));
  Rum& last = s.rums[n - 1];
  k = pick(rng_, exit_weights);
  last.exit_mode = exit_modes[k];
  last.destination = k <= 1   ? ' '
                     : k == 2 ? static_cast<char>('1' + rng_.below(4))
                              : static_cast<char>('2' + rng_.below(3));
}

void Generator::make_patient() {
  Stay& s = stay_;
  s.sex = rng_.chance(480) ? '1' : '2';
  static constexpr uint32_t age_weights[] = {40, 20, 100, 440, 400};
  static constexpr int low_years[] = {0, 0, 1, 18, 65};
  static constexpr int high_years[] = {0, 0, 17, 64, 99};
  std::size_t k = pick(rng_, age_weights);
  long age_days = 0;
  if (k == 0) {
    age_days = rng_.between(0, 27);  // newborn
  } else if (k == 1) {
    age_days = rng_.between(28, 364);  // infant
  } else {
    int years = rng_.between(low_years[k], high_years[k]);
    age_days = years * 365L + years / 4 + rng_.below(365);
  }
  const Date birth = civil_from_days(s.rums[0].entry - age_days);
  LineBuffer b;
  b.start(8);
  if (k >= 3 && rng_.chance(10)) {
    b.put_date(0, birth.year, 1, 1);  // day and month unknown: 0101 and the year
  } else {
    b.put_date(0, birth.year, birth.month, birth.day);
  }
  std::memcpy(s.birth_date, b.text().data(), 8);

  b.start(4);
  if (k == 0) b.put_number(0, 4, rng_.between(1800, 4600));  // weight at birth in grams
  std::memcpy(s.weight, b.text().data(), 4);

  b.start(5);
  uint32_t place = rng_.below(1000);
  if (place < 10) {
    b.put(0, "99999");  // abroad
  } else if (place < 20) {
    b.put(0, "20");  // Corsica
    b.put_number(2, 3, rng_.between(0, 620));
  } else {
    int department = rng_.between(1, 95);
    if (department == 20) department = 21;
    b.put_number(0, 2, department);
    b.put_number(2, 3, rng_.between(0, 99) * 10);
  }
  std::memcpy(s.postcode, b.text().data(), 5);
}

std::string_view Generator::rum_line(int r, long index) {
  const Stay& s = stay_;
  const Rum& rum = s.rums[r];
  const bool b_line = s.format == Format::b05 || s.format == Format::b04;
  const bool format_2000 = s.format == Format::a05 || s.format == Format::b05;
  const Layout& layout = format_2000 ? layout_2000 : layout_97;
  const bool faulty = r == s.fault_rum;

  const int das = static_cast<int>(pick(rng_, das_weights));
  const int ignored = format_2000 ? static_cast<int>(pick(rng_, ignored_weights)) : 0;
  int procedures = codes_.procedures.empty() ? 0 : static_cast<int>(pick(rng_, procedure_weights));
  if (faulty && s.fault == Fault::bad_procedure && procedures == 0) procedures = 1;
  const std::size_t w = layout.diagnosis_width;
  const std::size_t front = b_line ? 12 : 0;
  const std::size_t length = layout.fixed_length + w * (das + ignored) + 4 * procedures;

  LineBuffer& line = line_;
  line.start(front + length);
  if (b_line) {
    line.put(0, std::string_view(s.clinic, sizeof s.clinic));
    if (r > 0 && s.clinic_differs) line.put_number(4, 3, s.clinic_ghm % 799 + 1);
    line.put(9, format_2000 ? "B05" : "B04");
  }
  const std::size_t o = front;  // offsets below are those of an A line
  line.put_number(o + 0, 9, finess_);
  line.put(o + 9, layout.tag);
  line.put_number(o + 12, 7, (rss_start_ + index) % 10000000);
  line.put_number(o + 19, 16, index + 1);  // prefix zone: an administrative stay number
  line.put(o + 35, std::string_view(s.birth_date, 8));
  line.put_char(o + 43, s.fault == Fault::bad_sex ? '3' : s.sex);
  line.put_number(o + 44, 4, units_[rum.unit]);
  line.put_date(o + 48, rum.entry);
  line.put_char(o + 56, rum.entry_mode);
  line.put_char(o + 57, rum.provenance);
  line.put_date(o + 58, rum.exit);
  line.put_char(o + 66, rum.exit_mode);
  line.put_char(o + 67, rum.destination);
  if (s.fault != Fault::blank_postcode)
    line.put(o + layout.postcode, std::string_view(s.postcode, 5));
  line.put(o + layout.weight, std::string_view(s.weight, 4));
  line.put_number(o + layout.seance_count, 2, s.seance_count);
  line.put_number(o + layout.das_count, 2, das);
  if (format_2000) line.put_number(o + layout.ignored_count, 2, ignored);
  line.put_number(o + layout.procedure_count, 2, procedures);
  line.put_code(o + layout.main_diagnosis, main_diagnosis(), w);
  if (format_2000 && rng_.chance(80))
    line.put_code(o + layout.related_diagnosis, main_diagnosis(), w);
  line.put_number(o + layout.rum_score, 3, rng_.chance(700) ? 0 : rng_.between(1, 99));
  std::size_t at = o + layout.fixed_length;
  for (int i = 0; i < das + ignored; ++i, at += w) line.put_code(at, any_diagnosis(), w);
  const int bad = faulty && s.fault == Fault::bad_procedure ? rng_.between(0, procedures - 1) : -1;
  for (int j = 0; j < procedures; ++j, at += 4) {
    line.put_code(at, j == bad ? bad_procedures[rng_.below(4)] : any_procedure(), 4);
  }

  if (faulty) {
    switch (s.fault) {
      case Fault::bad_date: {
        // The day after the last day of the month: 32 January, 29 February of a common year...
        std::size_t pos = s.bad_date_field == 'e' ? 48 : s.bad_date_field == 'x' ? 58 : 35;
        Date d = civil_from_days(s.bad_date_field == 'e' ? rum.entry : rum.exit);
        if (s.bad_date_field == 'b') {
          const char* t = s.birth_date;
          d.month = (t[2] - '0') * 10 + (t[3] - '0');
          d.year = (t[4] - '0') * 1000 + (t[5] - '0') * 100 + (t[6] - '0') * 10 + (t[7] - '0');
        }
        line.put_date(o + pos, d.year, d.month, days_in_month(d.year, d.month) + 1);
        break;
      }
      case Fault::exit_before_entry:
        line.put_date(o + 58, rum.entry - rng_.between(1, 5));
        break;
      case Fault::blank_dp:
        line.put_code(o + layout.main_diagnosis, "        ", w);
        break;
      case Fault::wrong_length:
        line.put_number(o + layout.das_count, 2, das + 1);
        break;
      case Fault::unknown_version:
        line.put_char(11, '9');  // "A09" or "B09" as read
        break;
      default:
        break;
    }
  }
  return line.finish();
}

// ---------------------------------------------------------------------------------------------
// Output: one large buffer, errors checked

class Output {
 public:
  bool open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    buffer_ = std::make_unique<char[]>(buffer_size);
    std::setvbuf(file_, buffer_.get(), _IOFBF, buffer_size);
    return true;
  }
  void write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  }
  // Closes the file; false when any write failed (a full disk, for one).
  bool close() {
    bool ok = !failed_ && std::ferror(file_) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
  }
  ~Output() {
    if (file_ != nullptr) std::fclose(file_);
  }

 private:
  static constexpr std::size_t buffer_size = 1 << 20;
  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  bool failed_ = false;
};

// ---------------------------------------------------------------------------------------------
// Command line

constexpr const char* usage_text =
    "usage: talven-bench-generate --stays N [--seed S] [--codes FILE] OUTPUT\n"
    "  Writes a HeaderLine and N stays of RUM lines (CR+LF) to OUTPUT; the same N, S and code\n"
    "  list always give the same bytes (S defaults to 1). FILE holds lines \"D CODE\" and\n"
    "  \"P CODE\"; without it a built-in list of ICD-10-like codes is used.\n";

bool parse_number(std::string_view text, uint64_t max, uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (v > (max - digit) / 10) return false;
    v = v * 10 + digit;
  }
  value = v;
  return true;
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "talven-bench-generate: %s\n%s", message.c_str(), usage_text);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t stays = 0;
  uint64_t seed = 1;
  bool have_stays = false;
  std::string codes_path;
  std::string output_path;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage_text, stdout);
      return 0;
    } else if (arg == "--stays" && has_value) {
      if (!parse_number(argv[++i], 1000000000, stays)) {
        return usage_error("--stays takes a number from 0 to 1000000000");
      }
      have_stays = true;
    } else if (arg == "--seed" && has_value) {
      if (!parse_number(argv[++i], UINT64_MAX, seed)) return usage_error("--seed takes a number");
    } else if (arg == "--codes" && has_value) {
      codes_path = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return usage_error("unknown option or missing value: " + std::string(arg));
    } else if (output_path.empty()) {
      output_path = arg;
    } else {
      return usage_error("more than one output file");
    }
  }
  if (!have_stays) return usage_error("--stays is required");
  if (output_path.empty()) return usage_error("the output file is required");

  CodeList codes;
  if (codes_path.empty()) {
    codes = builtin_codes();
  } else {
    std::string error;
    if (!read_code_file(codes_path, codes, error)) {
      std::fprintf(stderr, "talven-bench-generate: %s\n", error.c_str());
      return 1;
    }
  }

  Output out;
  if (!out.open(output_path)) {
    std::fprintf(stderr, "talven-bench-generate: cannot create %s: %s\n", output_path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  Generator generator(seed, codes);
  out.write(generator.header_line());
  auto emit = [&out](std::string_view line) { out.write(line); };
  for (uint64_t i = 0; i < stays; ++i) generator.stay(static_cast<long>(i), emit);
  if (!out.close()) {
    std::fprintf(stderr, "talven-bench-generate: writing %s failed\n", output_path.c_str());
    return 1;
  }
  return 0;
}
