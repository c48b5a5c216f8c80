// The import run from the reminder to the saved result, with scripted answers.

#include "import/import_run.h"
#include "import_fixture.h"
#include "itaca/chooser.h"
#include "platform/local_time.h"
#include "run/report.h"
#include "run/report_model.h"
#include "run/report_summary.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "text/text.h"
#include "xml_reader.h"

#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

namespace pelmira::testing {
namespace {

namespace fs = std::filesystem;
using run::RunOutcome;
using worktables::Table;
using worktables::WorkFolder;

// First message of every run, shown before the file is asked for; it is kept as raw UTF-8 bytes
// because messages are compared byte for byte.
const std::string kReminder =
    "Deber\xC3\xA1 Abrir el fichero XML de ITACA,\r\ndesde el cual realiz\xC3\xB3 la "
    "Importaci\xC3\xB3n a Horvex";
// Message shown when the XML or SOLUC is missing; the run then ends with InputMissing.
const std::string kMissing = "No existe archivo XML o Soluci\xC3\xB3n.";
// Message shown only when the run completes; failing runs leave it out.
const std::string kFinished = "Proceso finalizado";

// Every table the run may open; expectTablesReleased tries each of them.
const char* const kTables[] = {"SOLUC", "GRUPOST",  "CURSOST",    "PROFT",
                               "AULAT", "ASIGNOMT", "DIASHORAST", "ASIGT"};

// Builds the attributes expected on one horario_grupo element from a fixture ClassLine. Text
// fields go through toUtf8, time and order fields pass through as they are, and idioma is always
// empty.
Attributes groupLine(const std::string& plantilla, const importing::ClassLine& l) {
    auto u = [](const std::string& s) { return text::toUtf8(s); };
    return {{"plantilla", plantilla},
            {"dia_semana", u(l.dia_semana)},
            {"sesion_orden", l.sesion_orden},
            {"hora_desde", l.hora_desde},
            {"hora_hasta", l.hora_hasta},
            {"grupo", u(l.grupo)},
            {"ensenanza", u(l.ensenanza)},
            {"curso", u(l.curso)},
            {"contenido", u(l.contenido)},
            {"docente", u(l.docente)},
            {"aula", u(l.aula)},
            {"idioma", ""}};
}

// Same as groupLine, but for a horario_ocupacion element built from a DutyLine.
Attributes dutyLine(const std::string& plantilla, const importing::DutyLine& l) {
    auto u = [](const std::string& s) { return text::toUtf8(s); };
    return {{"plantilla", plantilla},         {"dia_semana", u(l.dia_semana)},
            {"sesion_orden", l.sesion_orden}, {"hora_desde", l.hora_desde},
            {"hora_hasta", l.hora_hasta},     {"docente", u(l.docente)},
            {"ensenanza", u(l.ensenanza)},    {"ocupacion", u(l.ocupacion)}};
}

// Collects only the attributes of each child, in document order, so comparing two lists checks
// both the values and the order of the lines; element names are checked on their own.
std::vector<Attributes> attributesOf(const XmlElement& section) {
    std::vector<Attributes> lines;
    for (const auto& c : section.children)
        lines.push_back(c.attributes);
    return lines;
}

// Fixture with a work folder HTEMP holding the work tables, DIASHORAST slots for template T1 and
// the SOLUC cases. The centre XML sits in a separate itaca folder, where the result is also
// expected.
class ImportRunTest : public ::testing::Test {
protected:
    // ui.file is what the scripted open dialog returns; tests clear or change it to act out a
    // cancelled dialog or another input.
    void SetUp() override {
        fs::create_directories(work);
        fs::create_directories(itacaDir);
        fs::copy_file(importData("centro.xml"), xml);
        writeWorkTables(folder);
        writeDayHourSlots(folder, "T1");
        copySoluc("soluc_cases.dbf", work);
        ui.file = xml;
    }

    // Each call builds a new ImportRun over the same state, ui and folder, so a test that runs
    // twice carries the state from the first run into the second.
    RunOutcome runImport() { return importing::ImportRun(state, ui, folder).run(); }

