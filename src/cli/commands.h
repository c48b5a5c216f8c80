#pragma once

// pelmira-cli: its commands, and the program run on its arguments with the streams and the
// interaction it is given.

#include "cli/command.h"

#include <string>
#include <vector>

namespace pelmira::cli {

// The declarations of the commands (cmd_*.cpp).
Command declareExport();
Command declareCheck();
Command declareImport();
Command declareDump();

// Every command, in the order the usage text lists them.
const std::vector<Command>& commands();

// The usage text, in Spanish.
const std::string& usage();

// pelmira-cli with `args`, the arguments after the program's name: no command, or one that does
// not exist, is bad usage (the usage text, then the problem); "--help", "-h" or "help" print the
// usage text and, when the environment names a window help file, where it is or that it is
// missing; COMMAND --help or -h the command's help. A command's arguments that the parser
// refuses, or that the command refuses by a UsageError, give the command's usage and the problem
// as the last line on the error stream. Returns the exit status.
int runCli(const Args& args, Environment& env);

// `pelmira-cli dump ARGS` on the process's standard output and error.
int dumpCommand(const Args& args);

} // namespace pelmira::cli
