/*
 * Hands the command-line arguments, without the program name, to run_report_tool and returns its
 * status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "report_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return talven::report::run_report_tool(arguments, std::cout, std::cerr);
}
