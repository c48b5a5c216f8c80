// pelmira-cli check and pelmira-cli export --report: the report on standard output, the real
// work tables left alone by check, its scratch folder removed, the tables of export the same
// with and without --report, and the report of a run that ends on an error.

#include "support/run_cli.h"
#include "support/scratch_folder.h"
#include "support/temp_dir.h"
#include "worktables/table.h"
#include "worktables/workfolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// The centre fixture that the export, check and import tests all run on. PELMIRA_EXPORT_DATA is a
// build-time macro naming the data folder. The report counts asserted below, such as "Total: 36
// avisos", are the 36 events that kCentreEvents in report_test.cpp lists for a whole export of
// this file.
const fs::path kCentre = fs::path(PELMIRA_EXPORT_DATA) / "report_centre.xml";

using Result = pelmira::testing::ProgramResult;
using pelmira::testing::readFile;

// A folder for one test: the Wine prefix whose C:\HTEMP is the real work folder, a temporary
// folder (TMPDIR) and the captured output of pelmira-cli.
class ReportCli : public ::testing::Test {
protected:
    // Declared first because the three paths below are built from it in their initializers, and
    // members are initialized in declaration order.
    pelmira::testing::TempDir tmp;
    fs::path wine = tmp / "wine";
    // The folder a run uses as C:\HTEMP when no --workdir is given. Tests plant files here to
    // check that check leaves them alone.
    fs::path realWork = wine / "drive_c" / "HTEMP";
    // Passed as TMPDIR so that tests can assert the program's scratch folder is gone by finding
    // this folder empty afterwards.
    fs::path scratch = tmp / "tmp";

    // Both folders must exist before any test: fs::is_empty throws on a path that does not exist,
    // and check reads realWork by default.
    void SetUp() override {
        fs::create_directories(realWork);
        fs::create_directories(scratch);
    }

    // Runs the program with WINEPREFIX and TMPDIR set for the child to this test's folders. The
    // arguments are taken by value and moved on, so callers can pass temporaries built by with().
    Result cli(std::vector<std::string> args) {
        return pelmira::testing::runCli(
            std::move(args), {{{"WINEPREFIX", wine.string()}, {"TMPDIR", scratch.string()}}});
    }
};

// The answers to the run's questions, given as options so no run waits for input. They are P1,
// Castilian, "no" to grouping and "si" to pruning, the same choices report_test.cpp makes through
// its Answers defaults.
const std::vector<std::string> kAnswers = {
    "--template",       "P1", "--language",       "CASTELLANO",
    "--group-question", "no", "--prune-question", "si"};

