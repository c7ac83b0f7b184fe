#pragma once
// The whole run: run files, arguments, tables check, header line, the stay loop, the execution
// report and the history line.
#include "platform/paths.h"
#include "run/stay_handler.h"

namespace talven {

class InputObserver;  // run/input_stream.h

// Runs the grouper on argv[1] (input), argv[2] (output) and argv[3] (tables directory); further
// arguments are ignored. Every stay goes to `handler`; `input_observer`, when given, is told of
// every rejection record of the input stream. The run files go where `rule` says when
// TALVEN_RUN_DIR is not set. Gives the exit status: 0 after a complete run, 1 for a setup, table
// or input failure, or the status a handler ended the run with.
int run_talven(int argc, char** argv, StayHandler& handler,
               InputObserver* input_observer = nullptr,
               RunDirectoryRule rule = RunDirectoryRule::executable_directory);

}  // namespace talven
