// The commands of pelmira-cli run in-process, with their output and error streams captured: the
// exit status and what each stream shows for every way of calling them, the language selector of
// --language, and the interaction a command is given.

#include "cli/commands.h"
#include "cli/parser.h"
#include "cli/run_options.h"
#include "itaca/chooser.h"
#include "support/temp_dir.h"
#include "text/text.h"
#include "worktables/table.h"
#include "worktables/workfolder.h"

#include <algorithm>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pelmira::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Runs pelmira-cli's commands in-process through runIn, which builds an Environment over two
// string streams and an optional InteractionFactory, then returns the exit status with both
// captured texts. Scene gives each case a temporary folder holding a copy of the school document
// and a work folder, exported beforehand when asked, and expand swaps placeholders for its paths.
// Parameterized suites drive the table of calls, the --language names and the --template guard.
// Separate tests check the help layout, line endings, the parsing of answers, missing-input
// reports, and what a supplied interaction receives. Each test builds its own temporary folder, so
// no state is shared between runs.
const fs::path kSchool = fs::path(PELMIRA_TEST_DATA) / "escuela.xml"; // three templates
// Document with no timetable templates: the Language suite exports it, and TemplateGuard puts it
// in place of {bare}.
const fs::path kWithoutTemplates = fs::path(PELMIRA_CLI_DATA) / "sin_plantillas.xml";
// Copied into the work folder as SOLUC.DBF after an export, so the import and dump cases have an
// input to read.
const fs::path kEmptySolution = fs::path(PELMIRA_IMPORT_DATA) / "soluc_empty.dbf";

// Outcome of one run. status stays -1 until runCli's result is stored, so an unset value cannot
// match any of the exit statuses 0 to 3.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Both streams are captured in memory so that assertions can compare exact text. With an empty
// factory, the messages in these tests land on the output stream. With a factory, they go wherever
// its interaction puts them.
Ran runIn(const Args& args, InteractionFactory interaction = {}) {
    std::ostringstream out;
    std::ostringstream err;
    Environment env{out, err, std::move(interaction)};
    Ran r;
    // The streams are read only after runCli returns, so they hold everything the run printed.
    r.status = runCli(args, env);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Reads one field of every record, in record order, converted to UTF-8 so names such as
// Matemàtiques compare with plain literals. A table with no records yields an empty vector,
// because first() is then false.
std::vector<std::string> column(const worktables::WorkFolder& folder, std::string_view table,
                                std::string_view field) {
    auto t = worktables::Table::open(folder, table);
    std::vector<std::string> values;
    // first() and next() return false past the last record, which ends the loop.
    for (bool more = t.first(); more; more = t.next())
        values.push_back(text::toUtf8(t.text(field)));
    return values;
}

// A folder with the school's document, the work folder the runs are pointed at (filled by an
// export of the school, with an empty solution, when the case asks for it) and nothing else.
class Scene {
public:
    // With exported true, the constructor runs a real export into the work folder and then adds
    // the empty solution, so a later import or dump finds both inputs. A failed export is only an
    // EXPECT, so the case still runs and reports its own failures as well.
    explicit Scene(bool exported) {
        // The work folder starts empty, so StatusAndStreams can later use fs::is_empty to check
        // that a refused call wrote nothing there.
        fs::create_directories(work());
        // Runs work on this copy, and TemplateGuard looks beside it for
        // ResultadoHorvexescuela.xml.
        fs::copy_file(kSchool, school());
        if (exported) {
            const Ran r = runIn({"export", school().string(), "--workdir", work().string()});
            EXPECT_EQ(r.status, 0) << r.err;
            // Placed under the name SOLUC.DBF, which the import's missing-input lines name as the
            // Horvex solution.
            fs::copy_file(kEmptySolution, work() / "SOLUC.DBF");
        }
    }
    fs::path school() const { return tmp_ / "escuela.xml"; }
    fs::path work() const { return tmp_ / "HTEMP"; }

    // The arguments with {school}, {work}, {table} and {nowhere} put in.
    Args expand(const Args& args) const {
        // Only an argument equal to a whole placeholder is replaced. A placeholder inside a longer
        // text passes through unchanged, and so does {bare}, which TemplateGuard replaces itself.
        Args out;
        for (const std::string& a : args) {
            if (a == "{school}")
                out.push_back(school().string());
            else if (a == "{work}")
                out.push_back(work().string());
            else if (a == "{table}")
                out.push_back((work() / "PROFT.DBF").string());
            else if (a == "{nowhere}")
                out.push_back((tmp_ / "nowhere").string());
            else
                out.push_back(a);
        }
        return out;
    }

private:
    // Each Scene owns its own TempDir, so cases never share a folder.
    testing::TempDir tmp_;
};

// ---------------------------------------------------------------------------------------------
// Every way of calling pelmira-cli: the exit status and what each stream shows.

struct CallCase {
    // Used by PrintTo and as the gtest parameter name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    Args args; // see Scene::expand
    // Passed to Scene. When true, it also turns off the check that a refused call leaves the work
    // folder empty, since an exported folder never is.
    bool exported;
    // Expected exit status, following the usage text: 0 completed, 1 error, 2 wrong usage, 3
    // missing input.
    int status;
    std::vector<std::string> inOut; // each must appear on the output stream
    std::vector<std::string> inErr; // each must appear on the error stream; none: it stays empty
};

// Prints only the name, so gtest's failure messages identify the case instead of dumping its
// vectors.
void PrintTo(const CallCase& c, std::ostream* os) {
    *os << c.name;
}

class Calls : public ::testing::TestWithParam<CallCase> {};

TEST_P(Calls, StatusAndStreams) {
    const CallCase& c = GetParam();
    const Scene scene(c.exported);
    // Placeholders are expanded just before the run, and c.args keeps the unexpanded form for the
    // command lookup below.
    const Ran r = runIn(scene.expand(c.args));
    // Both streams are appended, so a wrong status shows what the run printed.
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const std::string& s : c.inOut)
        EXPECT_THAT(r.out, HasSubstr(s));
    // An empty inErr is a demand, not a skip: the error stream must then be empty.
    if (c.inErr.empty()) {
        EXPECT_THAT(r.err, IsEmpty());
    }
    for (const std::string& s : c.inErr)
        EXPECT_THAT(r.err, HasSubstr(s));
    // For status 2, the error text must be exactly the usage followed by one line naming the
    // problem. For example, ExportMissingValue must print commandUsage(export) and then only
    // "pelmira-cli export: falta el valor de la opción '--workdir'\n".
    if (c.status == 2) {
        // The command's usage (the general one without a command), then the problem as the last
        // line.
        const Command* command = nullptr;
        // Matched on the unexpanded first argument, since command names carry no placeholders.
        // With no arguments, or an unknown word such as frob, command stays null and the general
        // usage is expected.
        for (const Command& each : commands())
            if (!c.args.empty() && each.name == c.args.front())
                command = &each;
        const std::string shown = command ? commandUsage(*command) : usage();
        // ASSERT stops the case here, so substr below never runs on a text shorter than the usage.
        ASSERT_THAT(r.err, StartsWith(shown));
        const std::string problem = r.err.substr(shown.size());
        // Exactly one newline, and it is the last character, so the problem is a single line.
        EXPECT_EQ(std::count(problem.begin(), problem.end(), '\n'), 1) << problem;
        EXPECT_THAT(problem, EndsWith("\n"));
        EXPECT_THAT(problem, StartsWith("pelmira-cli"));
    }
    // Refused arguments and a command's help run nothing.
    const bool help = r.out.rfind("Uso: ", 0) == 0;
    // Refusals and command help must leave the work folder as it was made, that is, empty.
    if ((c.status == 2 || help) && !c.exported) {
        EXPECT_TRUE(fs::is_empty(scene.work()));
    }
}

