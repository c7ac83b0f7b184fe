// Fuzz target: a whole run of the grouper, in process, on fuzzed input bytes against a valid
// table set (the demo set when the build has compiled it, else the small sample set). The run
// must end with status 0 or 1, and its output file must hold whole CR+LF lines only.
//
// One input in sixteen is run a second time at once, and both runs must write the same five
// files: the first came right after the previous input's run, so a run that left some state
// behind for the next one would show.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "run/run.h"
#include "run/stay_dispatch.h"
#include "sample_set.h"
#include "scratch_directory.h"
#include "tables/table_file.h"

namespace {

using talven::fuzz::read_scratch_file;

struct RunSetup {
  std::string run_dir;
  std::string tables;
  std::string input;
  std::string output;
};

// The tables are copied into the scratch directory: a rebuild of the demo set while the fuzzer
// runs would otherwise rewrite files that the runs have mapped.
RunSetup make_setup() {
  const std::string& dir = talven::fuzz::scratch_directory();
  RunSetup setup{dir + "/run", dir + "/tables", dir + "/in.rss", dir + "/out.rsa"};
  std::filesystem::create_directories(setup.run_dir);
  std::filesystem::create_directories(setup.tables);
  const std::string demo = talven::fuzz::demo_tables_directory();
  if (!demo.empty()) {
    std::filesystem::copy(demo, setup.tables,
                          std::filesystem::copy_options::overwrite_existing |
                              std::filesystem::copy_options::recursive);
  } else {
    talven::fuzz::write_table_set(setup.tables, talven::fuzz::sample_table_set());
  }
  // Every run must get past the tables check, or the fuzzer would only ever see its failure.
  for (const char* name : {"arbredec.tab", "diag10cr.tab", "actecara.tab"}) {
    if (talven::verify_table_checksum(setup.tables + "/" + name) != talven::ChecksumStatus::passed) {
      std::fprintf(stderr, "fuzz_run: no usable %s in %s\n", name, setup.tables.c_str());
      std::abort();
    }
  }
  setenv("TALVEN_RUN_DIR", setup.run_dir.c_str(), 1);
  setenv("TALVEN_NOW", talven::fuzz::sample_now, 1);
  std::fprintf(stderr, "fuzz_run: tables %s\n", demo.empty() ? "sample set" : demo.c_str());
  return setup;
}

const RunSetup& setup() {
  static const RunSetup run_setup = make_setup();
  return run_setup;
}

int run_once(const RunSetup& s) {
  std::vector<std::string> arguments{"talven", s.input, s.output, s.tables};
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  talven::GroupingStayHandler handler;
  return talven::run_talven(static_cast<int>(arguments.size()), argv.data(), handler);
}

std::vector<std::string> run_files(const RunSetup& s) {
  std::vector<std::string> files{read_scratch_file(s.output)};
  for (const char* name : {"rsa.err", "talvenp.log", "rsa.res", "diffghm.rsa"}) {
    files.push_back(read_scratch_file(s.run_dir + "/" + name));
  }
  return files;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_run: %s\n", what);
  std::abort();
}

// Every line end is CR+LF and the text ends with one (or is empty).
bool whole_lines(std::string_view text) {
  if (text.empty()) return true;
  if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") return false;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    if (at == 0 || text[at - 1] != '\r') return false;
  }
  return true;
}

uint32_t input_hash(const uint8_t* data, std::size_t size) {
  uint32_t h = 2166136261u;
  for (std::size_t k = 0; k < size; ++k) h = (h ^ data[k]) * 16777619u;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const RunSetup& s = setup();
  if (!talven::fuzz::write_scratch_file(s.input, data, size)) fail("cannot write the input");

  const int status = run_once(s);
  if (status != 0 && status != 1) fail("the run ended with a status other than 0 or 1");
  std::vector<std::string> files = run_files(s);
  if (!whole_lines(files[0])) fail("the output file does not hold whole CR+LF lines");
  if (status == 0 && files[3].empty()) fail("a complete run wrote no history line");

  if (input_hash(data, size) % 16 == 0) {
    if (run_once(s) != status || run_files(s) != files) fail("a second run wrote other files");
  }
  return 0;
}
