// The table as its users see it: the cursor over the records, reading fields, and editing
// (append, edit, post, delete, pack, locate). Opening, rebuilding and saving are in table_file.cpp.

#include "platform/path_text.h"
#include "text/error.h"
#include "text/text.h"
#include "worktables/table_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace pelmira::worktables {

namespace fs = std::filesystem;
using codec::Column;

// ---- Impl: records and fields ----------------------------------------------------------------

Table::Impl::Impl() : indexes(*this) {}

// The file's path as text, for the messages that name the file, such as write refusals, damaged
// fields and a full table.
std::string Table::Impl::fileText() const {
    return platform::pathText(path);
}

// The table's name in UTF-8, for the messages that name the table rather than its file.
std::string Table::Impl::tableText() const {
    return text::toUtf8(name);
}

// Always throws an Error naming the field and the table, followed by `why`. Callers place it where
// reading or writing must not go on.
void Table::Impl::fieldError(const Column& c, const std::string& why) const {
    throw Error("El campo " + text::toUtf8(c.info.name) + " de la tabla " + tableText() + " " +
                why);
}

void Table::Impl::valueError(const Column& c, const std::string& what) const {
    // The record being read or edited; an appended one gets the number after the last.
    std::uint32_t recNo = 0;
    // With 10 records stored, a record being appended is reported as registro 11. Browsing or
    // editing position 4 reports registro 5. With neither, recNo stays 0 and the record part is
    // left out of the message.
    if (state == State::Append)
        recNo = count + 1;
    else if (current != kNone)
        recNo = static_cast<std::uint32_t>(current + 1);
    std::string where = " (tabla " + tableText() + ", campo " + text::toUtf8(c.info.name);
    if (recNo != 0)
        where += ", registro " + std::to_string(recNo);
    throw Error(what + where + ")");
}

// The bytes that readers see. While editing or appending this is the edit buffer, so reads show
// the values set so far. Otherwise it is the stored record under the cursor, or null when there is
// none, which readers treat as blank.
const char* Table::Impl::view() const {
    if (state != State::Browse)
        return buffer.data();
    if (current == kNone)
        return nullptr;
    return recordAt(static_cast<std::uint32_t>(current));
}

// The 1-based number of the record view() shows. It is 0 for the edit buffer and for no record. It
// is passed down only to name the record in a damaged-field message.
std::uint32_t Table::Impl::recNoOfView() const {
    return (state == State::Browse && current != kNone) ? static_cast<std::uint32_t>(current + 1)
                                                        : 0;
}

// Scans forward from the 0-based `from` to the first record whose status byte does not mark it
// deleted. A `from` at or past count gives kNone at once.
std::int64_t Table::Impl::nextLive(std::int64_t from) const {
    for (std::int64_t i = from; i < static_cast<std::int64_t>(count); ++i)
        if (liveAt(static_cast<std::uint32_t>(i)))
            return i;
    return kNone;
}

// Cached, and rebuilt only when its size differs from recordLength. It starts as all spaces, which
// covers the status byte, then each column writes its own blank at its offset past the status
// byte.
const std::string& Table::Impl::blankRecord() {
    if (blankRec.size() != recordLength) {
        blankRec.assign(recordLength, ' ');
        for (const Column& c : columns)
            codec::writeBlank(c, blankRec.data() + 1 + c.info.offset);
    }
    return blankRec;
}

void Table::Impl::closedError() const {
    throw Error("La tabla " + tableText() + " está cerrada");
}

// open is checked first, so a closed table reports that it is closed. A non-empty readOnlyReason
// becomes the text of the refusal.
void Table::Impl::requireWritable() const {
    requireOpen();
    if (!readOnlyReason.empty())
        throw Error("No se puede modificar la tabla " + fileText() + ": " + readOnlyReason);
}

const Column& Table::Impl::column(std::string_view field) const {
    requireOpen();
    // columnNamed gives a position at or past the end when no column matches, so this comparison
    // is the not-found test.
    if (const std::size_t i = columnNamed(field); i < columns.size())
        return columns[i];
    throw Error("La tabla " + tableText() + " no tiene el campo " + text::toUtf8(field));
}

