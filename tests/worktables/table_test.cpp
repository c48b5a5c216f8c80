/*
 * Tests the work-table layer end to end: tables are made with rebuild or opened, filled through
 * append, edit and post, and checked both through the Table API and by reading the saved file's
 * bytes. Small helpers build field specs, the seven export schemas, numbered sample tables and a
 * walk over live records. The tests cover text and number conversion, error messages that name the
 * table, field and record, cursor moves with delete and pack, locate, exclusive locking checked
 * across processes with fork, saving and how it fails, rebuild's cleanup and refusals, and tables
 * written by other tools. A table saves its changes when it is closed or destroyed, so every check
 * on the file comes after one of those.
 */
#include "support/error_of.h"
#include "test_support.h"
#include "text/error.h"
#include "text/text.h"
#include "worktables/field_codec.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmira::worktables {
namespace {

using namespace test;
using pelmira::testing::errorOf;
using ::testing::HasSubstr;

// Shorthands for FieldSpec. Only text takes a width; the other three pass 0 and leave the byte
// length to the type, as lengthOf below spells out.
FieldSpec text(const char* name, int width) {
    return {name, FieldType::Text, width};
}
FieldSpec logical(const char* name) {
    return {name, FieldType::Logical, 0};
}
FieldSpec integer(const char* name) {
    return {name, FieldType::Integer, 0};
}
FieldSpec number(const char* name) {
    return {name, FieldType::Float, 0};
}

// The seven work tables as the export run creates them.
struct NamedSchema {
    // Passed to rebuild as the table name. The file on disk is this name in capitals plus ".DBF",
    // and the round-trip test looks for exactly that path.
    const char* table;
    Schema schema;
};

// Built once on the first call as a function-local static, so every test that walks the schemas
// shares one vector.
const std::vector<NamedSchema>& workTables() {
    static const std::vector<NamedSchema> tables = {
        {"ASIGNOMT",
         {text("COD", 10), text("CODLARGO", 10), text("NOMBRE", 80), text("MATERIA", 8),
          text("CODTAREA", 12), logical("ESTAREA"), text("ABREV_ITACA", 10)}},
        {"PROFT",
         {text("ABREV", 10), text("NOMBRE", 80), text("DEPART", 40), text("DNI", 14),
          text("X_EMPLEADO", 10), text("F_TOMAPOS", 10), text("ENSENANZA", 5)}},
        {"AULAT",
         {text("ABREV", 10), text("NOMBRE", 80), text("EDIFICIO", 1), integer("MAXALUM"),
          text("DEPCENTRO", 10), text("ABREV_ITACA", 10)}},
        {"CURSOST",
         {text("ABREV", 3), text("TURNO", 1), text("NIVEL", 5), text("CURSO", 3), text("CLAVE", 10),
          text("ESTUD", 40)}},
        {"GRUPOST",
         {text("ABREV", 10), text("TURNO", 1), text("NIVEL", 5), text("CURSO", 3), text("GRUPO", 2),
          text("CLAVE", 10), text("CLAVECURSO", 10), text("DESCRIP", 80), text("ENSENANZA", 10),
          text("TUTOR", 10)}},
        {"ASIGT",
         {text("CASIG", 10), text("CPROF", 10), text("CGRUP", 10), text("CAULA", 10),
          text("TURNO", 1), text("NIVEL", 5), text("CURSO", 3), text("GRUPO", 2), number("HORAS"),
          text("SESIONES", 20), text("CLAVE", 10), text("CLAVECURSO", 10), text("CTAREA", 10),
          text("ASIG_ITACA", 10)}},
        {"DIASHORAST",
         {text("DIHO", 10), text("CODDIHO", 10), text("DIA", 20), text("TEXTODIA", 20),
          text("HORA", 8), text("TEXTOHOR", 15), text("HORADESDE", 8), text("HORAHASTA", 8),
          text("MINUTOS", 8), integer("SESION_ORDEN"), text("PLANTILLA", 20)}},
    };
    return tables;
}

// Maps each FieldType to the type letter expected both in the file's descriptors and in
// fields()[i].type after reopening. '?' is returned only for a value outside the four enumerators.
char letterOf(FieldType t) {
    switch (t) {
    case FieldType::Text:
        return 'C';
    case FieldType::Logical:
        return 'L';
    case FieldType::Integer:
        return 'I';
    case FieldType::Float:
        return 'O';
    }
    return '?';
}

// Byte length each type takes in a record, used to work out the expected record length. Text takes
// its declared width, logical 1, integer 4, float 8.
int lengthOf(const FieldSpec& f) {
    switch (f.type) {
    case FieldType::Text:
        return f.width;
    case FieldType::Logical:
        return 1;
    case FieldType::Integer:
        return 4;
    case FieldType::Float:
        return 8;
    }
    return 0;
}

// A value that fills the field: a full-width text with an accented letter, or a number.
std::string fullText(const FieldSpec& f, int row) {
    // Starts with a letter that depends on the row ('A' for row 0, 'B' for row 1), followed by one
    // byte above 0x7F, so both rows differ and the text is not plain ASCII.
    std::string s = std::string(1, static_cast<char>('A' + row)) + "\xE9"; // "Aé"
    // Pads with letters chosen by position: the character at index i is 'a' + i % 26. For width 10
    // on row 0, indexes 2 to 9 give "cdefghij" after the first two bytes.
    while (static_cast<int>(s.size()) < f.width)
        s += static_cast<char>('a' + (s.size() % 26));
    // The cut is needed for fields narrower than the two-byte start. For width 1, "A" plus the
    // high byte becomes just "A".
    return s.substr(0, static_cast<std::size_t>(f.width));
}

TEST(WorkTableSchemas, RoundTripEverySchemaWithExactLayout) {
    // Each schema gets its own ScratchFolder, so the file checks below only ever see that one
    // table.
    for (const auto& [name, schema] : workTables()) {
        SCOPED_TRACE(name);
        ScratchFolder dir;
        {
            // The table lives inside this block, so it is closed and saved before the raw file is
            // read further down.
            auto t = Table::rebuild(workFolder(dir), name, schema);
            for (int row = 0; row < 2; ++row) {
                t.append();
                for (const auto& f : schema) {
                    switch (f.type) {
                    case FieldType::Text:
                        t.setText(f.name, fullText(f, row));
                        break;
                    case FieldType::Logical:
                        t.setLogical(f.name, row == 0);
                        break;
                    case FieldType::Integer:
                        t.setInteger(f.name, row == 0 ? 42 : -7);
                        break;
                    case FieldType::Float:
                        t.setNumber(f.name, row == 0 ? 4 : 2.5);
                        break;
                    }
                }
                t.post();
            }
            t.append(); // a third row left blank
            t.post();
            t.close();
        }
        // rebuild stores the file under the upper-case name with the ".DBF" extension, whatever
        // case the schema name uses.
        const fs::path file = dir / (std::string(name) + ".DBF");
        ASSERT_TRUE(fs::exists(file));

        const auto bytes = readBytes(file);
        // The header is 68 bytes, plus 48 bytes for each field descriptor, plus one terminator
        // byte. For ASIGNOMT's 7 fields that is 68 + 336 + 1 = 405.
        const std::size_t headerLength = 68 + 48 * schema.size() + 1;
        // Starts at 1 for the status byte that comes before every record. ASIGNOMT gives 1 + 10 +
        // 10 + 80 + 8 + 12 + 1 + 10 = 132.
        std::size_t recordLength = 1;
        for (const auto& f : schema)
            recordLength += static_cast<std::size_t>(lengthOf(f));
        // Header, three records, and one end-of-file byte. For ASIGNOMT that is 405 + 3 × 132 + 1
        // = 802 bytes.
        ASSERT_EQ(bytes.size(), headerLength + 3 * recordLength + 1);
        // The first byte of the header must be 0x04 for every table that rebuild writes.
        EXPECT_EQ(bytes[0], 0x04);
        // Bytes 4 to 7 hold the record count as a 32-bit little-endian number; three rows were
        // posted, including the blank one.
        EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24, 3);
        // Bytes 8–9 and 10–11 are 16-bit little-endian header and record lengths. They must match
        // the sizes worked out above, since readers use them to find the records.
        EXPECT_EQ(static_cast<std::size_t>(bytes[8] | bytes[9] << 8), headerLength);
        EXPECT_EQ(static_cast<std::size_t>(bytes[10] | bytes[11] << 8), recordLength);
        // The last byte of the header is the 0x0D terminator that ends the descriptors, and the
        // file ends with 0x1A after the last record.
        EXPECT_EQ(bytes[headerLength - 1], 0x0D);
        EXPECT_EQ(bytes.back(), 0x1A);
        for (std::size_t i = 0; i < schema.size(); ++i) {
            // Descriptor i starts at 68 + 48 × i. Its name is NUL-terminated at the start, so
            // reading it as a C string must stop exactly at the field name.
            const unsigned char* d = bytes.data() + 68 + 48 * i;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(d)), schema[i].name);
            EXPECT_EQ(d[32], letterOf(schema[i].type));
            // Byte 33 is the field's byte length and the byte after it must be zero for every type
            // this writer produces.
            EXPECT_EQ(d[33], lengthOf(schema[i]));
            EXPECT_EQ(d[34], 0);
        }

        // Reopening must give back the same layout through fields(): the name, the type letter and
        // the byte length of each field.
        auto t = Table::open(workFolder(dir), name);
        ASSERT_EQ(t.fields().size(), schema.size());
        for (std::size_t i = 0; i < schema.size(); ++i) {
            EXPECT_EQ(t.fields()[i].name, schema[i].name);
            EXPECT_EQ(t.fields()[i].type, letterOf(schema[i].type));
            EXPECT_EQ(t.fields()[i].length, lengthOf(schema[i]));
        }
        // The blank third row still counts as a record, so first() lands on record 1 and next()
        // walks through all three before eof().
        ASSERT_EQ(t.recordCount(), 3u);
        ASSERT_TRUE(t.first());
        for (int row = 0; row < 3; ++row) {
            ASSERT_FALSE(t.eof());
            EXPECT_EQ(t.recNo(), static_cast<std::uint32_t>(row + 1));
            for (const auto& f : schema) {
                SCOPED_TRACE(f.name);
                // A row appended and posted with nothing set reads as blank in every field, and
                // its text is "" for all four types.
                if (row == 2) {
                    EXPECT_TRUE(t.isBlank(f.name));
                    EXPECT_EQ(t.text(f.name), "");
                    continue;
                }
                switch (f.type) {
                case FieldType::Text:
                    EXPECT_EQ(t.text(f.name), fullText(f, row));
                    break;
                case FieldType::Logical:
                    EXPECT_EQ(t.logical(f.name), row == 0);
                    EXPECT_EQ(t.text(f.name), row == 0 ? "T" : "F");
                    break;
                case FieldType::Integer:
                    EXPECT_EQ(t.integer(f.name), row == 0 ? 42 : -7);
                    EXPECT_EQ(t.text(f.name), row == 0 ? "42" : "-7");
                    break;
                case FieldType::Float:
                    EXPECT_EQ(t.number(f.name), row == 0 ? 4 : 2.5);
                    EXPECT_EQ(t.text(f.name), row == 0 ? "4" : "2.5");
                    break;
                }
            }
            t.next();
        }
        EXPECT_TRUE(t.eof());
    }
}

