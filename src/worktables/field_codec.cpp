#include "worktables/field_codec.h"

#include "text/text.h"
#include "worktables/dbf_format.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace pelmira::worktables::codec {

namespace {

// Windows-1252 equivalents of the upper halves of the DOS code pages 437 and 850; '?' where
// Windows-1252 has no such character.
constexpr unsigned char kCp437[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x3F, 0x83,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x3F, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x3F, 0xDF, 0x3F, 0x3F, 0x3F, 0x3F, 0xB5, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x3F, 0xB1, 0x3F, 0x3F, 0x3F, 0x3F, 0xF7, 0x3F, 0xB0, 0x3F, 0xB7, 0x3F, 0x3F, 0xB2, 0x3F, 0xA0,
};
constexpr unsigned char kCp850[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x83,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xC1, 0xC2, 0xC0, 0xA9, 0x3F, 0x3F, 0x3F, 0x3F, 0xA2, 0xA5, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xE3, 0xC3, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xA4,
    0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 0x3F, 0xCD, 0xCE, 0xCF, 0x3F, 0x3F, 0x3F, 0x3F, 0xA6, 0xCC, 0x3F,
    0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4,
    0xAD, 0xB1, 0x3F, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0x3F, 0xA0,
};

std::uint32_t readBE32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}
std::uint64_t readBE64(const char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}
std::uint64_t readLE64(const char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}
std::uint32_t readLE32(const char* p) {
    return dbf::readU32(reinterpret_cast<const unsigned char*>(p));
}
// Fills from the last byte back, so p[0] gets the top byte of v.
void writeBE32(char* p, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) {
        p[i] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
}
void writeBE64(char* p, std::uint64_t v) {
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
}

constexpr std::uint32_t kIntSign = 0x80000000u;
constexpr std::uint64_t kDoubleSign = 0x8000000000000000ull;

// A set sign bit marks a stored non-negative value, which only needs that bit cleared; otherwise
// every bit was inverted. Example: 1.0 is stored as 0xBFF0000000000000 and -1.0 as
// 0x400FFFFFFFFFFFFF, so the negative one sorts first.
double decodeDouble7(std::uint64_t stored) {
    const std::uint64_t bits = (stored & kDoubleSign) ? (stored ^ kDoubleSign) : ~stored;
    return std::bit_cast<double>(bits);
}
// Even +0.0 becomes 0x8000000000000000, so no finite value is stored as the eight zero bytes that
// mean not set.
std::uint64_t encodeDouble7(double v) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    return (bits & kDoubleSign) ? ~bits : (bits | kDoubleSign);
}

// Visual FoxPro datetime: Julian day number and milliseconds since midnight.
std::string dateTimeText(std::int32_t julian, std::int32_t ms) {
    // Julian day to the Gregorian calendar (Fliegel and Van Flandern).
    long l = static_cast<long>(julian) + 68569;
    const long n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const long i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const long j = 80 * l / 2447;
    const long day = l - 2447 * j / 80;
    l = j / 11;
    const long month = j + 2 - 12 * l;
    const long year = 100 * (n - 49) + i + l;
    // Negative milliseconds are taken as midnight. Example: 3723000 ms gives 3723 s, printed as
    // hour 01, minute 02, second 03.
    const long secs = (ms < 0 ? 0 : ms) / 1000;
    char buf[64];
    // Fourteen digits, YYYYMMDDHHMMSS, with no separators.
    std::snprintf(buf, sizeof buf, "%04ld%02ld%02ld%02ld%02ld%02ld", year, month, day,
                  secs / 3600 % 100, secs / 60 % 60, secs % 60);
    return buf;
}

} // namespace

// Six kinds count as numeric; Date and DateTime do not, so readNumber leaves them blank.
bool isNumeric(Kind k) {
    return k == Kind::Ascii || k == Kind::Int7 || k == Kind::IntLE || k == Kind::Double7 ||
           k == Kind::DoubleLE || k == Kind::Currency;
}

// Only the low byte is shown: 0x1F1 prints as "0xF1".
std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFFu);
    return buf;
}