// Recovers the column's position from its address within the columns vector. column() throws first
// for an unknown name.
std::size_t Table::Impl::columnIndex(std::string_view field) const {
    return static_cast<std::size_t>(&column(field) - columns.data());
}

// The field's stored bytes, unconverted. The +1 skips the status byte, because column offsets
// count from the first field.
std::string_view Table::Impl::raw(const Column& c, const char* rec) const {
    return std::string_view(rec + 1 + c.info.offset, static_cast<std::size_t>(c.info.length));
}

bool Table::Impl::blank(const Column& c, const char* rec) const {
    return rec == nullptr || codec::isBlank(c, raw(c, rec));
}

// A null record and a blank field both give nullopt. Bytes that are neither a number nor blank are
// reported as a damaged table, with the trimmed bytes in the message, and never returned.
std::optional<double> Table::Impl::numeric(const Column& c, const char* rec,
                                           std::uint32_t recNo) const {
    if (rec == nullptr)
        return std::nullopt;
    const codec::Number n = codec::readNumber(c, raw(c, rec));
    switch (n.state) {
    case codec::Number::State::Value:
        return n.value;
    case codec::Number::State::Blank:
        return std::nullopt;
    case codec::Number::State::Invalid:
        break;
    }
    damagedTable(fileText(), "el campo " + text::toUtf8(c.info.name) + " del registro " +
                                 std::to_string(recNo) + " no contiene un número válido ('" +
                                 text::toUtf8(std::string(
                                     text::trim(raw(c, rec), text::TrimRule::BlanksAndNuls))) +
                                 "')");
}

std::string Table::Impl::textOf(const Column& c, const char* rec, std::uint32_t recNo) const {
    if (rec == nullptr)
        return {};
    // When the codec cannot read the field as text, numeric() is called only so that it reports
    // the damaged number. If it does not throw, the result is empty.
    if (auto text = codec::readText(c, raw(c, rec), codePage))
        return std::move(*text);
    (void)numeric(c, rec, recNo); // reports the field that holds no number
    return {};
}

// The KeyReader the lookup indexes read keys through. A text field with no code page is served
// straight from the record's bytes with the padding trimmed, without a copy. Every other case
// decodes into `scratch`, so the view lasts until the next call with that scratch.
std::string_view Table::Impl::part(std::size_t column, const char* rec, std::uint32_t recNo,
                                   std::string& scratch) const {
    const Column& c = columns[column];
    if (c.kind == Kind::Text && codePage == nullptr)
        return codec::trimPadding(raw(c, rec));
    scratch = textOf(c, rec, recNo);
    return scratch;
}

std::string Table::Impl::trimmedText(const Column& c) const {
    return std::string(text::trim(textOf(c, view(), recNoOfView()), text::TrimRule::BlanksAndNuls));
}

// Refuses a non-numeric column before reading anything. A blank numeric field gives nullopt.
std::optional<double> Table::Impl::numberOfView(const Column& c) const {
    if (!codec::isNumeric(c.kind))
        fieldError(c, "no es numérico");
    return numeric(c, view(), recNoOfView());
}

void Table::Impl::notEditingError(const Column& c) const {
    fieldError(c, "no se puede cambiar: el registro no está en edición");
}

void Table::Impl::storeText(const Column& c, std::string_view cp1252) {
    codec::writeText(c, cp1252, slot(c));
}

void Table::Impl::storeNumber(const Column& c, double v) {
    // Each codec failure becomes a message that names the value in its shortest decimal form.
    // Unsupported leaves the switch and reaches the general refusal below.
    switch (codec::writeNumber(c, v, slot(c))) {
    case codec::WriteResult::Done:
        return;
    case codec::WriteResult::NotFinite:
        fieldError(c, "no admite el valor " + codec::shortestDecimal(v));
    case codec::WriteResult::NoRoom:
        fieldError(c, "no tiene sitio para el valor " + codec::shortestDecimal(v));
    case codec::WriteResult::Unsupported:
        break;
    }
    fieldError(c, "no se puede escribir en este formato");
}

