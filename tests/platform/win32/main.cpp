// The Windows tests of the platform layer. Started with a helper's name as its first argument,
// the program is instead the other process that a test needs (other_process.h).

#include "other_process.h"
#include "platform/process.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

int main(int argc, char** argv) {
    // Line ends as written: the runner and the helpers' readers take LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const std::vector<std::string> arguments = pelmira::platform::commandLineArguments(argc, argv);
    if (!arguments.empty() && pelmira::testing::isHelper(arguments.front()))
        return pelmira::testing::runHelper(arguments);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
