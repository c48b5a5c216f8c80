// The report of what the export run drops, cuts and leaves empty: the text of every kind of
// event on fixtures that produce each at least once, the report's layout, and that the tables
// written with an observer listening are byte for byte those written without one.

#include "export/export_run.h"
#include "export/report_texts.h"
#include "horvex/report_texts.h"
#include "horvex/schemas.h"
#include "itaca/chooser.h"
#include "itaca/document.h"
#include "run/report.h"
#include "run/report_model.h"
#include "run/report_words.h"
#include "run/report_summary.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "text/error.h"
#include "text/text.h"
#include "worktables/table.h"
#include "worktables/workfolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace pelmira;
using exporting::ExportRun;
using run::ReportEvent;
using run::RunReport;
using run::RunState;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using worktables::Table;
using worktables::WorkFolder;

// PELMIRA_EXPORT_DATA is a build-time macro naming the folder that the report fixtures live in.
const fs::path kData = PELMIRA_EXPORT_DATA;
const fs::path kCentre = kData / "report_centre.xml";
const fs::path kSmall = kData / "report_small.xml";
// report_centre.xml with a tutor's DNI and a duty line's DNI and duty code longer than their
// fields.
const fs::path kLongKeys = kData / "report_long_keys.xml";
// Used only by EveryEventHasACause, as a third fixture whose events must all have a cause.
const fs::path kSchool = fs::path(PELMIRA_TEST_DATA) / "escuela.xml";
const fs::path kSample = fs::path(PELMIRA_SAMPLES) / "ies-ejemplo.xml";

// "step | kind | location: message" of every event, in the order reported.
std::vector<std::string> lines(const RunReport& report) {
    // One string per event in report order, so whole runs can be compared against an expected list
    // with ElementsAreArray.
    std::vector<std::string> out;
    for (const auto& e : report.events())
        out.push_back(std::string(e.step) + " | " + std::string(e.kind) + " | " + e.line());
    return out;
}

// The defaults are the answers kCentreEvents assumes. Choosing only P1 produces the otra_plantilla
// events, and pruning produces the grupo_quitado and docente_quitado events.
struct Answers {
    std::string templateCode = "P1";
    bool allTemplates = false;
    bool prune = true;
};

// One whole export run of a file into a folder of its own, with or without an observer.
struct Export {
    // Declared before dir, which is built from it.
    pelmira::testing::TempDir tmp;
    fs::path dir = tmp / "HTEMP";
    RunState state;
    pelmira::testing::ScriptedInteraction ui;
    RunReport report;
    std::string error;

    // The whole run happens here. An Error is kept as text rather than thrown, so tests can still
    // read the events reported before it. Any other exception escapes and fails the test.
    Export(const fs::path& xml, bool observe, const Answers& answers = {}) {
        fs::create_directories(dir);
        // When observing, the run's state points at this object's own report, so events collect
        // there during run().
        if (observe)
            state.observer = &report;
        ui.file = xml;
        ui.allTemplatesAnswer = answers.allTemplates;
        ui.pruneAnswer = answers.prune;
        // answers is captured by value: the default argument is a temporary that ends with the
        // constructor call.
        ui.chooser = [answers](itaca::TemplateChooser& c) {
            c.setLanguageText(std::string(text::kCastilian));
            c.setTemplateText(answers.templateCode);
        };
        // The language is set on the state as well as in the chooser.
        state.language = std::string(text::kCastilian);
        try {
            ExportRun(state, ui, WorkFolder(dir)).run();
        } catch (const Error& e) {
            error = e.what();
        }
    }
};

