/*
 * Runs the grouper with a `GroupingStayHandler`; its status becomes the exit status.
 */
#include "run/run.h"
#include "run/stay_dispatch.h"

int main(int argc, char** argv) {
  talven::GroupingStayHandler handler;
  return talven::run_talven(argc, argv, handler);
}
