/*
 * Tests how WorkFolder picks the standard work folder from the Wine prefix and how it finds files
 * whatever their letter case. The mapping tests change WINEPREFIX and HOME through EnvVar, which
 * puts them back when the object goes out of scope, so no test sees another's environment. The
 * file tests write into a ScratchFolder and check find, exists, pathFor, remove and spellingsOf,
 * then open and save a Table through a file whose case differs from the asked name.
 */
#include "test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace pelmira::worktables {
namespace {

using test::ScratchFolder;
using test::workFolder;
using test::writeBytes;

// Sets an environment variable for the life of the object and puts the old value back after.
class EnvVar {
public:
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied into a string before setenv runs, because the buffer that getenv
        // returns may be overwritten by later changes to the environment.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Objects are destroyed in reverse order, so stacked EnvVars on one name unwind correctly: in
    // the default-prefix test, emptyWine first restores "unset", then wine restores the value the
    // test started with.
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(WorkFolderMapping, UsesTheDriveLinkWhenThePrefixHasOne) {
    ScratchFolder prefix;
    fs::create_directories(prefix / "drive_c");
    fs::create_directories(prefix / "dosdevices");
    // The relative target resolves from dosdevices to the prefix's drive_c.
    fs::create_directory_symlink("../drive_c", prefix.path() / "dosdevices" / "c:");
    EnvVar wine("WINEPREFIX", prefix.path().string());
    // The expected path goes through the c: link rather than its resolved target.
    EXPECT_EQ(WorkFolder::standard().dir(), prefix.path() / "dosdevices" / "c:" / "HTEMP");
    EXPECT_FALSE(fs::exists(prefix / "drive_c" / "HTEMP")); // never created
}

TEST(WorkFolderMapping, FallsBackToDriveC) {
    ScratchFolder prefix;
    EnvVar wine("WINEPREFIX", prefix.path().string());
    EXPECT_EQ(WorkFolder::standard().dir(), prefix.path() / "drive_c" / "HTEMP");
}

// Checks both cases under one HOME: with no c: link the result is drive_c, and once the link
// exists it is dosdevices/c:.
TEST(WorkFolderMapping, DefaultPrefixIsDotWineInHome) {
    ScratchFolder home;
    EnvVar wine("WINEPREFIX", std::nullopt);
    EnvVar homeVar("HOME", home.path().string());
    EXPECT_EQ(WorkFolder::standard().dir(), home.path() / ".wine" / "drive_c" / "HTEMP");
    fs::create_directories(home / ".wine/dosdevices");
    fs::create_directory_symlink("../drive_c", home.path() / ".wine" / "dosdevices" / "c:");
    EXPECT_EQ(WorkFolder::standard().dir(), home.path() / ".wine" / "dosdevices" / "c:" / "HTEMP");
    EnvVar emptyWine("WINEPREFIX", ""); // an empty variable counts as unset
    EXPECT_EQ(WorkFolder::standard().dir(), home.path() / ".wine" / "dosdevices" / "c:" / "HTEMP");
}

TEST(WorkFolderFiles, FindsNamesInAnyLetterCase) {
    ScratchFolder dir;
    const WorkFolder folder = workFolder(dir);
    writeBytes(dir / "Soluc.Dbf", {1});
    writeBytes(dir / "proft.mdx", {1});
    EXPECT_EQ(folder.find("SOLUC.DBF"), dir / "Soluc.Dbf");
    EXPECT_EQ(folder.find("soluc.dbf"), dir / "Soluc.Dbf");
    EXPECT_TRUE(folder.exists("SOLUC.dbf"));
    // Only the whole name matches, never a prefix of it.
    EXPECT_FALSE(folder.exists("SOLUC"));
    EXPECT_FALSE(folder.exists("SOLUC.DB"));
    EXPECT_EQ(folder.pathFor("SOLUC.DBF"), dir / "Soluc.Dbf");
    // With no file present, pathFor gives the name as asked, inside the folder.
    EXPECT_EQ(folder.pathFor("AULAT.DBF"), dir / "AULAT.DBF");
    // the exact spelling wins when both exist
    writeBytes(dir / "SOLUC.DBF", {2});
    EXPECT_EQ(folder.find("SOLUC.DBF"), dir / "SOLUC.DBF");
    // Both spellings are gone afterwards, so remove deletes every spelling, not just one.
    EXPECT_TRUE(folder.remove("Soluc.dbf"));
    EXPECT_FALSE(folder.exists("SOLUC.DBF"));
    EXPECT_FALSE(folder.remove("SOLUC.DBF"));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"proft.mdx"});
}

// Every spelling of a name, as Windows compares the names the program uses (ASCII letters
// without regard to case, other bytes as they are): the exact one first, then in name order.
TEST(WorkFolderFiles, SpellingsOfANameExactFirstThenInNameOrder) {
    ScratchFolder dir;
    const WorkFolder folder = workFolder(dir);
    for (const char* name :
         {"soluc.dbf", "SOLUC.DBF", "Soluc.Dbf", "SOLUC.DBF.bak", "SOLUCX.DBF", "M\xFAsica.dbf"})
        writeBytes(dir / name, {1});
    struct Case {
        std::string name;
        std::vector<std::string> spellings;
    };
    // With no exact spelling, as for "sOLUC.dbf", the order is by bytes: "SOLUC.DBF" before
    // "Soluc.Dbf" before "soluc.dbf", since capitals sort first.
    const std::vector<Case> cases = {
        {"SOLUC.DBF", {"SOLUC.DBF", "Soluc.Dbf", "soluc.dbf"}},
        {"soluc.dbf", {"soluc.dbf", "SOLUC.DBF", "Soluc.Dbf"}},
        {"sOLUC.dbf", {"SOLUC.DBF", "Soluc.Dbf", "soluc.dbf"}},
        {"m\xFAsica.DBF", {"M\xFAsica.dbf"}},
        {"M\xDAsica.dbf", {}}, // an accented capital is another byte
        {"SOLUC", {}},
        {"HTEMP/SOLUC.DBF", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> found;
        for (const fs::path& p : folder.spellingsOf(c.name))
            found.push_back(p.filename().string());
        EXPECT_EQ(found, c.spellings);
    }
}

TEST(WorkFolderFiles, MissingFolderFindsNothing) {
    ScratchFolder dir;
    // The folder path points at a directory that does not exist.
    const WorkFolder folder(dir / "HTEMP");
    EXPECT_FALSE(folder.exists("PROFT.DBF"));
    EXPECT_FALSE(folder.remove("PROFT.DBF"));
    // Lookups and removals never create the folder.
    EXPECT_FALSE(fs::exists(dir / "HTEMP"));
}

TEST(WorkFolderFiles, TablesOpenWhateverTheCaseOfTheirFile) {
    ScratchFolder dir;
    Table::rebuild(workFolder(dir), "PROFT", {{"ABREV", FieldType::Text, 10}}).close();
    fs::rename(dir / "PROFT.DBF", dir / "proft.dbf");
    // The name is given without the extension and in a third case, yet the file is still found.
    auto t = Table::open(workFolder(dir), "Proft");
    EXPECT_EQ(t.path(), dir / "proft.dbf");
    t.append();
    t.post();
    t.close(); // saved under the name it has
    // No second file with the upper-case name is created.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"proft.dbf"});
}

} // namespace
} // namespace pelmira::worktables