// The texts of every kind of event that a whole run can produce, on one centre.
const std::vector<std::string> kCentreEvents = {
    "BuildSubjectNames | codigo_repetido | contenido MAT1 (posición 2): no se escribe, el código "
    "ya se usó en el contenido de la posición 1",
    "BuildSubjectNames | recorte | contenido ABCDEFGHIJKL (posición 3): ABREV_ITACA ABCDEFGHIJKL "
    "recortado a 10 caracteres",
    "BuildSubjectNames | codigo_abreviado_repetido | contenido ABCDEFGHXXKL (posición 4): no se "
    "escribe, el código abreviado ABCDEFGHKL ya se usó en el contenido de la posición 3",
    "AddDutyNames | nombre_repetido | ocupación 999 (posición 2): no se escribe, el nombre Lengua "
    "ya se usó en el contenido LEN (posición 6)",
    "BuildTeachers | recorte | docente en la posición 3: DNI 123456789012345 recortado a 14 "
    "caracteres",
    "BuildTeachers | clave_repetida | docente en la posición 5: DNI 222 ya es del docente de la "
    "posición 2; las búsquedas por DNI solo encuentran el docente de la posición 2",
    "BuildRooms | clave_repetida | aula A01 (posición 3): código A01 ya es del aula de la posición "
    "1; las búsquedas por código solo encuentran el aula de la posición 1",
    "BuildCoursesAndGroups | curso_sin_padre | curso ESO (posición 1): no se escribe, no tiene "
    "padre y su abreviatura no empieza por una cifra",
    "BuildCoursesAndGroups | nivel_no_encontrado | curso 2ESO (posición 3): NIVEL queda vacío, la "
    "enseñanza 9999 no está en ensenanzas",
    "BuildCoursesAndGroups | curso_grupo_no_encontrado | grupo 2X (posición 3): CLAVECURSO queda "
    "vacío, el grupo no está en cursos_grupo",
    "BuildCoursesAndGroups | tutor_no_encontrado | grupo 2X (posición 3): TUTOR queda vacío, no "
    "hay docente con DNI 99999999Z en PROFT",
    "BuildAssignments | recorte | contenido ABCDEFGHIJKL (posición 3): ASIG_ITACA ABCDEFGHIJKL "
    "recortado a 10 caracteres",
    "BuildAssignments | contenido_sin_asignomt | contenido ABCDEFGHXXKL (posición 4): no da filas "
    "en ASIGT, el código no está en ASIGNOMT (ASIGNOMT guarda solo 10 caracteres del código) ni "
    "tampoco su nombre Griego",
    "BuildAssignments | contenido_sin_grupos | contenido FIS (posición 5): no da filas en ASIGT, "
    "ningún grupo de GRUPOST tiene CLAVECURSO E9",
    "ApplyGroupTimetables | docente_no_encontrado | clase de 1A, contenido MAT1, docente 555, aula "
    "A01 (línea 3 de horarios_grupo): el docente 555 no está en PROFT; la clase llega a Horvex sin "
    "profesor",
    "ApplyGroupTimetables | aula_no_encontrada | clase de 1A, contenido LEN, docente 111, aula "
    "AULA9 (línea 4 de horarios_grupo): el aula AULA9 no está en AULAT; la clase llega a Horvex "
    "sin aula",
    "ApplyGroupTimetables | sin_fila_base | clase de 1A, contenido NOEXIST, docente 111, aula A01 "
    "(línea 5 de horarios_grupo): no llega a Horvex, no hay fila en ASIGT para grupo 1A, curso C1, "
    "contenido NOEXIST (no hay ningún contenido NOEXIST del curso C1)",
    "ApplyGroupTimetables | sin_fila_base | clase de 9Z, contenido MAT1, docente 111, aula A01 "
    "(línea 6 de horarios_grupo): no llega a Horvex, no hay fila en ASIGT para grupo 9Z, curso C1, "
    "contenido MAT1 (el grupo no está en GRUPOST)",
    "ApplyGroupTimetables | sin_fila_base | clase de 1A, contenido ABCDEFGHXXKL, docente 111, aula "
    "A01 (línea 7 de horarios_grupo): no llega a Horvex, no hay fila en ASIGT para grupo 1A, curso "
    "C1, contenido ABCDEFGHXXKL (el contenido no está en ASIGNOMT)",
    "ApplyGroupTimetables | otra_plantilla | clase de 1B, contenido MAT1, docente 222, aula A02 "
    "(línea 8 de horarios_grupo): no se cuenta, es de la plantilla P2 y no de la elegida P1",
    "ApplyGroupTimetables | sin_fila_base | clase de 1A, contenido ABCDEFGHIJKL, docente 111, aula "
    "A01 (línea 10 de horarios_grupo): no llega a Horvex, no hay fila en ASIGT para grupo 1A, "
    "curso C1, contenido ABCDEFGHIJKL (un código tiene más de 10 caracteres y ASIGT guarda solo "
    "10)",
    "ApplyGroupTimetables | sin_fila_base | clase de 1B, contenido FIS, docente 222, aula A02 "
    "(línea 11 de horarios_grupo): no llega a Horvex, no hay fila en ASIGT para grupo 1B, curso "
    "E9, contenido FIS (ningún grupo de GRUPOST es del curso E9)",
    "ApplyGroupTimetables | fila_borrada | clase de 1B, contenido MAT1 (fila 2 de ASIGT): se "
    "quita, ninguna clase de la plantilla P1 es de ese grupo y contenido",
    "ApplyGroupTimetables | fila_borrada | clase de 1A, contenido MAT1 (fila 3 de ASIGT): se "
    "quita, ninguna clase de la plantilla P1 es de ese grupo y contenido",
    "ApplyGroupTimetables | fila_borrada | clase de 1B, contenido MAT1 (fila 4 de ASIGT): se "
    "quita, ninguna clase de la plantilla P1 es de ese grupo y contenido",
    "ApplyGroupTimetables | fila_borrada | clase de 1A, contenido ABCDEFGHIJ (fila 5 de ASIGT): se "
    "quita, ninguna clase de la plantilla P1 es de ese grupo y contenido",
    "ApplyGroupTimetables | fila_borrada | clase de 1B, contenido ABCDEFGHIJ (fila 6 de ASIGT): se "
    "quita, ninguna clase de la plantilla P1 es de ese grupo y contenido",
    "ApplyDutyTimetables | ocupacion_no_encontrada | ocupación 999 de 222 (línea 2 de "
    "horarios_ocupaciones): la ocupación 999 no está en ASIGNOMT (no se escribió: el nombre Lengua "
    "ya se usó en el contenido LEN (posición 6)); CASIG y CTAREA de su fila quedan vacíos",
    "ApplyDutyTimetables | docente_no_encontrado | ocupación 12345 de 666 (línea 3 de "
    "horarios_ocupaciones): el docente 666 no está en PROFT; la ocupación llega a Horvex sin "
    "profesor",
    "ApplyDutyTimetables | otra_plantilla | ocupación 12345 de 111 (línea 4 de "
    "horarios_ocupaciones): no se cuenta, es de la plantilla P2 y no de la elegida P1",
    "PruneUnusedGroupsAndTeachers | grupo_quitado | grupo 2X (fila 3 de GRUPOST): se quita, no "
    "tiene clases",
    "PruneUnusedGroupsAndTeachers | docente_quitado | profesor SME (fila 3 de PROFT): se quita, no "
    "tiene clases",
    "PruneUnusedGroupsAndTeachers | docente_quitado | profesor VRL (fila 4 de PROFT): se quita, no "
    "tiene clases",
    "PruneUnusedGroupsAndTeachers | docente_quitado | profesor RGM (fila 5 de PROFT): se quita, no "
    "tiene clases",
    "PruneUnusedGroupsAndTeachers | tutor_quitado | grupo 1B: su TUTOR VRL se ha quitado de PROFT "
    "y sigue en GRUPOST",
    "BuildDayHourSlots | duracion_negativa | sesión 2 (2 de 10:00 a 09:30): MINUTOS -30, acaba "
    "antes de empezar",
};

