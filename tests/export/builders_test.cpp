// The export run's driver and the builders of ASIGNOMT, PROFT, AULAT, CURSOST, GRUPOST and
// DIASHORAST, each run on a small centre document and read back through the table engine.

#include "export/export_run.h"
#include "horvex/day_hour_slots.h"
#include "horvex/schemas.h"
#include "itaca/chooser.h"
#include "itaca/document.h"
#include "support/error_of.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "text/error.h"
#include "text/text.h"
#include "worktables/table.h"
#include "worktables/workfolder.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace pelmira;
using exporting::ExportRun;
using pelmira::testing::errorOf;
using pelmira::testing::ScriptedInteraction;
using pelmira::testing::TempDir;
using run::RunOutcome;
using run::RunState;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using worktables::Table;
using worktables::WorkFolder;

namespace {

// The folder of these tests' data files, fixed at build time by the PELMIRA_EXPORT_DATA
// definition; the Run tests join file names to it, and the Run fixture reaches escuela.xml from
// it.
const fs::path kData = PELMIRA_EXPORT_DATA;

using Attrs = std::initializer_list<std::pair<std::string_view, std::string_view>>;
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Replaces &, <, " and tab with entities so that any value survives as a double-quoted attribute.
// The tab becomes &#9; because an XML parser turns a literal tab in an attribute into a space, and
// the code "  MUS \t" must reach the builder with its tab. '>' and the apostrophe are legal inside
// double quotes and pass unchanged.
std::string escaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
            out += "&#9;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One element with its attributes, in the given order.
std::string el(std::string_view name, Attrs attrs) {
    // Keys are written as given and values pass through escaped, so a case can leave out exactly
    // the attribute it needs missing.
    std::string out = "<" + std::string(name);
    for (const auto& [k, v] : attrs)
        out += " " + std::string(k) + "=\"" + escaped(v) + "\"";
    return out + "/>";
}

// Wraps the elements in an opening and a closing tag; an empty list gives an empty section, as
// section("docentes", {}) relies on.
std::string section(std::string_view name, std::initializer_list<std::string> elements) {
    std::string out = "<" + std::string(name) + ">";
    for (const auto& e : elements)
        out += e;
    return out + "</" + std::string(name) + ">";
}

// Wraps a body in the XML declaration and a centro root with a fixed codigo; an empty body gives a
// centre with no sections, as load("") uses.
std::string centro(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<centro codigo=\"46000000\">" +
           std::string(body) + "</centro>\n";
}

// A contenido with curso, codigo, nombre_cas and nombre_val, the course defaulting to C1.
std::string subject(std::string_view code, std::string_view cas, std::string_view val,
                    std::string_view course = "C1") {
    return el("contenido",
              {{"curso", course}, {"codigo", code}, {"nombre_cas", cas}, {"nombre_val", val}});
}
// An ocupacion with its code and both names; the code may be empty, as the duty-code test needs.
std::string duty(std::string_view code, std::string_view cas, std::string_view val) {
    return el("ocupacion", {{"codigo", code}, {"nombre_cas", cas}, {"nombre_val", val}});
}
// A docente whose defaults show up in the PROFT rows: the Giménez row expects DNI 00000000T, start
// 01/09/2000 and programme 3012.
std::string teacher(std::string_view a1, std::string_view a2, std::string_view n,
                    std::string_view dni = "00000000T", std::string_view since = "01/09/2000",
                    std::string_view programme = "3012") {
    return el("docente", {{"apellido1", a1},
                          {"apellido2", a2},
                          {"nombre", n},
                          {"fecha_ingreso", since},
                          {"documento", dni},
                          {"ensenanza", programme}});
}
// An aula with a display name and a code; an empty or blank code is allowed, and the room rules
// fall back on the name.
std::string room(std::string_view name, std::string_view code) {
    return el("aula", {{"nombre", name}, {"codigo", code}});
}
// A curso; padre decides whether the abbreviation rule applies, and ensenanza keys the level
// lookup in the ensenanzas section.
std::string course(std::string_view parent, std::string_view abbrev, std::string_view code,
                   std::string_view programme) {
    return el(
        "curso",
        {{"padre", parent}, {"abreviatura", abbrev}, {"codigo", code}, {"ensenanza", programme}});
}
// An ensenanza pairing a programme code with the abbreviation that becomes NIVEL.
std::string programme(std::string_view code, std::string_view abbrev) {
    return el("ensenanza", {{"ensenanza", code}, {"abreviatura", abbrev}});
}
// A curso_grupo link; the group step takes the curso of the first link whose grupo equals the
// group's code.
std::string link(std::string_view group, std::string_view course) {
    return el("curso_grupo", {{"grupo", group}, {"curso", course}});
}
// A grupo; both tutors default to a single space, which in
// GroupRowsTakeLevelCourseLinkTutorAndAbbreviation gives the tutor whose documento is empty (SDN).
std::string group(std::string_view code, std::string_view tutor1 = " ",
                  std::string_view tutor2 = " ", std::string_view programme = "3012",
                  std::string_view shift = "Matí", std::string_view name = "Grupo") {
    return el("grupo", {{"codigo", code},
                        {"nombre", name},
                        {"turno", shift},
                        {"ensenanza", programme},
                        {"tutor_ppal", tutor1},
                        {"tutor_sec", tutor2}});
}

// Creates the folder and its parents and returns it, so that a WorkFolder member can be built on
// it in its own initialiser, as the fixture does.
fs::path makeDir(const fs::path& p) {
    fs::create_directories(p);
    return p;
}

// The chosen fields of every live row, as UTF-8.
Rows rows(const WorkFolder& folder, std::string_view table, std::vector<std::string> fields) {
    // The table is opened by name within the folder.
    Table t = Table::open(folder, table);
    Rows out;
    // first() and next() report whether a row is current, so an empty table gives an empty result.
    for (bool ok = t.first(); ok; ok = t.next()) {
        Row r;
        for (const auto& f : fields)
            r.push_back(text::toUtf8(t.text(f)));
        out.push_back(std::move(r));
    }
    return out;
}

// One column as a flat list, for checks that need a single field.
std::vector<std::string> column(const WorkFolder& folder, std::string_view table,
                                const std::string& field) {
    std::vector<std::string> out;
    for (auto& r : rows(folder, table, {field}))
        out.push_back(r[0]);
    return out;
}

// The table's field names in table order; the tests compare them with schemaNames to show that a
// built table has exactly its schema's fields, in that order.
std::vector<std::string> fieldNames(const WorkFolder& folder, std::string_view table) {
    Table t = Table::open(folder, table);
    std::vector<std::string> out;
    for (const auto& f : t.fields())
        out.push_back(f.name);
    return out;
}

// The names of a schema's fields, in schema order, to compare with fieldNames.
std::vector<std::string> schemaNames(const worktables::Schema& schema) {
    std::vector<std::string> out;
    for (const auto& f : schema)
        out.push_back(f.name);
    return out;
}

// Members are initialised in declaration order, so tmp exists before folder is made inside it, and
// run comes last because its constructor takes the state, the export state, the interaction and
// the folder.
class Builders : public ::testing::Test {
protected:
    // Each test gets a fresh temporary directory, so tables never carry over between tests.
    TempDir tmp;
    // The work folder HTEMP inside tmp, where every builder writes its tables.
    WorkFolder folder{makeDir(tmp / "HTEMP")};
    RunState state;
    exporting::ExportState exportState;
    ScriptedInteraction ui;
    // The run under test, bound to the fixture's own state objects so that tests can seed them and
    // read them back.
    ExportRun run{state, exportState, ui, folder};

