#pragma once

// Every word of the export's report, so that a rewording or a translation touches this file
// alone: its steps and kinds of event as the detail heads them, the causes the summary gives (why
// the steps drop, cut or leave empty, said to the person who prepares the timetable; see
// run::ReportCause for the patterns), and the texts of each event (where it happened, as ITACA
// shows it, and what became of it). The steps pass data; the wording is made here. The words
// both runs share (the head, the summary's headings, an element's position) are in
// run/report_words.cpp.

#include "horvex/schemas.h"
#include "itaca/document.h"
#include "run/report.h"
#include "text/text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmira::exporting::causes {

using run::ReportCause;
using run::ReportCost;
using run::ReportGroup;

// The sentences below name the widths of a code (10 characters) and of a DNI (14), as the work
// tables hold them; a change of width must reword them.
static_assert(horvex::schemas::kCodeWidth == 10 && horvex::schemas::kDniWidth == 14,
              "the causes name a code's width as 10 and a DNI's as 14");

// Faults in the document that show as events of several causes; the summary gives each one
// line, with what each of its causes costs.
inline constexpr run::ReportRoot roomCodeLong{
    run::FixPlace::Itaca,
    "<El código de aula|Los códigos de aula> {v} <tiene|tienen> más de 10 caracteres, y Horvex "
    "guarda solo 10",
    "Acorte en ITACA cada código de aula a 10 caracteres como mucho, sin repetir ninguno, y "
    "vuelva a exportar."};
inline constexpr run::ReportRoot groupCodeShared{
    run::FixPlace::Itaca,
    "En ITACA hay más de un grupo con <el código|cada uno de los códigos> {v}, y Horvex solo "
    "reconoce el primero",
    "Dé en ITACA a cada grupo un código distinto y vuelva a exportar."};

// A section of a single element, read as an empty one; the subject says which and what follows.
inline constexpr ReportCause smallSection{
    .cost = ReportCost::Lost, .summary = "La sección {s}", .group = ReportGroup::Rules};
inline constexpr ReportCause smallSectionEmpty{
    .cost = ReportCost::Empty, .summary = "La sección {s}", .group = ReportGroup::Rules};

// ASIGNOMT.
inline constexpr ReportCause subjectCodeRepeated{
    .cost = ReportCost::Note,
    .summary = "{n} [contenido repite|contenidos repiten] el código de otro anterior y en "
               "Horvex [lleva|llevan] su asignatura: {v}",
    .group = ReportGroup::Rules};
inline constexpr ReportCause shortCodeRepeated{
    .cost = ReportCost::Lost,
    .summary = "{n} [contenido no llega|contenidos no llegan] a ASIGNOMT porque [su código "
               "abreviado a 10 caracteres ya era|sus códigos abreviados a 10 caracteres ya "
               "eran] de otro: {v}",
    .fix = "Haga en ITACA que sus códigos se distingan en los 10 primeros caracteres y vuelva a "
           "exportar."};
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
inline constexpr ReportCause roomCodeRepeated{
    .cost = ReportCost::Note,
    .summary = "{n} [aula repite|aulas repiten] en AULAT el código de otra anterior, y las "
               "búsquedas por código solo encuentran la primera: {v}",
    .fix = "Dé en ITACA a cada aula un código distinto."};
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
inline constexpr ReportCause levelNotFound{
    .cost = ReportCost::Empty,
    .summary = "{n} [curso o grupo|cursos y grupos] sin NIVEL: <la enseñanza|las "
               "enseñanzas> {v} no <está|están> en la sección ensenanzas",
    .fix = "Añada esas enseñanzas en ITACA, o corrija la enseñanza de esos cursos y grupos."};
inline constexpr ReportCause courseOfGroupNotFound{
    .cost = ReportCost::Empty,
    .summary = "{n} [grupo|grupos] sin curso (CLAVECURSO) en GRUPOST porque no "
               "[está|están] en la sección cursos_grupo: {v}",
    .fix = "Asigne en ITACA cada uno de esos grupos a su curso."};
inline constexpr ReportCause tutorNotFound{
    .cost = ReportCost::Empty,
    .summary = "{n} [grupo|grupos] sin tutor: <el DNI|los DNI> {v} no <está|están> en "
               "PROFT",
    .fix = "Corrija en ITACA el tutor de esos grupos, o dé de alta al docente."};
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
inline constexpr ReportCause subjectCodeTooLong{
    .cost = ReportCost::Lost,
    .summary = "{n} [contenido no da|contenidos no dan] clases a ASIGT: <el código|los "
               "códigos> {v} no <cabe|caben> en los 10 caracteres de ASIGNOMT",
    .fix = "Acorte en ITACA esos códigos a 10 caracteres como mucho."};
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
inline constexpr ReportCause lineSubjectNotInNames{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "<el contenido|los contenidos> {v} no <está|están> en "
               "ASIGNOMT",
    .fix = "Vea los avisos sobre los códigos y nombres de los contenidos."};