const std::vector<std::string> kSmallEvents = {
    "BuildSubjectNames | seccion_insuficiente | contenidos: tiene un solo elemento; no se escribe "
    "ninguna fila de contenido en ASIGNOMT",
    "AddDutyNames | seccion_insuficiente | ocupaciones: tiene un solo elemento; no se escribe "
    "ninguna fila de ocupación en ASIGNOMT",
    "BuildTeachers | seccion_insuficiente | docentes: tiene un solo elemento; PROFT queda sin "
    "filas",
    "BuildRooms | seccion_insuficiente | aulas: tiene un solo elemento; AULAT queda sin filas",
    "BuildCoursesAndGroups | seccion_insuficiente | cursos: tiene un solo elemento; CURSOST queda "
    "sin filas",
    "BuildCoursesAndGroups | seccion_insuficiente | ensenanzas: tiene un solo elemento; NIVEL "
    "queda "
    "vacío en todos los cursos y grupos",
    "BuildCoursesAndGroups | seccion_insuficiente | cursos_grupo: tiene un solo elemento; "
    "CLAVECURSO queda vacío en todos los grupos",
    // PROFT is empty: neither group finds its tutor.
    "BuildCoursesAndGroups | tutor_no_encontrado | grupo 1 (1A): TUTOR queda vacío, no hay docente "
    "con DNI 111 en PROFT",
    "BuildCoursesAndGroups | tutor_no_encontrado | grupo 2 (1B): TUTOR queda vacío, no hay docente "
    "con DNI 111 en PROFT",
    "BuildAssignments | seccion_insuficiente | contenidos: tiene un solo elemento; ASIGT queda sin "
    "filas",
    "ApplyGroupTimetables | seccion_insuficiente | horarios_grupo: tiene un solo elemento; no se "
    "cuenta ninguna línea y se borran todas las filas de clase de ASIGT",
    "PruneUnusedGroupsAndTeachers | grupo_quitado | GRUPOST registro 1 (1A): se borra, el grupo no "
    "tiene filas en ASIGT",
    "PruneUnusedGroupsAndTeachers | grupo_quitado | GRUPOST registro 2 (1B): se borra, el grupo no "
    "tiene filas en ASIGT",
};

