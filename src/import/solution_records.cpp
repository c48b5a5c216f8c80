/*
 * Turns the current SOLUC record into the values of one horario_grupo or horario_ocupacion line by
 * looking its group, subject, teacher, room and slot codes up in the work tables. Each translation
 * checks that the record is placed and turns DIA into a day letter. It then runs its lookups in a
 * fixed order, stopping at the first required code that is missing. Lookups go through per-code
 * caches held in LookupTables, so a code repeated over many records is searched once. Each problem
 * is told to the step report, when one is given, together with the record's place.
 */
#include "import/solution_records.h"

#include "import/report_texts.h"
#include "text/text.h"

#include <cassert>

namespace pelmira::importing {

using worktables::Table;

// The field handles are found by name once here, so reading each record only uses them.
Solution::Solution(const Table& soluc)
    : table(soluc), asig(soluc.field("ASIG")), tarea(soluc.field("TAREA")), dia(soluc.field("DIA")),
      hora(soluc.field("HORA")), codGrupo(soluc.field("CODGRUPO")), prof(soluc.field("PROF")),
      aula(soluc.field("AULA")) {}

RecordKind recordKind(const Solution& soluc) {
    // Two scratch strings are used because both views are compared at once and each may point into
    // its own scratch.
    std::string subject, task;
    return soluc.table.text(soluc.asig, subject) == soluc.table.text(soluc.tarea, task)
               ? RecordKind::Duty
               : RecordKind::Class;
}

bool isPlaced(const Solution& soluc) {
    return soluc.table.integer(soluc.dia) != 0 && soluc.table.number(soluc.hora) != 0.0;
}

std::string_view dayLetter(std::int32_t day) {
    // Day 1 gives "L" and day 3 gives "X"; day 0 or day 8 gives an empty view.
    static constexpr std::string_view letters[] = {"L", "M", "X", "J", "V", "S", "D"};
    if (day < 1 || day > 7)
        return {};
    return letters[day - 1];
}

namespace {

// The fields taken from the first record of `table` whose `key` equals `value`.
const LookupTables::Found& lookUp(LookupTables::Cache& cache, Table& table, const char* key,
                                  std::string_view value,
                                  std::initializer_list<const char*> fields) {
    // Fast path: the answer kept for this text. Plain equivalent: the lookup itself, which a
    // debug build makes again and compares (the lookup tables do not change during the walks).
    const auto read = [&] {
        LookupTables::Found found;
        // locate moves the table's cursor to the first record whose key matches; the fields are
        // then read from that record in the order asked for.
        if (table.locate({{key, value}})) {
            found.emplace();
            for (const char* f : fields)
                found->push_back(table.text(f));
        }
        return found;
    };
    // A not-found answer is kept too, as nullopt, so a missing code is not searched again. The
    // returned reference stays valid as later codes are added, since an unordered_map does not
    // move its elements on insert.
    if (const auto it = cache.find(value); it != cache.end()) {
        assert(it->second == read());
        return it->second;
    }
    return cache.emplace(std::string(value), read()).first->second;
}

// The place of the current record's events (texts::classRecordPlace, texts::dutyRecordPlace).
void appendRecordPlace(run::TextBuffer& out, const Solution& soluc) {
    // A scratch of its own for each value: they are named together.
    std::string group, subject, teacher, room, day, hour;
    const Table& t = soluc.table;
    // A duty record is placed by subject, teacher, day and hour; a class record adds its group and
    // room.
    if (recordKind(soluc) == RecordKind::Duty)
        texts::dutyRecordPlace(out, t.recNo(),
                               {.subject = t.text(soluc.asig, subject),
                                .teacher = t.text(soluc.prof, teacher),
                                .day = t.text(soluc.dia, day),
                                .hour = t.text(soluc.hora, hour)});
    else
        texts::classRecordPlace(out, t.recNo(),
                                {.group = t.text(soluc.codGrupo, group),
                                 .subject = t.text(soluc.asig, subject),
                                 .teacher = t.text(soluc.prof, teacher),
                                 .room = t.text(soluc.aula, room),
                                 .day = t.text(soluc.dia, day),
                                 .hour = t.text(soluc.hora, hour)});
}

// Tells `report` (when there is one) about the current record: its place, then `details` writes
// what happened and the value of `cause` that the summary names. A large SOLUC may give an event
// for most records: the texts are written in place.
template <class Details>
void tell(const run::StepReport* report, const Solution& soluc, const run::ReportKind& kind,
          const run::ReportCause& cause, Details&& details) {
    // With no report nothing is built, neither the place nor the details, so a run without a
    // report spends nothing on events.
    if (report)
        report->write(kind, cause, [&](run::EventBuffers& t) {
            appendRecordPlace(t.location, soluc);
            details(t);
        });
}

// Not placed: DIA or HORA is 0 (or blank).
bool placedOrTold(const Solution& soluc, const run::StepReport* report,
                  const run::ReportCause& cause) {
    if (isPlaced(soluc))
        return true;
    tell(report, soluc, texts::kNotPlaced, cause,
         [](run::EventBuffers& e) { texts::notPlaced(e); });
    return false;
}

std::string_view dayLetterOrTold(const Solution& soluc, const run::StepReport* report) {
    const std::int32_t day = soluc.table.integer(soluc.dia);
    const std::string_view letter = dayLetter(day);
    // An out-of-week day is told but does not stop the translation: the line goes on with an empty
    // dia_semana. Day 9 is told as "9".
    if (letter.empty()) {
        const std::string dayText = std::to_string(day);
        tell(report, soluc, texts::kDayOutOfWeek, causes::dayOutOfWeek,
             [&](run::EventBuffers& e) { texts::dayOutOfWeek(e, dayText); });
    }
    return letter;
}

// The period of the record's slot: the first DIASHORAST row whose HORA equals the text of
// SOLUC.HORA (every day repeats the same order and times, so any row of the slot serves).
bool lookUpPeriod(const Solution& soluc, const LookupTables& t, std::string& order,
                  std::string& from, std::string& to, const run::StepReport* report,
                  const run::ReportCause& cause) {
    std::string scratch;
    const std::string_view slotText = soluc.table.text(soluc.hora, scratch);
    const auto& period =
        lookUp(t.slotCache, t.slots, "HORA", slotText, {"SESION_ORDEN", "HORADESDE", "HORAHASTA"});
    if (!period) {
        tell(report, soluc, texts::kPeriodNotFound, cause,
             [&](run::EventBuffers& e) { texts::periodNotFound(e, slotText); });
        return false;
    }
    // The outputs are written only on success, so on failure they keep what the caller had.
    order = (*period)[0];
    from = (*period)[1];
    to = (*period)[2];
    return true;
}

} // namespace

std::optional<ClassLine> translateClassRecord(const Solution& soluc, const LookupTables& t,
                                              const run::StepReport* report) {
    // Required steps stop the translation in this order: placement, group, subject, period.
    // Teacher and room are told about but do not stop it, so a record may give teacher or room
    // events and still give no line when its period is missing.
    if (!placedOrTold(soluc, report, causes::classNotPlaced))
        return std::nullopt;
    ClassLine line;
    line.dia_semana = dayLetterOrTold(soluc, report);

    std::string groupCodeScratch;
    const std::string_view groupCode = soluc.table.text(soluc.codGrupo, groupCodeScratch);
    const auto& group =
        lookUp(t.groupCache, t.groups, "ABREV", groupCode, {"CLAVE", "CLAVECURSO", "ENSENANZA"});
    if (!group) {
        tell(report, soluc, texts::kGroupNotFound, causes::groupNotFound,
             [&](run::EventBuffers& e) { texts::groupNotFound(e, groupCode); });
        return std::nullopt;
    }
    line.grupo = (*group)[0];
    line.curso = (*group)[1];
    line.ensenanza = (*group)[2];

    std::string subjectCodeScratch;
    const std::string_view subjectCode = soluc.table.text(soluc.asig, subjectCodeScratch);
    const auto& subject = lookUp(t.subjectCache, t.subjects, "COD", subjectCode, {"ABREV_ITACA"});
    if (!subject) {
        tell(report, soluc, texts::kSubjectNotFound, causes::subjectNotFound,
             [&](run::EventBuffers& e) { texts::subjectNotFound(e, subjectCode); });
        return std::nullopt;
    }
    line.contenido = (*subject)[0];

    // Teacher and room are optional: a code that is not found leaves the value empty.
    std::string teacherCodeScratch;
    const std::string_view teacherCode = soluc.table.text(soluc.prof, teacherCodeScratch);
    // Class and duty teacher lookups use separate caches because they ask PROFT for different
    // fields: DNI alone here, DNI with ENSENANZA for duties. A shared cache would hand one lookup
    // the other's field list.
    const auto& teacher = lookUp(t.classTeacherCache, t.teachers, "ABREV", teacherCode, {"DNI"});
    if (teacher)
        line.docente = (*teacher)[0];
    else
        tell(report, soluc, texts::kTeacherNotFound,
             teacherCode.empty() ? causes::classWithoutTeacher : causes::classTeacherNotFound,
             [&](run::EventBuffers& e) { texts::classTeacherNotFound(e, teacherCode); });

    std::string roomCodeScratch;
    const std::string_view roomCode = soluc.table.text(soluc.aula, roomCodeScratch);
    const auto& room = lookUp(t.roomCache, t.rooms, "ABREV", roomCode, {"ABREV_ITACA"});
    if (room)
        line.aula = (*room)[0];
    else
        tell(report, soluc, texts::kRoomNotFound,
             roomCode.empty() ? causes::classWithoutRoom : causes::roomNotFound,
             [&](run::EventBuffers& e) { texts::roomNotFound(e, roomCode); });

    if (!lookUpPeriod(soluc, t, line.sesion_orden, line.hora_desde, line.hora_hasta, report,
                      causes::classPeriodNotFound))
        return std::nullopt;
    return line;
}

std::optional<DutyLine> translateDutyRecord(const Solution& soluc, const LookupTables& t,
                                            const run::StepReport* report) {
    if (!placedOrTold(soluc, report, causes::dutyNotPlaced))
        return std::nullopt;
    DutyLine line;
    line.dia_semana = dayLetterOrTold(soluc, report);

    std::string dutyCodeScratch;
    const std::string_view dutyCode = soluc.table.text(soluc.asig, dutyCodeScratch);
    // Duties share the subjects cache with class subjects; both ask for ABREV_ITACA alone, so a
    // kept answer serves either.
    const auto& duty = lookUp(t.subjectCache, t.subjects, "COD", dutyCode, {"ABREV_ITACA"});
    if (!duty) {
        tell(report, soluc, texts::kDutyNotFound, causes::dutyNotFound,
             [&](run::EventBuffers& e) { texts::dutyNotFound(e, dutyCode); });
        return std::nullopt;
    }
    line.ocupacion = (*duty)[0];

    std::string teacherCodeScratch;
    const std::string_view teacherCode = soluc.table.text(soluc.prof, teacherCodeScratch);
    const auto& teacher =
        lookUp(t.dutyTeacherCache, t.teachers, "ABREV", teacherCode, {"DNI", "ENSENANZA"});
    // Unlike a class line, a duty line needs its teacher, whose record supplies both docente and
    // ensenanza.
    if (!teacher) {
        tell(report, soluc, texts::kTeacherNotFound,
             teacherCode.empty() ? causes::dutyWithoutTeacher : causes::dutyTeacherNotFound,
             [&](run::EventBuffers& e) { texts::dutyTeacherNotFound(e, teacherCode); });
        return std::nullopt;
    }
    line.docente = (*teacher)[0];
    line.ensenanza = (*teacher)[1];

    if (!lookUpPeriod(soluc, t, line.sesion_orden, line.hora_desde, line.hora_hasta, report,
                      causes::dutyPeriodNotFound))
        return std::nullopt;
    return line;
}

} // namespace pelmira::importing