// Bytes written by hand from the level-7 layout: header, descriptors, terminator, records.
TEST(Level7Bytes, MatchHandWrittenFile) {
    ScratchFolder dir;
    {
        // The name is given in lower case; the file read back further down is BYTES.DBF, so the
        // stored file name is upper case.
        auto t = Table::rebuild(workFolder(dir), "bytes",
                                {text("NOMBRE", 4), logical("OK"), integer("N"), number("F")});
        t.append();
        t.setText("NOMBRE", "Jos\xE9");
        t.setLogical("OK", true);
        t.setInteger("N", 3);
        t.setNumber("F", 3.5);
        t.post();
        t.append();
        t.setText("NOMBRE", "ab");
        t.setLogical("OK", false);
        t.setInteger("N", -1);
        t.setNumber("F", -2);
        t.post();
        t.append(); // blank
        t.post();
        t.close();
    }
    // The expected file is built from zeros, and only the bytes this writer sets are filled in by
    // hand. The date bytes 1 to 3 are compared separately and then zeroed, because they change
    // from day to day.
    std::vector<unsigned char> expected(68, 0);
    expected[0] = 0x04;
    expected[4] = 3;    // records
    expected[8] = 0x05; // header length 68 + 4 x 48 + 1 = 261 = 0x0105
    expected[9] = 0x01;
    expected[10] = 1 + 4 + 1 + 4 + 8; // record length
    expected[29] = 0x57;
    std::memcpy(expected.data() + 32, "DBWINWE0", 8);
    auto descriptor = [&](const char* name, char type, unsigned char length) {
        std::vector<unsigned char> d(48, 0);
        std::memcpy(d.data(), name, std::strlen(name));
        d[32] = static_cast<unsigned char>(type);
        d[33] = length;
        expected.insert(expected.end(), d.begin(), d.end());
    };
    descriptor("NOMBRE", 'C', 4);
    descriptor("OK", 'L', 1);
    descriptor("N", 'I', 4);
    descriptor("F", 'O', 8);
    expected.push_back(0x0D);
    const std::vector<unsigned char> records = {
        // live, "José", T, 3 -> 80 00 00 03, 3.5 = 40 0C 00.. with the sign bit set
        0x20, 'J', 'o', 's', 0xE9, 'T', 0x80, 0x00, 0x00, 0x03, //
        0xC0, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,         //
        // live, "ab  ", F, -1 -> 7F FF FF FF, -2 = C0 00.. with every bit inverted
        0x20, 'a', 'b', ' ', ' ', 'F', 0x7F, 0xFF, 0xFF, 0xFF, //
        0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,        //
        // live, blank: text blanks, logical blank, integer and float all zero
        0x20, ' ', ' ', ' ', ' ', ' ', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
        0x1A};
    expected.insert(expected.end(), records.begin(), records.end());

    // The sizes must match before the byte-by-byte comparison, so a length mismatch is reported on
    // its own.
    auto actual = readBytes(dir / "BYTES.DBF");
    ASSERT_EQ(actual.size(), expected.size());
    // The date of last update is today's.
    const std::time_t now = std::time(nullptr);
    // localtime_r fills the caller's struct instead of a shared static one.
    std::tm local{};
    localtime_r(&now, &local);
    // Byte 1 is compared with tm_year, the number of years since 1900. The month needs the +1
    // because tm_mon counts from 0.
    EXPECT_EQ(actual[1], local.tm_year);
    EXPECT_EQ(actual[2], local.tm_mon + 1);
    EXPECT_EQ(actual[3], local.tm_mday);
    // Clearing the date bytes lets the whole vector be compared against the hand-written one,
    // which holds zeros there.
    actual[1] = actual[2] = actual[3] = 0;
    EXPECT_EQ(actual, expected);
}

TEST(Level7Bytes, RebuildLeavesAValidEmptyTableAtOnce) {
    ScratchFolder dir;
    auto t = Table::rebuild(workFolder(dir), "Proft", {text("ABREV", 10), integer("N")});
    // name() keeps the case it was given, while the file on disk is upper case.
    EXPECT_EQ(t.name(), "Proft");
    EXPECT_EQ(t.path(), dir / "PROFT.DBF");
    const auto bytes = readBytes(dir / "PROFT.DBF");
    // An empty table is just the header (68 + 2 × 48 + 1 = 165 bytes) plus the 0x1A end byte. This
    // shows rebuild writes the file right away instead of waiting for close.
    ASSERT_EQ(bytes.size(), 68u + 2 * 48 + 1 + 1);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes.back(), 0x1A);
    EXPECT_EQ(t.recordCount(), 0u);
    EXPECT_FALSE(t.first());
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 0u);
    // No temporary or index file is left in the folder next to the table.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"PROFT.DBF"});
}