// Stores the edit buffer. An append adds it after the last record; an edit copies it over the
// record under the cursor. In both branches the indexes are told before the stored bytes change,
// since they read the old keys from the records. Afterwards the table is dirty and back to
// browsing.
void Table::Impl::post() {
    if (state == State::Browse)
        return;
    if (state == State::Append) {
        // Full when count is at its maximum, or when count+1 records plus bytes.size() plus one
        // byte would pass the 32-bit limit. The sum is computed in 64 bits so it cannot wrap. With
        // recordLength 1000, the records alone reach that limit near 4,294,967 records.
        if (count == std::numeric_limits<std::uint32_t>::max() ||
            (static_cast<std::uint64_t>(count) + 1) * recordLength + bytes.size() + 1 >
                std::numeric_limits<std::uint32_t>::max())
            throw Error("No se puede añadir un registro a la tabla " + fileText() +
                        ": la tabla está llena");
        const std::uint32_t pos = count;
        // Doubling, so that a table grown a record at a time grows only a few times; a large
        // block grows by remapping, not by copying every record.
        if (data.capacity() - data.size() < recordLength)
            data.reserve(std::max(data.size() + recordLength,
                                  std::max(data.capacity() * 2, std::size_t(64) * recordLength)));
        indexes.appended(pos, buffer.data()); // reads the keys before it changes anything
        std::memcpy(data.extend(recordLength), buffer.data(), recordLength);
        ++count;
        // The new record becomes current, so after an append the cursor sits on it.
        current = pos;
    } else {
        // In Edit state the cursor is on a record, because edit() refuses to start without one.
        const std::uint32_t pos = static_cast<std::uint32_t>(current);
        char* rec = recordAt(pos);
        const char* edited = buffer.data();
        // Only the indexes of fields whose bytes changed need to look at the record again.
        indexes.changed(pos, rec, edited, [&](std::size_t column) {
            const Column& c = columns[column];
            return std::memcmp(rec + 1 + c.info.offset, edited + 1 + c.info.offset,
                               static_cast<std::size_t>(c.info.length)) == 0;
        });
        // The record is overwritten only after changed() has read the old keys from `rec`, because
        // the index compares the stored key with the edited one.
        std::memcpy(rec, edited, recordLength);
    }
    dirty = true;
    state = State::Browse;
    // With the buffer cleared and the state back to Browse, view() shows the stored record again.
    buffer.clear();
}

// ---- Table ----------------------------------------------------------------------------------

bool Table::isOpen() const {
    return impl_ && impl_->open;
}

const fs::path& Table::path() const {
    static const fs::path none;
    // Without an Impl, these getters return references to static empty values, so a caller can
    // still hold the reference.
    return impl_ ? impl_->path : none;
}

const std::string& Table::name() const {
    static const std::string none;
    return impl_ ? impl_->name : none;
}

const std::vector<FieldInfo>& Table::fields() const {
    static const std::vector<FieldInfo> none;
    return impl_ ? impl_->infos : none;
}

bool Table::hasField(std::string_view field) const {
    // Unlike column(), this never throws: no Impl or an unknown name gives false.
    return impl_ && impl_->columnNamed(field) < impl_->columns.size();
}

std::uint32_t Table::recordCount() const {
    return impl_ ? impl_->count : 0;
}

bool Table::first() {
    Impl& t = *impl_;
    t.requireOpen();
    // A pending edit or append is posted before moving, so moving never drops it. The cursor then
    // lands on the first live record; the result is false when there is none.
    t.postIfEditing();
    t.current = t.nextLive(0);
    return t.current != Impl::kNone;
}

bool Table::next() {
    Impl& t = *impl_;
    t.requireOpen();
    t.postIfEditing();
    // At the end, with no current record, next() stays there and returns false rather than
    // starting over from the first record.
    if (t.current == Impl::kNone)
        return false;
    t.current = t.nextLive(t.current + 1);
    return t.current != Impl::kNone;
}

bool Table::eof() const {
    // While editing or appending the table is not at its end even without a current record, since
    // reads see the buffer.
    return !impl_ || !impl_->open ||
           (impl_->state == Impl::State::Browse && impl_->current == Impl::kNone);
}

std::uint32_t Table::recNo() const {
    if (!impl_ || impl_->current == Impl::kNone)
        return 0;
    // During an append this still reports the record the cursor was on, not the one being added.
    return static_cast<std::uint32_t>(impl_->current + 1);
}

