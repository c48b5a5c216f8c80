// Damaged and unreadable tables: a clear error naming the file, never a crash nor a guess.

#include "test_support.h"
#include "text/error.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace pelmira::worktables {
namespace {

using namespace test;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// Stores v little-endian in b[at] and b[at + 1], so at + 1 must lie inside b; 4000 (0x0FA0), for
// instance, becomes 0xA0 then 0x0F.
void putU16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v & 0xFF);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}
// Stores v little-endian over four bytes from at: byte i takes bits 8i to 8i+7, so 0xFFFFFFFF
// fills all four with 0xFF.
void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// A level-7 table of two fields (C 5, I 4) and two records: header 68 + 2 x 48 + 1 = 165 bytes,
// records of 10 bytes.
Bytes level7Table() {
    // The inner block ends t's life before the file is read, so the bytes returned are those the
    // table left on disk once closed.
    ScratchFolder dir;
    {
        auto t = Table::rebuild(workFolder(dir), "T",
                                {{"NOMBRE", FieldType::Text, 5}, {"N", FieldType::Integer, 0}});
        for (int i = 0; i < 2; ++i) {
            t.append();
            t.setText("NOMBRE", "x");
            t.setInteger("N", i);
            t.post();
        }
    }
    return readBytes(dir / "T.DBF");
}

// The offsets the cases damage: descriptors start at 68 and are 48 bytes each, so the second
// starts at 116; within a descriptor the cases put the type at +32 and the length at +33.
constexpr std::size_t kHeader = 165;
constexpr std::size_t kFirstDescriptor = 68;
constexpr std::size_t kSecondDescriptor = 68 + 48;

// make builds the file's bytes only when its case runs, and expected need only appear somewhere in
// the message.
struct DamageCase {
    const char* what;
    std::function<Bytes()> make;
    const char* expected; // part of the message
};

