// Writes the report of the sample school's export (HOR-M, answers "No" and "Si") as the web page
// that "Guardar…" writes, for the browser test (report_page_browser.sh): a real report, with its
// head, its summary and its folded details.
//
// usage: report_page XML WORK_FOLDER OUTPUT.html

#include "export/export_run.h"
#include "run/report_html.h"
#include "run/report_model.h"
#include "support/scripted_interaction.h"
#include "text/error.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    using namespace pelmira;
    if (argc != 4) {
        std::cerr << "uso: report_page XML CARPETA SALIDA.html\n";
        return 2;
    }
    run::RunState state;
    run::RunReport report;
    state.observer = &report;
    testing::ScriptedInteraction ui;
    ui.file = std::filesystem::path(argv[1]);
    ui.allTemplatesAnswer = false;
    ui.pruneAnswer = true;
    ui.chooser = [](itaca::TemplateChooser& c) { c.setTemplateText("HOR-M"); };
    run::RunEnd end;
    end.dateText = "13/12/2026 10:00:00";
    try {
        exporting::ExportRun(state, ui, worktables::WorkFolder(argv[2])).run();
    } catch (const std::exception& e) {
        end.outcome = run::RunEnd::Outcome::Failed;
        end.error = e.what();
    }
    std::ofstream(argv[3], std::ios::binary)
        << run::formatReportHtml(run::buildReportModel(report, run::ReportRun::Export, end));
    return end.outcome == run::RunEnd::Outcome::Completed ? 0 : 1;
}