TEST(Level7Bytes, NegativeAndExtremeNumbersRoundTrip) {
    ScratchFolder dir;
    // Covers signed zero, values near the double limits, and a fraction with no exact binary form
    // (0.1). EXPECT_EQ needs them back bit for bit, so the stored form must lose nothing.
    const std::vector<double> floats = {0.0, -0.0, 1e-300, -1e300, 0.1, -123456.789, 4};
    const std::vector<std::int32_t> ints = {0, 1, -1, 2147483647, -2147483647, 100000};
    {
        auto t = Table::rebuild(workFolder(dir), "NUMS", {integer("I"), number("O")});
        for (std::size_t i = 0; i < std::max(floats.size(), ints.size()); ++i) {
            t.append();
            if (i < ints.size())
                t.setInteger("I", ints[i]);
            if (i < floats.size())
                t.setNumber("O", floats[i]);
            t.post();
        }
    }
    auto t = Table::open(workFolder(dir), "NUMS");
    std::size_t i = 0;
    // next() runs before ++i in the loop's increment, so i counts the records visited. It must
    // reach 7.
    for (bool more = t.first(); more; more = t.next(), ++i) {
        if (i < ints.size()) {
            EXPECT_FALSE(t.isBlank("I"));
            EXPECT_EQ(t.integer("I"), ints[i]);
        }
        if (i < floats.size()) {
            EXPECT_FALSE(t.isBlank("O"));
            EXPECT_EQ(t.number("O"), floats[i]);
        }
    }
    EXPECT_EQ(i, 7u);
}

TEST(FieldAccess, TextIsCutToItsWidthAndReadWithoutTrailingBlanks) {
    ScratchFolder dir;
    auto t = Table::rebuild(workFolder(dir), "CURSOST", {text("CURSO", 3), text("ESTUD", 40)});
    t.append();
    t.setText("CURSO", "1ESO A");
    t.setText("ESTUD", "  con blancos  ");
    EXPECT_EQ(t.text("CURSO"), "1ES"); // readable in the edit buffer
    t.post();
    t.close();
    // Reopening shows the cut happens when the value is set, not only in the edit buffer: the file
    // holds "1ES".
    auto r = Table::open(workFolder(dir), "CURSOST");
    EXPECT_EQ(r.text("CURSO"), "1ES");
    EXPECT_EQ(r.text("ESTUD"), "  con blancos"); // leading blanks stay
}

// Texts of every length into fields of every width up to 20 bytes (the narrow ones are written
// a word at a time): each record holds exactly the text cut to its field and blanks after it,
// and the neighbouring fields keep theirs.
TEST(FieldAccess, TextsOfEveryLengthFillTheirFieldExactly) {
    ScratchFolder dir;
    Schema schema;
    // Twenty fields W1 to W20, one of each width from 1 to 20 bytes.
    for (int width = 1; width <= 20; ++width)
        schema.push_back({"W" + std::to_string(width), FieldType::Text, width});
    auto t = Table::rebuild(workFolder(dir), "WIDTHS", schema);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (std::size_t length = 0; length <= 20; ++length) {
        t.append();
        for (int width = 1; width <= 20; ++width)
            t.setText("W" + std::to_string(width), letters.substr(0, length));
        t.post();
    }
    t.close();
    const std::string bytes = pelmira::testing::readFile(dir / "WIDTHS.DBF");
    // The header length is read from bytes 8–9 of the file instead of being worked out, so the
    // records are found where the file says they start.
    const std::size_t header = static_cast<unsigned char>(bytes[8]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(bytes[9])) << 8;
    // One status byte plus 1 + 2 + … + 20 = 210 field bytes, 211 in all.
    const std::size_t recordLength = 1 + 20 * 21 / 2;
    for (std::size_t length = 0; length <= 20; ++length) {
        std::string expected = " "; // live
        for (std::size_t width = 1; width <= 20; ++width) {
            // Each field keeps min(length, width) letters. For length 7 in W3 that is "abc", and
            // in W10 it is "abcdefg" followed by three blanks.
            const std::string kept = letters.substr(0, std::min(length, width));
            expected += kept + std::string(width - kept.size(), ' ');
        }
        // Record number `length` (counting from 0) starts at header + length × 211, because
        // exactly one record was appended for each length from 0 to 20.
        EXPECT_EQ(bytes.substr(header + length * recordLength, recordLength), expected) << length;
    }
}

// Decimal texts as a number field holds them: plain digits are read as a whole number, every
// other form as the general parser reads it; both give the same value.
TEST(FieldAccess, DecimalTextsReadAsTheGeneralParserReadsThem) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"0", 0.0},
        {"7", 7.0},
        {"007", 7.0},
        {"+12", 12.0},
        {"123456789012345", 123456789012345.0},
        {"1234567890123456", 1234567890123456.0}, // beyond 15 digits: the general parser
        {"99999999999999999999", 1e20},
        {"-3", -3.0},
        {"1.5", 1.5},
        {"2e3", 2000.0},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++1", std::nullopt},
        {"+-1", -1.0}, // the sign after the plus is the general parser's
        {"1a", std::nullopt},
        {"1 2", std::nullopt},
        {"inf", std::nullopt},
    };
    // std::nullopt means the text is not a number at all. Plain digit strings and the other forms
    // must give the same double for equal values.
    for (const auto& c : cases)
        EXPECT_EQ(codec::parseDecimal(c.text), c.value) << c.text;
}

// A number field read as text gives the shortest form of its number, whether its bytes are
// already that form (read as they are) or not.
TEST(FieldAccess, NumberFieldsReadAsTheirShortestText) {
    codec::Column c;
    // An 'N' column eight bytes wide, with a 2 in the next slot. Each case below is exactly eight
    // bytes, the whole field as stored.
    c.info = {"N", 'N', 8, 2, 0};
    c.kind = codec::Kind::Ascii;
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"       3", "3"},        {"      10", "10"}, {"       0", "0"},  {"     007", "7"},
        {"    0.50", "0.5"},      {"    1.00", "1"},  {"   -2.00", "-2"}, {"        ", ""},
        {"12345678", "12345678"}, {"3       ", "3"},
    };
    // Right-aligned or left-aligned digits, leading zeros and trailing ".00" all come back in
    // their shortest form. All blanks reads as "".
    for (const auto& k : cases)
        EXPECT_EQ(codec::readText(c, k.bytes, nullptr), std::optional<std::string>(k.text))
            << k.bytes;
    // Bytes that do not form a number give std::nullopt, not an empty text.
    EXPECT_EQ(codec::readText(c, "   1x   ", nullptr), std::nullopt);
}

TEST(FieldAccess, NumbersAsTextAndRounding) {
    ScratchFolder dir;
    auto t = Table::rebuild(workFolder(dir), "T", {number("F"), integer("I"), text("C", 10)});
    t.append();
    // Fields never set on a new record read as "" through text() and as 0 through integer() and
    // number().
    EXPECT_EQ(t.text("F"), ""); // never set
    EXPECT_EQ(t.text("I"), "");
    EXPECT_EQ(t.integer("F"), 0);
    EXPECT_EQ(t.number("I"), 0);
    t.setNumber("F", 3);
    EXPECT_EQ(t.text("F"), "3");
    t.setNumber("F", 3.5);
    EXPECT_EQ(t.text("F"), "3.5");
    // Halves round away from zero: 3.5 gives 4 here and 6.5 gives 7 further down, so
    // round-half-to-even is ruled out. -2.6 goes to the nearest value, -3.
    EXPECT_EQ(t.integer("F"), 4);
    t.setNumber("F", 2.4);
    EXPECT_EQ(t.integer("F"), 2);
    t.setNumber("F", -2.6);
    EXPECT_EQ(t.integer("F"), -3);
    t.setNumber("F", 1e20);
    EXPECT_EQ(t.text("F"), "100000000000000000000");
    EXPECT_THROW(t.integer("F"), Error); // does not fit
    // A fraction set into the integer field is rounded the same way when it is stored.
    t.setNumber("I", 6.5);
    EXPECT_EQ(t.integer("I"), 7);
    // setText on an integer field parses the text. An empty text leaves the field blank, and a
    // non-number throws.
    t.setText("I", "12");
    EXPECT_EQ(t.integer("I"), 12);
    t.setText("I", "");
    EXPECT_TRUE(t.isBlank("I"));
    EXPECT_THROW(t.setText("I", "doce"), Error);
    // a text field read as a number
    t.setText("C", " 42");
    EXPECT_EQ(t.integer("C"), 42);
    EXPECT_EQ(t.number("C"), 42);
    // Reading a text field as a number parses its contents. The leading blank in " 42" is
    // accepted, but the letter in "4x" is not.
    t.setText("C", "4x");
    EXPECT_THROW(t.integer("C"), Error);
    // An empty text field reads as 0, just like a blank number field.
    t.setText("C", "");
    EXPECT_EQ(t.integer("C"), 0);
    // NaN is refused on write, so no field can hold a value that never compares equal.
    EXPECT_THROW(t.setNumber("F", std::nan("")), Error);
    t.post();
}

