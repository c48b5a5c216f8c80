/*
 * Defines one constant ReportCause for each reason the import run drops a line or sends it with a
 * value missing. Each cause pairs a cost, a summary pattern, the side where the fix lies and the
 * wording of that fix. Cost splits the causes in two: Lost means the line never reaches ITACA, and
 * Empty means it arrives with a teacher, room or weekday left blank. In each summary, {n} stands
 * for a count and {v} for the values named, and the bracketed pairs give singular and plural
 * wording. Being constexpr, the causes can be passed by reference to report writes without any
 * setup.
 */
#pragma once

// Why the import run drops a SOLUC record or leaves a value of its line empty, as the summary of
// the report says it (see run::ReportCause for the patterns). Class records become timetable
// lines (horario_grupo), duty records duty lines (horario_ocupacion).

#include "run/report.h"

namespace pelmira::importing::causes {

using run::ReportCause;
using run::ReportCost;

// This is the only cause whose fix lies in ITACA. It names the template as {v} and has no {n},
// since it describes the whole run rather than a count of lines.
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
// Mirrors classNotPlaced for duty lines: a DIA or HORA of 0 means Horvex left the record unplaced,
// so the line is dropped rather than sent with a blank slot.
inline constexpr ReportCause dutyNotPlaced{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de ocupación no llega|líneas de ocupación no llegan] a ITACA "
               "porque Horvex no [la ha colocado|las ha colocado] (DIA u HORA 0)",
    .place = run::FixPlace::Horvex,
    .fix = "Colóquelas en Horvex y vuelva a importar."};
// A class line cannot reach ITACA without a known group, so its cost is Lost; the fix calls for a
// fresh export because such codes come from other data.
inline constexpr ReportCause groupNotFound{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a ITACA: <el "
               "grupo|los grupos> {v} no <está|están> en GRUPOST",
    .place = run::FixPlace::Horvex,
    .fix = "Horvex tiene datos que no vienen de la última exportación de este archivo: vuelva a "
           "exportar, calcule el horario en Horvex y vuelva a importar."};
// Same rule as groupNotFound, but for the subject code looked up in ASIGNOMT.
inline constexpr ReportCause subjectNotFound{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a ITACA: <la "
               "asignatura|las asignaturas> {v} no <está|están> en ASIGNOMT",
    .place = run::FixPlace::Horvex,
    .fix = "Horvex tiene datos que no vienen de la última exportación de este archivo: vuelva a "
           "exportar, calcule el horario en Horvex y vuelva a importar."};
// HORA is matched against the chosen template's periods. Importing with a template other than the
// exported one makes the match fail, hence the fix offers either template.
inline constexpr ReportCause classPeriodNotFound{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a ITACA: <la "
               "sesión|las sesiones> {v} no <está|están> en la plantilla",
    .place = run::FixPlace::Horvex,
    .fix = "Importe con la plantilla con la que exportó, o vuelva a exportar con esta y a calcular "
           "el horario."};
// A duty line's code must be found in ASIGNOMT, the same table that class subjects use.
inline constexpr ReportCause dutyNotFound{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de ocupación no llega|líneas de ocupación no llegan] a ITACA: "
               "<la ocupación|las ocupaciones> {v} no <está|están> en ASIGNOMT",
    .place = run::FixPlace::Horvex,
    .fix = "Horvex tiene datos que no vienen de la última exportación de este archivo: vuelva a "
           "exportar, calcule el horario en Horvex y vuelva a importar."};
// A duty requires a teacher: unlike classTeacherNotFound, whose cost is Empty, an unknown teacher
// here loses the whole line.
inline constexpr ReportCause dutyTeacherNotFound{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de ocupación no llega|líneas de ocupación no llegan] a ITACA: "
               "<el profesor|los profesores> {v} no <está|están> en PROFT",
    .place = run::FixPlace::Horvex,
    .fix = "Horvex tiene datos que no vienen de la última exportación de este archivo: vuelva a "
           "exportar, calcule el horario en Horvex y vuelva a importar."};
// Covers a blank teacher on a duty record, which is also Lost, as opposed to an unknown teacher
// code.
inline constexpr ReportCause dutyWithoutTeacher{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de ocupación no llega|líneas de ocupación no llegan] a ITACA "
               "porque Horvex no [le dio|les dio] profesor",
    .place = run::FixPlace::Horvex,
    .fix = "Asígneles profesor en Horvex y vuelva a importar."};
// The duty counterpart of classPeriodNotFound, with the same two ways to fix it.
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
// The fix is conditional ("Si deben tenerlo") because the line still reaches ITACA and a class
// without a teacher may be intended.
inline constexpr ReportCause classWithoutTeacher{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de horario llega|líneas de horario llegan] a ITACA sin "
               "profesor porque Horvex no [le dio|les dio] profesor",
    .place = run::FixPlace::Horvex,
    .fix = "Si deben tenerlo, asígneselo en Horvex y vuelva a importar."};
// An unknown room only blanks the room, so the line keeps its cost at Empty.
inline constexpr ReportCause roomNotFound{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de horario llega|líneas de horario llegan] a ITACA sin aula: "
               "<el aula|las aulas> {v} no <está|están> en AULAT",
    .place = run::FixPlace::Horvex,
    .fix = "Horvex tiene datos que no vienen de la última exportación de este archivo: vuelva a "
           "exportar, calcule el horario en Horvex y vuelva a importar."};
// Distinct from roomNotFound: here there is no room code at all, and the fix is conditional for
// the same reason as classWithoutTeacher.
inline constexpr ReportCause classWithoutRoom{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de horario llega|líneas de horario llegan] a ITACA sin aula "
               "porque Horvex no [le dio|les dio] aula",
    .place = run::FixPlace::Horvex,
    .fix = "Si deben tenerla, asígnesela en Horvex y vuelva a importar."};
// Worded for any line, class or duty; for example, a DIA of 8 still sends the line but leaves its
// weekday empty.
inline constexpr ReportCause dayOutOfWeek{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea llega|líneas llegan] a ITACA sin día de la semana: <el DIA|los "
               "DIA> {v} no <es|son> de 1 a 7",
    .place = run::FixPlace::Horvex,
    .fix = "Corrija el día de esas clases en Horvex y vuelva a importar."};

} // namespace pelmira::importing::causes
