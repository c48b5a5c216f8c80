// The real pelmira-cli: its main hands the process's arguments and standard streams to the
// commands, and their exit status back to the system.

#include "cli/commands.h"
#include "cli/parser.h"
#include "platform/path_text.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "text/text.h"
#include "worktables/table.h"
#include "worktables/workfolder.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pelmira::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class Program : public ::testing::Test {
protected:
    testing::TempDir tmp;

    std::vector<std::pair<std::string, std::string>> programEnv; // set in the program only

    testing::ProgramResult cli(std::vector<std::string> args) {
        return testing::runCli(std::move(args), {programEnv});
    }
};

TEST_F(Program, WithoutACommandPrintsTheUsageOnStandardError) {
    const auto r = testing::runCli({});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.out, IsEmpty());
    EXPECT_EQ(r.err, usage() + "pelmira-cli: indique una orden (export, check, import o dump)\n");
}

// The window looks for its help beside its own real location; pelmira-cli names that file only
// where the window program lies beside it (an installed folder), and says nothing of it elsewhere
// (the build tree, where the two programs lie in folders of their own).
TEST_F(Program, GeneralHelpNamesTheWindowHelpOnlyBesideTheWindowProgram) {
    struct Case {
        const char* what;
        bool window;   // a window program beside the copy
        bool helpFile; // an ITACA.chm beside the copy
        bool linked;   // run through a symbolic link from another folder
    };
    const Case cases[] = {
        {"alone", false, false, false},
        {"alone with a help file", false, true, false},
        {"beside the window, help missing", true, false, false},
        {"beside the window and its help", true, true, false},
        {"through a link, beside the window and its help", true, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = tmp / ("instalada" + std::to_string(++n));
        fs::create_directories(folder);
        fs::copy_file(PELMIRA_CLI, folder / "pelmira-cli");
        if (c.window)
            testing::writeFile(folder / "pelmira", "");
        if (c.helpFile)
            testing::writeFile(folder / "ITACA.chm", "");
        fs::path program = folder / "pelmira-cli";
        if (c.linked) {
            fs::create_directories(tmp / "bin");
            program = tmp / "bin" / "pelmira-cli";
            fs::create_symlink(folder / "pelmira-cli", program);
        }
        const auto r = testing::runProgram({program.string(), "--help"});
        EXPECT_EQ(r.status, 0);
        const fs::path help = fs::canonical(folder) / "ITACA.chm";
        std::string after;
        if (c.window)
            after = c.helpFile
                        ? "\nAyuda de la ventana: " + help.string() + "\n"
                        : "\nNo se encuentra la ayuda de la ventana (" + help.string() + ").\n";
        EXPECT_EQ(r.out, usage() + after);
        EXPECT_THAT(r.err, IsEmpty());
    }
    // The build tree's own program.
    EXPECT_EQ(testing::runCli({"--help"}).out, usage());
}

TEST_F(Program, CommandHelpAndRefusals) {
    for (const Command& c : commands()) {
        SCOPED_TRACE(c.name);
        for (const char* help : {"--help", "-h"}) {
            const auto r = testing::runCli({c.name, help});
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, commandHelp(c));
            EXPECT_THAT(r.err, IsEmpty());
        }
        const auto refused = testing::runCli({c.name, "--nada"});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err,
                  commandUsage(c) + "pelmira-cli " + c.name + ": opción desconocida '--nada'\n");
    }
}

// A template the sample school does not have: refused with the school's templates, before any
// table is touched, in a work folder with tables as in one without.
TEST_F(Program, ATemplateTheDocumentDoesNotHaveIsRefused) {
    const std::string sample = (fs::path(PELMIRA_SAMPLES) / "ies-ejemplo.xml").string();
    const std::string lastLine = "--template 'HOR-X' no es ninguna plantilla horaria de " + sample +
                                 "; escriba una de estas: 'HOR-M', 'HOR-T' o 'HOR-I'\n";
    const auto checked = cli({"check", sample, "--template", "HOR-X"});
    EXPECT_EQ(checked.status, 2);
    EXPECT_THAT(checked.out, IsEmpty());
    EXPECT_EQ(checked.err, commandUsage(declareCheck()) + "pelmira-cli check: " + lastLine);

    const fs::path work = tmp / "HTEMP";
    fs::create_directories(work);
    for (const bool withTables : {false, true}) {
        SCOPED_TRACE(withTables ? "with tables" : "empty");
        if (withTables)
            ASSERT_EQ(cli({"export", sample, "--workdir", work.string()}).status, 0);
        const auto before = testing::fileContents(work);
        const auto r = cli({"export", sample, "--workdir", work.string(), "--template", "HOR-X"});
        EXPECT_EQ(r.status, 2);
        EXPECT_THAT(r.out, IsEmpty());
        EXPECT_EQ(r.err, commandUsage(declareExport()) + "pelmira-cli export: " + lastLine);
        EXPECT_EQ(testing::fileContents(work), before);
    }
}

