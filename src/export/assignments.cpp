// BuildAssignments: the base rows of ASIGT, every subject of a course for every group of that
// course, with the default load of 4 periods and neither teacher nor room.

#include "export/assign_internal.h"
#include "export/cut_report.h"
#include "export/export_run.h"
#include "export/report_memo.h"
#include "export/report_texts.h"
#include "horvex/schemas.h"
#include "run/report.h"
#include "text/error.h"
#include "text/text.h"
#include "worktables/table.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace pelmira::exporting {

namespace {

using worktables::Table;

// A group as its class rows name and copy it.
struct CourseGroup {
    std::string abrev, clave;
    assign::GroupFields fields;
};

// The groups of each course (by CLAVECURSO), each list in the stored order of GRUPOST. One walk
// of the table serves every contenido: GRUPOST does not change while the rows are written.
std::unordered_map<std::string, std::vector<CourseGroup>> groupsByCourse(Table& grupos) {
    std::unordered_map<std::string, std::vector<CourseGroup>> byCourse;
    for (bool more = grupos.first(); more; more = grupos.next()) {
        byCourse[grupos.text("CLAVECURSO")].push_back({.abrev = grupos.text("ABREV"),
                                                       .clave = grupos.text("CLAVE"),
                                                       .fields = {.turno = grupos.text("TURNO"),
                                                                  .nivel = grupos.text("NIVEL"),
                                                                  .curso = grupos.text("CURSO"),
                                                                  .grupo = grupos.text("GRUPO")}});
    }
    return byCourse;
}

// How many records a table can take before its file passes 2 GiB, the size dBase readers
// handle. The contenidos times the groups of their courses can go far beyond that in a damaged
// or hostile document.
std::uint64_t maxRecords(const Table& table) {
    std::uint64_t recordLength = 1;
    for (const auto& f : table.fields())
        recordLength += std::uint64_t(f.length);
    const std::uint64_t header = 68 + 48 * std::uint64_t(table.fields().size()) + 1;
    const std::uint64_t endOfFile = 1;
    return ((std::uint64_t(1) << 31) - 1 - header - endOfFile) / recordLength;
}

// The attribute of a contenido that holds its name in the selected language; null for a
// language that has none.
const char* nameAttribute(const std::string& language) {
    if (language == text::kCastilian)
        return "nombre_cas";
    if (language == text::kValencian)
        return "nombre_val";
    return nullptr;
}

// A contenido's subject as ASIGNOMT gives it.
struct SubjectFound {
    std::string subject;   // its Horvex code, empty when not found
    std::string triedName; // the name looked up when the code was not found
    bool nameTried = false;
};

// Writes the base rows of ASIGT, contenido by contenido: the contenido's subject for every group
// of its course, with the default load and neither teacher nor room. While an observer listens,
// notes which subjects of which courses gave rows and why the others gave none.
class BaseRows {
public:
    BaseRows(Table& asigt, Table& grupos, Table& asignomt, const std::string& language,
             const run::StepReport& report, ReportMemo* notes)
        : asigt_(asigt), asignomt_(asignomt), language_(language), report_(report), notes_(notes),
          byCourse_(groupsByCourse(grupos)), nameAttribute_(nameAttribute(language)),
          limit_(maxRecords(asigt)), row_(asigt) {}

