// ApplyDutyTimetables: the duty rows of ASIGT from the duty timetable lines, then SESIONES of
// every row from its HORAS. SplitIntoBlocks: the block string Horvex reads in SESIONES.

#include "export/assign_internal.h"
#include "export/cut_report.h"
#include "export/export_run.h"
#include "export/report_memo.h"
#include "export/report_texts.h"
#include "horvex/schemas.h"
#include "run/report.h"
#include "text/text.h"
#include "worktables/table.h"

#include <cstdint>
#include <string>

namespace pelmira::exporting {

std::string SplitIntoBlocks(int count) {
    if (count < 1)
        return {};
    if (count <= 14)
        return std::string(std::size_t(count), '1');
    if (count <= 22)
        return std::to_string(count - 13) + std::string(13, '1');

    const int q = count / 14;
    const std::string qs = std::to_string(q);
    if (count % 14 == 0)
        return qs + std::string(13, qs.front());

    // The first block takes what thirteen blocks of q leave over. When that is more than 9
    // periods it is written as a 9 followed by the rest carried over onto the second block, and
    // the string is cut back to 14 blocks. From 55 periods on the carried number has two digits.
    const int r = count - 13 * q;
    std::string blocks = r <= 9 ? std::to_string(r) : "9" + std::to_string(r - 9 + q);
    for (int i = 0; i < 13; ++i)
        blocks += qs;
    return blocks.substr(0, 14);
}

namespace {

using worktables::Table;

// A duty row of ASIGT: its duty's Horvex code (CASIG and CTAREA), its teacher, its ITACA code.
struct DutyRow {
    std::string_view code, teacher, duty;
};

// Counts the duty timetable lines into ASIGT: each line one period more on the row of its
// teacher and duty, or a new duty row of one period.
class DutyRows {
public:
    DutyRows(Table& asignomt, Table& asigt, Table& profes, const std::string& templateCode,
             bool chosenTemplateOnly, const run::StepReport& report, ReportMemo* notes)
        : asignomt_(asignomt), asigt_(asigt), profes_(profes), templateCode_(templateCode),
          chosenTemplateOnly_(chosenTemplateOnly), report_(report), notes_(notes),
          chosenShown_(report.on() ? run::shown(templateCode) : std::string()) {}

    void count(const itaca::Element& line) {
        const std::string duty = line.attr("ocupacion");
        const std::string dni = line.attr("docente");
        const std::string templateOfLine = line.attr("plantilla");

        std::string code;
        const bool dutyFound = asignomt_.locate({{"ABREV_ITACA", duty}});
        if (dutyFound)
            code = asignomt_.text("COD");
        std::string teacher;
        const bool teacherFound = profes_.locate({{"DNI", dni}});
        if (teacherFound)
            teacher = profes_.text("ABREV");

        if (chosenTemplateOnly_ && templateOfLine != templateCode_) {
            reportOtherTemplate(line, templateOfLine);
            return;
        }
        if (!teacherFound && !dni.empty())
            reportTeacherMissing(line, dni);
        if (asigt_.locate({{"CPROF", teacher}, {"ASIG_ITACA", duty}})) {
            if (!dutyFound && report_.on() && asigt_.text("CASIG").empty())
                reportDutyMissing(line, duty);
            addPeriod();
        } else {
            if (!dutyFound)
                reportDutyMissing(line, duty);
            reportCut(report_, asigt_, "ASIG_ITACA", duty,
                      [&] { return texts::dutyLinePlace(line); });
            appendDutyRow({.code = code, .teacher = teacher, .duty = duty});
        }
    }

private:
    // One period more on the row found.
    void addPeriod() {
        asigt_.edit();
        asigt_.setNumber("HORAS", asigt_.number("HORAS") + 1);
        asigt_.setText("SESIONES", asigt_.text("SESIONES") + "1");
        asigt_.post();
    }

    void appendDutyRow(const DutyRow& row) {
        asigt_.append();
        asigt_.setText("CASIG", row.code);
        asigt_.setText("CPROF", row.teacher);
        asigt_.setNumber("HORAS", 1);
        asigt_.setText("SESIONES", "1");
        asigt_.setText("CTAREA", row.code);
        asigt_.setText("ASIG_ITACA", row.duty);
        asigt_.post();
    }

    // A line of a template other than the chosen one, when only the chosen one is taken.
    void reportOtherTemplate(const itaca::Element& line, const std::string& templateOfLine) {
        report_.write(texts::kOtherTemplate, causes::otherTemplateDutyLine,
                      [&](run::EventBuffers& t) {
                          texts::otherTemplateDuty(t, line, templateOfLine, chosenShown_);
                      });
    }

    void reportTeacherMissing(const itaca::Element& line, const std::string& dni) {
        report_.emit(texts::kTeacherNotFound,
                     [&] { return texts::dutyTeacherNotFound(line, dni); });
    }

    // A duty missing from ASIGNOMT leaves its row without Horvex code.
    void reportDutyMissing(const itaca::Element& line, const std::string& duty) {
        report_.emit(texts::kDutyNotFound, [&] {
            const auto it = notes_->dutyNotWritten.find(duty);
            return texts::dutyNotInNames(
                line, duty, it == notes_->dutyNotWritten.end() ? nullptr : &it->second);
        });
    }

    Table& asignomt_;
    Table& asigt_;
    Table& profes_;
    const std::string& templateCode_;
    const bool chosenTemplateOnly_;
    const run::StepReport& report_;
    ReportMemo* notes_; // only while an observer listens
    const std::string chosenShown_;
};

// SESIONES of every row, class rows included, from its HORAS.
void splitSessions(Table& asigt) {
    const Table::Field horas = asigt.field("HORAS"), sesiones = asigt.field("SESIONES");
    const std::uint32_t records = asigt.recordCount();
    for (std::uint32_t recNo = 1; recNo <= records; ++recNo) {
        asigt.go(recNo);
        if (asigt.isDeleted())
            continue;
        asigt.edit();
        asigt.setText(sesiones, SplitIntoBlocks(assign::periodCount(asigt.number(horas))));
        asigt.post();
    }
}

} // namespace

void ExportRun::ApplyDutyTimetables() {
    const auto& document = assign::loadedDocument(document_);

    const auto lines = document.select("/centro/horarios_ocupaciones/horario_ocupacion");
    auto asignomt = Table::open(folder_, "ASIGNOMT");
    auto asigt = Table::open(folder_, "ASIGT");
    auto profes = Table::open(folder_, "PROFT");
    const run::StepReport report(state_.observer, texts::kDutyTimetablesStep);
    DutyRows rows(asignomt, asigt, profes, state_.templateCode, exportState_.chosenTemplateOnly,
                  report, report.on() ? &memo() : nullptr);

    // Every line counts, a single one too.
    for (std::size_t i = 0; i < lines.count(); ++i)
        rows.count(lines.item(i));
    splitSessions(asigt);

    asignomt.close();
    asigt.close();
    profes.close();
}

} // namespace pelmira::exporting
