// CURSOST and GRUPOST in one pass over the document: the courses, then the class groups with
// their level, course link, tutor and unique abbreviation.

#include "export/builder_internal.h"
#include "export/cut_report.h"
#include "export/export_run.h"
#include "export/key_owners.h"
#include "export/report_memo.h"
#include "horvex/schemas.h"
#include "run/report.h"
#include "text/error.h"
#include "text/text.h"
#include "worktables/table.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace pelmira::exporting {

namespace {

// "The first element of a section whose `keyAttr` equals a value gives its `valueAttr`",
// answered from a map built in one pass. It gives exactly what walking the section from its
// first element would give, errors included: such a walk reads `keyAttr` of every element it
// visits up to the first match, so an element lacking it stops every walk that reaches it. The
// map holds the elements before the first such element; a lookup that finds nothing there would
// have reached it, and reading its key raises that element's own error. `valueAttr` is read only
// from the matching element, when a lookup finds it. A section of one element or none finds
// nothing.
class FirstMatch {
public:
    FirstMatch(itaca::ElementList elements, std::string keyAttr, std::string valueAttr)
        : elements_(std::move(elements)), keyAttr_(std::move(keyAttr)),
          valueAttr_(std::move(valueAttr)) {
        if (elements_.count() <= 1)
            return;
        for (std::size_t i = 0; i < elements_.count(); ++i) {
            const itaca::Element element = elements_.item(i);
            if (!element.hasAttr(keyAttr_)) {
                stop_ = i;
                break;
            }
            firstIndex_.try_emplace(element.attr(keyAttr_), i);
        }
    }

    bool usable() const { return elements_.count() > 1; }

    // The value of the first match, or the empty text when none matches.
    std::string find(const std::string& key) const { return match(key).value_or(std::string()); }

    // The value of the first match; nullopt when none matches.
    std::optional<std::string> match(const std::string& key) const {
        if (!usable())
            return std::nullopt;
        if (auto it = firstIndex_.find(key); it != firstIndex_.end())
            return elements_.item(it->second).attr(valueAttr_);
        if (stop_)
            elements_.item(*stop_).attr(keyAttr_); // throws: the element lacks it
        return std::nullopt;
    }

