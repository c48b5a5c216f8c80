#pragma once

// Runs a program to its end, or starts it and waits for it later, with its standard output and
// error captured and its standard input empty: the one way the tests run the real binaries.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pelmira::testing {

struct ProgramResult {
    int status = -1; // the exit status; -1 when a signal ended the program
    int signal = 0;  // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

struct ProgramOptions {
    // Set in the child's environment, replacing a variable of the same name.
    std::vector<std::pair<std::string, std::string>> env;
};

// A program started and not yet waited for.
struct StartedProgram {
    int pid = -1;
    std::filesystem::path out; // where its output is captured
    std::filesystem::path err;
};

// `argv` starts with the program (a path, or a name looked up in PATH). The output is captured in
// files of a scratch folder of the test process, removed once read.
StartedProgram startProgram(const std::vector<std::string>& argv,
                            const ProgramOptions& options = {});
ProgramResult finishProgram(const StartedProgram& started);
ProgramResult runProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {});

} // namespace pelmira::testing