inline constexpr ReportCause lineCourseWithoutGroups{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "ningún grupo de GRUPOST es <del curso|de los cursos> {v}",
    .fix = "Compruebe en ITACA los grupos de esos cursos."};
inline constexpr ReportCause lineCodeTooLong{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "<el código|los códigos> {v} no <cabe|caben> en los 10 "
               "caracteres de ASIGT",
    .fix = "Acorte en ITACA esos códigos a 10 caracteres como mucho."};
inline constexpr ReportCause lineSubjectNotInCourse{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "no hay ningún contenido de ese código en ese curso: {v}",
    .fix = "Compruebe en ITACA el contenido y el curso de esas clases."};
inline constexpr ReportCause lineGroupNotInGroups{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "<el grupo|los grupos> {v} no <está|están> en GRUPOST",
    .fix = "Compruebe en ITACA el grupo de esas clases."};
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
inline constexpr ReportCause lineGroupOfOtherCourse{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "en GRUPOST <el grupo|los grupos> {v} <es|son> de otro "
               "curso que el de la línea",
    .fix = "Compruebe en ITACA el curso de esos grupos y de sus clases."};
inline constexpr ReportCause lineWithoutRow{
    .cost = ReportCost::Lost,
    .summary = "{n} [línea de horario no llega|líneas de horario no llegan] a Horvex: "
               "el contenido no dio fila para ese grupo y curso: {v}",
    .fix = "Compruebe en ITACA el contenido, el curso y el grupo de esas clases."};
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
inline constexpr ReportCause classTeacherIdTooLong{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de horario|líneas de horario] sin profesor: <el DNI|los DNI> "
               "{v} no <cabe|caben> en los 14 caracteres de DNI en PROFT",
    .fix = "Corrija en ITACA el DNI de esos docentes."};
inline constexpr ReportCause roomNotFound{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de horario|líneas de horario] sin aula: <el aula|las aulas> {v} "
               "no <está|están> en AULAT",
    .fix = "Dé de alta esas aulas en ITACA o corrija el aula de sus clases."};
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
inline constexpr ReportCause roomCodeCutRepeated{
    .cost = ReportCost::Lost,
    .summary = "{n} [aula queda|aulas quedan] con el código recortado de otra: {v}",
    .root = &roomCodeLong,
    .consequence = "{n} [aula queda|aulas quedan] con el mismo código que otra, y Horvex no "
                   "[la distingue|las distingue]",
    .namesRoot = true};
inline constexpr ReportCause dutyTeacherNotFound{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de ocupación|líneas de ocupación] sin profesor: <el DNI|los "
               "DNI> {v} no <está|están> en PROFT",
    .fix = "Dé de alta a esos docentes en ITACA o corrija el docente de sus ocupaciones."};
inline constexpr ReportCause dutyTeacherIdTooLong{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de ocupación|líneas de ocupación] sin profesor: <el DNI|los "
               "DNI> {v} no <cabe|caben> en los 14 caracteres de DNI en PROFT",
    .fix = "Corrija en ITACA el DNI de esos docentes."};
inline constexpr ReportCause dutyNotInNames{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de ocupación|líneas de ocupación] sin ocupación en ASIGT: <la "
               "ocupación|las ocupaciones> {v} no <está|están> en ASIGNOMT",
    .fix = "Compruebe en ITACA esas ocupaciones."};
inline constexpr ReportCause dutyNotWritten{
    .cost = ReportCost::Empty,
    .summary = "{n} [línea de ocupación|líneas de ocupación] sin ocupación en ASIGT: <la "
               "ocupación|las ocupaciones> {v} no <llegó|llegaron> a ASIGNOMT por su "
               "nombre repetido",
    .fix = "Dé en ITACA a cada ocupación un nombre distinto de los de las asignaturas y las demás "
           "ocupaciones."};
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
inline constexpr ReportCause groupRemoved{
    .cost = ReportCost::Note,
    .summary = "{n} [grupo sin clases se quita|grupos sin clases se quitan] de GRUPOST: {v}",
    .group = ReportGroup::Answers};
inline constexpr ReportCause teacherRemoved{
    .cost = ReportCost::Note,
    .summary = "{n} [profesor sin clases se quita|profesores sin clases se quitan] de "
               "PROFT: {v}",
    .group = ReportGroup::Answers};
