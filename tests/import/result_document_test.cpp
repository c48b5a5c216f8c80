// The result document: the new root, the two sections and their lines, the encoding and the
// save, read back with libxml2.

#include "import/result_document.h"
#include "import_fixture.h"
#include "platform/local_time.h"
#include "support/temp_dir.h"
#include "text/text.h"
#include "xml_reader.h"

#include <csignal>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>

namespace pelmira::testing {
namespace {

using importing::ClassLine;
using importing::DutyLine;
using importing::ResultDocument;
namespace fs = std::filesystem;

const std::vector<std::string> kRootAttributes{"codigo", "denominacion", "curso",
                                               "fecha_exportacion", "version"};
const std::vector<std::string> kGroupLineAttributes{
    "plantilla", "dia_semana", "sesion_orden", "hora_desde", "hora_hasta", "grupo",
    "ensenanza", "curso",      "contenido",    "docente",    "aula",       "idioma"};
const std::vector<std::string> kDutyLineAttributes{"plantilla",  "dia_semana", "sesion_orden",
                                                   "hora_desde", "hora_hasta", "docente",
                                                   "ensenanza",  "ocupacion"};

// The constructor copies the root attributes of the loaded input, and its second argument becomes
// fecha_exportacion word for word. Both sections are opened with no lines and then saved. The
// checks then read the file back through libxml2 rather than through the program's own document
// class.
TEST(ResultDocument, RootHasExactlyTheFiveAttributesTrimmedAndOnlyTheNewSections) {
    TempDir dir;
    // The input is copied into a fresh temporary folder, so loading and saving never touch the
    // shared test data.
    fs::copy_file(importData("centro.xml"), dir / "centro.xml");
    auto doc = itaca::ItacaDocument::load(dir / "centro.xml");
    ResultDocument result(*doc, "09/09/2025 14:13:17");
    // Both sections are opened even though they stay empty, groups first, because the root's
    // children are expected in exactly that order.
    result.openGroupSection();
    result.openDutySection();
    result.save(dir / "out.xml");

    const XmlFile f = readXmlFile(dir / "out.xml");
    EXPECT_EQ(f.root.name, "centro");
    EXPECT_EQ(names(f.root.attributes), kRootAttributes);
    // The reader returns attribute values in UTF-8, so the non-ASCII denominacion is compared as
    // UTF-8 bytes whatever encoding the file was saved in.
    EXPECT_EQ(values(f.root.attributes),
              (std::vector<std::string>{"46000001", "IES Prova d'Alzira, \xC3\x91", "2026-2027",
                                        "09/09/2025 14:13:17", "3.2"}));
    // This is an ASSERT and not an EXPECT because the indexing below would run past the end with
    // fewer children.
    ASSERT_EQ(f.root.children.size(), 2u);
    EXPECT_EQ(f.root.children[0].name, "horarios_grupo");
    EXPECT_EQ(f.root.children[1].name, "horarios_ocupaciones");
    // Empty sections show that the input's own lines are not carried into the result, only the
    // freshly added ones.
    EXPECT_TRUE(f.root.children[0].children.empty()) << "the input's own lines must be gone";
    EXPECT_TRUE(f.root.children[1].children.empty());
    // readXmlFile drops blank nodes by default, so indentation does not count here; only real text
    // or other non-element nodes under the root would set this flag.
    EXPECT_FALSE(f.root.hasTextOrOtherNodes);
    // topLevelComments counts comment nodes that are siblings of the root, so the input's leading
    // comment must survive the rewrite.
    EXPECT_EQ(f.topLevelComments, 1) << "the comment before the root stays";
}

TEST(ResultDocument, LinesCarryEveryAttributeInOrderEvenWhenEmpty) {
    TempDir dir;
    fs::copy_file(importData("centro.xml"), dir / "centro.xml");
    auto doc = itaca::ItacaDocument::load(dir / "centro.xml");
    // The timestamp here is a placeholder, because this test looks only at the section lines.
    ResultDocument result(*doc, "x");
    result.openGroupSection();
    // The sixth and seventh ClassLine values come out swapped against the aggregate order.
    // "3012001" lands in curso and "3012" in ensenanza, as the expected values below show.
    result.addGroupLine(
        "T1", ClassLine{"L", "1", "08:00", "08:55", "1ESOA", "3012001", "3012", "MAT1", "", ""});
    // An empty first field must still produce an empty dia_semana attribute, not a missing one.
    // The cp1252 content is converted to UTF-8 on the way out.
    result.addGroupLine("T1", ClassLine{"", "4", "10:15", "11:10", "2ESOA", "3012002", "3012",
                                        "M\xC0S", "11111111A", "A101"}); // cp1252 "MÀS"
    result.openDutySection();
    // Group lines are added between openGroupSection and openDutySection, and duty lines after it,
    // which is the order every test here follows.
    result.addDutyLine("T1", DutyLine{"M", "2", "08:55", "09:50", "", "3017", "12345"});
    // A long template code and markup characters come back as they went in.
    const std::string longCode(300, 'P');
    // The markup characters go into fields that are normally times and codes. Reading them back
    // through libxml2 unescapes them, so they match the raw input only if save escaped them
    // correctly.
    result.addDutyLine(longCode, DutyLine{"X", "3", "a&b", "<c>", "\"d\"", "", "e'f"});
    result.save(dir / "out.xml");

    const XmlFile f = readXmlFile(dir / "out.xml");
    // at() throws if a section is missing instead of reading past the end of the vector.
    const auto& groups = f.root.children.at(0).children;
    const auto& duties = f.root.children.at(1).children;
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(duties.size(), 2u);
    for (const auto& g : groups) {
        EXPECT_EQ(g.name, "horario_grupo");
        EXPECT_EQ(names(g.attributes), kGroupLineAttributes);
        // ClassLine has no field for idioma, so the attribute is written, and always empty.
        EXPECT_EQ(value(g.attributes, "idioma"), "");
        EXPECT_TRUE(g.children.empty());
        EXPECT_FALSE(g.hasTextOrOtherNodes);
    }
    // names() and values() keep file order, so this checks that the order of kGroupLineAttributes
    // and the value in each position both hold.
    EXPECT_EQ(values(groups[0].attributes),
              (std::vector<std::string>{"T1", "L", "1", "08:00", "08:55", "1ESOA", "3012",
                                        "3012001", "MAT1", "", "", ""}));
    // The cp1252 content comes back converted to UTF-8.
    EXPECT_EQ(values(groups[1].attributes),
              (std::vector<std::string>{"T1", "", "4", "10:15", "11:10", "2ESOA", "3012", "3012002",
                                        "M\xC3\x80S", "11111111A", "A101", ""}));
    EXPECT_EQ(duties[0].name, "horario_ocupacion");
    EXPECT_EQ(names(duties[0].attributes), kDutyLineAttributes);
    EXPECT_EQ(values(duties[0].attributes),
              (std::vector<std::string>{"T1", "M", "2", "08:55", "09:50", "", "3017", "12345"}));
    // The 300-character template code is written without being cut.
    EXPECT_EQ(values(duties[1].attributes),
              (std::vector<std::string>{longCode, "X", "3", "a&b", "<c>", "\"d\"", "", "e'f"}));
}

TEST(ResultDocument, InputRootLackingAnAttributeEndsWithAnError) {
    // For each of the four required input attributes, a root is built that lacks only that one.
    // fecha_exportacion is not among them because the result writes its own.
    for (const char* missing : {"codigo", "denominacion", "curso", "version"}) {
        SCOPED_TRACE(missing);
        std::string root = "<centro";
        for (const char* a : {"codigo", "denominacion", "curso", "version"})
            if (std::string(a) != missing)
                root += std::string(" ") + a + "=\"v\"";
        TempDir dir;
        // A self-closing root with no sections, and every other attribute set to the value "v".
        const auto file = dir.write("c.xml", root + "/>");
        // Loading is expected to succeed. The error is expected only from the ResultDocument
        // constructor, which is why the try block covers only that call.
        auto doc = itaca::ItacaDocument::load(file);
        try {
            ResultDocument result(*doc, "x");
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            // The message must name the missing attribute, for example "curso" when curso is the
            // one left out.
            EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
        }
    }
}

TEST(ResultDocument, KeepsTheEncodingTheInputDeclares) {
    struct Case {
        const char* what;
        std::string declaration;
        std::string denominacion; // bytes in the input's encoding
        std::string expectedEncoding;
        std::string expectedBytes; // "Ñ" as it must appear in the saved file
    };
    // Three cases: a declared ISO-8859-1 file with a one-byte letter, a declared UTF-8 file with a
    // two-byte letter, and an undeclared file that is read and written as UTF-8.
    const Case cases[] = {
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n",
         "ESPA\xD1"
         "A",
         "ISO-8859-1",
         "ESPA\xD1"
         "A"},
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
         "ESPA\xC3\x91"
         "A",
         "UTF-8",
         "ESPA\xC3\x91"
         "A"},
        {"no declaration", "",
         "ESPA\xC3\x91"
         "A",
         "UTF-8",
         "ESPA\xC3\x91"
         "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto file =
            dir.write("c.xml", c.declaration + "<centro codigo=\"1\" denominacion=\"" +
                                   c.denominacion + "\" curso=\"2026\" version=\"3\"/>");
        auto doc = itaca::ItacaDocument::load(file);
        ResultDocument result(*doc, "x");
        result.openGroupSection();
        result.openDutySection();
        result.save(dir / "out.xml");

        const XmlFile f = readXmlFile(dir / "out.xml");
        // The declared name is compared ignoring ASCII case, so "utf-8" and "UTF-8" both pass.
        EXPECT_TRUE(text::equalsIgnoreCase(f.encoding, c.expectedEncoding, text::CaseRule::Ascii))
            << f.encoding;
        // libxml2 hands attribute values back in UTF-8 in every case, so all three cases expect
        // the same bytes here.
        EXPECT_EQ(value(f.root.attributes, "denominacion"), "ESPA\xC3\x91"
                                                            "A");
        const std::string bytes = readFile(dir / "out.xml");
        // rfind with position 0 is a starts-with test: the declaration must be the very first
        // bytes of the file, with nothing before it.
        EXPECT_EQ(bytes.rfind("<?xml", 0), 0u) << "a declaration comes first";
        // Only a check on the raw bytes shows the stored form of the letter: one byte in
        // ISO-8859-1 and two in UTF-8.
        EXPECT_NE(bytes.find(c.expectedBytes), std::string::npos) << bytes;
    }
}

// A result of many lines goes out in pieces, those all in ASCII past libxml2's encoder and the
// others through it: every line comes back in its place, a character the encoding lacks (the
// euro sign in ISO-8859-1) as a character reference.
TEST(ResultDocument, LongResultKeepsEveryLineInOrderInEachEncoding) {
    for (const char* encoding : {"ISO-8859-1", "UTF-8"}) {
        SCOPED_TRACE(encoding);
        TempDir dir;
        const auto file =
            dir.write("c.xml", std::string("<?xml version=\"1.0\" encoding=\"") + encoding +
                                   "\"?>\n<centro codigo=\"1\" denominacion=\"d\" "
                                   "curso=\"2026\" version=\"3\"/>");
        auto doc = itaca::ItacaDocument::load(file);
        ResultDocument result(*doc, "x");
        result.openGroupSection();
        std::vector<std::string> subjects; // cp1252
        // Six thousand lines. i % 997 == 5 selects i = 5, 1002, and so on, and i % 1499 == 7
        // selects i = 7, 1506, and so on; every other line is ASCII only. If both conditions held,
        // the first would win.
        for (int i = 0; i < 6000; ++i) {
            subjects.push_back(i % 997 == 5    ? "M\xC0S" + std::to_string(i)
                               : i % 1499 == 7 ? "\x80" + std::to_string(i)
                                               : "MAT" + std::to_string(i));
            result.addGroupLine("T1", ClassLine{"L", "1", "08:00", "08:55", "1ESOA", "3012001",
                                                "3012", subjects.back(), "11111111A", "A101"});
        }
        result.openDutySection();
        result.save(dir / "out.xml");

        const XmlFile f = readXmlFile(dir / "out.xml");
        const auto& lines = f.root.children.at(0).children;
        // Counts are compared first. The ASSERT inside the loop then stops at the first misplaced
        // line instead of reporting thousands of failures.
        ASSERT_EQ(lines.size(), subjects.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(value(lines[i].attributes, "contenido"), text::toUtf8(subjects[i])) << i;
        // Only ISO-8859-1 lacks the euro sign, so only there must it become a character reference;
        // in UTF-8 it is written as plain bytes.
        if (std::string(encoding) == "ISO-8859-1") {
            // i = 7 gives "\x80" followed by "7", so the reference is immediately followed by 7
            // and the attribute's closing quote.
            EXPECT_NE(readFile(dir / "out.xml").find("&#8364;7\""), std::string::npos);
        }
    }
}

// A result that cannot be written: the previous result stays as it was, byte for byte, and no
// temporary file is left behind.
class FailedSave : public ::testing::Test {
protected:
    // Each test starts with 2000 group lines, so the saved document is far larger than the 8 KiB
    // limit used below.
    void SetUp() override {
        fs::copy_file(importData("centro.xml"), dir / "centro.xml");
        doc = itaca::ItacaDocument::load(dir / "centro.xml");
        // The optional defers construction until the document is loaded, and emplace builds the
        // result in place.
        result.emplace(*doc, "x");
        result->openGroupSection();
        for (int i = 0; i < 2000; ++i)
            result->addGroupLine("T1", ClassLine{"L", "1", "08:00", "08:55", "1ESOA", "3012001",
                                                 "3012", "MAT1", "11111111A", "A101"});
        result->openDutySection();
    }
    // Members are destroyed in reverse order: result goes first, then doc, and dir removes the
    // folder last.
    TempDir dir;
    std::shared_ptr<itaca::ItacaDocument> doc;
    std::optional<ResultDocument> result;
};

TEST_F(FailedSave, ResultPathIsADirectory) {
    // A directory at the target path makes save fail. The file inside it shows that the directory
    // is neither replaced nor emptied.
    fs::create_directory(dir / "out.xml");
    dir.write("out.xml/inside.txt", "keep");
    EXPECT_THROW(result->save(dir / "out.xml"), Error);
    EXPECT_TRUE(fs::is_directory(dir / "out.xml"));
    EXPECT_EQ(readFile(dir / "out.xml/inside.txt"), "keep");
    // Only the input and the untouched directory may remain, so any temporary file save created
    // beside the target must have been removed.
    EXPECT_EQ(entryNames(dir.path()), (std::vector<std::string>{"centro.xml", "out.xml"}));
}

TEST_F(FailedSave, WriteFailsHalfWayThrough) {
    const std::string previous = "<?xml version=\"1.0\"?>\n<centro codigo=\"anterior\"/>\n";
    dir.write("out.xml", previous);

    // Files of this process may grow to 8 KiB only: the new document, far larger, fails while it
    // is being written (root may not chmod its way to a failure).
    struct rlimit old {};
    // The current limit is kept so it can be restored exactly afterwards.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Past RLIMIT_FSIZE, POSIX raises SIGXFSZ, whose default action ends the process. Ignoring it
    // makes the write fail with EFBIG instead, so save gets an error to handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so raising it back needs no privilege.
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        result->save(dir / "out.xml");
    } catch (const Error&) {
        threw = true;
    } catch (...) {
        // restore the limit below, then fail on `threw`
    }
    // The limit and handler are restored before any check, so later tests in this process can
    // again write files of any size.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(threw);
    // The earlier result must be left byte for byte as it was, not truncated or partly
    // overwritten.
    EXPECT_EQ(readFile(dir / "out.xml"), previous);
    EXPECT_EQ(entryNames(dir.path()), (std::vector<std::string>{"centro.xml", "out.xml"}));
}

// fecha_exportacion is the platform's local date and time text (its fixed form off Windows:
// export_timestamp_posix_test.cpp).
TEST(ExportTimestamp, IsThePlatformsDateAndTimeText) {
    // The epoch, one fixed instant and the current time are each formatted both ways and must
    // agree.
    for (const std::time_t t : {std::time_t(0), std::time_t(1757427197), std::time(nullptr)}) {
        const std::tm local = platform::localTime(t);
        EXPECT_EQ(importing::formatExportTimestamp(local), platform::localDateTimeText(local));
    }
}

} // namespace
} // namespace pelmira::testing
