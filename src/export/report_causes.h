/*
 * Holds the constant causes that report events point at. Each one has a cost (Lost, Empty, Cut or
 * Note) and a summary whose {n}, {v} and {s} slots take the count, the values and a subject. Most
 * also carry either a fix for the user or a group (Rules or Answers). Some causes come in pairs,
 * and the text builders choose between them by a test on the input, such as a value longer than
 * its field. Causes that stem from one document fault point through .root at a shared ReportRoot,
 * which holds the fix. Event texts keep the address of the cause they name.
 */
#pragma once

// Why the export steps drop, cut or leave empty, as the summary of the report says it to the
// person who prepares the timetable (see run::ReportCause for the patterns). One cause per
// consequence and reason: the summary counts the events of each and names their values.

#include "run/report.h"

namespace pelmira::exporting::causes {

using run::ReportCause;
using run::ReportCost;
using run::ReportGroup;

// Faults in the document that show as events of several causes; the summary gives each one
// line, with what each of its causes costs.
inline constexpr run::ReportRoot roomCodeLong{
    run::FixPlace::Itaca,
    "<El código de aula|Los códigos de aula> {v} <tiene|tienen> más de 10 caracteres, y Horvex "
    "guarda solo 10",
    "Acorte en ITACA cada código de aula a 10 caracteres como mucho, sin repetir ninguno, y "
    "vuelva a exportar."};
// groupCodeRepeated, lineGroupCodeRepeated and groupRemovedRepeated all point here, so one
// repeated group code is told once under this root.
inline constexpr run::ReportRoot groupCodeShared{
    run::FixPlace::Itaca,
    "En ITACA hay más de un grupo con <el código|cada uno de los códigos> {v}, y Horvex solo "
    "reconoce el primero",
    "Dé en ITACA a cada grupo un código distinto y vuelva a exportar."};

// A section of a single element, read as an empty one; the subject says which and what follows.
inline constexpr ReportCause smallSection{
    .cost = ReportCost::Lost, .summary = "La sección {s}", .group = ReportGroup::Rules};
// Same {s} summary as smallSection, which smallSection() fills with the section and its
// consequence. This one is costed Empty, for a section whose loss leaves fields blank instead of
// leaving rows out.
inline constexpr ReportCause smallSectionEmpty{
    .cost = ReportCost::Empty, .summary = "La sección {s}", .group = ReportGroup::Rules};

// ASIGNOMT.
inline constexpr ReportCause subjectCodeRepeated{
    .cost = ReportCost::Note,
    .summary = "{n} [contenido repite|contenidos repiten] el código de otro anterior y en "
               "Horvex [lleva|llevan] su asignatura: {v}",
    .group = ReportGroup::Rules};
// subjectCodeTaken() picks this over subjectCodeRepeated when sameCode is false. The full codes
// differ, but their 10-character cuts clash, as two 12-character codes that share their first 10.
inline constexpr ReportCause shortCodeRepeated{
    .cost = ReportCost::Lost,
    .summary = "{n} [contenido no llega|contenidos no llegan] a ASIGNOMT porque [su código "
               "abreviado a 10 caracteres ya era|sus códigos abreviados a 10 caracteres ya "
               "eran] de otro: {v}",
    .fix = "Haga en ITACA que sus códigos se distingan en los 10 primeros caracteres y vuelva a "
           "exportar."};
// Used by dutyNotWritten(). The duty gets no ASIGNOMT row, and its timetable lines later report
// dutyNotWritten.
inline constexpr ReportCause dutyNameRepeated{
    .cost = ReportCost::Lost,
    .summary = "{n} [ocupación no llega|ocupaciones no llegan] a ASIGNOMT porque [su nombre "
               "ya era|sus nombres ya eran] de un contenido o de otra ocupación: {v}",
    .fix = "Dé en ITACA a cada ocupación un nombre distinto de los de las asignaturas y las demás "
           "ocupaciones."};

// Keys that more than one element stores.
inline constexpr ReportCause teacherIdRepeated{
    .cost = ReportCost::Note,
    .summary = "{n} [docente repite|docentes repiten] en PROFT el DNI de otro anterior, y "
               "las búsquedas por DNI solo encuentran el primero: {v}",
    .fix = "Corrija en ITACA el DNI repetido de esos docentes."};
// Costed Note with its own fix: the code is repeated in the document itself, unlike
// roomCodeCutRepeated, whose clash comes only from cutting to 10.
inline constexpr ReportCause roomCodeRepeated{
    .cost = ReportCost::Note,
    .summary = "{n} [aula repite|aulas repiten] en AULAT el código de otra anterior, y las "
               "búsquedas por código solo encuentran la primera: {v}",
    .fix = "Dé en ITACA a cada aula un código distinto."};
// It has no fix of its own; the fix text sits on groupCodeShared, its root.
inline constexpr ReportCause groupCodeRepeated{
    .cost = ReportCost::Note,
    .summary = "{n} [grupo repite|grupos repiten] en GRUPOST el código de otro anterior, y las "
               "búsquedas por código solo encuentran el primero: {v}",
    .root = &groupCodeShared,
    .namesRoot = true};

// CURSOST and GRUPOST.
inline constexpr ReportCause courseWithoutParent{
    .cost = ReportCost::Lost,
    .summary = "{n} [curso no llega|cursos no llegan] a CURSOST porque no [tiene|tienen] "
               "padre y [su abreviatura no empieza|sus abreviaturas no empiezan] por una "
               "cifra: {v}",
    .group = ReportGroup::Rules};
// The course or group is still written with NIVEL empty. levelNotFound() passes the programme as
// the value.
inline constexpr ReportCause levelNotFound{
    .cost = ReportCost::Empty,
    .summary = "{n} [curso o grupo|cursos y grupos] sin NIVEL: <la enseñanza|las "
               "enseñanzas> {v} no <está|están> en la sección ensenanzas",
    .fix = "Añada esas enseñanzas en ITACA, o corrija la enseñanza de esos cursos y grupos."};
// Courses of this kind are written with CLAVECURSO empty, so a contenido of their course may then
// find no group.
inline constexpr ReportCause courseOfGroupNotFound{
    .cost = ReportCost::Empty,
    .summary = "{n} [grupo|grupos] sin curso (CLAVECURSO) en GRUPOST porque no "
               "[está|están] en la sección cursos_grupo: {v}",
    .fix = "Asigne en ITACA cada uno de esos grupos a su curso."};
// tutorNotFound() picks this one when the DNI fits in 14 characters, as a 9-character DNI that
// PROFT lacks.
inline constexpr ReportCause tutorNotFound{
    .cost = ReportCost::Empty,
    .summary = "{n} [grupo|grupos] sin tutor: <el DNI|los DNI> {v} no <está|están> en "
               "PROFT",
    .fix = "Corrija en ITACA el tutor de esos grupos, o dé de alta al docente."};
// Chosen when the tutor's DNI is longer than kDniWidth (14), as a DNI of 15 characters.
inline constexpr ReportCause tutorIdTooLong{
    .cost = ReportCost::Empty,
    .summary = "{n} [grupo|grupos] sin tutor: <el DNI|los DNI> {v} no <cabe|caben> en los "
               "14 caracteres de DNI en PROFT",
    .fix = "Corrija en ITACA el DNI de esos tutores."};

// ASIGT: the subjects of every course.
inline constexpr ReportCause subjectNotInNames{
    .cost = ReportCost::Lost,
    .summary = "{n} [contenido no da|contenidos no dan] clases a ASIGT porque no "
               "[está|están] en ASIGNOMT: {v}",
    .fix = "Vea los avisos sobre los códigos y nombres de los contenidos."};
// subjectNotInNames() picks this over subjectNotInNames when the code is longer than kCodeWidth
// (10), as an 11-character code.
inline constexpr ReportCause subjectCodeTooLong{
    .cost = ReportCost::Lost,
    .summary = "{n} [contenido no da|contenidos no dan] clases a ASIGT: <el código|los "
               "códigos> {v} no <cabe|caben> en los 10 caracteres de ASIGNOMT",
    .fix = "Acorte en ITACA esos códigos a 10 caracteres como mucho."};
// The value is the course, not the contenido, because every contenido of that course fails the
// same way.
inline constexpr ReportCause subjectWithoutGroups{
    .cost = ReportCost::Lost,
    .summary = "{n} [contenido no da|contenidos no dan] clases a ASIGT porque ningún grupo "
               "es de su curso: <el curso|los cursos> {v}",
    .group = ReportGroup::Rules};

// Timetable lines of another template, left out as the user chose.
inline constexpr ReportCause otherTemplateClassLine{
    .cost = ReportCost::Note,
    .summary = "{n} [línea de horario|líneas de horario] de <otra plantilla|otras "
               "plantillas> no se [cuenta|cuentan] (se eligió solo {s}): {v}",
    .group = ReportGroup::Answers};
// This is the duty-line twin of otherTemplateClassLine. otherTemplateDuty() puts the chosen
// template in {s} and the line's own template in {v}.
inline constexpr ReportCause otherTemplateDutyLine{
    .cost = ReportCost::Note,
    .summary = "{n} [línea de ocupación|líneas de ocupación] de <otra plantilla|otras "
               "plantillas> no se [cuenta|cuentan] (se eligió solo {s}): {v}",
    .group = ReportGroup::Answers};

// A timetable line without its row of ASIGT, by why the row is missing.
inline constexpr ReportCause lineContenidosUnread{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "la sección contenidos no tiene al menos dos elementos",
    .group = ReportGroup::Rules};
// The line-level echo of subjectNotInNames, carried by the NoRowsWhy from
// linesOfSubjectNotInNames(), so each class line of that contenido is counted here.
inline constexpr ReportCause lineSubjectNotInNames{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "<el contenido|los contenidos> {v} no <está|están> en "
               "ASIGNOMT",
    .fix = "Vea los avisos sobre los códigos y nombres de los contenidos."};
// Carried by linesOfCourseWithoutGroups(), the line-level echo of subjectWithoutGroups.
inline constexpr ReportCause lineCourseWithoutGroups{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "ningún grupo de GRUPOST es <del curso|de los cursos> {v}",
    .fix = "Compruebe en ITACA los grupos de esos cursos."};
// Carried by codeTooLong() for a code over 10 characters.
inline constexpr ReportCause lineCodeTooLong{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "<el código|los códigos> {v} no <cabe|caben> en los 10 "
               "caracteres de ASIGT",
    .fix = "Acorte en ITACA esos códigos a 10 caracteres como mucho."};
// Carried by subjectNotInCourse(); the value reads "X del curso Y", so the same code in two
// courses counts twice.
inline constexpr ReportCause lineSubjectNotInCourse{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "no hay ningún contenido de ese código en ese curso: {v}",
    .fix = "Compruebe en ITACA el contenido y el curso de esas clases."};
// Carried by groupNotInGroups() for a line whose group GRUPOST lacks.
inline constexpr ReportCause lineGroupNotInGroups{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "<el grupo|los grupos> {v} no <está|están> en GRUPOST",
    .fix = "Compruebe en ITACA el grupo de esas clases."};
// groupOfOtherCourse() picks this when the group's code is borne by more than one group. GRUPOST
// then gives those groups the first one's course, so the lines of the others mismatch; the
// consequence counts those lost classes under the root.
inline constexpr ReportCause lineGroupCodeRepeated{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: <el código "
               "de grupo|los códigos de grupo> {v} <está repetido|están repetidos> en la sección "
               "grupos, y GRUPOST da a todos sus grupos el curso del primero",
    .root = &groupCodeShared,
    .consequence = "{n} [clase de los otros grupos no llega|clases de los otros grupos no llegan] "
                   "a Horvex",
    .namesRoot = true};
// A group whose code another group had already: it has no classes of its own, and pruning
// removes it under the name it was given ("1ESOA1").
inline constexpr ReportCause groupRemovedRepeated{
    .cost = ReportCost::Note,
    .summary = "{n} [grupo con el código de otro se quita|grupos con el código de otro se quitan] "
               "por no tener clases: {v}",
    .root = &groupCodeShared,
    .consequence = "{n} [grupo repetido se quita|grupos repetidos se quitan] de Horvex por no "
                   "tener clases (allí se [llamaba|llamaban] {v})"};
// This is the plain case of groupOfOtherCourse(), when no other group shares the code.
inline constexpr ReportCause lineGroupOfOtherCourse{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "en GRUPOST <el grupo|los grupos> {v} <es|son> de otro "
               "curso que el de la línea",
    .fix = "Compruebe en ITACA el curso de esos grupos y de sus clases."};
// Carried by rowNotMade(); the value is "contenido X en el grupo Y".
inline constexpr ReportCause lineWithoutRow{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "el contenido no dio fila para ese grupo y curso: {v}",
    .fix = "Compruebe en ITACA el contenido, el curso y el grupo de esas clases."};
// Matches the event that groupOfRowNotInGroups() words: a further teacher's class is lost because
// its base row's group is not in GRUPOST.
inline constexpr ReportCause lineGroupOfRowNotInGroups{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "<el grupo|los grupos> {v} de su fila en ASIGT no "
               "<está|están> en GRUPOST",
    .fix = "Compruebe en ITACA esos grupos."};

// Timetable lines that count without a teacher or a room.
inline constexpr ReportCause classTeacherNotFound{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de horario|líneas de horario] sin profesor: <el DNI|los DNI> "
               "{v} no <está|están> en PROFT",
    .fix = "Dé de alta a esos docentes en ITACA o corrija el docente de sus clases."};
