/*
 * Tests the text module through table-driven cases, each looped over with a trace or a streamed
 * value so that a failure names its input. The areas covered are conversion between UTF-8 and
 * Windows-1252, cutting UTF-8 text by characters, the trim rules, left and right, the two case
 * rules and the sets built on them, and strToInt with its accepted forms, its rejections and its
 * error message.
 */
#include "text/error.h"
#include "text/text.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

using namespace pelmira;
using namespace pelmira::text;

namespace {

// One conversion case: UTF-8 input and the exact Windows-1252 bytes toCp1252 must produce.
struct Conversion {
    const char* utf8;
    const char* cp1252;
};

// A character with a Windows-1252 byte becomes that byte, and any other character or ill-formed
// byte becomes '?'. The two-byte sequences of the C1 controls that Windows-1252 leaves unassigned
// map back to their own byte value.
TEST(Text, ToCp1252MapsEveryCharacterOrReplacesIt) {
    const Conversion cases[] = {
        {"Aula 3", "Aula 3"},
        {"Jos\xC3\xA9 Mu\xC3\xB1oz", "Jos\xE9 Mu\xF1oz"},
        {"VALENCI\xC3\x81", "VALENCI\xC1"},
        {"\xE2\x82\xAC", "\x80"},                                 // euro sign
        {"\xC5\xA0\xC5\xA1\xC5\x92\xC5\x93", "\x8A\x9A\x8C\x9C"}, // Š š Œ œ
        {"\xC5\xBD\xC5\xBE\xC5\xB8\xC3\xBF", "\x8E\x9E\x9F\xFF"}, // Ž ž Ÿ ÿ
        {"\xE2\x80\x9C"
         "a"
         "\xE2\x80\x9D",
         "\x93"
         "a"
         "\x94"}, // curly quotes
        {"\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", "\x81\x8D\x8F\x90\x9D"},
        // Characters that Windows-1252 lacks: one '?' each, whatever their UTF-8 length.
        {"\xC5\x8C"
         "saka",
         "?saka"},                          // Ō
        {"\xE4\xB8\xAD\xE6\x96\x87", "??"}, // two CJK characters
        {"a\xF0\x9F\x98\x80"
         "b",
         "a?b"},           // emoji
        {"\xC2\x80", "?"}, // C1 control without a cp1252 byte
        // Ill-formed UTF-8: one '?' per bad byte.
        {"a\xC3", "a?"}, // truncated sequence
        {"\xC3(", "?("},
        {"\xC0\xAF", "??"},           // overlong '/'
        {"\xED\xA0\x80", "???"},      // UTF-16 surrogate
        {"\xF4\x90\x80\x80", "????"}, // above U+10FFFF
        {"\x80"
         "x",
         "?x"}, // stray continuation byte
    };
    // The input is streamed so that a failure shows which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(toCp1252(c.utf8), c.cp1252) << c.utf8;
}

// The ASCII run is found eight bytes at a time: a character beyond ASCII is seen wherever it
// stands, in the first word, across words or in the bytes after the last whole word.
TEST(Text, AsciiIsToldApartAtEveryPlace) {
    // Lengths 0 to 20 cover runs shorter than one eight-byte word, exactly one or two words, and
    // tails of up to four bytes past two words. Each place is tried for the non-ASCII character.
    // For length 3 and at 1, "a" + two bytes + "a" must become three cp1252 bytes.
    for (std::size_t length = 0; length <= 20; ++length) {
        const std::string plain(length, 'a');
        EXPECT_TRUE(isAscii(plain)) << length;
        EXPECT_EQ(toCp1252(plain), plain);
        for (std::size_t at = 0; at < length; ++at) {
            std::string withEnye = plain;
            withEnye.replace(at, 1, "\xC3\xB1"); // n with tilde, two bytes in UTF-8
            EXPECT_FALSE(isAscii(withEnye)) << length << " " << at;
            std::string expected = plain;
            expected[at] = '\xF1';
            EXPECT_EQ(toCp1252(withEnye), expected) << length << " " << at;
            // The converted text must be added after the existing "x", not written over it.
            std::string appended = "x";
            appendCp1252(appended, withEnye);
            EXPECT_EQ(appended, "x" + expected);
        }
    }
}

TEST(Text, EveryCp1252ByteRoundTripsThroughUtf8) {
    // Every byte from 1 to 255, assigned or not, must come back unchanged after a trip through
    // UTF-8.
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(toCp1252(toUtf8(one)), one) << b;
    }
    EXPECT_EQ(toUtf8("\x80"), "\xE2\x82\xAC");
    // An unassigned byte turns into the C1 control of the same value, which the first test maps
    // back to that byte.
    EXPECT_EQ(toUtf8("\x81"), "\xC2\x81");
    EXPECT_EQ(toUtf8("Espa\xF1"
                     "a"),
              "Espa\xC3\xB1"
              "a");
}

