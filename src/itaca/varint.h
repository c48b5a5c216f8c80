#pragma once

// Lengths and numbers in compact records: seven bits a byte, low bits first, the top bit set on
// every byte but the last. The item store's records and the result document's pending lines are
// written this way.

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

// Writes `v` at `p`; returns the byte after it.
inline unsigned char* putVarint(unsigned char* p, std::size_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<unsigned char>(0x80 | (v & 0x7F));
        v >>= 7;
    }
    *p++ = static_cast<unsigned char>(v);
    return p;
}

// Reads a number at `p` and moves `p` past it.
inline std::size_t getVarint(const unsigned char*& p) {
    if (*p < 0x80)
        return *p++;
    std::size_t v = 0;
    int shift = 0;
    while (*p & 0x80) {
        v |= std::size_t(*p++ & 0x7F) << shift;
        shift += 7;
    }
    v |= std::size_t(*p++) << shift;
    return v;
}

} // namespace pelmira::itaca