// Chosen over classTeacherNotFound for a DNI over 14 characters. The class is kept without a
// teacher, hence the Empty cost.
inline constexpr ReportCause classTeacherIdTooLong{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de horario|líneas de horario] sin profesor: <el DNI|los DNI> "
               "{v} no <cabe|caben> en los 14 caracteres de DNI en PROFT",
    .fix = "Corrija en ITACA el DNI de esos docentes."};
// The class is kept without a room.
inline constexpr ReportCause roomNotFound{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de horario|líneas de horario] sin aula: <el aula|las aulas> {v} "
               "no <está|están> en AULAT",
    .fix = "Dé de alta esas aulas en ITACA o corrija el aula de sus clases."};
// A class line's room code over 10 characters. Its root roomCodeLong gathers it with roomCodeCut
// and roomCodeCutRepeated, and its consequence counts the classes left without a room.
inline constexpr ReportCause roomCodeTooLong{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de horario|líneas de horario] sin aula: <el código|los códigos> {v} no "
               "<cabe|caben> en los 10 caracteres de AULAT",
    .root = &roomCodeLong,
    .consequence = "{n} [clase llega|clases llegan] a Horvex sin aula",
    .namesRoot = true};
// The room code cut to 10 characters in AULAT, and a room whose cut code is another's.
inline constexpr ReportCause roomCodeCut{
    .cost = ReportCost::Cut,
    .summary = "{n} [código de aula recortado|códigos de aula recortados] a 10 caracteres: {v}",
    .root = &roomCodeLong,
    .namesRoot = true};