// The count is in characters. A count past the end returns the whole text, 0 returns nothing, and
// a four-byte sequence counts as one character.
TEST(Text, CutUtf8CountsCharactersNotBytes) {
    const std::string accented = "\xC3\x81\xC3\x89\xC3\x8D\xC3\x93\xC3\x9A"
                                 "abcde"; // ÁÉÍÓÚabcde
    EXPECT_EQ(cutUtf8(accented, 3), "\xC3\x81\xC3\x89\xC3\x8D");
    EXPECT_EQ(cutUtf8(accented, 6), "\xC3\x81\xC3\x89\xC3\x8D\xC3\x93\xC3\x9A"
                                    "a");
    EXPECT_EQ(cutUtf8(accented, 10), accented);
    EXPECT_EQ(cutUtf8(accented, 50), accented);
    EXPECT_EQ(cutUtf8(accented, 0), "");
    EXPECT_EQ(cutUtf8("\xF0\x9F\x98\x80"
                      "xy",
                      2),
              "\xF0\x9F\x98\x80"
              "x");
    // Five accented characters take ten UTF-8 bytes but only five Windows-1252 bytes.
    EXPECT_EQ(toCp1252(cutUtf8(accented, 5)).size(), 5u);
}

TEST(Text, EachTrimRuleRemovesItsOwnCharacters) {
    struct Case {
        TrimRule rule;
        std::string in;
        std::string both, start, end;
    };
    const std::string nul(1, '\0');
    // Each row lists the input and the expected result of trim, trimStart and trimEnd. Controls
    // removes every byte up to the space, NUL included. BlanksAndNuls removes only spaces and
    // NULs, BlanksAndTabs only spaces and tabs, and BlanksTabsReturns adds carriage returns.
    const Case cases[] = {
        {TrimRule::Controls, "  Aula\t", "Aula", "Aula\t", "  Aula"},
        {TrimRule::Controls, "\r\n\x01 a  b \x1F", "a  b", "a  b \x1F", "\r\n\x01 a  b"},
        {TrimRule::Controls, nul + "x" + nul, "x", "x" + nul, nul + "x"},
        // The no-break space (cp1252 0xA0) is no blank.
        {TrimRule::Controls, "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
        {TrimRule::Controls, "   ", "", "", ""},
        {TrimRule::Controls, "", "", "", ""},
        {TrimRule::BlanksAndNuls, " " + nul + "ab c" + nul + " ", "ab c", "ab c" + nul + " ",
         " " + nul + "ab c"},
        {TrimRule::BlanksAndNuls, "\tab\r", "\tab\r", "\tab\r", "\tab\r"},
        {TrimRule::BlanksAndTabs, " \tk = v\t ", "k = v", "k = v\t ", " \tk = v"},
        {TrimRule::BlanksAndTabs, "\rk\r", "\rk\r", "\rk\r", "\rk\r"},
        {TrimRule::BlanksAndTabs, nul + "k", nul + "k", nul + "k", nul + "k"},
        {TrimRule::BlanksTabsReturns, "\r\t k \r\t", "k", "k \r\t", "\r\t k"},
    };
    for (const auto& c : cases) {
        // The rule is traced as a number because the enum has no printer.
        SCOPED_TRACE(static_cast<int>(c.rule));
        SCOPED_TRACE(c.in);
        EXPECT_EQ(trim(c.in, c.rule), c.both);
        EXPECT_EQ(trimStart(c.in, c.rule), c.start);
        EXPECT_EQ(trimEnd(c.in, c.rule), c.end);
    }
}

TEST(Text, LeftAndRight) {
    // A count larger than the text returns the whole text, and a count of 0 from the right returns
    // nothing.
    EXPECT_EQ(left("abcdef", 3), "abc");
    EXPECT_EQ(left("ab", 3), "ab");
    EXPECT_EQ(right("abcdef", 2), "ef");
    EXPECT_EQ(right("ab", 5), "ab");
    EXPECT_EQ(right("ab", 0), "");
}

TEST(Text, EachCaseRuleFoldsItsOwnLetters) {
    struct Case {
        char in;
        char ascii;  // upper-case form under CaseRule::Ascii
        char cp1252; // and under CaseRule::Cp1252
    };
    // Ascii folds only a to z. Cp1252 also maps the lower-case letters of the upper half to their
    // capitals, and leaves unchanged the bytes that have no single capital or are no letter.
    const Case cases[] = {
        {'a', 'A', 'A'},          {'z', 'Z', 'Z'},          {'A', 'A', 'A'},
        {'1', '1', '1'},          {'@', '@', '@'},          {'[', '[', '['},
        {'`', '`', '`'},          {'{', '{', '{'},          {'\xE1', '\xE1', '\xC1'},
        {'\xF1', '\xF1', '\xD1'}, {'\xE7', '\xE7', '\xC7'}, {'\xFE', '\xFE', '\xDE'},
        {'\x9A', '\x9A', '\x8A'}, {'\x9C', '\x9C', '\x8C'}, {'\x9E', '\x9E', '\x8E'},
        {'\xFF', '\xFF', '\x9F'}, {'\xF7', '\xF7', '\xF7'}, // division sign
        {'\xDF', '\xDF', '\xDF'},                           // sharp s has no single capital
        {'\xB5', '\xB5', '\xB5'}, {'\xAA', '\xAA', '\xAA'}, {'\xC1', '\xC1', '\xC1'},
    };
    for (const auto& c : cases) {
        // The cast through unsigned char makes a high byte show as 128 to 255 rather than as a
        // negative number where char is signed.
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.in)));
        EXPECT_EQ(upper(c.in, CaseRule::Ascii), c.ascii);
        EXPECT_EQ(upper(c.in, CaseRule::Cp1252), c.cp1252);
    }
    EXPECT_EQ(upper("M\xFAsica", CaseRule::Cp1252), "M\xDASICA");
    // Under Ascii the accented byte stays lower-case while the letters around it are raised.
    EXPECT_EQ(upper("M\xFAsica.dbf", CaseRule::Ascii), "M\xFASICA.DBF");
}

