/*
 * Compiles text sources into a binary table set, writes binary tables back as text, and checks a
 * set. All three commands loop over table_kinds(), which names the files and tells whether a table
 * is required. A build gathers compiled bytes and names in memory and writes nothing until every
 * source found has compiled and no required one is missing. A dump writes table by table, and a
 * check prints its findings and counts what fails. The command is picked from the arguments, and
 * the result is 0 for success, 1 for failure and 2 for wrong usage.
 */
#include "table_set_tool.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <vector>

#include "file_set.h"
#include "platform/read_only_file.h"
#include "set_checks.h"
#include "table_names.h"
#include "table_texts.h"
#include "tables/decision_tree.h"
#include "tables/geographic_table.h"
#include "tables/grouping_tables.h"
#include "tables/table_file.h"
#include "talven/version.h"

namespace talven::tables_tool {

namespace {

namespace fs = std::filesystem;

constexpr const char* usage =
    "usage: talven-tables build SOURCE_DIR OUT_DIR   compile a table set from its text files\n"
    "       talven-tables dump TABLES_DIR OUT_DIR    write a binary table set as text files\n"
    "       talven-tables check TABLES_DIR           verify checksums, sums, versions, the tree and codegeog.tab\n"
    "       talven-tables --help | --version\n";

// 0 once the answer to --help or --version is on the standard output, 1 when it could not be
// written.
int written(std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return 0;
  err << "talven-tables: the standard output cannot be written\n";
  return 1;
}

std::string path_in(const std::string& dir, std::string_view name) {
  return (fs::path(dir) / std::string(name)).string();
}

// The whole content of a regular file; nothing when it cannot be read.
std::optional<std::string> read_whole(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

// Closing before the test flushes the buffer, so a write that fails only then still gives false. A
// file that could not be opened gives false as well.
bool write_whole(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

bool make_directory(const std::string& dir, std::ostream& err) {
  std::error_code error;
  fs::create_directories(dir, error);
  // The outcome is judged by what is at the path afterwards, not by `error`: a directory that
  // already existed is fine, a plain file of that name is not.
  if (fs::is_directory(dir, error)) return true;
  err << dir << ": cannot create the directory\n";
  return false;
}

// Reads exactly four bytes from `p`, which the caller must have. Each becomes two digits, high
// half first: the bytes 10, 255, 0 and 28 give "0a ff 00 1c".
std::string hex4(const uint8_t* p) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 4; ++i) {
    if (i) out += ' ';
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

std::string version_text(const ReadOnlyFile& file) {
  std::string v{static_cast<char>(file.byte_at(8)), static_cast<char>(file.byte_at(9))};
  return quoted_text(v);
}

// The meaning of `stored` and `computed` depends on the status: they are the total of the whole
// data area for total_differs, but a single row or column sum, picked by `index`, for the last
// two.
std::string sums_text(const SumCheck& check, uint64_t file_size) {
  using Status = SumCheck::Status;
  const std::string area = "the data area of " + std::to_string(check.data_size) + " bytes at offset " +
                           std::to_string(check.data_start) + " with " + std::to_string(check.side) +
                           " row sums and " + std::to_string(check.side) + " column sums";
  switch (check.status) {
    case Status::holds: return "sums hold (" + area + ")";
    case Status::no_block: return "sums do not hold: the file has no block";
    case Status::outside_file:
      return "sums do not hold: " + area + " does not lie inside the file of " + std::to_string(file_size) + " bytes";
    case Status::total_differs:
      return "sums do not hold: the header total is " + std::to_string(check.stored) +
             " but the data bytes add up to " + std::to_string(check.computed);
    case Status::row_differs:
    case Status::column_differs:
      return std::string("sums do not hold: ") + (check.status == Status::row_differs ? "row" : "column") +
             " sum " + std::to_string(check.index) + " is stored as " + std::to_string(check.stored) +
             " but the data give " + std::to_string(check.computed);
  }
  return {};
}

// The names a source gives: the comment of each node of arbredec.txt, the bit names of
// diag10cr.txt and actecara.txt. The source has compiled, so its lines are well formed.
void gather_names(TableKind kind, std::string_view text, TableNames& names) {
  // The lines are parsed a second time only for their names; what this report collects is dropped,
  // as compile_table has already reported on the same text.
  Report ignored("");
  std::string error;
  for (SourceLine& line : split_source(text, ignored)) {
    if (kind == TableKind::tree && line.keyword == "node" && !line.args.empty() && !line.comment.empty()) {
      if (auto node = parse_number(line.args[0], UINT32_MAX, error)) names.nodes[static_cast<long>(*node)] = line.comment;
    } else if ((kind == TableKind::diagnoses || kind == TableKind::procedures) && line.keyword == "bit" &&
               line.args.size() == 1) {
      uint64_t byte = 0;
      uint64_t mask = 0;
      // get_number gives false for an absent field too, so a bit line enters the map only with
      // both its byte and its mask, each at most 255.
      if (!get_number(line, ignored, "byte", 255, byte) || !get_number(line, ignored, "mask", 255, mask)) continue;
      auto& bits = kind == TableKind::diagnoses ? names.diagnosis_bits : names.procedure_bits;
      bits[{static_cast<unsigned>(byte), static_cast<unsigned>(mask)}] = line.args[0];
    }
  }
}

// Goes on after a faulty source so that one run reports on all of them, then stops before the
// output directory is touched if any failed.
int build(const std::string& source_dir, const std::string& out_dir, std::ostream& out, std::ostream& err,
          const FileSetSteps& steps) {
  std::vector<std::pair<const TableKindInfo*, std::vector<uint8_t>>> built;
  TableNames names;
  bool failed = false;
  for (const TableKindInfo& kind : table_kinds()) {
    const std::string path = path_in(source_dir, kind.text_name);
    std::error_code error;
    if (!fs::exists(path, error)) {
      if (kind.required) {
        err << path << ": not found (a table set needs arbredec.txt, diag10cr.txt and actecara.txt)\n";
        failed = true;
      }
      continue;
    }
    auto text = read_whole(path);
    if (!text) {
      err << path << ": cannot be read\n";
      failed = true;
      continue;
    }
    Report report(path);
    if (const int line = first_utf8_line(*text); line > 0) {
      report.warning(line, "the file reads as UTF-8, but sources are Latin-1: its accented letters "
                           "would reach the tables and libelles.txt as two bytes each; save it as "
                           "Latin-1 (ISO-8859-1)");
    }
    std::vector<uint8_t> bytes;
    bool ok = compile_table(kind.kind, *text, report, bytes);
    for (const std::string& message : report.messages()) err << message << "\n";
    if (!ok) {
      failed = true;
      continue;
    }
    // The pointer to `kind` is kept past the loop, so table_kinds() must hand out entries that
    // outlive it.
    built.emplace_back(&kind, std::move(bytes));
    gather_names(kind.kind, *text, names);
  }
  if (failed) {
    err << "no table written\n";
    return 1;
  }
  // A set's three grouping tables carry one version; a mismatch is allowed (tests need such
  // sets) but named.
  const auto& tree = built[0].second;
  // With nothing failed, `built` has the required tables, and the indexes rely on table_kinds()
  // listing the tree first and the other two required tables next. The version is at bytes 8 and
  // 9, hence the size test of 10.
  for (std::size_t i = 1; i < 3; ++i) {
    const auto& other = built[i].second;
    if (tree.size() >= 10 && other.size() >= 10 && (tree[8] != other[8] || tree[9] != other[9]))
      err << "warning: " << built[i].first->binary_name << " carries another version than arbredec.tab\n";
  }
  if (!make_directory(out_dir, err)) return 1;
  // The files replace the old set together: a failure leaves every old file as it was, and a
  // grouper reading the old set keeps the files it has open. The names file is one of the set,
  // always written, so that no older set's names stay behind.
  std::vector<FileToWrite> files;
  // Each entry only views its bytes, so `built` must stay unchanged until write_file_set returns.
  for (const auto& [kind, bytes] : built)
    files.push_back({path_in(out_dir, kind->binary_name),
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())});
  // Kept in a variable because `files` holds a view of it; a temporary would be gone before the
  // files are written.
  const std::string names_text = write_table_names(names);
  files.push_back({path_in(out_dir, table_names_file), names_text});
  if (!write_file_set(files, err, steps)) return 1;
  for (const FileToWrite& file : files) out << "wrote " << file.path << " (" << file.bytes.size() << " bytes)\n";
  std::error_code error;
  // Three entries mean that the optional geographic source was absent. An older binary of it is
  // not deleted, only named.
  if (built.size() == 3 && fs::exists(path_in(out_dir, "codegeog.tab"), error))
    err << "warning: " << path_in(out_dir, "codegeog.tab")
        << " is left from before: the source has no codegeog.txt\n";
  return 0;
}

// True when `tables_dir` is a directory; otherwise says so, once, rather than naming every
// table as a file that cannot be opened.
bool is_tables_directory(const std::string& tables_dir, std::ostream& out) {
  std::error_code error;
  if (fs::is_directory(tables_dir, error)) return true;
  out << tables_dir << (fs::exists(tables_dir, error) ? ": not a directory" : ": no such directory")
      << " (give the directory that holds arbredec.tab, diag10cr.tab and actecara.tab)\n";
  return false;
}

// Unlike a build, a dump writes each text as soon as it has it: a table that cannot be opened sets
// the status to 1 but the rest are still dumped, while a failed write ends the run at once.
int dump(const std::string& tables_dir, const std::string& out_dir, std::ostream& out, std::ostream& err) {
  if (!is_tables_directory(tables_dir, err)) return 1;
  int status = 0;
  bool made = false;
  for (const TableKindInfo& kind : table_kinds()) {
    const std::string path = path_in(tables_dir, kind.binary_name);
    std::error_code error;
    // A missing required table is not skipped here; it falls through to open, whose failure
    // reports it.
    if (!fs::exists(path, error) && !kind.required) continue;
    ReadOnlyFile file;
    if (!file.open(path)) {
      err << path << ": cannot be opened\n";
      status = 1;
      continue;
    }
    bool raw = false;
    std::string text = dump_table(kind.kind, file.bytes(), &raw);
    // The directory is made once, with the first table that opens, so a set where none does leaves
    // no new directory.
    if (!made && !(made = make_directory(out_dir, err))) return 1;
    const std::string target = path_in(out_dir, kind.text_name);
    if (!write_whole(target, text)) {
      err << target << ": cannot be written\n";
      return 1;
    }
    out << "wrote " << target << (raw ? " (as raw bytes: the file does not have the structure of its table)" : "") << "\n";
  }
  return status;
}

// A check's problems, each on a line of its own after the file's name.
void write_problems(std::string_view name, const Problems& problems, std::ostream& out) {
  for (const std::string& problem : problems.listed) out << name << ": " << problem << "\n";
  if (problems.not_listed != 0) out << name << ": and " << problems.not_listed << " more problems of this kind\n";
}

// `failures` counts failed checks, not files or listed problems: a table whose checksum and sums
// both fail adds two, while a long list of tree problems adds one.
int check(const std::string& tables_dir, std::ostream& out) {
  if (!is_tables_directory(tables_dir, out)) return 1;
  // The tables are opened as the grouper opens them: the directory followed by the file name.
  const std::string prefix = (fs::path(tables_dir) / "").string();
  int failures = 0;
  std::optional<std::string> tree_version;
  for (const TableKindInfo& kind : table_kinds()) {
    const std::string path = path_in(tables_dir, kind.binary_name);
    const std::string name(kind.binary_name);
    ReadOnlyFile file;
    // The geographic table gets only its own index and entry checks and skips the checksum, sums
    // and version steps below; its absence is no failure.
    if (kind.kind == TableKind::geographic) {
      GeographicTable geographic;
      if (!open_geographic_table(geographic, prefix)) {
        out << name << ": absent (it is optional: every postcode then gets its fallback code)\n";
        continue;
      }
      const Problems problems = geographic_problems(geographic);
      if (problems.empty()) {
        out << name << ": present, " << geographic.file.size()
            << " bytes, its index and entries hold (it carries no checksum)\n";
      } else {
        write_problems(name, problems, out);
        ++failures;
      }
      continue;
    }
    if (!file.open(path)) {
      out << name << ": cannot be opened\n";
      ++failures;
      continue;
    }
    // A `continue` inside a case goes on to the next table. A mismatch has none, so sums and
    // version are still examined and one damaged table can show several findings.
    switch (verify_table_checksum(path)) {
      case ChecksumStatus::passed: out << name << ": checksum holds\n"; break;
      case ChecksumStatus::not_found: out << name << ": cannot be opened\n"; ++failures; continue;
      case ChecksumStatus::mismatch: {
        ++failures;
        auto bytes = file.bytes();
        // Guards the subtraction below: with fewer than 4 bytes the unsigned size minus 4 would
        // wrap around.
        if (bytes.size() < 4) {
          out << name << ": checksum does not hold: the file has " << bytes.size() << " bytes, fewer than 4\n";
        } else {
          // The stored checksum is the last 4 bytes and is left out of its own calculation: for a
          // file of 100 bytes it is computed over the first 96.
          auto computed = table_checksum(bytes.first(bytes.size() - 4));
          out << name << ": checksum does not hold: the last 4 bytes are " << hex4(bytes.data() + bytes.size() - 4)
              << ", the file's bytes give " << hex4(computed.data()) << "\n";
        }
      }
    }
    SumCheck sums = check_table_sums(file, kind.block_count);
    out << name << ": " << sums_text(sums, file.size()) << "\n";
    if (sums.status != SumCheck::Status::holds) ++failures;
    const std::string version = version_text(file);
    // The tree's version becomes the reference for the tables after it, so the tree has to come
    // first in table_kinds(). If it could not be opened there is no reference, and the later
    // tables only state their version.
    if (kind.kind == TableKind::tree) {
      tree_version = version;
      out << name << ": classification version " << version << "\n";
    } else if (tree_version && version != *tree_version) {
      out << name << ": classification version " << version << " differs from arbredec.tab's " << *tree_version << "\n";
      ++failures;
    } else {
      out << name << ": classification version " << version << (tree_version ? ", the same as arbredec.tab" : "") << "\n";
    }
    // The nodes, read as the grouper's walk reads them, once the table opens as it does for a stay.
    TableFile tree;
    // The tree is opened a second time, through open_table, which gives 0 on success; the nodes
    // are examined only then.
    if (kind.kind == TableKind::tree && open_table(tree, prefix, tree_table_name, kind.block_count) == 0) {
      const Problems problems = tree_problems(tree);
      if (problems.empty()) {
        out << name << ": " << tree_node_count(tree)
            << " nodes: every branch leads inside the tree, every test exists and every leaf fits its digits\n";
      } else {
        write_problems(name, problems, out);
        ++failures;
      }
    }
  }
  if (failures == 0)
    out << "all checks hold\n";
  else
    out << failures << (failures == 1 ? " check does" : " checks do") << " not hold\n";
  return failures == 0 ? 0 : 1;
}

}  // namespace

// The catch stands outside build(), so unwinding has already freed the build's buffers when the
// message is written.
int build_table_set(const std::string& source_dir, const std::string& out_dir, std::ostream& out,
                    std::ostream& err, const FileSetSteps& steps) {
  try {
    return build(source_dir, out_dir, out, err, steps);
  } catch (const std::bad_alloc&) {
    err << "out of memory: the table set is too large\n";
    return 1;
  }
}

int dump_table_set(const std::string& tables_dir, const std::string& out_dir, std::ostream& out,
                   std::ostream& err) {
  try {
    return dump(tables_dir, out_dir, out, err);
  } catch (const std::bad_alloc&) {
    err << "out of memory\n";
    return 1;
  }
}

int check_table_set(const std::string& tables_dir, std::ostream& out) { return check(tables_dir, out); }

// The argument count is matched together with the command word, so `build` with only one directory
// falls through to the usage text on `err` and gives 2.
int run_table_tool(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  if (arguments.size() == 3 && arguments[0] == "build") return build_table_set(arguments[1], arguments[2], out, err);
  if (arguments.size() == 3 && arguments[0] == "dump") return dump_table_set(arguments[1], arguments[2], out, err);
  if (arguments.size() == 2 && arguments[0] == "check") return check_table_set(arguments[1], out);
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    out << usage << "The text format is described in talven-tables(5) and in FORMAT.md.\n";
    return written(out, err);
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    out << version_line("talven-tables");
    return written(out, err);
  }
  err << usage;
  return 2;
}

}  // namespace talven::tables_tool