    // Rewrites centro.xml on each call and hands the loaded document to the run, so the loops can
    // load a new body per case on the same run.
    void load(std::string_view body) {
        run.setDocument(itaca::ItacaDocument::load(tmp.write("centro.xml", centro(body))));
    }
    Rows table(std::string_view name, std::vector<std::string> fields) {
        return rows(folder, name, std::move(fields));
    }
    // Asks the work folder whether a file of that name is present.
    bool exists(std::string_view fileName) const { return folder.exists(fileName); }
};

// ---------------------------------------------------------------------------------------------
// ASIGNOMT

TEST_F(Builders, SubjectNamesWithoutSectionsGiveAnEmptyTableWithAllFields) {
    // A centre with neither contenidos nor ocupaciones: both steps still create ASIGNOMT with
    // every schema field, and no rows.
    load("");
    run.BuildSubjectNames();
    run.AddDutyNames();
    EXPECT_THAT(fieldNames(folder, "ASIGNOMT"),
                ElementsAreArray(schemaNames(horvex::schemas::asignomt())));
    EXPECT_TRUE(table("ASIGNOMT", {"COD"}).empty());
}

TEST_F(Builders, SingleSubjectIsIgnoredAndItsNameNotRecorded) {
    // A section of one element yields no row, and the duty named like that lone subject is still
    // added, so its name was never recorded.
    load(section("contenidos", {subject("MAT", "Guardia", "Guàrdia")}) +
         section("ocupaciones", {duty("12345", "Guardia", "Guàrdia"), duty("2", "Otra", "Altra")}));
    // The Castilian item makes the builders take nombre_cas.
    state.language = text::kCastilian;
    run.BuildSubjectNames();
    EXPECT_TRUE(table("ASIGNOMT", {"COD"}).empty());
    run.AddDutyNames();
    // Both duties are posted after the empty subject step, in document order.
    EXPECT_THAT(column(folder, "ASIGNOMT", "NOMBRE"), ElementsAre("Guardia", "Otra"));
}

TEST_F(Builders, SubjectRowsFollowTheCodeAndNameRules) {
    load(section("contenidos",
                 {
                     subject("MAT1", "Matemáticas I", "Matemàtiques I"),
                     subject("MAT1", "Matemáticas", "Matemàtiques"), // repeated code: no row
                     subject("ABCDEFGHIJKL", "Latín", "Llatí"),      // new name: shortened
                     subject("ABCDEFGHXXKL", "Griego", "Grec"),      // shortens onto the same
                     subject("LONGCODE12345", "Latín", "Llatí"),     // name met: not shortened
                     subject("  MUS \t", "Música con nombre muy largo", "Música"),
                     subject("MUS2", "MÚSICA", "MÚSICA"), // differs in letter case
                 }) +
         section("ocupaciones", {duty("1", "Matemáticas", "x"), duty("2", "Guardia", "y")}));
    // Worked from the rows below: CODLARGO holds the first ten characters of the name
    // ("Matemáticas I" gives "Matemática"), and a twelve-character code under a new name keeps its
    // first eight and last two characters ("ABCDEFGHIJKL" gives "ABCDEFGHKL") while ABREV_ITACA
    // keeps its first ten.
    state.language = text::kCastilian;
    run.BuildSubjectNames();
    // Seven elements give five rows: the second MAT1 and ABCDEFGHXXKL, whose shortened code equals
    // one already posted, give none. LONGCODE12345 meets a known name and is cut to its first ten
    // characters, and "  MUS \t" is trimmed to MUS.
    EXPECT_THAT(
        table("ASIGNOMT",
              {"COD", "CODLARGO", "NOMBRE", "MATERIA", "CODTAREA", "ESTAREA", "ABREV_ITACA"}),
        ElementsAre(Row{"MAT1", "Matemática", "Matemáticas I", "", "", "F", "MAT1"},
                    Row{"ABCDEFGHKL", "Latín", "Latín", "", "", "F", "ABCDEFGHIJ"},
                    Row{"LONGCODE12", "Latín", "Latín", "", "", "F", "LONGCODE12"},
                    Row{"MUS", "Música con", "Música con nombre muy largo", "", "", "F", "MUS"},
                    Row{"MUS2", "MÚSICA", "MÚSICA", "", "", "F", "MUS2"}));
    // "Matemáticas" was recorded although it gave no row: the duty of that name is dropped.
    run.AddDutyNames();
    // The duty Guardia follows the five subject rows; the duty named Matemáticas gives no row.
    EXPECT_THAT(column(folder, "ASIGNOMT", "NOMBRE"),
                ElementsAre("Matemáticas I", "Latín", "Latín", "Música con nombre muy largo",
                            "MÚSICA", "Guardia"));
}

TEST_F(Builders, CodlargoCountsCharactersNotBytes) {
    // The name has eleven accented characters and each takes two bytes in UTF-8, so ten characters
    // gives "ÀÉÍÓÚàéíóú", where a cut at ten bytes would give only five letters.
    load(section("contenidos", {subject("A", "ÀÉÍÓÚàéíóúñ", "x"), subject("B", "b", "y")}));
    state.language = text::kCastilian;
    run.BuildSubjectNames();
    EXPECT_THAT(column(folder, "ASIGNOMT", "CODLARGO"), ElementsAre("ÀÉÍÓÚàéíóú", "b"));
}

TEST_F(Builders, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // Ω has no place in cp1252 and becomes '?'; € is part of cp1252 and keeps its form.
    load(section("contenidos", {subject("A", "Ωmega €", "x"), subject("B", "b", "y")}));
    state.language = text::kCastilian;
    run.BuildSubjectNames();
    EXPECT_THAT(column(folder, "ASIGNOMT", "NOMBRE"), ElementsAre("?mega €", "b"));
}

TEST_F(Builders, LanguageSelectorChoosesTheNameAttribute) {
    struct Case {
        std::string language; // UTF-8
        std::vector<std::string> names;
    };
    // Only the exact Valencian item picks nombre_val; lower case and the unaccented VALENCIA fall
    // back to nombre_cas. In Valencian the duty Recreo is named Música, which a subject already
    // holds, so it gives no row and the list has three names.
    const std::vector<Case> cases = {
        {"VALENCIÁ", {"Matemàtiques", "Música", "Guàrdia"}},
        {"CASTELLANO", {"Matemáticas", "Música", "Guardia", "Recreo"}},
        {"castellano", {"Matemáticas", "Música", "Guardia", "Recreo"}},
        {"VALENCIA", {"Matemáticas", "Música", "Guardia", "Recreo"}},
    };
    load(section("contenidos", {subject("MAT", "Matemáticas", "Matemàtiques"),
                                subject("MUS", "Música", "Música")}) +
         section("ocupaciones",
                 {duty("101", "Guardia", "Guàrdia"), duty("102", "Recreo", "Música")}));
    // Each case reruns both steps on the same run, and each rebuild replaces the table from the
    // previous case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The run state keeps the language in cp1252, so the accented item is converted before it
        // is compared.
        state.language = text::toCp1252(c.language);
        run.BuildSubjectNames();
        run.AddDutyNames();
        EXPECT_THAT(column(folder, "ASIGNOMT", "NOMBRE"), ElementsAreArray(c.names));
    }
}

TEST_F(Builders, DutyCodesTakeTheLastThreeCharactersAndFreeLetters) {
    // A duty code is '*' and the last three characters of its code; when that is taken, the last
    // character gives way to A, B, C and so on. The subject *345 pushes 12345, 99345 and 55345 to
    // *34A, *34B and *34C, the second "7" takes *7A, and an empty code gives "*" and then "*A".
    load(section("contenidos", {subject("*345", "Álgebra", "x"), subject("B", "Física", "y")}) +
         section("ocupaciones", {
                                    duty("12345", "Guardia", "a"),
                                    duty("99345", "Guardia de patio", "b"), // *345 taken
                                    duty("55345", "Reunión", "c"), duty("7", "Tutoría", "d"),
                                    duty("x7", "Tutoría 2", "e"), // *x7 free
                                    duty("87", "Tutoría 3", "f"), // *87
                                    duty("7", "Coordinación TIC de centro", "g"),
                                    duty("", "Sin código", "h"), duty("", "Sin código 2", "i"),
                                    duty("4567", "Guardia", "j"), // name met: dropped
                                    duty("4568", "Física", "k"),  // a subject's name: dropped
                                    duty("4569", "FÍSICA", "l"),  // differs in case: kept
                                }));
    state.language = text::kCastilian;
    run.BuildSubjectNames();
    run.AddDutyNames();
    const Rows all = table(
        "ASIGNOMT", {"COD", "CODLARGO", "NOMBRE", "MATERIA", "CODTAREA", "ESTAREA", "ABREV_ITACA"});
    // Twelve rows: two subjects and ten of the twelve duties, since one duty repeats a duty's name
    // and one a subject's.
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[0], (Row{"*345", "Álgebra", "Álgebra", "", "", "F", "*345"}));
    // The two subject rows are skipped; duty rows hold CODLARGO cut to eight characters
    // ("Coordina"), the duty's code in CODTAREA and ABREV_ITACA, and T in ESTAREA where subjects
    // hold F.
    const Rows duties(all.begin() + 2, all.end());
    EXPECT_THAT(duties,
                ElementsAre(Row{"*34A", "Guardia", "Guardia", "", "12345", "T", "12345"},
                            Row{"*34B", "Guardia", "Guardia de patio", "", "99345", "T", "99345"},
                            Row{"*34C", "Reunión", "Reunión", "", "55345", "T", "55345"},
                            Row{"*7", "Tutoría", "Tutoría", "", "7", "T", "7"},
                            Row{"*x7", "Tutoría", "Tutoría 2", "", "x7", "T", "x7"},
                            Row{"*87", "Tutoría", "Tutoría 3", "", "87", "T", "87"},
                            Row{"*7A", "Coordina", "Coordinación TIC de centro", "", "7", "T", "7"},
                            Row{"*", "Sin códi", "Sin código", "", "", "T", ""},
                            Row{"*A", "Sin códi", "Sin código 2", "", "", "T", ""},
                            Row{"*569", "FÍSICA", "FÍSICA", "", "4569", "T", "4569"}));
}

