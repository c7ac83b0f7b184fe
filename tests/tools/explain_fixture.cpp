/*
 * Sets up in a temporary directory the input and tables a run needs, then runs talven-explain
 * inside the test process or talven as a separate program, and hands back what they wrote. An
 * ExplainFiles writes its tables before its input, so its two paths can go straight into either
 * run. Both kinds of run are given the same TALVEN_NOW, so they see one fixed time.
 */
#include "explain_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "explain_tool.h"
#include "table_fixtures.h"

namespace talven::test {
std::vector<std::string> stream_lines() {
  std::vector<std::string> lines;
  lines.push_back(a04_line(RumFields{.rss = "0000011", .procedures = {"P001"}}));
  lines.push_back(a04_line(RumFields{.rss = "0000012"}));
  // The tag takes characters 9 to 11 of the line. The RSS number stays 0000012, so this line and
  // the one before it belong to one stay.
  std::string unknown = a04_line(RumFields{.rss = "0000012"});
  unknown.replace(9, 3, "X04");
  lines.push_back(unknown);
  lines.push_back(a04_line(RumFields{.rss = "0000013"}).substr(0, 79));
  lines.push_back(a04_line(RumFields{.rss = "0000014"}) + " ");
  for (int k = 0; k < 26; ++k) lines.push_back(a04_line(RumFields{.rss = "0000015"}));
  // A B line is twelve characters, the nine of the clinic's grouping and the tag, set before a
  // whole A04 line.
  lines.push_back("110621000B04" + a04_line(RumFields{.rss = "0000016", .procedures = {"P001"}}));
  return lines;
}

std::string input_text(const std::vector<std::string>& lines) {
  std::string text = std::string(explain_header) + "\r\n";
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

void write_explain_tables(const std::string& directory) {
  std::filesystem::create_directories(directory);
  // The last argument of test_node is the first child, and the test's result is added to it: F01,
  // with byte 1, goes from node 0 to node 1 + 1 = 2.
  write_file(
      directory + "/arbredec.tab",
      tree_table({test_node(0, 0, 0, 2, 1), test_node(2, 0, 0x80, 1, 4), test_node(3, 0, 5, 1, 4),
                  test_node(28, 12, 0, 0, 6), leaf(5, 150), leaf(6, 210), leaf(5, 151)}));
  write_file(directory + "/diag10cr.tab", diagnosis_table({{"A01", usable_diagnosis()},
                                                           {"B01", usable_diagnosis()},
                                                           {"F01", usable_diagnosis({0x01})},
                                                           {"G01", usable_diagnosis({0x02})},
                                                           {"Z01", usable_diagnosis()}}));
  write_file(directory + "/actecara.tab",
             procedure_table({{"P001", usable_procedure({0x80})}, {"P002", usable_procedure()}}));
}

std::vector<Json> ToolRun::stays() const {
  std::vector<Json> stays;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) stays.push_back(Json::parse(line));
  return stays;
}

ToolRun run_tool(const std::vector<std::string>& arguments) {
  // The tool reads this process's own environment, so the value stays set after the call.
  setenv("TALVEN_NOW", explain_now, 1);
  std::ostringstream out;
  std::ostringstream err;
  ToolRun run;
  run.status = explain::run_explain_tool(arguments, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::string run_talven_program(const std::string& input, const std::string& tables,
                               const std::string& run_directory, const std::string& output) {
  std::filesystem::create_directories(run_directory);
  const int status =
      run_program(TALVEN_EXECUTABLE, {input, output, tables},
                  {"TALVEN_RUN_DIR=" + run_directory, std::string("TALVEN_NOW=") + explain_now});
  // The text takes the place of the file's bytes, so a comparison with expected output fails and
  // shows the status.
  if (status != 0) return "talven ended with status " + std::to_string(status);
  return read_file(output);
}

std::vector<std::string> generator_arguments(int stays, int seed, const std::string& codes,
                                             const std::string& output) {
  std::vector<std::string> arguments{"--stays", std::to_string(stays), "--seed", std::to_string(seed)};
#ifndef _WIN32
  const std::string source = std::string(TALVEN_SOURCE_DIR);
  // If the script fails, --codes is left out and the arguments stay usable.
  if (run_program("/bin/bash", {source + "/bench/extract-codes", source + "/data/demo-tables", codes}) == 0) {
    arguments.insert(arguments.end(), {"--codes", codes});
  }
#else
  (void)codes;
#endif
  arguments.push_back(output);
  return arguments;
}

ExplainFiles::ExplainFiles() { write_explain_tables(tables); }

// Delegating first writes the tables; the default constructor alone leaves `input` naming a file
// not yet written.
ExplainFiles::ExplainFiles(const std::vector<std::string>& lines) : ExplainFiles() {
  write_input(lines);
}

void ExplainFiles::write_input(const std::vector<std::string>& lines) const {
  write_file(input, input_text(lines));
}

}  // namespace talven::test
