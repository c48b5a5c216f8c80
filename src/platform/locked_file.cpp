/*
 * Turns the native file calls into LockedFile operations and their failing native::Status into
 * Error("what: why"). A temporary file gets a name unique within the machine's processes, is
 * written with writeAll and flush, and is then renamed over its target by replace, which closes
 * the file previously held there. A temporary that is never put in place is removed when it is
 * closed. The only shared state is a process-wide atomic counter used in temporary names.
 */
#include "platform/locked_file.h"

#include "platform/error_text.h"
#include "platform/native_file.h"
#include "platform/path_text.h"
#include "text/error.h"

#include <atomic>
#include <utility>

namespace pelmira::platform {

namespace fs = std::filesystem;

namespace {

const char* kBusy = "está en uso por otro programa";

// An empty parent becomes ".", so a bare file name reports the current folder.
std::string folderOf(const fs::path& p) {
    const fs::path dir = p.parent_path();
    return dir.empty() ? std::string(".") : pathText(dir);
}

[[noreturn]] void fail(const std::string& what, const std::string& why) {
    throw Error(what + ": " + why);
}

// The reason of a failure that has no wording of its own in the operation that met it.
std::string reasonOf(const native::Status& status) {
    switch (status.problem) {
    case native::Problem::Busy:
        return kBusy;
    case native::Problem::TooLarge:
        return "el archivo es demasiado grande";
    case native::Problem::NoMemory:
        return "no hay memoria suficiente para leerla";
    default:
        break;
    }
    // Any other problem is worded from the system error code.
    return systemErrorText(status.code);
}

void check(const native::Status& status, const std::string& what) {
    if (!status.ok())
        fail(what, reasonOf(status));
}

// fetch_add gives each call in this process a distinct number, even across threads; the process id
// in the name keeps different processes apart.
std::atomic<unsigned> temporaryCounter{0};

} // namespace

LockedFile::LockedFile(LockedFile&& other) noexcept
    : handle_(std::exchange(other.handle_, native::kNoHandle)), path_(std::move(other.path_)),
      temporary_(std::exchange(other.temporary_, false)) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        // Closing first releases this object's own lock, and removes its temporary file, before it
        // takes over the other's.
        close();
        handle_ = std::exchange(other.handle_, native::kNoHandle);
        path_ = std::move(other.path_);
        temporary_ = std::exchange(other.temporary_, false);
    }
    return *this;
}

LockedFile::~LockedFile() {
    close();
}

bool LockedFile::isOpen() const {
    return handle_ != native::kNoHandle;
}

void LockedFile::close() {
    if (handle_ != native::kNoHandle) {
        native::close(handle_); // releases the lock
        handle_ = native::kNoHandle;
    }
    // temporary_ is cleared once replace succeeds, so a file that has been put in place is never
    // removed here.
    if (temporary_) {
        native::remove(path_);
        temporary_ = false;
    }
}

LockedFile LockedFile::openExisting(const fs::path& file, const std::string& what) {
    LockedFile locked;
    const native::Status status = native::openLocked(file, locked.handle_);
    // fail never returns, so no case falls through to the next.
    switch (status.problem) {
    case native::Problem::None:
        locked.path_ = file;
        return locked;
    case native::Problem::Missing:
        fail(what, "no existe");
    case native::Problem::Denied:
        fail(what, "no se tiene permiso para leerla");
    case native::Problem::NotAFile:
        fail(what, "no es un archivo");
    default:
        fail(what, reasonOf(status));
    }
}

LockedFile LockedFile::lockFolder(const fs::path& dir, const std::string& what) {
    LockedFile locked;
    fs::path held;
    check(native::lockFolder(dir, locked.handle_, held), what);
    // The native call can succeed without opening anything (a folder that cannot be opened); path_
    // is set only when a handle is actually held.
    if (locked.isOpen())
        locked.path_ = held;
    return locked;
}

