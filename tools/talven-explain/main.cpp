#include <atomic>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "explain_tool.h"

namespace {

std::atomic<bool> interrupt{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void on_interrupt(int) { interrupt = true; }

}  // namespace

int main(int argc, char** argv) {
  // An interrupt or a closed pipe stops the run at the next stay, so that the temporary
  // directory is removed: nothing is left behind.
  std::signal(SIGINT, on_interrupt);
  std::signal(SIGTERM, on_interrupt);
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return talven::explain::run_explain_tool(arguments, std::cout, std::cerr, &interrupt);
}
