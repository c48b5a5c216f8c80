#pragma once

// Short runs of bytes a machine word at a time: the one home of the tricks that the item store,
// the lookup indexes and the field codec build their fast paths on. Codes, names and values are
// nearly all 16 bytes or fewer, and a run of 4 to 16 bytes is covered by two words, one at its
// start and one at its end, that overlap in the middle and never reach outside it: no call, no
// loop, for any length in that range.
//
// Each function names its plain equivalent and its precondition in one line. Builds without
// NDEBUG (the Debug build, and with it the sanitizer pass of the tests) check every call against
// that equivalent; PELMIRA_PLAIN_WORDS makes copyShort, fillShort, sameBytes, holdsByte,
// asciiPrefix and lengthWithoutPadding their plain equivalents, for telling whether a fault lies
// in a trick.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pelmira::text {

namespace words {

// The first and the last sizeof(Word) bytes of the `n` at `p`, n >= sizeof(Word): the two words
// overlap when n < 2 * sizeof(Word).
template <class Word> inline void loadEnds(const void* p, std::size_t n, Word& first, Word& last) {
    assert(n >= sizeof(Word));
    const auto* b = static_cast<const unsigned char*>(p);
    std::memcpy(&first, b, sizeof(Word));
    std::memcpy(&last, b + n - sizeof(Word), sizeof(Word));
}

// Whether any byte of `v` is zero (exact: no false answer either way).
inline bool holdsZeroByte(std::uint64_t v) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    return ((v - kOnes) & ~v & kHighs) != 0;
}

} // namespace words

// Whether the runs [a, a + an) and [b, b + bn) share a byte. Compared as addresses, so that runs
// in unrelated objects may be asked about.
inline bool overlaps(const void* a, std::size_t an, const void* b, std::size_t bn) {
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    return an != 0 && bn != 0 && x < y + bn && y < x + an;
}

// Up to 16 bytes held in two words (or, below 4 bytes, in the low bytes of the first): loaded
// before anything is stored, so that they can be stored over the place they came from.
struct ShortRun {
    std::uint64_t first = 0, last = 0;
    std::size_t n = 0;
};

// The `n` bytes at `from`. Precondition: n <= 16.
inline ShortRun loadShort(const char* from, std::size_t n) {
    assert(n <= 16);
    ShortRun r;
    r.n = n;
    if (n >= 8) {
        words::loadEnds(from, n, r.first, r.last);
    } else if (n >= 4) {
        std::uint32_t first, last;
        words::loadEnds(from, n, first, last);
        r.first = first;
        r.last = last;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            r.first |= std::uint64_t(static_cast<unsigned char>(from[i])) << (8 * i);
    }
    return r;
}

// Writes what loadShort() held at `to`. Plain equivalent of storeShort(to, loadShort(from, n)):
// std::memmove(to, from, n). No precondition beyond room for r.n bytes.
inline void storeShort(char* to, const ShortRun& r) {
    const std::size_t n = r.n;
    if (n >= 8) {
        std::memcpy(to, &r.first, 8);
        std::memcpy(to + n - 8, &r.last, 8);
    } else if (n >= 4) {
        const auto first = static_cast<std::uint32_t>(r.first);
        const auto last = static_cast<std::uint32_t>(r.last);
        std::memcpy(to, &first, 4);
        std::memcpy(to + n - 4, &last, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = static_cast<char>(r.first >> (8 * i));
    }
}

// Copies `n` bytes. Plain equivalent: std::memcpy(to, from, n). Precondition: the two runs do
// not overlap (as for memcpy: a view of the destination must go through std::memmove).
inline void copyShort(char* to, const char* from, std::size_t n) {
    assert(!overlaps(to, n, from, n));
#ifdef PELMIRA_PLAIN_WORDS
    if (n != 0)
        std::memcpy(to, from, n);
#else
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        std::uint64_t first, last;
        words::loadEnds(from, n, first, last);
        std::memcpy(to, &first, 8);
        std::memcpy(to + n - 8, &last, 8);
    } else if (n >= 4) {
        std::uint32_t first, last;
        words::loadEnds(from, n, first, last);
        std::memcpy(to, &first, 4);
        std::memcpy(to + n - 4, &last, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
#endif
    assert(n == 0 || std::memcmp(to, from, n) == 0);
}

// Sets `n` bytes to `byte`. Plain equivalent: std::memset(to, byte, n). No precondition.
inline void fillShort(char* to, char byte, std::size_t n) {
#ifdef PELMIRA_PLAIN_WORDS
    std::memset(to, byte, n);
#else
    if (n >= 8 && n <= 16) {
        const std::uint64_t word = 0x0101010101010101ull * static_cast<unsigned char>(byte);
        std::memcpy(to, &word, 8);
        std::memcpy(to + n - 8, &word, 8);
    } else {
        std::memset(to, byte, n);
    }
#endif
#ifndef NDEBUG
    for (std::size_t i = 0; i < n; ++i)
        assert(to[i] == byte);
#endif
}

// Whether two runs hold the same bytes. Plain equivalent: a == b. No precondition.
inline bool sameBytes(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    bool same;
#ifdef PELMIRA_PLAIN_WORDS
    same = a == b;
#else
    if (n != b.size()) {
        same = false;
    } else if (n > 16) {
        same = a == b;
    } else if (n >= 8) {
        std::uint64_t a0, a1, b0, b1;
        words::loadEnds(a.data(), n, a0, a1);
        words::loadEnds(b.data(), n, b0, b1);
        same = ((a0 ^ b0) | (a1 ^ b1)) == 0;
    } else if (n >= 4) {
        std::uint32_t a0, a1, b0, b1;
        words::loadEnds(a.data(), n, a0, a1);
        words::loadEnds(b.data(), n, b0, b1);
        same = ((a0 ^ b0) | (a1 ^ b1)) == 0;
    } else {
        same = true;
        for (std::size_t i = 0; i < n; ++i)
            same = same && a[i] == b[i];
    }
#endif
    assert(same == (a == b));
    return same;
}

namespace words {

// holdsByte() without its check.
inline bool holdsByteInWords(const unsigned char* b, std::size_t n, unsigned char byte) {
#ifdef PELMIRA_PLAIN_WORDS
    return n != 0 && std::memchr(b, byte, n) != nullptr;
#else
    const std::uint64_t pattern = 0x0101010101010101ull * byte;
    if (n > 16)
        return std::memchr(b, byte, n) != nullptr;
    if (n >= 8) {
        std::uint64_t first, last;
        loadEnds(b, n, first, last);
        return holdsZeroByte(first ^ pattern) || holdsZeroByte(last ^ pattern);
    }
    if (n >= 4) {
        std::uint32_t first, last;
        loadEnds(b, n, first, last);
        return holdsZeroByte((std::uint64_t(first) << 32 | last) ^ pattern);
    }
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] == byte)
            return true;
    return false;
#endif
}

} // namespace words