void Table::go(std::uint32_t recNo) {
    Impl& t = *impl_;
    t.requireOpen();
    // The pending edit is posted before the range check. Deleted records are accepted; only
    // 1..count is enforced, so 0 or count+1 throws.
    t.postIfEditing();
    if (recNo < 1 || recNo > t.count)
        throw Error("La tabla " + t.tableText() + " no tiene el registro " + std::to_string(recNo));
    t.current = recNo - 1;
}

bool Table::isDeleted() const {
    const Impl& t = *impl_;
    // While editing, the buffer's status byte answers, so an edited copy of a deleted record reads
    // as deleted.
    if (t.state != Impl::State::Browse)
        return t.buffer[0] == dbf::kDeleted;
    return t.open && t.current != Impl::kNone && !t.liveAt(static_cast<std::uint32_t>(t.current));
}

void Table::append() {
    Impl& t = *impl_;
    t.requireWritable();
    t.postIfEditing();
    // Starts from a fresh blank record. The cursor keeps its place until post() moves it onto the
    // new record.
    t.buffer = t.blankRecord();
    t.state = Impl::State::Append;
}

void Table::edit() {
    Impl& t = *impl_;
    t.requireWritable();
    // A second edit() keeps the buffer and its changes. Coming from Append, the appended record is
    // posted first, and post() makes it current, so that record is the one copied.
    if (t.state == Impl::State::Edit)
        return;
    t.postIfEditing();
    if (t.current == Impl::kNone)
        throw Error("No se puede editar la tabla " + t.tableText() + ": no hay registro actual");
    const char* rec = t.recordAt(static_cast<std::uint32_t>(t.current));
    t.buffer.assign(rec, t.recordLength);
    t.state = Impl::State::Edit;
}

void Table::post() {
    Impl& t = *impl_;
    t.requireOpen();
    t.post();
}

void Table::cancel() {
    // Drops the buffer without touching the records or the indexes. The cursor stays where it was.
    Impl& t = *impl_;
    t.state = Impl::State::Browse;
    t.buffer.clear();
}

void Table::deleteRecord() {
    Impl& t = *impl_;
    t.requireWritable();
    // Deleting during an append only discards the buffer. During an edit, the changes are dropped
    // rather than posted before the stored record is marked.
    if (t.state == Impl::State::Append) {
        cancel(); // the record was never stored
        return;
    }
    cancel();
    if (t.current == Impl::kNone)
        throw Error("No se puede borrar en la tabla " + t.tableText() + ": no hay registro actual");
    const std::uint32_t pos = static_cast<std::uint32_t>(t.current);
    char* rec = t.recordAt(pos);
    // An already deleted record is left alone, so the indexes hear of each deletion only once.
    if (rec[0] == dbf::kDeleted)
        return;
    // The index reads the keys while the record is still live, before its status byte changes.
    t.indexes.deleted(pos, rec);
    rec[0] = dbf::kDeleted;
    t.dirty = true;
}

void Table::pack() {
    Impl& t = *impl_;
    t.requireWritable();
    t.postIfEditing();
    std::size_t kept = 0;
    // A single pass slides each live record down over the deleted ones and keeps their order. For
    // example, A, *B, C, *D, E become A, C, E, with count 3.
    for (std::uint32_t i = 0; i < t.count; ++i) {
        if (!t.liveAt(i))
            continue;
        if (kept != i)
            std::memmove(t.recordAt(static_cast<std::uint32_t>(kept)), t.recordAt(i),
                         t.recordLength);
        ++kept;
    }
    if (kept != t.count) {
        t.count = static_cast<std::uint32_t>(kept);
        // The block keeps the bytes before the records plus the kept records.
        t.data.shrink(t.base + kept * t.recordLength);
        t.indexes.clear(); // positions have moved; rebuilt on the next lookup
        t.dirty = true;
    }
    // The old position may no longer name the same record, so the cursor goes back to the first
    // one.
    t.current = t.nextLive(0);
    if (t.dirty && !t.heldOpen()) // a held table is written when the run is done
        t.save("No se puede compactar la tabla " + t.fileText());
}

std::size_t Table::columnOf(std::string_view name) const {
    return impl_->columnIndex(name);
}