// Returns head followed by tail. head is a copy, so shared lists such as kAnswers and import stay
// unchanged. For example, with({"check", x}, kAnswers) yields 2 + 8 = 10 arguments.
std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST_F(ReportCli, CheckPrintsTheReportAndTouchesNoWorkTable) {
    // A marker table with known text. If check rewrote, removed or added any work table, the
    // fileContents assertion below would fail.
    std::ofstream(realWork / "ASIGT.DBF") << "not touched";
    // No --workdir here: check takes none, so realWork is the only folder a run could touch.
    const Result r = cli(with({"check", kCentre.string()}, kAnswers));
    EXPECT_EQ(r.status, 0) << r.err;
    // The warnings go only into the report on standard output, and nothing is written to standard
    // error.
    EXPECT_THAT(r.err, IsEmpty());
    // The head first (how it ended, with what), then the summary, what to fix first and the
    // most serious first; the details below it.
    EXPECT_THAT(r.out, StartsWith("Informe de la comprobación (no se han tocado las tablas de "
                                  "trabajo)\n\nLa comprobación se ha completado"));
    EXPECT_THAT(r.out, HasSubstr("\nPlantilla horaria: P1\n"));
    // Each summary line ends with ". " because an instruction on what to do follows the list of
    // values.
    EXPECT_THAT(r.out, HasSubstr("\nResumen\n  Qué corregir en ITACA\n    - 1 contenido no "
                                 "llega a ASIGNOMT porque su código abreviado a 10 caracteres ya "
                                 "era de otro: ABCDEFGHXXKL. "));
    EXPECT_THAT(r.out, HasSubstr("\n    - 1 línea de horario sin aula: el aula AULA9 no está en "
                                 "AULAT. "));
    // The detail is headed by step in the user's words, with that step's event count. The
    // subject-names step reports 3 events for this centre.
    EXPECT_THAT(r.out, HasSubstr("\nDetalle\n\nAsignaturas (3 avisos)\n"));
    EXPECT_THAT(r.out, HasSubstr("  Líneas sin fila en ASIGT, que se descartan: 5\n    clase de "
                                 "1A, contenido NOEXIST, docente 111, aula A01 (línea 5 de "
                                 "horarios_grupo): no llega a Horvex, no hay fila en ASIGT para "
                                 "grupo 1A, curso C1, contenido NOEXIST (no hay ningún contenido "
                                 "NOEXIST del curso C1)\n"));
    // Check reports the same 36 events that a full export of this centre produces.
    EXPECT_THAT(r.out, HasSubstr("\nTotal: 36 avisos.\n"));
    // Neither the run's messages nor its questions: only the report.
    EXPECT_THAT(r.out, Not(HasSubstr("Proceso finalizado")));
    // ElementsAre needs exactly one entry: the marker, with its text unchanged.
    EXPECT_THAT(pelmira::testing::fileContents(realWork),
                ::testing::ElementsAre(::testing::Pair("ASIGT.DBF", "not touched")));
    EXPECT_TRUE(fs::is_empty(scratch)); // the scratch folder is gone
}

TEST_F(ReportCli, CheckOfAMissingFileSaysSoAndEndsWithStatus3) {
    const Result r = cli({"check", (tmp / "none.xml").string()});
    // Status 3 is for an input file that cannot be found. It is distinct from 2, for a wrong
    // option, and 1, for a run that fails part way.
    EXPECT_EQ(r.status, 3);
    EXPECT_THAT(r.err, HasSubstr("No existe archivo"));
    // No report head is printed for an absent file. A run that fails after starting still prints
    // its report, as ExportEndingOnAnErrorReportsWhatCameBeforeIt shows.
    EXPECT_THAT(r.out, IsEmpty());
    EXPECT_TRUE(fs::is_empty(scratch));
}

TEST_F(ReportCli, CheckTakesNeitherAWorkFolderNorReport) {
    // Each option is given the value "x". The rejection names the option itself, so the same
    // message text is expected for both.
    for (const char* option : {"--workdir", "--report"}) {
        const Result r = cli({"check", kCentre.string(), option, "x"});
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_THAT(r.err, HasSubstr(std::string("pelmira-cli check: opción desconocida '") +
                                     option + "'"));
    }
}

// Each run gets its own work folder, so the two sets of tables can be compared file by file.
TEST_F(ReportCli, ExportWithReportWritesTheSameTablesAndPrintsTheReportAfterTheRun) {
    const fs::path plain = tmp / "plain";
    const fs::path reported = tmp / "reported";
    fs::create_directories(plain);
    fs::create_directories(reported);
    const Result a = cli(with({"export", kCentre.string(), "--workdir", plain.string()}, kAnswers));
    const Result b = cli(
        with({"export", kCentre.string(), "--workdir", reported.string(), "--report"}, kAnswers));
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    // The file maps are compared whole: the same names and identical contents.
    EXPECT_TRUE(pelmira::testing::fileContents(plain) == pelmira::testing::fileContents(reported));
    // Seven tables guard against both folders being empty, which would make the equality above
    // meaningless.
    EXPECT_EQ(pelmira::testing::fileContents(plain).size(), 7u);
    // The run's own output first, unchanged, then the report.
    EXPECT_THAT(b.out, StartsWith(a.out));
    EXPECT_THAT(b.out.substr(a.out.size()),
                StartsWith("Informe de la exportación\n\nLa exportación se ha completado"));
    EXPECT_THAT(b.out, HasSubstr("\nResumen\n  Qué corregir en ITACA\n"));
    EXPECT_THAT(b.out, HasSubstr("\nDetalle\n\nAsignaturas (3 avisos)\n"));
    EXPECT_THAT(b.out, HasSubstr("\nTotal: 36 avisos.\n"));
    // Without --report no report text appears at all.
    EXPECT_THAT(a.out, Not(HasSubstr("Informe")));
}

