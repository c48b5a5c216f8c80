// The file of a table: opening and reading it, rebuilding it empty, and saving it atomically
// while its lock is held.

#include "platform/local_time.h"
#include "platform/path_text.h"
#include "text/error.h"
#include "text/text.h"
#include "worktables/table_impl.h"

#include <algorithm>
#include <ctime>
#include <system_error>

namespace pelmira::worktables {

namespace fs = std::filesystem;
using platform::LockedFile;

namespace {

std::string upperFileName(std::string_view name) {
    return text::upper(name, text::CaseRule::Ascii) + ".DBF";
}

// The tables the run holds in the folder, while it holds them; null otherwise.
HeldTablesState* activeHold(const WorkFolder& folder) {
    HeldTablesState* held = folder.held().get();
    return held != nullptr && !held->ended ? held : nullptr;
}

void checkTableName(std::string_view name, const std::string& what) {
    if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        throw Error(what + ": el nombre de la tabla no es válido");
}

} // namespace

// Writes the whole table to a new locked file beside it and puts that in its place. The lock
// moves to the new file with it, so the table is held throughout.
void Table::Impl::save(const std::string& what, LockedFile::FolderSync sync) {
    writeNewFile(what);
    newFile.flush(what);
    putNewFileInPlace(what, sync);
}

void Table::Impl::writeNewFile(const std::string& what) {
    newFile = LockedFile(); // one written before and never put in place goes
    std::vector<unsigned char> head = bytes;
    const std::tm local = platform::localTime(std::time(nullptr));
    head[dbf::kDateOffset] = static_cast<unsigned char>(std::clamp(local.tm_year, 0, 255));
    head[dbf::kDateOffset + 1] = static_cast<unsigned char>(local.tm_mon + 1);
    head[dbf::kDateOffset + 2] = static_cast<unsigned char>(local.tm_mday);
    dbf::writeU32(head.data() + dbf::kRecordCountOffset, count);
    static const unsigned char endOfFile = dbf::kEndOfFile;

    // A table rebuilt while held has its new file already, and holds the files it replaces.
    LockedFile fresh = replacing && replacing->fresh.isOpen()
                           ? std::move(replacing->fresh)
                           : LockedFile::createTemporary(path.parent_path(),
                                                         platform::pathText(path.filename()), what);
    fresh.writeAll({{head.data(), head.size()},
                    {data.data() + base, std::size_t(count) * recordLength},
                    {&endOfFile, 1}},
                   what);
    newFile = std::move(fresh);
}

void Table::Impl::putNewFileInPlace(const std::string& what, LockedFile::FolderSync sync) {
    LockedFile fresh = std::move(newFile);
    LockedFile* const replaced = replacing && replacing->same != nullptr ? replacing->same : &file;
    fresh.copyPermissionsFrom(file);
    // The file being replaced is closed by replace() where the system needs that (Windows refuses
    // to rename over a file that is open), after the rename elsewhere.
    fresh.replace(path, *replaced, what, sync);
    file = std::move(fresh);
    dirty = false;
    if (replacing) {
        for (const fs::path& old : replacing->others) {
            std::error_code removed;
            fs::remove(old, removed);
        }
        replacing.reset();
    }
}

std::string Table::Impl::saveWhat() const {
    return replacing ? replacing->what : "No se puede guardar la tabla " + fileText();
}

bool Table::Impl::heldOpen() const {
    return held && !held->ended;
}

std::unique_ptr<Table::Impl> HeldTablesState::take(std::string_view fileName) {
    for (Place& place : places)
        if (place.fileName == fileName)
            return std::move(place.table);
    return nullptr;
}

void HeldTablesState::keep(std::string fileName, std::unique_ptr<Table::Impl> table) {
    for (Place& place : places)
        if (place.fileName == fileName && !place.table) {
            place.table = std::move(table);
            return;
        }
    places.push_back({std::move(fileName), std::move(table)});
}

std::unique_ptr<Table::Impl> Table::Impl::load(const fs::path& file, std::string name) {
    const std::string what = "No se puede abrir la tabla " + platform::pathText(file);
    auto impl = std::make_unique<Impl>();
    impl->path = file;
    impl->name = std::move(name);
    impl->file = LockedFile::openExisting(file, what);
    platform::ByteBuffer content = impl->file.readAll(what);
    static_cast<TableHeader&>(*impl) =
        parseHeader(std::span(content.data(), content.size()), impl->fileText());

    // The records stay in the bytes as read, after the header, without the end-of-file mark.
    impl->base = impl->bytes.size();
    impl->count = impl->recordCount;
    content.shrink(impl->base + std::size_t(impl->count) * impl->recordLength);
    impl->data = std::move(content);
    for (std::uint32_t i = 0; i < impl->count; ++i) {
        const char status = impl->recordAt(i)[0];
        if (status != dbf::kLive && status != dbf::kDeleted)
            damagedTable(impl->fileText(), "el registro " + std::to_string(i + 1) +
                                               " empieza por una marca desconocida (" +
                                               codec::hex2(static_cast<unsigned char>(status)) +
                                               ")");
    }
    impl->open = true;
    impl->current = impl->nextLive(0);
    return impl;
}

Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&& other) noexcept {
    if (this != &other) {
        if (impl_) {
            try {
                close();
            } catch (...) {
            }
        }
        impl_ = std::move(other.impl_);
    }
    return *this;
}