TEST_F(Builders, DutyLetterSequenceEndsWithAnErrorPastCode255) {
    // *345 and then *34A ... *34\xFF: 1 + 191 codes; the next duty finds none free.
    std::string duties = "<ocupaciones>";
    // Codes run from 1000345 to 1192345, so every duty ends in 345 and all of them compete for the
    // same three-character tail.
    for (int i = 0; i < 193; ++i)
        duties += duty(std::to_string(1000 + i) + "345", "Guardia " + std::to_string(i), "x");
    duties += "</ocupaciones>";
    load(duties);
    state.language = text::kCastilian;
    run.BuildSubjectNames();
    // The 193rd duty, i = 192, has code 1192345 and finds no free letter, and the message names
    // its code and its name.
    const std::string message = errorOf([&] { run.AddDutyNames(); });
    EXPECT_THAT(message, HasSubstr("'1192345'"));
    EXPECT_THAT(message, HasSubstr("Guardia 192"));
    // The rows posted before the error stay.
    const auto codes = column(folder, "ASIGNOMT", "COD");
    // 192 rows: *345 plus the 191 letter codes.
    ASSERT_EQ(codes.size(), 192u);
    EXPECT_EQ(codes[1], "*34A");
    // The last letter code is read back as UTF-8, so the expected value is converted from its
    // cp1252 bytes in the same way.
    EXPECT_EQ(codes[191], text::toUtf8("*34\xFF"));
}

TEST_F(Builders, SharedListsAreEmptiedAtTheStartAndReleasedAtTheEnd) {
    load(section("contenidos", {subject("MAT", "Matemáticas", "x"), subject("B", "Física", "y")}));
    state.language = text::kCastilian;
    // What an earlier run that ended on an error may have left.
    exportState.usedCodes.add("MAT");
    exportState.usedNames.add("Física");
    run.BuildSubjectNames();
    EXPECT_THAT(column(folder, "ASIGNOMT", "COD"), ElementsAre("MAT", "B"));
    // After the subject step the lists hold that step's two codes, and the duty step still needs
    // them.
    EXPECT_EQ(exportState.usedCodes.size(), 2u);
    run.AddDutyNames();
    // The duty step ends the pair and leaves both lists empty.
    EXPECT_EQ(exportState.usedCodes.size(), 0u);
    EXPECT_EQ(exportState.usedNames.size(), 0u);
}

TEST_F(Builders, SubjectNamesReplaceAnOldTableAndItsIndex) {
    // An old ASIGNOMT with a single three-character field and one posted row.
    Table old = Table::rebuild(folder, "ASIGNOMT", {{"X", worktables::FieldType::Text, 3}});
    old.append();
    old.setText("X", "old");
    old.post();
    old.close();
    // A stale index written under a lower-case name; after the build the test expects no
    // ASIGNOMT.MDX, and the table to have the schema's fields and no rows.
    tmp.write("HTEMP/asignomt.mdx", "stale index");
    load("");
    run.BuildSubjectNames();
    EXPECT_FALSE(exists("ASIGNOMT.MDX"));
    EXPECT_THAT(fieldNames(folder, "ASIGNOMT"),
                ElementsAreArray(schemaNames(horvex::schemas::asignomt())));
    EXPECT_TRUE(table("ASIGNOMT", {"COD"}).empty());
}

TEST_F(Builders, MissingSubjectOrDutyAttributeEndsTheStep) {
    struct Case {
        std::string body;
        bool duties;
        std::vector<std::string> expected; // substrings of the message
    };
    // Each case puts one valid element before the faulty one, since a section of one element is
    // not read. The expected substrings are the missing attribute and the element's name with its
    // position, counted from 1.
    const std::vector<Case> cases = {
        {section("contenidos",
                 {subject("A", "a", "a"), el("contenido", {{"curso", "C"}, {"nombre_val", "b"}})}),
         false,
         {"'codigo'", "contenido 2"}},
        // codigo is read before the name.
        {section("contenidos", {subject("A", "a", "a"), el("contenido", {{"curso", "C"}})}),
         false,
         {"'codigo'"}},
        {section("contenidos",
                 {subject("A", "a", "a"), el("contenido", {{"codigo", "B"}, {"nombre_cas", "b"}})}),
         false,
         {"'nombre_val'", "contenido 2"}},
        {section("ocupaciones", {duty("1", "a", "a"), el("ocupacion", {{"codigo", "2"}})}),
         true,
         {"'nombre_val'", "ocupacion 2"}},
    };
    // The run is reused, so each case's load replaces the document and each step rebuilds
    // ASIGNOMT.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        load(c.body);
        const std::string message = errorOf([&] {
            run.BuildSubjectNames();
            run.AddDutyNames();
        });
        for (const auto& s : c.expected)
            EXPECT_THAT(message, HasSubstr(s));
        // The rows before the faulty element stay.
        EXPECT_EQ(table("ASIGNOMT", {"COD"}).size(), 1u);
    }
}

// ---------------------------------------------------------------------------------------------
// PROFT

TEST_F(Builders, TeachersGetInitialsNumberedIgnoringCase) {
    // The repeats of GLA show the numbering: a match counts whatever the letter case, each row
    // keeps the case of its own initials (gla2), and a repeated document still gives its own row.
    load(section("docentes",
                 {
                     teacher("García", "López", "Ana", "11111111A"),
                     teacher("Gómez", "Lara", "Antonio", "22222222B"),
                     teacher("gil", "lloret", "amparo", "33333333C"),
                     teacher("Gil", "Lloret", "Amparo", "33333333C"), // same document: own row
                     teacher("Pérez", "", "Júlia", "44444444D", "2019-09-01"),
                     teacher("Àlvarez", "Sanchis", "Òscar", "X12345678901234567",
                             "01/09/2021 00:00", "3012345"),
                     teacher("  Martí \t", " Ferrer", "Vicent  ", "5"),
                     teacher("", "", "", "", "", ""),
                     teacher("Giménez", "Lara", "Alba"),
                 }));
    // From the rows below, DNI is cut to fourteen characters, F_TOMAPOS to ten (dropping " 00:00")
    // and ENSENANZA to five. A missing second surname leaves "Pérez , Júlia" and initials PJ, an
    // all-empty docente gives ABREV "" and NOMBRE " ,", and Giménez Lara Alba, last in the
    // document, is the fifth GLA and gets GLA4.
    run.BuildTeachers();
    EXPECT_THAT(
        table("PROFT",
              {"ABREV", "NOMBRE", "DEPART", "DNI", "X_EMPLEADO", "F_TOMAPOS", "ENSENANZA"}),
        ElementsAre(
            Row{"GLA", "García López, Ana", "", "11111111A", "", "01/09/2000", "3012"},
            Row{"GLA1", "Gómez Lara, Antonio", "", "22222222B", "", "01/09/2000", "3012"},
            Row{"gla2", "gil lloret, amparo", "", "33333333C", "", "01/09/2000", "3012"},
            Row{"GLA3", "Gil Lloret, Amparo", "", "33333333C", "", "01/09/2000", "3012"},
            Row{"PJ", "Pérez , Júlia", "", "44444444D", "", "2019-09-01", "3012"},
            Row{"ÀSÒ", "Àlvarez Sanchis, Òscar", "", "X1234567890123", "", "01/09/2021", "30123"},
            Row{"MFV", "Martí Ferrer, Vicent", "", "5", "", "01/09/2000", "3012"},
            Row{"", " ,", "", "", "", "", ""},
            Row{"GLA4", "Giménez Lara, Alba", "", "00000000T", "", "01/09/2000", "3012"}));
}

TEST_F(Builders, ManyTeachersWithTheSameInitialsAreNumberedInOrder) {
    std::string body = "<docentes>";
    // Odd rows give initials GLa and even rows GLA, so the count runs across both spellings.
    for (int i = 0; i < 25; ++i)
        body += teacher("García", "López", i % 2 ? "ana" : "Ana");
    body += "</docentes>";
    load(body);
    run.BuildTeachers();
    const auto abbrevs = column(folder, "PROFT", "ABREV");
    ASSERT_EQ(abbrevs.size(), 25u);
    EXPECT_EQ(abbrevs[0], "GLA");
    EXPECT_EQ(abbrevs[1], "GLa1");
    // The 25th row has the number 24 in full, so two-digit numbers are not cut here.
    EXPECT_EQ(abbrevs[24], "GLA24");
}

