#pragma once

// All the words of the import's report: the summary's causes (why the import run drops a SOLUC
// record or leaves a value of its line empty; see run::ReportCause for the patterns), the wording
// of each event's details (where, what happened, the value the summary names) and the inputs the
// report's head names as missing. The steps pass the data; every phrase is here. Class records
// become timetable lines (horario_grupo), duty records duty lines (horario_ocupacion).
//
// A large SOLUC may give an event for most records: the details are appended in place to the
// event's buffers, without a text of their own.

#include "run/report.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace pelmira::importing::causes {

using run::ReportCause;
using run::ReportCost;

inline constexpr ReportCause templateWithoutPeriods{
    .cost = ReportCost::Lost,
    .summary = "La plantilla {v} no tiene sesiones de lunes: DIASHORAST queda vacía y "
               "ningún registro de SOLUC llega a ITACA",
    .place = run::FixPlace::Itaca,
    .fix = "Elija la plantilla con la que exportó, o añádale sus sesiones en ITACA, y vuelva a "
           "importar."};

// Lines that do not reach ITACA.
inline constexpr ReportCause classNotPlaced{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a ITACA porque "
               "Horvex no [la ha colocado|las ha colocado] (DIA u HORA 0)",
    .place = run::FixPlace::Horvex,
    .fix = "Colóquelas en Horvex y vuelva a importar."};
inline constexpr ReportCause dutyNotPlaced{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de ocupación no llega|líneas de ocupación no llegan] a ITACA "
               "porque Horvex no [la ha colocado|las ha colocado] (DIA u HORA 0)",
    .place = run::FixPlace::Horvex,
    .fix = "Colóquelas en Horvex y vuelva a importar."};
inline constexpr ReportCause groupNotFound{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a ITACA: <el "
               "grupo|los grupos> {v} no <está|están> en GRUPOST",
    .place = run::FixPlace::Horvex,
    .fix = "Horvex tiene datos que no vienen de la última exportación de este archivo: vuelva a "
           "exportar, calcule el horario en Horvex y vuelva a importar."};
inline constexpr ReportCause subjectNotFound{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a ITACA: <la "
               "asignatura|las asignaturas> {v} no <está|están> en ASIGNOMT",
    .place = run::FixPlace::Horvex,
    .fix = "Horvex tiene datos que no vienen de la última exportación de este archivo: vuelva a "
           "exportar, calcule el horario en Horvex y vuelva a importar."};
inline constexpr ReportCause classPeriodNotFound{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a ITACA: <la "
               "sesión|las sesiones> {v} no <está|están> en la plantilla",
    .place = run::FixPlace::Horvex,
    .fix = "Importe con la plantilla con la que exportó, o vuelva a exportar con esta y a calcular "
           "el horario."};
inline constexpr ReportCause dutyNotFound{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de ocupación no llega|líneas de ocupación no llegan] a ITACA: "
               "<la ocupación|las ocupaciones> {v} no <está|están> en ASIGNOMT",
    .place = run::FixPlace::Horvex,
    .fix = "Horvex tiene datos que no vienen de la última exportación de este archivo: vuelva a "
           "exportar, calcule el horario en Horvex y vuelva a importar."};
inline constexpr ReportCause dutyTeacherNotFound{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de ocupación no llega|líneas de ocupación no llegan] a ITACA: "
               "<el profesor|los profesores> {v} no <está|están> en PROFT",
    .place = run::FixPlace::Horvex,
    .fix = "Horvex tiene datos que no vienen de la última exportación de este archivo: vuelva a "
           "exportar, calcule el horario en Horvex y vuelva a importar."};
inline constexpr ReportCause dutyWithoutTeacher{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de ocupación no llega|líneas de ocupación no llegan] a ITACA "
               "porque Horvex no [le dio|les dio] profesor",
    .place = run::FixPlace::Horvex,
    .fix = "Asígneles profesor en Horvex y vuelva a importar."};
inline constexpr ReportCause dutyPeriodNotFound{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de ocupación no llega|líneas de ocupación no llegan] a ITACA: "
               "<la sesión|las sesiones> {v} no <está|están> en la plantilla",
    .place = run::FixPlace::Horvex,
    .fix = "Importe con la plantilla con la que exportó, o vuelva a exportar con esta y a calcular "
           "el horario."};