namespace {

[[noreturn]] void foreignField(const std::string& tableText) {
    throw Error("El campo pedido no es de la tabla " + tableText);
}

} // namespace

// Private, used only here: inline, as it is on the path of every field read or written.
inline std::size_t Table::columnOf(Field field) const {
    const Impl& t = *impl_;
    t.requireOpen();
    // A Field carries the Impl it came from. One from another table, or with a column out of
    // range, is refused without any lookup by name.
    if (field.table_ != &t || field.column_ >= t.columns.size())
        foreignField(t.tableText());
    return field.column_;
}

Table::Field Table::field(std::string_view name) const {
    // The name is resolved once, so repeated reads through the Field skip the name lookup.
    return Field(impl_.get(), columnOf(name));
}

std::string Table::text(std::string_view field) const {
    return textAt(columnOf(field));
}

std::string Table::text(Field field) const {
    return textAt(columnOf(field));
}

std::string Table::textAt(std::size_t column) const {
    // Returns an owned string. The scratch overloads below avoid the copy when the field's bytes
    // can be used as they are.
    const Impl& t = *impl_;
    return t.textOf(t.columns[column], t.view(), t.recNoOfView());
}

std::string_view Table::text(std::string_view field, std::string& scratch) const {
    return textAt(columnOf(field), scratch);
}

std::string_view Table::text(Field field, std::string& scratch) const {
    return textAt(columnOf(field), scratch);
}

std::string_view Table::textAt(std::size_t column, std::string& scratch) const {
    const Impl& t = *impl_;
    const char* rec = t.view();
    // With nothing to view, the result is empty. Otherwise part() chooses between a view of the
    // record's bytes and the scratch, so the result lasts no longer than the record or the scratch
    // it points into.
    if (rec == nullptr)
        return {};
    return t.part(column, rec, t.recNoOfView(), scratch);
}

std::int32_t Table::integer(std::string_view field) const {
    return integerAt(columnOf(field));
}

std::int32_t Table::integer(Field field) const {
    return integerAt(columnOf(field));
}

std::int32_t Table::integerAt(std::size_t column) const {
    const Impl& t = *impl_;
    const Column& c = t.columns[column];
    // A text column is trimmed and parsed as an integer, with blank reading 0, and a parse error
    // is reported against the field and record. A numeric column is rounded to nearest with halves
    // away from zero and then range-checked. So 2.5 gives 3, -2.5 gives -3, and 2147483647.6
    // rounds to 2147483648 and is refused.
    if (c.kind == codec::Kind::Text) {
        const std::string v = t.trimmedText(c);
        if (v.empty())
            return 0;
        try {
            return text::strToInt(v);
        } catch (const Error& e) {
            t.valueError(c, e.what());
        }
    }
    const auto v = t.numberOfView(c);
    if (!v)
        return 0;
    const double r = std::round(*v);
    // Written as a negated range so that a NaN also fails it.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        t.fieldError(c, "tiene un valor (" + codec::shortestDecimal(*v) +
                            ") que no cabe en un entero");
    return static_cast<std::int32_t>(r);
}

double Table::number(std::string_view field) const {
    return numberAt(columnOf(field));
}

double Table::number(Field field) const {
    return numberAt(columnOf(field));
}

double Table::numberAt(std::size_t column) const {
    const Impl& t = *impl_;
    const Column& c = t.columns[column];
    // Blank reads as 0 in both text and numeric columns, so this cannot tell blank from zero;
    // isBlank() can.
    if (c.kind == codec::Kind::Text) {
        const std::string v = t.trimmedText(c);
        if (v.empty())
            return 0;
        if (auto d = codec::parseDecimal(v))
            return *d;
        t.valueError(c, "'" + text::toUtf8(v) + "' no es un valor numérico válido");
    }
    return t.numberOfView(c).value_or(0.0);
}

