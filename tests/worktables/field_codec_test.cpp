// The field codec's fast paths against plain versions written here from the standard library:
// seeded random field bytes of every width up to past the widest field, every byte value.

#include "text/text.h"
#include "worktables/field_codec.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>

namespace pelmira::worktables::codec {
namespace {

constexpr std::size_t kWidest = 96;

Column column(char type, Kind kind, std::size_t width, int decimals = 0) {
    Column c;
    c.info.name = "F";
    c.info.type = type;
    c.info.length = static_cast<int>(width);
    c.info.decimals = decimals;
    c.kind = kind;
    return c;
}

// std::from_chars over the whole text, finite values only.
std::optional<double> plainDecimal(std::string_view s) {
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || s.front() == '+')
        return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The text of an N field from its value, without taking its digits as they are.
std::optional<std::string> plainNumberText(std::string_view bytes) {
    const std::string_view t = text::trim(bytes, text::TrimRule::BlanksAndNuls);
    if (t.empty())
        return std::string();
    const auto v = plainDecimal(t);
    if (!v)
        return std::nullopt;
    return shortestDecimal(*v);
}

class Fields {
public:
    explicit Fields(unsigned seed) : rng_(seed) {}
    std::size_t below(std::size_t n) { return rng_() % n; }

    // Bytes of any value, or of the characters numbers are made of, padded at either end.
    std::string bytes(std::size_t width) {
        static constexpr char kNumeric[] = "0123456789000+-. \0eE";
        std::string s(width, ' ');
        const bool numeric = below(3) != 0;
        const std::size_t start = below(3) == 0 ? below(width + 1) : 0;
        const std::size_t end = start + below(width - start + 1);
        for (std::size_t i = start; i < end; ++i)
            s[i] = numeric ? kNumeric[below(sizeof kNumeric - 1)] : static_cast<char>(below(256));
        if (below(4) == 0)
            for (std::size_t i = end; i < width; ++i)
                s[i] = below(2) ? ' ' : '\0';
        return s;
    }

    // Digits only, of any count up to 18, sometimes with leading zeros.
    std::string digits() {
        std::string s(below(19), '0');
        for (char& c : s)
            c = static_cast<char>('0' + (below(3) == 0 ? 0 : below(10)));
        return s;
    }

private:
    std::mt19937 rng_;
};

TEST(FieldCodec, TrimPaddingTrimsAsTrimEndDoes) {
    Fields f(32001);
    for (int round = 0; round < 30000; ++round) {
        const std::string s = f.bytes(f.below(kWidest + 1));
        ASSERT_EQ(trimPadding(s), text::trimEnd(s, text::TrimRule::BlanksAndNuls)) << s.size();
    }
}

TEST(FieldCodec, ParseDecimalReadsWholeNumbersAsFromChars) {
    Fields f(32002);
    for (int round = 0; round < 30000; ++round) {
        const std::string s = f.below(2) ? f.digits() : f.bytes(f.below(20));
        ASSERT_EQ(parseDecimal(s), plainDecimal(s)) << "'" << s << "'";
    }
    // The edges of the whole-number path: 15 digits go through it, 16 do not.
    for (const char* s : {"0", "000", "999999999999999", "9999999999999999", "123456789012345678",
                          "+7", "++7", "-0", "+", ""})
        EXPECT_EQ(parseDecimal(s), plainDecimal(s)) << "'" << s << "'";
}

TEST(FieldCodec, ReadTextTakesDigitsAsTheirValueWouldRead) {
    Fields f(32003);
    for (int round = 0; round < 30000; ++round) {
        const std::size_t width = 1 + f.below(20);
        std::string s = f.bytes(width);
        if (f.below(2) == 0) { // right-aligned digits, as dBase writes them
            const std::string d = f.digits().substr(0, width);
            s = std::string(width - d.size(), ' ') + d;
        }
        const Column c = column('N', Kind::Ascii, width);
        ASSERT_EQ(readText(c, s, nullptr), plainNumberText(s)) << "'" << s << "'";
    }
}

TEST(FieldCodec, WriteTextCutsAndPadsAsCopyAndFillDo) {
    Fields f(32004);
    for (int round = 0; round < 30000; ++round) {
        const std::size_t width = 1 + f.below(kWidest);
        const Column c = column('C', Kind::Text, width);
        const std::string value = f.bytes(f.below(kWidest + 1));
        std::string record = f.bytes(width + 16);
        const std::size_t at = f.below(9);
        std::string expected = record;
        const std::size_t kept = std::min(value.size(), width);
        std::memcpy(expected.data() + at, value.data(), kept);
        std::memset(expected.data() + at + kept, ' ', width - kept);
        writeText(c, value, record.data() + at);
        ASSERT_EQ(record, expected) << "width " << width << " value " << value.size();
    }
}

// A value read from the field it is written back to: the field's own bytes, wherever the view
// starts, must come out as they went in, not blanked first.
TEST(FieldCodec, WriteTextTakesAViewOfItsOwnField) {
    Fields f(32005);
    for (int round = 0; round < 20000; ++round) {
        const std::size_t width = 1 + f.below(kWidest);
        const Column c = column('C', Kind::Text, width);
        std::string field = f.bytes(width);
        const std::size_t start = f.below(width + 1);
        const std::string_view view =
            trimPadding(std::string_view(field).substr(start, f.below(width - start + 1)));
        std::string expected(width, ' ');
        std::memcpy(expected.data(), view.data(), view.size());
        writeText(c, view, field.data());
        ASSERT_EQ(field, expected) << "width " << width << " from " << start;
    }
}

} // namespace
} // namespace pelmira::worktables::codec