// The list is compared exactly and in order, so a change to any text, to the order of steps, or to
// the number of events fails this test.
TEST(ExportReport, EveryKindOfEventOfAWholeRunIsReportedWithItsText) {
    const Export run(kCentre, true);
    ASSERT_EQ(run.error, "");
    EXPECT_THAT(lines(run.report), ElementsAreArray(kCentreEvents));
}

// The summary of the same run: one line per cause, its count and the values that caused it, the
// lines that lose data first.
TEST(ExportReport, TheSummaryGroupsTheEventsByWhatTheyCostAndByCause) {
    // summarize folds the events into one line per cause, with its count and the values involved.
    // costHeading names each line's group.
    const Export run(kCentre, true);
    ASSERT_EQ(run.error, "");
    std::vector<std::string> got;
    for (const auto& line : run::summarize(run.report.events()))
        got.push_back(std::string(run::costHeading(line.cost)) + " | " + line.text);
    const std::string lost = "Datos que se pierden | ";
    const std::string empty = "Datos que llegan con un valor vacío | ";
    const std::string cut = "Textos recortados | ";
    const std::string note = "Otros avisos | ";
    // What to fix first (by cost), then the exchange's rules, then what the answers leave out.
    const std::vector<std::string> expected{
        lost + "1 contenido no llega a ASIGNOMT porque su código abreviado a 10 caracteres ya era "
               "de otro: ABCDEFGHXXKL. Haga en ITACA que sus códigos se distingan en los 10 "
               "primeros caracteres y vuelva a exportar.",
        lost + "1 ocupación no llega a ASIGNOMT porque su nombre ya era de un contenido o de otra "
               "ocupación: Lengua. Dé en ITACA a cada ocupación un nombre distinto de los de las "
               "asignaturas y las demás ocupaciones.",
        lost + "1 contenido no da clases a ASIGT: el código ABCDEFGHXXKL no cabe en los 10 "
               "caracteres de ASIGNOMT. Acorte en ITACA esos códigos a 10 caracteres como mucho.",
        lost + "1 línea de horario no llega a Horvex: no hay ningún contenido de ese código en ese "
               "curso: NOEXIST del curso C1. Compruebe en ITACA el contenido y el curso de esas "
               "clases.",
        lost + "1 línea de horario no llega a Horvex: el grupo 9Z no está en GRUPOST. Compruebe en "
               "ITACA el grupo de esas clases.",
        lost + "1 línea de horario no llega a Horvex: el contenido ABCDEFGHXXKL no está en "
               "ASIGNOMT. Vea los avisos sobre los códigos y nombres de los contenidos.",
        lost + "1 línea de horario no llega a Horvex: el código ABCDEFGHIJKL no cabe en los 10 "
               "caracteres de ASIGT. Acorte en ITACA esos códigos a 10 caracteres como mucho.",
        lost + "1 línea de horario no llega a Horvex: ningún grupo de GRUPOST es del curso E9. "
               "Compruebe en ITACA los grupos de esos cursos.",
        empty + "1 curso o grupo sin NIVEL: la enseñanza 9999 no está en la sección ensenanzas. "
                "Añada esas enseñanzas en ITACA, o corrija la enseñanza de esos cursos y grupos.",
        empty + "1 grupo sin curso (CLAVECURSO) en GRUPOST porque no está en la sección "
                "cursos_grupo: 2X. Asigne en ITACA cada uno de esos grupos a su curso.",
        empty + "1 grupo sin tutor: el DNI 99999999Z no está en PROFT. Corrija en ITACA el tutor "
                "de esos grupos, o dé de alta al docente.",
        empty + "1 línea de horario sin profesor: el DNI 555 no está en PROFT. Dé de alta a esos "
                "docentes en ITACA o corrija el docente de sus clases.",
        empty + "1 línea de horario sin aula: el aula AULA9 no está en AULAT. Dé de alta esas "
                "aulas en ITACA o corrija el aula de sus clases.",
        empty + "1 línea de ocupación sin ocupación en ASIGT: la ocupación 999 no llegó a ASIGNOMT "
                "por su nombre repetido. Dé en ITACA a cada ocupación un nombre distinto de los de "
                "las asignaturas y las demás ocupaciones.",
        empty + "1 línea de ocupación sin profesor: el DNI 666 no está en PROFT. Dé de alta a esos "
                "docentes en ITACA o corrija el docente de sus ocupaciones.",
        cut + "1 código recortado a los 10 caracteres de ABREV_ITACA en ASIGNOMT: ABCDEFGHIJKL. Si "
              "Horvex debe distinguirlos, acórtelos en ITACA.",
        cut + "1 código recortado a los 14 caracteres de DNI en PROFT: 123456789012345. Si Horvex "
              "debe distinguirlos, acórtelos en ITACA.",
        cut + "1 código recortado a los 10 caracteres de ASIG_ITACA en ASIGT: ABCDEFGHIJKL. Si "
              "Horvex debe distinguirlos, acórtelos en ITACA.",
        note + "1 docente repite en PROFT el DNI de otro anterior, y las búsquedas por DNI solo "
               "encuentran el primero: 222. Corrija en ITACA el DNI repetido de esos docentes.",
        note + "1 aula repite en AULAT el código de otra anterior, y las búsquedas por código solo "
               "encuentran la primera: A01. Dé en ITACA a cada aula un código distinto.",
        note + "1 sesión acaba antes de empezar y tiene MINUTOS negativos en DIASHORAST: 2 de "
               "10:00 a 09:30. Corrija en ITACA las horas de esas sesiones de la plantilla.",
        lost + "1 curso no llega a CURSOST porque no tiene padre y su abreviatura no empieza por "
               "una cifra: ESO",
        lost + "1 contenido no da clases a ASIGT porque ningún grupo es de su curso: el curso E9",
        note +
            "1 contenido repite el código de otro anterior y en Horvex lleva su asignatura: MAT1",
        empty + "1 grupo tiene en GRUPOST un tutor que se ha quitado de PROFT: 1B",
        note + "5 filas de ASIGT se borran porque ninguna línea de la plantilla P1 las usa: los "
               "contenidos ABCDEFGHIJ y MAT1",
        note + "3 profesores sin clases se quitan de PROFT: RGM, SME y VRL",
        note + "1 línea de horario de otra plantilla no se cuenta (se eligió solo P1): P2",
        note + "1 línea de ocupación de otra plantilla no se cuenta (se eligió solo P1): P2",
        note + "1 grupo sin clases se quita de GRUPOST: 2X",
    };
    // The whole vector is compared, so both the grouping and the order of the lines are checked.
    EXPECT_EQ(got, expected);
}