// The text read without a copy is the text(), whatever the field's type, in the edit buffer and
// in stored records, with or without a code page to convert from.
void expectViewsReadAsText(const Table& t, const std::string& where) {
    // One scratch string is shared by all fields, so a view that points into scratch is compared
    // before the next call reuses it.
    std::string scratch;
    for (const auto& f : t.fields())
        EXPECT_EQ(t.text(f.name, scratch), t.text(f.name)) << where << " " << f.name;
}

TEST(FieldAccess, TextWithoutCopyReadsAsText) {
    ScratchFolder dir;
    auto t = Table::rebuild(workFolder(dir), "T",
                            {text("C", 6), number("F"), integer("I"), logical("L")});
    // Checked on a record being appended before any field is set, then again after setting all
    // four types, both in the edit buffer.
    t.append();
    expectViewsReadAsText(t, "nuevo"); // never set
    t.setText("C", "ab");
    t.setNumber("F", 3.5);
    t.setInteger("I", -7);
    t.setLogical("L", true);
    expectViewsReadAsText(t, "editado");
    t.post();
    t.append();
    // "abcdefgh" is longer than C's six bytes, so the stored record holds the cut text "abcdef".
    t.setText("C", "abcdefgh");
    t.post();
    for (bool more = t.first(); more; more = t.next())
        expectViewsReadAsText(t, "registro " + std::to_string(t.recNo()));
    // The fixtures come from other tools and include types this writer never produces, so the view
    // path is also covered for those.
    for (const char* file : {"db3_types.dbf", "vfp_types.dbf"}) {
        auto foreign = Table::openFile(fixture(file));
        for (bool more = foreign.first(); more; more = foreign.next())
            expectViewsReadAsText(foreign, file + (" " + std::to_string(foreign.recNo())));
    }
}

// A value that does not read as the field needs names the table, the field and the record: the
// one read, the one edited, or the one being appended (the number it gets).
// A view into the record being edited, set back into it: into its own field (whole, or a part
// that starts further on) or into another field, of each width the writer treats apart. It must
// do what a copy of the same text does, not blank the field it reads from.
TEST(FieldAccess, ViewsOfTheRecordBeingEditedCanBeSetIntoIt) {
    ScratchFolder dir;
    const std::vector<const char*> names = {"A3", "A10", "A14", "A16", "A20"};
    auto t = Table::rebuild(
        workFolder(dir), "T",
        {text("A3", 3), text("A10", 10), text("A14", 14), text("A16", 16), text("A20", 20)});
    struct Case {
        std::size_t from, to; // fields, by their place in `names`
        std::size_t skip;     // bytes of the view left out at its start
    };
    // Each case is {from, to, skip}. For example, {1, 1, 3} views A10's "0123456789" from offset 3
    // and sets "3456789" back into A10. {4, 1, 0} puts the 20-byte text of A20 into A10, which
    // keeps only "0123456789".
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}, {1, 1, 3},
                          {4, 4, 5}, {4, 1, 0}, {1, 4, 0}, {2, 0, 1}, {3, 2, 2}};
    for (const Case& c : cases) {
        t.append();
        for (const char* name : names)
            t.setText(name, "0123456789abcdefghij");
        std::string scratch;
        // The view may point straight into the record being edited, so the source and destination
        // bytes can overlap when it is set.
        const std::string_view view = t.text(names[c.from], scratch).substr(c.skip);
        const std::string copy(view);
        // The Field overload is used because it takes the string_view as is.
        t.setText(t.field(names[c.to]), view);
        // The copy was taken before the set, so it shows what the field should hold. It is cut to
        // the destination's byte length.
        EXPECT_EQ(t.text(names[c.to]), copy.substr(0, t.fields()[c.to].length))
            << names[c.from] << " -> " << names[c.to] << " from " << c.skip;
        // cancel drops the appended record, so each case starts from a fresh append and the table
        // stays empty.
        t.cancel();
    }
}

TEST(FieldAccess, ValueThatDoesNotReadNamesTableFieldAndRecord) {
    ScratchFolder dir;
    {
        auto t = Table::rebuild(workFolder(dir), "SOLUC",
                                {text("HORA", 4), integer("I"), logical("L"), text("C", 4)});
        // Record 1 holds "2", record 2 holds "x" and record 3 holds " 4y ". Only the first is a
        // valid number.
        for (const char* hora : {"2", "x", " 4y "}) {
            t.append();
            t.setText("HORA", hora);
            t.post();
        }
    }
    // HORA is four bytes wide, so " 4y " fills it. The message for record 3 shows "4y", with
    // blanks trimmed on both sides.
    auto t = Table::open(workFolder(dir), "SOLUC");
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"number of a text field",
         [&] {
             t.go(2);
             (void)t.number("HORA");
         },
         "'x' no es un valor numérico válido (tabla SOLUC, campo HORA, registro 2)"},
        {"integer of a text field, blanks trimmed",
         [&] {
             // The field is asked for in lower case, yet the message uses the stored name HORA.
             t.go(3);
             (void)t.integer("hora");
         },
         "'4y' no es un valor entero válido (tabla SOLUC, campo HORA, registro 3)"},
        {"logical of a text field",
         [&] {
             t.go(2);
             (void)t.logical("HORA");
         },
         "'x' no es un valor lógico válido (tabla SOLUC, campo HORA, registro 2)"},
        {"text into an integer field, editing",
         [&] {
             t.go(1);
             t.edit();
             t.setText("I", "doce");
         },
         "'doce' no es un valor numérico válido (tabla SOLUC, campo I, registro 1)"},
        {"text into a logical field, appending",
         [&] {
             // The record being appended has not been posted yet. Its message already gives it
             // number 4, the number it will get after the three stored records.
             t.append();
             t.setText("L", "quiza");
         },
         "'quiza' no es un valor lógico válido (tabla SOLUC, campo L, registro 4)"},
    };
    // After each case, cancel undoes whatever edit or append the case started, so the next case
    // begins from a plain cursor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pelmira::testing::errorOf(c.call), c.message);
        t.cancel();
    }
    // A foreign table names itself as opened.
    auto foreign = Table::openFile(fixture("vfp_short_header.dbf"));
    // Tables opened with openFile take their name from the file name without the extension.
    EXPECT_EQ(pelmira::testing::errorOf([&] { (void)foreign.number("ASIG"); }),
              "'MAT' no es un valor numérico válido (tabla vfp_short_header, campo ASIG, "
              "registro 1)");
}

TEST(FieldAccess, MissingFieldNamesTableAndField) {
    ScratchFolder dir;
    auto t = Table::rebuild(workFolder(dir), "PROFT", {text("ABREV", 10)});
    EXPECT_TRUE(t.hasField("ABREV"));
    EXPECT_TRUE(t.hasField("abrev")); // dBase field names ignore case
    EXPECT_FALSE(t.hasField("DNI"));
    t.append();
    // Catches Error and checks that both the table name and the missing field name appear in its
    // message, whichever call raised it.
    const auto expectMessage = [](auto&& call) {
        try {
            call();
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr("PROFT"));
            EXPECT_THAT(e.what(), HasSubstr("DNI"));
        }
    };
    // The same missing field is tried through setting, reading as text, reading as a number, and
    // locate.
    expectMessage([&] { t.setText("DNI", "x"); });
    expectMessage([&] { (void)t.text("DNI"); });
    expectMessage([&] { (void)t.integer("DNI"); });
    expectMessage([&] { t.locate({{"DNI", "x"}}); });
}