// Lines that reach ITACA with a value left empty.
inline constexpr ReportCause classTeacherNotFound{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de horario llega|líneas de horario llegan] a ITACA sin "
               "profesor: <el profesor|los profesores> {v} no <está|están> en PROFT",
    .place = run::FixPlace::Horvex,
    .fix = "Horvex tiene datos que no vienen de la última exportación de este archivo: vuelva a "
           "exportar, calcule el horario en Horvex y vuelva a importar."};
inline constexpr ReportCause classWithoutTeacher{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de horario llega|líneas de horario llegan] a ITACA sin "
               "profesor porque Horvex no [le dio|les dio] profesor",
    .place = run::FixPlace::Horvex,
    .fix = "Si deben tenerlo, asígneselo en Horvex y vuelva a importar."};
inline constexpr ReportCause roomNotFound{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de horario llega|líneas de horario llegan] a ITACA sin aula: "
               "<el aula|las aulas> {v} no <está|están> en AULAT",
    .place = run::FixPlace::Horvex,
    .fix = "Horvex tiene datos que no vienen de la última exportación de este archivo: vuelva a "
           "exportar, calcule el horario en Horvex y vuelva a importar."};
inline constexpr ReportCause classWithoutRoom{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de horario llega|líneas de horario llegan] a ITACA sin aula "
               "porque Horvex no [le dio|les dio] aula",
    .place = run::FixPlace::Horvex,
    .fix = "Si deben tenerla, asígnesela en Horvex y vuelva a importar."};
inline constexpr ReportCause dayOutOfWeek{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea llega|líneas llegan] a ITACA sin día de la semana: <el DIA|los "
               "DIA> {v} no <es|son> de 1 a 7",
    .place = run::FixPlace::Horvex,
    .fix = "Corrija el día de esas clases en Horvex y vuelva a importar."};

} // namespace pelmira::importing::causes