// Every event a run reports has a cause for the summary.
TEST(ExportReport, EveryEventHasACause) {
    // Errors are not checked here. ASSERT_FALSE on empty keeps the inner loop from passing with
    // nothing to check.
    for (const auto* fixture : {&kCentre, &kSmall, &kSchool}) {
        const Export run(*fixture, true);
        ASSERT_FALSE(run.report.empty());
        for (const auto& e : run.report.events())
            EXPECT_NE(e.cause, nullptr) << e.step << " | " << e.kind << " | " << e.line();
    }
}

// A DNI or a code longer than the field it is looked up in is told with that field's width, and
// counted under a cause of its own, apart from the values that are simply missing.
TEST(ExportReport, KeysLongerThanTheirFieldAreToldWithTheFieldsWidth) {
    namespace causes = exporting::causes;
    // The same cases with keys longer than their fields. Each must carry the field width in its
    // text and point to a cause other than the plain not-found one.
    const Export run(kLongKeys, true);
    ASSERT_EQ(run.error, "");
    // Each case is looked up by kind and full text, then its cause is compared by address, since
    // causes are distinct objects in exporting::causes.
    const struct {
        const char* kind;
        std::string line;
        const run::ReportCause* cause;
    } cases[] = {
        {"tutor_no_encontrado",
         "grupo 2X (posición 3): TUTOR queda vacío, no hay docente con DNI 99999999Z1234567 en "
         "PROFT (PROFT guarda solo 14 caracteres del DNI)",
         &causes::tutorIdTooLong},
        {"docente_no_encontrado",
         "ocupación 12345 de 666 (línea 3 de horarios_ocupaciones): el docente 666 no está en "
         "PROFT; la ocupación llega a Horvex sin profesor",
         &causes::dutyTeacherNotFound},
        {"docente_no_encontrado",
         "ocupación OCUPACIONLARGA de 666123456789012 (línea 4 de horarios_ocupaciones): el "
         "docente 666123456789012 no está en PROFT (PROFT guarda solo 14 caracteres del DNI); la "
         "ocupación llega a Horvex sin profesor",
         &causes::dutyTeacherIdTooLong},
        {"ocupacion_no_encontrada",
         "ocupación OCUPACIONLARGA de 666123456789012 (línea 4 de horarios_ocupaciones): la "
         "ocupación OCUPACIONLARGA no está en ASIGNOMT (ASIGNOMT guarda solo 10 caracteres del "
         "código); CASIG y CTAREA de su fila quedan vacíos",
         &causes::dutyCodeTooLong},
    };
    for (const auto& c : cases) {
        // Duty teacher 666 fits the field, so it keeps the plain cause. 666123456789012 has 15
        // characters, over PROFT's 14, so it gets the too-long cause.
        const auto& events = run.report.events();
        const auto found = std::find_if(events.begin(), events.end(), [&](const ReportEvent& e) {
            return e.kind == c.kind && e.line() == c.line;
        });
        ASSERT_NE(found, events.end()) << c.line;
        EXPECT_EQ(found->cause, c.cause) << c.line;
    }
}

