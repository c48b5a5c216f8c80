#pragma once

// The in-memory indexes behind Table::locate. For a sorted set of columns an index finds the live
// records whose fields read as given values (their text forms), the first in stored order first.
// Nothing is copied out of the records: an index holds, for the hash of each key, a chain of the
// positions that hold that key, in stored order, threaded through two arrays of positions; keys
// are read from the records themselves whenever they must be compared. An index is built on its
// first lookup and kept current as records are added, changed and deleted.
//
// A slot is found by the hash of a key alone, and two keys may share a hash: a chain holds every
// position whose key has that hash, whatever the key. So every reader of a chain compares the
// key itself (first() reads each position's fields against the values, changedIndex() compares
// the old key with the new) and never takes a slot's hash for the key. A debug build checks
// first() against a plain scan of the records; a test narrows the hashes (the `hashBits`
// argument) so that keys collide on purpose.

#include "worktables/dbf_format.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmira::worktables {

// The text form of a column of a record, as the table reads it. `scratch` holds it when it is
// not a run of the record's own bytes; the view is valid until the next call with that scratch.
class KeyReader {
public:
    virtual std::string_view part(std::size_t column, const char* record, std::uint32_t recNo,
                                  std::string& scratch) const = 0;

protected:
    ~KeyReader() = default;
};

class LookupIndexes {
public:
    using Columns = std::vector<std::size_t>;
    // The record at a 0-based position; its first byte is the status byte.
    struct Records {
        const char* base;
        std::size_t length;
        std::uint32_t count;
        const char* at(std::uint32_t position) const {
            return base + std::size_t(position) * length;
        }
    };

    // `hashBits` keeps that many low bits of each key's hash (64: all of them); fewer make keys
    // share hashes, which only a test wants.
    explicit LookupIndexes(const KeyReader& reader, unsigned hashBits = 64)
        : reader_(reader),
          hashMask_(hashBits >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << hashBits) - 1) {}

    // The record appended at `position` (after every other) holds `record`.
    void appended(std::uint32_t position, const char* record);
    // The record at `position` changes from `before` to `after` (either may be deleted). Reads
    // every key first and changes nothing when reading one fails. `rawEqual(column)` tells
    // whether that field's bytes are the same in both, which spares reading its text.
    template <class RawEqual>
    void changed(std::uint32_t position, const char* before, const char* after,
                 RawEqual&& rawEqual);
    // The record at `position`, live, is being deleted.
    void deleted(std::uint32_t position, const char* record);

    // Drops every index (the positions have moved).
    void clear() { indexes_.clear(); }

    // The first live position whose columns `columns` (sorted, without repeats) hold `values`;
    // nullopt when none does. Plain equivalent: firstByScan(). Precondition: the records are
    // those the indexes were told of (every change went through appended, changed, deleted).
    std::optional<std::uint32_t> first(const std::size_t* columns, const std::string_view* values,
                                       std::size_t n, const Records& records);

    // The same answer by reading every record, for the checks of a debug build and for tests.
    std::optional<std::uint32_t> firstByScan(const std::size_t* columns,
                                             const std::string_view* values, std::size_t n,
                                             const Records& records) const;

private:
    static constexpr std::uint32_t kNil = 0xFFFFFFFF;    // no position
    static constexpr std::uint32_t kUnused = 0xFFFFFFFE; // a slot no chain ever took

    // The chain of the positions whose keys hash to `hash`. Keyed by the hash alone: the keys of
    // a chain may differ (two keys can share a hash), so whoever walks it compares the keys.
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t head = kUnused; // first position of the chain; kNil: it has become empty
        std::uint32_t tail = kNil;
        bool used() const { return head != kUnused; }
    };

    struct Index {
        Columns columns;
        std::vector<Slot> slots; // open addressing, a power of two in size, at most half used
        std::size_t used = 0;
        std::vector<std::uint32_t> next; // by position: the next and previous of its chain
        std::vector<std::uint32_t> prev;
    };

    std::uint64_t hashOf(const Index& index, const char* record, std::uint32_t recNo) const;
    bool sameKey(const Index& index, const char* a, const char* b, std::uint32_t recNo) const;
    static Slot& slotFor(Index& index, std::uint64_t hash);  // made when missing
    static Slot* findSlot(Index& index, std::uint64_t hash); // null when missing
    static void grow(Index& index);
    static void link(Index& index, std::uint64_t hash, std::uint32_t position);
    static void unlink(Index& index, std::uint64_t hash, std::uint32_t position);
    void build(Index& index, const Records& records) const;
    void changedIndex(Index& index, std::uint32_t position, const char* before, bool wasLive,
                      const char* after, bool live, std::uint64_t oldHash, std::uint64_t newHash);

    // A few values without allocation, more on the heap: one per index of a table.
    template <class T> class PerIndex {
    public:
        explicit PerIndex(std::size_t n) : p_(inline_) {
            if (n > std::size(inline_)) {
                heap_.resize(n);
                p_ = heap_.data();
            }
        }
        T& operator[](std::size_t i) { return p_[i]; }

    private:
        T inline_[8];
        std::vector<T> heap_;
        T* p_;
    };

    const KeyReader& reader_;
    std::uint64_t hashMask_;
    std::vector<Index> indexes_;
    mutable std::string scratchA_, scratchB_;
};

template <class RawEqual>
void LookupIndexes::changed(std::uint32_t position, const char* before, const char* after,
                            RawEqual&& rawEqual) {
    const bool wasLive = before[0] != dbf::kDeleted;
    const bool live = after[0] != dbf::kDeleted;
    if ((!wasLive && !live) || indexes_.empty())
        return;
    // Which indexes the change touches, and their hashes, all read before anything changes.
    struct Touched {
        bool touched = false;
        std::uint64_t oldHash = 0, newHash = 0;
    };
    PerIndex<Touched> touched(indexes_.size());
    for (std::size_t k = 0; k < indexes_.size(); ++k) {
        const Index& index = indexes_[k];
        bool same = wasLive == live;
        for (std::size_t i = 0; same && i < index.columns.size(); ++i)
            same = rawEqual(index.columns[i]);
        if (same)
            continue;
        touched[k] = {true, wasLive ? hashOf(index, before, position + 1) : 0,
                      live ? hashOf(index, after, position + 1) : 0};
    }
    for (std::size_t k = 0; k < indexes_.size(); ++k)
        if (touched[k].touched)
            changedIndex(indexes_[k], position, before, wasLive, after, live, touched[k].oldHash,
                         touched[k].newHash);
}

} // namespace pelmira::worktables