TEST(DamagedTables, AreReportedWithTheFileName) {
    const Bytes good = level7Table();
    // 165 + 2 x 10 + 1 = 186: the header, two records of 10 bytes (status byte, 5, 4) and the end
    // mark; the "header length past the file" case quotes these 186 bytes.
    ASSERT_EQ(good.size(), kHeader + 2 * 10 + 1);
    const Bytes db3 = readBytes(fixture("db3_types.dbf"));
    // b is taken by value, so each case damages its own copy and good stays whole for the cases
    // after it.
    const auto changed = [](Bytes b, const std::function<void(Bytes&)>& change) {
        change(b);
        return b;
    };
    // The header fields the cases touch: byte 0 the version, 4 to 7 the record count, 8 and 9 the
    // header length, 10 and 11 the record length, 29 the code page. kHeader + 10 is the status
    // byte of record 2, as records start at 165 and are 10 bytes long.
    const std::vector<DamageCase> cases = {
        {"zero-byte file", [] { return Bytes{}; }, "está vacío"},
        {"unknown version", [&] { return changed(good, [](Bytes& b) { b[0] = 0x99; }); },
         "no es una tabla dBase"},
        {"header cut short", [&] { return Bytes(good.begin(), good.begin() + 40); },
         "cabecera está incompleta"},
        {"dBase III header cut short", [&] { return Bytes(db3.begin(), db3.begin() + 20); },
         "cabecera está incompleta"},
        {"header length past the file",
         [&] { return changed(good, [](Bytes& b) { putU16(b, 8, 4000); }); },
         "el archivo está cortado: acaba a los 186 bytes, antes que su cabecera, que dice medir "
         "4000"},
        {"header length below the minimum",
         [&] { return changed(good, [](Bytes& b) { putU16(b, 8, 40); }); }, "menor que el mínimo"},
        {"header length cutting a descriptor",
         [&] { return changed(good, [](Bytes& b) { putU16(b, 8, kSecondDescriptor + 20); }); },
         "pasa del final de la cabecera"},
        {"no terminator inside the header",
         [&] { return changed(good, [](Bytes& b) { putU16(b, 8, kHeader - 1); }); },
         "no terminan dentro de la cabecera"},
        {"terminator overwritten",
         [&] { return changed(good, [](Bytes& b) { b[kHeader - 1] = 0; }); },
         "pasa del final de la cabecera"},
        {"record length too long",
         [&] { return changed(good, [](Bytes& b) { putU16(b, 10, 11); }); },
         "no es la suma de las longitudes"},
        {"record length too short",
         [&] { return changed(good, [](Bytes& b) { putU16(b, 10, 9); }); },
         "no es la suma de las longitudes"},
        {"more records promised than present",
         [&] { return changed(good, [](Bytes& b) { putU32(b, 4, 3); }); },
         "anuncia 3 registros, pero el archivo solo tiene sitio para 2"},
        {"huge record count",
         [&] { return changed(good, [](Bytes& b) { putU32(b, 4, 0xFFFFFFFF); }); },
         "anuncia 4294967295 registros"},
        {"fewer records promised than present",
         [&] { return changed(good, [](Bytes& b) { putU32(b, 4, 1); }); }, "bytes de más"},
        {"a stray byte after the end mark",
         [&] { return changed(good, [](Bytes& b) { b.push_back(0x1A); }); }, "bytes de más"},
        {"a last byte that is no end mark",
         [&] { return changed(good, [](Bytes& b) { b.back() = 'x'; }); }, "bytes de más"},
        {"unknown field type",
         [&] { return changed(good, [](Bytes& b) { b[kSecondDescriptor + 32] = 'X'; }); },
         "tipo desconocido ('X')"},
        {"integer of the wrong length",
         [&] {
             // Record length goes from 10 to 9 (1 + 5 + 3) along with the field, so the sum check
             // still passes and the error reached is the integer's own length.
             return changed(good, [](Bytes& b) {
                 b[kSecondDescriptor + 33] = 3;
                 putU16(b, 10, 9);
             });
         },
         "mide 3 bytes en lugar de 4"},
        {"field of length zero",
         [&] {
             // With the text field at 0 bytes the record is 1 + 0 + 4 = 5, which again keeps the
             // length-sum check out of the way.
             return changed(good, [](Bytes& b) {
                 b[kFirstDescriptor + 33] = 0;
                 putU16(b, 10, 5);
             });
         },
         "mide 0 bytes"},
        {"field without a name",
         [&] { return changed(good, [](Bytes& b) { b[kFirstDescriptor] = 0; }); },
         "no tiene nombre"},
        {"no fields",
         [&] {
             // A terminator where the first descriptor begins leaves no fields, and a record
             // length of 1 is the status byte alone, so only the "no fields" rule can fail.
             return changed(good, [](Bytes& b) {
                 b[kFirstDescriptor] = 0x0D;
                 putU16(b, 10, 1);
             });
         },
         "no tiene campos"},
        {"unknown status byte",
         [&] { return changed(good, [](Bytes& b) { b[kHeader + 10] = 'X'; }); },
         "el registro 2 empieza por una marca desconocida"},
        {"unknown code page", [&] { return changed(good, [](Bytes& b) { b[29] = 0xC8; }); },
         "página de códigos"},
        {"dBase III descriptor past the header",
         [&] { return changed(db3, [](Bytes& b) { putU16(b, 8, 32 + 32 * 2 + 10); }); },
         "pasa del final de la cabecera"},
        {"bad number in an N field",
         [&] {
             // QTY of the first dBase III record holds "    3"
             return changed(db3, [](Bytes& b) {
                 // Header length from bytes 8 and 9; header + 1 skips the first record's status
                 // byte and + 10 skips the field before QTY, putting the 'x' among QTY's digits.
                 const std::size_t header = static_cast<std::size_t>(b[8] | b[9] << 8);
                 b[header + 1 + 10] = 'x';
             });
         },
         "no contiene un número válido"},
    };
    // Each case writes into a fresh folder, and SCOPED_TRACE names the case in any failure it
    // causes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        const fs::path file = dir / "T.DBF";
        writeBytes(file, c.make());
        try {
            // Opening alone does not catch damage inside a value, so every field of every record
            // is then read through text() to reach it.
            auto t = Table::open(workFolder(dir), "T");
            // Damage inside a value shows when the value is read.
            for (bool more = t.first(); more; more = t.next())
                for (const auto& f : t.fields())
                    (void)t.text(f.name);
            // Reached only when nothing threw; an exception other than Error leaves the test
            // uncaught and fails it too.
            ADD_FAILURE() << "opened without an error";
        } catch (const Error& e) {
            // The message must carry the full path as written, not only the table's name.
            EXPECT_THAT(e.what(), HasSubstr(file.string()));
            EXPECT_THAT(e.what(), HasSubstr(c.expected));
        }
    }
}

// The message says what to do where it is known who writes the table: Horvex the solution, the
// export the work tables. A text file under a table's name is called a text.
TEST(DamagedTables, SayWhatToDoAboutTablesWhoseMakerIsKnown) {
    struct Case {
        const char* file;
        Bytes bytes;
        std::string expected; // the end of the message
    };
    const Bytes good = level7Table();
    // The first 40 bytes: a header cut short, the same damage for every named file so that only
    // the advice differs.
    const Bytes cut(good.begin(), good.begin() + 40);
    const std::string xml = "<?xml version=\"1.0\"?><centro/>";
    // soluc.dbf gets the same advice as SOLUC.DBF, so the maker is recognised whatever the case of
    // the name; OTRA.DBF has no known maker and its message ends on the facts alone.
    const Case cases[] = {
        {"SOLUC.DBF", cut, ". Vuelva a calcular el horario en Horvex, que la escribe de nuevo"},
        {"soluc.dbf", cut, ". Vuelva a calcular el horario en Horvex, que la escribe de nuevo"},
        {"PROFT.DBF", cut, ". Vuelva a exportar desde ITACA, que la rehace"},
        {"DIASHORAST.DBF", Bytes(xml.begin(), xml.end()),
         "no es una tabla dBase, sino un texto (parece un documento XML o una página web). "
         "Vuelva a exportar desde ITACA, que la rehace"},
        {"OTRA.DBF", cut, "bytes)"},
        {"OTRA.DBF", {0x99, 0, 0}, "(su primer byte es 0x99)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchFolder dir;
        writeBytes(dir / c.file, c.bytes);
        try {
            (void)Table::openFile(dir / c.file);
            ADD_FAILURE() << "opened without an error";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr((dir / c.file).string()));
            // EndsWith: the advice must close the message, after the path and the fault.
            EXPECT_THAT(e.what(), EndsWith(c.expected));
        }
    }
}