TEST_F(ReportCli, ExportEndingOnAnErrorReportsWhatCameBeforeIt) {
    std::string xml = readFile(kCentre);
    const std::string line4 = "contenido=\"LEN\" docente=\"111\" aula=\"AULA9\"";
    // Asserted before replacing: if the text were absent, find would give npos and replace would
    // throw std::out_of_range.
    ASSERT_NE(xml.find(line4), std::string::npos);
    // Removes the aula attribute from the fourth timetable line of the chosen template, so the run
    // stops with an error on that line.
    xml.replace(xml.find(line4), line4.size(), "contenido=\"LEN\" docente=\"111\"");
    const fs::path file = tmp.write("roto.xml", xml);
    const fs::path work = tmp / "work";
    fs::create_directories(work);
    const Result r =
        cli(with({"export", file.string(), "--workdir", work.string(), "--report"}, kAnswers));
    // A run that stops part way ends with status 1, yet it still prints the report built so far.
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("Falta el atributo 'aula'"));
    EXPECT_THAT(r.out, HasSubstr("Informe de la exportación\n"));
    EXPECT_THAT(r.out, HasSubstr("(línea 3 de horarios_grupo): el docente 555 no está en PROFT"));
    // The head says first that the run did not complete, where it stopped and what it left.
    EXPECT_THAT(r.out, HasSubstr("Informe de la exportación\n\nLa exportación NO se ha "
                                 "completado. Error: Falta el atributo 'aula'"));
    // The head names the table left half-written and tells the user to export again before opening
    // Horvex.
    EXPECT_THAT(r.out, HasSubstr("Ha quedado a medias ASIGT (clases)"));
    EXPECT_THAT(r.out, HasSubstr("vuelva a exportar antes de abrir Horvex"));
    EXPECT_THAT(r.out, Not(HasSubstr("Sin avisos")));
    // ApplyDutyTimetables comes after the group timetables, so no text from that step may appear
    // once the run has stopped.
    EXPECT_THAT(r.out, Not(HasSubstr("ApplyDutyTimetables")));
    EXPECT_THAT(r.out, Not(HasSubstr("Proceso finalizado")));

    // check says the same and leaves nothing behind.
    const Result c = cli(with({"check", file.string()}, kAnswers));
    EXPECT_EQ(c.status, 1);
    EXPECT_THAT(c.err, HasSubstr("Falta el atributo 'aula'"));
    EXPECT_THAT(c.out, HasSubstr("(línea 3 de horarios_grupo): el docente 555 no está en PROFT"));
    EXPECT_THAT(c.out, HasSubstr("La comprobación NO se ha completado"));
    EXPECT_TRUE(fs::is_empty(scratch));
}

// SOLUC as Horvex leaves it, for the tables the export of the centre wrote: a placed class record
// that translates, one not placed, one whose slot the template does not have.
void writeSoluc(const fs::path& dir) {
    using pelmira::worktables::FieldType;
    // Creates SOLUC in dir with the columns read back by import. HORA is a float column and DIA an
    // integer one.
    auto t = pelmira::worktables::Table::rebuild(pelmira::worktables::WorkFolder(dir), "SOLUC",
                                                 {{"ASIG", FieldType::Text, 10},
                                                  {"TAREA", FieldType::Text, 10},
                                                  {"DIA", FieldType::Integer},
                                                  {"HORA", FieldType::Float},
                                                  {"CODGRUPO", FieldType::Text, 10},
                                                  {"PROF", FieldType::Text, 10},
                                                  {"AULA", FieldType::Text, 10}});
    const struct {
        int day;
        double slot;
    } records[] = {{1, 1}, {0, 1}, {2, 9}};
    for (const auto& r : records) {
        // Each record is opened with append, filled, then stored with post, all with the same
        // class values so that only the day and slot differ.
        t.append();
        t.setText("ASIG", "MAT1");
        t.setText("TAREA", "*479");
        t.setInteger("DIA", r.day);
        t.setNumber("HORA", r.slot);
        t.setText("CODGRUPO", "1A");
        t.setText("PROF", "GLA");
        t.setText("AULA", "A01");
        t.post();
    }
    // Closed so the table is complete on disk before the import runs.
    t.close();
}