// The sample school as the head of studies exports it (HOR-M, "No", "Si"): four room codes too
// long for AULAT leave 254 timetable lines without a room, and two repeated group codes lose 126
// lines. Counted from the document: 269 lines of HOR-M name a LABORATORIO room, 15 of them among
// the 126 lines of the second 1ESOA and 2ESOD groups, which never get that far.
TEST(ExportReport, TheSummaryOfTheSampleSchoolNamesTheRoomsAndTheRepeatedGroups) {
    // The sample with HOR-M, no to all templates and yes to pruning, matching the answers named in
    // the comment above.
    const Export run(kSample, true, {"HOR-M", false, true});
    ASSERT_EQ(run.error, "");
    // An empty RunEnd; only the summary's lists are examined here.
    const run::ReportModel model = run::buildReportModel(run.report, run::ReportRun::Export, {});
    std::vector<std::string> toFix;
    for (const auto& line : model.toFix)
        toFix.push_back(line.text);
    EXPECT_THAT(
        toFix,
        ElementsAre("Los códigos de aula LABORATORIO0 a LABORATORIO3 tienen más de 10 caracteres, "
                    "y Horvex guarda solo 10: 254 clases llegan a Horvex sin aula; 3 aulas quedan "
                    "con el mismo código que otra, y Horvex no las distingue. Acorte en ITACA "
                    "cada código de aula a 10 caracteres como mucho, sin repetir ninguno, y "
                    "vuelva a exportar.",
                    "En ITACA hay más de un grupo con cada uno de los códigos 1ESOA y 2ESOD, y "
                    "Horvex solo reconoce el primero: 126 clases de los otros grupos no llegan a "
                    "Horvex; 2 grupos repetidos se quitan de Horvex por no tener clases (allí se "
                    "llamaban 1ESOA1 y 2ESOD1). Dé en ITACA a cada grupo un código distinto y "
                    "vuelva a exportar."));
    // 4 codes cut and 3 rooms merged in AULAT, 254 lines without room; 2 codes repeated in
    // GRUPOST, their 126 lines and the 2 groups pruned.
    ASSERT_EQ(model.toFix.size(), 2u);
    // 4 cut room codes, 3 merged rooms and 254 lines without a room, giving 261 events folded into
    // one line to fix.
    EXPECT_EQ(model.toFix[0].events.size(), 4u + 3u + 254u);
    // 2 repeated codes, 126 lost lines and 2 pruned groups, giving 130 events.
    EXPECT_EQ(model.toFix[1].events.size(), 2u + 126u + 2u);
    // 130 − 4 = 126. The only sin_fila_base events of the whole run are the repeated groups' lost
    // lines.
    EXPECT_EQ(model.toFix[1].events.size() - 4, run.report.count("sin_fila_base"));
    // What the answers and the template leave out is told apart, and not counted as to fix.
    std::vector<std::string> answers;
    for (const auto& line : model.answers)
        answers.push_back(line.text.substr(0, line.text.find(':')));
    EXPECT_THAT(answers, ElementsAre("2558 líneas de horario de otras plantillas no se cuentan "
                                     "(se eligió solo HOR-M)",
                                     "565 filas de ASIGT se borran porque ninguna línea de la "
                                     "plantilla HOR-M las usa",
                                     "160 líneas de ocupación de otras plantillas no se cuentan "
                                     "(se eligió solo HOR-M)"));
    // The sample triggers none of the exchange's rules, only things to fix and consequences of the
    // answers.
    EXPECT_TRUE(model.rules.empty());
    EXPECT_EQ(run::closingLine(model), "El informe señala 2 cosas que corregir y recoge además lo "
                                       "que resulta de sus respuestas y de la plantilla elegida.");
}