std::string shortestDecimal(double v) {
    // A negative zero would otherwise print as "-0".
    if (v == 0)
        return "0"; // -0 too
    if (!std::isfinite(v))
        return std::isnan(v) ? "NaN" : (v > 0 ? "INF" : "-INF");
    // Fixed notation of the largest double runs to a bit over 300 digits, so 400 bytes hold any
    // finite value.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

namespace {

// parseDecimal() without its shortcut for whole numbers.
std::optional<double> parseDecimalPlain(std::string_view s) {
    // The whole view must be consumed and the result finite: "12x", "inf" and "nan" give nullopt,
    // as does a leading blank.
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

std::optional<double> parseDecimal(std::string_view s) {
    // One leading '+' is dropped, since from_chars does not accept it; a second one, as in "++1",
    // is refused.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || s.front() == '+')
        return std::nullopt;
    // Most numbers in the tables are a few digits (a day, an hour, a count): read them as a whole
    // number, which a double holds exactly up to 15 digits. Plain equivalent:
    // parseDecimalPlain(), which gives the same double. No precondition.
    if (s.size() <= 15) {
        // Fifteen nines stay below 2^53, so the accumulated integer converts to double exactly and
        // cannot overflow.
        std::uint64_t whole = 0;
        std::size_t i = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            whole = whole * 10 + static_cast<std::uint64_t>(s[i++] - '0');
        // Any non-digit (a sign, a point, an exponent) leaves i short of the end and falls through
        // to the general parse.
        if (i == s.size()) {
            assert(parseDecimalPlain(s) == static_cast<double>(whole));
            return static_cast<double>(whole);
        }
    }
    return parseDecimalPlain(s);
}

int logicalOf(char ch) {
    switch (ch) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
        return 1;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
        return 0;
    default:
        return -1;
    }
}

// Ids 0x00, 0x03, 0x57, 0x58 and 0x59 give nullptr (no conversion), 0x01 the 437 table and 0x02
// the 850 table; any other id returns false and leaves codePage unchanged.
bool codePageOf(unsigned languageDriver, const unsigned char*& codePage) {
    switch (languageDriver) {
    case 0x00:
    case 0x03:
    case dbf::kLanguageDriverAnsi:
    case 0x58:
    case 0x59:
        codePage = nullptr;
        return true;
    case 0x01:
        codePage = kCp437;
        return true;
    case 0x02:
        codePage = kCp850;
        return true;
    default:
        return false;
    }
}

// Bytes below 0x80 are kept; each byte from 0x80 up indexes the map at byte minus 0x80, so 0x81
// reads entry 1.
std::string toWindows1252(std::string_view s, const unsigned char* codePage) {
    std::string out(s);
    if (codePage != nullptr)
        for (char& ch : out)
            if (static_cast<unsigned char>(ch) >= 0x80)
                ch = static_cast<char>(codePage[static_cast<unsigned char>(ch) - 0x80]);
    return out;
}

bool isBlank(const Column& c, std::string_view b) {
    switch (c.kind) {
    case Kind::Text:
    case Kind::Date:
    case Kind::Ascii:
        // A field of only blanks and NULs is empty, whatever its width.
        return text::trim(b, text::TrimRule::BlanksAndNuls).empty();
    case Kind::Logical:
        // Reads the first byte, so the field must be at least one byte long; anything but T, t, Y,
        // y, F, f, N or n, such as ' ' or '?', is not set.
        return logicalOf(b[0]) < 0;
    case Kind::Int7:
    case Kind::Double7:
    case Kind::DateTime:
        return std::all_of(b.begin(), b.end(), [](char ch) { return ch == 0; });
    case Kind::IntLE:
    case Kind::DoubleLE:
    case Kind::Currency:
        // These binary kinds have no blank form: every byte pattern reads as a value.
        return false;
    case Kind::Memo:
    case Kind::NullFlags:
        // No value of these kinds is read, so they always count as empty.
        return true;
    }
    return true;
}

Number readNumber(const Column& c, std::string_view b) {
    using State = Number::State;
    // Checked first, so the switch below sees only fields that hold something.
    if (isBlank(c, b))
        return {};
    switch (c.kind) {
    case Kind::Ascii:
        if (auto v = parseDecimal(text::trim(b, text::TrimRule::BlanksAndNuls)))
            return {State::Value, *v};
        return {State::Invalid, 0};
    case Kind::Int7:
        // Flipping the sign bit back: stored 0x80000001 reads as 1, 0x7FFFFFFF as -1.
        return {State::Value,
                static_cast<double>(static_cast<std::int32_t>(readBE32(b.data()) ^ kIntSign))};
    case Kind::IntLE:
        return {State::Value, static_cast<double>(static_cast<std::int32_t>(readLE32(b.data())))};
    case Kind::Double7:
        return {State::Value, decodeDouble7(readBE64(b.data()))};
    case Kind::DoubleLE:
        return {State::Value, std::bit_cast<double>(readLE64(b.data()))};
    case Kind::Currency:
        // Currency is an int64 in ten-thousandths: 12345 stored reads as 1.2345.
        return {State::Value,
                static_cast<double>(static_cast<std::int64_t>(readLE64(b.data()))) / 10000.0};
    default:
        return {};
    }
}

namespace {

// The text form of a numeric field from its value: readText() without its shortcut.
std::optional<std::string> numberText(const Column& c, std::string_view b) {
    // Blank gives an empty text and Invalid gives nullopt, so readText can tell an empty field
    // from a malformed one.
    const Number n = readNumber(c, b);
    if (n.state == Number::State::Invalid)
        return std::nullopt;
    if (n.state == Number::State::Blank)
        return std::string();
    // Integer kinds print without a fractional part; the others take the shortest decimal that
    // reads back as the same double.
    if (c.kind == Kind::Int7 || c.kind == Kind::IntLE)
        return std::to_string(static_cast<long long>(n.value));
    return shortestDecimal(n.value);
}

// The digits an N or F field holds when they are their own shortest text: up to 15 digits
// without a leading zero (or the single digit 0), the same bytes that reading the number and
// writing it back would give. Plain equivalent: numberText(). Precondition: an Ascii column;
// nullopt when the field holds anything else (a sign, a point, blanks inside).
std::optional<std::string_view> plainDigits([[maybe_unused]] const Column& c, std::string_view b) {
    assert(c.kind == Kind::Ascii);
    const std::string_view digits = text::trim(b, text::TrimRule::BlanksAndNuls);
    // A leading zero is refused because "007" reads as 7 and would come back as "7"; more than 15
    // digits could lose exactness.
    if (digits.empty() || digits.size() > 15 || (digits[0] == '0' && digits.size() != 1) ||
        !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
    assert(numberText(c, b) == std::string(digits));
    return digits;
}

} // namespace

std::optional<std::string> readText(const Column& c, std::string_view b,
                                    const unsigned char* codePage) {
    switch (c.kind) {
    case Kind::Text:
        // Trailing padding goes first, then high bytes are mapped; leading blanks are kept.
        return toWindows1252(trimPadding(b), codePage);
    case Kind::Date:
        // The date digits are returned as stored, without checking that they form a date.
        return std::string(text::trim(b, text::TrimRule::BlanksAndNuls));
    case Kind::Logical: {
        // Lower-case and Y/N letters are normalised: 'y' gives "T", 'n' gives "F", and anything
        // else gives an empty string.
        const int v = logicalOf(b[0]);
        return v < 0 ? std::string() : std::string(v ? "T" : "F");
    }
    case Kind::Ascii:
        // Digits, as most number fields hold, are taken as they are.
        if (const auto digits = plainDigits(c, b))
            return std::string(*digits);
        return numberText(c, b);
    case Kind::Int7:
    case Kind::IntLE:
    case Kind::Double7:
    case Kind::DoubleLE:
    case Kind::Currency:
        return numberText(c, b);
    case Kind::DateTime:
        // Eight zero bytes mean not set; the first four bytes hold the Julian day and the next
        // four the milliseconds, both little-endian.
        if (isBlank(c, b))
            return std::string();
        return dateTimeText(static_cast<std::int32_t>(readLE32(b.data())),
                            static_cast<std::int32_t>(readLE32(b.data() + 4)));
    case Kind::Memo:
    case Kind::NullFlags:
        return std::string();
    }
    return std::string();
}

WriteResult writeNumber(const Column& c, double v, char* p) {
    const std::size_t width = static_cast<std::size_t>(c.info.length);
    if (!std::isfinite(v))
        return WriteResult::NotFinite;
    switch (c.kind) {
    case Kind::Ascii: {
        char buf[400];
        const auto r =
            std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, c.info.decimals);
        std::string digits(buf, r.ptr);
        // A value that rounds to zero at the field's decimals loses its minus: -0.001 with two
        // decimals gives "-0.00", written as "0.00".
        if (digits == "-0" ||
            (digits.starts_with("-0.") && digits.find_first_not_of("0.", 1) == std::string::npos))
            digits.erase(0, 1);
        // The field is only touched after this check, so NoRoom leaves its bytes as they were.
        if (r.ec != std::errc() || digits.size() > width)
            return WriteResult::NoRoom;
        // Right-aligned in blanks: 3.5 with one decimal in a width of 6 gives "   3.5".
        std::memset(p, ' ', width);
        std::memcpy(p + width - digits.size(), digits.data(), digits.size());
        return WriteResult::Done;
    }
    case Kind::Int7: {
        const double r = std::round(v);
        // The range stops at -2147483647 because -2147483648 would encode as four zero bytes, the
        // form that means not set; values are rounded first, so 2.5 is written as 3.
        if (r < -2147483647.0 || r > 2147483647.0)
            return WriteResult::NoRoom;
        writeBE32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(r)) ^ kIntSign);
        return WriteResult::Done;
    }
    case Kind::Double7:
        // Every finite double fits, so the O kind never returns NoRoom.
        writeBE64(p, encodeDouble7(v));
        return WriteResult::Done;
    default:
        return WriteResult::Unsupported;
    }
}

// Zero bytes for the binary level-7 kinds and blanks for every other kind, each the form isBlank
// reads as not set for those kinds.
void writeBlank(const Column& c, char* p) {
    const bool binary = c.kind == Kind::Int7 || c.kind == Kind::Double7;
    std::memset(p, binary ? 0 : ' ', static_cast<std::size_t>(c.info.length));
}

} // namespace pelmira::worktables::codec
