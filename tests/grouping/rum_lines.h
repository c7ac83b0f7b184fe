#pragma once
// RUM lines of format 97 (version A04) for tests that run whole stays: the defaults make a clean
// one-RUM stay of 4 days with DP A01.
#include <string>
#include <vector>

namespace talven::test {

struct Rum {
  std::string rss = "0000001";
  std::string unit = "0001";
  std::string entry = "01032020";
  std::string exit = "05032020";
  char entry_mode = '8';
  char provenance = ' ';
  char exit_mode = '8';
  char destination = ' ';
  char sex = '1';
  std::string dp = "A01";
  std::vector<std::string> das = {};
  std::vector<std::string> procedures = {};
};

// The line of one RUM, its length matching its counts.
std::string a04_line(const Rum& rum);

// Consecutive RUM that chain: each leaves with mode 6 to destination 1 on the day the next one
// enters with mode 6 from provenance 1.
std::vector<std::string> chained(std::vector<Rum> rums);

}  // namespace talven::test