TEST_F(Builders, SingleTeacherGivesAnEmptyTable) {
    // As with subjects, a docentes section of one element gives a table with all its fields and no
    // rows.
    load(section("docentes", {teacher("García", "López", "Ana")}));
    run.BuildTeachers();
    EXPECT_THAT(fieldNames(folder, "PROFT"),
                ElementsAreArray(schemaNames(horvex::schemas::proft())));
    EXPECT_TRUE(table("PROFT", {"ABREV"}).empty());
}

TEST_F(Builders, MissingTeacherAttributeNamesTheFirstOneRead) {
    struct Case {
        std::string element;
        std::string attribute;
    };
    // The attributes are read in the order apellido1, apellido2, nombre, documento, fecha_ingreso,
    // ensenanza, so each case omits every attribute from its target onwards, and the message names
    // the first one missing.
    const std::vector<Case> cases = {
        {el("docente", {{"apellido2", "b"}, {"nombre", "c"}}), "'apellido1'"},
        {el("docente", {{"apellido1", "a"}, {"nombre", "c"}, {"documento", "1"}}), "'apellido2'"},
        {el("docente", {{"apellido1", "a"}, {"apellido2", "b"}, {"documento", "1"}}), "'nombre'"},
        // The row takes documento before fecha_ingreso and ensenanza.
        {el("docente", {{"apellido1", "a"}, {"apellido2", "b"}, {"nombre", "c"}}), "'documento'"},
        {el("docente",
            {{"apellido1", "a"}, {"apellido2", "b"}, {"nombre", "c"}, {"documento", "1"}}),
         "'fecha_ingreso'"},
        {el("docente", {{"apellido1", "a"},
                        {"apellido2", "b"},
                        {"nombre", "c"},
                        {"documento", "1"},
                        {"fecha_ingreso", "x"}}),
         "'ensenanza'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        load(section("docentes", {teacher("García", "López", "Ana"), c.element}));
        const std::string message = errorOf([&] { run.BuildTeachers(); });
        EXPECT_THAT(message, HasSubstr(c.attribute));
        EXPECT_THAT(message, HasSubstr("docente 2"));
        // The valid teacher before the faulty one stays posted as GLA.
        EXPECT_THAT(column(folder, "PROFT", "ABREV"), ElementsAre("GLA"));
    }
}

// ---------------------------------------------------------------------------------------------
// AULAT

TEST_F(Builders, RoomAbbreviationRules) {
    // Each repeat of a code, whatever its letter case, gets the next number (A01, A011, A012,
    // a013). Codes longer than ten characters are cut to ten in ABREV_ITACA and numbered from
    // their first use (LABORATO1 to 3). A ten-character code repeats as its first eight plus a
    // number, and an empty or blank code falls back on the name's first four characters (Gimn,
    // Gimn1).
    load(section("aulas", {
                              room("Aula 1", "A01"),
                              room("Aula 1 bis", "A01"),
                              room("Aula 1 ter", "A01"),
                              room("Laboratorio 1", "LABORATORIO1"),
                              room("Laboratorio 2", "LABORATORIO2"),
                              room("Laboratorio 1 bis", "LABORATORIO1"),
                              room("Diez", "ABCDEFGHIJ"),
                              room("Diez bis", "ABCDEFGHIJ"),
                              room("Gimnasio", ""),
                              room("Música", "a01"),
                              room("Gimnasio", " "),
                              room("Aula de dibujo con un nombre larguísimo", "ABCDEFGH1"),
                          }));
    // The last room's ABREV_ITACA, ABCDEFGH1, was already given to "Diez bis", so it becomes
    // ABCDEFGH11.
    run.BuildRooms();
    EXPECT_THAT(
        table("AULAT", {"ABREV", "NOMBRE", "EDIFICIO", "MAXALUM", "DEPCENTRO", "ABREV_ITACA"}),
        ElementsAre(
            Row{"A01", "Aula 1", "", "", "", "A01"}, Row{"A011", "Aula 1 bis", "", "", "", "A01"},
            Row{"A012", "Aula 1 ter", "", "", "", "A01"},
            Row{"LABORATO1", "Laboratorio 1", "", "", "", "LABORATORI"},
            Row{"LABORATO2", "Laboratorio 2", "", "", "", "LABORATORI"},
            Row{"LABORATO3", "Laboratorio 1 bis", "", "", "", "LABORATORI"},
            Row{"ABCDEFGHIJ", "Diez", "", "", "", "ABCDEFGHIJ"},
            Row{"ABCDEFGH1", "Diez bis", "", "", "", "ABCDEFGHIJ"},
            Row{"Gimn", "Gimnasio", "", "", "", ""}, Row{"a013", "Música", "", "", "", "a01"},
            Row{"Gimn1", "Gimnasio", "", "", "", ""},
            Row{"ABCDEFGH11", "Aula de dibujo con un nombre larguísimo", "", "", "", "ABCDEFGH1"}));
}

TEST_F(Builders, SingleRoomGivesAnEmptyTableAndMissingAttributesEndTheStep) {
    load(section("aulas", {room("Aula 1", "A01")}));
    run.BuildRooms();
    EXPECT_THAT(fieldNames(folder, "AULAT"),
                ElementsAreArray(schemaNames(horvex::schemas::aulat())));
    EXPECT_TRUE(table("AULAT", {"ABREV"}).empty());

    // Loading again replaces the document; the room read before the faulty one stays posted, which
    // the final check shows.
    load(section("aulas", {room("Aula 1", "A01"), el("aula", {{"codigo", "B"}})}));
    EXPECT_THAT(errorOf([&] { run.BuildRooms(); }), HasSubstr("'nombre'"));
    load(section("aulas", {room("Aula 1", "A01"), el("aula", {{"nombre", "B"}})}));
    EXPECT_THAT(errorOf([&] { run.BuildRooms(); }), HasSubstr("'codigo'"));
    EXPECT_THAT(column(folder, "AULAT", "ABREV"), ElementsAre("A01"));
}

TEST_F(Builders, RoomsOfTwoSectionsAreWalkedInDocumentOrder) {
    // Two aulas sections around another section are both read, in order, so the second "A" is
    // taken as a repeat and becomes A1.
    load(section("aulas", {room("Uno", "A")}) + section("docentes", {}) +
         section("aulas", {room("Dos", "A")}));
    run.BuildRooms();
    EXPECT_THAT(column(folder, "AULAT", "ABREV"), ElementsAre("A", "A1"));
}

// ---------------------------------------------------------------------------------------------
// CURSOST and GRUPOST

class CoursesAndGroups : public Builders {
protected:
    // PROFT as BuildTeachers leaves it, from the given docentes.
    void loadWithTeachers(const std::string& body) {
        // Four teachers give PROFT rows GLA, GLA1, SDN with an empty DNI, and LDL whose
        // 18-character DNI is stored cut to fourteen, so no group tutor of 18 characters can match
        // it.
        load(section("docentes", {teacher("García", "López", "Ana", "11111111A"),
                                  teacher("Gómez", "Lara", "Antonio", "22222222B"),
                                  teacher("Sin", "Documento", "Nadie", ""),
                                  teacher("Largo", "Documento", "Luis", "123456789012345678")}) +
             body);
        // The group step looks tutors up in PROFT, so it must exist first.
        run.BuildTeachers();
    }
    // The GRUPOST fields the group tests compare, in this order.
    const std::vector<std::string> groupFields = {"ABREV",     "TURNO", "NIVEL",      "CURSO",
                                                  "GRUPO",     "CLAVE", "CLAVECURSO", "DESCRIP",
                                                  "ENSENANZA", "TUTOR"};
};

TEST_F(CoursesAndGroups, CoursesFollowTheParentRuleAndTheLevelLookup) {
    // With an empty padre a course is kept only when its abbreviation starts with a digit; with
    // any padre it is kept. From the rows, ABREV is the abbreviation's first three characters,
    // CURSO its first, CLAVE the code's first ten, ESTUD its first forty, and NIVEL the first
    // matching programme's abbreviation cut to five (BACHILL gives BACHI, DUPL is never reached).
    loadWithTeachers(
        section("cursos", {course("", "ESO", "3012000", "3012"),      // no digit: skipped
                           course("", "ESO1", "X", "3012"),           // skipped
                           course("", "1ESO", "3012001", "3012"),     //
                           course("3012000", "ESO1", "3012009", "9"), // parent: kept
                           course("P", "Bachillerato de Ciencias y Tecnología, modalidad general",
                                  "30170011234", "3017"),
                           course("P", "", "E", "")}) +
        section("ensenanzas", {programme("3012", "ESO"), programme("3017", "BACHILL"),
                               programme("3012", "DUPL"), programme("", "VACIO")}));
    // The shift is stored in cp1252; its first letter, M, fills TURNO in every course row.
    exportState.templateShift = text::toCp1252("Matí");
    run.BuildCoursesAndGroups();
    EXPECT_THAT(table("CURSOST", {"ABREV", "TURNO", "NIVEL", "CURSO", "CLAVE", "ESTUD"}),
                ElementsAre(Row{"1ES", "M", "ESO", "1", "3012001", "1ESO"},
                            Row{"ESO", "M", "", "E", "3012009", "ESO1"},
                            Row{"Bac", "M", "BACHI", "B", "3017001123",
                                "Bachillerato de Ciencias y Tecnología, m"},
                            Row{"", "M", "VACIO", "", "E", ""}));
    // No grupos section exists, yet GRUPOST is created with its schema's fields.
    EXPECT_THAT(fieldNames(folder, "GRUPOST"),
                ElementsAreArray(schemaNames(horvex::schemas::grupost())));
}

TEST_F(CoursesAndGroups, SingleElementSectionsFindNothing) {
    // The cursos, ensenanzas and cursos_grupo sections have one element each and give no course,
    // no level and no link, while the two groups are written, with the tutors found in PROFT by
    // DNI.
    loadWithTeachers(section("cursos", {course("P", "1ESO", "3012001", "3012")}) +
                     section("ensenanzas", {programme("3012", "ESO")}) +
                     section("cursos_grupo", {link("1A", "3012001")}) +
                     section("grupos", {group("1A", "11111111A"), group("1B", "22222222B")}));
    run.BuildCoursesAndGroups();
    EXPECT_TRUE(table("CURSOST", {"ABREV"}).empty());
    EXPECT_THAT(table("GRUPOST", {"ABREV", "NIVEL", "CLAVECURSO", "TUTOR"}),
                ElementsAre(Row{"1A", "", "", "GLA"}, Row{"1B", "", "", "GLA1"}));
}

TEST_F(CoursesAndGroups, GroupRowsTakeLevelCourseLinkTutorAndAbbreviation) {
    // The rows below show the group rules: ABREV is the trimmed code, numbered on repeats counted
    // ignoring case (1esoa1, 1ESOA2). TURNO is the shift's first letter, CURSO and GRUPO the
    // code's first and last characters, CLAVE its first ten, and CLAVECURSO the curso of the first
    // link with an equal grupo, so 1ESOA takes 3012001 and not 3012099.
    loadWithTeachers(
        section("ensenanzas", {programme("3012", "ESO"), programme("3017", "BAT")}) +
        section("cursos_grupo", {link("1ESOA", "3012001"), link("1ESOB", "3012001"),
                                 link("1ESOA", "3012099"), link("", "SINGRUPO")}) +
        section("grupos", {
                              group("1ESOA", "11111111A", " ", "3012", "Matí", "1º ESO A"),
                              group("1ESOB", " ", "22222222B", "3012", "Vesprada", "1º ESO B"),
                              group("1esoa", "99999999Z", "22222222B", "3017"), // unknown tutor
                              group("  1ESOA ", "", "", "9999", ""),            // blank DNI matches
                              group("2ESODIVERSIFICACION", "123456789012345678"),
                              group("X"),
                          }));
    // "1esoa" gets no link, since links are matched by exact grupo. A blank tutor_ppal gives way
    // to tutor_sec (1ESOB takes GLA1), an unknown one leaves TUTOR empty without reading
    // tutor_sec, and the 19-character code becomes ABREV 2ESODIVEON.
    run.BuildCoursesAndGroups();
    EXPECT_THAT(
        table("GRUPOST", groupFields),
        ElementsAre(
            Row{"1ESOA", "M", "ESO", "1", "A", "1ESOA", "3012001", "1º ESO A", "3012", "GLA"},
            Row{"1ESOB", "V", "ESO", "1", "B", "1ESOB", "3012001", "1º ESO B", "3012", "GLA1"},
            Row{"1esoa1", "M", "BAT", "1", "a", "1esoa", "", "Grupo", "3017", ""},
            Row{"1ESOA2", "", "", "1", "A", "1ESOA", "3012001", "Grupo", "9999", "SDN"},
            Row{"2ESODIVEON", "M", "ESO", "2", "N", "2ESODIVERS", "", "Grupo", "3012", ""},
            Row{"X", "M", "ESO", "X", "X", "X", "", "Grupo", "3012", "SDN"}));
}

TEST_F(CoursesAndGroups, GroupAbbreviationRules) {
    // Indices 0 to 3 are the 1A forms, 4 and 5 the ten-character code, 6 the twelve-character one,
    // and 7 to 17 the eleven copies of ABCDEFGHI.
    std::vector<std::string> groups = {"1A",         "1A",         "1A",          "1a",
                                       "ABCDEFGHIJ", "ABCDEFGHIJ", "ABCDEFGHIJKL"};
    for (int i = 0; i < 11; ++i)
        groups.push_back("ABCDEFGHI");
    std::string body = "<grupos>";
    for (const auto& g : groups)
        body += group(g);
    body += "</grupos>";
    loadWithTeachers(body);
    run.BuildCoursesAndGroups();
    const auto abbrevs = column(folder, "GRUPOST", "ABREV");
    ASSERT_EQ(abbrevs.size(), groups.size());
    EXPECT_THAT(std::vector<std::string>(abbrevs.begin(), abbrevs.begin() + 9),
                ElementsAre("1A", "1A1", "1A2", "1a3", "ABCDEFGHIJ", "ABCDEFGHI1", "ABCDEFGHKL",
                            "ABCDEFGHI", "ABCDEFGHI2"));
    // ABCDEFGHI1 was taken by the repeated 10-character code, so the repeats of ABCDEFGHI
    // run from 2; ABCDEFGHI10 is cut to ABCDEFGH10. The cut form is not checked against the
    // list, so the next repeat arrives at ABCDEFGHI10 again and gives the same abbreviation.
    EXPECT_EQ(abbrevs[15], "ABCDEFGHI9");
    EXPECT_EQ(abbrevs[16], "ABCDEFGH10");
    EXPECT_EQ(abbrevs[17], "ABCDEFGH10");
}

TEST_F(CoursesAndGroups, TenthRepeatOfANineCharacterCode) {
    // With no other code taking ABCDEFGHI1, the nine repeats run 1 to 9 and the tenth, whose
    // "ABCDEFGHI10" would exceed ten characters, loses a letter to become ABCDEFGH10.
    std::string body = "<grupos>";
    for (int i = 0; i < 11; ++i)
        body += group("ABCDEFGHI");
    body += "</grupos>";
    loadWithTeachers(body);
    run.BuildCoursesAndGroups();
    const auto abbrevs = column(folder, "GRUPOST", "ABREV");
    ASSERT_EQ(abbrevs.size(), 11u);
    EXPECT_EQ(abbrevs[9], "ABCDEFGHI9");
    EXPECT_EQ(abbrevs[10], "ABCDEFGH10");
}

TEST_F(CoursesAndGroups, NoTemplateShiftLeavesTurnoBlank) {
    // Both abbreviations start with a digit, so both courses are written, and with no template
    // shift set their TURNO is empty.
    loadWithTeachers(
        section("cursos", {course("", "1ESO", "A", "x"), course("", "2ESO", "B", "x")}));
    run.BuildCoursesAndGroups();
    EXPECT_THAT(column(folder, "CURSOST", "TURNO"), ElementsAre("", ""));
}

// Which attribute a lookup reads decides which missing one ends the step.
TEST_F(CoursesAndGroups, LookupsReadAttributesUpToTheFirstMatch) {
    struct Case {
        std::string name;
        std::string body;
        std::string error; // empty: no error; else a substring of the message
        Rows groups;       // ABREV, NIVEL, CLAVECURSO of the rows written
    };
    // Elements 2 and 4 each lack one attribute, so a lookup fails only when it must read one of
    // them before finding its match.
    const std::string programmes =
        section("ensenanzas", {programme("3012", "ESO"), el("ensenanza", {{"abreviatura", "X"}}),
                               programme("3017", "BAT"), el("ensenanza", {{"ensenanza", "3040"}})});
    // Likewise element 2 lacks grupo and element 4 lacks curso.
    const std::string links =
        section("cursos_grupo", {link("1A", "C1"), el("curso_grupo", {{"curso", "C2"}}),
                                 link("1B", "C3"), el("curso_grupo", {{"grupo", "1C"}})});
    // Every case loads the four fixture teachers first, and the groups found before an error stay
    // in GRUPOST with the fields shown.
    const std::vector<Case> cases = {
        {"found before the faulty element",
         programmes + links + section("grupos", {group("1A"), group("1A")}),
         "",
         {{"1A", "ESO", "C1"}, {"1A1", "ESO", "C1"}}},
        {"level lookup passes an element without ensenanza",
         programmes + section("grupos", {group("1A"), group("1B", " ", " ", "3017")}),
         "ensenanza 2",
         {{"1A", "ESO", ""}}},
        {"level lookup matches an element without abreviatura",
         section("ensenanzas", {programme("3012", "ESO"), programme("3017", "BAT"),
                                el("ensenanza", {{"ensenanza", "3040"}})}) +
             section("grupos",
                     {group("1A"), group("1B", " ", " ", "9999"), group("1C", " ", " ", "3040")}),
         "'abreviatura'",
         {{"1A", "ESO", ""}, {"1B", "", ""}}},
        {"course link passes an element without grupo",
         links + section("grupos", {group("1A"), group("1B")}),
         "curso_grupo 2",
         {{"1A", "", "C1"}}},
        {"course link matches an element without curso",
         section("cursos_grupo", {link("1A", "C1"), el("curso_grupo", {{"grupo", "1C"}})}) +
             section("grupos", {group("1A"), group("1C")}),
         "'curso'",
         {{"1A", "", "C1"}}},
        {"a course skipped by its parent is not read further",
         section("ensenanzas", {programme("3012", "ESO"), programme("3017", "BAT")}) +
             section("cursos", {el("curso", {{"padre", ""}, {"abreviatura", "ESO"}}),
                                course("", "1ESO", "C1", "3012")}),
         "",
         {}},
        {"the ensenanza of a course is not read without a programme section",
         section("cursos",
                 {el("curso", {{"padre", "P"}, {"abreviatura", "1ESO"}, {"codigo", "C1"}}),
                  course("", "1ESO", "C1", "3012")}),
         "",
         {}},
        {"the ensenanza of a course is read with a programme section",
         section("ensenanzas", {programme("3012", "ESO"), programme("3017", "BAT")}) +
             section("cursos",
                     {el("curso", {{"padre", "P"}, {"abreviatura", "1ESO"}, {"codigo", "C1"}}),
                      course("", "1ESO", "C1", "3012")}),
         "'ensenanza'",
         {}},
        {"the level is read before the code",
         section("ensenanzas", {programme("3012", "ESO"), programme("3017", "BAT")}) +
             section("cursos",
                     {el("curso", {{"padre", "P"}, {"abreviatura", "1ESO"}, {"ensenanza", "1"}}),
                      course("", "1ESO", "C1", "3012")}),
         "'codigo'",
         {}},
        {"tutor_sec is read only when tutor_ppal is empty",
         section("grupos", {el("grupo", {{"codigo", "1A"},
                                         {"nombre", "n"},
                                         {"turno", "M"},
                                         {"ensenanza", "e"},
                                         {"tutor_ppal", "11111111A"}}),
                            el("grupo", {{"codigo", "1B"},
                                         {"nombre", "n"},
                                         {"turno", "M"},
                                         {"ensenanza", "e"},
                                         {"tutor_ppal", ""}})}),
         "'tutor_sec'",
         {{"1A", "", ""}}},
    };
    // The run is reused, and loadWithTeachers reloads the document and rebuilds PROFT for each
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadWithTeachers(c.body);
        const std::string message = errorOf([&] { run.BuildCoursesAndGroups(); });
        // errorOf gives "(no error)" when the call completes, as these checks rely on.
        if (c.error.empty())
            EXPECT_EQ(message, "(no error)");
        else
            EXPECT_THAT(message, HasSubstr(c.error));
        EXPECT_EQ(table("GRUPOST", {"ABREV", "NIVEL", "CLAVECURSO"}), c.groups);
    }
}