// Start of the general usage, which --help, -h and the word help must all print.
const std::string kUsageStart = "Uso:\n  pelmira-cli export XML [--workdir DIR]";

// The lambda at the end names each instantiated test after its case's name.
INSTANTIATE_TEST_SUITE_P(
    Cli, Calls,
    ::testing::Values(
        // The program without a command, its general help, a command that does not exist.
        CallCase{"NoCommand",
                 {},
                 false,
                 2,
                 {},
                 {"pelmira-cli: indique una orden (export, check, import o dump)\n"}},
        CallCase{"GeneralHelp", {"--help"}, false, 0, {kUsageStart}, {}},
        CallCase{"GeneralHelpShort", {"-h"}, false, 0, {kUsageStart}, {}},
        CallCase{"GeneralHelpWord", {"help"}, false, 0, {kUsageStart}, {}},
        CallCase{"UnknownCommand",
                 {"frob"},
                 false,
                 2,
                 {},
                 {"pelmira-cli: orden desconocida 'frob'; las órdenes son export, check, import o "
                  "dump\n"}},

        // Each command's help, wherever the option stands; nothing runs.
        CallCase{"ExportHelp", {"export", "--help"}, false, 0, {"Uso: pelmira-cli export XML"}, {}},
        CallCase{"ExportShortHelp", {"export", "-h"}, false, 0, {"  -h, --help "}, {}},
        CallCase{"ExportHelpAfterArguments",
                 {"export", "{school}", "--workdir", "{work}", "--help"},
                 false,
                 0,
                 {"  --workdir DIR "},
                 {}},
        CallCase{
            "ImportShortHelp", {"import", "-h"}, false, 0, {"Uso: pelmira-cli import XML"}, {}},
        CallCase{"CheckHelp", {"check", "--help"}, false, 0, {"  --prune-question si|no "}, {}},
        CallCase{"DumpHelp", {"dump", "--help"}, false, 0, {"Uso: pelmira-cli dump TABLA.DBF"}, {}},

        // The same refusals in every command.
        CallCase{"ExportUnknownOption",
                 {"export", "{school}", "--nada", "x"},
                 false,
                 2,
                 {},
                 {"pelmira-cli export: opción desconocida '--nada'\n"}},
        CallCase{"ExportUnknownShortOption",
                 {"export", "-x", "--workdir", "{work}"},
                 false,
                 2,
                 {},
                 {"pelmira-cli export: opción desconocida '-x'\n"}},
        CallCase{"CheckUnknownOption",
                 {"check", "{school}", "--workdir", "{work}"},
                 false,
                 2,
                 {},
                 {"pelmira-cli check: opción desconocida '--workdir'\n"}},
        CallCase{"ImportUnknownOption",
                 {"import", "{school}", "--nada"},
                 false,
                 2,
                 {},
                 {"pelmira-cli import: opción desconocida '--nada'\n"}},
        CallCase{"DumpUnknownOption",
                 {"dump", "--xml", "a.dbf"},
                 false,
                 2,
                 {},
                 {"pelmira-cli dump: opción desconocida '--xml'\n"}},
        CallCase{"ExportRepeatedOption",
                 {"export", "{school}", "--workdir", "{work}", "--workdir", "{work}"},
                 false,
                 2,
                 {},
                 {"pelmira-cli export: la opción '--workdir' está repetida\n"}},
        CallCase{"ExportRepeatedFlag",
                 {"export", "{school}", "--workdir", "{work}", "--report", "--report"},
                 false,
                 2,
                 {},
                 {"pelmira-cli export: la opción '--report' está repetida\n"}},
        CallCase{"ImportRepeatedOption",
                 {"import", "{school}", "--workdir", "{work}", "--workdir", "{work}"},
                 true,
                 2,
                 {},
                 {"pelmira-cli import: la opción '--workdir' está repetida\n"}},
        CallCase{"CheckRepeatedOption",
                 {"check", "{school}", "--template", "A", "--template", "B"},
                 false,
                 2,
                 {},
                 {"pelmira-cli check: la opción '--template' está repetida\n"}},
        CallCase{"DumpRepeatedOption",
                 {"dump", "--csv", "--csv", "{table}"},
                 true,
                 2,
                 {},
                 {"pelmira-cli dump: la opción '--csv' está repetida\n"}},
        CallCase{"ExportMissingValue",
                 {"export", "{school}", "--workdir"},
                 false,
                 2,
                 {},
                 {"pelmira-cli export: falta el valor de la opción '--workdir'\n"}},
        CallCase{"ImportMissingValue",
                 {"import", "{school}", "--template"},
                 false,
                 2,
                 {},
                 {"pelmira-cli import: falta el valor de la opción '--template'\n"}},
        CallCase{"CheckMissingValue",
                 {"check", "{school}", "--language"},
                 false,
                 2,
                 {},
                 {"pelmira-cli check: falta el valor de la opción '--language'\n"}},
        CallCase{"ExportValueNotAllowed",
                 {"export", "{school}", "--workdir", "{work}", "--group-question", "yes"},
                 false,
                 2,
                 {},
                 {"pelmira-cli export: el valor de '--group-question' debe ser si o no, no "
                  "'yes'\n"}},
        CallCase{"CheckValueNotAllowed",
                 {"check", "{school}", "--prune-question", "n"},
                 false,
                 2,
                 {},
                 {"el valor de '--prune-question' debe ser si o no, no 'n'\n"}},
        CallCase{"ExportArgumentTooMany",
                 {"export", "{school}", "{school}", "--workdir", "{work}"},
                 false,
                 2,
                 {},
                 {"pelmira-cli export: sobra el argumento '"}},
        CallCase{"DumpArgumentTooMany",
                 {"dump", "a.dbf", "b.dbf"},
                 false,
                 2,
                 {},
                 {"pelmira-cli dump: sobra el argumento 'b.dbf'\n"}},
        CallCase{"ExportWithoutFile",
                 {"export", "--workdir", "{work}"},
                 false,
                 2,
                 {},
                 {"pelmira-cli export: falta el archivo XML\n"}},
        CallCase{"CheckWithoutFile",
                 {"check"},
                 false,
                 2,
                 {},
                 {"pelmira-cli check: falta el archivo XML\n"}},
        CallCase{"ImportWithoutFile",
                 {"import"},
                 false,
                 2,
                 {},
                 {"pelmira-cli import: falta el archivo XML\n"}},
        CallCase{"DumpWithoutTable",
                 {"dump", "--csv"},
                 false,
                 2,
                 {},
                 {"pelmira-cli dump: indique una tabla .DBF\n"}},

        // After "--" every argument is a file name, one that looks like an option too.
        CallCase{"EndOfOptions",
                 {"export", "--workdir", "{work}", "--", "-h"},
                 false,
                 3,
                 {"No existe archivo\n"},
                 {}},

        // What the runs' outcomes become.
        CallCase{"ExportCompleted",
                 {"export", "{school}", "--workdir", "{work}", "--template", "PMATI"},
                 false,
                 0,
                 {"Respuesta: Si\n", "Proceso finalizado\n"},
                 {}},
        CallCase{"ExportWithReport",
                 {"export", "{school}", "--workdir", "{work}", "--report"},
                 false,
                 0,
                 {"Proceso finalizado\nInforme de la exportación\n"},
                 {}},
        CallCase{"ExportInputMissing",
                 {"export", "{nowhere}", "--workdir", "{work}"},
                 false,
                 3,
                 {"No existe archivo\nFalta el archivo XML de ITACA ", "nowhere: compruebe "},
                 {}},
        CallCase{"ExportEndedByAnError",
                 {"export", "{school}", "--workdir", "{nowhere}"},
                 false,
                 1,
                 {},
                 {"nowhere"}},
        CallCase{"CheckCompleted",
                 {"check", "{school}", "--group-question", "no"},
                 false,
                 0,
                 {"Informe de la comprobación (no se han tocado las tablas de trabajo)\n"},
                 {}},
        CallCase{"CheckInputMissing",
                 {"check", "{nowhere}"},
                 false,
                 3,
                 {},
                 {"No existe archivo\nFalta el archivo XML de ITACA "}},
        CallCase{"ImportCompleted",
                 {"import", "{school}", "--workdir", "{work}", "--report"},
                 true,
                 0,
                 {"Deberá Abrir el fichero XML de ITACA,\ndesde el cual realizó la Importación a "
                  "Horvex\n",
                  "Proceso finalizado\nInforme de la importación\n"},
                 {}},
        CallCase{"ImportInputMissing",
                 {"import", "{school}", "--workdir", "{work}"},
                 false,
                 3,
                 {"No existe archivo XML o Solución.\nFalta la solución de Horvex ",
                  "SOLUC.DBF: calcule antes el horario en Horvex"},
                 {}},
        CallCase{
            "DumpCompleted", {"dump", "--csv", "{table}"}, true, 0, {"REGISTRO;BORRADO;ABREV"}, {}},
        CallCase{"DumpInputMissing", {"dump", "{nowhere}"}, false, 3, {}, {"No existe la tabla "}}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

// Every line pelmira-cli prints ends in LF alone, the run's texts that carry the CR LF of a
// message box (the import's reminder) included.
TEST(Streams, EveryLineEndsInLineFeedAlone) {
    // Exported, so the import calls find both inputs and run through, one with --report. The
    // {nowhere} call exercises the missing-input lines after the reminder.
    const Scene scene(true);
    // Each call reuses the same Scene, so the export with --report rewrites the folder the imports
    // have just used.
    const std::vector<Args> calls = {
        {"import", "{school}", "--workdir", "{work}"},
        {"import", "{school}", "--workdir", "{work}", "--report"},
        {"export", "{school}", "--workdir", "{work}", "--report"},
        {"import", "{nowhere}", "--workdir", "{work}"},
        {"--help"},
    };
    for (const Args& args : calls) {
        const Ran r = runIn(scene.expand(args));
        // Labelled with the unexpanded command and first argument, so both import calls show as
        // "import {school}".
        SCOPED_TRACE(args.front() + " " + (args.size() > 1 ? args[1] : ""));
        // A single CR anywhere fails, which catches CR LF carried over from a message box as well
        // as a lone CR.
        EXPECT_THAT(r.out, Not(HasSubstr("\r"))) << r.out;
        EXPECT_THAT(r.err, Not(HasSubstr("\r"))) << r.err;
    }
}

// The general help speaks of the window's help only where the program was given one to name
// (where the window program lies beside it): where it is, or that it is missing.
TEST(Help, NamesTheWindowHelpOnlyWhenGivenOne) {
    testing::TempDir tmp;
    // present is a real file inside the temporary folder, and missing is a path under a folder
    // that is never created.
    const fs::path present = tmp.write("ITACA.chm", "ayuda");
    const fs::path missing = tmp / "falta" / "ITACA.chm";
    struct Case {
        fs::path helpFile;
        std::string after; // what follows the usage text
    };
    // An empty path means no window help was given, and then the output must be the usage text
    // with nothing after it.
    const Case cases[] = {
        {{}, ""},
        {present, "\nAyuda de la ventana: " + present.string() + "\n"},
        {missing, "\nNo se encuentra la ayuda de la ventana (" + missing.string() + ").\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helpFile.string());
        std::ostringstream out;
        std::ostringstream err;
        // The Environment is built directly instead of through runIn, because windowHelpFile must
        // be set before the run.
        Environment env{out, err};
        env.windowHelpFile = c.helpFile;
        EXPECT_EQ(runCli({"--help"}, env), 0);
        // Exact equality: the note about the window help follows the usage and nothing else is
        // printed.
        EXPECT_EQ(out.str(), usage() + c.after);
        EXPECT_THAT(err.str(), IsEmpty());
    }
}

// The help of each command names every option it declares, with its value; the usage text every
// command.
TEST(Help, ListsEveryDeclaredOptionAndCommand) {
    // Driven by commands() itself, so a newly declared command, positional or option is covered
    // without editing this test.
    for (const Command& c : commands()) {
        SCOPED_TRACE(c.name);
        const Ran r = runIn({c.name, "--help"});
        EXPECT_EQ(r.status, 0);
        // The printed help must equal commandHelp exactly. The substring checks below then hold
        // commandHelp to naming every positional and option at the start of an indented line.
        EXPECT_EQ(r.out, commandHelp(c));
        for (const Positional& p : c.positionals)
            EXPECT_THAT(r.out, HasSubstr("\n  " + p.name + " "));
        for (const Option& o : c.options)
            EXPECT_THAT(r.out, HasSubstr("\n  " + o.name + (o.valueName.empty() ? "" : " ")));
        // The trailing space makes the command name match as a whole word in its synopsis line.
        EXPECT_THAT(usage(), HasSubstr("  pelmira-cli " + c.name + " "));
    }
}

// The usage text keeps its layout: synopses wrapped under the first option, summaries indented.
TEST(Help, UsageTextLayout) {
    // The continuation lines are indented by 25 spaces, which is the width of "  pelmira-cli
    // export XML ". That puts the wrapped options under the first one.
    EXPECT_THAT(usage(),
                StartsWith("Uso:\n"
                           "  pelmira-cli export XML [--workdir DIR] [--template CODIGO] "
                           "[--language TEXTO]\n"
                           "                         [--group-question si|no] [--prune-question "
                           "si|no]\n"
                           "                         [--report]\n"
                           "      Reconstruye las tablas de trabajo de Horvex a partir de un "
                           "archivo de ITACA.\n"));
    // dump's synopsis and summary are followed by a blank line and then the exit-status legend, so
    // dump must stay the last command listed.
    EXPECT_THAT(usage(), HasSubstr("\n  pelmira-cli dump TABLA.DBF [--csv]\n"
                                   "      Muestra los campos y los registros de una tabla "
                                   "dBase.\n\n"
                                   "Estado de salida: 0 completado, 1 error, 2 uso incorrecto, 3 "
                                   "falta la entrada.\n"));
}

// ---------------------------------------------------------------------------------------------
// --language is the main window's language selector: without templates no chooser is shown and
// the selector alone decides the names written.

struct LanguageCase {
    const char* name;
    // Extra arguments appended after the XML and --workdir, such as --language and its value.
    std::vector<std::string> options;
    // Compared as the full column, so both the names and their number, four rows, must match.
    std::vector<std::string> names; // ASIGNOMT's NOMBRE, in row order
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

class Language : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(Language, DecidesTheNamesOfASchoolWithoutTemplates) {
    const LanguageCase& c = GetParam();
    testing::TempDir tmp;
    fs::create_directories(tmp / "HTEMP");
    // The options are appended after the required arguments, so the NotGiven case runs the export
    // with no --language at all.
    Args args{"export", kWithoutTemplates.string(), "--workdir", (tmp / "HTEMP").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Ran r = runIn(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the closing message is printed, which shows that no question or chooser was shown for
    // this document.
    EXPECT_EQ(r.out, "Proceso finalizado\n");
    const worktables::WorkFolder folder(tmp / "HTEMP");
    EXPECT_EQ(column(folder, "ASIGNOMT", "NOMBRE"), c.names);
    // For a document without templates, the days table is left with no rows.
    EXPECT_THAT(column(folder, "DIASHORAST", "TEXTODIA"), IsEmpty());
}

// NotGiven expects the same names as Valencian, so the selector starts on the Valencian item when
// --language is absent.
INSTANTIATE_TEST_SUITE_P(
    Cli, Language,
    ::testing::Values(
        LanguageCase{
            "NotGiven", {}, {"Matemàtiques", "Ciències de la Naturalesa", "Guàrdia", "Pati"}},
        LanguageCase{"Valencian",
                     {"--language", "VALENCIÁ"},
                     {"Matemàtiques", "Ciències de la Naturalesa", "Guàrdia", "Pati"}},
        LanguageCase{"Castilian",
                     {"--language", "CASTELLANO"},
                     {"Matemáticas", "Ciencias de la Naturaleza", "Guardia", "Recreo"}},
        // Any text but the Valencian item takes the Castilian names.
        LanguageCase{"TypedText",
                     {"--language", "castellano"},
                     {"Matemáticas", "Ciencias de la Naturaleza", "Guardia", "Recreo"}}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) {
        return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------------------------
// The interaction a command is given: it receives the answers of the options, and the chooser it
// shows starts from --language.

class RecordingInteraction : public run::Interaction {
public:
    // Kept by the test outside the interaction, so what was recorded can still be read after
    // runCli has finished with the interaction object.
    struct Seen {
        CliAnswers answers;
        std::string chooserLanguage;
        std::vector<Question> questions;
        std::vector<std::string> messages;
    };

    // Records the answers the factory received, so the test can check what parsing produced from
    // the options.
    RecordingInteraction(const CliAnswers& answers, Seen& seen) : seen_(seen) {
        seen_.answers = answers;
    }
    // Returns the path given on the command line instead of asking for one.
    std::optional<fs::path> pickXmlFile() override { return seen_.answers.xml; }
    void showChooser(itaca::TemplateChooser& chooser) override {
        chooser.activate();
        seen_.chooserLanguage = chooser.languageText();
        chooser.setTemplateText("PVESP");
    }
    // Answers from the parsed options. Any question other than AllTemplates receives pruneUnused.
    bool ask(Question which, const std::string&) override {
        seen_.questions.push_back(which);
        return which == Question::AllTemplates ? seen_.answers.allTemplates
                                               : seen_.answers.pruneUnused;
    }
    void message(const std::string& text) override { seen_.messages.push_back(text); }
    // No busy state to show, so the call is ignored.
    void setBusy(bool) override {}

private:
    Seen& seen_;
};

TEST(Interaction, IsTheOneGivenAndTheChooserStartsFromTheLanguage) {
    testing::TempDir tmp;
    fs::create_directories(tmp / "HTEMP");
    RecordingInteraction::Seen seen;
    const Ran r = runIn({"export", kSchool.string(), "--workdir", (tmp / "HTEMP").string(),
                         "--language", "CASTELLANO", "--template", "PMATI", "--group-question",
                         "no", "--prune-question", "no"},
                        [&seen](const CliAnswers& answers, std::ostream&, std::ostream&) {
                            // The factory ignores the two streams it is passed, so nothing reaches
                            // the output stream unless runCli writes it itself.
                            return std::make_unique<RecordingInteraction>(answers, seen);
                        });
    ASSERT_EQ(r.status, 0) << r.err;
    // Empty because the message went to the interaction and not to the stream.
    EXPECT_EQ(r.out, ""); // every message went to the interaction
    EXPECT_EQ(seen.answers.xml, kSchool);
    EXPECT_EQ(seen.answers.templateText, std::optional<std::string>("PMATI"));
    EXPECT_FALSE(seen.answers.allTemplates);
    EXPECT_FALSE(seen.answers.pruneUnused);
    // The chooser starts from the value of --language, CASTELLANO here.
    EXPECT_EQ(seen.chooserLanguage, std::string(text::kCastilian));
    EXPECT_THAT(seen.messages, ElementsAre("Proceso finalizado"));
    const worktables::WorkFolder folder(tmp / "HTEMP");
    // A Castilian weekday name, following the CASTELLANO selector.
    EXPECT_EQ(column(folder, "DIASHORAST", "TEXTODIA").front(), "Lunes");
    // PVESP, not the PMATI of --template, because showChooser overrode the text after the run had
    // passed --template to the chooser.
    EXPECT_EQ(column(folder, "DIASHORAST", "PLANTILLA").front(), "PVESP");
}

// ---------------------------------------------------------------------------------------------
// The answers to the two questions: "si" and "no" in any letter case, "si" with or without its
// accent; anything else is refused.

TEST(Answers, YesAndNoInAnyCaseWithOrWithoutTheAccent) {
    struct Case {
        const char* typed;
        int answer; // 1 yes, 0 no, -1 refused
    };
    // The accent is ignored in either direction: "nó" reads as no and "sì" as yes. A leading
    // blank, an empty text, a single letter or a longer word is refused.
    const Case cases[] = {
        {"si", 1}, {"Si", 1}, {"SI", 1},   {"sI", 1}, {"sí", 1}, {"Sí", 1},   {"SÍ", 1},
        {"no", 0}, {"No", 0}, {"NO", 0},   {"nO", 0}, {"s", -1}, {"yes", -1}, {"sii", -1},
        {"n", -1}, {"", -1},  {" si", -1}, {"nó", 0}, {"sì", 1},
    };
    // Export and check both declare the two questions, so every case runs four times.
    for (const Command& command : {declareExport(), declareCheck()}) {
        for (const char* option : {"--group-question", "--prune-question"}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(command.name + " " + option + " '" + c.typed + "'");
                // Parsing only: "a.xml" is never opened, and no Scene is needed.
                const Parsed parsed = parseArguments(command, {"a.xml", option, c.typed});
                if (c.answer < 0) {
                    EXPECT_EQ(parsed.kind, Parsed::Kind::Refused);
                    continue;
                }
                ASSERT_EQ(parsed.kind, Parsed::Kind::Accepted) << parsed.problem;
                const CliAnswers answers = answersFrom(parsed.arguments);
                // The question that was not given, which must default to yes.
                const bool other = std::string(option) == "--group-question" ? answers.pruneUnused
                                                                             : answers.allTemplates;
                EXPECT_EQ(std::string(option) == "--group-question" ? answers.allTemplates
                                                                    : answers.pruneUnused,
                          c.answer == 1);
                EXPECT_TRUE(other); // the question not answered: yes
            }
        }
    }
}

// The answer is the one the run takes: a question answered "NO" is answered No on the output.
TEST(Answers, TheRunTakesTheAnswerAsRead) {
    // Not exported: the export rebuilds the work folder from the document.
    const Scene scene(false);
    const Ran r =
        runIn(scene.expand({"export", "{school}", "--workdir", "{work}", "--template", "PMATI",
                            "--group-question", "NO", "--prune-question", "Sí"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // Both answers are echoed: the group question reads "NO" as No and the prune question reads
    // "Sí" as Si. Their order is not checked.
    EXPECT_THAT(r.out, HasSubstr("Respuesta: No\n"));
    EXPECT_THAT(r.out, HasSubstr("Respuesta: Si\n"));
}

// ---------------------------------------------------------------------------------------------
// A missing input: the run's own message, then a line for each missing file with what to do.

TEST(MissingInput, NamesEachMissingFileAfterTheMessage) {
    // Exported, so SOLUC.DBF starts out present. The cases then remove or restore it one by one.
    const Scene scene(true);
    const std::string school = scene.school().string();
    // Expanding a single placeholder gives the exact text the messages print for the absent path.
    const std::string nowhere = scene.expand({"{nowhere}"}).front();
    const std::string soluc = (scene.work() / "SOLUC.DBF").string();
    const std::string xmlLine = ": compruebe el nombre y la carpeta del archivo que descargó de "
                                "ITACA.\n";
    const std::string solutionLine = ": calcule antes el horario en Horvex, o indique con "
                                     "--workdir la carpeta en que Horvex la deja.\n";
    const std::string reminder =
        "Deberá Abrir el fichero XML de ITACA,\ndesde el cual realizó la Importación a Horvex\n";
    struct Case {
        const char* name;
        Args args;
        bool removeSolution;
        std::string out;
    };
    // The empty-name case prints a line without any path, unlike the absent file and the folder,
    // whose lines name the path given.
    const Case cases[] = {
        {"export, no file",
         {"export", "{nowhere}", "--workdir", "{work}"},
         false,
         "No existe archivo\nFalta el archivo XML de ITACA " + nowhere + xmlLine},
        {"export, a folder",
         {"export", "{work}", "--workdir", "{work}"},
         false,
         "No existe archivo\nFalta el archivo XML de ITACA " + scene.work().string() +
             " (es una carpeta)" + xmlLine},
        {"export, an empty name",
         {"export", "", "--workdir", "{work}"},
         false,
         "No existe archivo\nNo se ha indicado ningún archivo XML de ITACA.\n"},
        {"import, no file",
         {"import", "{nowhere}", "--workdir", "{work}"},
         false,
         reminder + "No existe archivo XML o Solución.\nFalta el archivo XML de ITACA " + nowhere +
             xmlLine},
        {"import, no solution",
         {"import", "{school}", "--workdir", "{work}"},
         true,
         reminder + "No existe archivo XML o Solución.\nFalta la solución de Horvex " + soluc +
             solutionLine},
        {"import, no work folder",
         {"import", "{school}", "--workdir", "{nowhere}"},
         false,
         reminder + "No existe archivo XML o Solución.\nFalta la carpeta de trabajo " + nowhere +
             ", donde Horvex deja su solución SOLUC.DBF: indique con --workdir la carpeta de "
             "trabajo de Horvex.\n"},
        {"import, neither",
         {"import", "{nowhere}", "--workdir", "{work}"},
         true,
         reminder + "No existe archivo XML o Solución.\nFalta el archivo XML de ITACA " + nowhere +
             xmlLine + "Falta la solución de Horvex " + soluc + solutionLine},
    };
    // The cases share one Scene and run in order. For example, "import, no solution" removes
    // SOLUC.DBF, "import, no work folder" copies it back, and "import, neither" removes it again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.removeSolution)
            fs::remove(scene.work() / "SOLUC.DBF");
        else if (!fs::exists(scene.work() / "SOLUC.DBF"))
            fs::copy_file(kEmptySolution, scene.work() / "SOLUC.DBF");
        const Ran r = runIn(scene.expand(c.args));
        // Every case is a missing input, so the status is 3 and the error stream stays empty: the
        // lines go to the output stream.
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out, c.out);
        EXPECT_THAT(r.err, IsEmpty());
    }
    // school() is rebuilt from tmp_ on each call, and this checks that the path captured before
    // the cases is still the same.
    EXPECT_EQ(school, scene.school().string());
}

// The run's interaction keeps the message alone unless it names the files itself: what the
// window shows.
TEST(MissingInput, TheDefaultInteractionShowsTheMessageAlone) {
    // Not exported, so SOLUC.DBF is absent and the import ends with a missing input.
    const Scene scene(false);
    RecordingInteraction::Seen seen;
    const Ran r = runIn(scene.expand({"import", "{school}", "--workdir", "{work}"}),
                        [&seen](const CliAnswers& answers, std::ostream&, std::ostream&) {
                            return std::make_unique<RecordingInteraction>(answers, seen);
                        });
    EXPECT_EQ(r.status, 3);
    // The interaction receives only the run's own message, with none of the per-file lines that
    // the default output adds.
    EXPECT_THAT(seen.messages.back(), "No existe archivo XML o Solución.");
}

// ---------------------------------------------------------------------------------------------
// --template must name one of the document's templates: otherwise the command is refused before
// anything is touched, and the refusal lists the templates there are.

// Every file of the work folder with its bytes and the time it was last written.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const fs::path& dir) {
    // Keyed by file name and holding both bytes and write time, so a comparison catches added or
    // removed files, changed bytes, and rewrites with identical bytes. Only the top level is read,
    // since directory_iterator does not recurse.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = {testing::readFile(entry.path()),
                                                   entry.last_write_time()};
    return files;
}

struct TemplateCase {
    const char* name;
    // {bare} is left alone by Scene::expand and replaced in the test body.
    Args args; // see Scene::expand; {bare} is the school without templates
    int status;
    // Compared only when status is 2. {school} is replaced by the Scene's document path, once.
    std::string lastLine; // of the error stream when refused, {school} put in
};

void PrintTo(const TemplateCase& c, std::ostream* os) {
    *os << c.name;
}

class TemplateGuard : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateGuard, RefusesATemplateTheDocumentDoesNotHave) {
    const TemplateCase& c = GetParam();
    const Scene scene(true);
    Args args = scene.expand(c.args);
    for (std::string& a : args)
        if (a == "{bare}")
            a = kWithoutTemplates.string();
    // Taken after the Scene's export, so any write by the refused run shows up as a difference.
    const auto before = snapshot(scene.work());
    const Ran r = runIn(args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // Cases that are taken only check the exit status.
    if (c.status != 2)
        return;
    const Command* command = nullptr;
    for (const Command& each : commands())
        if (each.name == args.front())
            command = &each;
    ASSERT_NE(command, nullptr);
    std::string lastLine = c.lastLine;
    // 8 is the length of "{school}", so exactly the placeholder is replaced.
    if (const std::size_t at = lastLine.find("{school}"); at != std::string::npos)
        lastLine.replace(at, 8, scene.school().string());
    // The whole error text is the command's usage followed by the single refusal line.
    EXPECT_EQ(r.err, commandUsage(*command) + lastLine);
    // Nothing was run: no message, no report, not a byte of the work folder changed.
    EXPECT_THAT(r.out, args.front() == "import"
                           ? "Deberá Abrir el fichero XML de ITACA,\ndesde el cual realizó la "
                             "Importación a Horvex\n"
                           : "");
    EXPECT_EQ(snapshot(scene.work()), before);
    // The document's folder gains no result file named after the document.
    EXPECT_FALSE(fs::exists(scene.school().parent_path() / "ResultadoHorvexescuela.xml"));
}

// The three templates of escuela.xml, as the refusal lists them.
const std::string kSchoolTemplates = "; escriba una de estas: 'PMATI', 'PVESP' o 'PINTENSIVA'\n";

INSTANTIATE_TEST_SUITE_P(
    Cli, TemplateGuard,
    ::testing::Values(
        TemplateCase{"ExportUnknown",
                     {"export", "{school}", "--workdir", "{work}", "--template", "PX", "--report"},
                     2,
                     "pelmira-cli export: --template 'PX' no es ninguna plantilla horaria de "
                     "{school}" +
                         kSchoolTemplates},
        TemplateCase{"CheckEmpty",
                     {"check", "{school}", "--template", ""},
                     2,
                     "pelmira-cli check: --template '' no es ninguna plantilla horaria de "
                     "{school}" +
                         kSchoolTemplates},
        // Codes are compared as the chooser compares them: the letter case counts.
        TemplateCase{"ImportOtherCase",
                     {"import", "{school}", "--workdir", "{work}", "--template", "pmati"},
                     2,
                     "pelmira-cli import: --template 'pmati' no es ninguna plantilla horaria de "
                     "{school}" +
                         kSchoolTemplates},
        TemplateCase{"ExportWithoutTemplates",
                     {"export", "{bare}", "--workdir", "{work}", "--template", "PMATI"},
                     2,
                     "pelmira-cli export: --template 'PMATI': " + kWithoutTemplates.string() +
                         " no tiene plantillas horarias; quite --template\n"},
        TemplateCase{"CheckWithoutTemplates",
                     {"check", "{bare}", "--template", "PMATI"},
                     2,
                     "pelmira-cli check: --template 'PMATI': " + kWithoutTemplates.string() +
                         " no tiene plantillas horarias; quite --template\n"},
        TemplateCase{"ImportWithoutTemplates",
                     {"import", "{bare}", "--workdir", "{work}", "--template", "PMATI"},
                     2,
                     "pelmira-cli import: --template 'PMATI': " + kWithoutTemplates.string() +
                         " no tiene plantillas horarias; quite --template\n"},
        // Blanks at the ends aside, a code of the document is taken.
        TemplateCase{"ExportBlanksAround",
                     {"export", "{school}", "--workdir", "{work}", "--template", " PVESP "},
                     0,
                     ""},
        TemplateCase{"CheckKnown", {"check", "{school}", "--template", "PINTENSIVA"}, 0, ""},
        TemplateCase{"ImportKnown",
                     {"import", "{school}", "--workdir", "{work}", "--template", "PVESP"},
                     0,
                     ""},
        // Without --template, a document without templates exports as before.
        TemplateCase{
            "ExportWithoutTemplatesNotGiven", {"export", "{bare}", "--workdir", "{work}"}, 0, ""}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) {
        return std::string(info.param.name);
    });

// A text that names a template reaches the chooser as typed, blanks and all: the run writes what
// the chooser gives for it.
TEST(TemplateGuard, TheTextReachesTheChooserAsTyped) {
    // Not exported: the export itself fills the work folder.
    const Scene scene(false);
    const Ran r =
        runIn(scene.expand({"export", "{school}", "--workdir", "{work}", "--template", " PVESP "}));
    ASSERT_EQ(r.status, 0) << r.err;
    // A chooser is built the way an export run's is, from the same document and starting on the
    // Valencian item, to get the template that " PVESP " selects.
    itaca::TemplateChooser chooser(itaca::TemplateChooser::Mode::Export,
                                   itaca::ItacaDocument::load(scene.school()),
                                   std::string(text::kValencian));
    chooser.activate();
    chooser.setTemplateText(" PVESP ");
    const worktables::WorkFolder folder(scene.work());
    // The days table must hold 5 rows per period of the chosen template. For example, a template
    // with 6 periods gives 30 rows.
    EXPECT_EQ(column(folder, "DIASHORAST", "PLANTILLA").size(),
              5 * chooser.result().periods.size());
}

} // namespace
} // namespace pelmira::cli
