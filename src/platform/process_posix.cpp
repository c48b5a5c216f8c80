// The program's own process on POSIX systems (see process.h).

#include "platform/process.h"

#include <system_error>

namespace pelmira::platform {

namespace fs = std::filesystem;

fs::path executablePath(const char* argv0) {
    std::error_code ec;
    // canonical resolves the Linux link /proc/self/exe to the running executable; where that link
    // is absent or unreadable, ec is set and argv0, null taken as empty, is the fallback.
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec)
        exe = fs::weakly_canonical(argv0 != nullptr ? argv0 : "", ec);
    return exe;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> args;
    // Index 0 is the program name, so arguments start at 1.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}

void prepareConsole() {}

} // namespace pelmira::platform
