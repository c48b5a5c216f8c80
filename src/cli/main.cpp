// pelmira-cli: the commands of cli/commands.h on the process's arguments and standard streams.

#include "cli/commands.h"
#include "platform/process.h"

#include <filesystem>
#include <iostream>
#include <system_error>

int main(int argc, char** argv) {
    using namespace pelmira;
    platform::prepareConsole();
    cli::Environment env{std::cout, std::cerr};
    // The window program looks for its help file beside its own real location. Where it lies
    // beside this one (an installed folder, symbolic links resolved), that is where its help
    // belongs; elsewhere (a build tree, a build without the window) there is none to name.
    const std::filesystem::path self = platform::executablePath(argv[0]);
    std::filesystem::path window = self.parent_path() / "pelmira";
    window += self.extension();
    std::error_code ec;
    if (std::filesystem::is_regular_file(window, ec))
        env.windowHelpFile = self.parent_path() / "ITACA.chm";
    const std::vector<std::string> args = platform::commandLineArguments(argc, argv);
    return cli::runCli(cli::Args(args.begin(), args.end()), env);
}
