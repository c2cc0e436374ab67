/*
 * Passes the command line to runProgram and returns its exit code.
 */
#include "runner/runner_app.h"

int main(int argc, char** argv) { return corvane::runner::runProgram(argc, argv); }