    // Every table of the run can be opened again: nothing is left holding one.
    void expectTablesReleased() {
        // Some tests delete a table before the run, so absent tables are skipped instead of being
        // reported as held.
        for (const char* name : kTables) {
            if (!folder.exists(std::string(name) + ".DBF"))
                continue;
            // Opening a table that is still held throws Error, as the chooser test shows for
            // DIASHORAST, so success here means the run let go of the table.
            EXPECT_NO_THROW(Table::open(folder, name)) << name;
        }
    }

    // Members are built in declaration order: dir first, then the paths that depend on it, then
    // folder, which depends on work. Moving dir lower would build the paths from an uninitialised
    // TempDir.
    TempDir dir;
    fs::path work = dir / "HTEMP";
    fs::path itacaDir = dir / "itaca";
    fs::path xml = itacaDir / "horario.xml";
    fs::path result = itacaDir / "ResultadoHorvexhorario.xml";
    WorkFolder folder{work};
    run::RunState state;
    ScriptedInteraction ui;
};

TEST_F(ImportRunTest, CompletedRunWritesEveryTranslatedRecordInSolucOrder) {
    std::string proposed;
    // The callback runs while the chooser is open; it records the template the chooser proposes.
    ui.chooser = [&](itaca::TemplateChooser& c) {
        proposed = c.templateText();
        // The chooser holds DIASHORAST until it is done.
        EXPECT_THROW(Table::open(folder, "DIASHORAST"), Error);
    };
    // The run time is bracketed by these two readings so the stamp can be checked against each
    // second in between.
    const std::time_t before = std::time(nullptr);
    EXPECT_EQ(runImport(), RunOutcome::Completed);
    const std::time_t after = std::time(nullptr);

    EXPECT_EQ(ui.messages, (std::vector<std::string>{kReminder, kFinished}));
    EXPECT_EQ(ui.chooserShown, 1);
    EXPECT_TRUE(ui.chooserErrors.empty());
    EXPECT_EQ(proposed, "T1") << "the template recorded in DIASHORAST is proposed";
    EXPECT_EQ(state.templateCode, "T1");
    // Template T1 has three periods. DIASHORAST is later rebuilt with 21 rows, three periods for
    // each of seven days.
    EXPECT_EQ(state.periodList.size(), 3u);
    EXPECT_EQ(state.transferResult, 1);
    // Zero means every busy indicator the run began was also ended.
    EXPECT_EQ(ui.busyDepth, 0);
    expectTablesReleased();

    std::vector<Attributes> groups, duties;
    // Expected lines in SOLUC record order; records that give no line are skipped in each section.
    for (const SolutionCase& c : solutionCases()) {
        if (c.classLine)
            groups.push_back(groupLine("T1", *c.classLine));
        if (c.dutyLine)
            duties.push_back(dutyLine("T1", *c.dutyLine));
    }
    const XmlFile f = readXmlFile(result);
    ASSERT_EQ(f.root.children.size(), 2u);
    EXPECT_EQ(f.root.children[0].name, "horarios_grupo");
    EXPECT_EQ(f.root.children[1].name, "horarios_ocupaciones");
    for (const auto& g : f.root.children[0].children)
        EXPECT_EQ(g.name, "horario_grupo");
    for (const auto& d : f.root.children[1].children)
        EXPECT_EQ(d.name, "horario_ocupacion");
    EXPECT_EQ(attributesOf(f.root.children[0]), groups);
    EXPECT_EQ(attributesOf(f.root.children[1]), duties);

    // The root: identity copied and trimmed, a new time stamp, nothing else.
    EXPECT_EQ(names(f.root.attributes), (std::vector<std::string>{"codigo", "denominacion", "curso",
                                                                  "fecha_exportacion", "version"}));
    EXPECT_EQ(value(f.root.attributes, "codigo"), "46000001");
    const std::string stamp = value(f.root.attributes, "fecha_exportacion");
    // The stamp must not be this fixed text; it has to be the time of the run, checked below.
    EXPECT_NE(stamp, "01/01/2020 00:00:00");
    // The local date and time of the run, in the system's text for them.
    bool stampOfTheRun = false;
    // The run may cross a second boundary, so every second from before to after is tried until one
    // matches the system's date and time text.
    for (std::time_t t = before; t <= after && !stampOfTheRun; ++t)
        stampOfTheRun = stamp == platform::localDateTimeText(platform::localTime(t));
    EXPECT_TRUE(stampOfTheRun) << stamp;

    // DIASHORAST was rebuilt for the template chosen in this run.
    Table slots = Table::open(folder, "DIASHORAST");
    EXPECT_EQ(slots.recordCount(), 21u);
}

// The first run gives the output with no observer; the second run over the same state must report
// events and still write the same bytes.
TEST_F(ImportRunTest, AnObserverIsToldWhyRecordsGiveNoLineOrEmptyValues) {
    ASSERT_EQ(runImport(), RunOutcome::Completed);
    const std::string withoutObserver = readFile(result);
    const std::string slotsWithoutObserver = readFile(work / "DIASHORAST.DBF");

    run::RunReport report;
    state.observer = &report;
    ASSERT_EQ(runImport(), RunOutcome::Completed);

    // Class walk first, then the duty walk, each in record order.
    const std::vector<std::pair<int, std::string>> expected{
        {3, "no_colocado"},
        {4, "no_colocado"},
        {5, "no_colocado"},
        {6, "no_colocado"},
        {8, "dia_fuera"},
        {9, "dia_fuera"},
        {10, "docente_no_encontrado"},
        {12, "aula_no_encontrada"},
        {13, "aula_no_encontrada"},
        {14, "grupo_no_encontrado"},
        {15, "grupo_no_encontrado"},
        {16, "contenido_no_encontrado"},
        {17, "docente_no_encontrado"},
        {19, "sesion_no_encontrada"},
        {20, "sesion_no_encontrada"},
        {32, "contenido_no_encontrado"},
        {7, "no_colocado"},
        {11, "docente_no_encontrado"},
        {18, "ocupacion_no_encontrada"},
        {29, "ocupacion_no_encontrada"},
        {30, "sesion_no_encontrada"},
    };
    std::vector<std::pair<int, std::string>> got;
    for (const auto& e : report.events()) {
        // Only events of the import step are counted here.
        if (e.step != "Importar")
            continue;
        // "... (registro 12 de SOLUC)": the record as Horvex shows it, then its number.
        const std::size_t at = e.location.rfind("(registro ");
        ASSERT_NE(at, std::string::npos) << e.location;
        EXPECT_TRUE(e.location.ends_with(" de SOLUC)")) << e.location;
        got.emplace_back(std::stoi(std::string(e.location.substr(at + 10))), std::string(e.kind));
        EXPECT_FALSE(e.message.empty());
    }
    EXPECT_EQ(got, expected);

    // The result is the same with or without an observer (but for the time stamp).
    auto withoutStamp = [](std::string xmlText) {
        const auto at = xmlText.find("fecha_exportacion=\"");
        return xmlText.erase(at, xmlText.find('"', at + 19) - at);
    };
    EXPECT_EQ(withoutStamp(readFile(result)), withoutStamp(withoutObserver));
    EXPECT_EQ(readFile(work / "DIASHORAST.DBF"), slotsWithoutObserver);
}

// The texts the report shows: the record, what happened and why.
TEST_F(ImportRunTest, TheObserverIsToldWhatHappenedToARecordAndWhy) {
    run::RunReport report;
    state.observer = &report;
    ASSERT_EQ(runImport(), RunOutcome::Completed);
    // try_emplace keeps the first event of each kind and ignores later ones, which gives one
    // sample text per kind.
    std::map<std::string, std::string> firstOfKind; // kind -> "location: message"
    for (const auto& e : report.events())
        firstOfKind.try_emplace(std::string(e.kind), e.line());
    const std::map<std::string, std::string> expected{
        {"aula_no_encontrada",
         "clase de Horvex: grupo 1ESOA, asignatura MAT, profesor AGL, aula A999, día 1, hora 1 "
         "(registro 12 de SOLUC): el aula A999 no está en AULAT; llega a ITACA sin aula"},
        {"contenido_no_encontrado",
         "clase de Horvex: grupo 1ESOA, asignatura mat, profesor AGL, aula A101, día 1, hora 1 "
         "(registro 16 de SOLUC): no llega a ITACA: asignatura mat no está en ASIGNOMT"},
        {"dia_fuera",
         "clase de Horvex: grupo 1ESOA, asignatura MAT, profesor AGL, aula A101, día 8, hora 1 "
         "(registro 8 de SOLUC): el DIA 8 no es un día de 1 a 7; dia_semana queda vacío"},
        {"docente_no_encontrado",
         "clase de Horvex: grupo 1ESOA, asignatura MAT, profesor XXX, aula A101, día 1, hora 2 "
         "(registro 10 de SOLUC): el profesor XXX no está en PROFT; llega a ITACA sin profesor"},
        {"grupo_no_encontrado",
         "clase de Horvex: grupo 3ESOZ, asignatura MAT, profesor AGL, aula A101, día 1, hora 1 "
         "(registro 14 de SOLUC): no llega a ITACA: grupo 3ESOZ no está en GRUPOST"},
        {"no_colocado",
         "clase de Horvex: grupo 1ESOA, asignatura MAT, profesor AGL, aula A101, día 0, hora 1 "
         "(registro 3 de SOLUC): no llega a ITACA, Horvex no la ha colocado en el horario"},
        {"ocupacion_no_encontrada",
         "ocupación de Horvex gua: profesor AGO, día 1, hora 1 (registro 18 de SOLUC): no llega a "
         "ITACA: ocupación gua no está en ASIGNOMT"},
        {"sesion_no_encontrada",
         "clase de Horvex: grupo 1ESOA, asignatura MAT, profesor AGL, aula A101, día 1, hora 4 "
         "(registro 19 de SOLUC): no llega a ITACA, la hora 4 no es una sesión de la plantilla"},
    };
    EXPECT_EQ(firstOfKind, expected);
    for (const auto& e : report.events())
        EXPECT_EQ(e.step, "Importar");

    // A duty record needs its teacher: the same lookup drops it.
    std::vector<std::string> dutyTeacher;
    // Record 11 has an unknown teacher; as a duty it gives exactly one event, with this message.
    for (const auto& e : report.events())
        if (e.location.ends_with("(registro 11 de SOLUC)"))
            dutyTeacher.emplace_back(e.message);
    EXPECT_EQ(dutyTeacher,
              std::vector<std::string>{"no llega a ITACA: profesor XXX no está en PROFT"});

    // The report as pelmira-cli and the window show it: grouped, with a count per kind.
    const std::string text =
        run::formatReport(run::buildReportModel(report, run::ReportRun::Import, {}));
    // 21 is the number of events in the list checked by the earlier test.
    EXPECT_NE(text.find("\nHorario calculado por Horvex (21 avisos)\n"), std::string::npos) << text;
    // Five records are not placed: records 3 to 6 in the class walk and record 7 in the duty walk.
    EXPECT_NE(text.find("  Registros no colocados (DIA u HORA 0), que se descartan: 5\n"
                        "    clase de Horvex: grupo "),
              std::string::npos)
        << text;
}

// The summary of the same run: what does not reach ITACA, then what reaches it with a value
// left empty, one line per cause with the codes that caused it.
TEST_F(ImportRunTest, TheSummaryTellsWhatDoesNotReachItacaAndWhatReachesItIncomplete) {
    run::RunReport report;
    state.observer = &report;
    ASSERT_EQ(runImport(), RunOutcome::Completed);
    std::vector<std::string> got;
    for (const auto& line : run::summarize(report.events())) {
        // No summary line here has the Cut cost.
        EXPECT_NE(line.cost, run::ReportCost::Cut);
        // The fact, without what to do about it (every line here says it, in Horvex).
        EXPECT_EQ(line.place, run::FixPlace::Horvex) << line.text;
        // Only the text up to the first ". " is kept: the fact, without the advice that follows
        // it.
        got.push_back(std::string(run::costHeading(line.cost)) + " | " +
                      line.text.substr(0, line.text.find(". ")));
    }
    const std::string lost = "Datos que se pierden | ";
    const std::string empty = "Datos que llegan con un valor vacío | ";
    // The counts match the records in the earlier event list. Records 3 to 6 are unplaced classes
    // and record 7 an unplaced duty. Records 14 and 15 have unknown groups, 16 and 32 unknown
    // subjects, 19 and 20 unknown sessions, and 18 and 29 unknown occupations. Record 11 is the
    // duty with teacher XXX and record 30 the duty session. Days come from records 8 and 9,
    // teachers from records 10 and 17, and classrooms from records 12 and 13.
    const std::vector<std::string> expected{
        lost + "4 líneas de horario no llegan a ITACA porque Horvex no las ha colocado (DIA u "
               "HORA 0)",
        lost + "2 líneas de horario no llegan a ITACA: los grupos 1esoa y 3ESOZ no están en "
               "GRUPOST",
        lost + "2 líneas de horario no llegan a ITACA: las asignaturas FIS y mat no están en "
               "ASIGNOMT",
        lost + "2 líneas de horario no llegan a ITACA: las sesiones 3.5 y 4 no están en la "
               "plantilla",
        lost + "2 líneas de ocupación no llegan a ITACA: las ocupaciones ZZZ y gua no están en "
               "ASIGNOMT",
        lost + "1 línea de ocupación no llega a ITACA porque Horvex no la ha colocado (DIA u "
               "HORA 0)",
        lost + "1 línea de ocupación no llega a ITACA: el profesor XXX no está en PROFT",
        lost + "1 línea de ocupación no llega a ITACA: la sesión 7 no está en la plantilla",
        empty + "2 líneas llegan a ITACA sin día de la semana: los DIA -1 y 8 no son de 1 a 7",
        empty + "2 líneas de horario llegan a ITACA sin profesor: los profesores XXX y agl no "
                "están en PROFT",
        empty + "1 línea de horario llega a ITACA sin aula: el aula A999 no está en AULAT",
        empty + "1 línea de horario llega a ITACA sin aula porque Horvex no le dio aula",
    };
    EXPECT_EQ(got, expected);
    // Every event carries a cause, which is what summarize groups by.
    for (const auto& e : report.events())
        EXPECT_NE(e.cause, nullptr) << e.line();
}

TEST_F(ImportRunTest, AnObserverIsToldOfATemplateWithoutPeriods) {
    run::RunReport report;
    state.observer = &report;
    // The chooser's text is replaced with a template that has no periods.
    ui.chooser = [](itaca::TemplateChooser& c) { c.setTemplateText("NINGUNA"); };
    ASSERT_EQ(runImport(), RunOutcome::Completed);
    EXPECT_EQ(report.count("plantilla_sin_sesiones"), 1u);
    // This event is the first one reported, ahead of every record event.
    EXPECT_EQ(report.events().front().line(),
              "plantilla NINGUNA: no tiene sesiones de lunes; DIASHORAST queda vacía y ningún "
              "registro da línea");
    // Every record that gets as far as its period is dropped there: the 17 that give a line with
    // T1 and the 3 that T1 drops there too (records 19, 20 and 30).
    EXPECT_EQ(report.count("sesion_no_encontrada"), 20u);
    const XmlFile f = readXmlFile(result);
    EXPECT_TRUE(f.root.children.at(0).children.empty());
    EXPECT_TRUE(f.root.children.at(1).children.empty());
}

TEST_F(ImportRunTest, TheTemplateChosenInTheChooserDecidesThePeriods) {
    // The text typed in the chooser, not the one it proposes, decides the template.
    ui.chooser = [](itaca::TemplateChooser& c) { c.setTemplateText("T2"); };
    EXPECT_EQ(runImport(), RunOutcome::Completed);
    EXPECT_EQ(state.templateCode, "T2");

    // T2 has a single period: only the records of slot 1 give lines, with T2's times.
    std::vector<Attributes> groups, duties;
    for (const SolutionCase& c : solutionCases()) {
        // In the fixture, 08:00 is the start of T1's first period; those records keep their line
        // and take T2's times.
        if (c.classLine && c.classLine->hora_desde == "08:00") {
            auto l = *c.classLine;
            l.hora_desde = "15:00";
            l.hora_hasta = "15:55";
            groups.push_back(groupLine("T2", l));
        }
        if (c.dutyLine && c.dutyLine->hora_desde == "08:00") {
            auto l = *c.dutyLine;
            l.hora_desde = "15:00";
            l.hora_hasta = "15:55";
            duties.push_back(dutyLine("T2", l));
        }
    }
    ASSERT_FALSE(groups.empty());
    const XmlFile f = readXmlFile(result);
    EXPECT_EQ(attributesOf(f.root.children.at(0)), groups);
    EXPECT_EQ(attributesOf(f.root.children.at(1)), duties);

    Table slots = Table::open(folder, "DIASHORAST");
    // One period for each of seven days gives 7 rows.
    EXPECT_EQ(slots.recordCount(), 7u);
    ASSERT_TRUE(slots.first());
    EXPECT_EQ(slots.text("PLANTILLA"), "T2");
}

TEST_F(ImportRunTest, TheMainWindowsLanguageNamesTheDays) {
    // Only exactly kCastilian gives Castilian day names; the third case expects Dilluns, so that
    // language text falls back to Valencian.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(text::kValencian), "Dilluns"},
        {std::string(text::kCastilian), "Lunes"},
        {"castellano", "Dilluns"},
    };
    for (const auto& [language, monday] : cases) {
        SCOPED_TRACE(language);
        state.language = language;
        fs::remove(result);
        EXPECT_EQ(runImport(), RunOutcome::Completed);
        EXPECT_EQ(state.language, language) << "the chooser's selector is not taken back";
        Table slots = Table::open(folder, "DIASHORAST");
        ASSERT_TRUE(slots.first());
        EXPECT_EQ(slots.text("TEXTODIA"), monday);
    }
}

// Each case builds its own folder, with the XML placed next to HTEMP. The run must stop before the
// chooser, leave DIASHORAST byte for byte as it was, and write no result.
TEST_F(ImportRunTest, MissingInputs) {
    struct Case {
        const char* what;
        bool xmlPresent;
        bool solucPresent;
        bool dialogCancelled;
        bool embedded;
    };
    const Case cases[] = {
        {"no XML file", false, true, false, false},
        {"no SOLUC.DBF", true, false, false, false},
        {"neither", false, false, false, false},
        {"dialog cancelled, nothing chosen before", true, true, true, false},
        {"no XML file, embedded", false, true, false, true},
        {"no SOLUC.DBF, embedded", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        fs::create_directories(d / "HTEMP");
        WorkFolder f(d / "HTEMP");
        writeWorkTables(f);
        // No template is given here, unlike in the fixture, which uses T1.
        writeDayHourSlots(f);
        if (c.solucPresent)
            copySoluc("soluc_cases.dbf", d / "HTEMP");
        if (c.xmlPresent)
            fs::copy_file(importData("centro.xml"), d / "horario.xml");
        const std::string slotsBefore = readFile(d / "HTEMP" / "DIASHORAST.DBF");

        run::RunState s;
        s.embedded = c.embedded;
        ScriptedInteraction u;
        // A cancelled dialog leaves u.file empty, and the new RunState holds no earlier file name,
        // so the run has no XML to use.
        if (!c.dialogCancelled)
            u.file = d / "horario.xml";
        EXPECT_EQ(importing::ImportRun(s, u, f).run(), RunOutcome::InputMissing);
        EXPECT_EQ(u.messages, (std::vector<std::string>{kReminder, kMissing}));
        EXPECT_EQ(u.chooserShown, 0);
        // A missing input sets -1 only when the run is embedded; otherwise the value stays 0.
        EXPECT_EQ(s.transferResult, c.embedded ? -1 : 0);
        EXPECT_FALSE(fs::exists(d / "ResultadoHorvexhorario.xml"));
        EXPECT_EQ(readFile(d / "HTEMP" / "DIASHORAST.DBF"), slotsBefore);
    }
}

TEST_F(ImportRunTest, SolucIsFoundWhateverTheLetterCaseOfItsName) {
    fs::remove(work / "SOLUC.DBF");
    // The copy is stored under a lower-case name.
    copySoluc("soluc_cases.dbf", work, "soluc.dbf");
    EXPECT_EQ(runImport(), RunOutcome::Completed);
    EXPECT_TRUE(fs::exists(result));
}

TEST_F(ImportRunTest, CancelledDialogKeepsTheFileOfAnEarlierAttempt) {
    // A file name kept from an earlier attempt is used when the dialog returns nothing. Without it
    // the run ends as in the cancelled case of MissingInputs.
    state.xmlFileName = xml;
    ui.file.reset();
    EXPECT_EQ(runImport(), RunOutcome::Completed);
    EXPECT_TRUE(fs::exists(result));
}

TEST_F(ImportRunTest, InputThatIsNoCentreDocumentStopsBeforeAnythingChanges) {
    const std::pair<const char*, std::string> cases[] = {
        {"not XML", "esto no es XML\n"},
        {"truncated", "<?xml version=\"1.0\"?>\n<centro codigo=\"1\" denominacion=\"x\""},
        {"empty file", ""},
        {"root is not centro", "<?xml version=\"1.0\"?>\n<escuela codigo=\"1\"/>\n"},
    };
    for (const auto& [what, content] : cases) {
        SCOPED_TRACE(what);
        { std::ofstream(xml, std::ios::binary | std::ios::trunc) << content; }
        const std::string slotsBefore = readFile(work / "DIASHORAST.DBF");
        ScriptedInteraction u;
        u.file = xml;
        run::RunState s;
        s.embedded = true;
        // Even though the run is embedded, a load error leaves transferResult at 0, unlike a
        // missing input, which sets -1. The error text must name the input file.
        try {
            importing::ImportRun(s, u, folder).run();
            ADD_FAILURE() << "no error";
        } catch (const itaca::LoadError& e) {
            EXPECT_NE(std::string(e.what()).find("horario.xml"), std::string::npos) << e.what();
        }
        EXPECT_EQ(u.messages, (std::vector<std::string>{kReminder}));
        EXPECT_EQ(u.chooserShown, 0);
        EXPECT_EQ(s.transferResult, 0);
        EXPECT_EQ(readFile(work / "DIASHORAST.DBF"), slotsBefore);
        EXPECT_FALSE(fs::exists(result));
        expectTablesReleased();
    }
}

TEST_F(ImportRunTest, MissingCursostEndsTheRunWithoutAResult) {
    fs::remove(work / "CURSOST.DBF");
    state.embedded = true;
    // The run throws after the reminder, so no finish message is shown, and it still ends every
    // busy indicator and releases every table.
    EXPECT_THROW(runImport(), Error);
    EXPECT_FALSE(fs::exists(result));
    EXPECT_EQ(state.transferResult, 0);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{kReminder}));
    EXPECT_EQ(ui.busyDepth, 0);
    expectTablesReleased();
}

