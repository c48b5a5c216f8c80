// The report model: a fault folded into one line with what each of its causes costs, the three
// groups of the summary, the head of a run that completed, of one that lacked its input and of
// one that ended on an error (what it left, what to do), the closing box's line, and the text
// and HTML forms built from it.

#include "run/report.h"
#include "run/report_html.h"
#include "run/report_model.h"
#include "run/report_words.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace pelmira::run;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The fault that the room causes share. The <one|many> choice is picked by how many values the
// naming causes give, so LAB0 and LAB1 make "Los códigos LAB0 y LAB1 son largos". The fix text
// comes after the consequences.
constexpr ReportRoot kLongRoom{FixPlace::Itaca, "<El código|Los códigos> {v} <es largo|son largos>",
                               "Acórtelos en ITACA."};
// namesRoot puts this cause's values into the root's {v}. With no consequence, its events count in
// the fault but add no clause of their own.
constexpr ReportCause kRoomCut{
    .cost = ReportCost::Cut, .summary = "recortados", .root = &kLongRoom, .namesRoot = true};
constexpr ReportCause kNoRoom{.cost = ReportCost::Empty,
                              .summary = "sin aula",
                              .root = &kLongRoom,
                              .consequence = "{n} [clase llega|clases llegan] sin aula",
                              .namesRoot = true};
// Without namesRoot, LAB stays out of the root's list of codes and shows only in this cause's own
// consequence, as "(LAB)".
constexpr ReportCause kMerged{.cost = ReportCost::Lost,
                              .summary = "juntas",
                              .root = &kLongRoom,
                              .consequence = "{n} [aula se junta|aulas se juntan] con otra ({v})"};
// No root, but a place and a fix of its own: it becomes a separate fault under Horvex, its summary
// followed by its fix.
constexpr ReportCause kNotPlaced{.cost = ReportCost::Lost,
                                 .summary = "{n} [clase no colocada|clases no colocadas]",
                                 .place = FixPlace::Horvex,
                                 .fix = "Colóquelas en Horvex."};
// Group Answers keeps it out of toFix; it is counted in model.answers instead.
constexpr ReportCause kOtherTemplate{.cost = ReportCost::Note,
                                     .summary = "{n} [línea|líneas] de otra plantilla: {v}",
                                     .group = ReportGroup::Answers};
// Group Rules sends it to model.rules; {s} takes the event's subject, which is "aulas" in the
// first test.
constexpr ReportCause kSmallSection{
    .cost = ReportCost::Lost, .summary = "La sección {s}", .group = ReportGroup::Rules};

// Steps as the runs name them: the head reads their titles and the tables they write.
constexpr ReportStep kSteps[] = {
    {"BuildSubjectNames", "Asignaturas", {"ASIGNOMT", {}}},
    {"AddDutyNames", "Ocupaciones", {"ASIGNOMT", {}}},
    {"BuildTeachers", "Profesores", {"PROFT", {}}},
    {"BuildRooms", "Aulas", {"AULAT", {}}},
    {"BuildCoursesAndGroups", "Cursos y grupos", {"CURSOST", "GRUPOST"}},
    {"BuildAssignments", "Asignaturas de cada grupo", {"ASIGT", {}}},
    {"ApplyGroupTimetables", "Horarios de grupo", {"ASIGT", {}}},
    {"ApplyDutyTimetables", "Horarios de ocupaciones", {"ASIGT", {}}},
    {"PruneUnusedGroupsAndTeachers", "Grupos y profesores sin clases", {"GRUPOST", "PROFT"}},
    {"BuildDayHourSlots", "Franjas horarias", {"DIASHORAST", {}}},
    {.code = "GuardarTablas", .title = {}, .savesTables = true, .listed = false},
    {.code = "Importar", .title = "Horario calculado por Horvex", .listed = false},
};

// An unknown code fails the test but returns the first step, so the caller still gets a valid
// reference and the test goes on.
const ReportStep& stepOf(std::string_view code) {
    for (const ReportStep& s : kSteps)
        if (s.code == code)
            return s;
    ADD_FAILURE() << "no step " << code;
    return kSteps[0];
}

// The kinds of event the cases below report, headed as the runs head them.
constexpr ReportKind kKinds[] = {
    {"aula_no_encontrada", "Aulas que no están en AULAT"},
    {"seccion_insuficiente", "Secciones con menos de dos elementos, que no se leen"},
    {"otra_plantilla", "Líneas de otra plantilla, que no se cuentan"},
    {"no_colocado", "Registros no colocados (DIA u HORA 0), que se descartan"},
};

