// The real pelmira-cli: its main hands the process's arguments and standard streams to the
// commands, and their exit status back to the system.

#include "cli/commands.h"
#include "cli/parser.h"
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
};

TEST_F(Program, WithoutACommandPrintsTheUsageOnStandardError) {
    const auto r = testing::runCli({});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.out, IsEmpty());
    EXPECT_EQ(r.err, usage());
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
                  "pelmira-cli " + c.name + ": opción desconocida '--nada'\n" + usage());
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

} // namespace
} // namespace pelmira::cli
