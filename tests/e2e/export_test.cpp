// pelmira-cli export on the sample school tests/data/escuela.xml: exit statuses, what is shown
// on stdout and stderr, and every row of every work table it leaves.

#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "text/text.h"
#include "worktables/table.h"
#include "worktables/workfolder.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace pelmira;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using worktables::Table;
using worktables::WorkFolder;

namespace {

const fs::path kSchool = fs::path(PELMIRA_TEST_DATA) / "escuela.xml";

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

using Result = pelmira::testing::ProgramResult;
using pelmira::testing::entryNames;
using pelmira::testing::readFile;
using pelmira::testing::runCli;

// Every live row of a table with every field, as UTF-8.
Rows dump(const WorkFolder& folder, std::string_view name) {
    // Each field is read by name in the order fields() lists them, so a Row's positions follow the
    // table's columns; the tests below rely on this when they index rows, as in row[1] for the
    // teacher or [0][3] for the day name.
    Table t = Table::open(folder, name);
    Rows rows;
    // first() and next() return false when no row remains, so a table without live rows gives an
    // empty Rows rather than an error.
    for (bool ok = t.first(); ok; ok = t.next()) {
        Row r;
        for (const auto& f : t.fields())
            r.push_back(text::toUtf8(t.text(f.name)));
        rows.push_back(std::move(r));
    }
    return rows;
}

// Counts occurrences of needle. The search restarts one character past each hit rather than past
// the whole needle, so overlapping hits count too: "aa" in "aaa" gives 2. Here it counts the "!!!
// I M P O R T A N T E !!!" banners, one for each question the export asks.
std::size_t count(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (auto p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1))
        ++n;
    return n;
}

// Each test gets a fresh temporary folder with an empty HTEMP in it. tmp is declared before work
// and folder, so it is built first and work can be derived from it; folder is the WorkFolder that
// dump reads the tables from.
class ExportCli : public ::testing::Test {
protected:
    pelmira::testing::TempDir tmp;
    fs::path work = tmp / "HTEMP";
    WorkFolder folder{work};
    // The work folder must exist before the export runs; MissingWorkFolder shows that a folder
    // that is absent ends the run with status 1.
    void SetUp() override { fs::create_directories(work); }
    // Puts the command, the sample school and --workdir in front of the given options, so a test
    // passes only what it checks. For example, exportSchool({"--template", "PMATI"}) runs: export
    // <escuela.xml> --workdir <tmp>/HTEMP --template PMATI.
    Result exportSchool(std::vector<std::string> options) {
        options.insert(options.begin(), {"export", kSchool.string(), "--workdir", work.string()});
        return runCli(options);
    }
};

// The tables that do not depend on the answers or on the language.
const Rows kRooms = {
    {"A101", "Aula 1.01", "", "", "", "A101"},
    {"A102", "Aula 1.02", "", "", "", "A102"},
    {"A1011", "Aula 1.01 (desdoble)", "", "", "", "A101"},
    {"LABORATO1", "Laboratorio de Física y Química", "", "", "", "LABORATORI"},
    {"LABORATO2", "Laboratorio de Biología", "", "", "", "LABORATORI"},
    {"Gimn", "Gimnasio", "", "", "", ""},
    {"a1012", "Aula de Música", "", "", "", "a101"},
    {"INF", "Informàtica", "", "", "", "INF"},
};

