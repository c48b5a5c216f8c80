#pragma once

// Why the export steps drop, cut or leave empty, as the summary of the report says it to the
// person who prepares the timetable (see run::ReportCause for the patterns). One cause per
// consequence and reason: the summary counts the events of each and names their values.

#include "run/report.h"

namespace pelmira::exporting::causes {

using run::ReportCause;
using run::ReportCost;

// A section of a single element, read as an empty one; the subject says which and what follows.
inline constexpr ReportCause smallSection{ReportCost::Lost, "La sección {s}"};
inline constexpr ReportCause smallSectionEmpty{ReportCost::Empty, "La sección {s}"};

// ASIGNOMT.
inline constexpr ReportCause subjectCodeRepeated{
    ReportCost::Note, "{n} [contenido repite|contenidos repiten] el código de otro anterior y en "
                      "Horvex [lleva|llevan] su asignatura: {v}"};
inline constexpr ReportCause shortCodeRepeated{
    ReportCost::Lost, "{n} [contenido no llega|contenidos no llegan] a ASIGNOMT porque [su código "
                      "abreviado a 10 caracteres ya era|sus códigos abreviados a 10 caracteres ya "
                      "eran] de otro: {v}"};
inline constexpr ReportCause dutyNameRepeated{
    ReportCost::Lost, "{n} [ocupación no llega|ocupaciones no llegan] a ASIGNOMT porque [su nombre "
                      "ya era|sus nombres ya eran] de un contenido o de otra ocupación: {v}"};

// Keys that more than one element stores.
inline constexpr ReportCause teacherIdRepeated{
    ReportCost::Note, "{n} [docente repite|docentes repiten] en PROFT el DNI de otro anterior, y "
                      "las búsquedas por DNI solo encuentran el primero: {v}"};
inline constexpr ReportCause roomCodeRepeated{
    ReportCost::Note, "{n} [aula repite|aulas repiten] en AULAT el código de otra anterior, y las "
                      "búsquedas por código solo encuentran la primera: {v}"};
inline constexpr ReportCause groupCodeRepeated{
    ReportCost::Note, "{n} [grupo repite|grupos repiten] en GRUPOST el código de otro anterior, y "
                      "las búsquedas por código solo encuentran el primero: {v}"};

// CURSOST and GRUPOST.
inline constexpr ReportCause courseWithoutParent{
    ReportCost::Lost, "{n} [curso no llega|cursos no llegan] a CURSOST porque no [tiene|tienen] "
                      "padre y [su abreviatura no empieza|sus abreviaturas no empiezan] por una "
                      "cifra: {v}"};
inline constexpr ReportCause levelNotFound{
    ReportCost::Empty, "{n} [curso o grupo|cursos y grupos] sin NIVEL: <la enseñanza|las "
                       "enseñanzas> {v} no <está|están> en la sección ensenanzas"};
inline constexpr ReportCause courseOfGroupNotFound{
    ReportCost::Empty, "{n} [grupo|grupos] sin curso (CLAVECURSO) en GRUPOST porque no "
                       "[está|están] en la sección cursos_grupo: {v}"};
inline constexpr ReportCause tutorNotFound{
    ReportCost::Empty, "{n} [grupo|grupos] sin tutor: <el DNI|los DNI> {v} no <está|están> en "
                       "PROFT"};
inline constexpr ReportCause tutorIdTooLong{
    ReportCost::Empty, "{n} [grupo|grupos] sin tutor: <el DNI|los DNI> {v} no <cabe|caben> en los "
                       "14 caracteres de DNI en PROFT"};

// ASIGT: the subjects of every course.
inline constexpr ReportCause subjectNotInNames{
    ReportCost::Lost, "{n} [contenido no da|contenidos no dan] clases a ASIGT porque no "
                      "[está|están] en ASIGNOMT: {v}"};
inline constexpr ReportCause subjectCodeTooLong{
    ReportCost::Lost, "{n} [contenido no da|contenidos no dan] clases a ASIGT: <el código|los "
                      "códigos> {v} no <cabe|caben> en los 10 caracteres de ASIGNOMT"};
inline constexpr ReportCause subjectWithoutGroups{
    ReportCost::Lost, "{n} [contenido no da|contenidos no dan] clases a ASIGT porque ningún grupo "
                      "es de su curso: <el curso|los cursos> {v}"};

// Timetable lines of another template, left out as the user chose.
inline constexpr ReportCause otherTemplateClassLine{
    ReportCost::Note, "{n} [línea de horario|líneas de horario] de <otra plantilla|otras "
                      "plantillas> no se [cuenta|cuentan] (se eligió solo {s}): {v}"};
inline constexpr ReportCause otherTemplateDutyLine{
    ReportCost::Note, "{n} [línea de ocupación|líneas de ocupación] de <otra plantilla|otras "
                      "plantillas> no se [cuenta|cuentan] (se eligió solo {s}): {v}"};

// A timetable line without its row of ASIGT, by why the row is missing.
inline constexpr ReportCause lineContenidosUnread{
    ReportCost::Lost, "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
                      "la sección contenidos no tiene al menos dos elementos"};
inline constexpr ReportCause lineSubjectNotInNames{
    ReportCost::Lost, "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
                      "<el contenido|los contenidos> {v} no <está|están> en "
                      "ASIGNOMT"};
inline constexpr ReportCause lineCourseWithoutGroups{
    ReportCost::Lost, "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
                      "ningún grupo de GRUPOST es <del curso|de los cursos> {v}"};
inline constexpr ReportCause lineCodeTooLong{
    ReportCost::Lost, "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
                      "<el código|los códigos> {v} no <cabe|caben> en los 10 "
                      "caracteres de ASIGT"};
inline constexpr ReportCause lineSubjectNotInCourse{
    ReportCost::Lost, "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
                      "no hay ningún contenido de ese código en ese curso: {v}"};
inline constexpr ReportCause lineGroupNotInGroups{
    ReportCost::Lost, "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
                      "<el grupo|los grupos> {v} no <está|están> en GRUPOST"};
inline constexpr ReportCause lineGroupCodeRepeated{
    ReportCost::Lost, "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
                      "<el código de grupo|los códigos de grupo> {v} <está "
                      "repetido|están repetidos> en la sección grupos, y "
                      "GRUPOST da a todos sus grupos el curso del primero"};
inline constexpr ReportCause lineGroupOfOtherCourse{
    ReportCost::Lost, "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
                      "en GRUPOST <el grupo|los grupos> {v} <es|son> de otro "
                      "curso que el de la línea"};
inline constexpr ReportCause lineWithoutRow{
    ReportCost::Lost, "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
                      "el contenido no dio fila para ese grupo y curso: {v}"};
inline constexpr ReportCause lineGroupOfRowNotInGroups{
    ReportCost::Lost, "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
                      "<el grupo|los grupos> {v} de su fila en ASIGT no "
                      "<está|están> en GRUPOST"};

// Timetable lines that count without a teacher or a room.
inline constexpr ReportCause classTeacherNotFound{
    ReportCost::Empty, "{n} [línea de horario|líneas de horario] sin profesor: <el DNI|los DNI> "
                       "{v} no <está|están> en PROFT"};
inline constexpr ReportCause classTeacherIdTooLong{
    ReportCost::Empty, "{n} [línea de horario|líneas de horario] sin profesor: <el DNI|los DNI> "
                       "{v} no <cabe|caben> en los 14 caracteres de DNI en PROFT"};
inline constexpr ReportCause roomNotFound{
    ReportCost::Empty, "{n} [línea de horario|líneas de horario] sin aula: <el aula|las aulas> {v} "
                       "no <está|están> en AULAT"};
inline constexpr ReportCause roomCodeTooLong{
    ReportCost::Empty, "{n} [línea de horario|líneas de horario] sin aula: <el código|los "
                       "códigos> {v} no <cabe|caben> en los 10 caracteres de AULAT"};
inline constexpr ReportCause dutyTeacherNotFound{
    ReportCost::Empty, "{n} [línea de ocupación|líneas de ocupación] sin profesor: <el DNI|los "
                       "DNI> {v} no <está|están> en PROFT"};
inline constexpr ReportCause dutyTeacherIdTooLong{
    ReportCost::Empty, "{n} [línea de ocupación|líneas de ocupación] sin profesor: <el DNI|los "
                       "DNI> {v} no <cabe|caben> en los 14 caracteres de DNI en PROFT"};
inline constexpr ReportCause dutyNotInNames{
    ReportCost::Empty, "{n} [línea de ocupación|líneas de ocupación] sin ocupación en ASIGT: <la "
                       "ocupación|las ocupaciones> {v} no <está|están> en ASIGNOMT"};
inline constexpr ReportCause dutyNotWritten{
    ReportCost::Empty, "{n} [línea de ocupación|líneas de ocupación] sin ocupación en ASIGT: <la "
                       "ocupación|las ocupaciones> {v} no <llegó|llegaron> a ASIGNOMT por su "
                       "nombre repetido"};
inline constexpr ReportCause dutyCodeTooLong{
    ReportCost::Empty, "{n} [línea de ocupación|líneas de ocupación] sin ocupación en ASIGT: <el "
                       "código|los códigos> {v} no <cabe|caben> en los 10 caracteres de ASIGNOMT"};

// What the template and the answers to the questions leave out.
inline constexpr ReportCause rowUnused{
    ReportCost::Note, "{n} [fila de ASIGT se borra|filas de ASIGT se borran] porque ninguna línea "
                      "de la plantilla {s} [la usa|las usa]: <el contenido|los contenidos> {v}"};
inline constexpr ReportCause groupRemoved{
    ReportCost::Note,
    "{n} [grupo sin clases se quita|grupos sin clases se quitan] de GRUPOST: {v}"};
inline constexpr ReportCause teacherRemoved{
    ReportCost::Note, "{n} [profesor sin clases se quita|profesores sin clases se quitan] de "
                      "PROFT: {v}"};
inline constexpr ReportCause tutorRemoved{
    ReportCost::Empty, "{n} [grupo tiene|grupos tienen] en GRUPOST un tutor que se ha quitado de "
                       "PROFT: {v}"};

} // namespace pelmira::exporting::causes
