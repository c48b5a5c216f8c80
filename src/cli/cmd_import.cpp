// pelmira-cli import: Horvex's solution SOLUC.DBF into a result document for ITACA.

#include "cli/commands.h"
#include "cli/run_options.h"
#include "import/import_run.h"

namespace pelmira::cli {

// Import declares its own four options instead of exportRunOptions(): the work folder, the
// template typed into the chooser, the language that names DIASHORAST's days, and the report.
Command declareImport() {
    // The --template help promises that nothing is touched for an unknown code.
    // CliInteraction::showChooser keeps that promise by throwing UsageError before activating the
    // chooser, so the two must change together.
    return {
        "import",
        "Convierte la solución de Horvex (SOLUC.DBF) en un documento de resultado\n"
        "para ITACA, junto al archivo XML. Con --report, dice al final qué registros\n"
        "no han dado línea o la han dado con valores vacíos, y por qué.\n",
        {xmlArgument("El archivo XML de ITACA del que se exportó a Horvex; el resultado, "
                     "ResultadoHorvex seguido de su nombre, queda en su carpeta.")},
        {
            workdirOption(),
            templateOption("El código que se escribe en la casilla de plantilla del selector de "
                           "plantillas (por omisión, la que propone: la de DIASHORAST). Debe ser "
                           "una plantilla del documento; si no, no se toca nada y se dice cuáles "
                           "tiene."),
            languageOption("El texto del selector de idioma de la ventana principal, tal cual: "
                           "VALENCIÁ (por omisión) o CASTELLANO. Al importar solo decide los "
                           "nombres de los días de DIASHORAST."),
            reportOption("Al final, dice qué registros no han dado línea o la han dado con "
                         "valores vacíos, y por qué (también lo ocurrido antes de un error)."),
        },
        [](const Arguments& args, Environment& env) {
            // This follows the same path as export. ReportRun::Import makes the report speak of
            // records that gave no line or empty values, not rows dropped.
            return runReported(
                args, env, run::ReportRun::Import,
                [](run::RunState& state, run::Interaction& ui, worktables::WorkFolder folder) {
                    // ImportRun is built over the moved-in work folder, and its result is returned
                    // to runReported.
                    return importing::ImportRun(state, ui, std::move(folder)).run();
                });
        },
    };
}

} // namespace pelmira::cli