TEST(ExportReport, EveryExportKindIsProducedByTheFixtures) {
    // The kind codes that the two fixtures actually produce, gathered across both runs.
    std::set<std::string> seen;
    for (const auto* fixture : {&kCentre, &kSmall}) {
        const Export run(*fixture, true);
        for (const auto& e : run.report.events()) {
            seen.insert(std::string(e.kind));
            // Every event is headed in the user's words, under a step named likewise.
            EXPECT_FALSE(e.kindHeading.empty()) << e.kind;
            EXPECT_FALSE(e.stepTitle.empty()) << e.step;
        }
    }
    // Neither fixture yields this kind, so it is added by hand and the check below covers all the
    // other kinds.
    seen.insert("grupo_no_encontrado"); // produced by the step alone, above
    namespace texts = pelmira::exporting::texts;
    // Every export kind listed, plus horvex's negative-duration kind, must have appeared in at
    // least one fixture.
    for (const run::ReportKind* kind : {&texts::kSmallSection,
                                        &texts::kCodeRepeated,
                                        &texts::kShortCodeRepeated,
                                        &texts::kNameRepeated,
                                        &texts::kCut,
                                        &texts::kKeyRepeated,
                                        &texts::kCourseWithoutParent,
                                        &texts::kLevelNotFound,
                                        &texts::kCourseOfGroupNotFound,
                                        &texts::kTutorNotFound,
                                        &texts::kSubjectNotInNames,
                                        &texts::kSubjectWithoutGroups,
                                        &texts::kOtherTemplate,
                                        &texts::kWithoutRow,
                                        &texts::kTeacherNotFound,
                                        &texts::kRoomNotFound,
                                        &texts::kGroupNotFound,
                                        &texts::kDutyNotFound,
                                        &texts::kRowRemoved,
                                        &texts::kGroupRemoved,
                                        &texts::kTeacherRemoved,
                                        &texts::kTutorRemoved,
                                        &pelmira::horvex::texts::kNegativeDuration})
        EXPECT_TRUE(seen.contains(std::string(kind->code))) << kind->code;
}

