// talven with the writer's failure seam set: the program that talven's main runs, with every
// file named by TALVEN_TEST_WRITE_FAULT failing as it says: "NAME:N" takes N bytes and then fails
// with a full disk (mid-record when N falls inside one), "NAME:close" fails at the close.
#include <cstdlib>
#include <string>

#include "platform/text_output.h"
#include "run/run.h"
#include "run/stay_dispatch.h"

int main(int argc, char** argv) {
  if (const char* plan = std::getenv("TALVEN_TEST_WRITE_FAULT"); plan != nullptr) {
    const std::string text = plan;
    const std::size_t colon = text.rfind(':');
    talven::platform_detail::WriteFault fault;
    fault.file_name = text.substr(0, colon);
    const std::string how = colon == std::string::npos ? "" : text.substr(colon + 1);
    if (how == "close") {
      fault.fail_at_close = true;
    } else {
      fault.accepted_bytes = std::strtoull(how.c_str(), nullptr, 10);
    }
    talven::platform_detail::set_write_fault(fault);
  }
  talven::GroupingStayHandler handler;
  return talven::talven_program(argc, argv, handler, talven::RunDirectoryRule::executable_directory);
}
