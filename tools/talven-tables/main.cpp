/*
 * Hands the arguments, without the program name, to run_table_tool and returns its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "table_set_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return talven::tables_tool::run_table_tool(arguments, std::cout, std::cerr);
}