TEST(FieldAccess, SettingOutsideAnEditIsRefused) {
    ScratchFolder dir;
    auto t = Table::rebuild(workFolder(dir), "T", {text("A", 2)});
    // The table is empty and nothing is being appended, so there is neither a record nor an edit
    // to set into.
    EXPECT_THROW(t.setText("A", "x"), Error);
    EXPECT_THROW(t.edit(), Error); // no current record
    EXPECT_THROW(t.deleteRecord(), Error);
    // go() on a record number past recordCount() (here 0) throws instead of leaving the cursor
    // nowhere.
    EXPECT_THROW(t.go(1), Error);
}

// Builds a table with rows "r1".."rN" in field A.
Table tableWithRows(const ScratchFolder& dir, int rows) {
    // Field A holds five bytes, so "r1" up to "r99999" fit whole. N holds the same number, so a
    // test can check either field.
    auto t = Table::rebuild(workFolder(dir), "ROWS", {text("A", 5), integer("N")});
    for (int i = 1; i <= rows; ++i) {
        t.append();
        t.setText("A", "r" + std::to_string(i));
        t.setInteger("N", i);
        t.post();
    }
    // The last posted record is still current, as Cursor.WalkSkipsDeletedRecordsAndPackRenumbers
    // relies on.
    return t;
}

// Each entry is "text@recNo", so one comparison checks both the order of the live records and
// their record numbers.
std::vector<std::string> walk(Table& t) {
    std::vector<std::string> seen;
    for (bool more = t.first(); more; more = t.next())
        seen.push_back(t.text("A") + "@" + std::to_string(t.recNo()));
    return seen;
}

// A field found once by its name reads, writes and locates as the name does, on the table that
// gave it and only there.
// The field found for a name is remembered by where the name lies: a buffer used again for
// another name, of the same length or not, in either letter case, must find that name's field.
TEST(FieldAccess, NamesAskedFromOneBufferFindTheirOwnField) {
    ScratchFolder dir;
    const std::vector<std::string> names = {"AB", "BA", "AA", "ABC", "CBA", "X"};
    Schema schema;
    for (const std::string& name : names)
        schema.push_back({name, FieldType::Text, 6});
    auto t = Table::rebuild(workFolder(dir), "T", schema);
    t.append();
    for (const std::string& name : names)
        t.setText(name, "v" + name);
    t.post();
    std::mt19937 rng(34001);
    // Four bytes fit the longest name, "ABC". The buffer's address never changes while its
    // contents and the length asked for do.
    char buffer[4];
    for (int round = 0; round < 2000; ++round) {
        std::string name = names[rng() % names.size()];
        const bool lower = rng() % 2 == 0;
        const std::string asked = lower ? text::lowerAscii(name) : name;
        // Only the bytes of this name are written, so bytes left over from a longer earlier name
        // stay in the buffer past the view's end.
        std::memcpy(buffer, asked.data(), asked.size());
        // Each name was stored as "v" plus its upper-case spelling, so a lower-case request must
        // still read that value.
        ASSERT_EQ(t.text(std::string_view(buffer, asked.size())), "v" + name) << asked;
    }
    // "ABD" has the same length and first two letters as the field "ABC" and sits at the same
    // address, yet it must not be taken for it.
    std::memcpy(buffer, "ABD", 3);
    EXPECT_FALSE(t.hasField(std::string_view(buffer, 3)));
}

TEST(FieldAccess, FieldsFoundOnceDoAsTheirNames) {
    ScratchFolder dir;
    auto t = tableWithRows(dir, 3);
    const Table::Field a = t.field("a"); // letter case ignored, as for names
    const Table::Field n = t.field("N");
    EXPECT_THROW(t.field("MISSING"), Error);
    // locate accepts Field handles in place of names and moves the cursor to the match.
    ASSERT_TRUE(t.locate({{a, "r2"}}));
    EXPECT_EQ(t.recNo(), 2u);
    std::string scratch;
    EXPECT_EQ(t.text(a), "r2");
    EXPECT_EQ(t.text(a, scratch), "r2");
    EXPECT_EQ(t.number(n), 2.0);
    t.edit();
    // The value is cut to A's five bytes, giving "cambi", exactly as setting it by name would.
    t.setText(a, "cambiado y cortado");
    t.setNumber(n, 7);
    t.post();
    EXPECT_EQ(t.text("A"), "cambi");
    EXPECT_EQ(t.integer("N"), 7);
    // The only record holding "r2" was changed, so a lookup for the old key must now fail.
    EXPECT_FALSE(t.locate({{a, "r2"}}));
    // A locate by Field can mix a text field and a number field; the number is matched by its text
    // form "7".
    ASSERT_TRUE(t.locate({{a, "cambi"}, {n, "7"}}));
    EXPECT_EQ(t.recNo(), 2u);

    // OTHER has the same field names and types, yet a Field taken from the first table is still
    // refused on it.
    auto other = Table::rebuild(workFolder(dir), "OTHER", {text("A", 5), integer("N")});
    EXPECT_THAT(errorOf([&] { other.text(a); }), HasSubstr("no es de la tabla OTHER"));
    EXPECT_THROW(other.locate({{n, "1"}}), Error);
    t.close();
    // After close, the handle is refused with a message saying the table is closed.
    EXPECT_THAT(errorOf([&] { t.text(a); }), HasSubstr("está cerrada"));
}

TEST(Cursor, WalkSkipsDeletedRecordsAndPackRenumbers) {
    ScratchFolder dir;
    auto t = tableWithRows(dir, 5);
    EXPECT_EQ(t.recNo(), 5u); // the appended record is current
    t.go(2);
    t.deleteRecord();
    EXPECT_TRUE(t.isDeleted());
    EXPECT_EQ(t.recNo(), 2u);
    EXPECT_TRUE(t.next()); // goes on after the deleted record
    EXPECT_EQ(t.text("A"), "r3");
    t.go(5);
    t.deleteRecord();
    // Deleted records 2 and 5 are skipped, while the live ones keep their original numbers until a
    // pack.
    EXPECT_EQ(walk(t), (std::vector<std::string>{"r1@1", "r3@3", "r4@4"}));
    t.go(2); // a deleted record can be reached directly
    EXPECT_TRUE(t.isDeleted());
    EXPECT_EQ(t.text("A"), "r2");
    EXPECT_EQ(t.recordCount(), 5u);

    // pack removes the two deleted records and renumbers the rest from 1, leaving the cursor on
    // record 1.
    t.pack();
    EXPECT_EQ(t.recordCount(), 3u);
    EXPECT_EQ(t.recNo(), 1u);
    EXPECT_EQ(walk(t), (std::vector<std::string>{"r1@1", "r3@2", "r4@3"}));
    // pack wrote the file at once
    EXPECT_EQ(readBytes(dir / "ROWS.DBF").size(), 68u + 2 * 48 + 1 + 3 * 10 + 1);
    t.close();
    auto r = Table::open(workFolder(dir), "ROWS");
    EXPECT_EQ(walk(r), (std::vector<std::string>{"r1@1", "r3@2", "r4@3"}));
}

TEST(Cursor, EditPostAndCancel) {
    ScratchFolder dir;
    auto t = tableWithRows(dir, 3);
    t.go(2);
    t.edit();
    t.setText("A", "dos");
    // cancel throws away the edit buffer, so the stored record still reads "r2".
    t.cancel();
    EXPECT_EQ(t.text("A"), "r2");
    t.edit();
    t.setText("A", "dos");
    t.post();
    EXPECT_EQ(t.text("A"), "dos");
    t.edit();
    t.setText("A", "DOS");
    t.next(); // moving posts the pending edit
    t.go(2);
    EXPECT_EQ(t.text("A"), "DOS");
    t.append();
    t.setText("A", "never");
    t.close(); // an unposted record is dropped
    auto r = Table::open(workFolder(dir), "ROWS");
    EXPECT_EQ(r.recordCount(), 3u);
    r.go(2);
    EXPECT_EQ(r.text("A"), "DOS");
}