// Costed Lost, unlike roomCodeCut. Two codes over 10 characters clash after cutting, as
// LABFISICA01 and LABFISICA02, which both become LABFISICA0.
inline constexpr ReportCause roomCodeCutRepeated{
    .cost = ReportCost::Lost,
    .summary = "{n} [aula queda|aulas quedan] con el código recortado de otra: {v}",
    .root = &roomCodeLong,
    .consequence = "{n} [aula queda|aulas quedan] con el mismo código que otra, y Horvex no "
                   "[la distingue|las distingue]",
    .namesRoot = true};
// dutyTeacherNotFound() picks this when dni.size() is at most kDniWidth, a length counted in
// cp1252 bytes.
inline constexpr ReportCause dutyTeacherNotFound{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de ocupación|líneas de ocupación] sin profesor: <el DNI|los "
               "DNI> {v} no <está|están> en PROFT",
    .fix = "Dé de alta a esos docentes en ITACA o corrija el docente de sus ocupaciones."};
// Chosen for a DNI over 14 characters; the duty still reaches its row without a teacher.
inline constexpr ReportCause dutyTeacherIdTooLong{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de ocupación|líneas de ocupación] sin profesor: <el DNI|los "
               "DNI> {v} no <cabe|caben> en los 14 caracteres de DNI en PROFT",
    .fix = "Corrija en ITACA el DNI de esos docentes."};