    void write(const itaca::Element& contenido) {
        const std::string course = contenido.attr("curso");
        const std::string code = contenido.attr("codigo");
        const SubjectFound found = subjectOf(contenido, code);
        const auto where = [&] {
            return run::elementAt(texts::kSubject, contenido.position(), code);
        };
        if (found.subject.empty()) {
            reportSubjectMissing(code, course, found, where);
            return;
        }
        const auto groups = byCourse_.find(course);
        if (groups == byCourse_.end()) {
            reportNoGroups(code, course, where);
            return;
        }
        if (report_.on()) {
            notes_->subjectWithRows[subjectKey(code, course)] = true;
            reportCut(report_, asigt_, "CLAVECURSO", course, where);
            reportCut(report_, asigt_, "ASIG_ITACA", code, where);
        }
        checkRoom(contenido, groups->second.size());
        for (const auto& group : groups->second)
            assign::appendClassRow(asigt_, row_,
                                   {.subject = found.subject,
                                    .teacher = "",
                                    .groupAbrev = group.abrev,
                                    .room = "",
                                    .group = group.fields,
                                    .periods = 4,
                                    .groupKey = group.clave,
                                    .courseKey = course,
                                    .itacaCode = code});
    }

private:
    // The subject's Horvex code: by its ITACA code, else by its name in the selected language. A
    // row found with a blank COD counts as not found.
    SubjectFound subjectOf(const itaca::Element& contenido, const std::string& code) {
        SubjectFound found;
        if (asignomt_.locate({{"ABREV_ITACA", code}}))
            found.subject = asignomt_.text("COD");
        if (found.subject.empty() && nameAttribute_) {
            found.triedName = contenido.attr(nameAttribute_);
            found.nameTried = true;
            if (asignomt_.locate({{"NOMBRE", found.triedName}}))
                found.subject = asignomt_.text("COD");
        }
        return found;
    }

    template <class Where>
    void reportSubjectMissing(const std::string& code, const std::string& course,
                              const SubjectFound& found, const Where& where) {
        report_.emit(texts::kSubjectNotInNames, [&] {
            notes_->subjectWithoutRows.emplace(subjectKey(code, course),
                                               texts::linesOfSubjectNotInNames(code));
            return texts::subjectNotInNames(
                where(), code, found.nameTried ? &found.triedName : nullptr, language_);
        });
    }

    template <class Where>
    void reportNoGroups(const std::string& code, const std::string& course, const Where& where) {
        report_.emit(texts::kSubjectWithoutGroups, [&] {
            notes_->subjectWithoutRows.emplace(subjectKey(code, course),
                                               texts::linesOfCourseWithoutGroups(course));
            return texts::subjectWithoutGroups(where(), course);
        });
    }

    // Stops the run before the rows of a contenido would take ASIGT past what a dBase file holds.
    void checkRoom(const itaca::Element& contenido, std::size_t rows) const {
        if (asigt_.recordCount() + rows > limit_)
            throw Error("La tabla ASIGT no cabe en un archivo dBase: el contenido " +
                        std::to_string(contenido.position()) +
                        " de /centro/contenidos la llevaría a más de " + std::to_string(limit_) +
                        " filas.");
    }

    Table& asigt_;
    Table& asignomt_;
    const std::string& language_;
    const run::StepReport& report_;
    ReportMemo* notes_; // only while an observer listens
    const std::unordered_map<std::string, std::vector<CourseGroup>> byCourse_;
    const char* nameAttribute_;
    const std::uint64_t limit_;
    const assign::AsigtFields row_;
};

} // namespace

void ExportRun::BuildAssignments() {
    const auto& document = assign::loadedDocument(document_);

    auto asigt = Table::rebuild(folder_, "ASIGT", horvex::schemas::asigt());
    auto grupos = Table::open(folder_, "GRUPOST");
    auto asignomt = Table::open(folder_, "ASIGNOMT");

    const auto contenidos = document.select("/centro/contenidos/contenido");
    const run::StepReport report(state_.observer, texts::kAssignmentsStep);
    ReportMemo* const notes = report.on() ? &memo() : nullptr;
    if (notes) {
        notes->assignmentsBuilt = true;
        notes->contenidosRead = contenidos.count() >= 2;
        notes->subjectWithoutRows.clear();
        notes->subjectWithRows.clear();
        notes->subjectWithRows.reserve(contenidos.count());
    }
    if (contenidos.count() == 1)
        report.emit(texts::kSmallSection, [] {
            return texts::smallSection(texts::kOneSubjectForRows, causes::smallSection);
        });
    if (contenidos.count() >= 2) {
        BaseRows rows(asigt, grupos, asignomt, state_.language, report, notes);
        for (std::size_t i = 0; i < contenidos.count(); ++i)
            rows.write(contenidos.item(i));
    }

    asigt.close();
    grupos.close();
    asignomt.close();
}

} // namespace pelmira::exporting
