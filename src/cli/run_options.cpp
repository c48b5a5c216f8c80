/*
 * Declares the options of the commands that run an export or an import, and turns the parsed
 * arguments into what a run needs: the interaction's answers, a run state and a work folder.
 * runReported ties these together inside exitStatusOf. It builds the state and attaches the report
 * as its observer when --report is given, makes the interaction and starts the run. Afterwards it
 * prints the report with the final status.
 */
#include "cli/run_options.h"

#include "cli/parser.h"
#include "cli/run_command.h"
#include "platform/local_time.h"
#include "platform/path_text.h"
#include "run/report.h"
#include "text/text.h"

#include <ctime>
#include <ostream>

namespace pelmira::cli {

Positional xmlArgument(std::string help) {
    // The fields in order: the positional's name, the message parseArguments refuses with when it
    // is missing, and its help.
    return {"XML", "falta el archivo XML", std::move(help)};
}

Option workdirOption() {
    // A value name and no allowed values: the parser takes the next argument as the folder,
    // unchecked.
    return {kWorkdir,
            "DIR",
            {},
            "La carpeta de las tablas de trabajo, en lugar de la de Horvex (C:\\HTEMP; fuera de "
            "Windows, la unidad C: de Wine)."};
}

Option templateOption(std::string help) {
    return {kTemplate, "CODIGO", {}, std::move(help)};
}

Option languageOption(std::string help) {
    return {kLanguage, "TEXTO", {}, std::move(help)};
}

Option groupQuestionOption() {
    // No value name but allowed values: the parser still takes the next argument and refuses
    // anything that folds to neither value.
    return {kGroupQuestion,
            "",
            {"si", "no"},
            "La respuesta a la pregunta de si se toman los datos de todas las plantillas (por "
            "omisión, si); con no, solo los de la plantilla elegida. Vale en mayúsculas o "
            "minúsculas, con tilde o sin ella (Sí, SI, NO)."};
}

Option pruneQuestionOption() {
    return {kPruneQuestion,
            "",
            {"si", "no"},
            "La respuesta a la pregunta de si se quitan los grupos y los profesores sin clases "
            "en la plantilla elegida (por omisión, si). Vale en mayúsculas o minúsculas, con "
            "tilde o sin ella."};
}

Option reportOption(std::string help) {
    // Neither a value name nor allowed values: a flag, stored with an empty value and tested with
    // has.
    return {kReport, "", {}, std::move(help)};
}

std::vector<Option> exportRunOptions() {
    return {
        templateOption("El código que se escribe en la casilla de plantilla del selector de "
                       "plantillas (por omisión, la primera plantilla del documento). Debe ser "
                       "una plantilla del documento; si no, no se toca nada y se dice cuáles "
                       "tiene. Sin plantillas en el documento no se muestra el selector y no se "
                       "admite la opción."),
        languageOption("El texto del selector de idioma de la ventana principal, tal cual: "
                       "VALENCIÁ (por omisión) o CASTELLANO. Decide los nombres que se toman y "
                       "los de los días; el selector de plantillas parte de él."),
        groupQuestionOption(),
        pruneQuestionOption(),
    };
}

CliAnswers answersFrom(const Arguments& args) {
    CliAnswers answers;
    // The parser refuses a missing XML, so an accepted command line always has this first
    // positional.
    answers.xml = platform::pathFromText(args.positionals().front());
    if (const std::string* code = args.value(kTemplate))
        answers.templateText = text::toCp1252(*code);
    if (const std::string* answer = args.value(kGroupQuestion))
        answers.allTemplates = sameValue(*answer, "si");
    if (const std::string* answer = args.value(kPruneQuestion))
        answers.pruneUnused = sameValue(*answer, "si");
    return answers;
}

run::RunState stateFrom(const Arguments& args) {
    run::RunState state;
    if (const std::string* language = args.value(kLanguage))
        state.language = text::toCp1252(*language);
    return state;
}

worktables::WorkFolder workFolderFrom(const Arguments& args) {
    const std::string* dir = args.value(kWorkdir);
    return dir ? worktables::WorkFolder(platform::pathFromText(*dir))
               : worktables::WorkFolder::standard();
}

std::string reportText(const run::RunReport& report, run::ReportRun which, int status,
                       const std::string& error) {
    run::RunEnd end;
    // The status back to an outcome: kCompleted and kInputMissing map to their own outcomes, and
    // every other status, kFailed included, to Failed.
    end.outcome = status == kCompleted      ? run::RunEnd::Outcome::Completed
                  : status == kInputMissing ? run::RunEnd::Outcome::InputMissing
                                            : run::RunEnd::Outcome::Failed;
    end.error = error;
    // The date is taken when the report is built, after the run has ended.
    end.dateText = platform::localDateTimeText(platform::localTime(std::time(nullptr)));
    return run::formatReport(run::buildReportModel(report, which, end));
}

int runReported(const Arguments& args, Environment& env, run::ReportRun which,
                const RunStarter& run) {
    const bool wantReport = args.has(kReport);
    // Lives outside the run lambda so that the after callback can still format it when an error
    // ended the run.
    run::RunReport report;
    return exitStatusOf(
        env,
        [&] {
            run::RunState state = stateFrom(args);
            if (wantReport)
                state.observer = &report;
            // The interaction is held until the lambda returns, so it outlives the run that uses
            // it.
            const auto ui = env.makeInteraction(answersFrom(args), env.out, env.err);
            return run(state, *ui, workFolderFrom(args));
        },
        [&](int status, const std::string& error) {
            // Printed after the run's own output, on failure too, since exitStatusOf calls this on
            // every path except a UsageError.
            if (wantReport)
                env.out << reportText(report, which, status, error);
            env.out.flush();
        });
}

} // namespace pelmira::cli
