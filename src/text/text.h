#pragma once

// 8-bit text. Inside Pelmira every value that comes from the centre document or goes to a work
// table is a Windows-1252 byte string (std::string holding cp1252 bytes). Messages for the user
// are UTF-8; data embedded in a message is converted with toUtf8().

#include "text/words.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace pelmira::text {

// The two items of the language selector, as cp1252 bytes ("VALENCIÁ" ends in 0xC1).
inline constexpr std::string_view kValencian = "VALENCI\xC1";
inline constexpr std::string_view kCastilian = "CASTELLANO";

// UTF-8 to Windows-1252. A character that Windows-1252 lacks, and any byte that is not part of a
// valid UTF-8 sequence, becomes '?'.
std::string toCp1252(std::string_view utf8);
// The same, appended to `out`; `utf8` must not lie inside `out`. It never adds more bytes than
// `utf8` has.
void appendCp1252(std::string& out, std::string_view utf8);
// isAscii(), copyShort() and the other word-at-a-time helpers are in text/words.h.

// Windows-1252 to UTF-8. The five codes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 control characters of the same value, as Windows does.
std::string toUtf8(std::string_view cp1252);
// The same, appended to `out`.
void appendToUtf8(std::string& out, std::string_view cp1252);

// The first `chars` characters (code points) of a UTF-8 text; the whole text when shorter.
std::string_view cutUtf8(std::string_view utf8, std::size_t chars);

// Which characters a trim removes. Each kind of text has its own rule.
enum class TrimRule {
    Controls,          // every code up to and including 32: values of the centre document
    BlanksAndNuls,     // blank (0x20) and NUL: dBase field bytes, padded with either
    BlanksAndTabs,     // blank and tab: the start of an INI line
    BlanksTabsReturns, // blank, tab and CR: the end of an INI line
};

// `s` without the characters of `rule` at both ends, at its start, or at its end; inner ones
// stay. Works on UTF-8 and on cp1252 alike (those codes are single bytes in both).
std::string_view trim(std::string_view s, TrimRule rule);
std::string_view trimStart(std::string_view s, TrimRule rule);
std::string_view trimEnd(std::string_view s, TrimRule rule);

// First / last n characters of a cp1252 text (one byte per character).
std::string_view left(std::string_view s, std::size_t n);
std::string_view right(std::string_view s, std::size_t n);

// Which letters a comparison without regard to letter case folds.
enum class CaseRule {
    // A-Z and a-z only, every other byte as it is: names Windows compares that way (file
    // names, INI sections and keys, dBase field names) and the command line's keywords.
    Ascii,
    // A-Z and the accented Windows-1252 letters, so that "gla" equals "GLA" and "á" equals
    // "Á": the abbreviation lists.
    Cp1252,
};

// The upper-case form under `rule`.
char upper(char c, CaseRule rule);
std::string upper(std::string_view s, CaseRule rule);
bool equalsIgnoreCase(std::string_view a, std::string_view b, CaseRule rule);

// A-Z in lower case, every other byte as it is.
std::string lowerAscii(std::string_view s);

// A list of abbreviations handed out so far, membership ignoring letter case (CaseRule::Cp1252).
class CaseInsensitiveSet {
public:
    bool contains(std::string_view s) const;
    void insert(std::string_view s);
    void clear() { folded_.clear(); }

private:
    std::unordered_set<std::string> folded_;
};

// A set of texts compared byte for byte, so letter case counts: "Música" and "MÚSICA" differ.
// UsedCodes and UsedNames are such sets: they are described as sorted lists, but only whether
// one holds a text is ever asked, never their order, so a hash set answers the same.
class CaseSensitiveSet {
public:
    bool contains(std::string_view s) const;
    void add(std::string_view s); // no-op when already present
    void clear() { items_.clear(); }
    std::size_t size() const { return items_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> items_;
};
// The name the export's UsedCodes and UsedNames were first declared with.
using SortedStringList = CaseSensitiveSet;

// Integer conversion with the rules the program relies on: optional leading blanks, an optional
// sign, decimal digits, or "$" followed by hexadecimal digits (read as 32 bits, so "$FFFFFFFF" is
// -1). Anything else, trailing blanks included, throws pelmira::Error with the message
// "'<text>' no es un valor entero válido".
std::int32_t strToInt(std::string_view cp1252);

} // namespace pelmira::text
