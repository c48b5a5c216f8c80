// Locked files on Windows are files opened without sharing: what another process meets while the
// program holds a table, and what the program meets while another process holds one.

#include "other_process.h"
#include "platform/locked_file.h"
#include "platform/path_text.h"
#include "support/error_of.h"
#include "support/scratch_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pelmira::platform {
namespace {

namespace fs = std::filesystem;
using testing::errorOf;
using testing::OtherProcess;
using testing::outputOf;
using testing::readFile;
using testing::ScratchFolder;

const char* kBusy = "T: está en uso por otro programa\n";

// While the program holds a table, no other process opens it, not even to read it with every
// sharing allowed (Horvex would see "in use" rather than a table being rewritten).
TEST(LockedFileOnWindows, AHeldTableIsRefusedToEveryOtherOpen) {
    ScratchFolder dir;
    fs::create_directory(dir / "Çurso");
    const fs::path file = dir.write("Çurso/PROFT.DBF", "x");
    const std::string name = pathText(file);
    {
        const LockedFile held = LockedFile::openExisting(file, "A");
        EXPECT_EQ(outputOf({"--helper-open-locked", name}), kBusy);
        EXPECT_EQ(outputOf({"--helper-open-shared", name}), "error 32\n"); // sharing violation
    }
    EXPECT_EQ(outputOf({"--helper-open-locked", name}), "ok\n");
    EXPECT_EQ(outputOf({"--helper-open-shared", name}), "ok\n");
}

// And a table another process holds without sharing is refused to the program, with the table's
// name in the message.
TEST(LockedFileOnWindows, ATableHeldByAnotherProcessIsInUse) {
    ScratchFolder dir;
    const fs::path file = dir.write("Çurso/ASIGT.DBF", "x");
    OtherProcess holder({"--helper-hold", pathText(file)});
    ASSERT_EQ(holder.readLine(), "held");
    const std::string what = "No se puede abrir la tabla " + pathText(file);
    EXPECT_EQ(errorOf([&] { (void)LockedFile::openExisting(file, what); }),
              what + ": está en uso por otro programa");
    holder.finish();
    EXPECT_EQ(errorOf([&] { (void)LockedFile::openExisting(file, what); }), "(no error)");
}

// The work folder is held for a whole run by a named mutex of the session: a second run on the
// same folder, under any spelling of it, is refused until the first lets go.
TEST(LockedFileOnWindows, AHeldFolderIsRefusedToAnotherRun) {
    ScratchFolder dir;
    fs::create_directory(dir / "Çurso");
    const std::string folder = pathText(dir / "Çurso");
    {
        LockedFile held = LockedFile::lockFolder(dir / "Çurso", "A");
        EXPECT_TRUE(held.isOpen());
        EXPECT_EQ(outputOf({"--helper-lock-folder", folder}),
                  "Carpeta: está en uso por otro programa\n");
        EXPECT_EQ(outputOf({"--helper-lock-folder", pathText(dir / "çURSO")}),
                  "Carpeta: está en uso por otro programa\n");
        EXPECT_EQ(outputOf({"--helper-lock-folder", folder + "\\."}),
                  "Carpeta: está en uso por otro programa\n");
    }
    EXPECT_EQ(outputOf({"--helper-lock-folder", folder}), "ok\n");
}

// A table is saved as a temporary file that replaces the held one and stays held: nobody gets in
// between the save and the next use.
TEST(LockedFileOnWindows, AReplacedTableStaysHeldAndTheOldOneIsGone) {
    ScratchFolder dir;
    const fs::path target = dir.write("Çurso/PROFT.DBF", "old");
    LockedFile previous = LockedFile::openExisting(target, "A");
    LockedFile fresh = LockedFile::createTemporary(dir / "Çurso", "PROFT.DBF", "A");
    EXPECT_EQ(pathText(fresh.path().filename()).substr(0, 11), "~PROFT.DBF.");
    const std::string content = "new";
    fresh.writeAllAndSync({{reinterpret_cast<const unsigned char*>(content.data()), 3}}, "A");
    fresh.replace(target, previous, "A");
    EXPECT_FALSE(previous.isOpen());
    EXPECT_EQ(fresh.path(), target);
    EXPECT_EQ(outputOf({"--helper-open-locked", pathText(target)}), kBusy);
    fresh.close();
    EXPECT_EQ(readFile(target), "new");
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "Çurso"))
        names.push_back(pathText(e.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{"PROFT.DBF"});
}

TEST(LockedFileOnWindows, ATemporaryFileNeverPutInPlaceIsRemoved) {
    ScratchFolder dir;
    {
        const LockedFile temp = LockedFile::createTemporary(dir.path(), "ASIGT.DBF", "A");
        EXPECT_EQ(dir.names().size(), 1u);
    }
    EXPECT_TRUE(dir.names().empty());
}

TEST(LockedFileOnWindows, SaysWhyItCannotOpenOrCreate) {
    ScratchFolder dir;
    fs::create_directory(dir / "Çurso");
    EXPECT_EQ(errorOf([&] { (void)LockedFile::openExisting(dir / "AÑO.DBF", "T"); }),
              "T: no existe");
    EXPECT_EQ(errorOf([&] { (void)LockedFile::openExisting(dir / "Çurso", "T"); }),
              "T: no es un archivo");
    EXPECT_EQ(errorOf([&] { (void)LockedFile::createTemporary(dir / "año", "T.DBF", "T"); }),
              "T: no existe la carpeta " + pathText(dir / "año"));
}

} // namespace
} // namespace pelmira::platform