TEST_F(CoursesAndGroups, MissingTeachersTableEndsTheStepAfterTheCourses) {
    // Without BuildTeachers no PROFT exists; the course rows are posted before the group step
    // needs the teachers.
    load(section("cursos", {course("", "1ESO", "A", "x"), course("", "2ESO", "B", "x")}) +
         section("grupos", {group("1A"), group("1B")}));
    const std::string message = errorOf([&] { run.BuildCoursesAndGroups(); });
    EXPECT_THAT(message, HasSubstr("PROFT"));
    EXPECT_THAT(column(folder, "CURSOST", "ABREV"), ElementsAre("1ES", "2ES"));
    // GRUPOST is present when the error comes but holds no rows.
    EXPECT_TRUE(table("GRUPOST", {"ABREV"}).empty());
}

// ---------------------------------------------------------------------------------------------
// DIASHORAST

class DayHourSlots : public Builders {
protected:
    // The step on the run state's period list, template code and language.
    void buildSlots() {
        // The free function takes the work folder and the run state's period list, template code,
        // language and observer, so the tests drive it by setting those fields alone.
        horvex::BuildDayHourSlots(folder, state.periodList, state.templateCode, state.language,
                                  state.observer);
    }

    Rows slots() {
        return table("DIASHORAST",
                     {"DIHO", "CODDIHO", "DIA", "TEXTODIA", "HORA", "TEXTOHOR", "HORADESDE",
                      "HORAHASTA", "MINUTOS", "SESION_ORDEN", "PLANTILLA"});
    }
};