// Like stepOf, an unknown kind fails the test; the heading is then empty.
std::string_view headingOf(std::string_view kind) {
    for (const ReportKind& k : kKinds)
        if (k.code == kind)
            return k.heading;
    ADD_FAILURE() << "no kind " << kind;
    return {};
}

void add(RunReport& report, const ReportCause* cause, std::string_view value,
         std::string_view step = "BuildRooms", std::string_view kind = "aula_no_encontrada",
         std::string_view subject = {}) {
    // Location and message are the same literal for every event. The step's title and the kind's
    // heading are looked up so that the report can show them instead of the codes.
    report.event(ReportEvent{step, kind, "aula A1 (posición 1)", "mensaje", cause, value, subject,
                             stepOf(step).title, headingOf(kind)});
}

// A Failed end with the given error and a fixed date string.
RunEnd failed(std::string error) {
    return RunEnd{RunEnd::Outcome::Failed, std::move(error), "13/12/2026 10:00:00"};
}

TEST(ReportModel, FoldsAFaultIntoOneLineWithWhatEachCauseCosts) {
    RunReport report;
    add(report, &kRoomCut, "LAB0");
    add(report, &kRoomCut, "LAB1");
    add(report, &kMerged, "LAB");
    for (int i = 0; i < 3; ++i)
        add(report, &kNoRoom, "LAB1", "ApplyGroupTimetables");
    add(report, &kNotPlaced, "");
    add(report, &kOtherTemplate, "P2", "ApplyGroupTimetables", "otra_plantilla");
    add(report, &kSmallSection, "", "BuildRooms", "seccion_insuficiente", "aulas");

    const ReportModel model = buildReportModel(report, ReportRun::Export, {});
    ASSERT_EQ(model.toFix.size(), 2u);
    // The fault: its values are those of the causes that name it; the most frequent cost first.
    EXPECT_EQ(model.toFix[0].text, "Los códigos LAB0 y LAB1 son largos: 3 clases llegan sin aula; "
                                   "1 aula se junta con otra (LAB). Acórtelos en ITACA.");
    EXPECT_EQ(model.toFix[0].cost, ReportCost::Lost);
    // Six events fold into the ITACA fault: 2 kRoomCut, 1 kMerged and 3 kNoRoom. Its cost is Lost,
    // that of kMerged, even though kNoRoom has more events.
    EXPECT_EQ(model.toFix[0].events.size(), 6u);
    EXPECT_EQ(model.toFix[1].place, FixPlace::Horvex);
    EXPECT_EQ(model.toFix[1].text, "1 clase no colocada. Colóquelas en Horvex.");
    EXPECT_EQ(model.rules.size(), 1u);
    EXPECT_EQ(model.answers.size(), 1u);
    // All 9 events count: the 6 of the fault, kNotPlaced, and one line each in rules and answers.
    EXPECT_EQ(model.events, 9u);
    // Only toFix is counted ("2 cosas"). Answers and rules are named because both groups hold a
    // line here; the next test expects a different closing when there is only an answers line.
    EXPECT_EQ(closingLine(model), "El informe señala 2 cosas que corregir y recoge además lo que "
                                  "resulta de sus respuestas y lo que el intercambio no lleva por "
                                  "sus reglas.");

    // The details name the steps as the user knows them, without the program's codes.
    const std::string text = formatReport(model);
    // Details go by step title. Aulas holds 5 events: the 2 kRoomCut, kMerged, kNotPlaced and
    // kSmallSection, which all take add's default step. Horarios de grupo holds the 3 kNoRoom and
    // the kOtherTemplate line. The absence of "[" means every choice in the patterns was resolved.
    EXPECT_THAT(text, AllOf(HasSubstr("\nAulas (5 avisos)\n"), HasSubstr("\nHorarios de grupo ("),
                            Not(HasSubstr("BuildRooms")), Not(HasSubstr("[")),
                            HasSubstr("  Qué corregir en ITACA\n    - Los códigos"),
                            HasSubstr("  Qué corregir en Horvex\n    - 1 clase no colocada")));
    // Horvex's fixes come before "Lo que no pasa", and that section comes before the answers'
    // section.
    EXPECT_LT(text.find("Qué corregir en Horvex"), text.find("Lo que no pasa"));
    EXPECT_LT(text.find("Lo que no pasa"), text.find("Lo que resulta de sus respuestas"));
}