TEST_F(ImportRunTest, SolucLackingAFieldEndsTheRunWithoutAResult) {
    copySoluc("soluc_no_aula.dbf", work);
    EXPECT_THROW(runImport(), Error);
    EXPECT_FALSE(fs::exists(result));
    EXPECT_EQ(state.transferResult, 0);
    expectTablesReleased();
}

TEST_F(ImportRunTest, InputRootLackingAnAttributeEndsTheRunWithoutAResult) {
    // The root has only codigo, denominacion and curso. The temporary stream is closed at the end
    // of this statement, before the run reads the file.
    std::ofstream(xml, std::ios::binary | std::ios::trunc)
        << "<?xml version=\"1.0\"?>\n<centro codigo=\"1\" denominacion=\"x\" curso=\"2\"/>\n";
    EXPECT_THROW(runImport(), Error);
    EXPECT_FALSE(fs::exists(result));
    EXPECT_EQ(state.transferResult, 0);
    expectTablesReleased();
}

TEST_F(ImportRunTest, EmptySolucGivesTwoEmptySections) {
    copySoluc("soluc_empty.dbf", work);
    // An empty SOLUC still gives both sections, each with no lines.
    EXPECT_EQ(runImport(), RunOutcome::Completed);
    const XmlFile f = readXmlFile(result);
    ASSERT_EQ(f.root.children.size(), 2u);
    EXPECT_EQ(f.root.children[0].name, "horarios_grupo");
    EXPECT_EQ(f.root.children[1].name, "horarios_ocupaciones");
    EXPECT_TRUE(f.root.children[0].children.empty());
    EXPECT_TRUE(f.root.children[1].children.empty());
}

