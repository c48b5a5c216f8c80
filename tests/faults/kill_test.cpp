// Runs of pelmira-cli killed (SIGKILL) at every step that changes a file, counted by the
// preloaded fault library. After each kill every work table must be absent, the complete
// previous table, the complete new one, or a sound table; the result document must be the old
// file or the complete new one. A run started afterwards must complete as if nothing happened.

#include "fault_support.h"
#include "support/scratch_folder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sstream>

namespace pelmira::faults {
namespace {

// Counts of each table state over all kill points; add() sums another tally into this one.
struct Tally {
    int absent = 0, previous = 0, complete = 0, partial = 0, damaged = 0;
    void add(const Tally& t) {
        absent += t.absent;
        previous += t.previous;
        complete += t.complete;
        partial += t.partial;
        damaged += t.damaged;
    }
    std::string str() const {
        std::ostringstream s;
        s << "absent " << absent << ", previous " << previous << ", complete " << complete
          << ", other sound " << partial << ", damaged " << damaged;
        return s.str();
    }
};

// The state of one table file after a kill, checked and counted.
void classify(const fs::path& file, const std::optional<std::string>& before,
              const std::string& complete, Tally& tally, const std::string& where) {
    // Checks in order: absent, equal to the previous bytes (only when they are given), equal to
    // the complete bytes, then any table tableProblem accepts; only the last case fails, and a
    // file equal to both previous and complete counts as previous.
    if (!fs::exists(file)) {
        ++tally.absent;
        return;
    }
    const std::string now = readFile(file);
    if (before && now == *before) {
        ++tally.previous;
    } else if (now == complete) {
        ++tally.complete;
    } else if (const std::string problem = tableProblem(file); problem.empty()) {
        ++tally.partial;
    } else {
        ++tally.damaged;
        ADD_FAILURE() << where << ": " << file.filename() << " damaged: " << problem;
    }
}

// Nothing but the tables, SOLUC.DBF and temporary files of interrupted saves.
void onlyKnownFiles(const fs::path& work, const std::string& where) {
    // Only the top level is scanned; temporary names must start with "~" and end with ".tmp".
    for (const auto& e : fs::directory_iterator(work)) {
        const std::string name = e.path().filename().string();
        // The four characters of ".DBF" are stripped before the lookup: "PROFT.DBF" gives "PROFT";
        // the match is case-sensitive.
        const bool table = name.ends_with(".DBF") &&
                           std::find(kWorkTables.begin(), kWorkTables.end(),
                                     name.substr(0, name.size() - 4)) != kWorkTables.end();
        EXPECT_TRUE(table || name == "SOLUC.DBF" ||
                    (name.starts_with("~") && name.ends_with(".tmp")))
            << where << ": unexpected file " << name;
    }
}

TEST(KillPoints, ExportLeavesEveryTableWholeAtEveryStep) {
    const pelmira::testing::ScratchFolder root;
    const fs::path work = root / "HTEMP";
    const fs::path xml = root / "escuela.xml";
    fs::copy_file(school(), xml);
    const std::vector<std::string> args{
        "export", xml.string(),       "--workdir", work.string(),      "--template",
        "PMATI",  "--group-question", "no",        "--prune-question", "si"};
    const auto reset = [&] {
        fs::remove_all(work);
        copyFolder(previousTables(), work);
    };

    // `before` comes from the previous tables and `complete` from one whole counting run; every
    // reset starts from the previous tables again.
    std::map<std::string, std::string> before, complete;
    reset();
    for (const auto& t : kWorkTables)
        before[t] = readFile(work / (t + ".DBF"));
    const Ran whole = runCli(args, faulty("PELMIRA_FAULT_COUNT_FILE", (root / "count").string()));
    ASSERT_EQ(whole.status, 0) << whole.err;
    for (const auto& t : kWorkTables)
        complete[t] = readFile(work / (t + ".DBF"));
    const long long steps = counted(root / "count").steps;
    // More than 20 steps are required, so the sweep covers enough points of the run.
    ASSERT_GT(steps, 20);

    Tally tally;
    int killed = 0;
    for (long long k = 1; k <= steps; ++k) {
        reset();
        const std::string where = "killed at step " + std::to_string(k);
        const Ran r = runCli(args, faulty("PELMIRA_FAULT_KILL_AT", std::to_string(k)));
        // If the run was not killed, for example because it ended before step k, its status and
        // error are printed.
        ASSERT_EQ(r.signal, SIGKILL) << where << ": " << r.status << r.err;
        ++killed;
        for (const auto& t : kWorkTables)
            classify(work / (t + ".DBF"), before[t], complete[t], tally, where);
        onlyKnownFiles(work, where);

        // The user runs the export again: it completes and gives the same tables.
        const Ran again = runCli(args);
        ASSERT_EQ(again.status, 0) << where << ", run again: " << again.err;
        for (const auto& t : kWorkTables)
            EXPECT_EQ(readFile(work / (t + ".DBF")), complete[t]) << where << ", run again: " << t;
    }
    std::cout << "[kill points] export: " << killed << " kill points, " << kWorkTables.size()
              << " tables each: " << tally.str() << "\n";
    // Stores the number of kill points in the test's XML report.
    RecordProperty("export_kill_points", killed);
    EXPECT_EQ(tally.damaged, 0);
}

TEST(KillPoints, ImportLeavesOldOrCompleteResultAtEveryStep) {
    const ImportScene scene;
    scene.reset();
    // Keyed by file name, as the lookups of "DIASHORAST.DBF" below rely on; of these files only
    // DIASHORAST is allowed to change.
    std::map<std::string, std::string> before = pelmira::testing::fileContents(scene.work);
    const Ran whole =
        runCli(scene.args(), faulty("PELMIRA_FAULT_COUNT_FILE", (scene.root / "count").string()));
    ASSERT_EQ(whole.status, 0) << whole.err;
    // The export date is blanked so results written by later runs compare with this one.
    const std::string newResult = withoutExportDate(readFile(scene.result));
    const std::string newSlots = readFile(scene.work / "DIASHORAST.DBF");
    const long long steps = counted(scene.root / "count").steps;
    ASSERT_GT(steps, 5);

    Tally slots;
    int old = 0, fresh = 0, other = 0, killed = 0;
    for (long long k = 1; k <= steps; ++k) {
        scene.reset();
        const std::string where = "killed at step " + std::to_string(k);
        const Ran r = runCli(scene.args(), faulty("PELMIRA_FAULT_KILL_AT", std::to_string(k)));
        ASSERT_EQ(r.signal, SIGKILL) << where << ": " << r.status << r.err;
        ++killed;

        const std::string now = readFile(scene.result);
        if (now == scene.oldResult)
            ++old;
        else if (withoutExportDate(now) == newResult)
            ++fresh;
        else {
            ++other;
            ADD_FAILURE() << where << ": the scene.result is neither the old file nor the new one ("
                          << now.size() << " bytes)";
        }
        // itaca may hold only the school document, the result and temporary files.
        for (const auto& e : fs::directory_iterator(scene.itaca)) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "escuela.xml" || name == scene.result.filename() ||
                        name.ends_with(".tmp"))
                << where << ": unexpected file " << name;
        }
        classify(scene.work / "DIASHORAST.DBF", before["DIASHORAST.DBF"], newSlots, slots, where);
        // Every work file except DIASHORAST must keep its bytes after any kill.
        for (const auto& [name, bytes] : before) {
            if (name != "DIASHORAST.DBF") {
                EXPECT_EQ(readFile(scene.work / name), bytes)
                    << where << ": " << name << " changed";
            }
        }
        onlyKnownFiles(scene.work, where);
    }
    std::cout << "[kill points] import: " << killed << " kill points; scene.result old " << old
              << ", new " << fresh << ", damaged " << other << "; DIASHORAST " << slots.str()
              << "\n";
    EXPECT_EQ(other, 0);
    EXPECT_EQ(slots.damaged, 0);
}

} // namespace
} // namespace pelmira::faults
