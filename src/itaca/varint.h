#pragma once

// Lengths and numbers in compact records: seven bits a byte, low bits first, the top bit set on
// every byte but the last. The item store's records and the result document's pending lines are
// written this way.

#include <cassert>
#include <cstddef>

namespace pelmira::itaca {

// How many bytes `v` takes.
inline std::size_t varintSize(std::size_t v) {
    std::size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// Writes `v` at `p` (varintSize(v) bytes of room); returns the byte after it.
inline unsigned char* putVarint(unsigned char* p, std::size_t v) {
    [[maybe_unused]] unsigned char* const start = p;
    [[maybe_unused]] const std::size_t value = v;
    while (v >= 0x80) {
        *p++ = static_cast<unsigned char>(0x80 | (v & 0x7F));
        v >>= 7;
    }
    *p++ = static_cast<unsigned char>(v);
    assert(static_cast<std::size_t>(p - start) == varintSize(value));
    return p;
}

// getVarint() without its shortcut for one byte: seven bits a byte until the byte without the
// top bit.
inline std::size_t getVarintPlain(const unsigned char*& p) {
    std::size_t v = 0;
    int shift = 0;
    while (*p & 0x80) {
        v |= std::size_t(*p++ & 0x7F) << shift;
        shift += 7;
    }
    v |= std::size_t(*p++) << shift;
    return v;
}

// Reads a number at `p` and moves `p` past it. A number below 0x80, nearly every one, is its
// own byte. Plain equivalent: getVarintPlain(). Precondition: a number putVarint() wrote.
inline std::size_t getVarint(const unsigned char*& p) {
#ifndef NDEBUG
    const unsigned char* plainEnd = p;
    const std::size_t plain = getVarintPlain(plainEnd);
#endif
    std::size_t v;
    if (*p < 0x80)
        v = *p++;
    else
        v = getVarintPlain(p);
    assert(v == plain && p == plainEnd);
    return v;
}

} // namespace pelmira::itaca