// Whether the `n` bytes at `p` hold `byte`. Plain equivalent: std::memchr(p, byte, n) != nullptr.
// No precondition.
inline bool holdsByte(const void* p, std::size_t n, unsigned char byte) {
    const auto* b = static_cast<const unsigned char*>(p);
    const bool holds = words::holdsByteInWords(b, n, byte);
    assert(holds == (n != 0 && std::memchr(b, byte, n) != nullptr));
    return holds;
}

// The length of the run of bytes below 0x80 that `s` starts with. Plain equivalent: the index of
// the first byte from 0x80 up, s.size() when there is none. No precondition.
inline std::size_t asciiPrefix(std::string_view s) {
    std::size_t i = 0;
#ifndef PELMIRA_PLAIN_WORDS
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if ((word & 0x8080808080808080ull) != 0)
            break;
    }
#endif
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80)
        ++i;
#ifndef NDEBUG
    for (std::size_t k = 0; k < s.size(); ++k)
        if (static_cast<unsigned char>(s[k]) >= 0x80) {
            assert(i == k);
            return i;
        }
    assert(i == s.size());
#endif
    return i;
}

// Whether every byte of `s` is below 0x80, the high bits of every word gathered without a
// branch (long texts, such as the pieces of a saved document, are nearly always all ASCII).
// Plain equivalent: asciiPrefix(s) == s.size(). No precondition.
inline bool isAscii(std::string_view s) {
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t any = 0;
#ifndef PELMIRA_PLAIN_WORDS
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        any |= word;
    }
#endif
    for (; n > 0; ++p, --n)
        any |= static_cast<unsigned char>(*p);
    const bool ascii = (any & 0x8080808080808080ull) == 0;
    assert(ascii == (asciiPrefix(s) == s.size()));
    return ascii;
}

// The length of `s` without the run of `pad` and NUL bytes that ends it, a word at a time over a
// run of `pad`. Plain equivalent: drop the last byte while it is `pad` or NUL. No precondition.
inline std::size_t lengthWithoutPadding(std::string_view s, char pad) {
    const char* p = s.data();
    std::size_t n = s.size();
#ifndef PELMIRA_PLAIN_WORDS
    const std::uint64_t pads = 0x0101010101010101ull * static_cast<unsigned char>(pad);
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p + n - 8, 8);
        if (word != pads)
            break;
        n -= 8;
    }
#endif
    while (n > 0 && (p[n - 1] == pad || p[n - 1] == '\0'))
        --n;
#ifndef NDEBUG
    std::size_t plain = s.size();
    while (plain > 0 && (p[plain - 1] == pad || p[plain - 1] == '\0'))
        --plain;
    assert(n == plain);
#endif
    return n;
}

} // namespace pelmira::text