native::Status LockedFile::tryCreateTemporary(const fs::path& dir, const std::string& baseName,
                                              LockedFile& created) {
    native::Status status;
    // Up to 100 names are tried. Only Exists moves on to the next name; success or any other
    // problem returns at once. After 100 collisions the last Exists status is returned.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "~" + baseName + "." + std::to_string(native::processId()) + "." +
                                 std::to_string(temporaryCounter.fetch_add(1)) + ".tmp";
        const fs::path candidate = dir / pathFromText(name);
        LockedFile file;
        status = native::createLocked(candidate, file.handle_);
        if (status.problem == native::Problem::Exists)
            continue;
        if (status.ok()) {
            file.path_ = candidate;
            file.temporary_ = true;
            // created is replaced only on success; on failure it is left as it was.
            created = std::move(file);
        }
        return status;
    }
    return status;
}

LockedFile LockedFile::createTemporary(const fs::path& dir, const std::string& baseName,
                                       const std::string& what) {
    LockedFile locked;
    const native::Status status = tryCreateTemporary(dir, baseName, locked);
    switch (status.problem) {
    case native::Problem::None:
        return locked;
    case native::Problem::Missing:
        // folderOf(dir / baseName) names dir itself, or "." when dir is empty.
        fail(what, "no existe la carpeta " + folderOf(dir / baseName));
    case native::Problem::Denied:
        fail(what, "no se puede escribir en la carpeta " + folderOf(dir / baseName));
    case native::Problem::Exists:
        fail(what, "no se puede crear un archivo temporal en la carpeta " + pathText(dir));
    default:
        fail(what, reasonOf(status));
    }
}

ByteBuffer LockedFile::readAll(const std::string& what) const {
    ByteBuffer bytes;
    check(native::readAll(handle_, bytes), what);
    return bytes;
}

void LockedFile::writeAllAndSync(std::initializer_list<Part> parts, const std::string& what) {
    writeAll(parts, what);
    flush(what);
}

void LockedFile::writeAll(std::initializer_list<Part> parts, const std::string& what) {
    // Parts go one after another, so parts of 10 and 20 bytes land at offsets 0 and 10. Truncating
    // at 30 then cuts off any longer old content.
    std::uint64_t at = 0;
    for (const Part& part : parts) {
        check(native::writeAt(handle_, at, part.data, part.size), what);
        at += part.size;
    }
    check(native::truncate(handle_, at), what);
}

void LockedFile::flush(const std::string& what) {
    check(native::flush(handle_), what);
}

void LockedFile::copyPermissionsFrom(const LockedFile& model) {
    // Nothing is copied when the model is not open.
    if (model.isOpen())
        native::copyPermissions(model.handle_, handle_);
}

native::Status LockedFile::tryReplace(const fs::path& target, LockedFile& previous,
                                      bool syncFolder) {
    // Where the platform requires it, previous is closed before the rename; otherwise it is closed
    // only after a successful rename. Both are skipped when previous is this object.
    const bool closeFirst = native::replacedFileMustBeClosedFirst();
    if (closeFirst && &previous != this)
        previous.close();
    const native::Status status = native::renameOver(handle_, path_, target, syncFolder);
    if (!status.ok())
        return status;
    // From here on the object stands for the target, and close() will no longer remove it.
    path_ = target;
    temporary_ = false;
    if (!closeFirst && &previous != this)
        previous.close(); // its lock was on the file that has just been replaced
    return status;
}

void LockedFile::replace(const fs::path& target, LockedFile& previous, const std::string& what,
                         FolderSync sync) {
    const native::Status status = tryReplace(target, previous, sync == FolderSync::Now);
    // Denied gets a wording about the target's folder; every other failure goes through reasonOf.
    if (status.problem == native::Problem::Denied)
        fail(what, "no se puede escribir en la carpeta " + folderOf(target));
    check(status, what);
}

void LockedFile::syncFolder(const fs::path& dir) {
    native::syncFolder(dir);
}

} // namespace pelmira::platform
