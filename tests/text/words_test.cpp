// The word-at-a-time helpers against their plain equivalents, on seeded random runs of every
// length from 0 past the widest field (80 bytes) and every byte value, at every alignment.

#include "text/text.h"
#include "text/words.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>

using namespace pelmira::text;

namespace {

constexpr std::size_t kLongest = 96;

// Random runs: bytes drawn from all 256 values, or from a few (so that equal runs, the sought
// byte and padding turn up often), at a random offset inside a larger buffer.
class Runs {
public:
    explicit Runs(unsigned seed) : rng_(seed) {}

    std::size_t length() { return rng_() % (kLongest + 1); }

    std::string bytes(std::size_t n) {
        static constexpr char kFew[] = {' ', '\0', '&', 'a', '\x80', '\xFF'};
        const bool few = rng_() % 2 == 0;
        std::string s(n, '\0');
        for (char& c : s)
            c = few ? kFew[rng_() % sizeof kFew] : static_cast<char>(rng_() % 256);
        return s;
    }

    unsigned char byte() { return static_cast<unsigned char>(rng_() % 256); }
    std::size_t below(std::size_t n) { return rng_() % n; }

private:
    std::mt19937 rng_;
};

TEST(Words, CopyShortCopiesAsMemcpyDoes) {
    Runs runs(30001);
    for (int round = 0; round < 20000; ++round) {
        const std::size_t n = runs.length();
        const std::string from = runs.bytes(n);
        // The bytes around the destination must stay as they were.
        std::string to = runs.bytes(n + 16);
        std::string expected = to;
        const std::size_t at = runs.below(9);
        std::memcpy(expected.data() + at, from.data(), n);
        copyShort(to.data() + at, from.data(), n);
        ASSERT_EQ(to, expected) << "n=" << n << " at=" << at;
    }
}

// A run loaded first is stored anywhere, also over the place it came from, as memmove does.
TEST(Words, ShortRunsLoadedThenStoredMoveAsMemmoveDoes) {
    Runs runs(30007);
    for (int round = 0; round < 20000; ++round) {
        const std::size_t n = runs.below(17);
        std::string buffer = runs.bytes(40);
        const std::size_t from = runs.below(40 - n + 1);
        const std::size_t to = runs.below(40 - n + 1);
        std::string expected = buffer;
        std::memmove(expected.data() + to, expected.data() + from, n);
        storeShort(buffer.data() + to, loadShort(buffer.data() + from, n));
        ASSERT_EQ(buffer, expected) << "n=" << n << " from " << from << " to " << to;
    }
}

TEST(Words, FillShortFillsAsMemsetDoes) {
    Runs runs(30002);
    for (int round = 0; round < 20000; ++round) {
        const std::size_t n = runs.length();
        const char byte = static_cast<char>(runs.byte());
        std::string to = runs.bytes(n + 16);
        std::string expected = to;
        const std::size_t at = runs.below(9);
        std::memset(expected.data() + at, byte, n);
        fillShort(to.data() + at, byte, n);
        ASSERT_EQ(to, expected) << "n=" << n << " at=" << at;
    }
}

TEST(Words, SameBytesComparesAsStringViewsDo) {
    Runs runs(30003);
    for (int round = 0; round < 50000; ++round) {
        const std::size_t n = runs.length();
        const std::string a = runs.bytes(n);
        std::string b = a;
        switch (runs.below(4)) {
        case 0: // the same bytes
            break;
        case 1: // one byte changed anywhere: the first word, the last, or the overlap
            if (n > 0)
                b[runs.below(n)] ^= static_cast<char>(1 + runs.below(255));
            break;
        case 2: // another length
            b = runs.bytes(runs.length());
            break;
        default: // anything of the same length
            b = runs.bytes(n);
        }
        ASSERT_EQ(sameBytes(a, b), a == b) << "n=" << n;
    }
}

TEST(Words, HoldsByteFindsAsMemchrDoes) {
    Runs runs(30004);
    for (int round = 0; round < 50000; ++round) {
        const std::size_t n = runs.length();
        const std::string s = runs.bytes(n);
        const unsigned char byte = runs.below(2) == 0 ? '&' : runs.byte();
        const bool expected = n != 0 && std::memchr(s.data(), byte, n) != nullptr;
        ASSERT_EQ(holdsByte(s.data(), n, byte), expected) << "n=" << n << " byte=" << int(byte);
    }
    // Every place of one sought byte in every short length: the two words and their overlap.
    for (std::size_t n = 1; n <= 20; ++n)
        for (std::size_t at = 0; at < n; ++at) {
            std::string s(n, 'x');
            s[at] = '&';
            EXPECT_TRUE(holdsByte(s.data(), n, '&')) << n << " " << at;
            EXPECT_FALSE(holdsByte(s.data(), n, '\0')) << n << " " << at;
        }
}

TEST(Words, AsciiPrefixEndsAtTheFirstHighByte) {
    Runs runs(30005);
    for (int round = 0; round < 50000; ++round) {
        const std::size_t n = runs.length();
        std::string s = runs.bytes(n);
        if (runs.below(2) == 0) // mostly ASCII, with at most one high byte somewhere
            for (char& c : s)
                c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
        if (n > 0 && runs.below(2) == 0)
            s[runs.below(n)] = static_cast<char>(0x80 | runs.byte());
        const auto high = std::find_if(
            s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        const auto expected = static_cast<std::size_t>(high - s.begin());
        ASSERT_EQ(asciiPrefix(s), expected) << "n=" << n;
        ASSERT_EQ(isAscii(s), expected == n) << "n=" << n;
    }
}

TEST(Words, LengthWithoutPaddingTrimsAsTrimEndDoes) {
    Runs runs(30006);
    for (int round = 0; round < 50000; ++round) {
        const std::size_t n = runs.length();
        std::string s = runs.bytes(n);
        // Mostly a value followed by a padding of blanks and NULs, of any length.
        if (runs.below(4) != 0) {
            const std::size_t padding = runs.below(n + 1);
            for (std::size_t i = n - padding; i < n; ++i)
                s[i] = runs.below(8) == 0 ? '\0' : ' ';
        }
        const std::string_view expected = trimEnd(s, TrimRule::BlanksAndNuls);
        ASSERT_EQ(lengthWithoutPadding(s, ' '), expected.size()) << "n=" << n;
    }
}

TEST(Words, OverlapsTellsRunsThatShareAByte) {
    const char buffer[32] = {};
    struct Case {
        std::size_t a, an, b, bn;
        bool expected;
    };
    const Case cases[] = {
        {0, 10, 0, 10, true}, {0, 10, 9, 5, true}, {0, 10, 10, 5, false}, {10, 5, 0, 10, false},
        {10, 5, 0, 11, true}, {4, 2, 0, 20, true}, {0, 0, 0, 10, false},  {0, 10, 5, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(overlaps(buffer + c.a, c.an, buffer + c.b, c.bn), c.expected)
            << c.a << "+" << c.an << " " << c.b << "+" << c.bn;
}

// A fast path called against its precondition stops a debug build at once, where the fault is.
TEST(WordsDeathTest, ACopyOntoItsOwnSourceStopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "the checks are left out of a build with NDEBUG";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char buffer[32] = "0123456789abcdefghij";
    EXPECT_DEATH(copyShort(buffer + 2, buffer, 10), "overlaps");
#endif
}

} // namespace
