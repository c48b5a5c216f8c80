/*
 * Turns how a run ended into the exit status, printing an error after flushing standard output so
 * that it follows whatever the run printed.
 */
#include "cli/run_command.h"

#include "cli/line_ends.h"
#include "cli/usage_error.h"
#include "text/error.h"

#include <exception>
#include <ostream>

namespace pelmira::cli {

int exitStatus(run::RunOutcome outcome) {
    return outcome == run::RunOutcome::Completed ? kCompleted : kInputMissing;
}

int exitStatusOf(Environment& env, const std::function<run::RunOutcome()>& run,
                 const std::function<void(int status, const std::string& error)>& after) {
    // kFailed is left only when a pelmira::Error or another std::exception was caught; only then
    // is the message printed.
    int status = kFailed;
    std::string error;
    try {
        status = exitStatus(run());
    } catch (const UsageError&) {
        throw; // refused arguments: the run has not started on anything, runCli says why
    } catch (const Error& e) {
        error = withLfLineEnds(e.what());
    } catch (const std::exception& e) {
        error = std::string("Error inesperado: ") + e.what();
    }
    if (status == kFailed) {
        env.out.flush();
        env.err << error << '\n';
    }
    env.err.flush();
    after(status, error);
    return status;
}

} // namespace pelmira::cli
