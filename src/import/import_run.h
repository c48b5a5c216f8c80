#pragma once

// The import run: Horvex's SOLUC.DBF back into a result document for ITACA.

#include "run/interaction.h"
#include "run/report.h"
#include "run/run_state.h"
#include "worktables/workfolder.h"

#include <filesystem>
#include <memory>

namespace pelmira::itaca {
class ItacaDocument;
}

namespace pelmira::importing {

class ImportRun {
public:
    ImportRun(run::RunState& state, run::Interaction& ui, worktables::WorkFolder folder);

    // BImportarClick without the window's own effects (see ExportRun::run()).
    run::RunOutcome run();

private:
    // The parts of run(): the missing-file message when an input is not there; the chooser and
    // what it hands back; DIASHORAST for the chosen template; the solution translated into the
    // result document, saved.
    bool inputsExist();
    void chooseTemplate(const std::shared_ptr<itaca::ItacaDocument>& document);
    void rebuildDayHourSlots(const run::StepReport& report);
    void writeResult(itaca::ItacaDocument& document, const run::StepReport& report);

    run::RunState& state_;
    run::Interaction& ui_;
    worktables::WorkFolder folder_;
};

// "ResultadoHorvex" + the input's file name, in the input's folder.
std::filesystem::path resultFileName(const std::filesystem::path& xmlFileName);

} // namespace pelmira::importing
