#pragma once

// The state of an open table, shared by the files of the engine: table.cpp (cursor, field access
// and editing) and table_file.cpp (opening, rebuilding and saving the file).

#include "platform/byte_buffer.h"
#include "platform/locked_file.h"
#include "worktables/dbf_format.h"
#include "worktables/field_codec.h"
#include "worktables/lookup_index.h"
#include "worktables/table.h"
#include "worktables/table_header.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmira::worktables {

struct Table::Impl : TableHeader, KeyReader {
    using Column = codec::Column;
    using Kind = codec::Kind;

    Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::filesystem::path path;
    std::string name;
    platform::LockedFile file;
    bool open = false;

    // The records, count x recordLength bytes from `base` on, each starting with its status
    // byte. The bytes before `base` are the header as read (kept to spare a copy).
    platform::ByteBuffer data;
    std::size_t base = 0;
    std::uint32_t count = 0;
    bool dirty = false;

    enum class State { Browse, Append, Edit };
    State state = State::Browse;
    std::string buffer;
    std::string blankRec; // a record that holds nothing, made on the first append
    static constexpr std::int64_t kNone = -1;
    std::int64_t current = kNone; // 0-based

    LookupIndexes indexes;

    // While a run holds the tables of the folder: where the table goes when it is closed.
    std::shared_ptr<HeldTablesState> held;
    bool heldOpen() const;
    // A table rebuilt while held, not yet written: its new file, created when it was rebuilt,
    // and the files it replaces, held until then.
    struct Replacing {
        std::string what; // "No se puede crear la tabla FILE"
        platform::LockedFile fresh;
        std::vector<platform::LockedFile> previous;
        platform::LockedFile* same = nullptr;      // the one of `previous` at the table's place
        std::vector<std::filesystem::path> others; // removed once the table is in place
    };
    std::unique_ptr<Replacing> replacing;
    // The message a failed write of the table starts with.
    std::string saveWhat() const;

    // ---- messages ----
    std::string fileText() const;
    std::string tableText() const;
    [[noreturn]] void fieldError(const Column& c, const std::string& why) const;
    // A value that does not read as the field needs: `what` ("'x' no es un valor numérico
    // válido") followed by the table, the field and the record it stands in.
    [[noreturn]] void valueError(const Column& c, const std::string& what) const;

    // ---- records ----
    char* recordAt(std::uint32_t i) {
        return reinterpret_cast<char*>(data.data() + base + std::size_t(i) * recordLength);
    }
    const char* recordAt(std::uint32_t i) const {
        return reinterpret_cast<const char*>(data.data() + base + std::size_t(i) * recordLength);
    }
    bool liveAt(std::uint32_t i) const { return recordAt(i)[0] != dbf::kDeleted; }

    // The record field access works on: the edit buffer while editing, else the current one.
    const char* view() const;
    std::uint32_t recNoOfView() const;
    std::int64_t nextLive(std::int64_t from) const;
    const std::string& blankRecord();

    // The checks of every field access, kept inline: they are on the path of every value read
    // or written; what they throw is made out of line.
    void requireOpen() const {
        if (!open)
            closedError();
    }
    [[noreturn]] void closedError() const;
    void requireWritable() const;
    const Column& column(std::string_view field) const;
    std::size_t columnIndex(std::string_view field) const;

    // ---- fields ----
    std::string_view raw(const Column& c, const char* rec) const;
    bool blank(const Column& c, const char* rec) const;
    // The value of a numeric field; nullopt when it is blank. A field that holds no number
    // reports the table damaged.
    std::optional<double> numeric(const Column& c, const char* rec, std::uint32_t recNo) const;
    std::string textOf(const Column& c, const char* rec, std::uint32_t recNo) const;
    // The same, as the indexes read their keys: a text field of a Windows-1252 table is a run of
    // the record's own bytes, anything else is made in `scratch`.
    std::string_view part(std::size_t column, const char* rec, std::uint32_t recNo,
                          std::string& scratch) const override;
    // Of the record field access works on: a field's text without blanks at either end, and the
    // value of a numeric field (nullopt when blank; another field is "no es numérico").
    std::string trimmedText(const Column& c) const;
    std::optional<double> numberOfView(const Column& c) const;

    void requireEditing(const Column& c) const {
        if (state == State::Browse)
            notEditingError(c);
    }
    [[noreturn]] void notEditingError(const Column& c) const;
    char* slot(const Column& c) { return buffer.data() + 1 + c.info.offset; }
    void storeText(const Column& c, std::string_view cp1252);
    void storeNumber(const Column& c, double v);

    // ---- editing ----
    void postIfEditing() {
        if (state != State::Browse)
            post();
    }
    void post();

    // ---- the file (table_file.cpp) ----
    // A rebuilt table replaces the old file its `replacing` holds; another, its own `file`.
    void save(const std::string& what,
              platform::LockedFile::FolderSync sync = platform::LockedFile::FolderSync::Now);
    // Its steps, for the tables a run writes together: the whole table written to its new file,
    // which is then flushed (newFile.flush()) and put in place. Writing again drops a new file
    // written before and not put in place.
    void writeNewFile(const std::string& what);
    void putNewFileInPlace(const std::string& what, platform::LockedFile::FolderSync sync);
    platform::LockedFile newFile; // written by writeNewFile, not yet in place
    static std::unique_ptr<Impl> load(const std::filesystem::path& file, std::string name);
};

// The tables a run holds (held_tables.h), in the order they were first held. A table taken out
// by Table::open leaves its place empty until it is closed again.
struct HeldTablesState {
    struct Place {
        std::string fileName; // NAME.DBF in upper case
        std::unique_ptr<Table::Impl> table;
    };
    std::vector<Place> places;
    bool ended = false; // the run is done: tables close as usual

    std::unique_ptr<Table::Impl> take(std::string_view fileName);
    void keep(std::string fileName, std::unique_ptr<Table::Impl> table);
};

} // namespace pelmira::worktables
