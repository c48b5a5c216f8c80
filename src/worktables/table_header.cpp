/*
 * Turns the header of a dBase file into a TableHeader (layout, code page, columns with their byte
 * offsets, record length and count) and builds a fresh level-7 header from a Schema. parseHeader
 * checks each size and count against the file's real length and throws through damagedTable or
 * unreadableTable, which add a remedy for tables whose maker is known. Both paths map each type
 * letter through storageOf, lay fields out with addField and end with finish, which sets the field
 * list, caseUniqueNames and any read-only reason. columnNamed keeps a small cache keyed by the
 * address of the name asked for.
 */
#include "worktables/table_header.h"

#include "text/error.h"
#include "text/text.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

namespace pelmira::worktables {

using codec::Column;
using codec::hex2;
using codec::Kind;

namespace {

// How a field of type letter `type` is stored in a table of `layout`: its kind, and the length
// every such field has (0 when the descriptor chooses it). False for a type we do not know.
bool storageOf(char type, dbf::Layout layout, Kind& kind, std::size_t& fixedLength) {
    // The layout matters only for 'I', which level 7 stores as Int7 and the other layouts as
    // little-endian; 'B' depends on Visual FoxPro alone.
    const bool level7 = layout == dbf::Layout::Level7;
    fixedLength = 0;
    switch (type) {
    case 'C':
        kind = Kind::Text;
        return true;
    case 'N':
    case 'F':
        kind = Kind::Ascii;
        return true;
    case 'L':
        kind = Kind::Logical;
        fixedLength = 1;
        return true;
    case 'D':
        kind = Kind::Date;
        fixedLength = 8;
        return true;
    case 'I':
        // Both integer kinds take 4 bytes; only their encoding differs by layout.
        kind = level7 ? Kind::Int7 : Kind::IntLE;
        fixedLength = 4;
        return true;
    case 'O':
        kind = Kind::Double7;
        fixedLength = 8;
        return true;
    case 'B':
        // Outside Visual FoxPro 'B' is a memo, so its length stays 0 here and the descriptor
        // decides it.
        if (layout == dbf::Layout::VisualFoxPro) {
            kind = Kind::DoubleLE;
            fixedLength = 8;
        } else {
            kind = Kind::Memo;
        }
        return true;
    case 'Y':
        kind = Kind::Currency;
        fixedLength = 8;
        return true;
    case 'T':
        kind = Kind::DateTime;
        fixedLength = 8;
        return true;
    case 'M':
    case 'G':
    case 'P':
        kind = Kind::Memo;
        return true;
    // The hidden null-flags field gets a kind of its own so that addField can skip it as a column
    // while still counting its bytes.
    case '0':
        kind = Kind::NullFlags;
        return true;
    default:
        return false;
    }
}

// Adds the field at `offset` of the record and moves `offset` past it. The hidden null-flags
// field takes its room but is no column.
void addField(TableHeader& h, const std::string& name, char type, std::size_t length, int decimals,
              Kind kind, std::size_t& offset) {
    Column c;
    c.info.name = name;
    c.info.type = type;
    c.info.length = static_cast<int>(length);
    c.info.decimals = decimals;
    c.info.offset = static_cast<int>(offset);
    c.kind = kind;
    // The offset advances even for null flags, so the fields after it keep their stored positions:
    // a 10-byte 'C', a 2-byte '0' and an 'N' sit at 0, 10 and 12.
    offset += length;
    if (kind != Kind::NullFlags)
        h.columns.push_back(c);
}

// What follows from the fields: their list and whether Pelmira may write the table.
void finish(TableHeader& h) {
    // Each name is compared with all earlier ones, ignoring ASCII case; any such pair clears
    // caseUniqueNames, which turns off columnNamed's cached fast path.
    for (std::size_t i = 0; i < h.columns.size(); ++i) {
        h.infos.push_back(h.columns[i].info);
        for (std::size_t j = 0; j < i; ++j)
            if (text::equalsIgnoreCase(h.columns[j].info.name, h.columns[i].info.name,
                                       text::CaseRule::Ascii))
                h.caseUniqueNames = false;
    }
    // Only the first reason that applies is kept, checked in this order: layout, then a code page
    // to convert from, then DateTime fields.
    if (h.layout != dbf::Layout::Level7)
        h.readOnlyReason = "Pelmira solo escribe tablas dBase de nivel 7";
    else if (h.codePage != nullptr)
        h.readOnlyReason = "Pelmira solo escribe tablas en la página de códigos Windows-1252";
    else if (std::any_of(h.columns.begin(), h.columns.end(),
                         [](const Column& c) { return c.kind == Kind::DateTime; }))
        h.readOnlyReason = "tiene campos de un tipo que Pelmira no escribe";
}

} // namespace

std::size_t TableHeader::columnNamed(std::string_view name) const {
    const std::uint64_t where = reinterpret_cast<std::uintptr_t>(name.data());
    // The product's top 6 bits pick one of the 64 slots, so two names at different addresses may
    // share a slot and overwrite each other's entry.
    Remembered& r = remembered_[(where * 0x9E3779B97F4A7C15ull) >> 58]; // 64 places
    // Remembered by where the name lies, so the name found there now must be the column's own.
    if (r.where == name.data() && r.column < columns.size() && caseUniqueNames &&
        text::sameBytes(columns[r.column].info.name, name)) {
        // The cache is used only when the bytes at that address still equal the column's name
        // exactly and no two names differ only in case; otherwise an exact match could be a later
        // column while columnSought returns the first. The assert checks that they agree.
        assert(columnSought(name) == r.column);
        return r.column;
    }
    const std::size_t column = columnSought(name);
    // A name the table lacks is never cached, so each such miss searches all the columns again.
    if (column < columns.size())
        r = {name.data(), column};
    return column;
}

// Returns columns.size() for an unknown name; callers compare against that value.
std::size_t TableHeader::columnSought(std::string_view name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (text::equalsIgnoreCase(columns[i].info.name, name, text::CaseRule::Ascii))
            return i;
    return columns.size();
}

namespace {

// What to do about a table that cannot be read, for the tables whose maker is known: Horvex
// writes SOLUC anew when it computes the timetable, the export rebuilds the other work tables.
// Empty for any other table.
std::string remedyFor(const std::string& fileText) {
    // Takes the part after the last slash or backslash, so both path styles work, and uppercases
    // only ASCII letters before comparing.
    const std::size_t slash = fileText.find_last_of("/\\");
    std::string name = fileText.substr(slash == std::string::npos ? 0 : slash + 1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (name == "SOLUC.DBF")
        return ". Vuelva a calcular el horario en Horvex, que la escribe de nuevo";
    static constexpr std::string_view kWorkTables[] = {"ASIGNOMT.DBF",  "PROFT.DBF",   "AULAT.DBF",
                                                       "CURSOST.DBF",   "GRUPOST.DBF", "ASIGT.DBF",
                                                       "DIASHORAST.DBF"};
    // The work tables rebuilt by the export get the re-export remedy; SOLUC has its own remedy
    // above.
    if (std::find(std::begin(kWorkTables), std::end(kWorkTables), name) != std::end(kWorkTables))
        return ". Vuelva a exportar desde ITACA, que la rehace";
    // Any other table gets no remedy, so its message ends with the reason.
    return "";
}

} // namespace

void damagedTable(const std::string& fileText, const std::string& why) {
    // Both helpers always throw; "dañada" reports a file whose contents contradict themselves, "no
    // se puede leer" a valid format or type this code does not handle.
    throw Error("La tabla " + fileText + " está dañada: " + why + remedyFor(fileText));
}

void unreadableTable(const std::string& fileText, const std::string& why) {
    throw Error("No se puede leer la tabla " + fileText + ": " + why + remedyFor(fileText));
}

TableHeader parseHeader(std::span<const unsigned char> bytes, const std::string& fileText) {
    const auto damaged = [&](const std::string& why) { damagedTable(fileText, why); };
    const auto unreadable = [&](const std::string& why) { unreadableTable(fileText, why); };

    TableHeader h;
    const std::size_t size = bytes.size();
    // Checked first, since the next step reads bytes[0].
    if (size == 0)
        damaged("el archivo está vacío");
    // The first byte alone decides the layout; a '<' gets the hint that the file is text.
    if (!dbf::layoutOf(bytes[0], h.layout))
        unreadable(bytes[0] == '<'
                       ? "no es una tabla dBase, sino un texto (parece un documento XML o una "
                         "página web)"
                       : "no es una tabla dBase de ningún formato conocido (su primer byte es " +
                             hex2(bytes[0]) + ")");

    const bool level7 = h.layout == dbf::Layout::Level7;
    const std::size_t fixed = level7 ? dbf::kLevel7HeaderSize : dbf::kClassicHeaderSize;
    const std::size_t descSize = level7 ? dbf::kLevel7DescriptorSize : dbf::kClassicDescriptorSize;
    // Level-7 names are limited to one byte less than their area, as buildHeader also requires.
    const std::size_t nameSize = level7 ? dbf::kLevel7NameSize - 1 : dbf::kClassicNameSize;
    const std::size_t typeAt = level7 ? dbf::kLevel7TypeOffset : dbf::kClassicTypeOffset;
    const std::size_t lengthAt = level7 ? dbf::kLevel7LengthOffset : dbf::kClassicLengthOffset;
    const std::size_t decimalsAt =
        level7 ? dbf::kLevel7DecimalsOffset : dbf::kClassicDecimalsOffset;

    // The fixed part must be all present before the record count and the header and record lengths
    // are read from it.
    if (size < fixed)
        damaged("la cabecera está incompleta (el archivo tiene " + std::to_string(size) +
                " bytes)");
    const std::uint32_t declaredCount = dbf::readU32(bytes.data() + dbf::kRecordCountOffset);
    const std::size_t headerLength = dbf::readU16(bytes.data() + dbf::kHeaderLengthOffset);
    const std::size_t declaredRecordLength = dbf::readU16(bytes.data() + dbf::kRecordLengthOffset);

    // The header must hold at least the fixed part plus the terminator byte.
    if (headerLength < fixed + 1)
        damaged("la longitud de la cabecera (" + std::to_string(headerLength) +
                " bytes) es menor que el mínimo (" + std::to_string(fixed + 1) + ")");
    if (headerLength > size)
        damaged("el archivo está cortado: acaba a los " + std::to_string(size) +
                " bytes, antes que su cabecera, que dice medir " + std::to_string(headerLength));

    // Field descriptors, up to the terminator, all of them inside the header.
    std::size_t pos = fixed;
    std::size_t offset = 0;
    for (;;) {
        // Every descriptor must lie inside headerLength: the loop checks the next byte, then the
        // whole descriptor, before reading it.
        if (pos >= headerLength)
            damaged("los descriptores de campo no terminan dentro de la cabecera");
        if (bytes[pos] == dbf::kTerminator)
            break;
        if (pos + descSize > headerLength)
            damaged("el descriptor de campo " + std::to_string(h.columns.size() + 1) +
                    " pasa del final de la cabecera");
        const unsigned char* d = bytes.data() + pos;
        std::size_t nameLength = 0;
        // The name ends at its first NUL or at nameSize bytes, and trailing blanks and NULs are
        // then dropped.
        while (nameLength < nameSize && d[nameLength] != 0)
            ++nameLength;
        const std::string fieldName(
            text::trimEnd(std::string_view(reinterpret_cast<const char*>(d), nameLength),
                          text::TrimRule::BlanksAndNuls));
        const char type = static_cast<char>(d[typeAt]);
        std::size_t length = d[lengthAt];
        int decimals = d[decimalsAt];
        // Messages name the field in UTF-8, or by its 1-based position when it has no name.
        const std::string shown = fieldName.empty()
                                      ? "número " + std::to_string(h.columns.size() + 1)
                                      : text::toUtf8(fieldName);
        if (fieldName.empty())
            damaged("el campo " + shown + " no tiene nombre");

        Kind kind = Kind::Text;
        std::size_t fixedLength = 0;
        if (!storageOf(type, h.layout, kind, fixedLength))
            unreadable("el campo " + shown + " es de un tipo desconocido (" +
                       (type >= 0x21 && type < 0x7F ? "'" + std::string(1, type) + "'"
                                                    : hex2(static_cast<unsigned char>(type))) +
                       ")");
        // Example: a text field with decimals 1 and length 0x2C is read as 256 + 44 = 300 bytes
        // long.
        if (kind == Kind::Text && !level7) {
            // FoxPro and Clipper keep the high byte of long text fields in the decimals.
            length |= static_cast<std::size_t>(decimals) << 8;
            decimals = 0;
        }
        // An 'N' or 'F' needs fewer decimals than digits: length 5 with 5 decimals is refused, 5
        // with 4 is accepted. Decimals 0 always pass here, and a zero length is refused just
        // below.
        if (kind == Kind::Ascii && static_cast<std::size_t>(decimals) >= length && decimals != 0)
            damaged("el campo " + shown + " tiene más decimales (" + std::to_string(decimals) +
                    ") que cifras (" + std::to_string(length) + ")");
        // Fixed-size kinds must keep their size, for example 'L' 1 byte and 'D' 8; a 'D' of 6
        // bytes is refused.
        if (fixedLength != 0 && length != fixedLength)
            damaged("el campo " + shown + " de tipo " + std::string(1, type) + " mide " +
                    std::to_string(length) + " bytes en lugar de " + std::to_string(fixedLength));
        if (length == 0)
            damaged("el campo " + shown + " mide 0 bytes");
        // The offsets count from after the status byte, so the record is offset + 1 bytes long.
        addField(h, fieldName, type, length, decimals, kind, offset);
        pos += descSize;
    }
    // Visual FoxPro keeps 263 bytes after the terminator, but some writers leave them out and
    // say so through the header length: the descriptors and the terminator fit in it and the
    // records start where it says, which is all a reader needs.
    if (h.columns.empty())
        damaged("no tiene campos");
    // Example: fields of 10 and 4 bytes need a declared record length of 15.
    if (declaredRecordLength != offset + 1)
        damaged("la longitud de registro (" + std::to_string(declaredRecordLength) +
                " bytes) no es la suma de las longitudes de los campos más uno (" +
                std::to_string(offset + 1) + ")");
    h.recordLength = declaredRecordLength;

    // The records must fill the file exactly, with or without the end-of-file mark.
    const std::uint64_t expected =
        static_cast<std::uint64_t>(headerLength) +
        static_cast<std::uint64_t>(declaredCount) * static_cast<std::uint64_t>(h.recordLength);
    if (size < expected) {
        // headerLength is at most size, as checked above, so this cannot go below zero: a header
        // of 100, records of 15 and a 160-byte file give room for 4.
        const std::uint64_t room = (size - headerLength) / h.recordLength;
        damaged("la cabecera anuncia " + std::to_string(declaredCount) +
                " registros, pero el archivo solo tiene sitio para " + std::to_string(room));
    }
    // Exactly one extra byte is allowed, and only if it is the end-of-file mark.
    if (size > expected && !(size == expected + 1 && bytes.back() == dbf::kEndOfFile))
        damaged("el archivo tiene " + std::to_string(size - expected) + " bytes de más tras los " +
                std::to_string(declaredCount) + " registros que anuncia la cabecera");

    // The language driver byte must map to a known code page, which codePageOf stores in
    // h.codePage.
    const unsigned ldid = bytes[dbf::kLanguageDriverOffset];
    if (!codec::codePageOf(ldid, h.codePage))
        unreadable("usa una página de códigos que Pelmira no conoce (controlador de idioma " +
                   hex2(ldid) + ")");

    // The whole raw header is kept; saving writes these bytes again with the date and record count
    // patched.
    h.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(headerLength));
    h.recordCount = declaredCount;
    finish(h);
    return h;
}

TableHeader buildHeader(const Schema& schema, const std::string& what) {
    if (schema.empty())
        throw Error(what + ": la tabla no tiene campos");
    TableHeader h;
    h.layout = dbf::Layout::Level7;
    // Example: 2 fields need the fixed part, two descriptors and 1 terminator byte; the length
    // field is 16-bit, hence the limit.
    const std::size_t headerLength =
        dbf::kLevel7HeaderSize + dbf::kLevel7DescriptorSize * schema.size() + 1;
    if (headerLength > 0xFFFF)
        throw Error(what + ": tiene demasiados campos");
    std::vector<unsigned char>& header = h.bytes;
    // Zero-filled, so name padding and the descriptor bytes not set below stay zero.
    header.assign(headerLength, 0);
    header[0] = dbf::kVersionLevel7;
    dbf::writeU16(header.data() + dbf::kHeaderLengthOffset,
                  static_cast<std::uint16_t>(headerLength));
    header[dbf::kLanguageDriverOffset] = dbf::kLanguageDriverAnsi;
    std::memcpy(header.data() + dbf::kLanguageDriverNameOffset, dbf::kLanguageDriverName,
                std::strlen(dbf::kLanguageDriverName));
    std::size_t offset = 0;
    for (std::size_t i = 0; i < schema.size(); ++i) {
        const FieldSpec& f = schema[i];
        const std::string shown = text::toUtf8(f.name);
        // Names must be 1 to kLevel7NameSize - 1 bytes of printable ASCII without spaces, which
        // leaves the last byte of the name area zero.
        if (f.name.empty() || f.name.size() > dbf::kLevel7NameSize - 1 ||
            std::any_of(f.name.begin(), f.name.end(), [](char ch) {
                return static_cast<unsigned char>(ch) <= 0x20 ||
                       static_cast<unsigned char>(ch) >= 0x7F;
            }))
            throw Error(what + ": el nombre de campo '" + shown + "' no es válido");
        // Duplicates are refused ignoring ASCII case, since field lookup ignores case too.
        for (std::size_t j = 0; j < i; ++j)
            if (text::equalsIgnoreCase(schema[j].name, f.name, text::CaseRule::Ascii))
                throw Error(what + ": el campo " + shown + " está repetido");
        char type = 'C';
        switch (f.type) {
        case FieldType::Text:
            // A text width must fit the single length byte of the descriptor and cannot be zero.
            if (f.width < 1 || f.width > 254)
                throw Error(what + ": el campo " + shown + " tiene una anchura no válida (" +
                            std::to_string(f.width) + ")");
            type = 'C';
            break;
        case FieldType::Logical:
            type = 'L';
            break;
        case FieldType::Integer:
            type = 'I';
            break;
        case FieldType::Float:
            type = 'O';
            break;
        }
        Kind kind = Kind::Text;
        std::size_t length = 0;
        // Each type chosen above is known, so the result is not checked; fixed sizes come from
        // storageOf (1 for 'L', 4 for 'I', 8 for 'O') and only text takes its width.
        storageOf(type, h.layout, kind, length);
        if (length == 0)
            length = static_cast<std::size_t>(f.width);
        unsigned char* d = header.data() + dbf::kLevel7HeaderSize + dbf::kLevel7DescriptorSize * i;
        std::memcpy(d, f.name.data(), f.name.size());
        d[dbf::kLevel7TypeOffset] = static_cast<unsigned char>(type);
        // At most 254 for text and 8 otherwise, so one byte holds it.
        d[dbf::kLevel7LengthOffset] = static_cast<unsigned char>(length);
        d[dbf::kLevel7DecimalsOffset] = 0;
        addField(h, f.name, type, length, 0, kind, offset);
    }
    // The record size, status byte included, is checked once all fields are laid out.
    if (offset + 1 > dbf::kMaxRecordLength)
        throw Error(what + ": los registros serían demasiado largos");
    // The terminator takes the last header byte, right after the last descriptor.
    header[headerLength - 1] = dbf::kTerminator;
    dbf::writeU16(header.data() + dbf::kRecordLengthOffset, static_cast<std::uint16_t>(offset + 1));
    h.recordLength = offset + 1;
    finish(h);
    return h;
}

} // namespace pelmira::worktables