// The PROFT rows expected in every run: row order and every field, spacing and date format
// included, must match exactly. The pruning test picks rows out of this table by position, as in
// kTeachers[3].
const Rows kTeachers = {
    {"GLA", "García López, Ana", "", "11111111A", "", "01/09/2005", "3012"},
    {"GLA1", "Gómez Lara, Antonio", "", "22222222B", "", "01/09/2010", "3012"},
    {"MFV", "Martí Ferrer, Vicent", "", "33333333C", "", "15/09/1998", "3017"},
    {"PJ", "Pérez , Júlia", "", "44444444D", "", "2019-09-01", "3012"},
    {"gla2", "gil lloret, amparo", "", "55555555E", "", "01/10/2012", "3017"},
    {"ÀSÒ", "Àlvarez Sanchis, Òscar", "", "X1234567Z", "", "01/09/2021", "30400"},
    {"RNE", "Ribes Navarro, Encarnación", "", "66666666F", "", "01/09/2001", "3012"},
    {"SCP", "Soler Climent, Pau", "", "77777777777777", "", "01/09/2023", "3017"},
    {"VPR", "Vidal Peris, Rosa", "", "88888888H", "", "01/09/2015", "3012"},
};

// The same five CURSOST rows; only the second field varies with the template chosen. The tests
// pass "M" for the run over all templates and for PMATI, "V" for PVESP and "I" for PINTENSIVA.
Rows courses(const std::string& shift) {
    return {
        {"1ES", shift, "ESO", "1", "3012001", "1ESO"},
        {"2ES", shift, "ESO", "2", "3012002", "2ESO"},
        {"1BA", shift, "BAT", "1", "3017001", "1BAT"},
        {"1FP", shift, "FPBAS", "1", "3040001", "1FPB Informàtica"},
        {"PMA", shift, "", "P", "3012099", "PMAR"},
    };
}

// GRUPOST rows; their first six fields feed base() below. The pruned PMATI export keeps only the
// first three of them.
const Rows kGroups = {
    {"1ESOA", "M", "ESO", "1", "A", "1ESOA", "3012001", "1º ESO A", "3012", "GLA"},
    {"1ESOB", "M", "ESO", "1", "B", "1ESOB", "3012001", "1º ESO B", "3012", "PJ"},
    {"2ESOA", "M", "ESO", "2", "A", "2ESOA", "3012002", "2º ESO A", "3012", ""},
    {"1BATA", "V", "BAT", "1", "A", "1BATA", "3017001", "1º Bachillerato A", "3017", "MFV"},
    {"1esoa1", "M", "ESO", "1", "a", "1esoa", "", "1º ESO A (desdoble)", "3012", ""},
    {"1FPBINFOCA", "V", "FPBAS", "1", "A", "1FPBINFORM", "3040001", "1º FP Básica Informática",
     "3040", "ÀSÒ"},
};

// A base class row: no teacher, no room, 4 periods.
Row base(const std::string& subject, const Row& group, const std::string& course,
         const std::string& itaca) {
    // Copies group[0] into the third field, group[1] to group[4] into the fifth to eighth fields,
    // and group[5] into the eleventh. For example, base("MAT1", kGroups[0], "3012001", "MAT1")
    // gives {"MAT1", "", "1ESOA", "", "M", "ESO", "1", "A", "4", "1111", "1ESOA", "3012001",
    // "*479", "MAT1"}. The teacher (field 1), room (field 3), hours and sessions are the values
    // fitted() later replaces.
    return {subject,  "",  group[0], "",       group[1], group[2], group[3],
            group[4], "4", "1111",   group[5], course,   "*479",   itaca};
}

Row duty(const std::string& code, const std::string& teacher, const std::string& hours,
         const std::string& sessions, const std::string& itaca) {
    // Duty rows leave the group, room and course fields blank and repeat the code in the
    // thirteenth field, where a base row holds "*479". The sessions text has one '1' per hour:
    // hours "3" goes with "111".
    return {code, teacher, "", "", "", "", "", "", hours, sessions, "", "", code, itaca};
}