// This is the default in dutyNotInNames(). A reason from dutyNotWritten in the memo replaces it
// first; otherwise a code over 10 characters replaces it with dutyCodeTooLong.
inline constexpr ReportCause dutyNotInNames{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de ocupación|líneas de ocupación] sin ocupación en ASIGT: <la "
               "ocupación|las ocupaciones> {v} no <está|están> en ASIGNOMT",
    .fix = "Compruebe en ITACA esas ocupaciones."};
// Shares its fix with dutyNameRepeated, the event that kept the name out of ASIGNOMT.
inline constexpr ReportCause dutyNotWritten{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de ocupación|líneas de ocupación] sin ocupación en ASIGT: <la "
               "ocupación|las ocupaciones> {v} no <llegó|llegaron> a ASIGNOMT por su "
               "nombre repetido",
    .fix = "Dé en ITACA a cada ocupación un nombre distinto de los de las asignaturas y las demás "
           "ocupaciones."};
// Tested only when no not-written reason was given, so a long code whose name was also repeated
// counts as dutyNotWritten.
inline constexpr ReportCause dutyCodeTooLong{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de ocupación|líneas de ocupación] sin ocupación en ASIGT: <el "
               "código|los códigos> {v} no <cabe|caben> en los 10 caracteres de ASIGNOMT",
    .fix = "Acorte en ITACA esos códigos a 10 caracteres como mucho."};