TEST(Cursor, DeletesSurviveClosing) {
    ScratchFolder dir;
    {
        auto t = tableWithRows(dir, 3);
        t.go(1);
        t.deleteRecord();
    } // the destructor writes
    const auto bytes = readBytes(dir / "ROWS.DBF");
    // The first record's status byte comes right after the 165-byte header (68 + 2 × 48 + 1). A
    // deleted record has '*' there.
    EXPECT_EQ(bytes[68 + 2 * 48 + 1], '*');
    auto r = Table::open(workFolder(dir), "ROWS");
    EXPECT_EQ(r.recordCount(), 3u);
    EXPECT_EQ(walk(r), (std::vector<std::string>{"r2@2", "r3@3"}));
}

TEST(Locate, SeveralFieldsEmptyValuesAndChanges) {
    ScratchFolder dir;
    auto t = Table::rebuild(
        workFolder(dir), "ASIGT",
        {text("CLAVE", 10), text("CURSO", 3), text("CPROF", 10), integer("N"), number("H")});
    // An empty `prof` skips setText, so CPROF stays blank. Locating it with "" still finds it,
    // since a blank text field reads as "".
    const auto add = [&](const char* clave, const char* curso, const char* prof, int n) {
        t.append();
        t.setText("CLAVE", clave);
        t.setText("CURSO", curso);
        if (*prof)
            t.setText("CPROF", prof);
        t.setInteger("N", n);
        t.setNumber("H", n + 0.5);
        t.post();
    };
    add("1A", "1", "ANA", 1);  // 1
    add("1A", "2", "", 2);     // 2
    add("1B", "1", "LUIS", 3); // 3
    add("1A", "2", "PEPE", 4); // 4
    EXPECT_TRUE(t.locate({{"CLAVE", "1A"}, {"CURSO", "2"}}));
    EXPECT_EQ(t.recNo(), 2u);
    EXPECT_TRUE(t.locate({{"CURSO", "2"}, {"CLAVE", "1A"}})); // order of the criteria is free
    EXPECT_EQ(t.recNo(), 2u);
    // Record 2 is the only one with CPROF never set.
    EXPECT_TRUE(t.locate({{"CPROF", ""}}));
    EXPECT_EQ(t.recNo(), 2u);
    EXPECT_TRUE(t.locate({{"N", "3"}}));
    EXPECT_EQ(t.recNo(), 3u);
    EXPECT_TRUE(t.locate({{"H", "4.5"}}));
    EXPECT_EQ(t.recNo(), 4u);
    EXPECT_FALSE(t.locate({{"N", "3.0"}}));    // text forms, exactly
    EXPECT_FALSE(t.locate({{"CLAVE", "1a"}})); // case-sensitive
    EXPECT_FALSE(t.locate({{"CLAVE", "1"}}));  // whole value
    EXPECT_FALSE(t.locate({{"CLAVE", "1A "}}));
    EXPECT_EQ(t.recNo(), 4u); // a failed lookup leaves the cursor

    t.go(2);
    t.edit();
    t.setText("CPROF", "MARIA");
    t.post();
    EXPECT_FALSE(t.locate({{"CPROF", ""}}));
    EXPECT_TRUE(t.locate({{"CPROF", "MARIA"}, {"CLAVE", "1A"}}));
    EXPECT_EQ(t.recNo(), 2u);
    // Deleting record 2 takes it out of every lookup. The same key then finds the next live match,
    // record 4.
    t.deleteRecord();
    EXPECT_TRUE(t.locate({{"CLAVE", "1A"}, {"CURSO", "2"}}));
    EXPECT_EQ(t.recNo(), 4u);
    add("9Z", "2", "", 5); // 5
    EXPECT_TRUE(t.locate({{"CPROF", ""}}));
    EXPECT_EQ(t.recNo(), 5u);
    t.go(1);
    t.deleteRecord();
    t.pack(); // 3, 4, 5 become 1, 2, 3
    EXPECT_TRUE(t.locate({{"CLAVE", "9Z"}}));
    EXPECT_EQ(t.recNo(), 3u);
    EXPECT_TRUE(t.locate({{"CLAVE", "1A"}, {"CURSO", "2"}}));
    EXPECT_EQ(t.recNo(), 2u);
    // The same field with two different values can never match, so this fails even though both
    // keys are in the table.
    EXPECT_FALSE(t.locate({{"CLAVE", "1A"}, {"CLAVE", "1B"}}));
}

TEST(Exclusive, SecondOpenInTheSameProcessIsRefused) {
    ScratchFolder dir;
    auto t = tableWithRows(dir, 1);
    try {
        // The same process already holds ROWS open through `t`, so a second open is refused with
        // the "in use" message.
        auto again = Table::open(workFolder(dir), "ROWS");
        FAIL() << "opened twice";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "No se puede abrir la tabla " +
                                             (dir / "ROWS.DBF").string() +
                                             ": está en uso por otro programa");
    }
    // rebuild is refused too, so a held table cannot be replaced underneath the one using it.
    EXPECT_THROW(Table::rebuild(workFolder(dir), "ROWS", {text("A", 1)}), Error);
    t.close();
    EXPECT_NO_THROW(Table::open(workFolder(dir), "ROWS"));
}

// Runs `body` in a child process; its result is the child's exit status.
template <class F> int inChild(F body) {
    // After fork, the child has a copy of this process's memory, including the test's tables and
    // the folder.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // An exception is reported as 98. Any other value is the body's own result.
        int status = 99;
        try {
            status = body();
        } catch (...) {
            status = 98;
        }
        ::_exit(status);
    }
    // _exit ends the child without running the exit handlers or static destructors it inherited.
    // The parent reads the status below, and -1 stands for a child that did not exit normally.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int tryOpen(const WorkFolder& folder) {
    // The temporary Table opened here is destroyed at once, so a successful open releases the
    // table again before returning 0.
    try {
        Table::open(folder, "ROWS");
        return 0;
    } catch (const Error& e) {
        // 1 means the table was refused as in use by another program, and 2 means some other
        // error. The tests tell the two apart by these values.
        return std::string(e.what()).find("está en uso por otro programa") != std::string::npos ? 1
                                                                                                : 2;
    }
}

