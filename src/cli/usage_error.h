#pragma once

// The arguments of a command refused once the command has started: what they name is not what
// the document offers (a --template that is none of its templates). pelmira-cli prints it like a
// refusal of the parser, after the command's usage, and exits with kBadUsage. It is not a
// pelmira::Error, so that nothing that shows a run's errors and goes on takes it for one.

#include <stdexcept>
#include <string>

namespace pelmira::cli {

class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& problem) : std::runtime_error(problem) {}
};

} // namespace pelmira::cli
