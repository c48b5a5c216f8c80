/*
 * Tests a growable byte block through appends, reserve, shrink, moves and release, always checking
 * the bytes that data() and size() give back. Two helpers drive it: one copies the visible bytes
 * into a string, and the other writes a string into the room that extend hands out.
 */
#include "platform/byte_buffer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace pelmira::platform {
namespace {

// Copies exactly size() bytes from data(), so bytes that lie past the size but within the capacity
// never show up.
std::string contentOf(const ByteBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

void append(ByteBuffer& b, const std::string& s) {
    // extend(n) is used as returning a pointer to n new writable bytes at the end, which memcpy
    // then fills.
    std::memcpy(b.extend(s.size()), s.data(), s.size());
}

// Records added one at a time, through many growths of the block, come out as they went in.
TEST(ByteBuffer, KeepsItsBytesThroughEveryGrowth) {
    ByteBuffer b;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        const std::string record = std::to_string(i) + "|";
        // Grows only when the free room is smaller than the next record, to twice the capacity
        // plus 64; the 64 keeps the first growth from capacity 0 above zero.
        if (b.capacity() - b.size() < record.size())
            b.reserve(b.capacity() * 2 + 64);
        append(b, record);
        expected += record;
    }
    EXPECT_EQ(contentOf(b), expected);

    // Growing past the room without asking for it first keeps them too.
    ByteBuffer exact;
    for (char c = 'a'; c <= 'z'; ++c)
        append(exact, std::string(1000, c));
    ASSERT_EQ(exact.size(), 26000u);
    for (std::size_t i = 0; i < exact.size(); ++i)
        ASSERT_EQ(exact.data()[i], 'a' + i / 1000) << i;
}

TEST(ByteBuffer, ShrinksMovesAndReleases) {
    ByteBuffer b;
    append(b, "ABCDEFGH");
    b.shrink(3);
    EXPECT_EQ(contentOf(b), "ABC");
    b.shrink(10); // never grows
    EXPECT_EQ(contentOf(b), "ABC");
    append(b, "xy");
    EXPECT_EQ(contentOf(b), "ABCxy");

    ByteBuffer moved(std::move(b));
    EXPECT_EQ(contentOf(moved), "ABCxy");
    // A moved-from buffer is left empty, with a null data pointer.
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.data(), nullptr);

    ByteBuffer other;
    append(other, "old");
    other = std::move(moved);
    EXPECT_EQ(contentOf(other), "ABCxy");

    other.release();
    EXPECT_EQ(other.size(), 0u);
    EXPECT_EQ(other.capacity(), 0u);
    append(other, "again");
    EXPECT_EQ(contentOf(other), "again");
}

TEST(ByteBuffer, RefusesASizeBeyondMemory) {
    ByteBuffer b;
    append(b, "kept");
    // With the 4 bytes of "kept" already held, 4 + (SIZE_MAX - 2) wraps past SIZE_MAX. The test
    // expects std::bad_alloc and the old bytes left as they were.
    EXPECT_THROW(b.extend(static_cast<std::size_t>(-1) - 2), std::bad_alloc);
    EXPECT_EQ(contentOf(b), "kept");
}

} // namespace
} // namespace pelmira::platform
