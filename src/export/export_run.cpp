#include "export/export_run.h"

#include "export/report_memo.h"
#include "export/report_texts.h"
#include "horvex/day_hour_slots.h"
#include "horvex/report_texts.h"
#include "itaca/centre.h"
#include "itaca/chooser.h"
#include "platform/locked_file.h"
#include "platform/path_text.h"
#include "run/report_words.h"
#include "text/error.h"
#include "worktables/held_tables.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace pelmira::exporting {

ExportRun::ExportRun(run::RunState& state, run::Interaction& ui, worktables::WorkFolder folder)
    : state_(state), ownExportState_(std::make_unique<ExportState>()),
      exportState_(*ownExportState_), ui_(ui), folder_(std::move(folder)) {}

ExportRun::ExportRun(run::RunState& state, ExportState& exportState, run::Interaction& ui,
                     worktables::WorkFolder folder)
    : state_(state), exportState_(exportState), ui_(ui), folder_(std::move(folder)) {}

ExportRun::~ExportRun() = default;

ReportMemo& ExportRun::memo() {
    if (!memo_)
        memo_ = std::make_unique<ReportMemo>();
    return *memo_;
}

void ExportRun::setDocument(std::shared_ptr<const itaca::ItacaDocument> document) {
    document_ = std::move(document);
}

run::RunOutcome ExportRun::run() {
    run::RunFacts* facts = run::factsOf(state_.observer);
    // A cancelled dialog keeps the file of an earlier attempt.
    if (auto picked = ui_.pickXmlFile())
        state_.xmlFileName = *picked;
    if (facts) {
        facts->file = platform::pathText(state_.xmlFileName);
        facts->language = text::toUtf8(state_.language);
    }
    if (!inputExists())
        return run::RunOutcome::InputMissing;

    // A file that cannot be read as a centre document ends the run here, before any work table
    // is touched (LoadError names the file and the parser's complaint).
    std::shared_ptr<const itaca::ItacaDocument> document =
        itaca::ItacaDocument::load(state_.xmlFileName);
    setDocument(document);
    if (facts) {
        const itaca::CentreIdentity centre = itaca::centreIdentity(*document);
        facts->documentLoaded = true;
        facts->centreName = text::toUtf8(centre.name);
        facts->centreCode = text::toUtf8(centre.code);
    }
    chooseTemplate(document);
    if (facts)
        facts->language = text::toUtf8(state_.language);

    rebuildTables();
    state_.transferResult = 1;
    ui_.completed("Proceso finalizado");
    return run::RunOutcome::Completed;
}

bool ExportRun::inputExists() {
    std::error_code ec;
    if (!state_.xmlFileName.empty() && std::filesystem::is_regular_file(state_.xmlFileName, ec))
        return true;
    if (run::RunFacts* facts = run::factsOf(state_.observer); facts && !state_.xmlFileName.empty())
        facts->missingFiles.push_back(
            run::missingItacaFile(platform::pathText(state_.xmlFileName)));
    ui_.inputMissing("No existe archivo", {state_.xmlFileName});
    if (state_.embedded)
        state_.transferResult = -1;
    return false;
}

void ExportRun::chooseTemplate(const std::shared_ptr<const itaca::ItacaDocument>& document) {
    exportState_.templateCount =
        static_cast<int>(document->select("/centro/plantillas_horario/plantilla_horario").count());
    if (exportState_.templateCount == 0) {
        ui_.chooserNotShown();
        return;
    }
    state_.templateCode.clear();
    // The chooser reads the document already loaded for this run: the same file, parsed once.
    itaca::TemplateChooser chooser(itaca::TemplateChooser::Mode::Export, document, state_.language);
    ui_.showChooser(chooser);
    itaca::ChooserResult chosen = chooser.result();
    state_.templateCode = std::move(chosen.templateCode);
    state_.language = std::move(chosen.languageText);
    exportState_.templateShift = std::move(chosen.templateShift);
    state_.periodList = std::move(chosen.periods);
    if (run::RunFacts* facts = run::factsOf(state_.observer)) {
        facts->templateChosen = true;
        facts->templateCode = text::toUtf8(state_.templateCode);
    }
}

void ExportRun::rebuildTables() {
    run::RunFacts* facts = run::factsOf(state_.observer);
    // The folder is held until the last table is written: another run on it fails here with
    // "en uso" instead of rebuilding tables between two steps of this one.
    const platform::LockedFile folderHeld =
        platform::LockedFile::lockFolder(folder_.dir(), "No se puede usar la carpeta de trabajo " +
                                                            platform::pathText(folder_.dir()));
    // The steps go over the same tables again and again: they stay open and in memory from one
    // step to the next, and each is written once, below (or, when a step fails, as it stands
    // then).
    worktables::HeldTables tables(folder_);
    run::BusyGuard busy(ui_);
    // Each step noted as it starts, so that the report of a run that fails can tell which tables
    // were rebuilt and which one was left half done.
    const auto step = [facts](const run::ReportStep& name) {
        if (facts)
            facts->begin(name);
    };
    step(texts::kSubjectNamesStep);
    BuildSubjectNames();
    step(texts::kDutyNamesStep);
    AddDutyNames();
    step(texts::kTeachersStep);
    BuildTeachers();
    step(texts::kRoomsStep);
    BuildRooms();
    step(texts::kCoursesAndGroupsStep);
    BuildCoursesAndGroups();
    step(texts::kAssignmentsStep);
    BuildAssignments();
    step(texts::kGroupTimetablesStep);
    ApplyGroupTimetables();
    step(texts::kDutyTimetablesStep);
    ApplyDutyTimetables();
    step(texts::kPruningStep);
    PruneUnusedGroupsAndTeachers();
    step(horvex::texts::kDayHourSlotsStep);
    BuildDayHourSlots();
    step(texts::kSaveStep);
    tables.finish();
    if (facts)
        facts->end();
}

bool ExportRun::ask(run::Interaction::Question which, const std::string& text) {
    const bool yes = ui_.ask(which, text);
    if (run::RunFacts* facts = run::factsOf(state_.observer))
        (which == run::Interaction::Question::AllTemplates ? facts->allTemplates
                                                           : facts->pruneUnused) = yes;
    return yes;
}

void ExportRun::BuildDayHourSlots() {
    horvex::BuildDayHourSlots(folder_, state_.periodList, state_.templateCode, state_.language,
                              state_.observer);
}

} // namespace pelmira::exporting