TEST_F(DayHourSlots, EmptyPeriodListGivesAnEmptyTableAndReplacesTheOldIndex) {
    // The stale index must be gone even when no slot is written.
    tmp.write("HTEMP/DIASHORAST.MDX", "stale");
    buildSlots();
    EXPECT_FALSE(exists("DIASHORAST.MDX"));
    EXPECT_THAT(fieldNames(folder, "DIASHORAST"),
                ElementsAreArray(schemaNames(horvex::schemas::diashorast())));
    EXPECT_TRUE(slots().empty());
}

TEST_F(DayHourSlots, EveryPeriodOnSevenDays) {
    // Each line gives the session number, then the start and end times. Rows come line by line and
    // within a line for days 1 to 7, so three lines give 21 rows. DIHO joins the day and the
    // line's position, HORA is that position, TEXTOHOR and SESION_ORDEN hold the session number
    // from the text, and MINUTOS is end minus start, 55 for 09:50 to 10:45.
    state.periodList = {" 3 de 09:50 a 10:45", " 3 de 11:15 a 12:10", "12 de 13:00 a 12:30"};
    state.templateCode = "PMATI";
    state.language = text::kCastilian;
    buildSlots();
    const Rows all = slots();
    ASSERT_EQ(all.size(), 21u);
    const char* days[] = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
    for (int d = 0; d < 7; ++d) {
        EXPECT_EQ(all[d], (Row{std::to_string(d + 1) + "1", "", std::to_string(d + 1), days[d], "1",
                               "3", "09:50", "10:45", "55", "3", "PMATI"}));
        EXPECT_EQ(all[7 + d][0], std::to_string(d + 1) + "2");
        EXPECT_EQ(all[7 + d][5], "3");
        EXPECT_EQ(all[14 + d][4], "3");
    }
    // An end before the start gives a negative length.
    EXPECT_EQ(all[14],
              (Row{"13", "", "1", "Lunes", "3", "12", "13:00", "12:30", "-30", "12", "PMATI"}));
}

TEST_F(DayHourSlots, SlotNumbersCountTheLinesOfTheList) {
    for (int i = 1; i <= 11; ++i)
        state.periodList.push_back(
            text::toCp1252(itaca::periodLine(std::to_string(i), "08:00", "08:55")));
    buildSlots();
    const auto diho = column(folder, "DIASHORAST", "DIHO");
    ASSERT_EQ(diho.size(), 77u);
    // Row 63 is the tenth line's first day (9 × 7 = 63), so DIHO joins day 1 and position 10 as
    // "110", and row 69 is its seventh day, giving "710".
    EXPECT_EQ(diho[63], "110");
    EXPECT_EQ(diho[69], "710");
    EXPECT_EQ(column(folder, "DIASHORAST", "HORA")[63], "10");
}

TEST_F(DayHourSlots, DayNamesAreCastilianOnlyForTheExactItem) {
    struct Case {
        std::string language;
        std::string wednesday;
    };
    // Castilian day names need the exact item; lower case or a trailing space gives the Valencian
    // names.
    const std::vector<Case> cases = {{"CASTELLANO", "Miércoles"},
                                     {"VALENCIÁ", "Dimecres"},
                                     {"castellano", "Dimecres"},
                                     {"CASTELLANO ", "Dimecres"}};
    state.periodList = {" 1 de 08:00 a 08:55"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        state.language = text::toCp1252(c.language);
        buildSlots();
        // Row 2 is Wednesday of the only line.
        EXPECT_EQ(column(folder, "DIASHORAST", "TEXTODIA")[2], c.wednesday);
    }
    // The member step uses the run's state.
    state.language = text::kValencian;
    // The member step reads the run's state, here Valencian, and row 5 is Saturday.
    run.BuildDayHourSlots();
    EXPECT_EQ(column(folder, "DIASHORAST", "TEXTODIA")[5], "Dissabte");
}

