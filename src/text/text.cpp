/*
 * Converts text between Windows-1252 bytes and UTF-8, and provides trimming, case folding,
 * case-aware sets and integer parsing for cp1252 values. UTF-8 input is decoded one code point at
 * a time by decodeUtf8 and turned into one byte by fromCodePoint. The kHighControls table serves
 * both directions for the bytes 0x80 to 0x9F. Both conversions copy the leading ASCII run in one
 * piece through asciiPrefix before falling back to the per-character loop. Case folding goes
 * through upper(), and both equalsIgnoreCase and CaseInsensitiveSet rely on it, so stored and
 * queried texts fold the same way.
 */
#include "text/text.h"

#include "text/error.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace pelmira::text {

namespace {

// Unicode code points of the Windows-1252 bytes 0x80 to 0x9F. The five bytes that the code page
// leaves undefined carry the C1 control character of the same value, as Windows maps them.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

// Lies above every code point, so it can never be mistaken for a decoded character.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at s[i]; advances i past it. An ill-formed sequence (stray
// continuation byte, truncated or overlong sequence, surrogate, value above U+10FFFF) yields
// kInvalid and consumes one byte, so that every bad byte stands for one character.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t len;
    char32_t cp;
    char32_t min;
    // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF fall to the else branch, since they could only start
    // overlong forms or values above U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return kInvalid;
    }
    // A truncated sequence: fewer bytes remain than the lead byte announces. Callers only call
    // while i < s.size(), so this never underflows.
    if (s.size() - i < len) {
        ++i;
        return kInvalid;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kInvalid;
        }
        // Example: "é" is C3 A9, so cp starts at 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // The min bound rejects overlong forms; for example, E0 80 80 decodes to 0, which is below
    // 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kInvalid;
    }
    i += len;
    return cp;
}

// Code points below 0x80 and from 0xA0 to 0xFF are the same byte in cp1252. Anything else is
// searched for in the table, and its index gives the byte: U+20AC, at index 0, becomes 0x80.
char fromCodePoint(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    const auto* it = std::find(kHighControls.begin(), kHighControls.end(), cp);
    if (it != kHighControls.end())
        return static_cast<char>(0x80 + (it - kHighControls.begin()));
    return '?';
}

// Writes at most three bytes. In this file the callers pass only table entries and bytes 0xA0 to
// 0xFF, all below U+10000. For example, 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isTrimmed(char c, TrimRule rule) {
    switch (rule) {
    case TrimRule::Controls:
        // Compared as unsigned, so bytes from 0x80 up are kept rather than trimmed as negative
        // chars.
        return static_cast<unsigned char>(c) <= 32;
    case TrimRule::BlanksAndNuls:
        return c == ' ' || c == '\0';
    case TrimRule::BlanksAndTabs:
        return c == ' ' || c == '\t';
    case TrimRule::BlanksTabsReturns:
        return c == ' ' || c == '\t' || c == '\r';
    }
    return false;
}

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

// ß (0xDF) lies below the folded range and stays as it is. For example, á (0xE1) becomes Á (0xC1),
// and ÿ (0xFF) becomes Ÿ (0x9F).
char upperCp1252(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 0x20);
    // à..þ except the division sign ÷ (0xF7) fold onto À..Þ.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return static_cast<char>(b - 0x20);
    switch (b) {
    case 0x9A: // š
        return '\x8A';
    case 0x9C: // œ
        return '\x8C';
    case 0x9E: // ž
        return '\x8E';
    case 0xFF: // ÿ
        return '\x9F';
    default:
        return c;
    }
}

} // namespace

std::string toCp1252(std::string_view utf8) {
    // ASCII, nearly every value, is the same in both.
    if (isAscii(utf8))
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    appendCp1252(out, utf8);
    return out;
}

void appendCp1252(std::string& out, std::string_view utf8) {
    // Each decode step, valid or not, appends exactly one byte, which is why the output never
    // outgrows the input.
    std::size_t i = asciiPrefix(utf8);
    out.append(utf8.substr(0, i));
    while (i < utf8.size()) {
        const char32_t cp = decodeUtf8(utf8, i);
        out += cp == kInvalid ? '?' : fromCodePoint(cp);
    }
}

std::string toUtf8(std::string_view cp1252) {
    std::string out;
    // A guess of a quarter more for multi-byte characters; the string grows on its own if the
    // guess is too small.
    out.reserve(cp1252.size() + cp1252.size() / 4);
    appendToUtf8(out, cp1252);
    return out;
}