TEST(Text, ComparisonsWithoutRegardToCase) {
    struct Case {
        const char* a;
        const char* b;
        bool ascii;
        bool cp1252;
    };
    // Each row gives two texts and the expected result under Ascii, then under Cp1252. Texts of
    // different lengths never match, and bytes that are no case pair of each other fail under both
    // rules.
    const Case cases[] = {
        {"gla", "GLA", true, true},
        {"gla", "glas", false, false},
        {"asigt.dbf", "ASIGT.DBF", true, true},
        {"\x9C"
         "uvre",
         "\x8C"
         "UVRE",
         false, true},
        {"m\xFAs", "M\xDAS", false, true},
        {"a\xF7", "A\xD7", false, false},
        {"", "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(equalsIgnoreCase(c.a, c.b, CaseRule::Ascii), c.ascii);
        EXPECT_EQ(equalsIgnoreCase(c.a, c.b, CaseRule::Cp1252), c.cp1252);
    }
    // The command line's keywords and the help file's object paths: A-Z only.
    EXPECT_EQ(lowerAscii("EXPORTAR"), "exportar");
    // Only A to Z are lowered, and the high byte is kept as it is.
    EXPECT_EQ(lowerAscii("Importar \xC1/Index.HHC"), "importar \xC1/index.hhc");
}

TEST(Text, CaseInsensitiveSetIgnoresLetterCase) {
    CaseInsensitiveSet set;
    set.insert("gla");
    set.insert("M\xFAs");
    EXPECT_TRUE(set.contains("GLA"));
    // The accented byte matches its capital, so the set follows the Cp1252 rule; "MUS" differs in
    // an accented letter and is not found.
    EXPECT_TRUE(set.contains("m\xDAS"));
    EXPECT_FALSE(set.contains("MUS"));
    set.clear();
    EXPECT_FALSE(set.contains("gla"));
}

TEST(Text, CaseSensitiveSetTellsLetterCaseApart) {
    CaseSensitiveSet list;
    list.add("M\xFAsica");
    list.add("M\xDASICA");
    list.add("M\xFAsica");
    // Adding the same text a second time adds nothing, while a different letter case counts as
    // another entry: 3 adds give 2 entries.
    EXPECT_EQ(list.size(), 2u);
    EXPECT_TRUE(list.contains("M\xFAsica"));
    EXPECT_TRUE(list.contains("M\xDASICA"));
    EXPECT_FALSE(list.contains("m\xFAsica"));
    list.clear();
    EXPECT_EQ(list.size(), 0u);
}

TEST(Text, StrToIntAcceptsDecimalAndHexadecimal) {
    // Leading spaces and a sign are allowed, and the sign may come before '$'. Hexadecimal is read
    // as 32 bits, so $80000000 gives INT_MIN and $FFFFFFFF gives -1, whereas decimal values must
    // fit the int32 range.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"0", 0},
        {"42", 42},
        {"007", 7},
        {"   7", 7},
        {"-5", -5},
        {"+5", 5},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$FF", 255},
        {"$ff", 255},
        {"$0001A2b3", 0x1A2B3},
        {"$7FFFFFFF", INT_MAX},
        {"$80000000", INT_MIN},
        {"$FFFFFFFF", -1},
        {"$0000000000FF", 255}, // leading zeros do not count towards the 32 bits
        {" -$10", -16},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(strToInt(in), out) << in;
}

TEST(Text, StrToIntRejectsEverythingElse) {
    // Trailing blanks, tabs, a "0x" prefix, a doubled sign, inner spaces and values outside 32
    // bits are all rejected. $100000000 needs nine significant digits, while the leading zeros of
    // $0000000000FF are ignored.
    const char* cases[] = {
        "",
        " ",
        "7 ",
        "\t7",
        "abc",
        "1a",
        "1.5",
        "$",
        "$G",
        "+",
        "-",
        "2147483648",
        "-2147483649",
        "$100000000",
        "0x10",
        "--1",
        "1 2",
        "$ 1",
        "99999999999999999999",
    };
    for (const char* in : cases)
        EXPECT_THROW(strToInt(in), Error) << '"' << in << '"';
}

TEST(Text, StrToIntMessageQuotesTheTextInUtf8) {
    // The lambda returns "no error" when nothing is thrown, so a missing exception fails the
    // comparison with a readable value.
    auto message = [](std::string_view in) {
        try {
            strToInt(in);
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message("7 "), "'7 ' no es un valor entero válido");
    // The single byte of the input shows up as two bytes in the message, because the quoted text
    // is converted to UTF-8.
    EXPECT_EQ(message("\xE9"), "'\xC3\xA9' no es un valor entero válido");
}

} // namespace