inline constexpr ReportCause tutorRemoved{
    .cost = ReportCost::Empty,
    .summary = "{n} [grupo tiene|grupos tienen] en GRUPOST un tutor que se ha quitado de "
               "PROFT: {v}",
    .group = ReportGroup::Answers};

// Values cut to their field. A code cut to its field may stop matching, and the user can shorten
// it; a name or a description cut to its field only reads shorter in Horvex.
inline constexpr ReportCause codeCut{.cost = ReportCost::Cut,
                                     .summary =
                                         "{n} [código recortado|códigos recortados] a los {s}: {v}",
                                     .fix = "Si Horvex debe distinguirlos, acórtelos en ITACA."};
inline constexpr ReportCause textCut{.cost = ReportCost::Cut,
                                     .summary =
                                         "{n} [texto recortado|textos recortados] a los {s}: {v}",
                                     .group = ReportGroup::Rules};

} // namespace pelmira::exporting::causes

namespace pelmira::exporting {

// Why a subject of a course gave no row of ASIGT, and how the summary tells the timetable lines
// of that subject that find no row.
struct NoRowsWhy {
    std::string why;
    const run::ReportCause* lineCause;
    std::string value;
};

} // namespace pelmira::exporting

namespace pelmira::exporting::texts {

// ---- The steps, and the kinds of event the detail groups them by ------------------------------

inline constexpr run::ReportStep kSubjectNamesStep{
    "BuildSubjectNames", "Asignaturas", {"ASIGNOMT", {}}};
inline constexpr run::ReportStep kDutyNamesStep{"AddDutyNames", "Ocupaciones", {"ASIGNOMT", {}}};
inline constexpr run::ReportStep kTeachersStep{"BuildTeachers", "Profesores", {"PROFT", {}}};
inline constexpr run::ReportStep kRoomsStep{"BuildRooms", "Aulas", {"AULAT", {}}};
inline constexpr run::ReportStep kCoursesAndGroupsStep{
    "BuildCoursesAndGroups", "Cursos y grupos", {"CURSOST", "GRUPOST"}};
inline constexpr run::ReportStep kAssignmentsStep{
    "BuildAssignments", "Asignaturas de cada grupo", {"ASIGT", {}}};
inline constexpr run::ReportStep kGroupTimetablesStep{
    "ApplyGroupTimetables", "Horarios de grupo", {"ASIGT", {}}};
inline constexpr run::ReportStep kDutyTimetablesStep{
    "ApplyDutyTimetables", "Horarios de ocupaciones", {"ASIGT", {}}};
inline constexpr run::ReportStep kPruningStep{
    "PruneUnusedGroupsAndTeachers", "Grupos y profesores sin clases", {"GRUPOST", "PROFT"}};
// Saving the tables: not named as a step (the head says what an error there leaves).
inline constexpr run::ReportStep kSaveStep{
    .code = "GuardarTablas", .title = {}, .savesTables = true, .listed = false};

inline constexpr run::ReportKind kSmallSection{
    "seccion_insuficiente", "Secciones con menos de dos elementos, que no se leen"};
inline constexpr run::ReportKind kCodeRepeated{
    "codigo_repetido", "Contenidos con un código ya usado, que no se escriben"};
inline constexpr run::ReportKind kShortCodeRepeated{
    "codigo_abreviado_repetido", "Contenidos cuyo código abreviado ya se usó, que no se escriben"};
inline constexpr run::ReportKind kNameRepeated{
    "nombre_repetido", "Ocupaciones con un nombre ya usado, que no se escriben"};
inline constexpr run::ReportKind kCut{"recorte", "Textos recortados al ancho de su campo"};
inline constexpr run::ReportKind kKeyRepeated{
    "clave_repetida", "Claves repetidas: las búsquedas encuentran siempre la primera"};
inline constexpr run::ReportKind kCourseWithoutParent{
    "curso_sin_padre", "Cursos sin padre cuya abreviatura no empieza por una cifra"};
inline constexpr run::ReportKind kLevelNotFound{
    "nivel_no_encontrado", "Enseñanzas que no están en ensenanzas: NIVEL queda vacío"};
inline constexpr run::ReportKind kCourseOfGroupNotFound{
    "curso_grupo_no_encontrado", "Grupos que no están en cursos_grupo: CLAVECURSO queda vacío"};
inline constexpr run::ReportKind kTutorNotFound{"tutor_no_encontrado",
                                                "Tutores que no están en PROFT: TUTOR queda vacío"};
inline constexpr run::ReportKind kSubjectNotInNames{
    "contenido_sin_asignomt", "Contenidos que no están en ASIGNOMT: no dan filas en ASIGT"};
inline constexpr run::ReportKind kSubjectWithoutGroups{
    "contenido_sin_grupos", "Contenidos de un curso sin grupos: no dan filas en ASIGT"};
inline constexpr run::ReportKind kOtherTemplate{"otra_plantilla",
                                                "Líneas de otra plantilla, que no se cuentan"};
inline constexpr run::ReportKind kWithoutRow{"sin_fila_base",
                                             "Líneas sin fila en ASIGT, que se descartan"};
inline constexpr run::ReportKind kTeacherNotFound{"docente_no_encontrado",
                                                  "Docentes que no están en PROFT"};
inline constexpr run::ReportKind kRoomNotFound{"aula_no_encontrada", "Aulas que no están en AULAT"};
inline constexpr run::ReportKind kGroupNotFound{"grupo_no_encontrado",
                                                "Grupos que no están en GRUPOST"};
inline constexpr run::ReportKind kDutyNotFound{"ocupacion_no_encontrada",
                                               "Ocupaciones que no están en ASIGNOMT"};
inline constexpr run::ReportKind kRowRemoved{
    "fila_borrada", "Filas de ASIGT que no usa ninguna línea de la plantilla, borradas"};
inline constexpr run::ReportKind kGroupRemoved{"grupo_quitado",
                                               "Grupos sin clases, quitados de GRUPOST"};
inline constexpr run::ReportKind kTeacherRemoved{"docente_quitado",
                                                 "Profesores sin clases, quitados de PROFT"};
inline constexpr run::ReportKind kTutorRemoved{"tutor_quitado",
                                               "Tutores quitados de PROFT que siguen en GRUPOST"};

// The centre document's elements as the report names them ("aula A01 (posición 3)"), and the
// keys of theirs that a table may hold twice.
inline constexpr const char* kSubject = "contenido";
inline constexpr const char* kDuty = "ocupación";
inline constexpr const char* kTeacher = "docente";
inline constexpr const char* kRoom = "aula";
inline constexpr const char* kCourse = "curso";
inline constexpr const char* kGroup = "grupo";
inline constexpr const char* kIdKey = "DNI";
inline constexpr const char* kCodeKey = "código";

// ---- A section of exactly one element, read like an empty one ---------------------------------

struct SmallSection {
    const char* section;
    const char* consequence; // what follows from reading it as empty
};
inline constexpr SmallSection kOneSubject{"contenidos",
                                          "no se escribe ninguna fila de contenido en ASIGNOMT"};
inline constexpr SmallSection kOneDuty{"ocupaciones",
                                       "no se escribe ninguna fila de ocupación en ASIGNOMT"};
inline constexpr SmallSection kOneTeacher{"docentes", "PROFT queda sin filas"};
inline constexpr SmallSection kOneRoom{"aulas", "AULAT queda sin filas"};
inline constexpr SmallSection kOneCourse{"cursos", "CURSOST queda sin filas"};
inline constexpr SmallSection kOneProgramme{"ensenanzas",
                                            "NIVEL queda vacío en todos los cursos y grupos"};
inline constexpr SmallSection kOneGroup{"grupos", "GRUPOST queda sin filas"};
inline constexpr SmallSection kOneCourseOfGroup{"cursos_grupo",
                                                "CLAVECURSO queda vacío en todos los grupos"};
inline constexpr SmallSection kOneSubjectForRows{"contenidos", "ASIGT queda sin filas"};
inline constexpr SmallSection kOneClassLine{
    "horarios_grupo", "no se cuenta ninguna línea y se borran todas las filas de clase de ASIGT"};

// "contenidos", "tiene un solo elemento; no se escribe ninguna fila de contenido en ASIGNOMT".
inline run::EventText smallSection(const SmallSection& small, const run::ReportCause& cause) {
    std::string message = std::string("tiene un solo elemento; ") + small.consequence;
    std::string subject = std::string(small.section) + " " + message;
    return run::EventText{small.section, std::move(message), &cause, {}, std::move(subject)};
}

// ---- A value cut to its field -----------------------------------------------------------------

// "DNI 123456789012345 recortado a 14 caracteres"; the summary's subject "14 caracteres de DNI en
// PROFT". `value` cp1252.
inline run::EventText valueCut(std::string_view field, std::string_view value, int width,
                               std::string location, std::string_view table,
                               const run::ReportCause& cause) {
    const std::string fieldName(field);
    return run::EventText{
        std::move(location),
        fieldName + " " + text::toUtf8(value) + " recortado a " + std::to_string(width) +
            " caracteres",
        &cause,
        text::toUtf8(value),
        std::to_string(width) + " caracteres de " + fieldName + " en " + std::string(table),
    };
}

// ---- Subject and duty names (ASIGNOMT) --------------------------------------------------------

// The element that first bore a name, as a later duty of that name is told: "el contenido MAT1
// (posición 3)", "la ocupación 100 (posición 2)". Codes cp1252.
inline std::string subjectAsNameHolder(std::size_t position, std::string_view code) {
    return "el " + run::elementAt(kSubject, position, code);
}
inline std::string dutyAsNameHolder(std::size_t position, std::string_view code) {
    return "la " + run::elementAt(kDuty, position, code);
}

// A contenido not written because its code (`sameCode`), or that code shortened to `code`, was
// taken by the contenido at position `origin` (0: by one not known). Codes cp1252.
inline run::EventText subjectCodeTaken(std::size_t position, std::string_view itacaCode,
                                       bool sameCode, std::string_view code, std::size_t origin) {
    const std::string by = origin == 0 ? std::string("un contenido anterior")
                                       : "el contenido de la posición " + std::to_string(origin);
    return run::EventText{run::elementAt(kSubject, position, itacaCode),
                          sameCode ? "no se escribe, el código ya se usó en " + by
                                   : "no se escribe, el código abreviado " + text::toUtf8(code) +
                                         " ya se usó en " + by,
                          sameCode ? &causes::subjectCodeRepeated : &causes::shortCodeRepeated,
                          run::shown(itacaCode)};
}

// Why a duty is not written: "el nombre Guardia ya se usó en el contenido ..."; `holder` as
// subjectAsNameHolder() words it, null when not known. `name` cp1252.
inline std::string dutyNameTaken(std::string_view name, const std::string* holder) {
    return "el nombre " + text::toUtf8(name) + " ya se usó en " +
           (holder ? *holder : std::string("un elemento anterior"));
}
inline run::EventText dutyNotWritten(std::size_t position, std::string_view code,
                                     const std::string& why, std::string_view name) {
    return run::EventText{run::elementAt(kDuty, position, code), "no se escribe, " + why,
                          &causes::dutyNameRepeated, run::shown(name)};
}

// ---- Keys stored twice -------------------------------------------------------------------------

// The element at `position` stores the key (`key` as stored, cp1252) of the element at `owner`:
// "DNI 12345678A ya es del docente de la posición 3; las búsquedas por DNI solo encuentran el
// docente de la posición 3". The value is the element's own key (`shownKey`, else `key`).
inline run::EventText keyTaken(const char* element, std::size_t position, std::string_view shownKey,
                               const char* keyName, std::string_view key, std::size_t owner,
                               const run::ReportCause& cause) {
    const std::string ownerText = std::string(element) + " de la posición " + std::to_string(owner);
    return run::EventText{run::elementAt(element, position, shownKey),
                          std::string(keyName) + " " + text::toUtf8(key) + " ya es del " +
                              ownerText + "; las búsquedas por " + keyName +
                              " solo encuentran el " + ownerText,
                          &cause, text::toUtf8(shownKey.empty() ? key : shownKey)};
}

// ---- Courses and groups (CURSOST, GRUPOST) ----------------------------------------------------

// An element whose programme is not in the ensenanzas section. Texts cp1252.
inline run::EventText levelNotFound(const char* element, std::size_t position, std::string_view key,
                                    std::string_view programme) {
    return run::EventText{run::elementAt(element, position, key),
                          "NIVEL queda vacío, la enseñanza " + text::toUtf8(programme) +
                              " no está en ensenanzas",
                          &causes::levelNotFound, text::toUtf8(programme)};
}

inline run::EventText courseWithoutParent(std::size_t position, std::string_view abbrev) {
    return run::EventText{
        .location = run::elementAt(kCourse, position, abbrev),
        .message = "no se escribe, no tiene padre y su abreviatura no empieza por una cifra",
        .cause = &causes::courseWithoutParent,
        .value = run::shown(abbrev)};
}

inline run::EventText courseOfGroupNotFound(std::string location, std::string_view code) {
    return run::EventText{.location = std::move(location),
                          .message = "CLAVECURSO queda vacío, el grupo no está en cursos_grupo",
                          .cause = &causes::courseOfGroupNotFound,
                          .value = run::shown(code)};
}

// A group's tutor that PROFT does not hold; a DNI longer than PROFT keeps is the cause.
inline run::EventText tutorNotFound(std::string location, std::string_view tutorId) {
    const bool tooLong = tutorId.size() > horvex::schemas::kDniWidth;
    std::string why =
        "TUTOR queda vacío, no hay docente con DNI " + text::toUtf8(tutorId) + " en PROFT";
    if (tooLong)
        why += " (PROFT guarda solo " + std::to_string(horvex::schemas::kDniWidth) +
               " caracteres del DNI)";
    return run::EventText{.location = std::move(location),
                          .message = why,
                          .cause = tooLong ? &causes::tutorIdTooLong : &causes::tutorNotFound,
                          .value = text::toUtf8(tutorId)};
}

// ---- The subjects' rows (ASIGT) ---------------------------------------------------------------

// A contenido found in ASIGNOMT neither by its code nor by its name (`triedName`, null when it is
// not looked for by name in `language`). Texts cp1252.
inline run::EventText subjectNotInNames(std::string location, std::string_view code,
                                        const std::string* triedName, std::string_view language) {
    const bool tooLong = code.size() > horvex::schemas::kCodeWidth;
    std::string why = "no da filas en ASIGT, el código no está en ASIGNOMT";
    if (tooLong)
        why += " (ASIGNOMT guarda solo " + std::to_string(horvex::schemas::kCodeWidth) +
               " caracteres del código)";
    why += triedName
               ? " ni tampoco su nombre " + run::shown(*triedName)
               : std::string(" y no se busca por nombre con el idioma ") + text::toUtf8(language);
    return run::EventText{.location = std::move(location),
                          .message = why,
                          .cause =
                              tooLong ? &causes::subjectCodeTooLong : &causes::subjectNotInNames,
                          .value = run::shown(code)};
}
inline NoRowsWhy linesOfSubjectNotInNames(std::string_view code) {
    return {"el contenido no está en ASIGNOMT", &causes::lineSubjectNotInNames, run::shown(code)};
}

// A contenido of a course that no group of GRUPOST belongs to.
inline run::EventText subjectWithoutGroups(std::string location, std::string_view course) {
    return run::EventText{.location = std::move(location),
                          .message =
                              "no da filas en ASIGT, ningún grupo de GRUPOST tiene CLAVECURSO " +
                              run::shown(course),
                          .cause = &causes::subjectWithoutGroups,
                          .value = run::shown(course)};
}
inline NoRowsWhy linesOfCourseWithoutGroups(std::string_view course) {
    return {"ningún grupo de GRUPOST es del curso " + run::shown(course),
            &causes::lineCourseWithoutGroups, run::shown(course)};
}

// ---- Timetable lines --------------------------------------------------------------------------

namespace detail {

// The attribute's value, empty when the line lacks it: a report names what there is.
inline std::string valueOf(const itaca::Element& line, std::string_view name) {
    return line.hasAttr(name) ? line.attr(name) : std::string();
}

inline std::string_view dayName(std::string_view letter) {
    static constexpr std::string_view kDays[][2] = {
        {"L", "lunes"},   {"M", "martes"}, {"X", "miércoles"}, {"J", "jueves"},
        {"V", "viernes"}, {"S", "sábado"}, {"D", "domingo"},
    };
    for (const auto& day : kDays)
        if (letter == day[0])
            return day[1];
    return {};
}

// " el lunes, sesión 3 (09:50 a 10:45)", each part only when the line gives it.
inline void appendWhen(run::TextBuffer& out, const itaca::Element& line) {
    const std::string day = valueOf(line, "dia_semana");
    if (const std::string_view name = dayName(day); !name.empty())
        out << " el " << name;
    else if (!day.empty())
        (out << " el día ").utf8(day);
    const std::string order = valueOf(line, "sesion_orden");
    if (!order.empty())
        (out << ", sesión ").utf8(order);
    const std::string from = valueOf(line, "hora_desde"), to = valueOf(line, "hora_hasta");
    if (!from.empty() || !to.empty())
        out.utf8(" (" + from + " a " + to + ")");
}

inline void appendNamed(run::TextBuffer& out, const char* label, const std::string& value) {
    if (!value.empty())
        out.utf8(", " + std::string(label) + " " + value);
}

} // namespace detail

// A timetable line of the centre document as the report names it: the class or duty the way
// ITACA shows it (group, day, session and its hours, subject, teacher, room), then its place in
// the document in parentheses.
// "clase de 1ESOA el lunes, sesión 3 (09:50 a 10:45), contenido MAT1000000, docente 10221732F,
// aula A012 (línea 14 de horarios_grupo)".
inline void appendClassLinePlace(run::TextBuffer& out, const itaca::Element& line) {
    out << "clase";
    if (const std::string group = detail::valueOf(line, "grupo"); !group.empty())
        out.utf8(" de " + group);
    detail::appendWhen(out, line);
    detail::appendNamed(out, "contenido", detail::valueOf(line, "contenido"));
    detail::appendNamed(out, "docente", detail::valueOf(line, "docente"));
    detail::appendNamed(out, "aula", detail::valueOf(line, "aula"));
    (out << " (línea ").number(line.position()) << " de horarios_grupo)";
}

// "ocupación 100000 de 10000000A el lunes, sesión 1 (08:00 a 08:55) (línea 3 de
// horarios_ocupaciones)".
inline void appendDutyLinePlace(run::TextBuffer& out, const itaca::Element& line) {
    out << "ocupación";
    if (const std::string duty = detail::valueOf(line, "ocupacion"); !duty.empty())
        out.utf8(" " + duty);
    if (const std::string teacher = detail::valueOf(line, "docente"); !teacher.empty())
        out.utf8(" de " + teacher);
    detail::appendWhen(out, line);
    (out << " (línea ").number(line.position()) << " de horarios_ocupaciones)";
}
inline std::string dutyLinePlace(const itaca::Element& line) {
    run::TextBuffer out;
    appendDutyLinePlace(out, line);
    return std::string(out.view());
}

// A line of a template other than the chosen one (`chosen` as shown), when only the chosen one is
// taken.
inline void otherTemplateClass(run::EventBuffers& t, const itaca::Element& line,
                               std::string_view plantilla, std::string_view chosen) {
    appendClassLinePlace(t.location, line);
    t.value.shown(plantilla);
    t.subject << chosen;
    t.message << "no se cuenta, es de la plantilla " << t.value << " y no de la elegida " << chosen;
}
inline void otherTemplateDuty(run::EventBuffers& t, const itaca::Element& line,
                              std::string_view plantilla, std::string_view chosen) {
    appendDutyLinePlace(t.location, line);
    t.value.shown(plantilla);
    t.subject << chosen;
    t.message << "no se cuenta, es de la plantilla " << t.value << " y no de la elegida " << chosen;
}

// A class whose teacher (DNI, cp1252) PROFT does not hold; `tooLong`: longer than PROFT keeps.
inline void classTeacherNotFound(run::EventBuffers& t, const itaca::Element& line,
                                 std::string_view dni, bool tooLong) {
    appendClassLinePlace(t.location, line);
    t.value.utf8(dni);
    t.message << "el docente " << t.value << " no está en PROFT";
    if (tooLong)
        (t.message << " (PROFT guarda solo ").number(horvex::schemas::kDniWidth)
            << " caracteres del DNI)";
    t.message << "; la clase llega a Horvex sin profesor";
}

// A class whose room (cp1252) AULAT does not hold; `tooLong`: longer than AULAT keeps.
inline void classRoomNotFound(run::EventBuffers& t, const itaca::Element& line,
                              std::string_view room, bool tooLong) {
    appendClassLinePlace(t.location, line);
    t.value.utf8(room);
    t.message << "el aula " << t.value << " no está en AULAT";
    if (tooLong)
        (t.message << " (AULAT guarda solo ").number(horvex::schemas::kCodeWidth)
            << " caracteres del código)";
    t.message << "; la clase llega a Horvex sin aula";
}

// A class of a further teacher whose base row's group (`group`) GRUPOST does not hold.
inline void groupOfRowNotInGroups(run::EventBuffers& t, const itaca::Element& line,
                                  std::string_view group, std::string_view teacher) {
    appendClassLinePlace(t.location, line);
    t.value.shown(group);
    t.message << "se pierde, el grupo " << t.value
              << " de la fila base no está en GRUPOST y no se puede añadir la fila del profesor ";
    t.message.shown(teacher);
}

// A class no row of ASIGT has the group, course and subject of, and why.
inline void classWithoutRow(run::EventBuffers& t, const itaca::Element& line,
                            std::string_view group, std::string_view course,
                            std::string_view subject, const NoRowsWhy& why) {
    appendClassLinePlace(t.location, line);
    t.message << "no llega a Horvex, no hay fila en ASIGT para grupo ";
    t.message.shown(group) << ", curso ";
    t.message.shown(course) << ", contenido ";
    t.message.shown(subject) << " (" << why.why << ")";
    t.value << why.value;
}

// Why no row has a class's group, course and subject, as classWithoutRow says it.
inline NoRowsWhy contenidosUnread() {
    return {
        "la sección contenidos no tiene al menos dos elementos", &causes::lineContenidosUnread, {}};
}
inline NoRowsWhy codeTooLong(std::string_view code) {
    return {"un código tiene más de 10 caracteres y ASIGT guarda solo 10", &causes::lineCodeTooLong,
            run::shown(code)};
}
inline NoRowsWhy subjectNotInCourse(std::string_view subject, std::string_view course) {
    return {"no hay ningún contenido " + run::shown(subject) + " del curso " + run::shown(course),
            &causes::lineSubjectNotInCourse,
            run::shown(subject) + " del curso " + run::shown(course)};
}
inline NoRowsWhy groupNotInGroups(std::string_view group) {
    return {"el grupo no está en GRUPOST", &causes::lineGroupNotInGroups, run::shown(group)};
}
// The group is of `itsCourse` in GRUPOST; `codeRepeated`: more than one group bears its code.
inline NoRowsWhy groupOfOtherCourse(std::string_view group, std::string_view itsCourse,
                                    bool codeRepeated) {
    return {"en GRUPOST el grupo es del curso " + run::shown(itsCourse),
            codeRepeated ? &causes::lineGroupCodeRepeated : &causes::lineGroupOfOtherCourse,
            run::shown(group)};
}
inline NoRowsWhy rowNotMade(std::string_view subject, std::string_view group) {
    return {"el contenido no dio filas para ese grupo y curso", &causes::lineWithoutRow,
            "contenido " + run::shown(subject) + " en el grupo " + run::shown(group)};
}

// A row of ASIGT (record `recNo`, its CLAVE and ASIG_ITACA) that no class of the chosen template
// uses.
inline void rowUnused(run::EventBuffers& t, std::string_view key, std::string_view itacaCode,
                      std::uint32_t recNo, std::string_view chosen) {
    t.value.shown(itacaCode);
    t.location << "clase de ";
    t.location.shown(key) << ", contenido " << t.value;
    (t.location << " (fila ").number(recNo) << " de ASIGT)";
    t.subject << chosen;
    t.message << "se quita, ninguna clase de la plantilla " << chosen
              << " es de ese grupo y contenido";
}

// A duty whose teacher (DNI, cp1252) PROFT does not hold.
inline run::EventText dutyTeacherNotFound(const itaca::Element& line, std::string_view dni) {
    const bool tooLong = dni.size() > horvex::schemas::kDniWidth;
    return run::EventText{
        .location = dutyLinePlace(line),
        .message = "el docente " + text::toUtf8(dni) + " no está en PROFT" +
                   (tooLong ? " (PROFT guarda solo " + std::to_string(horvex::schemas::kDniWidth) +
                                  " caracteres del DNI)"
                            : std::string()) +
                   "; la ocupación llega a Horvex sin profesor",
        .cause = tooLong ? &causes::dutyTeacherIdTooLong : &causes::dutyTeacherNotFound,
        .value = text::toUtf8(dni)};
}

// A duty (cp1252) ASIGNOMT does not hold; `notWritten`: why its name was not written there, null
// when it was not left out.
inline run::EventText dutyNotInNames(const itaca::Element& line, std::string_view duty,
                                     const std::string* notWritten) {
    std::string why = "la ocupación " + run::shown(duty) + " no está en ASIGNOMT";
    const run::ReportCause* cause = &causes::dutyNotInNames;
    if (notWritten) {
        why += " (no se escribió: " + *notWritten + ")";
        cause = &causes::dutyNotWritten;
    } else if (duty.size() > horvex::schemas::kCodeWidth) {
        why += " (ASIGNOMT guarda solo " + std::to_string(horvex::schemas::kCodeWidth) +
               " caracteres del código)";
        cause = &causes::dutyCodeTooLong;
    }
    return run::EventText{.location = dutyLinePlace(line),
                          .message = why + "; CASIG y CTAREA de su fila quedan vacíos",
                          .cause = cause,
                          .value = run::shown(duty)};
}

// ---- Groups and teachers without classes ------------------------------------------------------

inline constexpr const char* kRemovedGroup = "grupo";
inline constexpr const char* kRemovedTeacher = "profesor";

// "grupo 1ESOA (fila 3 de GRUPOST)", "se quita, no tiene clases". `abbrev` cp1252.
inline run::EventText removedWithoutClasses(const char* what, std::string_view abbrev,
                                            std::uint32_t recNo, std::string_view table,
                                            const run::ReportCause& cause) {
    return run::EventText{std::string(what) + " " + run::shown(abbrev) + " (fila " +
                              std::to_string(recNo) + " de " + std::string(table) + ")",
                          std::string("se quita, no tiene clases"), &cause, run::shown(abbrev)};
}

// A group that stays, whose tutor was removed from PROFT.
inline run::EventText tutorRemoved(std::string_view group, std::string_view tutor) {
    return run::EventText{"grupo " + run::shown(group),
                          "su TUTOR " + run::shown(tutor) +
                              " se ha quitado de PROFT y sigue en GRUPOST",
                          &causes::tutorRemoved, run::shown(group)};
}

} // namespace pelmira::exporting::texts
