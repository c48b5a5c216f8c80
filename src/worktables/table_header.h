#pragma once

// The header of a dBase table: its fields and what the engine derives from them. One parser for
// the headers of the tables read (every common dBase level) and one builder for the level-7
// headers of the tables written; both set up the fields through the same steps.

#include "worktables/dbf_format.h"
#include "worktables/field_codec.h"
#include "worktables/table.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmira::worktables {

struct TableHeader {
    dbf::Layout layout = dbf::Layout::Level7;
    std::vector<unsigned char> bytes; // the stored header, header length bytes
    std::size_t recordLength = 0;
    std::uint32_t recordCount = 0;           // as the header declares it
    const unsigned char* codePage = nullptr; // upper-half map to Windows-1252; null: none needed

    std::vector<codec::Column> columns; // visible fields, in file order
    std::vector<FieldInfo> infos;
    std::string readOnlyReason; // why Pelmira cannot write the table; empty when it can

    // The column of that name, letter case ignored as dBase ignores it (A-Z only), the first of a
    // repeated name; columns.size() when there is none. No text is made for it. The callers name
    // the same few fields again and again, mostly with the same literal: the column found for
    // a name is remembered by where that name lies, and taken again when the name there is
    // still the column's own. Plain equivalent: columnSought(). Precondition: none.
    std::size_t columnNamed(std::string_view name) const;
    // The same by comparing the name with every field's.
    std::size_t columnSought(std::string_view name) const;

    // No two fields whose names differ only in letter case (always so in the tables Pelmira
    // writes): a name equal to a field's own is that field.
    bool caseUniqueNames = true;

private:
    struct Remembered {
        const char* where = nullptr;
        std::size_t column = 0;
    };
    mutable Remembered remembered_[64];
};

// "La tabla FILE está dañada: WHY" and "No se puede leer la tabla FILE: WHY", followed for SOLUC
// and the work tables by what to do (calculate the timetable again, export again).
[[noreturn]] void damagedTable(const std::string& fileText, const std::string& why);
[[noreturn]] void unreadableTable(const std::string& fileText, const std::string& why);

// The header of the table file `bytes`, checked against the size of the file: the records it
// declares must fill the file, with or without the end-of-file mark. Throws pelmira::Error
// ("La tabla FILE está dañada: ...", "No se puede leer la tabla FILE: ...") when it is not one
// Pelmira reads; `fileText` names the file.
TableHeader parseHeader(std::span<const unsigned char> bytes, const std::string& fileText);

// The level-7, Windows-1252 header of an empty table with `schema`. Throws pelmira::Error
// starting with `what` for a schema no table can have.
TableHeader buildHeader(const Schema& schema, const std::string& what);

} // namespace pelmira::worktables