// Builds the rows period by period, with the seven days inside each period, so six periods give 42
// rows. The key is the day digit followed by the period number: day 1, period 10 gives "110". The
// period number also appears again in the tenth field, and the template code fills the last field.
Rows daySlots(const std::vector<std::vector<std::string>>& periods, const std::string& code,
              const std::vector<std::string>& days) {
    Rows out;
    for (std::size_t k = 0; k < periods.size(); ++k)
        for (int d = 1; d <= 7; ++d)
            out.push_back({std::to_string(d) + std::to_string(k + 1), "", std::to_string(d),
                           days[d - 1], std::to_string(k + 1), periods[k][0], periods[k][1],
                           periods[k][2], periods[k][3], periods[k][0], code});
    return out;
}

// The six PMATI periods, each given as number, start, end and minutes. Nothing covers 10:45 to
// 11:15, so no slot is made for that time.
const std::vector<std::vector<std::string>> kMorning = {
    {"1", "08:00", "08:55", "55"}, {"2", "08:55", "09:50", "55"}, {"3", "09:50", "10:45", "55"},
    {"4", "11:15", "12:10", "55"}, {"5", "12:10", "13:05", "55"}, {"6", "13:05", "14:00", "55"},
};

// With no options, the export covers every template and writes Valencian names. It asks one
// question and answers it with Si.
TEST_F(ExportCli, AllTemplatesInValencian) {
    const Result r = exportSchool({});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // One question (all templates?), answered Si; no pruning question; the closing message.
    EXPECT_EQ(count(r.out, "!!! I M P O R T A N T E !!!"), 1u);
    EXPECT_THAT(r.out, HasSubstr("Se han encontrado Datos que pueden pertenecer a varias "
                                 "Plantillas Horarias."));
    EXPECT_THAT(r.out, HasSubstr("\nRespuesta: Si\n"));
    EXPECT_TRUE(r.out.ends_with("Respuesta: Si\nProceso finalizado\n")) << r.out;

    // The work folder must hold exactly these seven tables and nothing else.
    EXPECT_THAT(entryNames(work),
                ElementsAre("ASIGNOMT.DBF", "ASIGT.DBF", "AULAT.DBF", "CURSOST.DBF",
                            "DIASHORAST.DBF", "GRUPOST.DBF", "PROFT.DBF"));
    // The second field is a shortened form of the name in the third field. Subject rows carry "F"
    // and duty rows, whose codes begin with '*', carry "T". FILOSOFI01 and FILOSOFIA0 share the
    // last field FILOSOFIA0.
    EXPECT_EQ(dump(folder, "ASIGNOMT"),
              (Rows{
                  {"MAT1", "Matemàtiqu", "Matemàtiques", "", "", "F", "MAT1"},
                  {"VAL1", "Valencià:", "Valencià: Llengua i Literatura", "", "", "F", "VAL1"},
                  {"CAS1", "Llengua Ca", "Llengua Castellana i Literatura", "", "", "F", "CAS1"},
                  {"EF1", "Educació F", "Educació Física", "", "", "F", "EF1"},
                  {"MUS1", "Música", "Música", "", "", "F", "MUS1"},
                  {"MAT2", "Matemàtiqu", "Matemàtiques II", "", "", "F", "MAT2"},
                  {"FQ2", "Física i Q", "Física i Química", "", "", "F", "FQ2"},
                  {"MUS2", "MÚSICA", "MÚSICA", "", "", "F", "MUS2"},
                  {"FILOSOFI01", "Filosofia", "Filosofia", "", "", "F", "FILOSOFIA0"},
                  {"FILOSOFIA0", "Filosofia", "Filosofia", "", "", "F", "FILOSOFIA0"},
                  {"HISTORIAUN", "Història d", "Història del Món Contemporani", "", "", "F",
                   "HISTORIAMU"},
                  {"MONT", "Muntatge i", "Muntatge i Manteniment de Sistemes", "", "", "F", "MONT"},
                  {"*345", "Guàrdia", "Guàrdia", "", "12345", "T", "12345"},
                  {"*34A", "Guàrdia", "Guàrdia de pati", "", "99345", "T", "99345"},
                  {"*7", "Tutoria", "Tutoria", "", "7", "T", "7"},
                  {"*34B", "Reunió d", "Reunió de departament", "", "55345", "T", "55345"},
              }));
    // The teacher, room, course and group tables do not change with the answers, so they are
    // compared with the constants above.
    EXPECT_EQ(dump(folder, "PROFT"), kTeachers);
    EXPECT_EQ(dump(folder, "AULAT"), kRooms);
    EXPECT_EQ(dump(folder, "CURSOST"), courses("M"));
    EXPECT_EQ(dump(folder, "GRUPOST"), kGroups);

    // kGroups[4] ("1esoa1") is not named here because no base row below uses it.
    const Row& g1A = kGroups[0];
    const Row& g1B = kGroups[1];
    const Row& g2A = kGroups[2];
    const Row& gBat = kGroups[3];
    const Row& gFp = kGroups[5];
    EXPECT_EQ(dump(folder, "ASIGT"),
              (Rows{
                  base("MAT1", g1A, "3012001", "MAT1"),
                  base("MAT1", g1B, "3012001", "MAT1"),
                  base("VAL1", g1A, "3012001", "VAL1"),
                  base("VAL1", g1B, "3012001", "VAL1"),
                  base("CAS1", g1A, "3012001", "CAS1"),
                  base("CAS1", g1B, "3012001", "CAS1"),
                  base("EF1", g1A, "3012001", "EF1"),
                  base("EF1", g1B, "3012001", "EF1"),
                  base("MUS1", g1A, "3012001", "MUS1"),
                  base("MUS1", g1B, "3012001", "MUS1"),
                  base("MAT2", g2A, "3012002", "MAT2"),
                  base("MAT1", g2A, "3012002", "MAT1"),
                  base("FQ2", g2A, "3012002", "FQ2"),
                  base("MUS2", g2A, "3012002", "MUS2"),
                  // Codes longer than ASIG_ITACA holds are found by their name.
                  base("FILOSOFI01", gBat, "3017001", "FILOSOFIA0"),
                  base("FILOSOFI01", gBat, "3017001", "FILOSOFIA0"),
                  base("HISTORIAUN", gBat, "3017001", "HISTORIAMU"),
                  base("MONT", gFp, "3040001", "MONT"),
                  // Duty lines of every template.
                  duty("*345", "GLA", "3", "111", "12345"),
                  duty("*34A", "GLA1", "2", "11", "99345"),
                  duty("*7", "GLA", "1", "1", "7"),
                  duty("*7", "VPR", "1", "1", "7"),
                  duty("*34B", "MFV", "2", "11", "55345"),
                  // A duty dropped from ASIGNOMT for its repeated name keeps a blank code.
                  duty("", "RNE", "1", "1", "4567"),
              }));
    // The run over all templates still writes the PMATI day slots, with Valencian day names: 6
    // periods × 7 days = 42 rows.
    EXPECT_EQ(dump(folder, "DIASHORAST"), daySlots(kMorning, "PMATI",
                                                   {"Dilluns", "Dimarts", "Dimecres", "Dijous",
                                                    "Divendres", "Dissabte", "Diumenge"}));
}