bool Table::logical(std::string_view field) const {
    const Impl& t = *impl_;
    const Column& c = t.column(field);
    const char* rec = t.view();
    if (rec == nullptr)
        return false;
    // A logical column reads true only when logicalOf gives 1. Any other byte, including a blank,
    // reads false without error.
    if (c.kind == codec::Kind::Logical)
        return codec::logicalOf(t.raw(c, rec)[0]) == 1;
    // A text column is judged by its first character after trimming. Blank reads false, and a
    // character that logicalOf rejects is an error.
    if (c.kind == codec::Kind::Text) {
        const std::string v = t.trimmedText(c);
        if (v.empty())
            return false;
        const int b = codec::logicalOf(v[0]);
        if (b < 0)
            t.valueError(c, "'" + text::toUtf8(v) + "' no es un valor lógico válido");
        return b == 1;
    }
    t.fieldError(c, "no es lógico");
}

bool Table::isBlank(std::string_view field) const {
    const Impl& t = *impl_;
    const Column& c = t.column(field);
    // Works for any column kind. With no record to view, the field counts as blank.
    return t.blank(c, t.view());
}

void Table::setText(std::string_view field, std::string_view cp1252) {
    setTextAt(columnOf(field), cp1252);
}

void Table::setText(Field field, std::string_view cp1252) {
    setTextAt(columnOf(field), cp1252);
}

void Table::setTextAt(std::size_t column, std::string_view cp1252) {
    Impl& t = *impl_;
    const Column& c = t.columns[column];
    t.requireEditing(c);
    char* p = t.slot(c);
    const std::size_t width = static_cast<std::size_t>(c.info.length);
    switch (c.kind) {
    case codec::Kind::Text:
        t.storeText(c, cp1252);
        return;
    // Blank text stores a space. Otherwise the first character decides between T and F, and any
    // other character is an error.
    case codec::Kind::Logical: {
        const std::string_view v = text::trim(cp1252, text::TrimRule::BlanksAndNuls);
        const int b = v.empty() ? -1 : codec::logicalOf(v[0]);
        if (!v.empty() && b < 0)
            t.valueError(c, "'" + text::toUtf8(v) + "' no es un valor lógico válido");
        *p = b < 0 ? ' ' : (b ? 'T' : 'F');
        return;
    }
    case codec::Kind::Date: {
        const std::string_view v = text::trim(cp1252, text::TrimRule::BlanksAndNuls);
        // Only blank or exactly 8 digits is accepted. The digits are not checked further, so
        // 99999999 passes.
        if (!v.empty() &&
            (v.size() != 8 || v.find_first_not_of("0123456789") != std::string_view::npos))
            t.valueError(c, "'" + text::toUtf8(v) + "' no es una fecha AAAAMMDD válida");
        // `v` may be a view of this very field (text() of the record being edited).
        std::memmove(p, v.data(), v.size());
        // The rest of the field is filled with spaces, so a blank value leaves the whole field
        // blank.
        std::memset(p + v.size(), ' ', width - v.size());
        return;
    }
    case codec::Kind::Ascii:
    case codec::Kind::Int7:
    case codec::Kind::Double7: {
        const std::string_view v = text::trim(cp1252, text::TrimRule::BlanksAndNuls);
        if (v.empty()) {
            // Blank empties the field: spaces for Ascii, zero bytes for the two binary kinds.
            std::memset(p, c.kind == codec::Kind::Ascii ? ' ' : 0, width);
            return;
        }
        const auto d = codec::parseDecimal(v);
        if (!d)
            t.valueError(c, "'" + text::toUtf8(v) + "' no es un valor numérico válido");
        // Range and width are left to storeNumber, which reports a value that does not fit.
        t.storeNumber(c, *d);
        return;
    }
    default:
        t.fieldError(c, "no se puede escribir");
    }
}

void Table::setInteger(std::string_view field, std::int32_t value) {
    Impl& t = *impl_;
    const Column& c = t.column(field);
    t.requireEditing(c);
    // A text column receives the value's decimal digits. For Int7, the lowest int32 value is
    // refused before anything is written.
    if (c.kind == codec::Kind::Text) {
        t.storeText(c, std::to_string(value));
        return;
    }
    if (c.kind == codec::Kind::Int7 && value == std::numeric_limits<std::int32_t>::min())
        t.fieldError(c, "no admite el valor " + std::to_string(value));
    t.storeNumber(c, static_cast<double>(value));
}

void Table::setNumber(std::string_view field, double value) {
    setNumberAt(columnOf(field), value);
}

void Table::setNumber(Field field, double value) {
    setNumberAt(columnOf(field), value);
}

