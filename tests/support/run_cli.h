#pragma once

// pelmira-cli run as a program, for the test programs that are given its path as PELMIRA_CLI.

#include "support/run_program.h"

#include <string>
#include <vector>

namespace pelmira::testing {

// pelmira-cli with `args` (the arguments after the program's name).
inline ProgramResult runCli(std::vector<std::string> args, const ProgramOptions& options = {}) {
    args.insert(args.begin(), PELMIRA_CLI);
    return runProgram(args, options);
}

} // namespace pelmira::testing
