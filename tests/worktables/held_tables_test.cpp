#include "support/error_of.h"
#include "test_support.h"
#include "text/error.h"
#include "worktables/held_tables.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace pelmira::worktables {
namespace {

using namespace test;
using pelmira::testing::errorOf;
using ::testing::HasSubstr;

const Schema kRows = {{"A", FieldType::Text, 5}, {"N", FieldType::Integer, 0}};

void addRow(Table& t, const std::string& a, int n) {
    t.append();
    t.setText("A", a);
    t.setInteger("N", n);
    t.post();
}

// A table of that name on disk, written and closed, with rows r1..rN.
void tableOnDisk(const WorkFolder& folder, const std::string& name, int rows) {
    auto t = Table::rebuild(folder, name, kRows);
    for (int i = 1; i <= rows; ++i)
        addRow(t, "r" + std::to_string(i), i);
    t.close();
}

std::vector<std::string> rowsOf(Table& t) {
    std::vector<std::string> seen;
    for (bool more = t.first(); more; more = t.next())
        seen.push_back(t.text("A"));
    return seen;
}

std::vector<std::string> rowsOnDisk(const WorkFolder& folder, const std::string& name) {
    auto t = Table::open(folder, name);
    return rowsOf(t);
}

// Steps that rebuild, fill, close, open again, change and pack: the files keep what they held
// before until the run is done, then hold the last state of each table.
TEST(HeldTables, StepsShareTablesThatAreWrittenWhenTheRunIsDone) {
    ScratchFolder dir;
    WorkFolder folder = workFolder(dir);
    tableOnDisk(folder, "OLD", 2);
    tableOnDisk(folder, "ROWS", 3);
    const Bytes oldBefore = readBytes(dir / "OLD.DBF");
    const Bytes rowsBefore = readBytes(dir / "ROWS.DBF");
    {
        HeldTables held(folder);
        {
            auto rebuilt = Table::rebuild(folder, "ROWS", kRows);
            addRow(rebuilt, "a", 1);
            addRow(rebuilt, "b", 2);
            auto old = Table::open(folder, "OLD");
            old.edit();
            old.setText("A", "x1");
            old.post();
        } // both closed: held
        EXPECT_EQ(readBytes(dir / "ROWS.DBF"), rowsBefore);
        EXPECT_EQ(readBytes(dir / "OLD.DBF"), oldBefore);
        {
            // A later step finds them as they were left, from their first record, under any
            // spelling of the name.
            auto rows = Table::open(folder, "rows");
            EXPECT_EQ(rows.recNo(), 1u);
            EXPECT_EQ(rowsOf(rows), (std::vector<std::string>{"a", "b"}));
            ASSERT_TRUE(rows.locate({{"A", "a"}}));
            rows.deleteRecord();
            rows.pack();
            addRow(rows, "c", 3);
            auto old = Table::open(folder, "OLD");
            EXPECT_EQ(rowsOf(old), (std::vector<std::string>{"x1", "r2"}));
        }
        EXPECT_EQ(readBytes(dir / "ROWS.DBF"), rowsBefore);
        held.finish();
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"OLD.DBF", "ROWS.DBF"}));
    }
    EXPECT_EQ(rowsOnDisk(folder, "ROWS"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(rowsOnDisk(folder, "OLD"), (std::vector<std::string>{"x1", "r2"}));
}

// The tables are the run's alone until it is done, and their own again afterwards.
TEST(HeldTables, TablesAreLockedUntilTheRunIsDone) {
    ScratchFolder dir;
    WorkFolder folder = workFolder(dir);
    tableOnDisk(folder, "ROWS", 1);
    HeldTables held(folder);
    Table::open(folder, "ROWS").close();
    const WorkFolder other(dir.path()); // what another program sees: nothing held for it
    EXPECT_THAT(errorOf([&] { Table::open(other, "ROWS"); }),
                HasSubstr("está en uso por otro programa"));
    // Open in a step, the table cannot be rebuilt by another part of the run either.
    auto open = Table::open(folder, "ROWS");
    EXPECT_THAT(errorOf([&] { Table::rebuild(folder, "ROWS", kRows); }),
                HasSubstr("está en uso por otro programa"));
    open.close();
    held.finish();
    EXPECT_EQ(rowsOnDisk(other, "ROWS"), std::vector<std::string>{"r1"});
}

// A run that ends on an error leaves what it would have left without holding its tables: every
// table as it stands, the rows posted so far, a rebuilt table never filled empty, and no record
// that was not posted.
TEST(HeldTables, ARunEndingOnAnErrorLeavesEveryTableAsItStands) {
    ScratchFolder dir;
    WorkFolder folder = workFolder(dir);
    tableOnDisk(folder, "EMPTIED", 4);
    try {
        HeldTables held(folder);
        auto emptied = Table::rebuild(folder, "EMPTIED", kRows);
        emptied.close();
        auto filling = Table::rebuild(folder, "FILLING", kRows);
        addRow(filling, "p1", 1);
        addRow(filling, "p2", 2);
        filling.append();
        filling.setText("A", "lost");
        throw std::runtime_error("a step fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"EMPTIED.DBF", "FILLING.DBF"}));
    EXPECT_TRUE(rowsOnDisk(folder, "EMPTIED").empty());
    EXPECT_EQ(rowsOnDisk(folder, "FILLING"), (std::vector<std::string>{"p1", "p2"}));
}

// Rebuilding a table the run holds already replaces it; the other spellings of its name go
// once it is written, not before.
TEST(HeldTables, RebuildingAHeldTableAndOtherSpellings) {
    ScratchFolder dir;
    WorkFolder folder = workFolder(dir);
    tableOnDisk(folder, "ROWS", 2);
    tableOnDisk(folder, "OTHER", 1);
    fs::rename(dir / "OTHER.DBF", dir / "other.dbf");
    {
        HeldTables held(folder);
        Table::open(folder, "ROWS").close();
        auto rows = Table::rebuild(folder, "ROWS", kRows);
        addRow(rows, "new", 1);
        rows.close();
        Table::rebuild(folder, "OTHER", kRows).close();
        EXPECT_TRUE(fs::exists(dir / "other.dbf"));
        held.finish();
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"OTHER.DBF", "ROWS.DBF"}));
    EXPECT_EQ(rowsOnDisk(folder, "ROWS"), std::vector<std::string>{"new"});
    EXPECT_TRUE(rowsOnDisk(folder, "OTHER").empty());
}

// A folder where no table can be made is reported by the rebuild, as without holding, and not
// only when the run is done.
TEST(HeldTables, AFolderWhereNoTableCanBeMadeIsReportedByTheRebuild) {
    WorkFolder folder("/proc/self"); // a folder no one can create files in, root included
    if (!fs::is_directory(folder.dir()))
        GTEST_SKIP() << "no /proc here";
    HeldTables held(folder);
    EXPECT_THAT(errorOf([&] { Table::rebuild(folder, "ROWS", kRows); }),
                HasSubstr("No se puede crear la tabla"));
}

// A failed write is reported by finish(); what could not be written then stays as it was on
// disk, and the tables after it are still written.
TEST(HeldTables, AFailedWriteIsReportedWhenTheRunIsDone) {
    ScratchFolder dir;
    fs::create_directory(dir / "HTEMP");
    WorkFolder folder(dir / "HTEMP");
    {
        HeldTables held(folder);
        auto t = Table::rebuild(folder, "ROWS", kRows);
        addRow(t, "x", 1);
        t.close();
        fs::rename(dir / "HTEMP", dir / "MOVED"); // the folder vanishes under the held table
        EXPECT_THAT(errorOf([&] { held.finish(); }), HasSubstr("No se puede crear la tabla"));
        fs::rename(dir / "MOVED", dir / "HTEMP");
    } // written on the way out, now that the folder is back
    EXPECT_EQ(rowsOnDisk(folder, "ROWS"), std::vector<std::string>{"x"});
}

} // namespace
} // namespace pelmira::worktables