void appendToUtf8(std::string& out, std::string_view cp1252) {
    // The ASCII start, nearly always the whole text, in one piece.
    const std::size_t plain = asciiPrefix(cp1252);
    out.append(cp1252.substr(0, plain));
    for (char c : cp1252.substr(plain)) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else if (b < 0xA0)
            appendUtf8(out, kHighControls[b - 0x80]);
        else
            appendUtf8(out, b);
    }
}

// A valid sequence is consumed whole, so the cut never splits one. For example, "añb" with chars =
// 2 gives the 3 bytes of "añ".
std::string_view cutUtf8(std::string_view utf8, std::size_t chars) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < chars && i < utf8.size(); ++n)
        decodeUtf8(utf8, i);
    return utf8.substr(0, i);
}

std::string_view trimStart(std::string_view s, TrimRule rule) {
    while (!s.empty() && isTrimmed(s.front(), rule))
        s.remove_prefix(1);
    return s;
}

std::string_view trimEnd(std::string_view s, TrimRule rule) {
    while (!s.empty() && isTrimmed(s.back(), rule))
        s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s, TrimRule rule) {
    return trimEnd(trimStart(s, rule), rule);
}

std::string_view left(std::string_view s, std::size_t n) {
    return s.substr(0, n);
}

std::string_view right(std::string_view s, std::size_t n) {
    // The guard keeps s.size() - n from underflowing when n exceeds the length.
    return n >= s.size() ? s : s.substr(s.size() - n);
}

char upper(char c, CaseRule rule) {
    return rule == CaseRule::Ascii ? upperAscii(c) : upperCp1252(c);
}

std::string upper(std::string_view s, CaseRule rule) {
    std::string out(s);
    for (char& c : out)
        c = upper(c, rule);
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b, CaseRule rule) {
    // Folding maps one byte to one byte, so texts of different lengths can never match.
    if (a.size() != b.size())
        return false;
    // Bytes that are the same need no folding: names compared with themselves cost no calls.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && upper(a[i], rule) != upper(b[i], rule))
            return false;
    return true;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
    return out;
}

bool CaseInsensitiveSet::contains(std::string_view s) const {
    // The query is folded exactly as insert folds it, so "gla" is found after "GLA" was inserted.
    return folded_.find(upper(s, CaseRule::Cp1252)) != folded_.end();
}

void CaseInsensitiveSet::insert(std::string_view s) {
    folded_.insert(upper(s, CaseRule::Cp1252));
}

bool CaseSensitiveSet::contains(std::string_view s) const {
    return items_.find(s) != items_.end();
}

void CaseSensitiveSet::add(std::string_view s) {
    // The transparent hash lets contains() look up a string_view, so a std::string is built only
    // for a new item.
    if (!contains(s))
        items_.emplace(std::string(s));
}

std::int32_t strToInt(std::string_view cp1252) {
    // Declared as returning int32_t so that `return fail();` type-checks in every branch; it
    // always throws.
    auto fail = [&]() -> std::int32_t {
        throw Error("'" + toUtf8(cp1252) + "' no es un valor entero válido");
    };
    std::string_view s = cp1252;
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // A sign may come before "$": "-$1" gives ~1 + 1 = 0xFFFFFFFF, which is -1.
    if (!s.empty() && s.front() == '$') {
        // Hexadecimal: the digits give the 32 bits of the value.
        s.remove_prefix(1);
        if (s.empty())
            return fail();
        std::uint64_t value = 0;
        for (char c : s) {
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return fail();
            value = value * 16 + static_cast<std::uint64_t>(digit);
            // Checked after each digit, so the 64-bit accumulator cannot overflow; "$100000000"
            // fails at its ninth digit.
            if (value > 0xFFFFFFFFu)
                return fail();
        }
        auto bits = static_cast<std::uint32_t>(value);
        if (negative)
            bits = ~bits + 1u;
        return static_cast<std::int32_t>(bits);
    }
    if (s.empty())
        return fail();
    std::int64_t value = 0;
    // Allowing 2147483648 for negatives lets INT32_MIN parse; the negation happens in 64 bits
    // before the value is narrowed.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (char c : s) {
        // Any non-digit fails here, trailing blanks included.
        if (c < '0' || c > '9')
            return fail();
        value = value * 10 + (c - '0');
        if (value > limit)
            return fail();
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace pelmira::text