TEST(Exclusive, AnotherProcessIsRefusedWhileTheTableIsHeld) {
    ScratchFolder dir;
    const WorkFolder folder = workFolder(dir);
    auto t = tableWithRows(dir, 3);
    // The parent holds ROWS open through `t`, so the child's attempt must be refused with 1.
    EXPECT_EQ(inChild([&] { return tryOpen(folder); }), 1);
    // Saving replaces the file; the lock moves with it.
    t.go(1);
    t.deleteRecord();
    t.pack();
    // pack saves by replacing the file. The child is still refused, so the lock covers the new
    // file as well.
    EXPECT_EQ(inChild([&] { return tryOpen(folder); }), 1);
    t.close();
    // Once the parent closes, the child can open the table.
    EXPECT_EQ(inChild([&] { return tryOpen(folder); }), 0);
    // And the other way round: the child holds it while the parent tries.
    int pipeFds[2];
    // Through this pipe the child tells the parent it holds the table. The second pipe tells the
    // child when to let go.
    ASSERT_EQ(::pipe(pipeFds), 0);
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 0;
        try {
            // The child blocks in read() on the release pipe while `held` keeps the table open.
            // Leaving the try block then closes it before _exit.
            auto held = Table::open(folder, "ROWS");
            char c = 'x';
            (void)!::write(pipeFds[1], &c, 1);
            (void)!::read(release[0], &c, 1);
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    char c = 0;
    // Blocks until the child has written its byte, so the check below runs only while the child
    // really holds the table.
    ASSERT_EQ(::read(pipeFds[0], &c, 1), 1);
    // The parent is refused in turn, so the lock works in both directions between processes.
    EXPECT_EQ(tryOpen(folder), 1);
    (void)!::write(release[1], &c, 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // waitpid has returned, so the child has exited and released the lock before the parent opens
    // again.
    EXPECT_EQ(tryOpen(folder), 0);
    for (int fd : {pipeFds[0], pipeFds[1], release[0], release[1]})
        ::close(fd);
}

TEST(Files, OnlyChangedTablesAreRewritten) {
    ScratchFolder dir;
    // Creates the file and closes it at once, so the inode recorded next belongs to the saved
    // table.
    tableWithRows(dir, 2).close();
    struct stat before {};
    ASSERT_EQ(::stat((dir / "ROWS.DBF").c_str(), &before), 0);
    {
        auto t = Table::open(workFolder(dir), "ROWS");
        // Walking, a locate and a pack with nothing deleted leave the records unchanged. The
        // closing brace then destroys `t`, and the file must not be rewritten.
        walk(t);
        (void)t.locate({{"A", "r2"}});
        t.pack(); // nothing to compact
    }
    struct stat after {};
    ASSERT_EQ(::stat((dir / "ROWS.DBF").c_str(), &after), 0);
    // The same inode shows the file was left in place, not replaced by an identical copy.
    EXPECT_EQ(before.st_ino, after.st_ino);
    {
        auto t = Table::open(workFolder(dir), "ROWS");
        t.append();
        t.post();
    }
    ASSERT_EQ(::stat((dir / "ROWS.DBF").c_str(), &after), 0);
    // A posted append rewrites the table, which arrives as a new file with a new inode, while the
    // folder still holds only ROWS.DBF.
    EXPECT_NE(before.st_ino, after.st_ino); // replaced by a new file
    EXPECT_EQ(dir.names(), std::vector<std::string>{"ROWS.DBF"});
}

TEST(Files, FailedSaveReportsAndLeavesNoTemporaryFile) {
    ScratchFolder dir;
    fs::create_directory(dir / "HTEMP");
    const WorkFolder folder(dir / "HTEMP");
    auto t = Table::rebuild(folder, "ROWS", {text("A", 3)});
    t.append();
    t.setText("A", "x");
    t.post();
    fs::rename(dir / "HTEMP", dir / "MOVED"); // the folder vanishes under the open table
    try {
        // The folder has been renamed away, so saving on close fails and reports an Error that
        // names the file.
        t.close();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("No se puede guardar la tabla"));
        EXPECT_THAT(e.what(), HasSubstr("ROWS.DBF"));
    }
    EXPECT_TRUE(t.isOpen()); // nothing lost: the records are still there
    fs::rename(dir / "MOVED", dir / "HTEMP");
    t.close(); // and can be saved once the folder is back
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir / "HTEMP"))
        left.push_back(e.path().filename().string());
    // After the folder is put back and close succeeds, the folder holds only the table file, with
    // no temporary file left by either attempt.
    EXPECT_EQ(left, std::vector<std::string>{"ROWS.DBF"});
    auto r = Table::open(folder, "ROWS");
    EXPECT_EQ(r.text("A"), "x");
}

TEST(Files, ReadOnlyFolderIsReported) {
    // Root can write into the folder despite its mode, so the failure this test expects would not
    // happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not apply to root";
    ScratchFolder dir;
    tableWithRows(dir, 1).close();
    // Leaves the folder readable and searchable but not writable, so the table can still be opened
    // and read.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto t = Table::open(workFolder(dir), "ROWS"); // reading still works
    EXPECT_EQ(t.text("A"), "r1");
    t.edit();
    t.setText("A", "x");
    // The edit is posted in memory; the failure only shows when the table is saved on close.
    t.post();
    try {
        t.close();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("no se puede escribir en la carpeta"));
    }
    // rebuild needs to write a new file into the folder, so it fails as well.
    EXPECT_THROW(Table::rebuild(workFolder(dir), "NEW", {text("A", 1)}), Error);
}

TEST(Files, MissingTableAndMissingFolder) {
    ScratchFolder dir;
    // Opening a table that has no file reports the expected path and the words "no existe".
    try {
        Table::open(workFolder(dir), "PROFT");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "No se puede abrir la tabla " + (dir / "PROFT.DBF").string() + ": no existe");
    }
    const WorkFolder missing(dir / "HTEMP");
    try {
        Table::rebuild(missing, "PROFT", {text("A", 1)});
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("no existe la carpeta"));
    }
    EXPECT_FALSE(fs::exists(dir / "HTEMP")); // the folder is never created
}

TEST(Rebuild, RemovesOldFilesInAnyLetterCase) {
    ScratchFolder dir;
    writeBytes(dir / "Asignomt.mdx", {1, 2, 3});
    writeBytes(dir / "asignomt.dbf", {4, 5, 6}); // even a damaged old table goes
    writeBytes(dir / "OTRA.MDX", {7});
    auto t = Table::rebuild(workFolder(dir), "ASIGNOMT", {text("COD", 10)});
    // Both the old table and its ".mdx" file share the base name in any case and are removed.
    // OTRA.MDX has another base name and stays.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"ASIGNOMT.DBF", "OTRA.MDX"}));
    t.close();
    // Opening with a lower-case name still finds ASIGNOMT.DBF.
    auto r = Table::open(workFolder(dir), "asignomt");
    EXPECT_EQ(r.recordCount(), 0u);
}

TEST(Rebuild, ReplacesAnExistingTable) {
    ScratchFolder dir;
    tableWithRows(dir, 4).close();
    // The new schema fully replaces the old one: no records and a single field X.
    auto t = Table::rebuild(workFolder(dir), "ROWS", {integer("X")});
    EXPECT_EQ(t.recordCount(), 0u);
    t.close();
    auto r = Table::open(workFolder(dir), "ROWS");
    EXPECT_EQ(r.fields().size(), 1u);
    EXPECT_EQ(r.fields()[0].name, "X");
}