void Table::setNumberAt(std::size_t column, double value) {
    Impl& t = *impl_;
    const Column& c = t.columns[column];
    t.requireEditing(c);
    // A text column receives the value in its shortest decimal form; the other kinds go through
    // the numeric codec.
    if (c.kind == codec::Kind::Text) {
        t.storeText(c, codec::shortestDecimal(value));
        return;
    }
    t.storeNumber(c, value);
}

void Table::setLogical(std::string_view field, bool value) {
    Impl& t = *impl_;
    const Column& c = t.column(field);
    t.requireEditing(c);
    // A logical column takes T or F directly, and a text column takes the same letter as text. Any
    // other kind is refused.
    if (c.kind == codec::Kind::Logical) {
        *t.slot(c) = value ? 'T' : 'F';
        return;
    }
    if (c.kind == codec::Kind::Text) {
        t.storeText(c, value ? "T" : "F");
        return;
    }
    t.fieldError(c, "no es lógico");
}

bool Table::locateBy(const Criterion* criteria, std::size_t n) {
    return locateColumns(criteria, n);
}

bool Table::locate(std::initializer_list<FieldCriterion> criteria) {
    return locateColumns(criteria.begin(), criteria.size());
}

template <class C> bool Table::locateColumns(const C* criteria, std::size_t n) {
    Impl& t = *impl_;
    // Puts the criteria in column order by insertion sort and merges repeats. The same field with
    // the same value counts once; with a different value, the search fails. For example, criteria
    // col 5 = 'x', col 2 = 'y', col 5 = 'x' give cols 2, 5 and values 'y', 'x'.
    t.requireOpen();
    // The fields in column order, each once; a few of them, so sorted in place.
    constexpr std::size_t kInline = 8;
    std::size_t inlineCols[kInline];
    std::string_view inlineValues[kInline];
    std::vector<std::size_t> heapCols;
    std::vector<std::string_view> heapValues;
    std::size_t* cols = inlineCols;
    std::string_view* values = inlineValues;
    if (n > kInline) {
        heapCols.resize(n);
        heapValues.resize(n);
        cols = heapCols.data();
        values = heapValues.data();
    }
    std::size_t k = 0;
    bool contradictory = false; // one field asked for two values: nothing matches
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t ci = columnOf(criteria[i].first); // every field must be the table's
        const std::string_view value = criteria[i].second;
        std::size_t j = k;
        // Finds the insertion point by stepping left past larger columns, then shifts those one
        // place right.
        while (j > 0 && cols[j - 1] > ci)
            --j;
        if (j > 0 && cols[j - 1] == ci) {
            contradictory = contradictory || values[j - 1] != value;
            continue;
        }
        for (std::size_t m = k; m > j; --m) {
            cols[m] = cols[m - 1];
            values[m] = values[m - 1];
        }
        cols[j] = ci;
        values[j] = value;
        ++k;
    }
    // The pending edit is posted only after every field has passed columnOf, so a foreign field
    // throws with the edit still pending. Posting before the lookup keeps the indexes in step with
    // the records.
    t.postIfEditing();
    if (contradictory)
        return false;
    // With no criteria, every live record matches, so the first one is chosen.
    if (k == 0) {
        const std::int64_t found = t.nextLive(0);
        if (found == Impl::kNone)
            return false;
        t.current = found;
        return true;
    }
    // The records start `base` bytes into the data block, and count limits the positions the index
    // may return.
    const LookupIndexes::Records records{reinterpret_cast<const char*>(t.data.data() + t.base),
                                         t.recordLength, t.count};
    const std::optional<std::uint32_t> found = t.indexes.first(cols, values, k, records);
    // When nothing matches, the cursor stays where it was.
    if (!found)
        return false;
    t.current = *found;
    return true;
}

bool Table::locate(const std::vector<std::pair<std::string, std::string>>& criteria) {
    // The views point into `criteria`, which outlives this call.
    std::vector<Criterion> views(criteria.begin(), criteria.end());
    return locateBy(views.data(), views.size());
}

bool Table::locate(std::initializer_list<Criterion> criteria) {
    return locateBy(criteria.begin(), criteria.size());
}

} // namespace pelmira::worktables
