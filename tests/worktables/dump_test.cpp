// pelmira-cli dump, called in-process with its output captured.

#include "cli/commands.h"
#include "test_support.h"
#include "worktables/table.h"
#include "worktables/workfolder.h"

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

namespace pelmira::worktables {
namespace {

using test::fixture;
using test::ScratchFolder;
using test::writeBytes;
using ::testing::HasSubstr;

struct Captured {
    int status = 0;
    std::string out;
    std::string err;
};

// cout and cerr point at string streams only for the call and are restored before the text is
// taken, so later output reaches the console again.
Captured dump(const cli::Args& args) {
    std::ostringstream out;
    std::ostringstream err;
    auto* oldOut = std::cout.rdbuf(out.rdbuf());
    auto* oldErr = std::cerr.rdbuf(err.rdbuf());
    Captured c;
    c.status = cli::dumpCommand(args);
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    c.out = out.str();
    c.err = err.str();
    return c;
}

TEST(DumpCommand, ListsFieldsAndRecordsInUtf8) {
    // The fixture has six fields and five records, record 4 deleted: the listing marks it with '*'
    // and prints blank values as nothing between the bars.
    const auto c = dump({fixture("db3_types.dbf").string()});
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_THAT(c.out, HasSubstr("Campos (6):"));
    EXPECT_THAT(c.out, HasSubstr("PRICE   N  8,2"));
    EXPECT_THAT(c.out, HasSubstr("Registros (5, 1 borrado):"));
    EXPECT_THAT(c.out, HasSubstr("  2   José | -12 | -0.25 |  | F | \n"));
    EXPECT_THAT(c.out, HasSubstr("  4 * Borrado | 9 | 9 | 9 | T | 19991231\n"));
    EXPECT_THAT(c.out, HasSubstr("  5   Último | 100 | 1234.56 | -2.5 |  | 20261210\n"));
}

// The CSV opens in a spreadsheet set to Spanish: a byte-order mark, semicolons, and the decimal
// comma in numeric fields only (a code such as "1.A" keeps its point).
TEST(DumpCommand, CsvForASpanishSpreadsheet) {
    const auto c = dump({"--csv", fixture("db3_types.dbf").string()});
    EXPECT_EQ(c.status, 0) << c.err;
    // The header row starts with the UTF-8 byte-order mark and ends at the first CRLF.
    EXPECT_EQ(c.out.substr(0, c.out.find("\r\n")),
              "\xEF\xBB\xBFREGISTRO;BORRADO;NAME;QTY;PRICE;RATIO;ACTIVE;BORN");
    EXPECT_THAT(c.out, HasSubstr("\r\n1;;Ana;3;3,5;0,125;T;20010203\r\n"));
    EXPECT_THAT(c.out, HasSubstr("\r\n2;;José;-12;-0,25;;F;\r\n"));
    EXPECT_THAT(c.out, HasSubstr("\r\n4;*;Borrado;9;9;9;T;19991231\r\n"));

    ScratchFolder dir;
    const WorkFolder folder(dir.path());
    auto table = Table::rebuild(folder, "CURSOST",
                                {{"CODIGO", FieldType::Text, 10},
                                 {"NOMBRE", FieldType::Text, 20},
                                 {"HORAS", FieldType::Float}});
    const struct {
        const char* code;
        const char* name;
        double hours;
    } rows[] = {{"1.A", "1\xBA; ESO", 2.5}, {" B", "dice \"hola\"", 10}};
    for (const auto& r : rows) {
        table.append();
        table.setText("CODIGO", r.code);
        table.setText("NOMBRE", r.name);
        table.setNumber("HORAS", r.hours);
        table.post();
    }
    table.close();
    const auto made = dump({"--csv", (dir / "CURSOST.DBF").string()});
    EXPECT_EQ(made.status, 0) << made.err;
    // Quoted values have their quotes doubled, and the 0xBA byte written to the table comes out as
    // º in UTF-8.
    EXPECT_EQ(made.out, "\xEF\xBB\xBFREGISTRO;BORRADO;CODIGO;NOMBRE;HORAS\r\n"
                        "1;;1.A;\"1º; ESO\";2,5\r\n"
                        "2;;\" B\";\"dice \"\"hola\"\"\";10\r\n");
}

TEST(DumpCommand, ErrorsAndUsage) {
    // Status 2 for usage: no file, two files, or an unknown option.
    EXPECT_EQ(dump({}).status, 2);
    EXPECT_EQ(dump({"a.dbf", "b.dbf"}).status, 2);
    EXPECT_EQ(dump({"--xml", "a.dbf"}).status, 2);
    ScratchFolder dir;
    const auto missing = dump({(dir / "NADA.DBF").string()});
    // Status 3 for a file that does not exist, 1 for one that exists but is not a readable table.
    EXPECT_EQ(missing.status, 3);
    EXPECT_THAT(missing.err, HasSubstr("NADA.DBF"));
    writeBytes(dir / "MALA.DBF", {0x04, 1, 2});
    const auto bad = dump({(dir / "MALA.DBF").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_THAT(bad.err, HasSubstr("MALA.DBF"));
    EXPECT_EQ(bad.out, ""); // nothing that could pass for a listing
}

} // namespace
} // namespace pelmira::worktables