TEST_F(ImportRunTest, DayHourTableMissingAtTheStart) {
    // The chooser cannot propose a template and shows the engine's error; with no template
    // typed the period list is empty, DIASHORAST is rebuilt without rows and no line is found.
    fs::remove(work / "DIASHORAST.DBF");
    EXPECT_EQ(runImport(), RunOutcome::Completed);
    EXPECT_EQ(ui.chooserErrors.size(), 1u);
    EXPECT_EQ(state.templateCode, "");
    const XmlFile f = readXmlFile(result);
    EXPECT_TRUE(f.root.children.at(0).children.empty());
    EXPECT_TRUE(f.root.children.at(1).children.empty());
    Table slots = Table::open(folder, "DIASHORAST");
    EXPECT_EQ(slots.recordCount(), 0u);
}

TEST_F(ImportRunTest, ReplacesAnEarlierResult) {
    // The earlier content is not XML, so reading the root as centro proves the whole file was
    // replaced.
    std::ofstream(result, std::ios::binary) << "resultado anterior";
    EXPECT_EQ(runImport(), RunOutcome::Completed);
    EXPECT_EQ(readXmlFile(result).root.name, "centro");
}

TEST_F(ImportRunTest, FailedSaveLeavesNoResultAndNoTemporaryFile) {
    // A directory under the result's name makes the save fail.
    fs::create_directory(result);
    EXPECT_THROW(runImport(), Error);
    EXPECT_TRUE(fs::is_directory(result));
    EXPECT_TRUE(fs::is_empty(result));
    // Only these two entries remain, so no temporary file is left next to the result.
    EXPECT_EQ(entryNames(itacaDir),
              (std::vector<std::string>{"ResultadoHorvexhorario.xml", "horario.xml"}));
    EXPECT_EQ(state.transferResult, 0);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{kReminder}));
    EXPECT_EQ(ui.busyDepth, 0);
    expectTablesReleased();
}

