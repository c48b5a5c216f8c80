/*
 * Dispatches pelmira-cli. runCli reads the first argument as a help request or a command name,
 * finds the command in commands(), lets the parser turn the rest into Arguments, and runs it. The
 * command list and the usage text are built once, on first use, from the declarations. A parser
 * refusal and a UsageError thrown by a command share one path: the command's usage and the problem
 * go to the error stream, with exit status kBadUsage.
 */
#include "cli/commands.h"

#include "cli/parser.h"
#include "cli/usage_error.h"
#include "platform/path_text.h"

#include <cstddef>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace pelmira::cli {

std::unique_ptr<run::Interaction> Environment::makeInteraction(const CliAnswers& answers,
                                                               std::ostream& toOut,
                                                               std::ostream& toErr) const {
    // A factory set in the environment takes precedence; without one, every run talks through a
    // CliInteraction.
    if (interaction)
        return interaction(answers, toOut, toErr);
    return std::make_unique<CliInteraction>(answers, toOut, toErr);
}

const std::vector<Command>& commands() {
    // This is a function-local static, built on the first call. Its order is the order that
    // usage() and commandNames() list.
    static const std::vector<Command> all{declareExport(), declareCheck(), declareImport(),
                                          declareDump()};
    return all;
}

const std::string& usage() {
    static const std::string text = usageText(commands());
    return text;
}

namespace {

int generalHelp(Environment& env) {
    env.out << usage();
    // With no help file named, only the usage text is printed.
    if (env.windowHelpFile.empty())
        return kCompleted;
    std::error_code ec;
    if (std::filesystem::exists(env.windowHelpFile, ec))
        env.out << "\nAyuda de la ventana: " << platform::pathText(env.windowHelpFile) << '\n';
    else
        env.out << "\nNo se encuentra la ayuda de la ventana ("
                << platform::pathText(env.windowHelpFile) << ").\n";
    return kCompleted;
}

const Command* findCommand(const std::string& name) {
    for (const Command& c : commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

// Bad usage: `usageShown`, then the problem as the last line, where a terminal leaves it in view.
int refused(Environment& env, const std::string& usageShown, const std::string& problem) {
    // Standard output is flushed first, so nothing already written there appears after the refusal
    // on a shared terminal.
    env.out.flush();
    env.err << usageShown << problem << '\n';
    env.err.flush();
    return kBadUsage;
}

std::string commandNames() {
    std::string names;
    for (std::size_t i = 0; i < commands().size(); ++i) {
        // With the four commands this gives "export, check, import o dump".
        if (i != 0)
            names += i + 1 == commands().size() ? " o " : ", ";
        names += commands()[i].name;
    }
    return names;
}

} // namespace

int runCli(const Args& args, Environment& env) {
    if (args.empty())
        return refused(env, usage(), "pelmira-cli: indique una orden (" + commandNames() + ")");
    const std::string& name = args.front();
    // Help is checked before lookup, so "help" is never taken as a command name.
    if (name == "--help" || name == "-h" || name == "help")
        return generalHelp(env);
    const Command* command = findCommand(name);
    if (!command)
        return refused(env, usage(),
                       "pelmira-cli: orden desconocida '" + name + "'; las órdenes son " +
                           commandNames());
    const std::string lead = "pelmira-cli " + command->name + ": ";
    const Parsed parsed = parseArguments(*command, Args(args.begin() + 1, args.end()));
    switch (parsed.kind) {
    case Parsed::Kind::Help:
        env.out << commandHelp(*command);
        env.out.flush();
        return kCompleted;
    case Parsed::Kind::Refused:
        return refused(env, commandUsage(*command), lead + parsed.problem);
    case Parsed::Kind::Accepted:
        break;
    }
    // Only UsageError is turned into a refusal; any other exception leaves runCli uncaught.
    try {
        return command->run(parsed.arguments, env);
    } catch (const UsageError& e) {
        return refused(env, commandUsage(*command), lead + e.what());
    }
}

int dumpCommand(const Args& args) {
    Environment env{std::cout, std::cerr};
    // "dump" is put in front so the arguments go through runCli's ordinary parsing, help and
    // refusal.
    Args withName{"dump"};
    withName.insert(withName.end(), args.begin(), args.end());
    return runCli(withName, env);
}

} // namespace pelmira::cli