// What the template and the answers to the questions leave out.
inline constexpr ReportCause rowUnused{
    .cost = ReportCost::Note,
    .summary = "{n} [fila de ASIGT se borra|filas de ASIGT se borran] porque ninguna línea "
               "de la plantilla {s} [la usa|las usa]: <el contenido|los contenidos> {v}",
    .group = ReportGroup::Answers};
// The pruning step gives this to each group with no ASIGT row under CGRUP. A group whose CLAVE is
// among the repeated group codes gets groupRemovedRepeated instead.
inline constexpr ReportCause groupRemoved{
    .cost = ReportCost::Note,
    .summary = "{n} [grupo sin clases se quita|grupos sin clases se quitan] de GRUPOST: {v}",
    .group = ReportGroup::Answers};
// The pruning step gives this to each teacher with no ASIGT row under CPROF. These teachers go
// whenever pruning runs past the question, even when no question was asked.
inline constexpr ReportCause teacherRemoved{
    .cost = ReportCost::Note,
    .summary = "{n} [profesor sin clases se quita|profesores sin clases se quitan] de "
               "PROFT: {v}",
    .group = ReportGroup::Answers};
// Costed Empty: the group stays, but its TUTOR names a teacher just removed. Emitted only while
// the report is on.
inline constexpr ReportCause tutorRemoved{
    .cost = ReportCost::Empty,
    .summary = "{n} [grupo tiene|grupos tienen] en GRUPOST un tutor que se ha quitado de "
               "PROFT: {v}",
    .group = ReportGroup::Answers};

} // namespace pelmira::exporting::causes