TEST_F(ImportRunTest, InputWithoutExtension) {
    // With no extension, the result name is the bare name with the prefix added, and nothing is
    // appended to it.
    const fs::path bare = itacaDir / "horario";
    fs::copy_file(xml, bare);
    ui.file = bare;
    EXPECT_EQ(runImport(), RunOutcome::Completed);
    EXPECT_TRUE(fs::is_regular_file(itacaDir / "ResultadoHorvexhorario"));
    EXPECT_FALSE(fs::exists(result));
}

TEST(ResultFileName, ResultadoHorvexBeforeTheFileNameInItsFolder) {
    // Only the file name gets the prefix. Its case, blanks and extension are kept as they are, and
    // dots in folder names or within the file name make no difference.
    const std::pair<fs::path, fs::path> cases[] = {
        {"/a/b/horario.xml", "/a/b/ResultadoHorvexhorario.xml"},
        {"horario.xml", "ResultadoHorvexhorario.xml"},
        {"/a/horario", "/a/ResultadoHorvexhorario"},
        {"/a/b.c/Centro 2026.XML", "/a/b.c/ResultadoHorvexCentro 2026.XML"},
        {"rel/dir/x.y.xml", "rel/dir/ResultadoHorvexx.y.xml"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(importing::resultFileName(in), out) << in;
}

} // namespace
} // namespace pelmira::testing