// The PMATI template only, written in Castilian. The group question is answered no and the pruning
// question si, so two banners appear.
TEST_F(ExportCli, ChosenTemplateOnlyInCastilianWithPruning) {
    const Result r = exportSchool({"--template", "PMATI", "--language", "CASTELLANO",
                                   "--group-question", "no", "--prune-question", "si"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(count(r.out, "!!! I M P O R T A N T E !!!"), 2u);
    // The first answer must come before the pruning question, which shows that the questions are
    // asked in this order.
    const auto first = r.out.find("Respuesta: No");
    const auto second = r.out.find("Existen Grupos de Clase y Profesores");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_TRUE(r.out.ends_with("Respuesta: Si\nProceso finalizado\n")) << r.out;

    EXPECT_EQ(dump(folder, "ASIGNOMT"),
              (Rows{
                  {"MAT1", "Matemática", "Matemáticas", "", "", "F", "MAT1"},
                  {"VAL1", "Valenciano", "Valenciano: Lengua y Literatura", "", "", "F", "VAL1"},
                  {"CAS1", "Lengua Cas", "Lengua Castellana y Literatura", "", "", "F", "CAS1"},
                  {"EF1", "Educación", "Educación Física", "", "", "F", "EF1"},
                  {"MUS1", "Música", "Música", "", "", "F", "MUS1"},
                  {"MAT2", "Matemática", "Matemáticas II", "", "", "F", "MAT2"},
                  {"FQ2", "Física y Q", "Física y Química", "", "", "F", "FQ2"},
                  {"MUS2", "MÚSICA", "MÚSICA", "", "", "F", "MUS2"},
                  {"FILOSOFI01", "Filosofía", "Filosofía", "", "", "F", "FILOSOFIA0"},
                  {"FILOSOFIA0", "Filosofía", "Filosofía", "", "", "F", "FILOSOFIA0"},
                  {"HISTORIAUN", "Historia d", "Historia del Mundo Contemporáneo", "", "", "F",
                   "HISTORIAMU"},
                  {"MONT", "Montaje y", "Montaje y Mantenimiento de Sistemas", "", "", "F", "MONT"},
                  {"*345", "Guardia", "Guardia", "", "12345", "T", "12345"},
                  {"*34A", "Guardia", "Guardia de patio", "", "99345", "T", "99345"},
                  {"*7", "Tutoría", "Tutoría", "", "7", "T", "7"},
                  {"*34B", "Reunión", "Reunión de departamento", "", "55345", "T", "55345"},
              }));
    EXPECT_EQ(dump(folder, "AULAT"), kRooms);
    EXPECT_EQ(dump(folder, "CURSOST"), courses("M"));
    // Groups and teachers without classes in the morning template are gone.
    EXPECT_EQ(dump(folder, "GRUPOST"), (Rows{kGroups[0], kGroups[1], kGroups[2]}));
    // The kept teachers (GLA, GLA1, PJ, gla2, RNE and VPR) are exactly the teachers of the ASIGT
    // rows below. MFV, ÀSÒ and SCP are dropped.
    EXPECT_EQ(dump(folder, "PROFT"), (Rows{kTeachers[0], kTeachers[1], kTeachers[3], kTeachers[4],
                                           kTeachers[6], kTeachers[8]}));

    // Overwrites the fields that base() leaves blank or set to its defaults: teacher [1], room
    // [3], hours [8] and sessions [9].
    auto fitted = [](Row row, const std::string& teacher, const std::string& room,
                     const std::string& hours, const std::string& sessions) {
        row[1] = teacher;
        row[3] = room;
        row[8] = hours;
        row[9] = sessions;
        return row;
    };
    const Row& g1A = kGroups[0];
    const Row& g1B = kGroups[1];
    const Row& g2A = kGroups[2];
    // The rows must come in exactly this order; the second-teacher row for 1ESOB mathematics
    // follows every first-teacher row.
    EXPECT_EQ(dump(folder, "ASIGT"),
              (Rows{
                  fitted(base("MAT1", g1A, "3012001", "MAT1"), "GLA", "A101", "4", "1111"),
                  fitted(base("MAT1", g1B, "3012001", "MAT1"), "GLA", "A101", "2", "11"),
                  fitted(base("VAL1", g1A, "3012001", "VAL1"), "GLA1", "A102", "3", "111"),
                  // A line without a room finds the room without an ITACA code.
                  fitted(base("EF1", g1A, "3012001", "EF1"), "VPR", "Gimn", "2", "11"),
                  // Room codes compare case-sensitively.
                  fitted(base("MUS1", g1B, "3012001", "MUS1"), "RNE", "a1012", "2", "11"),
                  fitted(base("MAT2", g2A, "3012002", "MAT2"), "PJ", "A102", "2", "11"),
                  // LABORATORIO1 is longer than ABREV_ITACA holds: no room.
                  fitted(base("FQ2", g2A, "3012002", "FQ2"), "gla2", "", "3", "111"),
                  // A second teacher of 1ESOB's mathematics gets a row of its own.
                  fitted(base("MAT1", g1B, "3012001", "MAT1"), "RNE", "A101", "1", "1"),
                  duty("*345", "GLA", "3", "111", "12345"),
                  duty("*34A", "GLA1", "2", "11", "99345"),
                  duty("*7", "GLA", "1", "1", "7"),
                  duty("*7", "VPR", "1", "1", "7"),
                  duty("", "RNE", "1", "1", "4567"),
              }));
    // Same 42 slots as before, now with the Castilian day names.
    EXPECT_EQ(dump(folder, "DIASHORAST"),
              daySlots(kMorning, "PMATI",
                       {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"}));
}

TEST_F(ExportCli, AfternoonTemplateLosesTheLinesOfLongCodes) {
    // 1BATA's subjects and 1FPBINFORMATICA have ITACA codes longer than ASIGT keeps: their
    // afternoon lines find no row, so only the afternoon duties remain.
    const Result r =
        exportSchool({"--template", "PVESP", "--group-question", "no", "--prune-question", "no"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("Respuesta: No\nProceso finalizado\n")) << r.out;
    // Only MFV's *34B duty survives into ASIGT.
    EXPECT_EQ(dump(folder, "ASIGT"), (Rows{duty("*34B", "MFV", "2", "11", "55345")}));
    // The pruning question is answered no, so every group and every teacher stays, and CURSOST
    // takes the shift "V".
    EXPECT_EQ(dump(folder, "GRUPOST"), kGroups);
    EXPECT_EQ(dump(folder, "PROFT"), kTeachers);
    EXPECT_EQ(dump(folder, "CURSOST"), courses("V"));
    const Rows slots = dump(folder, "DIASHORAST");
    // PVESP has four periods: 4 × 7 = 28 rows. The last row is day 7, period 4, with the key "74".
    ASSERT_EQ(slots.size(), 28u);
    EXPECT_EQ(slots[27],
              (Row{"74", "", "7", "Diumenge", "4", "4", "18:05", "19:00", "55", "4", "PVESP"}));
}

TEST_F(ExportCli, TemplateWithTenPeriods) {
    const Result r = exportSchool({"--template", "PINTENSIVA", "--language", "CASTELLANO"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Rows slots = dump(folder, "DIASHORAST");
    // Ten periods give 70 rows. Rows 0 to 62 cover periods 1 to 9 (9 × 7 = 63 rows), so index 63
    // is day 1 of period 10.
    ASSERT_EQ(slots.size(), 70u);
    // " 1".." 9" sort before "10".
    EXPECT_EQ(slots[63], (Row{"110", "", "1", "Lunes", "10", "10", "16:00", "16:50", "50", "10",
                              "PINTENSIVA"}));
    // PINTENSIVA gives CURSOST the shift "I".
    EXPECT_EQ(dump(folder, "CURSOST"), courses("I"));
}

TEST_F(ExportCli, MissingFile) {
    // A missing document gives status 3, and its message goes to stdout, not stderr.
    const Result r = runCli({"export", (tmp / "no-such.xml").string(), "--workdir", work.string()});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "No existe archivo\nFalta el archivo XML de ITACA " +
                         (tmp / "no-such.xml").string() +
                         ": compruebe el nombre y la carpeta del archivo que descargó de ITACA.\n");
    EXPECT_EQ(r.err, "");
    // The export stops before any table is written.
    EXPECT_THAT(entryNames(work), IsEmpty());
}

// Each case uses its own temporary folder, so tables left by one case cannot show up in the next;
// the fixture's work folder goes unused here.
TEST_F(ExportCli, ErrorsEndTheRunOnStderr) {
    struct Case {
        std::string name;
        std::string content; // the XML file
        std::vector<std::string> inMessage;
        std::vector<std::string> tables; // left in the work folder
    };
    // The truncated case keeps the first 4000 bytes of escuela.xml. In the missing-attribute case
    // the tables written before the failing step stay in the folder, and the message names both
    // the attribute and the second aula.
    const std::vector<Case> cases = {
        {"not XML", "esto no es XML\n", {"centro.xml"}, {}},
        {"truncated", readFile(kSchool).substr(0, 4000), {"centro.xml"}, {}},
        {"missing attribute",
         "<centro><aulas><aula nombre=\"A\" codigo=\"A\"/><aula codigo=\"B\"/></aulas></centro>",
         {"'nombre'", "aula 2"},
         {"ASIGNOMT.DBF", "AULAT.DBF", "PROFT.DBF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pelmira::testing::TempDir t;
        fs::create_directories(t / "HTEMP");
        const fs::path xml = t.write("centro.xml", c.content);
        const Result r = runCli({"export", xml.string(), "--workdir", (t / "HTEMP").string()});
        // Broken input ends the run with status 1, nothing on stdout and the cause on stderr.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        for (const auto& s : c.inMessage)
            EXPECT_THAT(r.err, HasSubstr(s));
        EXPECT_EQ(entryNames(t / "HTEMP"), c.tables);
    }
}

TEST_F(ExportCli, MissingWorkFolder) {
    const Result r = runCli({"export", kSchool.string(), "--workdir", (tmp / "nowhere").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
    // The export does not create a work folder that is missing.
    EXPECT_FALSE(fs::exists(tmp / "nowhere"));
}

// Every case is refused with status 2 and the usage ("Uso:") on stderr, and nothing is written.
TEST_F(ExportCli, BadUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"export"},
        {"export", kSchool.string(), "--frobnicate", "x"},
        {"export", kSchool.string(), "--workdir"},
        {"export", kSchool.string(), "--group-question", "yes"},
        {"export", kSchool.string(), "--prune-question", "n"},
        {"export", kSchool.string(), "--template", "NOEXISTE"},
        {"export", kSchool.string(), kSchool.string()},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        // --workdir and the work folder are appended so that only the fault under test is present.
        // A case that already ends in "--workdir" is left alone, since appending would give that
        // option its value and make the call valid.
        auto full = args;
        full.insert(full.end(), {"--workdir", work.string()});
        if (args.back() == "--workdir")
            full = args;
        const Result r = runCli(full);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, HasSubstr("Uso:"));
        EXPECT_THAT(entryNames(work), IsEmpty());
    }
}

TEST_F(ExportCli, TemplateAndLanguageArgumentsAreUtf8) {
    // "VALENCIÁ" typed on a UTF-8 command line is the selector's own item.
    const Result r = exportSchool({"--language", "VALENCIÁ", "--template", "PMATI"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dump(folder, "ASIGNOMT")[0][2], "Matemàtiques");
    EXPECT_EQ(dump(folder, "DIASHORAST")[0][3], "Dilluns");
    // A template the school does not have: refused, and the tables stay as they were.
    const auto slots = dump(folder, "DIASHORAST");
    const Result unknown = exportSchool({"--template", "NOEXISTE"});
    EXPECT_EQ(unknown.status, 2);
    // The refusal lists the school's templates in this order, 'PMATI', 'PVESP' o 'PINTENSIVA',
    // joined with the Spanish "o".
    EXPECT_THAT(unknown.err, HasSubstr("'PMATI', 'PVESP' o 'PINTENSIVA'\n"));
    EXPECT_EQ(dump(folder, "DIASHORAST"), slots);
}

} // namespace
