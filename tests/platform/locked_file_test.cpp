/*
 * Tests LockedFile across processes: a held file or folder is refused to a second process until it
 * is closed. A temporary file that replaces a held file keeps the hold, and the old file is gone.
 * A temporary file never put in place is removed. Failures to open or create give a Spanish reason
 * after the caller's label. Each cross-process check forks a child through inOtherProcess, which
 * returns the child's exception message over a pipe.
 */
#include "platform/locked_file.h"
#include "support/error_of.h"
#include "support/scratch_folder.h"
#include "text/error.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pelmira::platform {
namespace {

namespace fs = std::filesystem;
using testing::errorOf;
using testing::readFile;
using testing::ScratchFolder;

// Runs `attempt` in another process: what it threw (its message), "" when it returned.
std::string inOtherProcess(const std::function<void()>& attempt) {
    // The pipe carries the child's message back; the child writes it once, and the parent reads
    // until end of file.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string message;
        try {
            // Only std::exception is caught; anything else ends the child without writing, so the
            // parent also gets "".
            attempt();
        } catch (const std::exception& e) {
            message = e.what();
        }
        (void)!::write(pipeFds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buffer[512];
    // End of file comes only once every write end is closed: the child's when it exits, and the
    // parent's just before this loop.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return message;
}

TEST(LockedFile, AnOpenFileIsRefusedToAnotherProcessUntilClosed) {
    ScratchFolder dir;
    const fs::path file = dir.write("PROFT.DBF", "x");
    // This process holds the file; the label "A" only prefixes errors raised by this call.
    LockedFile held = LockedFile::openExisting(file, "A");
    const auto open = [&] { (void)LockedFile::openExisting(file, "No se puede abrir la tabla T"); };
    // The child's error is the label it passed followed by ": está en uso por otro programa".
    EXPECT_EQ(inOtherProcess(open), "No se puede abrir la tabla T: está en uso por otro programa");
    held.close();
    EXPECT_EQ(inOtherProcess(open), "");
}

TEST(LockedFile, AHeldFolderIsRefusedToAnotherProcess) {
    ScratchFolder dir;
    LockedFile held = LockedFile::lockFolder(dir.path(), "A");
    EXPECT_TRUE(held.isOpen());
    const auto lock = [&] { (void)LockedFile::lockFolder(dir.path(), "Carpeta"); };
    EXPECT_EQ(inOtherProcess(lock), "Carpeta: está en uso por otro programa");
    held.close();
    EXPECT_EQ(inOtherProcess(lock), "");
}

TEST(LockedFile, AFolderThatCannotBeOpenedHoldsNothing) {
    ScratchFolder dir;
    // A folder that cannot be opened gives a LockedFile that holds nothing, rather than an
    // exception.
    EXPECT_FALSE(LockedFile::lockFolder(dir / "missing", "Carpeta").isOpen());
}

// The replaced file keeps the lock: nobody gets in between the save and the next use.
TEST(LockedFile, AReplacedFileStaysLockedAndTheOldOneIsGone) {
    ScratchFolder dir;
    const fs::path target = dir.write("PROFT.DBF", "old");
    LockedFile previous = LockedFile::openExisting(target, "A");
    LockedFile fresh = LockedFile::createTemporary(dir.path(), "PROFT.DBF", "A");
    const std::string content = "new";
    // Writes "new" as two spans in order, "ne" then "w", so writeAllAndSync joins a list of
    // pointer and length pieces.
    fresh.writeAllAndSync({{reinterpret_cast<const unsigned char*>(content.data()), 2},
                           {reinterpret_cast<const unsigned char*>(content.data()) + 2, 1}},
                          "A");
    fresh.copyPermissionsFrom(previous);
    // replace consumes previous: afterwards previous is closed and fresh names the target path.
    fresh.replace(target, previous, "A");
    EXPECT_FALSE(previous.isOpen());
    EXPECT_EQ(fresh.path(), target);
    EXPECT_EQ(readFile(target), "new");
    // Only the target remains, so the temporary name did not survive the replace.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"PROFT.DBF"});
    const auto open = [&] { (void)LockedFile::openExisting(target, "B"); };
    EXPECT_EQ(inOtherProcess(open), "B: está en uso por otro programa");
}

TEST(LockedFile, ATemporaryFileNeverPutInPlaceIsRemoved) {
    ScratchFolder dir;
    {
        LockedFile temp = LockedFile::createTemporary(dir.path(), "ASIGT.DBF", "A");
        // The temporary name is "~", then the base name, then a dot: 1 + 9 + 1 gives the 11
        // characters compared.
        EXPECT_EQ(temp.path().filename().string().substr(0, 11), "~ASIGT.DBF.");
        EXPECT_EQ(dir.names().size(), 1u);
    }
    // Leaving the scope destroys the LockedFile, which removes its file.
    EXPECT_TRUE(dir.names().empty());
}

TEST(LockedFile, ReadsTheWholeFile) {
    ScratchFolder dir;
    const std::string content(100000, 'a');
    const LockedFile file = LockedFile::openExisting(dir.write("T.DBF", content), "A");
    const ByteBuffer bytes = file.readAll("A");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), content);
}

TEST(LockedFile, SaysWhyItCannotOpenOrCreate) {
    ScratchFolder dir;
    fs::create_directory(dir / "folder");
    // Each message is the label, ": ", and the reason, as in "T: no existe".
    EXPECT_EQ(errorOf([&] { (void)LockedFile::openExisting(dir / "NONE.DBF", "T"); }),
              "T: no existe");
    EXPECT_EQ(errorOf([&] { (void)LockedFile::openExisting(dir / "folder", "T"); }),
              "T: no es un archivo");
    EXPECT_EQ(errorOf([&] { (void)LockedFile::createTemporary(dir / "none", "T.DBF", "T"); }),
              "T: no existe la carpeta " + (dir / "none").string());
}

} // namespace
} // namespace pelmira::platform