TEST(ReportModel, ClosingLineSaysWhenThereIsNothingToFix) {
    RunReport report;
    EXPECT_EQ(closingLine(buildReportModel(report, ReportRun::Export, {})),
              "El informe no señala nada que corregir.");
    add(report, &kOtherTemplate, "P2", "ApplyGroupTimetables", "otra_plantilla");
    const ReportModel model = buildReportModel(report, ReportRun::Export, {});
    // With only an Answers line, the closing mentions the answers and the chosen template, but no
    // rules.
    EXPECT_EQ(closingLine(model), "El informe no señala nada que corregir; recoge lo que resulta "
                                  "de sus respuestas y de la plantilla elegida.");
    EXPECT_THAT(formatReport(model), HasSubstr("Resumen\n  Nada que corregir.\n"));
}

TEST(ReportHead, NamesWhatTheRunWorkedOnAndWithWhat) {
    RunReport report;
    RunFacts& facts = *report.facts();
    facts.file = "/datos/centro ñ.xml";
    facts.documentLoaded = true;
    facts.centreName = "IES Uno";
    facts.centreCode = "46000001";
    facts.templateChosen = true;
    facts.templateCode = "HOR-M";
    facts.language = "castellano";
    facts.allTemplates = true;
    for (const char* code : {"BuildSubjectNames", "ApplyGroupTimetables",
                             "PruneUnusedGroupsAndTeachers", "BuildDayHourSlots"})
        facts.begin(stepOf(code));
    // Here end() follows the last begin, so no step is left open. The failure cases below leave
    // their last step begun, and the head names it as the step where the error occurred.
    facts.end();
    const ReportModel model = buildReportModel(
        report, ReportRun::Export, RunEnd{RunEnd::Outcome::Completed, "", "13/12/2026 10:00:00"});
    EXPECT_TRUE(model.head.completed);
    const std::string text = formatReport(model);
    EXPECT_THAT(text, StartsWith("Informe de la exportación\n\nLa exportación se ha completado"));
    EXPECT_THAT(text,
                AllOf(HasSubstr("Archivo de ITACA: /datos/centro ñ.xml\n"),
                      HasSubstr("Centro: IES Uno (código 46000001)\n"),
                      HasSubstr("Plantilla horaria: HOR-M\n"),
                      HasSubstr("Sí, tomar los datos de todas las plantillas: no se aplican "
                                "los horarios de grupo"),
                      HasSubstr("no se preguntó: solo se pregunta al tomar solo la "
                                "plantilla elegida"),
                      HasSubstr("Idioma: «castellano», que no es ninguno de los dos"),
                      HasSubstr("Fecha: 13/12/2026 10:00:00\n"), HasSubstr("Versión de Pelmira: "),
                      HasSubstr("Sin avisos: no se ha descartado")));
}