TEST_F(DayHourSlots, APeriodLineWithoutNumbersEndsTheStepKeepingEarlierLines) {
    struct Case {
        std::string line;
        std::string message;
    };
    // The fragments show the numbers being read at fixed places in the line: in " 2 de 8:00" the
    // hour read is "8:", and a three-digit session moves every field one place to the right.
    const std::vector<Case> cases = {
        {" 2 de 8:00 a 08:55", "'8:' no es un valor entero válido"},
        {" 2 de 08:00 a 9:5", "'9:' no es un valor entero válido"},
        {" 2 de 08:00 a 09", "'' no es un valor entero válido"},
        {"xx de 08:00 a 08:55", "'xx' no es un valor entero válido"},
        {"100 de 08:00 a 08:55", "':0' no es un valor entero válido"}, // shifted one place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The first line is valid, so its seven rows are posted before the second fails.
        state.periodList = {" 1 de 08:00 a 08:55", c.line};
        // The conversion's words first, then the session, its template and what to do.
        const std::string error = errorOf([&] { buildSlots(); });
        EXPECT_EQ(error.substr(0, c.message.size()), c.message);
        EXPECT_NE(error.find(": la sesión 2 de la plantilla "), std::string::npos) << error;
        EXPECT_NE(error.find("Corrija en ITACA sus horas"), std::string::npos) << error;
        EXPECT_EQ(slots().size(), 7u);
    }
}

// ---------------------------------------------------------------------------------------------
// The run's driver

class Run : public Builders {
protected:
    // escuela.xml, reached from the data folder two levels up, holds the templates the chooser
    // tests use.
    const fs::path escuela = kData / ".." / ".." / "data" / "escuela.xml";

    // directory_iterator gives no set order, so the names are sorted before they are compared.
    std::vector<std::string> tables() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder.dir()))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(Run, CancelledDialogWithoutAnEarlierFileReportsTheMissingFile) {
    // With the interaction giving no file and a fresh state holding none, the run stops before any
    // table, and only transferResult differs: -1 when embedded, 0 otherwise.
    for (bool embedded : {false, true}) {
        SCOPED_TRACE(embedded);
        RunState s;
        s.embedded = embedded;
        ScriptedInteraction u;
        // This constructor takes no export state, so the run uses one of its own.
        ExportRun r(s, u, folder);
        EXPECT_EQ(r.run(), RunOutcome::InputMissing);
        EXPECT_THAT(u.messages, ElementsAre("No existe archivo"));
        EXPECT_EQ(s.transferResult, embedded ? -1 : 0);
        EXPECT_EQ(u.chooserShown, 0);
        EXPECT_TRUE(tables().empty());
    }
}

TEST_F(Run, MissingFileOrAFolderInsteadOfAFile) {
    // A path that is not present and a folder both count as a missing file, while xmlFileName
    // still takes the path chosen.
    for (const fs::path& p : {tmp / "gone.xml", tmp.path()}) {
        SCOPED_TRACE(p);
        ui.file = p;
        // Messages are cleared so that each case sees only its own.
        ui.messages.clear();
        EXPECT_EQ(run.run(), RunOutcome::InputMissing);
        EXPECT_THAT(ui.messages, ElementsAre("No existe archivo"));
        EXPECT_EQ(state.xmlFileName, p);
    }
}

