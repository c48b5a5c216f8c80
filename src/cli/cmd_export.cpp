// pelmira-cli export: an ITACA file into Horvex's work tables.

#include "cli/commands.h"
#include "cli/run_options.h"
#include "export/export_run.h"

#include <vector>

namespace pelmira::cli {

namespace {

// Builds the export command's options in this order: --workdir, then the run options that check
// also uses, then --report. Check gets the shared ones without a work folder or a report.
std::vector<Option> exportOptions() {
    std::vector<Option> options{workdirOption()};
    for (Option& o : exportRunOptions())
        options.push_back(std::move(o));
    options.push_back(reportOption("Al final, dice qué filas se han descartado, recortado o "
                                   "dejado vacías, y por qué (también lo ocurrido antes de un "
                                   "error)."));
    return options;
}

} // namespace

Command declareExport() {
    return {
        "export",
        "Reconstruye las tablas de trabajo de Horvex a partir de un archivo de ITACA.\n"
        "Con --report, dice al final qué filas se han descartado, recortado o dejado\n"
        "vacías, y por qué.\n",
        {xmlArgument("El archivo XML de ITACA (el documento del centro).")},
        exportOptions(),
        [](const Arguments& args, Environment& env) {
            // runReported hands over the run state, the interaction and the work folder. The
            // lambda only says which run to make over them, in the same shape that import uses.
            return runReported(
                args, env, run::ReportRun::Export,
                [](run::RunState& state, run::Interaction& ui, worktables::WorkFolder folder) {
                    // The run is made and run in one expression. Its result goes straight back to
                    // runReported.
                    return exporting::ExportRun(state, ui, std::move(folder)).run();
                });
        },
    };
}

} // namespace pelmira::cli
