#pragma once
// The whole run: run files, arguments, tables check, header line, the stay loop, the execution
// report and the history line.
#include "platform/paths.h"
#include "run/run_failure.h"
#include "run/stay_handler.h"

namespace talven {

class InputObserver;  // run/input_stream.h

// Runs the grouper on argv[1] (input), argv[2] (output) and argv[3] (tables directory); further
// arguments are ignored. Every stay goes to `handler`; `input_observer`, when given, is told of
// every rejection record of the input stream. The run files go where `rule` says when
// TALVEN_RUN_DIR is not set. Gives the exit status: 0 after a complete run, 1 for a setup,
// table, input or write failure, or the status a handler ended the run with. When the status is
// not 0 and `failure` is given, it receives what ended the run and where that was written.
int run_talven(int argc, char** argv, StayHandler& handler,
               InputObserver* input_observer = nullptr,
               RunDirectoryRule rule = RunDirectoryRule::executable_directory,
               RunFailure* failure = nullptr);

// The program: run_talven, then, for a status other than 0, the one line of the standard error.
int talven_program(int argc, char** argv, StayHandler& handler, RunDirectoryRule rule);

}  // namespace talven