// How a run that did not complete is told: first, with the error, the state it left and what to
// do, and never as a clean run.
TEST(ReportHead, SaysFirstThatARunDidNotCompleteAndWhatItLeft) {
    // One run that did not complete. done lists the steps begun before the running one. running is
    // the step begun last and never ended, empty for none. expected holds pieces of the text that
    // must appear in that order.
    struct Case {
        const char* name;
        ReportRun run;
        std::vector<const char*> done;
        const char* running;
        RunEnd end;
        std::vector<std::string> expected; // pieces of the outcome, in order
    };
    // In "franjas a medias", nine steps wrote ASIGNOMT twice, ASIGT three times, and PROFT and
    // GRUPOST again in the pruning step, yet each table is listed once as rebuilt; DIASHORAST, the
    // running step's table, is the one left half done. In "aulas a medias", the tables of steps
    // never begun are listed as unchanged.
    const std::vector<Case> cases = {
        {"no empezó",
         ReportRun::Export,
         {},
         "",
         failed("El archivo x.xml no es XML."),
         {"La exportación NO se ha completado. Error: El archivo x.xml no es XML.",
          "No se ha tocado ninguna tabla de trabajo", "vuelva a exportar"}},
        {"franjas a medias",
         ReportRun::Export,
         {"BuildSubjectNames", "AddDutyNames", "BuildTeachers", "BuildRooms",
          "BuildCoursesAndGroups", "BuildAssignments", "ApplyGroupTimetables",
          "ApplyDutyTimetables", "PruneUnusedGroupsAndTeachers"},
         "BuildDayHourSlots",
         failed("La hora 8:00 no es válida."),
         {"NO se ha completado", "El error ocurrió en el paso Franjas horarias.",
          "Se han reconstruido ASIGNOMT (asignaturas y ocupaciones), PROFT (profesores), AULAT "
          "(aulas), CURSOST (cursos), GRUPOST (grupos) y ASIGT (clases).",
          "Ha quedado a medias DIASHORAST (franjas horarias)",
          "vuelva a exportar antes de abrir Horvex"}},
        {"aulas a medias",
         ReportRun::Export,
         {"BuildSubjectNames", "AddDutyNames", "BuildTeachers"},
         "BuildRooms",
         failed("AULAT está en uso."),
         {"Se han reconstruido ASIGNOMT (asignaturas y ocupaciones) y PROFT (profesores).",
          "Ha quedado a medias AULAT (aulas)",
          "Siguen como estaban, con los datos de la exportación anterior, CURSOST (cursos), "
          "GRUPOST (grupos), ASIGT (clases) y DIASHORAST (franjas horarias)."}},
        {"comprobación",
         ReportRun::Check,
         {"BuildSubjectNames"},
         "AddDutyNames",
         failed("Falta el atributo."),
         {"La comprobación NO se ha completado", "carpeta temporal"}},
        {"importación",
         ReportRun::Import,
         {},
         "Importar",
         failed("CURSOST no existe."),
         {"La importación NO se ha completado. Error: CURSOST no existe.",
          "No se ha escrito el documento de resultado", "vuelva a importar"}},
        {"falta SOLUC",
         ReportRun::Import,
         {},
         "",
         RunEnd{RunEnd::Outcome::InputMissing, "", ""},
         {"La importación no se ha completado: falta el archivo de entrada.",
          "No existe el horario de Horvex, SOLUC.DBF"}},
    };
    for (const Case& c : cases) {
        RunReport report;
        RunFacts& facts = *report.facts();
        for (const char* code : c.done)
            facts.begin(stepOf(code));
        // An empty running string means the run failed before beginning any step.
        if (*c.running)
            facts.begin(stepOf(c.running));
        // A missing file is recorded only for the InputMissing case, whose head names it.
        if (c.end.outcome == RunEnd::Outcome::InputMissing)
            facts.missingFiles.push_back("el horario de Horvex, SOLUC.DBF, en /w");
        const ReportModel model = buildReportModel(report, c.run, c.end);
        EXPECT_FALSE(model.head.completed) << c.name;
        const std::string text = formatReport(model);
        // Pieces are searched only past the title, which ends at the first blank line.
        std::size_t at = text.find("\n\n") + 2; // after the title
        for (const std::string& piece : c.expected) {
            const std::size_t found = text.find(piece, at);
            EXPECT_NE(found, std::string::npos) << c.name << ": " << piece << "\n" << text;
            if (found != std::string::npos)
                at = found;
        }
        EXPECT_THAT(text, Not(HasSubstr("Sin avisos"))) << c.name;
        // Step codes such as BuildRooms never reach the text; only the steps' titles do.
        EXPECT_THAT(text, Not(HasSubstr("Build"))) << c.name;
        EXPECT_LT(text.find("completado"), text.find("Archivo de ITACA")) << c.name;
    }
}

TEST(FormatReportHtml, IsAPageWithTheHeadTheSummaryAndTheFoldedDetails) {
    RunReport report;
    report.facts()->file = "a<b>.xml";
    // The step Importar has listed set to false, yet its event still heads a details section under
    // the step's title, as expected below.
    add(report, &kNotPlaced, "", "Importar", "no_colocado");
    // A value holding <, & and > checks escaping in the answers' summary.
    add(report, &kOtherTemplate, "<P&2>", "ApplyGroupTimetables", "otra_plantilla");
    const std::string html =
        formatReportHtml(buildReportModel(report, ReportRun::Import, failed("Sin \"CURSOST\".")));
    EXPECT_THAT(html, StartsWith("<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n"
                                 "<meta charset=\"utf-8\">\n<title>Informe de la "
                                 "importación</title>\n"));
    EXPECT_THAT(html,
                AllOf(HasSubstr("<div class=\"fin error\">\n<p>La importación NO se ha completado. "
                                "Error: Sin &quot;CURSOST&quot;.</p>"),
                      HasSubstr("<th scope=\"row\">Archivo de ITACA</th><td>a&lt;b&gt;.xml</td>"),
                      HasSubstr("<h3>Qué corregir en Horvex</h3>\n<ul>\n<li>1 clase no colocada. "
                                "Colóquelas en Horvex.</li>"),
                      HasSubstr("<details>\n<summary><strong>Lo que resulta de sus respuestas"),
                      HasSubstr("1 línea de otra plantilla: &lt;P&amp;2&gt;"),
                      HasSubstr("<h2>Detalle</h2>\n<details>\n<summary>Horario calculado por "
                                "Horvex (1 aviso)</summary>"),
                      HasSubstr("<p>Total: 2 avisos.</p>\n</body>\n</html>\n")));
    // The raw value never appears unescaped anywhere in the page.
    EXPECT_THAT(html, Not(HasSubstr("<P&2>")));
}

} // namespace