// Strips the export stamp so that two runs' results compare equal. It erases from the attribute
// name up to, not including, the closing quote, starting the search 19 characters on, which is the
// length of fecha_exportacion=". For example, a="1" fecha_exportacion="X" b="2" becomes a="1" "
// b="2". A document without the attribute is returned unchanged.
std::string withoutStamp(std::string xml) {
    const auto at = xml.find("fecha_exportacion=\"");
    return at == std::string::npos ? xml : xml.erase(at, xml.find('"', at + 19) - at);
}

TEST_F(ReportCli, ImportWithReportWritesTheSameResultAndPrintsTheReportAfterTheRun) {
    const fs::path work = tmp / "work";
    fs::create_directories(work);
    const fs::path xml = tmp / "centro.xml";
    // A copy, because the import writes its result beside the ITACA file. The result path below is
    // built from this copy's name.
    fs::copy_file(kCentre, xml);
    // The export must succeed first, so the work tables exist for writeSoluc and for the import.
    ASSERT_EQ(cli(with({"export", xml.string(), "--workdir", work.string()}, kAnswers)).status, 0);
    writeSoluc(work);
    const fs::path result = tmp / "ResultadoHorvexcentro.xml";
    const std::vector<std::string> import = {"import",      xml.string(), "--workdir",
                                             work.string(), "--template", "P1"};

    const Result a = cli(import);
    ASSERT_EQ(a.status, 0) << a.err;
    const std::string plain = readFile(result);
    // The same import again with --report. It overwrites the result, which must then match the
    // first apart from the stamp.
    const Result b = cli(with(import, {"--report"}));
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(withoutStamp(readFile(result)), withoutStamp(plain));
    // Guards against both results being empty or without timetable lines, which would make the
    // comparison meaningless.
    EXPECT_NE(plain.find("<horario_grupo"), std::string::npos);

    EXPECT_THAT(b.out, StartsWith(a.out));
    const std::string report = b.out.substr(a.out.size());
    EXPECT_THAT(report, StartsWith("Informe de la importación\n\nLa importación se ha "
                                   "completado: el documento de resultado para ITACA está en "));
    // From the summary on: the text before it names the result's path inside this test's temporary
    // folder, so it varies from run to run.
    const std::string summary = report.substr(report.find("\nResumen\n"));
    EXPECT_THAT(
        summary,
        StartsWith("\nResumen\n"
                   "  Qué corregir en ITACA\n"
                   "    - 1 sesión acaba antes de empezar y tiene MINUTOS negativos en "
                   "DIASHORAST: 2 de 10:00 a 09:30. Corrija en ITACA las horas de esas sesiones "
                   "de la plantilla.\n"
                   "  Qué corregir en Horvex\n"
                   "    - 1 línea de horario no llega a ITACA porque Horvex no la ha colocado "
                   "(DIA u HORA 0). Colóquelas en Horvex y vuelva a importar.\n"
                   "    - 1 línea de horario no llega a ITACA: la sesión 9 no está en la "
                   "plantilla. "));
    EXPECT_THAT(summary,
                HasSubstr("\nDetalle\n"
                          "\n"
                          // DIASHORAST is rebuilt for the template, with its faulty period.
                          "Franjas horarias (1 aviso)\n"
                          "  Sesiones que acaban antes de empezar: 1\n"
                          "    sesión 2 (2 de 10:00 a 09:30): MINUTOS -30, acaba antes de "
                          "empezar\n"
                          "\n"
                          "Horario calculado por Horvex (2 avisos)\n"
                          "  Registros no colocados (DIA u HORA 0), que se descartan: 1\n"
                          "    clase de Horvex: grupo "));
    EXPECT_THAT(summary, HasSubstr("(registro 2 de SOLUC): no llega a ITACA, Horvex no la ha "
                                   "colocado en el horario\n"));
    EXPECT_THAT(summary, HasSubstr("\nTotal: 3 avisos.\n"));

    // An import that ends on an error still prints its report.
    fs::remove(work / "CURSOST.DBF");
    const Result c = cli(with(import, {"--report"}));
    EXPECT_EQ(c.status, 1);
    EXPECT_THAT(c.err, Not(IsEmpty()));
    EXPECT_THAT(c.out, HasSubstr("Informe de la importación\n\nLa importación NO se ha "
                                 "completado. Error: "));
    EXPECT_THAT(c.out, HasSubstr("No se ha escrito el documento de resultado para ITACA"));
    EXPECT_THAT(c.out, HasSubstr("DIASHORAST (franjas horarias) se ha reconstruido con la "
                                 "plantilla "));
    EXPECT_THAT(c.out, HasSubstr("\nResumen\n"));
    EXPECT_THAT(c.out, HasSubstr("\nDetalle\n\nFranjas horarias (1 aviso)\n"));
    // Only the slot event remains, since the failure comes before SOLUC's records are read into
    // the report.
    EXPECT_THAT(c.out, HasSubstr("\nTotal: 1 aviso.\n"));
}