TEST_F(Program, LanguageOfASchoolWithoutTemplates) {
    fs::create_directories(tmp / "HTEMP");
    const auto r =
        testing::runCli({"export", (fs::path(PELMIRA_CLI_DATA) / "sin_plantillas.xml").string(),
                         "--workdir", (tmp / "HTEMP").string(), "--language", "CASTELLANO"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Proceso finalizado\n");
    auto names = worktables::Table::open(worktables::WorkFolder(tmp / "HTEMP"), "ASIGNOMT");
    ASSERT_TRUE(names.first());
    EXPECT_EQ(text::toUtf8(names.text("NOMBRE")), "Matemáticas");
}

// The names of a Spanish or Valencian school: the centre document "horario Ñ.xml" in the folder
// "año", the work tables in "Çurso". Every command takes them as they are typed, and gives the
// same tables and result as with plain names.
class AccentedNames : public Program {
protected:
    const std::string plainXml = path(tmp / "plain" / "centro.xml");
    const std::string plainWork = path(tmp / "plain" / "HTEMP");
    const std::string xml = path(tmp / "año" / "horario Ñ.xml");
    const std::string work = path(tmp / "Çurso");

    void SetUp() override {
        for (const std::string& folder : {plainWork, work})
            fs::create_directories(platform::pathFromText(folder));
        const std::string sample = testing::readFile(fs::path(PELMIRA_SAMPLES) / "ies-ejemplo.xml");
        tmp.write("plain/centro.xml", sample);
        tmp.write("año/horario Ñ.xml", sample);
    }

    static std::string path(const fs::path& p) { return platform::pathText(p); }

    testing::ProgramResult exportTo(const std::string& document, const std::string& folder) {
        return cli({"export", document, "--workdir", folder, "--template", "HOR-M",
                    "--group-question", "no", "--prune-question", "si"});
    }

    static std::string withoutStamp(std::string document) {
        const std::string key = "fecha_exportacion=\"";
        const std::size_t at = document.find(key);
        if (at != std::string::npos)
            document.erase(at + key.size(), document.find('"', at + key.size()) - at - key.size());
        return document;
    }
};

TEST_F(AccentedNames, ExportCheckImportAndDumpAsWithPlainNames) {
    const auto plain = exportTo(plainXml, plainWork);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const auto accented = exportTo(xml, work);
    ASSERT_EQ(accented.status, 0) << accented.err;
    EXPECT_EQ(accented.out, plain.out);
    for (const char* table :
         {"ASIGNOMT", "PROFT", "AULAT", "CURSOST", "GRUPOST", "ASIGT", "DIASHORAST"}) {
        SCOPED_TRACE(table);
        const std::string file = std::string(table) + ".DBF";
        EXPECT_EQ(testing::readFile(platform::pathFromText(work) / file),
                  testing::readFile(platform::pathFromText(plainWork) / file));
    }

    const auto checked = cli({"check", xml, "--template", "HOR-M", "--group-question", "no"});
    EXPECT_EQ(checked.status, 0) << checked.err;
    // The same report but for its head's file and date; the file named as given, accents and
    // all.
    const auto withoutFileAndDate = [](std::string text) {
        for (const char* label : {"\nArchivo de ITACA: ", "\nFecha: "}) {
            const std::size_t at = text.find(label);
            if (at != std::string::npos)
                text.erase(at, text.find('\n', at + 1) - at);
        }
        return text;
    };
    EXPECT_NE(checked.out.find("\nArchivo de ITACA: " + xml + "\n"), std::string::npos);
    EXPECT_EQ(withoutFileAndDate(checked.out),
              withoutFileAndDate(
                  cli({"check", plainXml, "--template", "HOR-M", "--group-question", "no"}).out));

    const std::string soluc = testing::readFile(fs::path(PELMIRA_SAMPLES) / "SOLUC.DBF");
    tmp.write("plain/HTEMP/SOLUC.DBF", soluc);
    tmp.write("Çurso/SOLUC.DBF", soluc);
    ASSERT_EQ(cli({"import", plainXml, "--workdir", plainWork}).status, 0);
    const auto imported = cli({"import", xml, "--workdir", work});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(tmp.names(), (std::vector<std::string>{"año", "plain", "Çurso"}));
    const fs::path result = tmp / "año" / "ResultadoHorvexhorario Ñ.xml";
    ASSERT_TRUE(fs::is_regular_file(result));
    EXPECT_EQ(withoutStamp(testing::readFile(result)),
              withoutStamp(testing::readFile(tmp / "plain" / "ResultadoHorvexcentro.xml")));

    const auto dumped = cli({"dump", work + "/PROFT.DBF"});
    EXPECT_EQ(dumped.status, 0) << dumped.err;
    const auto plainDump = cli({"dump", plainWork + "/PROFT.DBF"});
    EXPECT_EQ(dumped.out.substr(dumped.out.find('\n')),
              plainDump.out.substr(plainDump.out.find('\n')));
    EXPECT_EQ(dumped.out.substr(0, dumped.out.find('\n')), "Tabla: " + work + "/PROFT.DBF");
}

TEST_F(AccentedNames, MessagesNameTheFilesAsTyped) {
    const std::string missing = path(tmp / "año" / "otro Ñ.xml");
    const auto r = exportTo(missing, work);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "No existe archivo\nFalta el archivo XML de ITACA " + missing +
                         ": compruebe el nombre y la carpeta del archivo que descargó de ITACA.\n");
    const auto noTable = cli({"dump", work + "/AÑO.DBF"});
    EXPECT_EQ(noTable.status, 3);
    EXPECT_EQ(noTable.err, "No existe la tabla " + work + "/AÑO.DBF\n");
}

// The work folder of Horvex, C:\HTEMP, found through Wine's prefix, whose name comes from the
// environment.
TEST_F(AccentedNames, StandardWorkFolderFromTheEnvironment) {
    const fs::path prefix = tmp / "wine Ñ";
    fs::create_directories(prefix / "drive_c" / "HTEMP");
    programEnv = {{"WINEPREFIX", path(prefix)}};
    const auto r = cli({"export", xml, "--template", "HOR-M", "--group-question", "no"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(prefix / "drive_c" / "HTEMP" / "PROFT.DBF"));
}

} // namespace
} // namespace pelmira::cli