TEST(DamagedTables, MissingEndMarkIsTolerated) {
    ScratchFolder dir;
    Bytes b = level7Table();
    // Drops the 0x1A end mark, leaving 185 bytes with both records whole.
    b.pop_back();
    writeBytes(dir / "T.DBF", b);
    auto t = Table::open(workFolder(dir), "T");
    EXPECT_EQ(t.recordCount(), 2u);
    t.go(2);
    // Record 2 was written with i = 1.
    EXPECT_EQ(t.integer("N"), 1);
    t.append();
    t.post();
    t.close();
    const Bytes written = readBytes(dir / "T.DBF");
    // Three records after the append: 165 + 3 x 10 + 1 = 196 bytes, the end mark restored.
    EXPECT_EQ(written.size(), kHeader + 3 * 10 + 1);
    EXPECT_EQ(written.back(), 0x1A); // written back with the mark
}

TEST(DamagedTables, FieldPropertiesBlockIsSkippedThroughTheHeaderLength) {
    ScratchFolder dir;
    Bytes b = level7Table();
    // A properties block of 16 bytes after the terminator.
    b.insert(b.begin() + kHeader, 16, 0x00);
    // The header length grows to 181, so records must be sought past the block, not right after
    // the terminator.
    putU16(b, 8, kHeader + 16);
    writeBytes(dir / "T.DBF", b);
    auto t = Table::open(workFolder(dir), "T");
    t.go(2);
    EXPECT_EQ(t.text("NOMBRE"), "x");
    EXPECT_EQ(t.integer("N"), 1);
    t.edit();
    t.setInteger("N", 7);
    t.post();
    t.close();
    const Bytes written = readBytes(dir / "T.DBF");
    ASSERT_EQ(written.size(), b.size());
    // From byte 4 to the block's end the written header must match; bytes 0 to 3 are left out, as
    // in dBase they hold the version and the date of last change.
    EXPECT_TRUE(std::equal(b.begin() + 4, b.begin() + kHeader + 16, written.begin() + 4));
}

// Random damage to every byte of the header and a few of the records: each file opens or fails
// with an Error; none crashes (run under the sanitizers to see overruns).
TEST(DamagedTables, RandomDamageNeverCrashes) {
    ScratchFolder dir;
    const Bytes good = level7Table();
    const Bytes db3 = readBytes(fixture("db3_types.dbf"));
    const Bytes vfp = readBytes(fixture("vfp_types.dbf"));
    // A fixed seed makes every run damage the same bytes, so a failure can be repeated.
    std::mt19937 rng(7);
    int opened = 0;
    int refused = 0;
    for (int round = 0; round < 600; ++round) {
        // Rounds cycle through the three sources, 200 damaged files each.
        const Bytes& base = round % 3 == 0 ? good : (round % 3 == 1 ? db3 : vfp);
        Bytes b = base;
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < changes; ++i) {
            // Damage falls in the first 300 bytes, or anywhere in a shorter file: the header and
            // the first records.
            const std::size_t at = rng() % std::min<std::size_t>(b.size(), 300);
            b[at] = static_cast<unsigned char>(rng());
        }
        // About one round in five also truncates the file to a random length below its size,
        // possibly zero.
        if (rng() % 5 == 0)
            b.resize(rng() % b.size());
        writeBytes(dir / "T.DBF", b);
        try {
            auto t = Table::open(workFolder(dir), "T");
            for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
                t.go(r);
                for (const auto& f : t.fields()) {
                    // A value that fails to read is caught here, so the table still counts as
                    // opened and the other fields are still read.
                    try {
                        (void)t.text(f.name);
                        (void)t.isBlank(f.name);
                        (void)t.number(f.name);
                    } catch (const Error&) {
                    }
                }
            }
            ++opened;
        } catch (const Error&) {
            ++refused;
        }
    }
    // Both counts above zero show the damage led to tables that open as well as tables that are
    // refused.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace pelmira::worktables
