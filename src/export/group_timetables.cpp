// ApplyGroupTimetables: asks whether to take the data of all time templates; when the user
// keeps only the chosen one, fits the class rows of ASIGT to that template's group timetable.

#include "export/assign_internal.h"
#include "export/export_run.h"
#include "export/line_place.h"
#include "export/report_causes.h"
#include "export/report_memo.h"
#include "run/report.h"
#include "text/text.h"
#include "worktables/table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelmira::exporting {

namespace {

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
    if (const std::optional<std::string>* known = codes.find(value))
        return *known;
    std::string scratch;
    return codes.add(value, table.locate({{key, value}})
                                ? std::optional<std::string>(table.text(code, scratch))
                                : std::nullopt);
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
    const run::StepReport report(state_.observer, "ApplyGroupTimetables");
    auto asigt = Table::open(folder_, "ASIGT");
    auto grupos = Table::open(folder_, "GRUPOST");
    auto profes = Table::open(folder_, "PROFT");
    auto aulas = Table::open(folder_, "AULAT");

    // The rows some line has counted toward, by record number.
    assign::RecordSet touchedRows;
    // The row appended for a further teacher of a base row.
    TeacherRows teacherRows;

    if (lines.count() == 1)
        report.emit("seccion_insuficiente", [] {
            const std::string consequence = "tiene un solo elemento; no se cuenta ninguna línea y "
                                            "se borran todas las filas de clase de ASIGT";
            return run::EventText{"horarios_grupo",
                                  consequence,
                                  &causes::smallSection,
                                  {},
                                  "horarios_grupo " + consequence};
        });

    // Why no base row has a line's group, course and subject, and the cause and value the
    // summary gives it.
    const auto whyNoBaseRow = [&](std::string_view group, std::string_view course,
                                  std::string_view subject) -> NoRowsWhy {
        const std::string key = subjectKey(subject, course);
        const bool known = memo().assignmentsBuilt;
        if (known && !memo().contenidosRead)
            return {"la sección contenidos no tiene al menos dos elementos",
                    &causes::lineContenidosUnread,
                    {}};
        if (known && !memo().subjectWithRows.contains(key))
            if (const auto it = memo().subjectWithoutRows.find(key);
                it != memo().subjectWithoutRows.end())
                return it->second;
        for (const std::string_view code : {group, course, subject})
            if (code.size() > 10)
                return {"un código tiene más de 10 caracteres y ASIGT guarda solo 10",
                        &causes::lineCodeTooLong, run::shown(code)};
        if (known && !memo().subjectWithRows.contains(key))
            return {"no hay ningún contenido " + run::shown(subject) + " del curso " +
                        run::shown(course),
                    &causes::lineSubjectNotInCourse,
                    run::shown(subject) + " del curso " + run::shown(course)};
        if (!grupos.locate({{"CLAVE", group}}))
            return {"el grupo no está en GRUPOST", &causes::lineGroupNotInGroups,
                    run::shown(group)};
        if (grupos.text("CLAVECURSO") != course)
            return {"en GRUPOST el grupo es del curso " + run::shown(grupos.text("CLAVECURSO")),
                    memo().repeatedGroupCodes.contains(std::string(group))
                        ? &causes::lineGroupCodeRepeated
                        : &causes::lineGroupOfOtherCourse,
                    run::shown(group)};
        return {"el contenido no dio filas para ese grupo y curso", &causes::lineWithoutRow,
                "contenido " + run::shown(subject) + " en el grupo " + run::shown(group)};
    };

    // The texts the report repeats for many lines, made once.
    const std::string chosenShown = report.on() ? run::shown(state_.templateCode) : std::string();
    // Why, by group, course and subject: the lines of one class share it.
    std::unordered_map<std::string, NoRowsWhy> whyByClass;
    std::string classKey;