Table::~Table() {
    if (!impl_)
        return;
    try {
        close();
    } catch (...) {
        // Reported only through close().
    }
}

Table Table::rebuild(const WorkFolder& folder, std::string_view name, const Schema& schema) {
    const std::string fileName = upperFileName(name);
    const fs::path target = folder.dir() / platform::pathFromText(fileName);
    const std::string what = "No se puede crear la tabla " + platform::pathText(target);
    checkTableName(name, what);

    std::error_code ec;
    if (!fs::is_directory(folder.dir(), ec))
        throw Error(what + ": no existe la carpeta " + platform::pathText(folder.dir()));

    auto impl = std::make_unique<Impl>();
    static_cast<TableHeader&>(*impl) = buildHeader(schema, what);
    impl->path = target;
    impl->name = std::string(name);

    // A table the run holds already is let go first: it is replaced all the same, and its file
    // is one of those taken again below.
    HeldTablesState* const held = activeHold(folder);
    if (held != nullptr)
        held->take(fileName).reset();

    // Hold every existing spelling of the table while it is replaced, so that a table another
    // program has open is reported and left alone. The one that is the table's own file (its very
    // name, or the same file under another spelling) is replaced by the new table; the others go
    // once it is in place.
    auto replacing = std::make_unique<Impl::Replacing>();
    replacing->what = what;
    std::vector<LockedFile>& previous = replacing->previous;
    const std::vector<fs::path> oldFiles = folder.spellingsOf(fileName);
    previous.reserve(oldFiles.size()); // `same` points into it
    for (const fs::path& old : oldFiles) {
        previous.push_back(LockedFile::openExisting(old, what));
        std::error_code eq;
        if (old.filename() == target.filename())
            replacing->same = &previous.back();
        else if (fs::equivalent(old, target, eq)) {
            if (replacing->same == nullptr)
                replacing->same = &previous.back();
        } else {
            replacing->others.push_back(old);
        }
    }
    folder.remove(text::upper(name, text::CaseRule::Ascii) + ".MDX");

    impl->open = true;
    impl->current = Impl::kNone;
    impl->replacing = std::move(replacing);
    if (held != nullptr) {
        // Written when the run is done; the new file is made now, so that a folder where it
        // cannot be made is reported here.
        impl->replacing->fresh = LockedFile::createTemporary(
            target.parent_path(), platform::pathText(target.filename()), what);
        impl->held = folder.held();
        impl->dirty = true;
    } else {
        impl->save(what); // writes the empty table and keeps it locked
    }
    return Table(std::move(impl));
}

Table Table::open(const WorkFolder& folder, std::string_view name) {
    const std::string fileName = upperFileName(name);
    HeldTablesState* const held = activeHold(folder);
    if (held != nullptr)
        if (std::unique_ptr<Impl> impl = held->take(fileName)) {
            // As it was closed, from its first record again.
            impl->name = std::string(name);
            impl->current = impl->nextLive(0);
            return Table(std::move(impl));
        }
    const fs::path file = folder.pathFor(fileName);
    checkTableName(name, "No se puede abrir la tabla " + platform::pathText(file));
    std::unique_ptr<Impl> impl = Impl::load(file, std::string(name));
    if (held != nullptr)
        impl->held = folder.held();
    return Table(std::move(impl));
}

Table Table::openFile(const fs::path& file) {
    return Table(Impl::load(file, platform::pathText(file.stem())));
}

void Table::close() {
    if (!impl_ || !impl_->open)
        return;
    Impl& t = *impl_;
    t.state = Impl::State::Browse; // an unposted record is dropped
    t.buffer.clear();
    if (t.heldOpen()) {
        // The run keeps it, open and unwritten; this object is left with a closed table of the
        // same name and fields.
        auto closed = std::make_unique<Impl>();
        static_cast<TableHeader&>(*closed) = static_cast<const TableHeader&>(t);
        closed->path = t.path;
        closed->name = t.name;
        std::shared_ptr<HeldTablesState> held = t.held;
        held->keep(text::upper(platform::pathText(t.path.filename()), text::CaseRule::Ascii),
                   std::move(impl_));
        impl_ = std::move(closed);
        return;
    }
    if (t.dirty)
        t.save(t.saveWhat());
    t.file.close();
    t.open = false;
    t.indexes.clear();
    t.data.release();
    t.current = Impl::kNone;
}

} // namespace pelmira::worktables