namespace pelmira::importing::texts {

// The import's one step (its title names the whole run in the head; it is not listed among the
// steps completed), and the kinds of event the detail groups its events by.
inline constexpr run::ReportStep kImportStep{
    .code = "Importar", .title = "Horario calculado por Horvex", .listed = false};

inline constexpr run::ReportKind kTemplateWithoutPeriods{"plantilla_sin_sesiones",
                                                         "Plantillas sin sesiones"};
inline constexpr run::ReportKind kNotPlaced{
    "no_colocado", "Registros no colocados (DIA u HORA 0), que se descartan"};
inline constexpr run::ReportKind kDayOutOfWeek{
    "dia_fuera", "Registros con un día fuera de 1 a 7: dia_semana queda vacío"};
inline constexpr run::ReportKind kPeriodNotFound{"sesion_no_encontrada",
                                                 "Sesiones que no están en la plantilla"};
inline constexpr run::ReportKind kGroupNotFound{"grupo_no_encontrado",
                                                "Grupos que no están en GRUPOST"};
inline constexpr run::ReportKind kSubjectNotFound{"contenido_no_encontrado",
                                                  "Contenidos que no están en ASIGNOMT"};
inline constexpr run::ReportKind kTeacherNotFound{"docente_no_encontrado",
                                                  "Docentes que no están en PROFT"};
inline constexpr run::ReportKind kRoomNotFound{"aula_no_encontrada", "Aulas que no están en AULAT"};
inline constexpr run::ReportKind kDutyNotFound{"ocupacion_no_encontrada",
                                               "Ocupaciones que no están en ASIGNOMT"};

// The inputs the report's head names as missing, each path as the user reads it.
inline std::string noItacaFileChosen() {
    return std::string("el archivo XML de ITACA (no se eligió ninguno)");
}
inline std::string missingSolution(std::string workFolder) {
    return "el horario de Horvex, SOLUC.DBF, en la carpeta de trabajo " + std::move(workFolder);
}

// The chosen template (cp1252) has no Monday periods.
inline void templateWithoutPeriods(run::EventBuffers& t, std::string_view templateCode) {
    t.value.shown(templateCode);
    t.location << "plantilla " << t.value;
    t.message << "no tiene sesiones de lunes; DIASHORAST queda vacía y "
                 "ningún registro da línea";
}

// The values of a SOLUC record that the place of its events names (cp1252); a duty record has
// no group nor room to name.
struct RecordValues {
    std::string_view group, subject, teacher, room, day, hour;
};

// The record's number in SOLUC, which ends its place.
inline void recordNumber(run::TextBuffer& out, std::size_t number) {
    (out << " (registro ").number(number) << " de SOLUC)";
}

// The place of a record's events, the record as Horvex shows it: "clase de Horvex: grupo 1A,
// asignatura MAT, profesor P1, aula A1, día 2, hora 3 (registro 12 de SOLUC)".
inline void classRecordPlace(run::TextBuffer& out, std::size_t number, const RecordValues& v) {
    out << "clase de Horvex: grupo ";
    out.shown(v.group) << ", asignatura ";
    out.shown(v.subject) << ", profesor ";
    out.shown(v.teacher) << ", aula ";
    out.shown(v.room) << ", día ";
    out.shown(v.day) << ", hora ";
    out.shown(v.hour);
    recordNumber(out, number);
}
// A duty record names its duty and teacher: "ocupación de Horvex GUARD: profesor P1, día 2,
// hora 3 (registro 12 de SOLUC)".
inline void dutyRecordPlace(run::TextBuffer& out, std::size_t number, const RecordValues& v) {
    out << "ocupación de Horvex ";
    out.shown(v.subject) << ": profesor ";
    out.shown(v.teacher) << ", día ";
    out.shown(v.day) << ", hora ";
    out.shown(v.hour);
    recordNumber(out, number);
}

// What happened to a record: the message, and the value the summary names (a cp1252 code).

// DIA or HORA is 0 (or blank); a class or a duty.
inline void notPlaced(run::EventBuffers& t) {
    t.message << "no llega a ITACA, Horvex no la ha colocado en el horario";
}

// `day`: DIA as a number, in digits.
inline void dayOutOfWeek(run::EventBuffers& t, std::string_view day) {
    t.message << "el DIA " << day << " no es un día de 1 a 7; dia_semana queda vacío";
    t.value.shown(day);
}

// `hour`: HORA as read, not an HORA of DIASHORAST.
inline void periodNotFound(run::EventBuffers& t, std::string_view hour) {
    t.message << "no llega a ITACA, la hora ";
    t.message.shown(hour) << " no es una sesión de la plantilla";
    t.value.shown(hour);
}

// The line is dropped: "no llega a ITACA: grupo 1A no está en GRUPOST"; an empty code, "no llega
// a ITACA, Horvex no le dio grupo".
inline void lineDropped(run::EventBuffers& t, std::string_view what, std::string_view code,
                        std::string_view table) {
    t.value.shown(code);
    if (code.empty()) {
        t.message << "no llega a ITACA, Horvex no le dio " << what;
        return;
    }
    t.message << "no llega a ITACA: " << what << " ";
    t.message.shown(code) << " no está en " << table;
}
inline void groupNotFound(run::EventBuffers& t, std::string_view code) {
    lineDropped(t, "grupo", code, "GRUPOST");
}
inline void subjectNotFound(run::EventBuffers& t, std::string_view code) {
    lineDropped(t, "asignatura", code, "ASIGNOMT");
}
inline void dutyNotFound(run::EventBuffers& t, std::string_view code) {
    lineDropped(t, "ocupación", code, "ASIGNOMT");
}
// A duty's teacher not in PROFT, or none given.
inline void dutyTeacherNotFound(run::EventBuffers& t, std::string_view code) {
    lineDropped(t, "profesor", code, "PROFT");
}

// The line keeps the value empty: "el aula A1 no está en AULAT; llega a ITACA sin aula"; an
// empty code, "Horvex no le dio aula; llega a ITACA sin aula".
inline void valueLeftEmpty(run::EventBuffers& t, std::string_view what, std::string_view code,
                           std::string_view table, std::string_view outcome) {
    t.value.shown(code);
    if (code.empty()) {
        t.message << "Horvex no le dio " << what << "; " << outcome;
        return;
    }
    t.message << "el " << what << " ";
    t.message.shown(code) << " no está en " << table << "; " << outcome;
}
// A class's teacher not in PROFT, or none given.
inline void classTeacherNotFound(run::EventBuffers& t, std::string_view code) {
    valueLeftEmpty(t, "profesor", code, "PROFT", "llega a ITACA sin profesor");
}
// A class's room not in AULAT, or none given.
inline void roomNotFound(run::EventBuffers& t, std::string_view code) {
    valueLeftEmpty(t, "aula", code, "AULAT", "llega a ITACA sin aula");
}

} // namespace pelmira::importing::texts