TEST_F(Run, FileThatIsNoCentreDocumentTouchesNoTable) {
    struct Case {
        fs::path file;
        std::vector<std::string> expected;
    };
    // Each case expects the file's name in the message, plus another fragment: "centro" for a
    // wrong root element and "4" for the truncated document, which has four lines.
    const std::vector<Case> cases = {
        {kData / "builders_not_xml.xml", {"builders_not_xml.xml", "1"}},
        {kData / "builders_wrong_root.xml", {"builders_wrong_root.xml", "centro"}},
        {tmp.write("empty.xml", ""), {"empty.xml"}},
        {tmp.write("truncated.xml",
                   "<?xml version=\"1.0\"?>\n<centro>\n<aulas>\n<aula nombre=\"A\""),
         {"truncated.xml", "4"}},
    };
    // A table already in the folder must outlive a failed read, showing that the document is
    // checked before any table is touched.
    tmp.write("HTEMP/PROFT.DBF", "an old table that must stay");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ui.file = c.file;
        state.transferResult = 0;
        const std::string message = errorOf([&] { run.run(); });
        for (const auto& s : c.expected)
            EXPECT_THAT(message, HasSubstr(s));
        EXPECT_EQ(state.transferResult, 0);
        EXPECT_THAT(tables(), ElementsAre("PROFT.DBF"));
        // busyDepth back at zero shows that the busy indicator was ended even though the run ended
        // on an error.
        EXPECT_EQ(ui.busyDepth, 0);
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(Run, MissingWorkFolderEndsTheRunAtTheFirstTable) {
    // With the work folder gone, the run fails at its first table and does not create the folder
    // again.
    fs::remove(folder.dir());
    ui.file = kData / "builders_no_templates.xml";
    const std::string message = errorOf([&] { run.run(); });
    EXPECT_NE(message, "(no error)");
    EXPECT_EQ(state.transferResult, 0);
    EXPECT_EQ(ui.busyDepth, 0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(fs::exists(folder.dir()));
}

TEST_F(Run, DocumentWithoutTemplatesRunsAllStepsWithoutTheChooser) {
    // A document with no plantillas_horario: the chooser is skipped, templateCount stays 0, the
    // template code is kept, and transferResult becomes 1 with the final message.
    ui.file = kData / "builders_no_templates.xml";
    state.templateCode = "KEPT";
    // The leftover code would keep the subject MAT from its row unless the run empties the list
    // first.
    exportState.usedCodes.add("MAT"); // left by an unfinished run
    EXPECT_EQ(run.run(), RunOutcome::Completed);
    EXPECT_EQ(ui.chooserShown, 0);
    EXPECT_EQ(exportState.templateCount, 0);
    EXPECT_EQ(state.templateCode, "KEPT");
    EXPECT_EQ(state.transferResult, 1);
    EXPECT_THAT(ui.messages, ElementsAre("Proceso finalizado"));
    EXPECT_EQ(ui.busyDepth, 0);
    EXPECT_EQ(exportState.usedCodes.size(), 0u);
    EXPECT_EQ(exportState.usedNames.size(), 0u);
    // ISO-8859-1 input: the names reach the tables as cp1252.
    EXPECT_THAT(table("ASIGNOMT", {"COD", "NOMBRE"}),
                ElementsAre(Row{"MAT", "Matemàtiques"}, Row{"MUS", "Música"},
                            Row{"*101", "Guàrdia"}, Row{"*102", "Pati"}));
    EXPECT_THAT(table("CURSOST", {"ABREV", "TURNO", "NIVEL"}),
                ElementsAre(Row{"1PR", "", "PRIM"}, Row{"2PR", "", "PRIM"}));
    EXPECT_THAT(table("GRUPOST", {"ABREV", "TUTOR", "CLAVECURSO"}),
                ElementsAre(Row{"1A", "GLA", "C1"}, Row{"2A", "GLA1", "C2"}));
    EXPECT_TRUE(table("DIASHORAST", {"DIHO"}).empty());
    // Seven table files, ASIGT.DBF among them.
    EXPECT_THAT(tables(), ElementsAre("ASIGNOMT.DBF", "ASIGT.DBF", "AULAT.DBF", "CURSOST.DBF",
                                      "DIASHORAST.DBF", "GRUPOST.DBF", "PROFT.DBF"));
}

TEST_F(Run, CancelledDialogKeepsTheEarlierFile) {
    // No file is given through the dialog, so the run reads the file named in the state and leaves
    // the name unchanged.
    state.xmlFileName = kData / "builders_no_templates.xml";
    EXPECT_EQ(run.run(), RunOutcome::Completed);
    EXPECT_EQ(state.xmlFileName, kData / "builders_no_templates.xml");
}

TEST_F(Run, ChooserResultsAreTakenIntoTheRunState) {
    ui.file = escuela;
    state.templateCode = "OLD";
    std::string codeWhileChoosing;
    // The callback sees an empty template code, so the run clears it before showing the chooser;
    // the language it offers is Valencian, and the callback changes it to Castilian and picks
    // PVESP.
    ui.chooser = [&](itaca::TemplateChooser& c) {
        codeWhileChoosing = state.templateCode;
        EXPECT_EQ(c.languageText(), std::string(text::kValencian));
        c.setLanguageText(std::string(text::kCastilian));
        c.setTemplateText("PVESP");
    };
    EXPECT_EQ(run.run(), RunOutcome::Completed);
    EXPECT_EQ(ui.chooserShown, 1);
    EXPECT_TRUE(ui.chooserErrors.empty());
    EXPECT_EQ(codeWhileChoosing, "");
    // escuela.xml has three templates; PVESP brings the Vesprada shift and its four periods, so
    // every course gets TURNO V and the slots carry Castilian day names and PVESP.
    EXPECT_EQ(exportState.templateCount, 3);
    EXPECT_EQ(state.templateCode, "PVESP");
    EXPECT_EQ(exportState.templateShift, "Vesprada");
    EXPECT_EQ(state.language, std::string(text::kCastilian));
    EXPECT_THAT(state.periodList, ElementsAre(" 1 de 15:00 a 15:55", " 2 de 15:55 a 16:50",
                                              " 3 de 17:10 a 18:05", " 4 de 18:05 a 19:00"));
    EXPECT_THAT(column(folder, "CURSOST", "TURNO"), ::testing::Each("V"));
    EXPECT_EQ(column(folder, "DIASHORAST", "TEXTODIA")[0], "Lunes");
    EXPECT_EQ(column(folder, "DIASHORAST", "PLANTILLA")[0], "PVESP");
    EXPECT_THAT(ui.messages, ElementsAre("Proceso finalizado"));
}

// The main window keeps the export state between attempts: a document without templates shows
// no chooser and keeps the shift an earlier attempt took from one. A run with an export state of
// its own starts without any.
TEST_F(Run, ShiftOfAnEarlierAttemptStaysForADocumentWithoutTemplates) {
    ui.file = escuela;
    ui.chooser = [](itaca::TemplateChooser& c) { c.setTemplateText("PVESP"); };
    ASSERT_EQ(run.run(), RunOutcome::Completed);
    ASSERT_EQ(exportState.templateShift, "Vesprada");

    ui.file = kData / "builders_no_templates.xml";
    // A second run sharing exportState keeps the shift from the first attempt, since the document
    // gives no chooser to replace it.
    ExportRun again(state, exportState, ui, folder);
    EXPECT_EQ(again.run(), RunOutcome::Completed);
    EXPECT_THAT(column(folder, "CURSOST", "TURNO"), ElementsAre("V", "V"));

    // A run holding its own export state starts with an empty shift, so the course rows get an
    // empty TURNO.
    ExportRun ownState(state, ui, folder);
    EXPECT_EQ(ownState.run(), RunOutcome::Completed);
    EXPECT_EQ(ownState.exportState().templateShift, "");
    EXPECT_THAT(column(folder, "CURSOST", "TURNO"), ElementsAre("", ""));
}

TEST_F(Run, SingleTemplateStillShowsTheChooser) {
    ui.file = tmp.write(
        "one.xml",
        centro(section("plantillas_horario", {el("plantilla_horario", {{"codigo", "P1"},
                                                                       {"descripcion_val", "d"},
                                                                       {"descripcion_cas", "d"},
                                                                       {"turno", "Matí"}})})));
    EXPECT_EQ(run.run(), RunOutcome::Completed);
    EXPECT_EQ(ui.chooserShown, 1);
    EXPECT_EQ(state.templateCode, "P1");
    EXPECT_EQ(exportState.templateShift, "-"); // a single template leaves the labels at "-"
}

// A missing attribute in each section ends the run with its message; the tables of the earlier
// steps stay complete, the table being written keeps its earlier rows, later ones are not made.
TEST_F(Run, MissingAttributeEndsTheRunWhereItIsRead) {
    struct Case {
        std::string body;
        std::string message;
        std::string table;    // the table being written
        std::size_t rowsKept; // its rows posted before the error
        std::vector<std::string> files;
    };
    // Two subjects, so the duty case keeps three rows: two subjects and the first duty.
    const std::string subjects =
        section("contenidos", {subject("A", "a", "a"), subject("B", "b", "b")});
    const std::string teachers =
        section("docentes", {teacher("García", "López", "Ana"), teacher("Gómez", "Lara", "Jon")});
    // The files expected show how far each run got: an error in PROFT leaves AULAT unmade, while
    // an error in CURSOST already finds GRUPOST.DBF present.
    const std::vector<Case> cases = {
        {section("contenidos", {subject("A", "a", "a"), el("contenido", {{"curso", "C"}})}),
         "'codigo'",
         "ASIGNOMT",
         1,
         {"ASIGNOMT.DBF"}},
        {subjects +
             section("ocupaciones", {duty("1", "x", "x"), el("ocupacion", {{"codigo", "2"}})}),
         "ocupacion 2",
         "ASIGNOMT",
         3,
         {"ASIGNOMT.DBF"}},
        {subjects + section("docentes", {teacher("García", "López", "Ana"),
                                         el("docente", {{"apellido1", "x"}})}),
         "docente 2",
         "PROFT",
         1,
         {"ASIGNOMT.DBF", "PROFT.DBF"}},
        {section("aulas", {room("A", "A"), room("B", "B"), el("aula", {{"nombre", "C"}})}),
         "aula 3",
         "AULAT",
         2,
         {"ASIGNOMT.DBF", "AULAT.DBF", "PROFT.DBF"}},
        {section("cursos", {course("", "1A", "A", "x"), el("curso", {{"padre", "x"}})}),
         "'abreviatura'",
         "CURSOST",
         1,
         {"ASIGNOMT.DBF", "AULAT.DBF", "CURSOST.DBF", "GRUPOST.DBF", "PROFT.DBF"}},
        {teachers + section("grupos", {group("1A"), el("grupo", {{"codigo", "1B"}})}),
         "'nombre'",
         "GRUPOST",
         1,
         {"ASIGNOMT.DBF", "AULAT.DBF", "CURSOST.DBF", "GRUPOST.DBF", "PROFT.DBF"}},
    };
    // Each case runs in a fresh directory with its own state and interaction, so no table carries
    // over between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir t;
        WorkFolder f(makeDir(t / "HTEMP"));
        RunState s;
        ScriptedInteraction u;
        u.file = t.write("c.xml", centro(c.body));
        ExportRun r(s, u, f);
        const std::string message = errorOf([&] { r.run(); });
        EXPECT_THAT(message, HasSubstr(c.message));
        EXPECT_EQ(s.transferResult, 0);
        EXPECT_EQ(u.busyDepth, 0);
        EXPECT_TRUE(u.messages.empty());
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(f.dir()))
            files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files);
        // Rows are counted through the table's first field, whatever its schema.
        EXPECT_EQ(rows(f, c.table, {fieldNames(f, c.table)[0]}).size(), c.rowsKept);
    }
}

// A table that another program holds ends the run with the engine's message.
TEST_F(Run, LockedTableEndsTheRunWithTheEnginesMessage) {
    ui.file = kData / "builders_no_templates.xml";
    // AULAT is built first so that the child has a table to open.
    Table::rebuild(folder, "AULAT", horvex::schemas::aulat()).close();

    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    // The child process holds AULAT open while the parent runs the export, so the run meets a
    // table held by another program.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Closing its copies of the unused ends leaves the parent's write end of toChild as the
        // only one, so the child's read returns when the parent closes it.
        close(toChild[1]);
        close(fromChild[0]);
        int status = 0;
        try {
            Table held = Table::open(folder, "AULAT");
            (void)!write(fromChild[1], "k", 1);
            char c;
            (void)!read(toChild[0], &c, 1); // until the parent is done
        } catch (...) {
            // A failure to open the table only sets the exit status.
            status = 1;
        }
        // _exit skips the destructors and exit handlers that the child copied from the test
        // process.
        _exit(status);
    }
    close(toChild[0]);
    close(fromChild[1]);
    char c = 0;
    // The parent waits for the child's byte, so the run starts only once AULAT is held.
    ASSERT_EQ(read(fromChild[0], &c, 1), 1);

    const std::string message = errorOf([&] { run.run(); });
    // Closing the write end releases the child, and waitpid reaps it.
    close(toChild[1]);
    int status = 0;
    waitpid(child, &status, 0);
    close(fromChild[0]);

    // The message names the table and the engine's words for a table in use.
    EXPECT_THAT(message, HasSubstr("AULAT"));
    EXPECT_THAT(message, HasSubstr("está en uso por otro programa"));
    EXPECT_EQ(state.transferResult, 0);
    EXPECT_EQ(ui.busyDepth, 0);
    // The steps before it completed.
    EXPECT_EQ(column(folder, "PROFT", "ABREV").size(), 2u);
    // The steps before AULAT completed, while CURSOST, whose step comes after, was never made.
    EXPECT_FALSE(exists("CURSOST.DBF"));
}

} // namespace
