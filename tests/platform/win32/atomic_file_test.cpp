// Replacing a whole file on Windows: over an existing file, over one that another process holds,
// and under names with accents.

#include "other_process.h"
#include "platform/atomic_file.h"
#include "platform/path_text.h"
#include "support/scratch_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pelmira::platform {
namespace {

namespace fs = std::filesystem;
using testing::OtherProcess;
using testing::readFile;
using testing::ScratchFolder;

void replaceWith(const fs::path& target, const std::string& text) {
    replaceFile(target, [&](Sink& sink) { ASSERT_TRUE(sink.write(text.data(), text.size())); });
}

// The failure replaceFile throws; fails the test when it succeeds.
ReplaceError failureOf(const fs::path& target, const std::string& text) {
    try {
        replaceWith(target, text);
    } catch (const ReplaceError& e) {
        return e;
    }
    ADD_FAILURE() << "replaceFile(" << pathText(target) << ") did not fail";
    return ReplaceError({ReplaceStage::Write, ""}, "");
}

// Windows cannot rename over an open file: the replacement closes nothing of its own there, so
// an existing file is replaced only once nobody holds it.
TEST(ReplaceFileOnWindows, ReplacesAnExistingFileAndLeavesNothingElse) {
    ScratchFolder dir;
    for (const char* name : {"centro.xml", "horario Ñ.xml", "ResultadoHorvexhorario Ñ.xml"}) {
        SCOPED_TRACE(name);
        const fs::path target = dir.write(name, std::string(100000, 'o'));
        replaceWith(target, "new");
        EXPECT_EQ(readFile(target), "new");
        replaceWith(target, "newer");
        EXPECT_EQ(readFile(target), "newer");
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"ResultadoHorvexhorario Ñ.xml", "centro.xml",
                                                     "horario Ñ.xml"}));
}

TEST(ReplaceFileOnWindows, CreatesAMissingFileInAFolderWithAnAccentedName) {
    ScratchFolder dir;
    fs::create_directory(dir / "año");
    const fs::path target = dir / "año" / "Horvex.ini";
    replaceWith(target, "[Transformadores]\r\nTransformado=1\r\n");
    EXPECT_EQ(readFile(target), "[Transformadores]\r\nTransformado=1\r\n");
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "año"))
        names.push_back(pathText(e.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{"Horvex.ini"});
}

// Another program holds the file without sharing (Horvex with its tables, an editor with the
// result): the replacement fails at the rename, the file keeps its content and no temporary file
// is left; once the file is free, the same replacement succeeds.
TEST(ReplaceFileOnWindows, AFileHeldByAnotherProcessStaysAsItWas) {
    ScratchFolder dir;
    const fs::path target = dir.write("horario Ñ.xml", "old");
    {
        OtherProcess holder({"--helper-hold", pathText(target)});
        ASSERT_EQ(holder.readLine(), "held");
        const ReplaceError e = failureOf(target, "new");
        EXPECT_EQ(e.stage(), ReplaceStage::Rename);
        EXPECT_EQ(std::string(e.what()),
                  "No se puede guardar el archivo " + pathText(target) + ": " + e.reason());
        EXPECT_FALSE(e.reason().empty());
        EXPECT_EQ(dir.names(), std::vector<std::string>{"horario Ñ.xml"});
    }
    EXPECT_EQ(readFile(target), "old");
    replaceWith(target, "new");
    EXPECT_EQ(readFile(target), "new");
}

struct RefusalCase {
    const char* name;
    const char* target; // inside the scratch folder
    ReplaceStage stage;
    const char* message; // after "No se puede guardar el archivo <target>: "
};

class ReplaceFileRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ReplaceFileRefusal, SaysWhyInSpanish) {
    const RefusalCase& c = GetParam();
    ScratchFolder dir;
    fs::create_directory(dir / "Çurso");
    const fs::path target = dir / c.target;
    const ReplaceError e = failureOf(target, "x");
    EXPECT_EQ(e.stage(), c.stage);
    EXPECT_EQ(std::string(e.what()),
              "No se puede guardar el archivo " + pathText(target) + ": " + c.message);
    EXPECT_TRUE(fs::is_directory(dir / "Çurso"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFileRefusal,
    ::testing::Values(
        RefusalCase{"AFolder", "Çurso", ReplaceStage::Directory, "es una carpeta"},
        RefusalCase{"AMissingFolder", "año/horario Ñ.xml", ReplaceStage::Temporary,
                    "no se puede crear el archivo temporal (no existe el archivo o la carpeta)"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelmira::platform
