#include "worktables/lookup_index.h"

#include "text/words.h"
#include "worktables/dbf_format.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

namespace pelmira::worktables {

namespace {

// The hash of one text of a key: short codes, eight bytes at a time, the bytes after the last
// whole word read as one more word that overlaps it (or, for a text shorter than a word, as two
// halves that overlap).
std::uint64_t hashText(std::string_view text) {
    const char* p = text.data();
    const std::size_t size = text.size();
    std::size_t n = size;
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xC2B2AE3D27D4EB4Full);
    std::uint64_t rest = 0;
    if (n >= 8) {
        while (n > 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
            p += 8;
            n -= 8;
        }
        std::memcpy(&rest, text.data() + size - 8, 8);
    } else if (n >= 4) {
        std::uint32_t low, high;
        text::words::loadEnds(p, n, low, high);
        rest = low | (std::uint64_t(high) << 32);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            rest |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    h = (h ^ rest) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

// One more text of a key into its hash; each text counts on its own, so that ("ab", "c") and
// ("a", "bc") hash apart.
std::uint64_t mix(std::uint64_t h, std::string_view text) {
    return (h ^ hashText(text)) * 0x9E3779B97F4A7C15ull + (h >> 31);
}

// The most records a debug build scans to check a lookup.
[[maybe_unused]] constexpr std::uint32_t kMostScanned = 2048;

std::size_t slotIndex(std::uint64_t hash, std::size_t size) {
    // Fibonacci hashing spreads the hash over the table's size (a power of two).
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32) & (size - 1);
}

} // namespace

std::uint64_t LookupIndexes::hashOf(const Index& index, const char* record,
                                    std::uint32_t recNo) const {
    std::uint64_t h = 0;
    for (const std::size_t column : index.columns)
        h = mix(h, reader_.part(column, record, recNo, scratchA_));
    return h & hashMask_;
}

bool LookupIndexes::sameKey(const Index& index, const char* a, const char* b,
                            std::uint32_t recNo) const {
    for (const std::size_t column : index.columns)
        if (reader_.part(column, a, recNo, scratchA_) != reader_.part(column, b, recNo, scratchB_))
            return false;
    return true;
}

LookupIndexes::Slot* LookupIndexes::findSlot(Index& index, std::uint64_t hash) {
    if (index.slots.empty())
        return nullptr;
    const std::size_t mask = index.slots.size() - 1;
    for (std::size_t i = slotIndex(hash, index.slots.size());; i = (i + 1) & mask) {
        Slot& s = index.slots[i];
        if (!s.used())
            return nullptr;
        if (s.hash == hash)
            return &s;
    }
}

void LookupIndexes::grow(Index& index) {
    // Chains that have become empty are dropped on the way: nothing refers to a slot but its
    // hash.
    std::size_t live = 0;
    for (const Slot& s : index.slots)
        live += s.used() && s.head != kNil ? 1 : 0;
    std::size_t size = 16;
    while (size < 2 * (live + 1) + live / 2)
        size *= 2;
    std::vector<Slot> old = std::move(index.slots);
    index.slots.assign(size, Slot{});
    index.used = 0;
    const std::size_t mask = size - 1;
    for (const Slot& s : old) {
        if (!s.used() || s.head == kNil)
            continue;
        std::size_t i = slotIndex(s.hash, size);
        while (index.slots[i].used())
            i = (i + 1) & mask;
        index.slots[i] = s;
        ++index.used;
    }
}

LookupIndexes::Slot& LookupIndexes::slotFor(Index& index, std::uint64_t hash) {
    if (Slot* s = findSlot(index, hash))
        return *s;
    if (2 * (index.used + 1) > index.slots.size())
        grow(index);
    const std::size_t mask = index.slots.size() - 1;
    std::size_t i = slotIndex(hash, index.slots.size());
    while (index.slots[i].used())
        i = (i + 1) & mask;
    Slot& s = index.slots[i];
    s.hash = hash;
    s.head = s.tail = kNil;
    ++index.used;
    return s;
}

void LookupIndexes::link(Index& index, std::uint64_t hash, std::uint32_t position) {
    if (index.next.size() <= position) {
        const std::size_t size = std::max<std::size_t>(position + 1, index.next.size() * 3 / 2);
        index.next.resize(size, kNil);
        index.prev.resize(size, kNil);
    }
    Slot& s = slotFor(index, hash);
    std::uint32_t& next = index.next[position];
    std::uint32_t& prev = index.prev[position];
    if (s.head == kNil) {
        s.head = s.tail = position;
        next = prev = kNil;
    } else if (position > s.tail) {
        index.next[s.tail] = position;
        prev = s.tail;
        next = kNil;
        s.tail = position;
    } else if (position < s.head) {
        index.prev[s.head] = position;
        next = s.head;
        prev = kNil;
        s.head = position;
    } else {
        // Between the two ends: after the last position before it (kNil is above every
        // position, and the tail is above this one, so the walk stops in the chain).
        std::uint32_t p = s.head;
        while (index.next[p] < position)
            p = index.next[p];
        next = index.next[p];
        prev = p;
        index.prev[next] = position;
        index.next[p] = position;
    }
}

void LookupIndexes::unlink(Index& index, std::uint64_t hash, std::uint32_t position) {
    Slot* s = findSlot(index, hash);
    if (s == nullptr)
        return;
    const std::uint32_t next = index.next[position];
    const std::uint32_t prev = index.prev[position];
    if (prev == kNil)
        s->head = next;
    else
        index.next[prev] = next;
    if (next == kNil)
        s->tail = prev;
    else
        index.prev[next] = prev;
    index.next[position] = index.prev[position] = kNil;
}

void LookupIndexes::build(Index& index, const Records& records) const {
    index.next.assign(records.count, kNil);
    index.prev.assign(records.count, kNil);
    std::vector<std::uint64_t> hashes(records.count);
    for (std::uint32_t i = 0; i < records.count; ++i) {
        const char* record = records.at(i);
        if (record[0] != dbf::kDeleted)
            hashes[i] = hashOf(index, record, i + 1);
    }
    // Room for a chain per key from the start, as grow() would size it: no growth on the way.
    // Keys are counted roughly first (linear counting over a bitmap of the hashes): a key that
    // many records share, such as a group code, needs one chain, not one per record, and a table
    // sized for every record would spread a few chains over megabytes.
    std::size_t bits = 64;
    while (bits < records.count)
        bits *= 2;
    std::vector<std::uint64_t> seen(bits / 64);
    for (std::uint32_t i = 0; i < records.count; ++i)
        if (records.at(i)[0] != dbf::kDeleted) {
            const std::size_t bit = slotIndex(hashes[i], bits);
            seen[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
    std::size_t unset = 0;
    for (const std::uint64_t word : seen)
        unset += static_cast<std::size_t>(64 - std::popcount(word));
    const double keys =
        unset == 0 ? double(bits) * 2 : -double(bits) * std::log(double(unset) / double(bits));
    const std::size_t expected = std::min<std::size_t>(records.count, std::size_t(keys * 1.1) + 1);
    std::size_t size = 16;
    while (size < 2 * (expected + 1) + expected / 2)
        size *= 2;
    index.slots.assign(size, Slot{});
    index.used = 0;
    for (std::uint32_t i = 0; i < records.count; ++i)
        if (records.at(i)[0] != dbf::kDeleted)
            link(index, hashes[i], i);
}

void LookupIndexes::appended(std::uint32_t position, const char* record) {
    if (record[0] == dbf::kDeleted || indexes_.empty())
        return;
    PerIndex<std::uint64_t> h(indexes_.size());
    for (std::size_t i = 0; i < indexes_.size(); ++i)
        h[i] = hashOf(indexes_[i], record, position + 1);
    for (std::size_t i = 0; i < indexes_.size(); ++i)
        link(indexes_[i], h[i], position);
}

void LookupIndexes::deleted(std::uint32_t position, const char* record) {
    if (record[0] == dbf::kDeleted || indexes_.empty())
        return;
    PerIndex<std::uint64_t> hashes(indexes_.size());
    for (std::size_t i = 0; i < indexes_.size(); ++i)
        hashes[i] = hashOf(indexes_[i], record, position + 1);
    for (std::size_t i = 0; i < indexes_.size(); ++i)
        unlink(indexes_[i], hashes[i], position);
}

void LookupIndexes::changedIndex(Index& index, std::uint32_t position, const char* before,
                                 bool wasLive, const char* after, bool live, std::uint64_t oldHash,
                                 std::uint64_t newHash) {
    if (wasLive && live && oldHash == newHash && sameKey(index, before, after, position + 1))
        return;
    if (wasLive)
        unlink(index, oldHash, position);
    if (live)
        link(index, newHash, position);
}

std::optional<std::uint32_t> LookupIndexes::first(const std::size_t* columns,
                                                  const std::string_view* values, std::size_t n,
                                                  const Records& records) {
    auto found = std::find_if(indexes_.begin(), indexes_.end(), [&](const Index& index) {
        if (index.columns.size() != n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (index.columns[i] != columns[i])
                return false;
        return true;
    });
    if (found == indexes_.end()) {
        Index index;
        index.columns.assign(columns, columns + n);
        build(index, records);
        indexes_.push_back(std::move(index));
        found = indexes_.end() - 1;
    }
    Index& index = *found;
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < n; ++i)
        h = mix(h, values[i]);
    std::optional<std::uint32_t> position = std::nullopt;
    if (const Slot* s = findSlot(index, h & hashMask_))
        for (std::uint32_t p = s->head; p != kNil && !position; p = index.next[p]) {
            // The chain holds every key of this hash: the key itself decides.
            const char* record = records.at(p);
            bool equal = true;
            for (std::size_t i = 0; equal && i < n; ++i)
                equal = reader_.part(columns[i], record, p + 1, scratchA_) == values[i];
            if (equal)
                position = p;
        }
    // The scan reads every record: checked on the small tables of the tests only.
    assert(records.count > kMostScanned || position == firstByScan(columns, values, n, records));
    return position;
}

std::optional<std::uint32_t> LookupIndexes::firstByScan(const std::size_t* columns,
                                                        const std::string_view* values,
                                                        std::size_t n,
                                                        const Records& records) const {
    std::string scratch;
    for (std::uint32_t p = 0; p < records.count; ++p) {
        const char* record = records.at(p);
        if (record[0] == dbf::kDeleted)
            continue;
        bool equal = true;
        for (std::size_t i = 0; equal && i < n; ++i)
            equal = reader_.part(columns[i], record, p + 1, scratch) == values[i];
        if (equal)
            return p;
    }
    return std::nullopt;
}

} // namespace pelmira::worktables