TEST_F(ReportCli, UsageNamesCheckAndReport) {
    // The usage text goes to standard output with status 0.
    const Result r = cli({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("pelmira-cli check XML"));
    EXPECT_THAT(r.out, HasSubstr("[--report]"));
}


// What the user reads of a report names no step of the program and no code in brackets: the
// sample school's export and import, completed and failed.
TEST_F(ReportCli, ReportsSpeakTheUsersWords) {
    // The real HTEMP is passed explicitly, so export and import share one work folder.
    const fs::path work = realWork;
    // A copy: the import writes its result beside the ITACA file.
    const fs::path copy = tmp / "ies-ejemplo.xml";
    fs::copy_file(fs::path(PELMIRA_SAMPLES) / "ies-ejemplo.xml", copy);
    const std::string sample = copy.string();
    std::vector<std::string> reports;
    reports.push_back(cli({"export", sample, "--workdir", work.string(), "--template", "HOR-M",
                           "--group-question", "no", "--report"})
                          .out);
    // Puts in the sample SOLUC so the import has a computed timetable to read.
    pelmira::testing::writeFile(work / "SOLUC.DBF",
                                readFile(fs::path(PELMIRA_SAMPLES) / "SOLUC.DBF"));
    // No --template for the import. The assertions only need its report text.
    reports.push_back(cli({"import", sample, "--workdir", work.string(), "--report"}).out);
    reports.push_back(cli({"check", sample, "--template", "HOR-M", "--group-question", "no"}).out);
    // A truncated document, so that the last report is of an export that fails.
    pelmira::testing::writeFile(tmp / "roto.xml", "<centro><aulas>");
    reports.push_back(cli({"export", (tmp / "roto.xml").string(), "--workdir", work.string(),
                           "--report"})
                          .out);
    for (const std::string& report : reports) {
        // None of the internal step names may appear anywhere in the output, the run's messages
        // included.
        for (const char* step :
             {"BuildSubjectNames", "AddDutyNames", "BuildTeachers", "BuildRooms",
              "BuildCoursesAndGroups", "BuildAssignments", "ApplyGroupTimetables",
              "ApplyDutyTimetables", "PruneUnusedGroupsAndTeachers", "BuildDayHourSlots",
              "GuardarTablas"})
            EXPECT_THAT(report, Not(HasSubstr(step)));
        // The bracket rule holds only from the report head on, since earlier run output is not
        // checked. The ASSERT also makes sure every run printed a report.
        const std::size_t head = report.find("Informe de ");
        ASSERT_NE(head, std::string::npos) << report;
        // Matches any bracketed lowercase code, such as an event kind like [codigo_repetido].
        EXPECT_THAT(report.substr(head), Not(::testing::ContainsRegex("\\[[a-z_]+\\]")));
    }
    EXPECT_THAT(reports.back(), HasSubstr("La exportación NO se ha completado"));
}

} // namespace
