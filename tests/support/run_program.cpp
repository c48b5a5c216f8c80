/*
 * Runs an external program as a child process, with standard input read from /dev/null and
 * standard output and error written to numbered files in the process-wide "programs" scratch
 * folder. startProgram builds the child's environment and arguments, then forks and execs.
 * finishProgram waits for that child, turns the wait status into an exit status or a signal, reads
 * both files and deletes them. Each started program must be passed to finishProgram, or the child
 * is never reaped and its files stay; runProgram does both steps in one call.
 */
#include "support/run_program.h"

#include "support/scratch_folder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

// The parent's environment, walked entry by entry as the base of the child's.
extern char** environ;

namespace pelmira::testing {

namespace fs = std::filesystem;

namespace {

// Gives each started program its own pair of capture files; it is atomic so that threads starting
// programs at once never draw the same number.
std::atomic<unsigned> captures{0};

} // namespace

StartedProgram startProgram(const std::vector<std::string>& argv, const ProgramOptions& options) {
    StartedProgram s;
    const ScratchFolder& scratch = ScratchFolder::forProcess("programs");
    // The first call gets n=0, which names the files out0.txt and err0.txt.
    const unsigned n = captures.fetch_add(1);
    s.out = scratch / ("out" + std::to_string(n) + ".txt");
    s.err = scratch / ("err" + std::to_string(n) + ".txt");

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // An inherited entry is dropped when it begins with a given name followed by '='. With
        // {"LANG","C"}, "LANG=..." is dropped but "LANGUAGE=..." is kept.
        const bool replaced = std::any_of(options.env.begin(), options.env.end(), [&](auto& kv) {
            return entry.compare(0, kv.first.size() + 1, kv.first + "=") == 0;
        });
        if (!replaced)
            env.push_back(entry);
    }
    for (const auto& [name, value] : options.env)
        env.push_back(name + "=" + value);

    // execvpe takes non-const char pointers, so the arguments are copied into strings whose data()
    // can be handed over. These strings must outlive the exec.
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (auto& a : args)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<char*> cenv;
    for (auto& e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);

    s.pid = fork();
    if (s.pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int o = open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        execvpe(cargv[0], cargv.data(), cenv.data());
        // Reached only when execvpe fails, so the test sees exit status 127. _exit skips static
        // destructors, which would otherwise remove the shared scratch folder from inside the
        // child.
        _exit(127);
    }
    if (s.pid < 0)
        throw std::runtime_error("fork failed");
    return s;
}

ProgramResult finishProgram(const StartedProgram& started) {
    int status = 0;
    // Retries only when a signal interrupted the wait.
    while (waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ProgramResult r;
    if (WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    // The child has ended by now, so the files hold all of its output.
    r.out = readFile(started.out);
    r.err = readFile(started.err);
    std::error_code ec;
    fs::remove(started.out, ec);
    fs::remove(started.err, ec);
    return r;
}

ProgramResult runProgram(const std::vector<std::string>& argv, const ProgramOptions& options) {
    return finishProgram(startProgram(argv, options));
}

} // namespace pelmira::testing