    std::size_t count() const { return elements_.count(); }

private:
    itaca::ElementList elements_;
    std::string keyAttr_;
    std::string valueAttr_;
    std::unordered_map<std::string, std::size_t> firstIndex_;
    std::optional<std::size_t> stop_;
};

using horvex::schemas::kCodeWidth;
using worktables::Table;

bool startsWithDigit(std::string_view s) {
    return !s.empty() && s[0] >= '0' && s[0] <= '9';
}

// The group abbreviations handed out so far (letter case ignored), with the number search of
// each base resumed where it last ended: the list only grows, so every number skipped once
// stays taken.
class GroupAbbreviations {
public:
    std::string give(const std::string& code) {
        std::string abbrev = code;
        if (list_.contains(abbrev)) {
            // A full-width base leaves room for at least one digit of its number.
            if (abbrev.size() >= kCodeWidth)
                abbrev = std::string(text::left(abbrev, kCodeWidth - 1));
            abbrev = list_.numbered(abbrev);
        }
        // Not checked against the list again.
        if (abbrev.size() > kCodeWidth)
            abbrev = std::string(text::left(abbrev, kCodeWidth - 2)) +
                     std::string(text::right(abbrev, 2));
        list_.insert(abbrev);
        return abbrev;
    }

private:
    builder::Abbreviations list_;
};

// The level of a programme; reports a programme that is not in the ensenanzas section.
std::string levelOf(const FirstMatch& level, const std::string& programme,
                    const run::StepReport& report, const char* elementName, std::size_t position,
                    const std::string& key) {
    std::optional<std::string> found = level.match(programme);
    if (!found && level.usable() && !programme.empty())
        report.emit(texts::kLevelNotFound,
                    [&] { return texts::levelNotFound(elementName, position, key, programme); });
    return found.value_or(std::string());
}

// A row of CURSOST, its texts before the fields cut them.
struct CourseRow {
    std::string_view abrev, turno, nivel, curso, clave, estud;
};

void appendCourse(Table& courses, const CourseRow& row) {
    courses.append();
    courses.setText("ABREV", row.abrev);
    courses.setText("TURNO", row.turno);
    courses.setText("NIVEL", row.nivel);
    courses.setText("CURSO", row.curso);
    courses.setText("CLAVE", row.clave);
    courses.setText("ESTUD", row.estud);
    courses.post();
}

// Writes a course to CURSOST, with the level of its programme and the template's shift. A
// top-level course counts only when its abbreviation begins with a digit.
void writeCourse(Table& courses, const itaca::Element& course, const FirstMatch& level,
                 const std::string& shift, const run::StepReport& report) {
    const std::string parent = course.attr("padre");
    const std::string abbrev = course.attr("abreviatura");
    if (parent.empty() && !startsWithDigit(abbrev)) {
        report.emit(texts::kCourseWithoutParent,
                    [&] { return texts::courseWithoutParent(course.position(), abbrev); });
        return;
    }
    const std::string nivel = level.usable() ? levelOf(level, course.attr("ensenanza"), report,
                                                       texts::kCourse, course.position(), abbrev)
                                             : "";
    const std::string code = course.attr("codigo");
    if (report.on()) {
        const auto where = [&] {
            return run::elementAt(texts::kCourse, course.position(), abbrev);
        };
        reportCut(report, courses, "NIVEL", nivel, where);
        reportCut(report, courses, "CLAVE", code, where);
        reportCut(report, courses, "ESTUD", abbrev, where);
    }
    appendCourse(courses, {.abrev = text::left(abbrev, 3),
                           .turno = shift,
                           .nivel = nivel,
                           .curso = text::left(abbrev, 1),
                           .clave = code,
                           .estud = abbrev});
}

// A row of GRUPOST, its texts before the fields cut them.
struct GroupRow {
    std::string_view abrev, turno, nivel, curso, grupo, clave, claveCurso, descrip, ensenanza,
        tutor;
};

void appendGroup(Table& groups, const GroupRow& row) {
    groups.append();
    groups.setText("ABREV", row.abrev);
    groups.setText("TURNO", row.turno);
    groups.setText("NIVEL", row.nivel);
    groups.setText("CURSO", row.curso);
    groups.setText("GRUPO", row.grupo);
    groups.setText("CLAVE", row.clave);
    groups.setText("CLAVECURSO", row.claveCurso);
    groups.setText("DESCRIP", row.descrip);
    groups.setText("ENSENANZA", row.ensenanza);
    groups.setText("TUTOR", row.tutor);
    groups.post();
}

// Writes the class groups to GRUPOST, each with the level of its programme, its course from
// cursos_grupo, its tutor's abbreviation from PROFT and an abbreviation of its own; while an
// observer listens, notes the codes that more than one group bears.
class GroupRows {
public:
    GroupRows(Table& groups, Table& teachers, const FirstMatch& level,
              const FirstMatch& courseOfGroup, const run::StepReport& report, ReportMemo* notes)
        : groups_(groups), teachers_(teachers), level_(level), courseOfGroup_(courseOfGroup),
          report_(report), notes_(notes) {}

    // Room for the notes on `count` groups.
    void reserve(std::size_t count) {
        groupCodes_.reserve(report_, count);
        if (report_.on())
            codesSeen_.reserve(count);
    }

    void write(const itaca::Element& group) {
        const std::string code = group.attr("codigo");
        const std::string description = group.attr("nombre");
        const std::string shift = group.attr("turno");
        const std::string programme = group.attr("ensenanza");
        const std::string nivel =
            levelOf(level_, programme, report_, texts::kGroup, group.position(), code);
        const auto where = [&] { return run::elementAt(texts::kGroup, group.position(), code); };
        const std::string courseCode = courseOf(code, where);
        const std::string tutor = tutorOf(group, where);
        const std::string abbrev = abbreviations_.give(code);
        const GroupRow row{.abrev = abbrev,
                           .turno = shift,
                           .nivel = nivel,
                           .curso = text::left(code, 1),
                           .grupo = text::right(code, 1),
                           .clave = code,
                           .claveCurso = courseCode,
                           .descrip = description,
                           .ensenanza = programme,
                           .tutor = tutor};
        if (report_.on())
            noteForReport(group, code, row, where);
        appendGroup(groups_, row);
    }

private:
    // The course that cursos_grupo links the group to; reports a group it does not name.
    template <class Where> std::string courseOf(const std::string& code, const Where& where) {
        const std::optional<std::string> linkedCourse = courseOfGroup_.match(code);
        if (!linkedCourse && courseOfGroup_.usable())
            report_.emit(texts::kCourseOfGroupNotFound,
                         [&] { return texts::courseOfGroupNotFound(where(), code); });
        return linkedCourse.value_or(std::string());
    }

