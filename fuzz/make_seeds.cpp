// fuzz_seeds RUN_CORPUS TABLES_CORPUS: writes the seed inputs of the two fuzz targets, built from
// the sample set (and the demo set, when the build has compiled it). The seeds are kept in
// fuzz/corpus; run this again when the samples change.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sample_set.h"
#include "table_input.h"
#include "tables/table_writer.h"

namespace {

using namespace talven::fuzz;
using talven::test::a04_line;
using talven::test::a05_line;
using talven::test::b_line;
using talven::test::RumFields;

void write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  write(path, std::string(bytes.begin(), bytes.end()));
}

std::string with_crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> stay_lines() {
  std::vector<std::string> lines;
  for (const auto& stay : sample_stays()) lines.insert(lines.end(), stay.begin(), stay.end());
  return lines;
}

void run_seeds(const std::filesystem::path& dir) {
#ifdef TALVEN_SOURCE_DIR
  // The demo inputs, as they stand.
  for (const char* name : {"demo.rss", "demo-b.rss"}) {
    const std::filesystem::path demo = std::filesystem::path(TALVEN_SOURCE_DIR) / "data/demo" / name;
    if (std::filesystem::exists(demo)) std::filesystem::copy_file(demo, dir / name,
                                          std::filesystem::copy_options::overwrite_existing);
  }
#endif
  const std::string header(sample_header);
  const auto stays = sample_stays();
  write(dir / "all-stays", sample_input());
  for (std::size_t k = 0; k < stays.size(); ++k) {
    std::vector<std::string> lines{header};
    lines.insert(lines.end(), stays[k].begin(), stays[k].end());
    write(dir / ("stay-" + std::to_string(k + 1)), with_crlf(lines));
  }

  // B lines: the clinic's grouping in front, agreeing with ours or not, and disagreeing lines.
  std::vector<std::string> b{header};
  const char* clinic[] = {"120102100", "120101100", "120203100", "120306100",
                          "122800300", "120204100", "ZZ0305401", "120407500"};
  std::size_t c = 0;
  for (const auto& stay : stays) {
    for (const auto& line : stay) b.push_back(b_line(clinic[c % std::size(clinic)], line));
    ++c;
  }
  write(dir / "b-lines", with_crlf(b));

  // Line ends: LF only; the last line without a line end; a header without one.
  std::string lf(header + "\n");
  for (const auto& line : stay_lines()) lf += line + "\n";
  write(dir / "lf-line-ends", lf);
  write(dir / "last-line-unended", header + "\r\n" + stays[0][0] + "\r\n" + stays[1][0]);
  write(dir / "empty", std::string());
  write(dir / "header-only", header + "\r\n");
  write(dir / "header-unended", header);
  write(dir / "long-header", std::string(120, 'H') + "\r\n" + stays[0][0] + "\r\n");

  // Rejections: an unknown tag, a short line, a length that does not match the counts.
  std::string unknown = stays[1][0];
  unknown.replace(9, 3, "X05");
  std::string wrong_length = stays[2][0] + "  ";
  write(dir / "rejections",
        with_crlf({header, stays[0][0], unknown, "short line", stays[3][0], wrong_length,
                   stays[4][0]}));

  // More than 25 lines of one RSS, then a stay; and 25 lines of one RSS in two units.
  std::vector<std::string> over{header};
  for (int k = 0; k < 26; ++k) over.push_back(stays[0][0]);
  over.push_back(stays[1][0]);
  write(dir / "over-25-lines", with_crlf(over));
  std::vector<std::string> merged{header};
  for (int k = 0; k < 24; ++k) merged.push_back(stays[5][k < 12 ? 0 : 1]);
  write(dir / "25-lines-merged", with_crlf(merged));

  // Reading limits: a first RUM line of 2000 characters or more; a later one split at 1999.
  write(dir / "first-line-too-long", header + "\r\n" + std::string(2100, 'A') + "\r\n");
  write(dir / "later-line-split",
        with_crlf({header, stays[0][0], stays[1][0] + std::string(2100, '9'), stays[2][0]}));

  // Ctrl-Z ends the input; NUL and Latin-1 bytes are ordinary bytes; a negative count.
  write(dir / "ctrl-z", header + "\r\n" + stays[0][0] + "\r\n\x1a" + stays[1][0] + "\r\n");
  std::string odd = stays[2][0];
  odd[20] = '\0';
  odd[30] = '\351';
  std::string negative = stays[3][0];
  negative.replace(79, 2, "-1");
  write(dir / "odd-bytes", with_crlf({header, odd, negative}));

  // Control errors: a blank DP, an impossible date, sex 3, a broken transfer, a bad procedure.
  RumFields blank_dp;
  blank_dp.rss = "0000101";
  blank_dp.dp = "";
  RumFields bad_date;
  bad_date.rss = "0000102";
  bad_date.entry = "31022020";
  RumFields odd_sex;
  odd_sex.rss = "0000103";
  odd_sex.sex = '3';
  odd_sex.procedures = {"AB12"};
  RumFields broken = RumFields{};
  broken.rss = "0000104";
  broken.exit_mode = '6';
  broken.destination = '1';
  RumFields next = broken;
  next.entry = "07032020";
  next.entry_mode = '6';
  next.provenance = '1';
  next.exit = "09032020";
  next.exit_mode = '8';
  next.destination = ' ';
  write(dir / "control-errors",
        with_crlf({header, a05_line(blank_dp), a05_line(bad_date), a04_line(odd_sex),
                   a05_line(broken), a05_line(next)}));
}