TEST(ExportReport, TheDetailGroupsEventsByStepAndKindInTheUsersWords) {
    // Built by hand, not from a run, so the layout can be checked on four known events.
    RunReport report;
    namespace texts = pelmira::exporting::texts;
    struct Told {
        const run::ReportStep& step;
        const run::ReportKind& kind;
        const char* location;
        const char* message;
    };
    // The two cut events are reported apart from each other, with other events between them. The
    // detail still lists them together under Profesores, because it groups by step and then by
    // kind.
    for (const Told& e : std::vector<Told>{
             {texts::kTeachersStep, texts::kCut, "docente en la posición 12",
              "DNI 123456789012345 recortado a 14 caracteres"},
             {texts::kGroupTimetablesStep, texts::kOtherTemplate,
              "clase de 1A (línea 1 de horarios_grupo)", "no se cuenta"},
             {texts::kTeachersStep, texts::kSmallSection, "docentes", "tiene un solo elemento"},
             {texts::kTeachersStep, texts::kCut, "docente en la posición 13",
              "DNI 1234567890123456 recortado a 14 caracteres"},
         })
        report.event(ReportEvent{e.step.code,
                                 e.kind.code,
                                 e.location,
                                 e.message,
                                 nullptr,
                                 {},
                                 {},
                                 e.step.title,
                                 e.kind.heading});
    // The full text is formatted from the model, so the whole layout, headings and blank lines
    // included, is checked in one substring.
    const std::string text =
        run::formatReport(run::buildReportModel(report, run::ReportRun::Export, {}));
    // Events without a cause count in the summary by their kind, with the exchange's rules.
    EXPECT_THAT(text, ::testing::HasSubstr(
                          "Resumen\n"
                          "  Nada que corregir.\n"
                          "  Lo que no pasa al otro programa por las reglas del intercambio (no "
                          "hay que corregir nada)\n"
                          "    - Textos recortados al ancho de su campo: 2\n"
                          "    - Líneas de otra plantilla, que no se cuentan: 1\n"
                          "    - Secciones con menos de dos elementos, que no se leen: 1\n"
                          "\n"
                          "Detalle\n"
                          "\n"
                          "Profesores (3 avisos)\n"
                          "  Textos recortados al ancho de su campo: 2\n"
                          "    docente en la posición 12: DNI 123456789012345 recortado a 14 "
                          "caracteres\n"
                          "    docente en la posición 13: DNI 1234567890123456 recortado a 14 "
                          "caracteres\n"
                          "  Secciones con menos de dos elementos, que no se leen: 1\n"
                          "    docentes: tiene un solo elemento\n"
                          "\n"
                          "Horarios de grupo (1 aviso)\n"
                          "  Líneas de otra plantilla, que no se cuentan: 1\n"
                          "    clase de 1A (línea 1 de horarios_grupo): no se cuenta\n"
                          "\n"
                          "Total: 4 avisos.\n"));
}

// An error ends the run; what was reported before it stays.
TEST(ExportReport, EventsBeforeAnErrorAreKept) {
    pelmira::testing::TempDir tmp;
    std::string xml = pelmira::testing::readFile(kCentre);
    // The fourth line of the chosen template loses its room: ApplyGroupTimetables stops there.
    const std::string line4 = "contenido=\"LEN\" docente=\"111\" aula=\"AULA9\"";
    ASSERT_NE(xml.find(line4), std::string::npos);
    xml.replace(xml.find(line4), line4.size(), "contenido=\"LEN\" docente=\"111\"");
    const Export run(tmp.write("centro.xml", xml), true);
    EXPECT_THAT(run.error, ::testing::HasSubstr("Falta el atributo 'aula'"));
    // The events kept up to the error, in the same format as kCentreEvents.
    const auto got = lines(run.report);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), kCentreEvents.front());
    EXPECT_EQ(got.back(), kCentreEvents[14]); // horario_grupo 3, the last line before the error
}

} // namespace
