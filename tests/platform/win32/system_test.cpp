// What the platform layer takes from Windows itself: the reasons of failed calls in Spanish, file
// names in UTF-16, the command line, Horvex's work folder, and whether it runs under Wine.

#include "other_process.h"
#include "platform/error_text.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/wine.h"
#include "platform/work_folder.h"
#include "support/scratch_folder.h"
#include "worktables/table.h"
#include "worktables/workfolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace pelmira::platform {
namespace {

namespace fs = std::filesystem;
using testing::outputOf;
using testing::ScratchFolder;

struct CodeCase {
    const char* name;
    long code;
    const char* text;
};

class SystemErrorText : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SystemErrorText, IsSpanishForTheCommonCases) {
    EXPECT_EQ(systemErrorText(GetParam().code), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SystemErrorText,
    ::testing::Values(
        CodeCase{"Success", ERROR_SUCCESS, "error desconocido"},
        CodeCase{"FileNotFound", ERROR_FILE_NOT_FOUND, "no existe el archivo o la carpeta"},
        CodeCase{"PathNotFound", ERROR_PATH_NOT_FOUND, "no existe el archivo o la carpeta"},
        CodeCase{"AccessDenied", ERROR_ACCESS_DENIED, "permiso denegado"},
        CodeCase{"Directory", ERROR_DIRECTORY, "una parte de la ruta no es una carpeta"},
        CodeCase{"DiskFull", ERROR_DISK_FULL, "no queda espacio en el disco"},
        CodeCase{"HandleDiskFull", ERROR_HANDLE_DISK_FULL, "no queda espacio en el disco"},
        CodeCase{"WriteProtect", ERROR_WRITE_PROTECT, "el sistema de archivos es de solo lectura"},
        CodeCase{"NameTooLong", ERROR_FILENAME_EXCED_RANGE, "el nombre es demasiado largo"},
        CodeCase{"SharingViolation", ERROR_SHARING_VIOLATION, "el archivo está en uso"},
        CodeCase{"LockViolation", ERROR_LOCK_VIOLATION, "el archivo está en uso"},
        CodeCase{"Crc", ERROR_CRC, "error de entrada/salida"}),
    [](const auto& info) { return std::string(info.param.name); });

// Any other code as the system words it: one sentence that goes after a colon (no capital, no
// full stop, no line break), or the number when the system has no words for it.
TEST(SystemErrorText, LeavesTheRestToTheSystem) {
    const std::string text = systemErrorText(ERROR_INVALID_FUNCTION);
    ASSERT_FALSE(text.empty());
    EXPECT_FALSE(text[0] >= 'A' && text[0] <= 'Z') << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
    EXPECT_EQ(systemErrorText(0x2000FFFF), "error del sistema 536936447");
}

// UTF-8 text becomes the UTF-16 name Windows keeps, and back; what does not convert becomes
// U+FFFD instead of an exception of the standard library.
TEST(PathFromTextOnWindows, IsTheUtf16OfTheText) {
    EXPECT_EQ(pathFromText("C:\\datos\\año\\horario Ñ.xml").native(),
              L"C:\\datos\\a\u00F1o\\horario \u00D1.xml");
    EXPECT_EQ(pathFromText("Çurso").native(), L"\u00C7urso");
    EXPECT_EQ(pathFromText("notas 😀").native(), L"notas \xD83D\xDE00");
    EXPECT_EQ(pathFromText("a\x80o").native(), L"a\uFFFDo");      // a byte that starts nothing
    EXPECT_EQ(pathText(fs::path(L"a\xD800o")), "a\xEF\xBF\xBDo"); // a lone surrogate
}

// The arguments arrive whole, whatever the ANSI code page (the wide command line).
TEST(CommandLineArguments, ArriveAsUtf8) {
    const std::string file = "C:\\datos\\año\\horario Ñ.xml";
    EXPECT_EQ(outputOf({"--helper-arguments", file, "--workdir", "C:\\HTEMP\\Çurso", "時間割"}),
              "--helper-arguments\n" + file + "\n--workdir\nC:\\HTEMP\\Çurso\n時間割\n");
}

TEST(ExecutablePath, IsThisProgram) {
    const fs::path exe = executablePath(nullptr);
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_TRUE(fs::is_regular_file(exe));
    EXPECT_EQ(pathText(exe.extension()), ".exe");
}

TEST(StandardWorkFolder, IsHorvexsFolder) {
    EXPECT_EQ(pathText(standardWorkFolder()), "C:\\HTEMP");
}

// A work folder with an accented name: tables are created in upper case and found in any case.
TEST(WorkFolderOnWindows, KeepsItsTablesUnderAnAccentedName) {
    ScratchFolder dir;
    fs::create_directory(dir / "Çurso");
    const worktables::WorkFolder folder(dir / "Çurso");
    {
        const worktables::Schema schema{{"NOMBRE", worktables::FieldType::Text, 20}};
        worktables::Table table = worktables::Table::rebuild(folder, "proft", schema);
        table.append();
        table.setText("NOMBRE", "Mu\xF1oz"); // 8-bit text, as the tables hold it
        table.post();
        table.close();
    }
    ASSERT_TRUE(fs::is_regular_file(dir / "Çurso" / "PROFT.DBF"));
    EXPECT_EQ(folder.find("proft.dbf"), dir / "Çurso" / "PROFT.DBF");
    worktables::Table table = worktables::Table::open(folder, "PROFT");
    ASSERT_TRUE(table.first());
    EXPECT_EQ(table.text("NOMBRE"), "Mu\xF1oz");
}

// The test programs are run under Wine here (PELMIRA_EXPECT_WINE=1, set by the runner); on
// Windows itself the variable is not set.
TEST(RunningUnderWine, AsTheRunnerSays) {
    const char* expected = std::getenv("PELMIRA_EXPECT_WINE");
    EXPECT_EQ(runningUnderWine(), expected != nullptr && std::string(expected) == "1");
}

} // namespace
} // namespace pelmira::platform