std::vector<uint8_t> cycle_tree() {
  talven::TableBlock block;
  block.record_length = 6;
  block.bytes = {11, 0, 0, 0, 0, 1, /* node 1 */ 11, 0, 0, 0, 0, 0};
  return talven::build_table_file(talven::make_table_image({'1', '1'}, {block}));
}

std::vector<uint8_t> read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void table_seeds(const std::filesystem::path& dir) {
  const TableSetFiles set = sample_table_set();
  auto input = [&](bool repair) {
    TableInput in;
    in.repair = repair;
    in.files[0] = set.tree;
    in.files[1] = set.diagnoses;
    in.files[2] = set.procedures;
    in.files[3] = set.geographic;
    return in;
  };
  write(dir / "sample", join_table_input(input(false)));
  write(dir / "sample-repaired", join_table_input(input(true)));
  TableInput no_geography = input(false);
  no_geography.files[3].reset();
  write(dir / "no-geography", join_table_input(no_geography));
  TableInput two_tables = no_geography;
  two_tables.files[2].reset();
  write(dir / "two-tables", join_table_input(two_tables));
  TableInput cycle = input(true);
  cycle.files[0] = cycle_tree();
  write(dir / "tree-cycle", join_table_input(cycle));
  TableInput truncated = input(false);
  truncated.files[1]->resize(truncated.files[1]->size() / 2);
  write(dir / "diagnoses-truncated", join_table_input(truncated));
  TableInput other_version = input(true);
  (*other_version.files[2])[9] = '2';
  write(dir / "procedures-other-version", join_table_input(other_version));

  const std::string demo = demo_tables_directory();
  if (!demo.empty()) {
    TableInput in;
    in.repair = false;
    in.files[0] = read_all(demo + "/arbredec.tab");
    in.files[1] = read_all(demo + "/diag10cr.tab");
    in.files[2] = read_all(demo + "/actecara.tab");
    if (std::filesystem::exists(demo + "/codegeog.tab")) in.files[3] = read_all(demo + "/codegeog.tab");
    write(dir / "demo", join_table_input(in));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds RUN_CORPUS TABLES_CORPUS\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  std::filesystem::create_directories(argv[2]);
  run_seeds(argv[1]);
  table_seeds(argv[2]);
  return 0;
}