TEST(Rebuild, RefusesSchemasDBaseCannotHold) {
    ScratchFolder dir;
    // The schemas refused are: no fields, a width of 0, a width of 255, two names that differ only
    // in case, and a 32-character name.
    EXPECT_THROW(Table::rebuild(workFolder(dir), "T", {}), Error);
    EXPECT_THROW(Table::rebuild(workFolder(dir), "T", {text("A", 0)}), Error);
    EXPECT_THROW(Table::rebuild(workFolder(dir), "T", {text("A", 255)}), Error);
    EXPECT_THROW(Table::rebuild(workFolder(dir), "T", {text("A", 1), text("a", 1)}), Error);
    EXPECT_THROW(
        Table::rebuild(workFolder(dir), "T", {text("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 1)}), Error);
    // A table name that would point outside the work folder is refused as well.
    EXPECT_THROW(Table::rebuild(workFolder(dir), "../T", {text("A", 1)}), Error);
    // None of the refused calls leaves a file behind.
    EXPECT_TRUE(dir.names().empty());
    // 31 characters is the longest name
    EXPECT_NO_THROW(
        Table::rebuild(workFolder(dir), "T", {text("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 1)}));
}

// ---- tables made by another tool (python3-dbf, see data/README.md) ----

TEST(ForeignTables, DBaseThree) {
    ScratchFolder dir;
    // The fixture is copied into the scratch folder, so opening it through the work folder works
    // on a copy and not on the shared file.
    fs::copy_file(fixture("db3_types.dbf"), dir / "db3_types.dbf");
    // The name is asked for in upper case while the file is lower case, so the lookup ignores
    // letter case.
    auto t = Table::open(workFolder(dir), "DB3_TYPES");
    ASSERT_EQ(t.fields().size(), 6u);
    EXPECT_EQ(t.fields()[2].name, "PRICE");
    EXPECT_EQ(t.fields()[2].type, 'N');
    EXPECT_EQ(t.fields()[2].length, 8);
    // A foreign 'N' field reports its decimals, which the tables made here leave at zero.
    EXPECT_EQ(t.fields()[2].decimals, 2);
    EXPECT_EQ(t.recordCount(), 5u);

    ASSERT_TRUE(t.first());
    EXPECT_EQ(t.text("NAME"), "Ana");
    EXPECT_EQ(t.text("QTY"), "3");
    EXPECT_EQ(t.integer("QTY"), 3);
    EXPECT_EQ(t.text("PRICE"), "3.5");
    EXPECT_EQ(t.number("PRICE"), 3.5);
    EXPECT_EQ(t.text("RATIO"), "0.125");
    EXPECT_TRUE(t.logical("ACTIVE"));
    EXPECT_EQ(t.text("ACTIVE"), "T");
    EXPECT_EQ(t.text("BORN"), "20010203");

    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.text("NAME"), "Jos\xE9");
    EXPECT_EQ(t.integer("QTY"), -12);
    EXPECT_EQ(t.text("PRICE"), "-0.25");
    EXPECT_TRUE(t.isBlank("RATIO"));
    EXPECT_EQ(t.text("ACTIVE"), "F");
    EXPECT_TRUE(t.isBlank("BORN"));

    ASSERT_TRUE(t.next()); // every field blank
    for (const auto& f : t.fields()) {
        EXPECT_TRUE(t.isBlank(f.name)) << f.name;
        EXPECT_EQ(t.text(f.name), "") << f.name;
    }
    EXPECT_FALSE(t.logical("ACTIVE")); // "?" is not set
    EXPECT_EQ(t.integer("QTY"), 0);

    ASSERT_TRUE(t.next()); // record 4 is deleted
    EXPECT_EQ(t.recNo(), 5u);
    EXPECT_EQ(t.text("NAME"), "\xDAltimo");
    EXPECT_EQ(t.text("PRICE"), "1234.56");
    EXPECT_FALSE(t.next());

    // locate finds record 5, past the deleted record 4. The search for "Borrado" fails because
    // that name is held only by the deleted record.
    EXPECT_TRUE(t.locate({{"QTY", "100"}}));
    EXPECT_EQ(t.recNo(), 5u);
    EXPECT_FALSE(t.locate({{"NAME", "Borrado"}}));
    t.go(4);
    EXPECT_TRUE(t.isDeleted());
    EXPECT_EQ(t.text("NAME"), "Borrado");

    // Pelmira writes level 7 only.
    EXPECT_THROW(t.append(), Error);
    EXPECT_THROW(t.deleteRecord(), Error);
    t.close();
    // The refused writes changed nothing, so closing leaves the copy byte for byte equal to the
    // fixture.
    EXPECT_EQ(readBytes(dir / "db3_types.dbf"), readBytes(fixture("db3_types.dbf")));
}

TEST(ForeignTables, VisualFoxPro) {
    auto t = Table::openFile(fixture("vfp_types.dbf"));
    // The name is the file name without its extension, in the case the file has.
    EXPECT_EQ(t.name(), "vfp_types");
    ASSERT_EQ(t.fields().size(), 8u);
    ASSERT_TRUE(t.first());
    EXPECT_EQ(t.text("NAME"), "Ana");
    EXPECT_EQ(t.integer("CNT"), 3);
    EXPECT_EQ(t.text("CNT"), "3");
    EXPECT_EQ(t.number("RATE"), 3.5);
    EXPECT_EQ(t.text("MONEY"), "12.34");
    EXPECT_EQ(t.text("STAMP"), "20200506070809");
    EXPECT_TRUE(t.logical("ACTIVE"));
    EXPECT_EQ(t.text("BORN"), "20010203");
    EXPECT_EQ(t.text("QTY"), "2.5");
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.text("NAME"), "N\xFAria");
    EXPECT_EQ(t.integer("CNT"), -7);
    EXPECT_EQ(t.text("RATE"), "-1.25");
    EXPECT_EQ(t.number("MONEY"), -1);
    EXPECT_TRUE(t.isBlank("STAMP"));
    EXPECT_EQ(t.text("STAMP"), "");
    EXPECT_FALSE(t.logical("ACTIVE"));
    EXPECT_TRUE(t.isBlank("QTY"));
    EXPECT_FALSE(t.next());
    // Locating by an integer field and a text field with a high byte works on a foreign table as
    // well.
    EXPECT_TRUE(t.locate({{"CNT", "-7"}, {"NAME", "N\xFAria"}}));
    EXPECT_EQ(t.recNo(), 2u);
}

// Visual FoxPro keeps 263 bytes after the terminator; a table without them (its header length
// ending right after the terminator, as some writers leave it) reads as well. The header length
// decides where the records start; descriptors or a terminator outside it are damage.
TEST(ForeignTables, VisualFoxProHeaderLengthSaysWhereTheRecordsStart) {
    const Bytes shortHeader = readBytes(fixture("vfp_short_header.dbf"));
    // A 32-byte header, five 32-byte descriptors and the terminator: 32 + 160 + 1 = 193 bytes.
    constexpr std::size_t kHeaderLength = 32 + 32 * 5 + 1;
    ASSERT_EQ(shortHeader[8] | shortHeader[9] << 8, static_cast<int>(kHeaderLength));
    // The same table with `extra` bytes after the terminator, covered by the header length.
    const auto withRoom = [&](std::size_t extra) {
        // Inserts `extra` zero bytes right after the terminator and raises the header length by
        // the same amount, so the records are found after them.
        Bytes b = shortHeader;
        b.insert(b.begin() + kHeaderLength, extra, 0x00);
        b[8] = static_cast<unsigned char>((kHeaderLength + extra) & 0xFF);
        b[9] = static_cast<unsigned char>((kHeaderLength + extra) >> 8);
        return b;
    };
    const auto withHeaderLength = [&](std::size_t length) {
        Bytes b = shortHeader;
        // Changes only the length stored in bytes 8–9, so the descriptors, the terminator and the
        // records stay where they are.
        b[8] = static_cast<unsigned char>(length & 0xFF);
        b[9] = static_cast<unsigned char>(length >> 8);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        const char* damage; // part of the message; nullptr: the table reads
    };
    // With 193 as the true length: 192 leaves the terminator out, and 173 cuts into the fifth
    // descriptor (bytes 160 to 191). 194 makes the first byte read as record 1's status the second
    // byte of the real record. Cutting 10 bytes off the end leaves room for only one of the two
    // records.
    const std::vector<Case> cases = {
        {"no room after the terminator", shortHeader, nullptr},
        {"one byte after the terminator", withRoom(1), nullptr},
        {"the whole 263-byte area", withRoom(263), nullptr},
        {"terminator outside the header length", withHeaderLength(kHeaderLength - 1),
         "no terminan dentro de la cabecera"},
        {"last descriptor cut by the header length", withHeaderLength(kHeaderLength - 20),
         "pasa del final de la cabecera"},
        {"records said to start one byte late", withHeaderLength(kHeaderLength + 1),
         "el registro 1 empieza por una marca desconocida"},
        {"a record cut off", Bytes(shortHeader.begin(), shortHeader.end() - 10),
         "anuncia 2 registros, pero el archivo solo tiene sitio para 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        writeBytes(dir / "SOLUC.DBF", c.bytes);
        if (c.damage != nullptr) {
            // Opening and reading every field of every record runs inside errorOf, so the damage
            // is caught whether it is reported at open or while reading.
            EXPECT_THAT(pelmira::testing::errorOf([&] {
                            auto t = Table::open(workFolder(dir), "SOLUC");
                            for (bool more = t.first(); more; more = t.next())
                                for (const auto& f : t.fields())
                                    (void)t.text(f.name);
                        }),
                        HasSubstr(c.damage));
            continue;
        }
        // The tables that read must give the same values with or without the extra room after the
        // terminator.
        auto t = Table::open(workFolder(dir), "SOLUC");
        ASSERT_EQ(t.fields().size(), 5u);
        EXPECT_EQ(t.recordCount(), 2u);
        ASSERT_TRUE(t.first());
        EXPECT_EQ(t.text("ASIG"), "MAT");
        EXPECT_EQ(t.text("TAREA"), "*479");
        EXPECT_EQ(t.integer("DIA"), 1);
        EXPECT_EQ(t.number("HORA"), 2);
        EXPECT_TRUE(t.logical("FIJA"));
        ASSERT_TRUE(t.next());
        EXPECT_EQ(t.text("ASIG"), "M\xFAsica");
        EXPECT_TRUE(t.isBlank("TAREA"));
        EXPECT_EQ(t.integer("DIA"), -3);
        EXPECT_TRUE(t.isBlank("HORA"));
        EXPECT_FALSE(t.logical("FIJA"));
        EXPECT_FALSE(t.next());
    }
}

} // namespace
} // namespace pelmira::worktables
