// Text and paths through the platform layer, with the names of Spanish and Valencian schools:
// the same tests on every system.

#include "platform/open_file.h"
#include "platform/path_text.h"
#include "support/scratch_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pelmira::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// UTF-8 names: accents, ñ and ç (all in the Windows-1252 code page), and names outside it
// (Greek, CJK, a character beyond the basic plane, which UTF-16 writes as a surrogate pair).
const std::vector<std::string> kNames = {
    "año",
    "horario Ñ.xml",
    "Çurso",
    "ResultadoHorvexhorario Ñ.xml",
    "Educació Física",
    "àèìòù ÀÈÌÒÙ",
    "Ελληνικά.xml",
    "時間割.xml",
    "notas 😀.xml",
};

TEST(PathFromText, AndBackGiveTheSameText) {
    for (const std::string& name : kNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pathText(pathFromText(name)), name);
        EXPECT_EQ(pathText(pathFromText(name).filename()), name);
    }
    EXPECT_TRUE(pathFromText("").empty());
    EXPECT_EQ(pathText(fs::path()), "");
}

// The file made under a name is the one the system lists under that name, and opens by it.
TEST(PathFromText, NamesTheFileTheSystemListsUnderThatName) {
    ScratchFolder dir;
    for (const std::string& name : kNames) {
        SCOPED_TRACE(name);
        const fs::path folder = dir.path() / pathFromText(name);
        ASSERT_TRUE(fs::create_directory(folder));
        const fs::path file = folder / pathFromText(name + ".txt");
        {
            std::ofstream out(file, std::ios::binary);
            out << name;
        }
        std::vector<std::string> listed;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            listed.push_back(pathText(e.path().filename()));
        EXPECT_EQ(listed, std::vector<std::string>{name + ".txt"});

        std::FILE* f = openFile(file, "rb");
        ASSERT_NE(f, nullptr);
        char buffer[64] = {};
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        std::fclose(f);
        EXPECT_EQ(std::string(buffer, n), name);
    }
    EXPECT_EQ(dir.names().size(), kNames.size());
}

// A path joined from parts made of text is the path made of the whole text.
TEST(PathFromText, JoinsAsTheWholeText) {
    const fs::path joined =
        pathFromText("datos") / pathFromText("año") / pathFromText("horario Ñ.xml");
    EXPECT_EQ(joined, pathFromText("datos") / pathFromText("año/horario Ñ.xml").relative_path());
    EXPECT_EQ(pathText(joined.filename()), "horario Ñ.xml");
    EXPECT_EQ(pathText(joined.parent_path().filename()), "año");
    EXPECT_EQ(pathText(joined.stem()), "horario Ñ");
    fs::path result("ResultadoHorvex");
    result += joined.filename();
    EXPECT_EQ(pathText(result), "ResultadoHorvexhorario Ñ.xml");
}

} // namespace
} // namespace pelmira::platform
