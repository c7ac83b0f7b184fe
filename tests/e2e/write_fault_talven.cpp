// talven with the writer's test seams set: the program that talven's main runs, with every
// file named by TALVEN_TEST_WRITE_FAULT failing as it says: "NAME:N" takes N bytes and then fails
// with a full disk (mid-record when N falls inside one), "NAME:close" fails at the close; and
// with the writer thread chosen by TALVEN_TEST_WRITER: "thread" uses it whatever the number of
// cores, "batched" has the grouping thread carry out the queue (as on one core), "single" writes
// every operation when it is made, without the queue (unset: talven's own choice).
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text_output.h"
#include "platform/write_queue.h"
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
  if (const char* mode = std::getenv("TALVEN_TEST_WRITER"); mode != nullptr) {
    using talven::platform_detail::WriterThread;
    const std::string_view setting = mode;
    talven::platform_detail::set_writer_thread(setting == "thread"    ? WriterThread::always
                                               : setting == "batched" ? WriterThread::never
                                               : setting == "single"  ? WriterThread::no_queue
                                                                      : WriterThread::automatic);
  }
  talven::GroupingStayHandler handler;
  return talven::talven_program(argc, argv, handler, talven::RunDirectoryRule::executable_directory);
}