    const AsigtFields f(asigt);
    if (lines.count() >= 2) {
        const Table::Field profDni = profes.field("DNI"), profAbrev = profes.field("ABREV");
        const Table::Field aulaItaca = aulas.field("ABREV_ITACA"), aulaAbrev = aulas.field("ABREV");
        const Table::Field grupoAbrev = grupos.field("ABREV"), grupoTurno = grupos.field("TURNO"),
                           grupoNivel = grupos.field("NIVEL"), grupoCurso = grupos.field("CURSO"),
                           grupoGrupo = grupos.field("GRUPO");
        // What a line of the chosen template gives, read in this order.
        static constexpr std::string_view kLineAttributes[] = {"grupo", "curso", "contenido",
                                                               "docente", "aula"};
        static constexpr std::string_view kTemplateAttribute[] = {"plantilla"};
        const itaca::AttrNames templateAttribute(document, kTemplateAttribute);
        const itaca::AttrNames lineAttributes(document, kLineAttributes);
        std::string_view lineValues[std::size(kLineAttributes)];
        std::string_view templateValue[1];
        std::string lineScratch, templateScratch, baseScratch;
        std::string casig, cgrup; // of the base row of a further teacher's row
        // The base row of each class (0: none), and the code of each teacher and room (none: not
        // in its table). Rows appended below come after every base row and nothing is deleted
        // before the end, so the first row of a class stays the same; PROFT and AULAT do not
        // change in this step.
        AnswersByText<std::uint32_t> baseRows;
        AnswersByText<std::optional<std::string>> teacherCodes, roomCodes;
        // The fields of GRUPOST a further teacher's row copies, by group code (none: not in
        // GRUPOST), which does not change in this step either.
        AnswersByText<std::optional<assign::GroupFields>> groupFields;
        for (std::size_t i = 0; i < lines.count(); ++i) {
            const auto line = lines.item(i);
            const auto where = [&] { return classLinePlace(line); };
            line.attrs(templateAttribute, templateValue, templateScratch);
            if (const std::string_view plantilla = templateValue[0];
                plantilla != state_.templateCode) {
                // The most frequent event of all: written in place.
                report.write("otra_plantilla", causes::otherTemplateClassLine,
                             [&](run::EventBuffers& t) {
                                 appendClassLinePlace(t.location, line);
                                 t.value.shown(plantilla);
                                 t.subject << chosenShown;
                                 t.message << "no se cuenta, es de la plantilla " << t.value
                                           << " y no de la elegida " << chosenShown;
                             });
                continue;
            }
            line.attrs(lineAttributes, lineValues, lineScratch);
            const std::string_view group = lineValues[0];
            const std::string_view course = lineValues[1];
            const std::string_view subject = lineValues[2];
            const std::string_view dni = lineValues[3];
            const std::string_view room = lineValues[4];

            // The base row written for this group, course and subject. Rows appended below come
            // after every base row, so this is always a base row.
            classKey.assign(subject).append("\x1f").append(course).append("\x1f").append(group);
            const std::uint32_t* known = baseRows.find(classKey);
            if (known == nullptr)
                known = &baseRows.add(
                    classKey,
                    asigt.locate({{f.clave, group}, {f.claveCurso, course}, {f.asigItaca, subject}})
                        ? asigt.recNo()
                        : 0);
            if (*known == 0) {
                if (report.on()) {
                    auto found = whyByClass.find(classKey);
                    if (found == whyByClass.end())
                        found = whyByClass.emplace(classKey, whyNoBaseRow(group, course, subject))
                                    .first;
                    const NoRowsWhy& why = found->second;
                    report.write("sin_fila_base", *why.lineCause, [&](run::EventBuffers& t) {
                        appendClassLinePlace(t.location, line);
                        t.message << "no llega a Horvex, no hay fila en ASIGT para grupo ";
                        t.message.shown(group) << ", curso ";
                        t.message.shown(course) << ", contenido ";
                        t.message.shown(subject) << " (" << why.why << ")";
                        t.value << why.value;
                    });
                }
                continue;
            }
            const std::uint32_t base = *known;
            asigt.go(base);

            const std::optional<std::string>& teacherCode =
                codeFor(teacherCodes, profes, profDni, profAbrev, dni);
            std::string_view teacher;
            if (teacherCode)
                teacher = *teacherCode;
            else if (!dni.empty())
                report.emit("docente_no_encontrado", [&] {
                    return run::EventText{where(),
                                          "el docente " + text::toUtf8(dni) + " no está en PROFT" +
                                              (dni.size() > 14 ? " (PROFT guarda solo 14 "
                                                                 "caracteres del DNI)"
                                                               : "") +
                                              "; la clase llega a Horvex sin profesor",
                                          dni.size() > 14 ? &causes::classTeacherIdTooLong
                                                          : &causes::classTeacherNotFound,
                                          text::toUtf8(dni)};
                });
            const std::optional<std::string>& roomFound =
                codeFor(roomCodes, aulas, aulaItaca, aulaAbrev, room);
            std::string_view roomCode;
            if (roomFound)
                roomCode = *roomFound;
            else if (!room.empty())
                report.emit("aula_no_encontrada", [&] {
                    return run::EventText{where(),
                                          "el aula " + text::toUtf8(room) + " no está en AULAT" +
                                              (room.size() > 10 ? " (AULAT guarda solo 10 "
                                                                  "caracteres del código)"
                                                                : "") +
                                              "; la clase llega a Horvex sin aula",
                                          room.size() > 10 ? &causes::roomCodeTooLong
                                                           : &causes::roomNotFound,
                                          text::toUtf8(room)};
                });

            if (!touchedRows.contains(base)) {
                // The first line takes the base row over.
                touchedRows.insert(base);
                countLine(asigt, f, 1, teacher, roomCode);
                continue;
            }

            if (std::string scratch; asigt.text(f.cprof, scratch) == teacher) {
                countLine(asigt, f, asigt.number(f.horas) + 1, teacher, roomCode);
                continue;
            }

            // The row of this teacher for the same group, course and subject. Every line of
            // these keys meets this same base row (the first of them; nothing is deleted before
            // the end), so any other row of these keys is either a base row no line reaches or
            // the one row appended for this teacher, which is found by its base row.
            if (const std::uint32_t own = teacherRows.find(base, teacher); own != 0) {
                asigt.go(own);
                countLine(asigt, f, asigt.number(f.horas) + 1, teacher, roomCode);
                continue;
            }

            // A further teacher: a row of its own, with the base row's subject and group and
            // the group's fields from GRUPOST.
            // Copied: the row appended below may move ASIGT's records.
            casig.assign(asigt.text(f.casig, baseScratch));
            cgrup.assign(asigt.text(f.cgrup, baseScratch));
            const std::optional<assign::GroupFields>* groupFound = groupFields.find(cgrup);
            if (groupFound == nullptr) {
                std::optional<assign::GroupFields> read;
                if (grupos.locate({{grupoAbrev, cgrup}})) {
                    std::string scratch;
                    read = assign::GroupFields{std::string(grupos.text(grupoTurno, scratch)),
                                               std::string(grupos.text(grupoNivel, scratch)),
                                               std::string(grupos.text(grupoCurso, scratch)),
                                               std::string(grupos.text(grupoGrupo, scratch))};
                }
                groupFound = &groupFields.add(cgrup, std::move(read));
            }
            if (!*groupFound) {
                report.emit("grupo_no_encontrado", [&] {
                    return run::EventText{where(),
                                          "se pierde, el grupo " + run::shown(cgrup) +
                                              " de la fila base no está en GRUPOST y no se "
                                              "puede añadir la fila del profesor " +
                                              run::shown(teacher),
                                          &causes::lineGroupOfRowNotInGroups, run::shown(cgrup)};
                });
                continue;
            }
            assign::appendClassRow(
                asigt, f,
                {casig, teacher, cgrup, roomCode, **groupFound, 1, group, course, subject});
            touchedRows.insert(asigt.recNo());
            teacherRows.add(base, teacher, asigt.recNo());
        }
    }

    // Every class row that no line of the chosen template reached goes.
    std::string rowScratch;
    const std::uint32_t records = asigt.recordCount();
    for (std::uint32_t recNo = 1; recNo <= records; ++recNo) {
        asigt.go(recNo);
        if (!asigt.isDeleted() && !touchedRows.contains(recNo)) {
            report.write("fila_borrada", causes::rowUnused, [&](run::EventBuffers& t) {
                t.value.shown(asigt.text(f.asigItaca, rowScratch));
                t.location << "clase de ";
                t.location.shown(asigt.text(f.clave, rowScratch)) << ", contenido " << t.value;
                (t.location << " (fila ").number(recNo) << " de ASIGT)";
                t.subject << chosenShown;
                t.message << "se quita, ninguna clase de la plantilla " << chosenShown
                          << " es de ese grupo y contenido";
            });
            asigt.deleteRecord();
        }
    }
    assign::compactIgnoringFailure(asigt);

    asigt.close();
    grupos.close();
    profes.close();
    aulas.close();
}

} // namespace pelmira::exporting
