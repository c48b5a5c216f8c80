// ApplyGroupTimetables: asks whether to take the data of all time templates; when the user
// keeps only the chosen one, fits the class rows of ASIGT to that template's group timetable.

#include "export/assign_internal.h"
#include "export/export_run.h"
#include "export/report_memo.h"
#include "export/report_texts.h"
#include "horvex/schemas.h"
#include "run/report.h"
#include "text/text.h"
#include "worktables/table.h"

#include <cassert>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelmira::exporting {

namespace {

namespace schemas = horvex::schemas;
using worktables::Table;

std::string allTemplatesQuestion() {
    return assign::importantBanner() + "\r\n" +
           "Se han encontrado Datos que pueden pertenecer a varias Plantillas Horarias.\r\n"
           "RECOMENDAMOS IMPORTAR SOLAMENTE LOS DATOS PERTENECIENTES A UNA SOLA PLANTILLA.\r\n"
           "Si quiere Importar los Datos de todas las Plantillas Pulse el Botón \"Sí\".\r\n"
           "Para Importar solo los Datos de la Plantilla seleccionada,Pulse el Botón \"No\".\r\n"
           "(Recomendamos Pulsar \"No\", y trabajar solo con datos de una Plantilla.)";
}

using assign::AsigtFields;

// Counts one more period of a timetable line on the current row of ASIGT, filling in its
// teacher and room when they are still blank.
void countLine(Table& asigt, const AsigtFields& f, double horas, std::string_view teacher,
               std::string_view roomCode) {
    std::string scratch;
    asigt.edit();
    asigt.setNumber(f.horas, horas);
    if (assign::isBlank(asigt.text(f.cprof, scratch)))
        asigt.setText(f.cprof, teacher);
    if (assign::isBlank(asigt.text(f.caula, scratch)))
        asigt.setText(f.caula, roomCode);
    asigt.post();
}

// The rows appended for further teachers of a base row, by base row and teacher: for each base
// row a chain of its appended rows, threaded through one array, so that a lookup makes no key.
class TeacherRows {
public:
    // The row of that teacher for that base row; 0 when none was appended.
    std::uint32_t find(std::uint32_t base, std::string_view teacher) const {
        for (std::uint32_t i = base < first_.size() ? first_[base] : kNone; i != kNone;
             i = rows_[i].next)
            if (rows_[i].teacher == teacher)
                return rows_[i].recNo;
        return 0;
    }
    // Keeps the first row added for a base row and teacher.
    void add(std::uint32_t base, std::string_view teacher, std::uint32_t recNo) {
        if (find(base, teacher) != 0)
            return;
        if (base >= first_.size())
            first_.resize(std::size_t(base) + 1 + first_.size() / 2, kNone);
        rows_.push_back({std::string(teacher), recNo, first_[base]});
        first_[base] = static_cast<std::uint32_t>(rows_.size() - 1);
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    struct Row {
        std::string teacher;
        std::uint32_t recNo;
        std::uint32_t next;
    };
    std::vector<std::uint32_t> first_; // by base row: its last added row in rows_
    std::vector<Row> rows_;
};

// The answers of lookups in tables that do not change while the lines are read, kept by the text
// looked up: the lines repeat the same few hundred classes, teachers and rooms.
template <class Answer> class AnswersByText {
public:
    const Answer* find(std::string_view text) const {
        const auto it = answers_.find(text);
        return it == answers_.end() ? nullptr : &it->second;
    }
    const Answer& add(std::string_view text, Answer answer) {
        return answers_.emplace(std::string(text), std::move(answer)).first->second;
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, Answer, Hash, std::equal_to<>> answers_;
};

// The `code` of the first record of `table` whose `key` holds `value`, looked up once per value;
// none when no record holds it.
const std::optional<std::string>& codeFor(AnswersByText<std::optional<std::string>>& codes,
                                          Table& table, Table::Field key, Table::Field code,
                                          std::string_view value) {
    // Fast path: the answer kept for this text. Plain equivalent: the lookup itself, which a
    // debug build makes again and compares (PROFT and AULAT do not change in this step).
    const auto lookUp = [&]() -> std::optional<std::string> {
        std::string scratch;
        return table.locate({{key, value}}) ? std::optional<std::string>(table.text(code, scratch))
                                            : std::nullopt;
    };
    if (const std::optional<std::string>* known = codes.find(value)) {
        assert(*known == lookUp());
        return *known;
    }
    return codes.add(value, lookUp());
}

// Fits the class rows of ASIGT to the group timetable of the chosen template, line by line, then
// deletes the rows no line reached. The tables are open for the fitter's lifetime.
class GroupTimetableFitter {
public:
    GroupTimetableFitter(const worktables::WorkFolder& folder, const run::StepReport& report,
                         ReportMemo* memo, std::string_view templateCode)
        : report_(report), memo_(memo), templateCode_(templateCode),
          asigt_(Table::open(folder, "ASIGT")), grupos_(Table::open(folder, "GRUPOST")),
          profes_(Table::open(folder, "PROFT")), aulas_(Table::open(folder, "AULAT")), f_(asigt_),
          profDni_(profes_.field("DNI")), profAbrev_(profes_.field("ABREV")),
          aulaItaca_(aulas_.field("ABREV_ITACA")), aulaAbrev_(aulas_.field("ABREV")),
          grupoAbrev_(grupos_.field("ABREV")), grupoTurno_(grupos_.field("TURNO")),
          grupoNivel_(grupos_.field("NIVEL")), grupoCurso_(grupos_.field("CURSO")),
          grupoGrupo_(grupos_.field("GRUPO")),
          chosenShown_(report.on() ? run::shown(templateCode) : std::string()) {}

    // Every line, in document order, when the section holds at least two.
    void fitLines(const itaca::ItacaDocument& document, const itaca::ElementList& lines);
    // Every class row that no line of the chosen template reached goes.
    void deleteUntouchedRows();
    void close();

private:
    // What a line of the chosen template gives, read in this order.
    struct Line {
        std::string_view group, course, subject, dni, room;
    };

    void fitLine(const itaca::Element& line, const Line& values);
    // The base row of the line's group, course and subject: 0 when there is none.
    std::uint32_t baseRowOf(const Line& values);
    NoRowsWhy whyNoBaseRow(std::string_view group, std::string_view course,
                           std::string_view subject);
    void reportOtherTemplate(const itaca::Element& line, std::string_view plantilla);
    void reportNoBaseRow(const itaca::Element& line, const Line& values);
    // The teacher's and the room's codes (empty when not in their table), reported when missing.
    std::string_view teacherOf(const itaca::Element& line, std::string_view dni);
    std::string_view roomOf(const itaca::Element& line, std::string_view room);
    // The GRUPOST fields a further teacher's row copies; none when the group is not there.
    const std::optional<assign::GroupFields>& groupFieldsOf(const std::string& cgrup);
    void countOnRows(const itaca::Element& line, const Line& values, std::uint32_t base,
                     std::string_view teacher, std::string_view roomCode);

    const run::StepReport& report_;
    ReportMemo* memo_; // what earlier steps noted, while an observer listens
    std::string_view templateCode_;
    Table asigt_, grupos_, profes_, aulas_;
    const AsigtFields f_;
    const Table::Field profDni_, profAbrev_, aulaItaca_, aulaAbrev_;
    const Table::Field grupoAbrev_, grupoTurno_, grupoNivel_, grupoCurso_, grupoGrupo_;
    const std::string chosenShown_; // the template as the report names it

    // The rows some line has counted toward, by record number.
    assign::RecordSet touchedRows_;
    // The row appended for a further teacher of a base row.
    TeacherRows teacherRows_;
    // The base row of each class (0: none), and the code of each teacher and room (none: not in
    // its table). Rows appended below come after every base row and nothing is deleted before
    // the end, so the first row of a class stays the same; PROFT and AULAT do not change here.
    AnswersByText<std::uint32_t> baseRows_;
    AnswersByText<std::optional<std::string>> teacherCodes_, roomCodes_;
    // The fields of GRUPOST a further teacher's row copies, by group code (none: not in
    // GRUPOST), which does not change in this step either.
    AnswersByText<std::optional<assign::GroupFields>> groupFields_;
    // Why, by group, course and subject: the lines of one class share it.
    std::unordered_map<std::string, NoRowsWhy> whyByClass_;
    std::string classKey_;
    std::string casig_, cgrup_; // of the base row of a further teacher's row
};

void GroupTimetableFitter::fitLines(const itaca::ItacaDocument& document,
                                    const itaca::ElementList& lines) {
    static constexpr std::string_view kLineAttributes[] = {"grupo", "curso", "contenido", "docente",
                                                           "aula"};
    static constexpr std::string_view kTemplateAttribute[] = {"plantilla"};
    const itaca::AttrNames templateAttribute(document, kTemplateAttribute);
    const itaca::AttrNames lineAttributes(document, kLineAttributes);
    std::string_view lineValues[std::size(kLineAttributes)];
    std::string_view templateValue[1];
    std::string lineScratch, templateScratch;
    for (std::size_t i = 0; i < lines.count(); ++i) {
        const auto line = lines.item(i);
        line.attrs(templateAttribute, templateValue, templateScratch);
        if (templateValue[0] != templateCode_) {
            reportOtherTemplate(line, templateValue[0]);
            continue;
        }
        line.attrs(lineAttributes, lineValues, lineScratch);
        fitLine(line, Line{.group = lineValues[0],
                           .course = lineValues[1],
                           .subject = lineValues[2],
                           .dni = lineValues[3],
                           .room = lineValues[4]});
    }
}

void GroupTimetableFitter::fitLine(const itaca::Element& line, const Line& values) {
    const std::uint32_t base = baseRowOf(values);
    if (base == 0) {
        reportNoBaseRow(line, values);
        return;
    }
    asigt_.go(base);
    const std::string_view teacher = teacherOf(line, values.dni);
    const std::string_view roomCode = roomOf(line, values.room);
    countOnRows(line, values, base, teacher, roomCode);
}

std::uint32_t GroupTimetableFitter::baseRowOf(const Line& values) {
    // Rows appended below come after every base row, so the first row found is always a base row.
    classKey_.assign(values.subject)
        .append("\x1f")
        .append(values.course)
        .append("\x1f")
        .append(values.group);
    // Fast path: the row kept for this class. Plain equivalent: the lookup, which a debug build
    // makes again and compares (appended rows come after every base row and nothing is deleted
    // before the end, so the first row found does not change).
    const auto lookUp = [&]() -> std::uint32_t {
        return asigt_.locate({{f_.clave, values.group},
                              {f_.claveCurso, values.course},
                              {f_.asigItaca, values.subject}})
                   ? asigt_.recNo()
                   : 0;
    };
    if (const std::uint32_t* known = baseRows_.find(classKey_)) {
        assert(*known == lookUp());
        return *known;
    }
    return baseRows_.add(classKey_, lookUp());
}

void GroupTimetableFitter::countOnRows(const itaca::Element& line, const Line& values,
                                       std::uint32_t base, std::string_view teacher,
                                       std::string_view roomCode) {
    if (!touchedRows_.contains(base)) {
        // The first line takes the base row over.
        touchedRows_.insert(base);
        countLine(asigt_, f_, 1, teacher, roomCode);
        return;
    }
    if (std::string scratch; asigt_.text(f_.cprof, scratch) == teacher) {
        countLine(asigt_, f_, asigt_.number(f_.horas) + 1, teacher, roomCode);
        return;
    }
    // The row of this teacher for the same group, course and subject. Every line of these keys
    // meets this same base row (the first of them; nothing is deleted before the end), so any
    // other row of these keys is either a base row no line reaches or the one row appended for
    // this teacher, which is found by its base row.
    if (const std::uint32_t own = teacherRows_.find(base, teacher); own != 0) {
        asigt_.go(own);
        countLine(asigt_, f_, asigt_.number(f_.horas) + 1, teacher, roomCode);
        return;
    }
    // A further teacher: a row of its own, with the base row's subject and group and the group's
    // fields from GRUPOST. Copied: the row appended below may move ASIGT's records.
    std::string baseScratch;
    casig_.assign(asigt_.text(f_.casig, baseScratch));
    cgrup_.assign(asigt_.text(f_.cgrup, baseScratch));
    const std::optional<assign::GroupFields>& group = groupFieldsOf(cgrup_);
    if (!group) {
        report_.write(
            texts::kGroupNotFound, causes::lineGroupOfRowNotInGroups,
            [&](run::EventBuffers& t) { texts::groupOfRowNotInGroups(t, line, cgrup_, teacher); });
        return;
    }
    assign::appendClassRow(asigt_, f_,
                           {.subject = casig_,
                            .teacher = teacher,
                            .groupAbrev = cgrup_,
                            .room = roomCode,
                            .group = *group,
                            .periods = 1,
                            .groupKey = values.group,
                            .courseKey = values.course,
                            .itacaCode = values.subject});
    touchedRows_.insert(asigt_.recNo());
    teacherRows_.add(base, teacher, asigt_.recNo());
}

const std::optional<assign::GroupFields>&
GroupTimetableFitter::groupFieldsOf(const std::string& cgrup) {
    // Fast path: the fields kept for this group. Plain equivalent: reading them again, which a
    // debug build does and compares (GRUPOST does not change in this step).
    const auto read = [&]() -> std::optional<assign::GroupFields> {
        if (!grupos_.locate({{grupoAbrev_, cgrup}}))
            return std::nullopt;
        std::string scratch;
        return assign::GroupFields{.turno = std::string(grupos_.text(grupoTurno_, scratch)),
                                   .nivel = std::string(grupos_.text(grupoNivel_, scratch)),
                                   .curso = std::string(grupos_.text(grupoCurso_, scratch)),
                                   .grupo = std::string(grupos_.text(grupoGrupo_, scratch))};
    };
    if (const std::optional<assign::GroupFields>* known = groupFields_.find(cgrup)) {
        assert(*known == read());
        return *known;
    }
    return groupFields_.add(cgrup, read());
}

std::string_view GroupTimetableFitter::teacherOf(const itaca::Element& line, std::string_view dni) {
    const std::optional<std::string>& code =
        codeFor(teacherCodes_, profes_, profDni_, profAbrev_, dni);
    if (code)
        return *code;
    if (!dni.empty()) {
        const bool tooLong = dni.size() > schemas::kDniWidth;
        report_.write(
            texts::kTeacherNotFound,
            tooLong ? causes::classTeacherIdTooLong : causes::classTeacherNotFound,
            [&](run::EventBuffers& t) { texts::classTeacherNotFound(t, line, dni, tooLong); });
    }
    return {};
}

std::string_view GroupTimetableFitter::roomOf(const itaca::Element& line, std::string_view room) {
    const std::optional<std::string>& code =
        codeFor(roomCodes_, aulas_, aulaItaca_, aulaAbrev_, room);
    if (code)
        return *code;
    if (!room.empty()) {
        const bool tooLong = room.size() > schemas::kCodeWidth;
        report_.write(
            texts::kRoomNotFound, tooLong ? causes::roomCodeTooLong : causes::roomNotFound,
            [&](run::EventBuffers& t) { texts::classRoomNotFound(t, line, room, tooLong); });
    }
    return {};
}

void GroupTimetableFitter::reportOtherTemplate(const itaca::Element& line,
                                               std::string_view plantilla) {
    // The most frequent event of all: written in place.
    report_.write(texts::kOtherTemplate, causes::otherTemplateClassLine, [&](run::EventBuffers& t) {
        texts::otherTemplateClass(t, line, plantilla, chosenShown_);
    });
}

void GroupTimetableFitter::reportNoBaseRow(const itaca::Element& line, const Line& values) {
    if (!report_.on())
        return;
    auto found = whyByClass_.find(classKey_);
    if (found == whyByClass_.end())
        found = whyByClass_
                    .emplace(classKey_, whyNoBaseRow(values.group, values.course, values.subject))
                    .first;
    const NoRowsWhy& why = found->second;
    report_.write(texts::kWithoutRow, *why.lineCause, [&](run::EventBuffers& t) {
        texts::classWithoutRow(t, line, values.group, values.course, values.subject, why);
    });
}

// Why no base row has a line's group, course and subject, and the cause and value the summary
// gives it. Called only while an observer listens.
NoRowsWhy GroupTimetableFitter::whyNoBaseRow(std::string_view group, std::string_view course,
                                             std::string_view subject) {
    ReportMemo& memo = *memo_;
    const std::string key = subjectKey(subject, course);
    const bool known = memo.assignmentsBuilt;
    if (known && !memo.contenidosRead)
        return texts::contenidosUnread();
    if (known && !memo.subjectWithRows.contains(key))
        if (const auto it = memo.subjectWithoutRows.find(key); it != memo.subjectWithoutRows.end())
            return it->second;
    for (const std::string_view code : {group, course, subject})
        if (code.size() > schemas::kCodeWidth)
            return texts::codeTooLong(code);
    if (known && !memo.subjectWithRows.contains(key))
        return texts::subjectNotInCourse(subject, course);
    if (!grupos_.locate({{"CLAVE", group}}))
        return texts::groupNotInGroups(group);
    if (grupos_.text("CLAVECURSO") != course)
        return texts::groupOfOtherCourse(group, grupos_.text("CLAVECURSO"),
                                         memo.repeatedGroupCodes.contains(std::string(group)));
    return texts::rowNotMade(subject, group);
}

void GroupTimetableFitter::deleteUntouchedRows() {
    std::string keyScratch, codeScratch;
    const std::uint32_t records = asigt_.recordCount();
    for (std::uint32_t recNo = 1; recNo <= records; ++recNo) {
        asigt_.go(recNo);
        if (asigt_.isDeleted() || touchedRows_.contains(recNo))
            continue;
        report_.write(texts::kRowRemoved, causes::rowUnused, [&](run::EventBuffers& t) {
            texts::rowUnused(t, asigt_.text(f_.clave, keyScratch),
                             asigt_.text(f_.asigItaca, codeScratch), recNo, chosenShown_);
        });
        asigt_.deleteRecord();
    }
    assign::compactIgnoringFailure(asigt_);
}

void GroupTimetableFitter::close() {
    asigt_.close();
    grupos_.close();
    profes_.close();
    aulas_.close();
}

} // namespace

void ExportRun::ApplyGroupTimetables() {
    exportState_.chosenTemplateOnly = false;
    const auto& document = assign::loadedDocument(document_);

    const auto lines = document.select("/centro/horarios_grupo/horario_grupo");
    if (lines.count() == 0)
        return;
    if (ask(run::Interaction::Question::AllTemplates, allTemplatesQuestion()))
        return;

    exportState_.chosenTemplateOnly = true;
    const run::StepReport report(state_.observer, texts::kGroupTimetablesStep);
    GroupTimetableFitter fitter(folder_, report, report.on() ? &memo() : nullptr,
                                state_.templateCode);
    if (lines.count() == 1)
        report.emit(texts::kSmallSection,
                    [] { return texts::smallSection(texts::kOneClassLine, causes::smallSection); });
    if (lines.count() >= 2)
        fitter.fitLines(document, lines);
    fitter.deleteUntouchedRows();
    fitter.close();
}

} // namespace pelmira::exporting