    // The abbreviation in PROFT of the group's main tutor, else of its second one; reports a
    // tutor missing from PROFT.
    template <class Where> std::string tutorOf(const itaca::Element& group, const Where& where) {
        std::string tutorId = group.attr("tutor_ppal");
        if (tutorId.empty())
            tutorId = group.attr("tutor_sec");
        if (teachers_.locate({{"DNI", tutorId}}))
            return teachers_.text("ABREV");
        if (!tutorId.empty())
            report_.emit(texts::kTutorNotFound,
                         [&] { return texts::tutorNotFound(where(), tutorId); });
        return std::string();
    }

    // The texts the group's fields cut, and a code that an earlier group already bears: the
    // timetable lines of a group whose code is repeated say so.
    template <class Where>
    void noteForReport(const itaca::Element& group, const std::string& code, const GroupRow& row,
                       const Where& where) {
        reportCut(report_, groups_, "ABREV", row.abrev, where);
        reportCut(report_, groups_, "NIVEL", row.nivel, where);
        reportCut(report_, groups_, "CLAVE", row.clave, where);
        reportCut(report_, groups_, "CLAVECURSO", row.claveCurso, where);
        reportCut(report_, groups_, "DESCRIP", row.descrip, where);
        reportCut(report_, groups_, "ENSENANZA", row.ensenanza, where);
        reportCut(report_, groups_, "TUTOR", row.tutor, where);
        groupCodes_.add(report_, text::left(code, kCodeWidth), texts::kGroup, group.position(),
                        code, texts::kCodeKey, causes::groupCodeRepeated);
        if (!codesSeen_.insert(code).second)
            notes_->repeatedGroupCodes.insert(code);
    }

    Table& groups_;
    Table& teachers_;
    const FirstMatch& level_;
    const FirstMatch& courseOfGroup_;
    const run::StepReport& report_;
    ReportMemo* notes_; // only while an observer listens
    GroupAbbreviations abbreviations_;
    KeyOwners groupCodes_;
    std::unordered_set<std::string> codesSeen_; // only while an observer listens
};

} // namespace

void ExportRun::BuildCoursesAndGroups() {
    const auto& document = builder::loadedDocument(document_);

    // Table::rebuild deletes each table's old .DBF and .MDX itself, and only after it has taken
    // the old table's lock: deleting the files here first would remove a table that Horvex or
    // another run holds open (POSIX lets a locked file be unlinked) instead of reporting it.
    auto courses = Table::rebuild(folder_, "CURSOST", horvex::schemas::cursost());
    auto groups = Table::rebuild(folder_, "GRUPOST", horvex::schemas::grupost());

    // Courses.
    const itaca::ElementList courseList = document.select("/centro/cursos/curso");
    const FirstMatch level(document.select("/centro/ensenanzas/ensenanza"), "ensenanza",
                           "abreviatura");
    const run::StepReport report(state_.observer, texts::kCoursesAndGroupsStep);
    ReportMemo* const notes = report.on() ? &memo() : nullptr;
    if (notes)
        notes->repeatedGroupCodes.clear();
    builder::reportSmallSection(report, texts::kOneCourse, courseList.count());
    builder::reportSmallSection(report, texts::kOneProgramme, level.count(),
                                causes::smallSectionEmpty);
    if (courseList.count() > 1)
        for (std::size_t i = 0; i < courseList.count(); ++i)
            writeCourse(courses, courseList.item(i), level, exportState_.templateShift, report);

    // Groups.
    const FirstMatch courseOfGroup(document.select("/centro/cursos_grupo/curso_grupo"), "grupo",
                                   "curso");
    auto teachers = Table::open(folder_, "PROFT");
    const itaca::ElementList groupList = document.select("/centro/grupos/grupo");
    builder::reportSmallSection(report, texts::kOneGroup, groupList.count());
    GroupRows rows(groups, teachers, level, courseOfGroup, report, notes);
    rows.reserve(groupList.count());
    if (groupList.count() > 1) {
        builder::reportSmallSection(report, texts::kOneCourseOfGroup, courseOfGroup.count(),
                                    causes::smallSectionEmpty);
        for (std::size_t i = 0; i < groupList.count(); ++i)
            rows.write(groupList.item(i));
    }

    groups.close();
    courses.close();
    teachers.close();
}

} // namespace pelmira::exporting
