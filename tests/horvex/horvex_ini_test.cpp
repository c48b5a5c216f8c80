// The Horvex.ini line editor: one key set, every other line as it was; and the file written
// whole, beside itself, through links and into folders that take no new files.

#include "horvex/horvex_ini.h"
#include "support/temp_dir.h"
#include "text/error.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace pelmira;
using pelmira::testing::readFile;
using pelmira::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// One table row: the name gtest prints, the text before the edit, the value given for Transformado
// in section Transformadores, and the exact text expected after it.
struct Editing {
    const char* name;
    std::string before;
    std::string value;
    std::string after;
};

// gtest calls this to print a parameter, so a failing case shows only its name and not the raw
// text with its CR LF pairs and 8-bit bytes.
void PrintTo(const Editing& c, std::ostream* os) {
    *os << c.name;
}

class IniEditing : public ::testing::TestWithParam<Editing> {};

// Section and key are the same in every case and only the value varies; the whole output text is
// compared, so any change to a line other than the key's own line fails the case.
TEST_P(IniEditing, SetsTheOutcomeKeyAndKeepsEveryOtherLine) {
    const Editing& c = GetParam();
    EXPECT_EQ(horvex::setIniValue(c.before, "Transformadores", "Transformado", c.value), c.after);
}

// Line ends follow the file: text added after a last line with no line end gets a line end first,
// an LF-only file gets LF, and an empty file gets CR LF. A key found by a case-blind,
// blank-trimmed match is rewritten as "Transformado=" with no blanks. A key that is commented out
// or sits in a later section of the same name is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniEditing,
    ::testing::Values(
        Editing{"empty file", "", "1", "[Transformadores]\r\nTransformado=1\r\n"},
        Editing{"other section kept, ours appended", "[Horvex]\r\nRuta=C:\\HORVEX\r\n", "-1",
                "[Horvex]\r\nRuta=C:\\HORVEX\r\n[Transformadores]\r\nTransformado=-1\r\n"},
        Editing{"last line without line end", "[Horvex]\r\nRuta=X", "0",
                "[Horvex]\r\nRuta=X\r\n[Transformadores]\r\nTransformado=0\r\n"},
        Editing{"value replaced, neighbours kept",
                "; comentario\r\n[Transformadores]\r\nAntes=1\r\nTransformado=0\r\n"
                "Despues=2\r\n\r\n[Otra]\r\nTransformado=7\r\n",
                "1",
                "; comentario\r\n[Transformadores]\r\nAntes=1\r\nTransformado=1\r\n"
                "Despues=2\r\n\r\n[Otra]\r\nTransformado=7\r\n"},
        Editing{"names ignore letter case, blanks around the key",
                "[TRANSFORMADORES]\r\n  transformado = 0\r\n", "1",
                "[TRANSFORMADORES]\r\nTransformado=1\r\n"},
        Editing{"key added at the end of its section, before the blank line",
                "[Transformadores]\r\nOtro=3\r\n\r\n[Horvex]\r\nA=1\r\n", "1",
                "[Transformadores]\r\nOtro=3\r\nTransformado=1\r\n\r\n[Horvex]\r\nA=1\r\n"},
        Editing{"LF-only file stays LF", "[Horvex]\nA=1\n", "1",
                "[Horvex]\nA=1\n[Transformadores]\nTransformado=1\n"},
        Editing{"commented key is not the key", "[Transformadores]\r\n;Transformado=5\r\n", "1",
                "[Transformadores]\r\n;Transformado=5\r\nTransformado=1\r\n"},
        Editing{"only the first section of that name",
                "[Transformadores]\r\nTransformado=0\r\n[Transformadores]\r\nTransformado=0\r\n",
                "1",
                "[Transformadores]\r\nTransformado=1\r\n[Transformadores]\r\nTransformado=0\r\n"},
        Editing{"8-bit bytes of other lines untouched", "[Horvex]\r\nCentro=Val\xE8ncia\r\n", "1",
                "[Horvex]\r\nCentro=Val\xE8ncia\r\n[Transformadores]\r\nTransformado=1\r\n"}),
    [](const ::testing::TestParamInfo<Editing>& info) {
        // Case names contain spaces and punctuation, which gtest does not accept in a test name,
        // so the index is used and PrintTo shows the readable name.
        return "case" + std::to_string(info.index);
    });

// The first call finds no file and creates one holding only the section. The second call edits a
// file written by someone else and must keep its Ruta and Otro lines.
TEST(HorvexIniFile, CreatesTheFileAndKeepsWhatAnotherWrote) {
    TempDir dir;
    const fs::path ini = dir / "Horvex.ini";
    horvex::writeTransferResult(ini, -1);
    EXPECT_EQ(readFile(ini), "[Transformadores]\r\nTransformado=-1\r\n");

    dir.write("Horvex.ini", "[Horvex]\r\nRuta=C:\\HORVEX\r\n[Transformadores]\r\n"
                            "Transformado=0\r\nOtro=x\r\n");
    horvex::writeTransferResult(ini, 1);
    EXPECT_EQ(readFile(ini), "[Horvex]\r\nRuta=C:\\HORVEX\r\n[Transformadores]\r\n"
                             "Transformado=1\r\nOtro=x\r\n");
    // No temporary file is left beside it.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"Horvex.ini"});
}

// The message must name the full path that could not be written, folder included.
TEST(HorvexIniFile, AMissingFolderIsReportedWithThePath) {
    TempDir dir;
    const fs::path ini = dir / "no-such-folder" / "Horvex.ini";
    try {
        horvex::writeTransferResult(ini, 1);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini.string());
    }
}

// A directory under the file's name cannot be read or replaced as text, so the call must throw
// rather than succeed quietly.
TEST(HorvexIniFile, AFolderInItsPlaceIsAnError) {
    TempDir dir;
    fs::create_directory(dir / "Horvex.ini");
    EXPECT_THROW(horvex::writeTransferResult(dir / "Horvex.ini", 1), Error);
}

// The superuser is not bound by permission bits, so it could create a file in the folder and the
// case would prove nothing.
TEST(HorvexIniFile, AReadOnlyFolderWithAWritableFileIsWrittenInPlace) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempDir dir;
    const fs::path ini = dir.write("Horvex.ini", "[Horvex]\r\nA=1\r\n");
    // With owner write removed, no new file can be created beside Horvex.ini, yet the call must
    // still succeed, so the existing file has to be written where it is.
    fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
    horvex::writeTransferResult(ini, 1);
    // Write permission is given back before anything is checked, so the folder's entries can be
    // deleted when the test ends.
    fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(readFile(ini), "[Horvex]\r\nA=1\r\n[Transformadores]\r\nTransformado=1\r\n");
}

// After the write, the link must still be a link and the file it points to must hold the new text,
// so writing a new file and renaming it over the link is not allowed here.
TEST(HorvexIniFile, WritesThroughALink) {
    TempDir dir;
    const fs::path real = dir.write("real.ini", "[Horvex]\r\nA=1\r\n");
    fs::create_symlink(real, dir / "Horvex.ini");
    horvex::writeTransferResult(dir / "Horvex.ini", 1);
    EXPECT_TRUE(fs::is_symlink(dir / "Horvex.ini"));
    EXPECT_EQ(readFile(real), "[Horvex]\r\nA=1\r\n[Transformadores]\r\nTransformado=1\r\n");
}

} // namespace
